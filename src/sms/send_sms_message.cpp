#include <QCheckBox>
#include <QCoreApplication>
#include <QScopeGuard>

#include "app/form1.h"
#include "app/window_look.h"
#include "sms/gateway_client.h"

QString Form1::SendSMSMessage(const QString& Numberz, const QString& Messagez,
                              const QString& APICodez)
{
    ++SmsSendsInProgress;
    // The look goes back to normal however the send ends. A send that ran inside another's
    // pass over events leaves it to the outer one, which is still about to block.
    const auto restore = qScopeGuard([this] {
        if (--SmsSendsInProgress > 0)
            return;
        look::setBackground(this, look::WindowGrey);
        look::setBackground(Check1, look::WindowGrey);
        setWindowTitle(normalTitle());
    });

    look::setBackground(this, look::Red);
    look::setBackground(Check1, look::Red);
    setWindowTitle(normalTitle() + QStringLiteral(" (Trying to Send SMS Message to Server)..."));
    // Once, so that the red and the title are drawn before the request blocks the window.
    QCoreApplication::processEvents();

    return sms::send(Gateway, Numberz, Messagez, APICodez);
}
