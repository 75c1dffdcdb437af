/*
 * Shows a yellow strip across the foot of its window with the reconnecting message. The label
 * watches its window's resize events, so once shown it is moved again to keep the window's full
 * width at the bottom edge.
 */
#include "platform/connection_notice.h"

#include <QEvent>

#include "platform/look.h"

namespace {

const QString LostText = QStringLiteral(
    "The connection to the database server is lost. Reconnecting... (what is typed is kept; "
    "changes are saved once the server answers)");

}  // namespace

ConnectionNotice::ConnectionNotice(QWidget* window) : QLabel(window)
{
    setObjectName(QStringLiteral("ConnectionNotice"));
    setFont(look::verdana(9, true));
    look::setBackground(this, look::Yellow);
    setContentsMargins(6, 2, 6, 2);
    hide();
    // Lets eventFilter see the window's resizes; place() runs only while the notice is visible.
    window->installEventFilter(this);
}

void ConnectionNotice::showLost()
{
    setText(LostText);
    place();
    show();
    raise();
}

bool ConnectionNotice::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QLabel::eventFilter(watched, event);
}

void ConnectionNotice::place()
{
    const QWidget* window = parentWidget();
    const int height = sizeHint().height();
    // The strip is as tall as its size hint and sits flush with the window's bottom edge.
    setGeometry(0, window->height() - height, window->width(), height);
}
