#include "app/keyboard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVector>

#include "app/form1.h"
#include "platform/data_grid.h"
#include "sms/automatic_sender.h"

namespace keyboard {

namespace {

// The control that stands for a group of option buttons in the keyboard's walk: the chosen one.
QWidget* chosenOption(const QVector<QRadioButton*>& group)
{
    for (QRadioButton* option : group)
        if (option->isChecked())
            return option;
    return group.isEmpty() ? nullptr : group.first();
}

// The controls Tab walks, in order. An open overlay's own controls come first, so that Tab
// from any of them reaches the rest of them before it reaches what stays usable behind the
// overlay (the search box, the automatic sender's switch). A group of option buttons is one
// stop, at its chosen option.
QVector<QWidget*> tabWalk(const Form1& w)
{
    QVector<QWidget*> walk;
    const bool creatorOpen = w.Frame3->isVisible() && w.Option1[0]->isChecked();
    if (w.Frame1->isVisible()) {
        for (QLineEdit* box : w.Text1)
            walk << box;
        walk << chosenOption(w.Option2);
        for (QPushButton* button : w.Command2)
            walk << button;
    } else if (w.DBGrid2->isVisible()) {
        walk << w.DBGrid2 << w.Command1[1] << w.Command1[2];
    } else if (creatorOpen) {
        for (QComboBox* list : w.Combo1)
            walk << list;
        for (QLineEdit* box : w.Text2)
            walk << box;
        for (QPushButton* button : w.Command3)
            walk << button;
    }
    walk << w.Command1[0] << w.Text3 << w.DBGrid1 << chosenOption(w.Option1)
         << chosenOption(w.Option3);
    if (!creatorOpen)
        for (QComboBox* list : w.Combo1)
            walk << list;
    walk << w.automaticSender()->senderSwitch();
    return walk;
}

// Whether Tab may stop at the control: shown, enabled, and not cut off by the panel it sits
// in (the filter panel is the billing creator cut short, and hides the creator's boxes).
bool canStop(const QWidget* window, QWidget* control)
{
    if (!control || !control->isVisible() || !control->isEnabled())
        return false;
    QRect area = control->rect();
    for (QWidget* at = control; at && at != window; at = at->parentWidget()) {
        QWidget* parent = at->parentWidget();
        if (!parent)
            break;
        area = area.translated(at->pos()) & parent->rect();
        if (area.isEmpty())
            return false;
    }
    return true;
}

// The walk's stop that holds the widget; an option of a group stands for the group's stop.
qsizetype stopOf(const QVector<QWidget*>& walk, QWidget* widget)
{
    for (qsizetype i = 0; i < walk.size(); ++i) {
        QWidget* stop = walk[i];
        if (!stop)
            continue;
        if (stop == widget || stop->isAncestorOf(widget))
            return i;
        auto* option = qobject_cast<QRadioButton*>(widget);
        if (option && qobject_cast<QRadioButton*>(stop) &&
            option->parentWidget() == stop->parentWidget() && option->autoExclusive())
            return i;
    }
    return -1;
}

}  // namespace

bool walkOrPress(Form1& w, QWidget* widget, const QKeyEvent* key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const int code = key->key();

    if ((code == Qt::Key_Tab || code == Qt::Key_Backtab) &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        const bool back = code == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        const QVector<QWidget*> walk = tabWalk(w);
        const qsizetype count = walk.size();
        const qsizetype at = stopOf(walk, widget);
        for (qsizetype step = 1; step <= count; ++step) {
            qsizetype next = 0;
            if (at < 0)
                next = back ? count - step : step - 1;
            else
                next = ((at + (back ? -step : step)) % count + count) % count;
            if (canStop(&w, walk[next])) {
                walk[next]->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                break;
            }
        }
        return true;
    }

    const int option = w.Option2.indexOf(qobject_cast<QRadioButton*>(widget));
    if (option >= 0 && modifiers == Qt::NoModifier &&
        (code == Qt::Key_Left || code == Qt::Key_Up || code == Qt::Key_Right ||
         code == Qt::Key_Down)) {
        const qsizetype count = w.Option2.size();
        const bool previous = code == Qt::Key_Left || code == Qt::Key_Up;
        QRadioButton* chosen = w.Option2[(option + (previous ? count - 1 : 1)) % count];
        chosen->setChecked(true);
        chosen->setFocus(previous ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }

    if ((code == Qt::Key_Return || code == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        auto* button = qobject_cast<QPushButton*>(widget);
        if (button && button->isVisible() && button->isEnabled()) {
            button->click();
            return true;
        }
    }
    return false;
}

std::optional<QChar> typedCharacter(const QKeyEvent* key)
{
    const QString typed = key->text();
    if (typed.size() != 1 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return std::nullopt;
    const QChar ch = typed.at(0);
    if (ch == QChar(0x08) || ch.isPrint())
        return ch;
    return std::nullopt;
}

}  // namespace keyboard
