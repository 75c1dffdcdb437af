#include "sms/due_bills.h"

#include "platform/formats.h"

namespace sms {

bool isDue(const DayBill& bill, const QTime& now)
{
    if (bill.smsCount.toInt() > 0)
        return false;
    const std::optional<QDateTime> at = formats::fromStorage(bill.smsDate);
    if (!at)
        return false;
    const QTime time = at->time();
    return time.hour() < now.hour() || (time.hour() == now.hour() && time.minute() <= now.minute());
}

int chooseDueBill(const QVector<DayBill>& bills, const QDateTime& now,
                  const QHash<qint64, QDateTime>& retryAfter)
{
    int retried = -1;
    for (int i = 0; i < bills.size(); ++i) {
        const DayBill& bill = bills.at(i);
        if (!isDue(bill, now.time()))
            continue;
        const auto waiting = retryAfter.constFind(bill.rowId);
        if (waiting == retryAfter.cend())
            return i;
        // A refused bill goes behind every bill that was never refused.
        if (retried < 0 && now >= waiting.value())
            retried = i;
    }
    return retried;
}

ReminderBill reminderBillFrom(const QVariant& amountFee, const QVariant& balanceBill,
                              const QVariant& currentBill, const QVariant& months)
{
    ReminderBill bill;
    // Made cents where they are read: a leftover of binary arithmetic such as 1e-12 in a
    // stored balance is no balance.
    bill.fee = Money::fromStored(amountFee);
    bill.previousBalance = Money::fromStored(balanceBill);
    bill.amountDue = Money::fromStored(currentBill);
    if (const std::optional<QDateTime> due = formats::fromStorage(months))
        bill.dueDate = due->date();
    return bill;
}

}  // namespace sms
