#include "students/student_register.h"

#include "billing/billing_service.h"
#include "data/data_error.h"
#include "data/dialect.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "students/number_allocation.h"
#include "students/student_import.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {

QString keyOf(const StudentFields& fields)
{
    return students::nameKey(fields.lastName, fields.firstName, fields.middleName);
}

int studentsUnderKey(QSqlDatabase& db, const QString& key)
{
    const students::NameKeyCheck check = students::countNameKey(db, key);
    if (check.failed())
        throw DataError(check.error);
    return check.matches;
}

// Two windows saving at the same moment take their turns: the second one's name check and
// highest number see the first one's student.
void oneSaveAtATime(QSqlDatabase& db)
{
    const QString statement =
        Dialect::of(db).serialiseStatements(Dialect::Serialised::StudentNumbers);
    if (statement.isEmpty())
        return;
    try {
        sql::run(db, statement);
    } catch (const DataError& error) {
        // The lock waited for is the students', not a billing's.
        if (error.text() == HeldElsewhereText)
            throw DataError(StudentsHeldElsewhereText);
        throw;
    }
}

}  // namespace

StudentRegister::StudentRegister(const QSqlDatabase& db) : db_(db) {}

StudentRegister::SaveResult StudentRegister::add(const StudentFields& fields)
{
    // The check, the highest number and the insert read and write one state of the file.
    Transaction change(db_);
    oneSaveAtATime(db_);
    if (studentsUnderKey(db_, keyOf(fields)) > 0)
        return {Outcome::DuplicateName, {}};
    const students::Allocation allocation = students::allocateStudentNumber(db_);
    if (allocation.failed())
        throw DataError(allocation.error);
    if (!allocation.number)
        return {Outcome::RegisterFull, {}};
    sql::run(db_,
             QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                            "ParentName, ContactNo, Gender) VALUES(?, ?, ?, ?, ?, ?, ?)"),
             {*allocation.number, fields.lastName, fields.firstName, fields.middleName,
              fields.parentName, fields.contactNo, fields.gender});
    change.commit();
    return {Outcome::Saved, *allocation.number};
}

StudentRegister::SaveResult StudentRegister::update(const QString& idNo,
                                                    const QString& keyWhenOpened,
                                                    const StudentFields& fields)
{
    Transaction change(db_);
    oneSaveAtATime(db_);
    const QString key = keyOf(fields);
    // Under the key it was opened with, the student finds itself: not a duplicate.
    if (key != keyWhenOpened && studentsUnderKey(db_, key) > 0)
        return {Outcome::DuplicateName, {}};
    const int rows = sql::changed(
        db_,
        QStringLiteral("UPDATE StudentRecord SET LastName = ?, FirstName = ?, MiddleName = ?, "
                       "ParentName = ?, ContactNo = ?, Gender = ? WHERE IDNo = ?"),
        {fields.lastName, fields.firstName, fields.middleName, fields.parentName, fields.contactNo,
         fields.gender, idNo});
    // Saying "saved" of a student that someone deleted meanwhile would lose the edit unseen.
    if (rows == 0)
        throw DataError(QStringLiteral("Student %1 is no longer in the database.").arg(idNo));
    change.commit();
    return {Outcome::Saved, idNo};
}

StudentRegister::ManyResult StudentRegister::addMany(const QVector<StudentFields>& students)
{
    Transaction change(db_);
    oneSaveAtATime(db_);
    // The file's names are read once; each student's is looked up in them and in the ones
    // added before it.
    QSet<QByteArray> keys = students::registerNameKeys(db_);
    for (int i = 0; i < students.size(); ++i) {
        const QByteArray key = students::foldedNameKey(students[i]);
        if (keys.contains(key))
            return {Outcome::DuplicateName, {}, i};
        keys.insert(key);
    }
    const students::Allocation allocation = students::allocateStudentNumber(db_);
    if (allocation.failed())
        throw DataError(allocation.error);
    ManyResult result;
    std::optional<QString> number = allocation.number;
    for (int i = 0; i < students.size(); ++i) {
        if (!number)
            return {Outcome::RegisterFull, {}, -1};
        result.idNos << *number;
        number = students::nextStudentNumber(students::studentNumberValue(*number));
    }
    QSqlQuery insert(db_);
    if (!insert.prepare(QStringLiteral(
            "INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, ParentName, "
            "ContactNo, Gender) VALUES(?, ?, ?, ?, ?, ?, ?)")))
        throw DataError::from(insert.lastError());
    for (int i = 0; i < students.size(); ++i) {
        const StudentFields& s = students[i];
        const QVariantList values = {result.idNos[i], s.lastName,  s.firstName, s.middleName,
                                     s.parentName,    s.contactNo, s.gender};
        for (int v = 0; v < values.size(); ++v)
            insert.bindValue(v, values[v]);
        if (!insert.exec())
            throw DataError::from(insert.lastError());
    }
    change.commit();
    return result;
}

void StudentRegister::remove(const QString& idNo, const QDateTime& at)
{
    Transaction change(db_);
    BillingService(db_).deleteStudentBills(idNo, at);
    sql::run(db_, QStringLiteral("DELETE FROM StudentRecord WHERE IDNo = ?"), {idNo});
    change.commit();
}
