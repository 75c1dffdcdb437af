// The student entry panel: opening it in add or edit mode, its fields' behaviour, its two
// buttons.
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <cmath>

#include "app/form1.h"
#include "platform/data_grid.h"
#include "platform/dialogs.h"
#include "platform/formats.h"
#include "platform/look.h"
#include "platform/twips_widget.h"
#include "students/student_fields.h"

namespace {

const QString SaveNewCaption = QStringLiteral("SAVE NEW STUDENT");
const QString UpdateCaption = QStringLiteral("UPDATE STUDENT");

// A twips figure made whole (halves to even) and halved by integer division.
qint64 halfOfWhole(double twips)
{
    return static_cast<qint64>(std::nearbyint(twips)) / 2;
}

}  // namespace

void Form1::OpenStudentPanel(bool editMode)
{
    // Without a student there is nothing to edit, and an update by an empty number could
    // reach rows that are not the student's.
    if (editMode && currentListRow().isEmpty())
        return;
    DisableBrowseControls();
    if (editMode) {
        OverlayStudent = currentListRow();
        const QStringList values = {OverlayStudent.LastName, OverlayStudent.FirstName,
                                    OverlayStudent.MiddleName, OverlayStudent.ParentName,
                                    OverlayStudent.ContactNo};
        for (int i = 0; i < Text1.size(); ++i)
            Text1[i]->setText(values.value(i));
        if (OverlayStudent.Gender == QStringLiteral("MALE"))
            Option2[0]->setChecked(true);
        else
            Option2[1]->setChecked(true);
        Frame1->setTitle(QStringLiteral("    EDIT this Student    "));
        Command2[0]->setText(UpdateCaption);
    } else {
        OverlayStudent = ListRow();
        for (QLineEdit* box : Text1)
            box->clear();
        // The gender choice stays as it was last shown.
        Command2[0]->setText(SaveNewCaption);
        Frame1->setTitle(QStringLiteral("    ADD a New Student    "));
    }

    const double width = twips::width(Text1[0]) + 2 * Margin;
    const double height = twips::top(Command2[1]) + twips::height(Command2[1]) + Margin;
    const double left =
        twips::left(DBGrid1) + halfOfWhole(twips::width(DBGrid1)) - halfOfWhole(width);
    const double top =
        twips::top(DBGrid1) + halfOfWhole(twips::height(DBGrid1)) - halfOfWhole(height + 1000);
    twips::setGeometry(Frame1, left, top, width, height);

    Frame1->show();
    Frame1->raise();
    Text1[0]->setFocus(Qt::OtherFocusReason);
}

void Form1::Text1_GotFocus(int index)
{
    look::setBackground(Text1[index], look::Yellow);
    Text1[index]->selectAll();
}

void Form1::Text1_LostFocus(int index)
{
    Text1[index]->setText(formats::freeText(Text1[index]->text()));
    look::setBackground(Text1[index], look::White);
}

bool Form1::Text1_KeyDown(int index, int key)
{
    const int fields = static_cast<int>(Text1.size());
    int next = -1;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)
        next = (index + 1) % fields;
    else if (key == Qt::Key_Up)
        next = (index + fields - 1) % fields;
    if (next < 0)
        return false;
    Text1[next]->setFocus(Qt::OtherFocusReason);
    return true;
}

bool Form1::Text1_KeyPress(int index, QChar ch)
{
    if (index != students::CellphoneField)
        return false;
    return !students::cellphoneAccepts(ch);
}

void Form1::SubmitStudentPanel()
{
    // A mouse click takes the focus from the field, which normalises it; a save reached from
    // the keyboard leaves the field focused, so the rule is applied here too. Text put into
    // the fields by the edit mode is held to the same rule.
    QStringList fields;
    for (QLineEdit* box : Text1) {
        const QString normal = formats::freeText(box->text());
        if (normal != box->text())
            box->setText(normal);
        fields << normal;
    }
    const students::FieldProblem problem = students::validateStudentFields(fields);
    if (!problem.ok()) {
        dialogs().warn(problem.message);
        Text1[problem.field]->setFocus(Qt::OtherFocusReason);
        return;
    }
    SaveStudentRecord(Command2[0]->text() == UpdateCaption);
}

void Form1::CancelStudentPanel()
{
    EnableBrowseControls();
    DBGrid1->setEnabled(true);
    DBGrid1->setFocus(Qt::OtherFocusReason);
    DBGrid1->setCurrentColumn(3);
}
