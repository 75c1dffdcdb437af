#include "app/keyboard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

namespace keyboard {

namespace {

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

bool walkOrPress(QWidget* window, const QVector<QWidget*>& walk, QWidget* widget,
                 const QKeyEvent* key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    const int code = key->key();

    if ((code == Qt::Key_Tab || code == Qt::Key_Backtab) &&
        !(modifiers & (Qt::ControlModifier | Qt::AltModifier))) {
        const bool back = code == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        const qsizetype count = walk.size();
        const qsizetype at = stopOf(walk, widget);
        for (qsizetype step = 1; step <= count; ++step) {
            qsizetype next = 0;
            if (at < 0)
                next = back ? count - step : step - 1;
            else
                next = ((at + (back ? -step : step)) % count + count) % count;
            if (canStop(window, walk[next])) {
                walk[next]->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                break;
            }
        }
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

bool escapeOfAPopup(const QKeyEvent* key)
{
    return key->matches(QKeySequence::Cancel) && QApplication::activePopupWidget();
}

}  // namespace keyboard
