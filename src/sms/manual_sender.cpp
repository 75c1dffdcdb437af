#include "sms/manual_sender.h"

#include <QWidget>

#include "billing/grid_position.h"
#include "data/data_error.h"
#include "platform/clock.h"
#include "platform/data_source.h"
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

void ManualSender::send(DataSource& bills, const ListRow& student)
{
    if (bills.atEnd())
        return;
    // The clicked bill, by its row id: a tick of the automatic sender may reload the billing
    // grid while the question waits, and the count must still go to this bill.
    const QVariant billId = billing::currentBillId(bills);
    const ReminderBill bill = sms::reminderBillFrom(
        bills.value(QStringLiteral("AmountFee")), bills.value(QStringLiteral("BalanceBill")),
        bills.value(QStringLiteral("CurrentBill")), bills.value(QStringLiteral("Months")));
    // The billing of the bill, read before the question: the grid may be reloaded meanwhile.
    const QString yearName = bills.value(QStringLiteral("YearName")).toString();
    const QString gradeName = bills.value(QStringLiteral("GradeName")).toString();
    const QString sectionName = bills.value(QStringLiteral("SectionName")).toString();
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
    const QString reply = poster_.SendSMSMessage(contactNo, message);
    lastMessage_ = message;
    lastReply_ = reply;

    sms::LogEntry logged;
    logged.loggedAt = clock_.now();
    logged.idNo = student.IDNo;
    logged.contactNo = contactNo;
    logged.yearName = yearName;
    logged.gradeName = gradeName;
    logged.sectionName = sectionName;
    logged.dueDate = bill.dueDate;
    logged.message = message;
    logged.reply = reply;
    logged.sent = reply == sms::SuccessText;
    logged.sender = sms::ManualSenderName;
    // A row of its own when no count goes with it; kept for later when the file refuses it.
    const auto logAlone = [&] {
        try {
            sms::ReminderLog(bills.database()).record(logged);
        } catch (const DataError&) {
            sentNotStored_.rememberLog(logged);
        }
    };

    if (reply != sms::SuccessText) {
        logAlone();
    } else {
        if (!billing::standOnBill(bills, billId)) {
            logAlone();
            reportDatabaseError(dialogs_, QStringLiteral("The bill is no longer in the file."));
        } else {
            // Counted from what went out, which may be more than the file holds yet.
            const qint64 id = billId.toLongLong();
            const int sent =
                sentNotStored_.countOf(id, bills.value(QStringLiteral("SMSCount")).toInt()) + 1;
            QString refusal;
            try {
                sms::ReminderService(bills.database()).markSent(id, sent, &logged);
            } catch (const DataError& error) {
                refusal = error.text();
            }
            if (refusal.isEmpty()) {
                sentNotStored_.forget(id);
                billing::reloadOnBill(bills, billId);
                // The file takes changes again: counts it refused before go in too.
                automaticSender_.storeSentReminders();
            } else {
                // The reminder is out. Kept as sent, it is not posted again by the automatic
                // sender, whose next tick stores the count.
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
    dialogs_.inform(reply);
}
