/*
 * Builds the reminder SMS for a guardian from a bill's amounts and due date. When a previous
 * balance is owed it names that balance and the total, otherwise only the fee; both wordings end
 * with the promissory-note deadline three days before the due date.
 */
#include "sms/reminder_text.h"

#include "platform/box_text.h"
#include "platform/formats.h"

QString BuildReminderText(const ReminderBill& bill, const QString& guardianName)
{
    // Guardians are asked to settle three days before the due date at the latest.
    const QString promissoryDate = formats::mdy(bill.dueDate.addDays(-3));
    // The guardian's name passes through box_text::oneLine and is then trimmed before it goes into
    // the greeting.
    const QString opening =
        QStringLiteral("Hi! Mr./Ms. ") + box_text::oneLine(guardianName).trimmed() +
        QStringLiteral(". Please be reminded that your monthly Scholastic Fee P") +
        bill.fee.format();
    const QString closing = QStringLiteral(". Promissory notes after ") + promissoryDate +
                            QStringLiteral(
                                " will not be accepted anymore. A friendly reminder "
                                "from the BRWK Cashier.");

    // Only a previousBalance greater than a default-built Money adds the balance and total; any
    // other value gives the fee-only wording.
    if (bill.previousBalance > Money()) {
        return opening + QStringLiteral(" plus Previous Balance P") +
               bill.previousBalance.format() + QStringLiteral(" = P") + bill.amountDue.format() +
               QStringLiteral(" Current Bill is due on ") + formats::mdy(bill.dueDate) + closing;
    }
    return opening + QStringLiteral(" is due on ") + formats::mdy(bill.dueDate) + closing;
}
