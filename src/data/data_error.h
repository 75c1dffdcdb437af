#pragma once

#include <QString>
#include <exception>

class QSqlError;

// The one way a data call reports failure: the engine's own text, for the cashier to read.
// Services throw it; the panel that started the action catches it and shows it. A lock wait
// that ran out is told in words of its own, not the engine's.
class DataError : public std::exception {
public:
    explicit DataError(QString text);
    static DataError from(const QSqlError& error);

    const QString& text() const { return text_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString text_;
    QByteArray utf8_;
};

// The engine's sentence of an error: the driver's text where the database gave none.
QString engineText(const QSqlError& error);

// What a change is refused with when it waited its time for a lock that another cashier's
// connection holds (a hung or vanished computer, or one in the middle of a long change).
// Nothing of the change was written.
extern const QString HeldElsewhereText;
// The same for the lock of the students' numbers and names.
extern const QString StudentsHeldElsewhereText;
