#include "data/data_error.h"

#include <QSqlError>

DataError::DataError(QString text)
    : text_(text.isEmpty() ? QStringLiteral("unknown error") : std::move(text)),
      utf8_(text_.toUtf8())
{
}

const QString HeldElsewhereText =
    QStringLiteral("Another cashier's computer is holding this billing; try again in a moment");
const QString StudentsHeldElsewhereText = QStringLiteral(
    "Another cashier's computer is holding the student records; try again in a moment");

namespace {

// The server's code of a lock wait cut short by the connection's lock timeout.
const QString LockNotAvailable = QStringLiteral("55P03");

}  // namespace

DataError DataError::from(const QSqlError& error)
{
    if (error.nativeErrorCode() == LockNotAvailable)
        return DataError(HeldElsewhereText);
    return DataError(engineText(error));
}

QString engineText(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}
