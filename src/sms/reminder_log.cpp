/*
 * Writes and reads the reminder log table with bound values, taking the row-id column and the
 * cashier expression from the database's dialect. A post is logged in two steps: recordSending
 * inserts a row with Sent 2 and returns its id, and record later finishes that row through its
 * logId. An entry with no logId is inserted whole. rows queries the log, and logSheet turns its
 * result into an export table.
 */
#include "sms/reminder_log.h"

#include <QSqlError>
#include <QSqlQuery>

#include "data/data_error.h"
#include "data/dialect.h"
#include "data/sql.h"
#include "platform/formats.h"

namespace sms {

namespace {

// These are the twelve stored columns, in the order every INSERT binds them and rows reads them by
// index. Cashier comes last because its value is a dialect expression, not a bound value.
const QString Columns = QStringLiteral(
    "LoggedAt, IDNo, ContactNo, YearName, GradeName, SectionName, Months, Message, Reply, Sent, "
    "Sender, Cashier");

// A LIKE pattern that finds the text anywhere, its own % and _ taken literally.
QString containing(const QString& text)
{
    // The backslash is doubled first, because escaping it after % and _ would double the
    // backslashes those escapes add. For 50%_off the pattern is %50\%\_off%.
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

// The Sent column: 0 and 1 as the gateway answered, and the two states before its answer.
constexpr int SendingValue = 2;
constexpr int UnsureValue = 3;

// Sending stores 2 and Unsure stores 3, whatever sent holds. Only an answered entry stores 1 or 0,
// taken from sent.
int sentValue(const LogEntry& e)
{
    switch (e.delivery) {
        case Delivery::Sending:
            return SendingValue;
        case Delivery::Unsure:
            return UnsureValue;
        case Delivery::Answered:
            break;
    }
    return e.sent ? 1 : 0;
}

QVariant storedDueDate(const LogEntry& e)
{
    return e.dueDate.isValid() ? QVariant(formats::toStorage(e.dueDate)) : QVariant();
}

QDateTime storedTime(const QVariant& value)
{
    return formats::fromStorage(value).value_or(QDateTime());
}

}  // namespace

ReminderLog::ReminderLog(const QSqlDatabase& db) : db_(db) {}

void ReminderLog::record(const LogEntry& e)
{
    // Completing a row changes only Reply and Sent. The time, student, billing, message and sender
    // that recordSending wrote stay as they were.
    if (e.logId > 0) {
        const int rows = sql::changed(
            db_,
            QStringLiteral("UPDATE ReminderLog SET Reply = ?, Sent = ? WHERE %1 = ?")
                .arg(Dialect::of(db_).rowId()),
            {e.reply, sentValue(e), e.logId});
        // If no row changed, no row has that id any longer, and the reply is refused instead of
        // being inserted.
        if (rows == 0)
            throw DataError(QStringLiteral("The reminder's log row is no longer in the database."));
        return;
    }
    // Eleven values are bound, and the twelfth placeholder is the dialect's cashier expression, so
    // the database supplies the cashier.
    sql::run(
        db_,
        QStringLiteral("INSERT INTO ReminderLog (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %2)")
            .arg(Columns, Dialect::of(db_).cashier()),
        {formats::toStorage(e.loggedAt), e.idNo, e.contactNo, e.yearName, e.gradeName,
         e.sectionName, storedDueDate(e), e.message, e.reply, sentValue(e), e.sender});
}

// The reply stays empty and Sent stays 2 until record completes this row. RETURNING gives the new
// id for LogEntry::logId.
qint64 ReminderLog::recordSending(const LogEntry& e)
{
    QSqlQuery query = sql::run(
        db_,
        QStringLiteral(
            "INSERT INTO ReminderLog (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, %2) "
            "RETURNING %3")
            .arg(Columns, Dialect::of(db_).cashier(), Dialect::of(db_).rowId()),
        {formats::toStorage(e.loggedAt), e.idNo, e.contactNo, e.yearName, e.gradeName,
         e.sectionName, storedDueDate(e), e.message, QString(), SendingValue, e.sender});
    if (!query.next())
        throw DataError::from(query.lastError());
    return query.value(0).toLongLong();
}

// MIN over the two open states picks Sending when both are present: one row at 2 and one at 3
// reads as Sending. Answered rows are never counted.
std::optional<Delivery> ReminderLog::openDelivery(const LogEntry& bill)
{
    QSqlQuery query = sql::run(
        db_,
        QStringLiteral("SELECT MIN(Sent) FROM ReminderLog WHERE IDNo = ? AND YearName = ? AND "
                       "GradeName = ? AND SectionName = ? AND Months = ? AND Sent IN (?, ?)"),
        {bill.idNo, bill.yearName, bill.gradeName, bill.sectionName, storedDueDate(bill),
         SendingValue, UnsureValue});
    if (!query.next()) {
        if (query.lastError().isValid())
            throw DataError::from(query.lastError());
        return std::nullopt;
    }
    // MIN over no rows is NULL, which means the bill has no post under way or cut off.
    if (query.value(0).isNull())
        return std::nullopt;
    return query.value(0).toInt() == SendingValue ? Delivery::Sending : Delivery::Unsure;
}

// Returns how many rows moved from 2 to 3. With a time given, only rows logged strictly before it
// change, so later posts stay Sending.
int ReminderLog::markInterruptedAsUnsure(const std::optional<QDateTime>& begunBefore)
{
    if (begunBefore)
        return sql::changed(
            db_, QStringLiteral("UPDATE ReminderLog SET Sent = ? WHERE Sent = ? AND LoggedAt < ?"),
            {UnsureValue, SendingValue, formats::toStorage(*begunBefore)});
    return sql::changed(db_, QStringLiteral("UPDATE ReminderLog SET Sent = ? WHERE Sent = ?"),
                        {UnsureValue, SendingValue});
}

QString sentText(const LogEntry& e)
{
    switch (e.delivery) {
        case Delivery::Sending:
            return QStringLiteral("Sending");
        case Delivery::Unsure:
            return QStringLiteral("Unsure");
        case Delivery::Answered:
            break;
    }
    return e.sent ? QStringLiteral("Yes") : QStringLiteral("No");
}

QVector<LogEntry> ReminderLog::rows(const LogFilter& filter)
{
    QStringList where;
    QVariantList values;
    const auto add = [&](const QString& condition, const QVariant& value) {
        where << condition;
        values << value;
    };
    const LogScope& scope = filter.scope;
    if (!scope.idNo.isEmpty())
        add(QStringLiteral("IDNo = ?"), scope.idNo);
    // A billing is matched on year, grade and section together, and grade and section are compared
    // even when they are empty.
    if (!scope.yearName.isEmpty()) {
        add(QStringLiteral("YearName = ?"), scope.yearName);
        add(QStringLiteral("GradeName = ?"), scope.gradeName);
        add(QStringLiteral("SectionName = ?"), scope.sectionName);
    }
    if (scope.dueDate.isValid())
        add(QStringLiteral("Months = ?"), formats::toStorage(scope.dueDate));
    if (filter.from.isValid())
        add(QStringLiteral("LoggedAt >= ?"), formats::toStorage(filter.from));
    // The upper date is inclusive: a day D becomes LoggedAt before the start of day D+1, so every
    // time on D is kept.
    if (filter.to.isValid())
        add(QStringLiteral("LoggedAt < ?"), formats::toStorage(filter.to.addDays(1)));
    if (!filter.text.trimmed().isEmpty()) {
        const QString pattern = containing(filter.text.trimmed());
        where << QStringLiteral(
            "(Message LIKE ? ESCAPE '\\' OR Reply LIKE ? ESCAPE '\\' OR "
            "ContactNo LIKE ? ESCAPE '\\')");
        values << pattern << pattern << pattern;
    }
    QString statement = QStringLiteral("SELECT %1 FROM ReminderLog").arg(Columns);
    if (!where.isEmpty())
        statement += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Rows logged at the same time fall back to the row id, so the later insert comes first.
    statement += QStringLiteral(" ORDER BY LoggedAt DESC, %1 DESC").arg(Dialect::of(db_).rowId());

    QSqlQuery query = sql::run(db_, statement, values);
    QVector<LogEntry> rows;
    while (query.next()) {
        LogEntry e;
        e.loggedAt = storedTime(query.value(0));
        e.idNo = query.value(1).toString();
        e.contactNo = query.value(2).toString();
        e.yearName = query.value(3).toString();
        e.gradeName = query.value(4).toString();
        e.sectionName = query.value(5).toString();
        e.dueDate = storedTime(query.value(6)).date();
        e.message = query.value(7).toString();
        e.reply = query.value(8).toString();
        // Sent is read back into both fields: 1 means sent, 2 and 3 are the open states, and any
        // other value is an answered, unsent reminder.
        const int sent = query.value(9).toInt();
        e.sent = sent == 1;
        e.delivery = sent == SendingValue  ? Delivery::Sending
                     : sent == UnsureValue ? Delivery::Unsure
                                           : Delivery::Answered;
        e.sender = query.value(10).toString();
        e.cashier = query.value(11).toString();
        rows.append(e);
    }
    // next() also stops on an error, so this check keeps a failed read from passing as a short
    // list.
    if (query.lastError().isValid())
        throw DataError::from(query.lastError());
    return rows;
}

// The export has its own column order: Sent appears as text, and the reply comes before the long
// message. Times and dates stay typed cells.
Sheet logSheet(const QVector<LogEntry>& rows)
{
    Sheet sheet{QStringLiteral("Reminder Log"),
                {QStringLiteral("Date and time"), QStringLiteral("Student No."),
                 QStringLiteral("Cell No."), QStringLiteral("Year"), QStringLiteral("Grade"),
                 QStringLiteral("Section"), QStringLiteral("Due date"), QStringLiteral("Sent"),
                 QStringLiteral("Sender"), QStringLiteral("Cashier"), QStringLiteral("Reply"),
                 QStringLiteral("Message")},
                {}};
    for (const LogEntry& e : rows)
        sheet.rows << QList<Sheet::Cell>{
            e.loggedAt,  e.idNo,
            e.contactNo, e.yearName,
            e.gradeName, e.sectionName,
            e.dueDate,   sentText(e),
            e.sender,    e.cashier,
            e.reply,     e.message};
    return sheet;
}

}  // namespace sms
