#pragma once

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <optional>

#include "sms/due_bills.h"
#include "sms/reminder_log.h"
#include "sms/reminder_text.h"

namespace sms {

// A bill whose reminder falls on the day, with what its reminder tells.
struct BillOfTheDay {
    DayBill due;        // its row id, reminder time and count: whether it goes out now
    QString idNo;       // the student it bills
    ReminderBill text;  // the amounts and the due date its reminder names
    QString yearName, gradeName, sectionName;  // its billing, for the reminder log
};

// Whom a student's reminders go to.
struct Recipient {
    QString parentName;
    QString contactNo;
};

// How the attempt to take a bill's reminder for one post ended.
enum class Claim {
    Taken,        // this sender posts it now; the log holds its row as being sent
    AlreadySent,  // its count says it went out meanwhile (only when unsent ones were asked for)
    BeingSent,    // another sender is posting it at this moment
    Unsure,       // an earlier post of it was cut off: it is left to the cashier
};

// The day's due bills and the marks of bills sent: every statement of the two senders. Calls
// throw DataError with the engine's text when the file refuses.
class ReminderService {
public:
    explicit ReminderService(const QSqlDatabase& db);

    // The bills whose reminder falls on the day, in the order they were entered.
    QVector<BillOfTheDay> billsOfTheDay(const QDate& day);

    // The student recorded under the number; nothing when none is.
    std::optional<Recipient> recipientOf(const QString& idNo);

    // Takes the bill's reminder for one post, in one transaction: reads its count, looks for a
    // post of it under way or cut off, and writes the entry as being sent (its logId is set).
    // unsentOnly: a bill already counted is not taken (the automatic sender); an unsure one is
    // then not taken either, while the cashier may send it again by hand. countSeen gets the
    // count the bill held. Throws DataError when the bill is gone or the file refuses.
    Claim claim(qint64 billId, LogEntry& entry, bool unsentOnly, int* countSeen = nullptr);

    // The bill's reminder count becomes count. A bill no longer in the file throws, so that a
    // count is never taken for stored when it is not. The log row, when given, is written in
    // the same transaction: the log and the count never tell two stories.
    // With countSeen, the count read before sending: when the bill holds another count now (a
    // window sent it meanwhile), that count is kept and the reminders sent since countSeen are
    // added to it, so that neither send is lost from the count.
    void markSent(qint64 billId, int count, const LogEntry* logged = nullptr,
                  std::optional<int> countSeen = std::nullopt);

    // Writes every bill's count, all of them or none. A bill deleted in the meantime needs no
    // count and is passed over.
    // Log rows, when given, go in with them.
    void storeCounts(const QHash<qint64, int>& counts, const QVector<LogEntry>& logged = {});

private:
    QSqlDatabase db_;
};

}  // namespace sms
