#include "sms/reminder_poster.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QWidget>

#include "platform/look.h"

ReminderPoster::ReminderPoster(QWidget* window, GatewaySettings gateway,
                               std::function<QString()> normalTitle)
    : window_(window), gateway_(std::move(gateway)), normalTitle_(std::move(normalTitle))
{
}

sms::GatewayReply ReminderPoster::SendSMSMessage(const QString& Numberz, const QString& Messagez)
{
    ++postsUnderWay_;
    const auto paint = [this](const QColor& colour) {
        if (window_)
            look::setBackground(window_, colour);
        if (switch_)
            look::setBackground(switch_, colour);
    };
    // The look goes back to normal however the send ends. A send that ran inside another's
    // pass over events leaves it to the outer one, which is still about to block.
    const auto restore = qScopeGuard([this, paint] {
        if (--postsUnderWay_ > 0)
            return;
        paint(look::WindowGrey);
        if (window_)
            window_->setWindowTitle(normalTitle_());
    });

    paint(look::Red);
    if (window_)
        window_->setWindowTitle(normalTitle_() +
                                QStringLiteral(" (Trying to Send SMS Message to Server)..."));
    // Once, so that the red and the title are drawn before the request blocks the window.
    QCoreApplication::processEvents();

    return sms::send(gateway_, Numberz, Messagez, gateway_.apiCode);
}
