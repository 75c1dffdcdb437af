// The student entry panel: its controls, opening it to add or to edit, its fields' behaviour,
// and the save through the student register.
#include "students/student_panel.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <cmath>

#include "platform/dialogs.h"
#include "platform/entry_box.h"
#include "platform/formats.h"
#include "platform/guarded_box.h"
#include "platform/look.h"
#include "platform/reported_write.h"
#include "platform/twips_widget.h"
#include "students/student_fields.h"
#include "students/student_register.h"

namespace {

// A twips figure made whole (halves to even) and halved by integer division.
qint64 halfOfWhole(double twips)
{
    // nearbyint rounds half to even under the default rounding mode: 7.5 gives 8 and then 4, 6.5
    // gives 6 and then 3, and 7 gives 3 because integer division drops the half.
    return static_cast<qint64>(std::nearbyint(twips)) / 2;
}

}  // namespace

StudentPanel::StudentPanel(QWidget* window, double fieldWidth, Dialogs& dialogs,
                           QString databasePath)
    : QObject(window), dialogs_(dialogs), databasePath_(std::move(databasePath))
{
    setObjectName(QStringLiteral("StudentPanel"));
    const qint32 margin = look::Margin;
    // The frame is created hidden; only open() shows it.
    frame_ = new QGroupBox(window);
    frame_->setObjectName(QStringLiteral("Frame1"));
    frame_->hide();
    look::setBackground(frame_, look::WindowGrey);
    frame_->setFont(look::verdana(10, true));
    const QStringList captions = {QStringLiteral("Last Name"), QStringLiteral("First Name"),
                                  QStringLiteral("Middle Name"), QStringLiteral("Guardian Name"),
                                  QStringLiteral("Cellphone Number")};
    for (int i = 0; i < captions.size(); ++i) {
        auto* label = new QLabel(captions[i], frame_);
        label->setObjectName(QStringLiteral("Label2_%1").arg(i));
        label->setFont(look::verdana(10, true));
        label->setAttribute(Qt::WA_TranslucentBackground);
        twips::setLeft(label, margin);
        twips::fitToContents(label);
        // Row i's label goes below box i-1 plus a gap. That box exists because it was appended in
        // the previous iteration.
        twips::setTop(label, i == 0 ? 2 * margin : twips::bottom(fields_[i - 1]) + look::Gap);
        labels_.append(label);
        auto* box = new QLineEdit(frame_);
        box->setObjectName(QStringLiteral("Text1_%1").arg(i));
        box->setFont(look::verdana(10, true));
        // 11 matches CellphoneLength, and 25 matches the import's name limit.
        box->setMaxLength(i == students::CellphoneField ? 11 : 25);
        // Only the cellphone number refuses characters: digits, comma and full stop.
        guarded_box::guard(
            box, i == students::CellphoneField
                     ? guarded_box::Rule{students::cellphoneAccepts, students::nationalCellphone}
                     : guarded_box::Rule{});
        // Each box sits directly under its label, 1000 twips wider than fieldWidth less both
        // margins, and 405 twips high.
        twips::setGeometry(box, margin, twips::bottom(label), fieldWidth - 2 * margin + 1000, 405);
        // This routes the boxes' focus and key events to eventFilter, which normalises text on
        // leaving and moves between fields on Enter and the arrow keys.
        box->installEventFilter(this);
        fields_.append(box);
    }
    const QStringList genders = {QStringLiteral("MALE"), QStringLiteral("FEMALE")};
    for (int i = 0; i < genders.size(); ++i) {
        auto* option = new QRadioButton(genders[i], frame_);
        option->setObjectName(QStringLiteral("Option2_%1").arg(i));
        option->setFont(look::verdana(10, true));
        look::setBackground(option, look::WindowGrey);
        // The second option starts 1500 twips right of the first, which is the first option's
        // width.
        const double left = i == 0 ? margin : twips::left(genders_[0]) + 1500;
        twips::setGeometry(option, left, twips::bottom(fields_[4]) + margin, 1500, 285);
        option->installEventFilter(this);
        genders_.append(option);
    }
    // MALE is chosen at construction; openToAdd never resets it.
    genders_[0]->setChecked(true);
    for (int i = 0; i < 2; ++i) {
        auto* button = new QPushButton(frame_);
        button->setObjectName(QStringLiteral("Command2_%1").arg(i));
        button->setFont(look::verdana(10, true));
        const double top =
            i == 0 ? twips::bottom(genders_[0]) + margin : twips::bottom(buttons_[0]);
        twips::setGeometry(button, margin, top, twips::width(fields_[0]), 465);
        buttons_.append(button);
    }
    buttons_[1]->setText(QStringLiteral("CANCEL = ESC"));
}

