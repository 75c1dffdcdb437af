#include "app/form1.h"
#include "billing/grid_position.h"
#include "data/data_error.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "sms/automatic_sender.h"
#include "sms/due_bills.h"
#include "sms/gateway_client.h"
#include "sms/reminder_poster.h"
#include "sms/reminder_service.h"
#include "sms/reminder_text.h"

void Form1::SendReminderNow()
{
    if (!Data2 || Data2->atEnd())
        return;
    // The clicked bill, by its row id: a tick of the automatic sender may reload the billing
    // grid while the question waits, and the count must still go to this bill.
    const QVariant rowId = billing::currentBillId(*Data2);
    const ReminderBill bill = sms::reminderBillFrom(
        Data2->value(QStringLiteral("AmountFee")), Data2->value(QStringLiteral("BalanceBill")),
        Data2->value(QStringLiteral("CurrentBill")), Data2->value(QStringLiteral("Months")));
    const QString parentName = OverlayStudent.ParentName;
    const QString contactNo = OverlayStudent.ContactNo;

    if (!dialogs().askYesNo(QStringLiteral("Do you really want to Send an SMS to:\r\n\r\n  ") +
                            parentName + QStringLiteral("\r\n\r\n  ...thru Cell No. ") + contactNo +
                            QStringLiteral("?")))
        return;

    if (!Gateway.configured()) {
        dialogs().warn(
            QStringLiteral("The SMS gateway is not configured, so nothing was sent.\r\n\r\n"
                           "Enter the gateway's Host and ApiCode in the [Gateway] "
                           "section of:\r\n") +
            GatewaySettings::fileIn(DataFolder));
        return;
    }

    WorkText = BuildReminderText(bill, parentName);
    AnswerText = poster_->SendSMSMessage(contactNo, WorkText);

    if (AnswerText == sms::SuccessText) {
        if (!billing::standOnBill(*Data2, rowId)) {
            reportDatabaseError(QStringLiteral("The bill is no longer in the file."));
        } else {
            // Counted from what went out, which may be more than the file holds yet.
            const qint64 billId = rowId.toLongLong();
            const int sent =
                SmsSentNotStored.countOf(billId, Data2->value(QStringLiteral("SMSCount")).toInt()) +
                1;
            QString refusal;
            try {
                sms::ReminderService(Data2->database()).markSent(billId, sent);
            } catch (const DataError& error) {
                refusal = error.text();
            }
            if (refusal.isEmpty()) {
                SmsSentNotStored.forget(billId);
                billing::reloadOnBill(*Data2, rowId);
                // The file takes changes again: counts it refused before go in too.
                automaticSender_->storeSentReminders();
            } else {
                // The reminder is out. Kept as sent, it is not posted again by the automatic
                // sender, whose next tick stores the count.
                SmsSentNotStored.remember(billId, sent);
                automaticSender_->showNotes();
                reportDatabaseError(
                    refusal +
                    QStringLiteral("\r\n\r\nThe SMS was sent; its count is kept and saved later "
                                   "(the automatic sender retries while it is switched on)."));
            }
        }
    }
    dialogs().inform(AnswerText);
}
