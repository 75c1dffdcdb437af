/*
 * Keeps the F1 Help label right-aligned under the record list and centred in the free height below
 * it. It re-places itself whenever the window resizes or the list moves or resizes, and emits
 * clicked on a left release inside itself.
 */
#include "app/help_hint.h"

#include <QEvent>
#include <QMouseEvent>

#include "platform/look.h"

HelpHint::HelpHint(QWidget* window, QWidget* above) : QLabel(window), above_(above)
{
    setObjectName(QStringLiteral("HelpHint"));
    setText(QStringLiteral("F1 Help"));
    setFont(look::verdana(8, false));
    setToolTip(QStringLiteral("Every key of the window, and which data folder is in use"));
    setAccessibleName(QStringLiteral("F1 Help"));
    setCursor(Qt::PointingHandCursor);
    window->installEventFilter(this);
    above_->installEventFilter(this);
    place();
}

bool HelpHint::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((watched == parentWidget() && type == QEvent::Resize) ||
        (watched == above_ && (type == QEvent::Resize || type == QEvent::Move)))
        place();
    return QLabel::eventFilter(watched, event);
}

void HelpHint::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void HelpHint::place()
{
    const QRect list = above_->geometry();
    const QSize size = sizeHint();
    // bottom()+1 is the first row under the list. For example, with a window height of 600, a list
    // bottom of 569 and a hint 20 high: room is 30 and the top is 570 + 5 = 575.
    const int room = parentWidget()->height() - (list.bottom() + 1);
    if (room < size.height()) {
        hide();
        return;
    }
    setGeometry(list.right() + 1 - size.width(), list.bottom() + 1 + (room - size.height()) / 2,
                size.width(), size.height());
    show();
}