bool StudentPanel::isOpen() const
{
    // isVisibleTo gives the panel's own shown state even while the window itself is hidden.
    return frame_->isVisibleTo(frame_->parentWidget());
}

QVector<QWidget*> StudentPanel::tabStops() const
{
    QVector<QWidget*> stops;
    for (QLineEdit* box : fields_)
        stops << box;
    // Only the checked option is a stop, so the pair counts as one.
    stops << (genders_[1]->isChecked() ? genders_[1] : genders_[0]);
    for (QPushButton* button : buttons_)
        stops << button;
    return stops;
}

void StudentPanel::openToAdd(const QRectF& listRect)
{
    purpose_ = Purpose::Add;
    // A blank row, so student() is empty while adding.
    student_ = ListRow();
    for (QLineEdit* box : fields_)
        box->clear();
    // The gender choice stays as it was last shown.
    buttons_[0]->setText(QStringLiteral("SAVE NEW STUDENT"));
    frame_->setTitle(QStringLiteral("    ADD a New Student    "));
    open(listRect);
}

void StudentPanel::openToEdit(const ListRow& student, const QRectF& listRect)
{
    purpose_ = Purpose::Edit;
    student_ = student;
    const QStringList values = {student.LastName, student.FirstName, student.MiddleName,
                                student.ParentName, student.ContactNo};
    for (int i = 0; i < fields_.size(); ++i)
        fields_[i]->setText(values.value(i));
    // Any Gender other than exactly "MALE" selects FEMALE.
    if (student.Gender == QStringLiteral("MALE"))
        genders_[0]->setChecked(true);
    else
        genders_[1]->setChecked(true);
    frame_->setTitle(QStringLiteral("    EDIT this Student    "));
    buttons_[0]->setText(QStringLiteral("UPDATE STUDENT"));
    open(listRect);
}

void StudentPanel::open(const QRectF& listRect)
{
    const double width = twips::width(fields_[0]) + 2 * look::Margin;
    const double height = twips::bottom(buttons_[1]) + look::Margin;
    // With a list starting at 1000 that is 9000 wide and a panel 5000 wide, left is 1000 + 4500 −
    // 2500 = 3000.
    const double left = listRect.left() + halfOfWhole(listRect.width()) - halfOfWhole(width);
    // The extra 1000 twips in the height lifts the panel 500 twips above the true centre.
    const double top = listRect.top() + halfOfWhole(listRect.height()) - halfOfWhole(height + 1000);
    twips::setGeometry(frame_, left, top, width, height);
    frame_->show();
    frame_->raise();
    // Giving focus triggers FocusIn and so entry_box::enter on the Last Name box.
    fields_[0]->setFocus(Qt::OtherFocusReason);
    emit openChanged();
}

void StudentPanel::close()
{
    // This guard makes openChanged fire only when the panel really goes from shown to hidden.
    if (frame_->isHidden())
        return;
    frame_->hide();
    emit openChanged();
}

void StudentPanel::save()
{
    // A mouse click takes the focus from the field, which normalises it; a save reached from
    // the keyboard leaves the field focused, so the rule is applied here too. Text put into
    // the fields by the edit mode is held to the same rule.
    QStringList texts;
    for (QLineEdit* box : fields_) {
        const QString normal = formats::freeText(box->text());
        if (normal != box->text())
            box->setText(normal);
        texts << normal;
    }
    const students::FieldProblem problem = students::validateStudentFields(texts);
    if (!problem.ok()) {
        dialogs_.warn(problem.message);
        // Focus goes to the field that validateStudentFields named, which is the first empty one
        // or the cellphone box.
        fields_[problem.field]->setFocus(Qt::OtherFocusReason);
        return;
    }
    store();
}

