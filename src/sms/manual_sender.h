#pragma once

#include <QString>

#include "browse/list_row.h"

class AutomaticSender;
class BillingGrid;
class Clock;
class Dialogs;
struct ShownBill;
class ReminderPoster;

namespace sms {
class SentMemory;
}

// The billing grid's send-now cell: the cashier's confirmation, the send through the poster,
// the bill's count, and the gateway's reply shown.
class ManualSender {
public:
    ManualSender(Dialogs& dialogs, ReminderPoster& poster, sms::SentMemory& sentNotStored,
                 AutomaticSender& automaticSender, QString dataFolder, Clock& clock);

    // Sends the reminder of the bill, as the billing grid showed it when the cashier clicked,
    // to the student's guardian. The grid shows the bill's new count after the send.
    void send(const ShownBill& shown, const ListRow& student, BillingGrid& grid);

    // The text of the last reminder posted, and the reply the cashier was shown.
    const QString& lastMessage() const { return lastMessage_; }
    const QString& lastReply() const { return lastReply_; }

private:
    Dialogs& dialogs_;
    ReminderPoster& poster_;
    sms::SentMemory& sentNotStored_;
    AutomaticSender& automaticSender_;
    QString dataFolder_;
    Clock& clock_;
    QString lastMessage_;
    QString lastReply_;
};
