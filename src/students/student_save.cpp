// Writing a student: the duplicate-name check, the update of an edited student, the insert of
// a new one under the next free number, and the return to browsing.
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <optional>

#include "app/form1.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/dialogs.h"
#include "students/number_allocation.h"
#include "students/student_fields.h"

namespace {

QString engineText(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

// Runs one statement with its bound values; gives the engine's refusal, or an empty text.
QString execute(QSqlDatabase& db, const QString& sql, const QStringList& values)
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        return engineText(query.lastError());
    for (const QString& value : values)
        query.addBindValue(value);
    if (!query.exec())
        return engineText(query.lastError());
    return {};
}

}  // namespace

void Form1::SaveStudentRecord(bool update)
{
    const QString lastName = Text1[0]->text();
    const QString firstName = Text1[1]->text();
    const QString middleName = Text1[2]->text();
    const QString parentName = Text1[3]->text();
    const QString contactNo = Text1[4]->text();
    const bool male = Option2[0]->isChecked();
    const QString gender = male ? QStringLiteral("MALE") : QStringLiteral("FEMALE");
    const QString key = students::nameKey(lastName, firstName, middleName);

    // Until the write has gone through, a failure leaves the panel open with what was typed,
    // so that nothing looks saved that is not.
    std::optional<QString> number;
    {
        database::WorkConnection work(DatabasePath);
        if (!work.isOpen()) {
            reportDatabaseError(work.errorText());
            return;
        }
        const students::NameKeyCheck check = students::countNameKey(work.db(), key);
        if (check.failed()) {
            reportDatabaseError(check.error);
            return;
        }
        if (check.matches > 0 && (!update || OverlayStudent.nameKey() != key)) {
            dialogs().warn(students::duplicateNameMessage(lastName, firstName, middleName));
            Text1[0]->setFocus(Qt::OtherFocusReason);
            return;
        }

        if (update) {
            number = OverlayStudent.IDNo;
            const QString error =
                execute(work.db(),
                        QStringLiteral("UPDATE StudentRecord SET LastName = ?, FirstName = ?, "
                                       "MiddleName = ?, ParentName = ?, ContactNo = ?, Gender = ? "
                                       "WHERE IDNo = ?"),
                        {lastName, firstName, middleName, parentName, contactNo, gender, *number});
            if (!error.isEmpty()) {
                reportDatabaseError(error);
                return;
            }
        } else {
            const students::Allocation allocation = students::allocateStudentNumber(work.db());
            if (allocation.failed()) {
                reportDatabaseError(allocation.error);
                return;
            }
            number = allocation.number;
            if (number) {
                const QString error = execute(
                    work.db(),
                    QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, "
                                   "MiddleName, ParentName, ContactNo, Gender) "
                                   "VALUES(?, ?, ?, ?, ?, ?, ?)"),
                    {*number, lastName, firstName, middleName, parentName, contactNo, gender});
                if (!error.isEmpty()) {
                    reportDatabaseError(error);
                    return;
                }
            } else {
                dialogs().warn(
                    QStringLiteral("Error: The limit of 999,999 student records is reached."));
            }
        }
    }

    EnableBrowseControls();
    DBGrid1->setEnabled(true);
    DBGrid1->setFocus(Qt::OtherFocusReason);
    if (!update)
        selectView(0);
    // A filter on one gender moves to the saved student's, so that the student is listed.
    if (!Option3[0]->isChecked())
        selectGenderFilter(male ? 1 : 2);
    RefreshRecordList();
    if (!number)
        return;
    if (!positionRecordList(*number))
        return;
    if (update)
        DBGrid1->setCurrentColumn(3);
    else
        DBGrid1_ButtonClick(2);
}
