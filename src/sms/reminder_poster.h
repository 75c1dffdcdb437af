#pragma once

#include <QPointer>
#include <QString>
#include <functional>

#include "sms/gateway_client.h"

class QWidget;

// Posts one reminder to the gateway while the window shows that a send is under way: the
// window's background and the automatic sender's switch turn red and the title says so, until
// the gateway has answered. Both senders post through the one poster, so that each sees the
// other's send under way.
class ReminderPoster {
public:
    ReminderPoster(QWidget* window, GatewaySettings gateway, std::function<QString()> normalTitle);

    void setSwitch(QWidget* senderSwitch) { switch_ = senderSwitch; }
    const GatewaySettings& gateway() const { return gateway_; }
    // True while a post waits for the gateway (a tick may come in the pass over events that
    // the post makes before it blocks).
    bool busy() const { return postsUnderWay_ > 0; }

    // The gateway's reply (sms::sentenceOf gives the cashier's sentence).
    sms::GatewayReply SendSMSMessage(const QString& Numberz, const QString& Messagez);

private:
    QPointer<QWidget> window_;
    QPointer<QWidget> switch_;
    GatewaySettings gateway_;
    std::function<QString()> normalTitle_;
    int postsUnderWay_ = 0;
};
