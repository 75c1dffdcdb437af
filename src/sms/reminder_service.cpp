/*
 * Runs every database statement the reminder senders need on the connection it is given: reading
 * the day's bills and a student's recipient, claiming a bill before a post, and writing counts and
 * log rows afterwards. A post goes claim, then markSent, or storeCounts for counts held back. The
 * claim and each write run inside a Transaction that is committed only as their last step, so a
 * DataError thrown partway leaves it uncommitted. Bills are addressed throughout by the dialect's
 * row id, and a failed query becomes a DataError carrying the engine's text.
 */
#include "sms/reminder_service.h"

#include <QSqlError>
#include <QSqlQuery>

#include "data/data_error.h"
#include "data/dialect.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "platform/formats.h"

namespace sms {

ReminderService::ReminderService(const QSqlDatabase& db) : db_(db) {}

// The day is the half-open range from the day's stored text up to, but not including, the next
// day's. So a reminder late on the day is included, and one at the first moment of the next day is
// not.
QVector<BillOfTheDay> ReminderService::billsOfTheDay(const QDate& day)
{
    const Dialect& dialect = Dialect::of(db_);
    // The stored text of a date sorts as the date does, so the day is a range of texts.
    QSqlQuery query = sql::run(
        db_,
        QStringLiteral("SELECT %1, IDNo, SMSDate, SMSCount, AmountFee, BalanceBill, CurrentBill, "
                       "Months, YearName, GradeName, SectionName FROM TableOfBill WHERE SMSDate >= "
                       "? AND SMSDate < ? ORDER BY %1")
            .arg(dialect.rowId()),
        {formats::toStorage(day), formats::toStorage(day.addDays(1))});
    QVector<BillOfTheDay> bills;
    while (query.next()) {
        BillOfTheDay bill;
        // Positions follow the SELECT list: 0 is the row id, 2 is SMSDate and 3 is SMSCount.
        // Positions 4 to 7 give the fee, the balance, the current bill and the due month for the
        // reminder text.
        bill.due = {query.value(0).toLongLong(), query.value(2), query.value(3)};
        bill.idNo = query.value(1).toString();
        bill.text =
            reminderBillFrom(query.value(4), query.value(5), query.value(6), query.value(7));
        bill.yearName = query.value(8).toString();
        bill.gradeName = query.value(9).toString();
        bill.sectionName = query.value(10).toString();
        bills.append(bill);
    }
    // A query error also ends the loop, so without this check a short list would be returned as
    // though it were complete.
    if (query.lastError().isValid())
        throw DataError::from(query.lastError());
    return bills;
}

std::optional<Recipient> ReminderService::recipientOf(const QString& idNo)
{
    QSqlQuery query = sql::run(db_,
                               QStringLiteral("SELECT ParentName, ContactNo FROM StudentRecord "
                                              "WHERE IDNo = ? ORDER BY IDNo, %1 LIMIT 1")
                                   .arg(Dialect::of(db_).rowId()),
                               {idNo});
    // No row and no error means no student under that number. Ordering by the row id makes the
    // same row win each time when the number is recorded more than once.
    if (!query.next()) {
        if (query.lastError().isValid())
            throw DataError::from(query.lastError());
        return std::nullopt;
    }
    return Recipient{query.value(0).toString(), query.value(1).toString()};
}

// Only the Taken path commits. Every other return, and every throw, leaves the transaction
// uncommitted, so no log row is written for a bill that was not taken.
Claim ReminderService::claim(qint64 billId, LogEntry& entry, bool unsentOnly, int* countSeen)
{
    Transaction change(db_);
    QSqlQuery bill = sql::run(
        db_,
        QStringLiteral("SELECT SMSCount FROM TableOfBill WHERE %1 = ?").arg(Dialect::of(db_).rowId()),
        {billId});
    if (!bill.next()) {
        if (bill.lastError().isValid())
            throw DataError::from(bill.lastError());
        throw DataError(QStringLiteral("The bill is no longer in the database."));
    }
    // countSeen is filled before any early return, so the caller gets the count even when the
    // answer is AlreadySent.
    const int count = bill.value(0).toInt();
    if (countSeen)
        *countSeen = count;
    // With unsentOnly, any count of 1 or more stops here. Without it, as in a send by hand, a
    // counted bill goes on to the log check and may be sent again.
    if (unsentOnly && count > 0)
        return Claim::AlreadySent;
    ReminderLog log(db_);
    // A post still marked Sending blocks both modes. Any other open delivery, such as a cut-off
    // post, blocks only unsentOnly, so the cashier can still send it by hand.
    if (const std::optional<Delivery> open = log.openDelivery(entry)) {
        if (*open == Delivery::Sending)
            return Claim::BeingSent;
        if (unsentOnly)
            return Claim::Unsure;
    }
    // The caller's entry gets its Sending state and logId, so it can later complete that same row.
    entry.delivery = Delivery::Sending;
    entry.logId = log.recordSending(entry);
    change.commit();
    return Claim::Taken;
}

// The CASE example, with countSeen 1 and count 2: if the bill still holds 1, it becomes 2. If a
// window has stored 3 meanwhile, it becomes 3 + (2 - 1) = 4. COALESCE treats a null count as 0.
void ReminderService::markSent(qint64 billId, int count, const LogEntry* logged,
                               std::optional<int> countSeen)
{
    Transaction change(db_);
    const QString rowId = Dialect::of(db_).rowId();
    // One statement decides on the count as it stands when the row is written, whatever another
    // window stored after this sender read it.
    const int rows =
        countSeen
            ? sql::changed(db_,
                           QStringLiteral("UPDATE TableOfBill SET SMSCount = CASE WHEN "
                                          "COALESCE(SMSCount, 0) = ? THEN ? ELSE "
                                          "COALESCE(SMSCount, 0) + ? END WHERE %1 = ?")
                               .arg(rowId),
                           {*countSeen, count, count - *countSeen, billId})
            : sql::changed(
                  db_,
                  QStringLiteral("UPDATE TableOfBill SET SMSCount = ? WHERE %1 = ?").arg(rowId),
                  {count, billId});
    // Zero rows means the bill is gone. The throw comes before the log write and the commit, so no
    // log row stands for a count that was never stored.
    if (rows == 0)
        throw DataError(QStringLiteral("The bill is no longer in the database."));
    if (logged)
        ReminderLog(db_).record(*logged);
    change.commit();
}

// With nothing to write, no transaction is opened. The update is prepared once and rebound for
// each bill.
void ReminderService::storeCounts(const QHash<qint64, int>& counts, const QVector<LogEntry>& logged)
{
    if (counts.isEmpty() && logged.isEmpty())
        return;
    Transaction change(db_);
    {
        QSqlQuery update(db_);
        if (!update.prepare(QStringLiteral("UPDATE TableOfBill SET SMSCount = ? WHERE %1 = ?")
                                .arg(Dialect::of(db_).rowId())))
            throw DataError::from(update.lastError());
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            update.bindValue(0, it.value());
            update.bindValue(1, it.key());
            // A bill that has been deleted matches no row, and exec still succeeds, so it is
            // passed over. Any real failure throws before the commit, and none of the counts go
            // in.
            if (!update.exec())
                throw DataError::from(update.lastError());
        }
    }
    ReminderLog log(db_);
    for (const LogEntry& entry : logged)
        log.record(entry);
    change.commit();
}

}  // namespace sms
