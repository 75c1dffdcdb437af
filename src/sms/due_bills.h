#pragma once

#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <QVector>

#include "sms/reminder_text.h"

// Which of the day's bills the automatic sender reminds next.
namespace sms {

struct DayBill {
    qint64 rowId = 0;
    QVariant smsDate;   // stored text of SMSDate
    QVariant smsCount;  // SMSCount
};

// Unsent, and its reminder time of day has come (to the minute; seconds are not compared).
bool isDue(const DayBill& bill, const QTime& now);

// The bill to send now, or -1: the first due bill (in the given order) that has never been
// refused, else the first refused one whose waiting time is over. A bill still waiting is
// not tried.
int chooseDueBill(const QVector<DayBill>& bills, const QDateTime& now,
                  const QHash<qint64, QDateTime>& retryAfter);

// The fields of a bill that its reminder text is built from, out of a stored row.
ReminderBill reminderBillFrom(const QVariant& amountFee, const QVariant& balanceBill,
                              const QVariant& currentBill, const QVariant& months);

}  // namespace sms