void StudentPanel::store()
{
    StudentFields fields;
    fields.lastName = fields_[0]->text();
    fields.firstName = fields_[1]->text();
    fields.middleName = fields_[2]->text();
    fields.parentName = fields_[3]->text();
    fields.contactNo = fields_[4]->text();
    Saved outcome;
    outcome.update = purpose_ == Purpose::Edit;
    // The first option is MALE, so an unchecked first option means FEMALE.
    outcome.male = genders_[0]->isChecked();
    fields.gender = outcome.male ? QStringLiteral("MALE") : QStringLiteral("FEMALE");

    // Until the write has gone through, a failure leaves the panel open with what was typed,
    // so that nothing looks saved that is not.
    StudentRegister::SaveResult result;
    const bool written = runReportedWrite(dialogs_, databasePath_, [&](const QSqlDatabase& db) {
        StudentRegister records(db);
        // When editing, the student's number and its key at opening let the register skip the
        // student's own name in the duplicate check.
        result = outcome.update ? records.update(student_.IDNo, student_.nameKey(), fields)
                                : records.add(fields);
    });
    if (!written)
        return;
    // On a duplicate the panel stays open with the typed text, and the focus goes to Last Name.
    if (result.outcome == StudentRegister::Outcome::DuplicateName) {
        dialogs_.warn(
            students::duplicateNameMessage(fields.lastName, fields.firstName, fields.middleName));
        fields_[0]->setFocus(Qt::OtherFocusReason);
        return;
    }
    // A full register closes the panel all the same: there is nothing left to retry.
    if (result.outcome == StudentRegister::Outcome::RegisterFull)
        dialogs_.warn(QStringLiteral("Error: The limit of 999,999 student records is reached."));
    else
        outcome.idNo = result.idNo;
    // close() emits openChanged before saved(), so listeners see the panel shut when the saved
    // signal arrives.
    close();
    emit saved(outcome);
}

bool StudentPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* option = qobject_cast<QRadioButton*>(watched)) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad flag is masked out, so the arrow keys on the number pad move the choice
            // too.
            if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
                return genderKey(static_cast<int>(genders_.indexOf(option)), key->key());
        }
        return false;
    }
    // A watched object that is not one of the boxes casts to null, which gives -1.
    const int index = static_cast<int>(fields_.indexOf(qobject_cast<QLineEdit*>(watched)));
    if (index < 0)
        return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            entry_box::enter(fields_[index]);
            break;
        case QEvent::FocusOut:
            // The text is normalised each time a box loses focus, whether by a click or a key.
            fieldLeft(index);
            break;
        case QEvent::KeyPress:
            // Returning true consumes Enter and the up and down arrows, so the box never sees
            // them.
            return fieldKey(index, static_cast<QKeyEvent*>(event)->key());
        default:
            break;
    }
    return false;
}

void StudentPanel::fieldLeft(int index)
{
    fields_[index]->setText(formats::freeText(fields_[index]->text()));
    entry_box::leave(fields_[index]);
}

bool StudentPanel::fieldKey(int index, int key)
{
    const int count = static_cast<int>(fields_.size());
    int next = -1;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down)
        next = (index + 1) % count;
    else if (key == Qt::Key_Up)
        next = (index + count - 1) % count;
    // Any other key goes on to the box as typing.
    if (next < 0)
        return false;
    fields_[next]->setFocus(Qt::OtherFocusReason);
    return true;
}

bool StudentPanel::genderKey(int index, int key)
{
    // The arrow keys move the choice, as they move it between option buttons anywhere.
    const bool previous = key == Qt::Key_Left || key == Qt::Key_Up;
    if (!previous && key != Qt::Key_Right && key != Qt::Key_Down)
        return false;
    const int count = static_cast<int>(genders_.size());
    // With two options, both directions land on the other one: from index 0, Left gives (0 + 1) %
    // 2 = 1.
    QRadioButton* chosen = genders_[(index + (previous ? count - 1 : 1)) % count];
    chosen->setChecked(true);
    // The backtab or tab focus reason follows the direction of the move.
    chosen->setFocus(previous ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    return true;
}
