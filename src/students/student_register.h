#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

// What the student entry panel hands over to be saved: texts already normalised by the
// free-text rule, gender "MALE" or "FEMALE".
struct StudentFields {
    QString lastName;
    QString firstName;
    QString middleName;
    QString parentName;
    QString contactNo;
    QString gender;
};

// Every write of the student register. Each call is one change of the file (all or nothing)
// and throws DataError with the engine's text when the file refuses.
class StudentRegister {
public:
    explicit StudentRegister(const QSqlDatabase& db);

    enum class Outcome {
        Saved,
        DuplicateName,  // another student is recorded under the same name key
        RegisterFull,   // the highest number, 999999, is taken
    };
    struct SaveResult {
        Outcome outcome = Outcome::Saved;
        QString idNo;  // the new or updated student's number when saved
    };

    // A new student under the next free number, unless the name key is already recorded.
    SaveResult add(const StudentFields& fields);
    // An edited student keeps its number. Keeping the name key it had when the panel opened is
    // always allowed; a changed key is refused when any student is recorded under it. A student
    // no longer in the file throws, so that an edit is never reported saved and lost.
    SaveResult update(const QString& idNo, const QString& keyWhenOpened,
                      const StudentFields& fields);
    // New students in one change, under consecutive numbers from the next free one: all of
    // them, or none when a name key is recorded already (firstDuplicate then says which of
    // them) or the numbers would pass 999999.
    struct ManyResult {
        Outcome outcome = Outcome::Saved;
        QStringList idNos;        // in the order given, when saved
        int firstDuplicate = -1;  // index into the students given
    };
    ManyResult addMany(const QVector<StudentFields>& students);
    // The student and every bill of theirs; the payments the bills hold are taken back out of
    // the books at `at`, each by a journal row of its own.
    void remove(const QString& idNo, const QDateTime& at);
    void remove(const QString& idNo) { remove(idNo, QDateTime::currentDateTime()); }

private:
    QSqlDatabase db_;
};
