#include "app/form1.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "sms/due_bills.h"
#include "sms/gateway_client.h"
#include "sms/reminder_text.h"

namespace {
const QString RowIdField = QStringLiteral("RowId");
}

void Form1::SendReminderNow()
{
    if (!Data2 || Data2->atEnd())
        return;
    // The clicked bill, by its rowid: a tick of the automatic sender may reload the billing
    // grid while the question waits, and the count must still go to this bill.
    const QVariant rowId = Data2->value(RowIdField);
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
    AnswerText = SendSMSMessage(contactNo, WorkText, Gateway.apiCode);

    if (AnswerText == sms::SuccessText) {
        const int row = Data2->findFirstRow([&rowId](const DataSource& source, int r) {
            return source.value(r, RowIdField) == rowId;
        });
        if (row < 0) {
            reportDatabaseError(QStringLiteral("The bill is no longer in the file."));
        } else {
            Data2->setCurrentRow(row);
            // Counted from what went out, which may be more than the file holds yet.
            const qint64 bill = rowId.toLongLong();
            const int sent =
                SmsSentNotStored.countOf(bill, Data2->value(QStringLiteral("SMSCount")).toInt()) +
                1;
            if (Data2->writeCurrent({{QStringLiteral("SMSCount"), sent}})) {
                SmsSentNotStored.forget(bill);
                // The file takes changes again: counts it refused before go in too.
                StoreSentReminders();
            } else {
                // The reminder is out. Kept as sent, it is not posted again by the automatic
                // sender, whose next tick stores the count.
                SmsSentNotStored.remember(bill, sent);
                ShowSenderNotes();
                reportDatabaseError(
                    Data2->lastError() +
                    QStringLiteral("\r\n\r\nThe SMS was sent; its count is kept and saved later "
                                   "(the automatic sender retries while it is switched on)."));
            }
        }
    }
    dialogs().inform(AnswerText);
}
