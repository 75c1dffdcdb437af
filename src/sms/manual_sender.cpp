#include "sms/manual_sender.h"

#include <QWidget>

#include "billing/billing_grid.h"
#include "data/data_error.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/reported_write.h"
#include "sms/automatic_sender.h"
#include "sms/due_bills.h"
#include "sms/gateway_client.h"
#include "sms/reminder_log.h"
#include "sms/reminder_poster.h"
#include "sms/reminder_service.h"
#include "sms/reminder_text.h"
#include "sms/sent_memory.h"

ManualSender::ManualSender(Dialogs& dialogs, ReminderPoster& poster, sms::SentMemory& sentNotStored,
                           AutomaticSender& automaticSender, QString dataFolder, Clock& clock)
    : dialogs_(dialogs),
      poster_(poster),
      sentNotStored_(sentNotStored),
      automaticSender_(automaticSender),
      dataFolder_(std::move(dataFolder)),
      clock_(clock)
{
}

void ManualSender::send(const ShownBill& shown, const ListRow& student, BillingGrid& grid)
{
    // The clicked bill as shown, by its row id: the automatic sender may have the billing grid
    // read again while the question waits, and the count must still go to this bill.
    const qint64 id = shown.bill.billId;
    const ReminderBill bill = sms::reminderBillFrom(shown.bill.amountFee, shown.bill.balanceBill,
                                                    shown.bill.currentBill, shown.bill.months);
    const QSqlDatabase db = grid.database();
    const QString parentName = student.ParentName;
    const QString contactNo = student.ContactNo;

    if (!dialogs_.askYesNo(QStringLiteral("Do you really want to Send an SMS to:\r\n\r\n  ") +
                           parentName + QStringLiteral("\r\n\r\n  ...thru Cell No. ") + contactNo +
                           QStringLiteral("?")))
        return;

    if (!poster_.gateway().configured()) {
        dialogs_.warn(
            QStringLiteral("The SMS gateway is not configured, so nothing was sent.\r\n\r\n"
                           "Enter the gateway's Host and ApiCode in the [Gateway] "
                           "section of:\r\n") +
            GatewaySettings::fileIn(dataFolder_));
        return;
    }

    const QString message = BuildReminderText(bill, parentName);
    sms::LogEntry logged;
    logged.loggedAt = clock_.now();
    logged.idNo = student.IDNo;
    logged.contactNo = contactNo;
    logged.yearName = shown.yearName;
    logged.gradeName = shown.gradeName;
    logged.sectionName = shown.sectionName;
    logged.dueDate = bill.dueDate;
    logged.message = message;
    logged.sender = sms::ManualSenderName;

    // Sent a moment ago, its count still waiting for the file: its log row is not complete
    // either, and another send now would be taken for a second post in flight.
    if (sentNotStored_.countOf(id, -1) >= 0) {
        dialogs_.inform(QStringLiteral(
            "This reminder was sent a moment ago and its count is not saved yet (the database "
            "is busy).\r\n\r\nTry again in a moment if it is still needed."));
        return;
    }

    // The bill's reminder is taken for this post first: the automatic sender, here or on
    // another computer, may be posting it at this moment.
    int countSeen = 0;
    try {
        const sms::Claim claim = sms::ReminderService(db).claim(id, logged, false, &countSeen);
        if (claim == sms::Claim::BeingSent) {
            dialogs_.inform(QStringLiteral(
                "This reminder is being sent at this moment by the automatic sender or "
                "another cashier, so it was not sent again.\r\n\r\nIts count shows in a "
                "moment; send it again only if it is still needed."));
            return;
        }
    } catch (const DataError& error) {
        reportDatabaseError(dialogs_, error.text());
        return;
    }

    const sms::GatewayReply reply = poster_.SendSMSMessage(contactNo, message);
    const QString replySentence = sms::sentenceOf(reply);
    lastMessage_ = message;
    lastReply_ = replySentence;
    logged.reply = replySentence;
    logged.sent = reply == sms::GatewayReply::Accepted;
    logged.delivery = sms::Delivery::Answered;
    // The row written before the post is completed; kept for later when the file refuses it.
    const auto logAlone = [&] {
        try {
            sms::ReminderLog(db).record(logged);
        } catch (const DataError&) {
            sentNotStored_.rememberLog(logged);
        }
    };

    if (reply != sms::GatewayReply::Accepted) {
        logAlone();
    } else {
        if (!grid.showsBill(id)) {
            logAlone();
            reportDatabaseError(dialogs_, QStringLiteral("The bill is no longer in the file."));
        } else {
            // Counted from what went out, which may be more than the file holds yet.
            const int sent = sentNotStored_.countOf(id, countSeen) + 1;
            QString refusal;
            try {
                sms::ReminderService(db).markSent(id, sent, &logged, countSeen);
            } catch (const DataError& error) {
                refusal = error.text();
            }
            if (refusal.isEmpty()) {
                sentNotStored_.forget(id);
                grid.reloadOnBill(id);
                // The file takes changes again: counts it refused before go in too. Refused
                // again, they stay remembered for the automatic sender's next try, and the
                // switch's caption keeps saying so.
                try {
                    sentNotStored_.store(db);
                } catch (const DataError&) {
                }
                automaticSender_.showNotes();
            } else {
                // The reminder is out. Kept as sent, it is not posted again by the automatic
                // sender, which stores the count when the file takes it.
                sentNotStored_.remember(id, sent);
                sentNotStored_.rememberLog(logged);
                automaticSender_.showNotes();
                reportDatabaseError(
                    dialogs_, refusal + QStringLiteral(
                                            "\r\n\r\nThe SMS was sent; its count is kept and saved "
                                            "later (the automatic sender retries while it is "
                                            "switched on)."));
            }
        }
    }
    dialogs_.inform(replySentence);
}
