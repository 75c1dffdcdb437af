#include "app/accessible_names.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

namespace {

// Controls that have no caption of their own, by objectName.
const char* const RoleNames[][2] = {
    {"Text3", "Search the list"},
    {"DBGrid1", "List of records"},
    {"DBGrid2", "Bills of the billing"},
    {"Frame2", "Gender filter"},
    {"Command2_0", "Save the student"},
    {"LogFrom", "From"},
    {"LogTo", "To"},
    {"LogFilter", "Find in the log"},
    {"LogTable", "Reminder log"},
    {"ChangeDay", "Day"},
    {"ChangeStudent", "Student No."},
    {"ChangeCashier", "Cashier"},
    {"ChangeTable", "Record of changes"},
    {"ImportRows", "Rows of the file to import"},
    {"ImportGo", "Import the students"},
};

bool takesText(const QWidget* w)
{
    return (qobject_cast<const QLineEdit*>(w) &&
            !qobject_cast<const QAbstractSpinBox*>(w->parentWidget())) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

// The box whose caption the label is: the first box below it in the same panel, starting at
// the label's left and beginning within a line of its foot.
QWidget* boxUnder(const QLabel* label)
{
    const QRect l = label->geometry();
    QWidget* best = nullptr;
    for (QWidget* sibling :
         label->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect b = sibling->geometry();
        if (!takesText(sibling) || std::abs(b.left() - l.left()) > 4 || b.top() < l.bottom() ||
            b.top() > l.bottom() + l.height())
            continue;
        if (!best || b.top() < best->geometry().top())
            best = sibling;
    }
    return best;
}

}  // namespace

void nameWindowControls(QWidget* window)
{
    for (QLabel* label : window->findChildren<QLabel*>()) {
        if (label->buddy() || label->text().isEmpty() || !label->parentWidget())
            continue;
        if (QWidget* box = boxUnder(label)) {
            label->setBuddy(box);
            // A drop-down list would otherwise say its current entry.
            box->setAccessibleName(label->text().simplified());
        }
    }
    for (const auto& [name, role] : RoleNames) {
        QWidget* control = window->findChild<QWidget*>(QLatin1String(name));
        if (!control)
            continue;
        control->setAccessibleName(QString::fromLatin1(role));
        // A grid is read through its table.
        for (auto* view : control->findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly))
            view->setAccessibleName(QString::fromLatin1(role));
    }
}
