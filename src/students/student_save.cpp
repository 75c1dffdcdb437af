// Writing a student through the student register, then the return to browsing: the duplicate
// name and the full register are told to the cashier, a refusal of the file too.
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

#include "app/form1.h"
#include "data/data_error.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/dialogs.h"
#include "students/student_fields.h"
#include "students/student_register.h"

void Form1::SaveStudentRecord(bool update)
{
    StudentFields fields;
    fields.lastName = Text1[0]->text();
    fields.firstName = Text1[1]->text();
    fields.middleName = Text1[2]->text();
    fields.parentName = Text1[3]->text();
    fields.contactNo = Text1[4]->text();
    const bool male = Option2[0]->isChecked();
    fields.gender = male ? QStringLiteral("MALE") : QStringLiteral("FEMALE");

    // Until the write has gone through, a failure leaves the panel open with what was typed,
    // so that nothing looks saved that is not.
    StudentRegister::SaveResult result;
    {
        database::WorkConnection work(DatabasePath);
        if (!work.isOpen()) {
            reportDatabaseError(work.errorText());
            return;
        }
        try {
            StudentRegister records(work.db());
            result = update ? records.update(OverlayStudent.IDNo, OverlayStudent.nameKey(), fields)
                            : records.add(fields);
        } catch (const DataError& error) {
            reportDatabaseError(error.text());
            return;
        }
    }
    if (result.outcome == StudentRegister::Outcome::DuplicateName) {
        dialogs().warn(
            students::duplicateNameMessage(fields.lastName, fields.firstName, fields.middleName));
        Text1[0]->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A full register closes the panel all the same: there is nothing left to retry.
    std::optional<QString> number;
    if (result.outcome == StudentRegister::Outcome::RegisterFull)
        dialogs().warn(QStringLiteral("Error: The limit of 999,999 student records is reached."));
    else
        number = result.idNo;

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
