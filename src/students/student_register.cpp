#include "students/student_register.h"

#include "billing/billing_service.h"
#include "data/data_error.h"
#include "data/dialect.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "students/number_allocation.h"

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
    if (!statement.isEmpty())
        sql::run(db, statement);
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

void StudentRegister::remove(const QString& idNo, const QDateTime& at)
{
    Transaction change(db_);
    BillingService(db_).deleteStudentBills(idNo, at);
    sql::run(db_, QStringLiteral("DELETE FROM StudentRecord WHERE IDNo = ?"), {idNo});
    change.commit();
}
