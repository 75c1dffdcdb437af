#include "data/reminder_log_schema.h"

#include "data/dialect.h"

namespace reminder_log_schema {

QStringList statements(const Dialect& d)
{
    const QStringList columns = {
        d.dateColumn(QStringLiteral("LoggedAt")),
        d.textColumn(QStringLiteral("IDNo"), 10),
        d.textColumn(QStringLiteral("ContactNo"), 50),
        d.textColumn(QStringLiteral("YearName"), 50),
        d.textColumn(QStringLiteral("GradeName"), 50),
        d.textColumn(QStringLiteral("SectionName"), 50),
        d.dateColumn(QStringLiteral("Months")),
        d.textColumn(QStringLiteral("Message"), 1000),
        d.textColumn(QStringLiteral("Reply"), 200),
        d.smallIntColumn(QStringLiteral("Sent")),
        d.textColumn(QStringLiteral("Sender"), 10),
    };
    QStringList keyed = columns;
    if (!d.keyColumn().isEmpty())
        keyed.prepend(d.keyColumn());
    // A view is always of one student, newest first; the date range is a range of LoggedAt.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS ReminderLog (%1)")
            .arg(keyed.join(QStringLiteral(", "))),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ReminderLog_Student ON ReminderLog"
                       "(IDNo, LoggedAt)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS ReminderLog_LoggedAt ON ReminderLog(LoggedAt)"),
        // A bill's reminder is posted by one sender at a time, across windows and computers:
        // the row written before the post (Sent = 2) is its claim.
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ReminderLog_Sending ON ReminderLog"
                       "(IDNo, YearName, GradeName, SectionName, Months) WHERE Sent = 2"),
    };
}

}  // namespace reminder_log_schema
