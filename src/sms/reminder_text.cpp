#include "sms/reminder_text.h"

#include "platform/formats.h"

QString BuildReminderText(const ReminderBill& bill, const QString& guardianName)
{
    // Guardians are asked to settle three days before the due date at the latest.
    const QString promissoryDate = formats::mdy(bill.dueDate.addDays(-3));
    const QString opening =
        QStringLiteral("Hi! Mr./Ms. ") + guardianName.trimmed() +
        QStringLiteral(". Please be reminded that your monthly Scholastic Fee P") +
        formats::money(bill.fee);
    const QString closing = QStringLiteral(". Promissory notes after ") + promissoryDate +
                            QStringLiteral(
                                " will not be accepted anymore. A friendly reminder "
                                "from the BRWK Cashier.");

    // Compared in cents: a leftover of binary arithmetic such as 1e-12 would read "P0.00" in
    // the long form and must not pick it.
    if (formats::toCents(bill.previousBalance) > 0) {
        return opening + QStringLiteral(" plus Previous Balance P") +
               formats::money(bill.previousBalance) + QStringLiteral(" = P") +
               formats::money(bill.amountDue) + QStringLiteral(" Current Bill is due on ") +
               formats::mdy(bill.dueDate) + closing;
    }
    return opening + QStringLiteral(" is due on ") + formats::mdy(bill.dueDate) + closing;
}
