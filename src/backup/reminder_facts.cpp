#include "backup/reminder_facts.h"

#include <QStringList>

#include "backup/sqlite_file.h"
#include "data/dialect.h"
#include "data/reminder_log_schema.h"

namespace backup {

namespace {

QStringList columnsOf(SqliteFile& file, const QString& schema, const QString& table)
{
    QList<QVariantList> rows;
    QStringList columns;
    if (file.rows(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), &rows,
                  {table, schema}))
        for (const QVariantList& row : rows)
            columns << row.value(0).toString();
    return columns;
}

QString quoted(const QString& name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

}  // namespace

CarriedReminders carryReminders(const QString& from, const QString& into)
{
    CarriedReminders carried;
    SqliteFile file(into, SqliteFile::Mode::ReadWrite);
    if (!file.isOpen()) {
        carried.error = file.error();
        return carried;
    }
    QList<QVariantList> none;
    if (!file.rows(QStringLiteral("ATTACH DATABASE ? AS inUse"), &none, {from})) {
        carried.error = file.error();
        return carried;
    }
    const auto fail = [&] {
        carried.error = file.error();
        file.exec(QStringLiteral("ROLLBACK"));
        return carried;
    };
    if (!file.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return fail();

    const QStringList logInUse =
        columnsOf(file, QStringLiteral("inUse"), QStringLiteral("ReminderLog"));
    if (!logInUse.isEmpty()) {
        // A backup older than the log gets the program's log table now.
        if (columnsOf(file, QStringLiteral("main"), QStringLiteral("ReminderLog")).isEmpty())
            for (const QString& statement : reminder_log_schema::statements(Dialect::sqlite()))
                if (!file.exec(statement))
                    return fail();
        const QStringList logHere =
            columnsOf(file, QStringLiteral("main"), QStringLiteral("ReminderLog"));
        QStringList shared;
        for (const QString& column : logInUse)
            if (logHere.contains(column, Qt::CaseInsensitive))
                shared << quoted(column);
        const QString list = shared.join(QStringLiteral(", "));
        // No post is in flight in a file being restored: a reminder either file shows as being
        // sent was cut off, and is left to the cashier like every other such reminder. Marked so
        // on both sides, the files' claims cannot collide on the one claim a bill may have.
        const QString cutOff =
            QStringLiteral("UPDATE main.ReminderLog SET Sent = 3 WHERE Sent = 2");
        if (!file.exec(cutOff))
            return fail();
        if (!file.exec(QStringLiteral("INSERT INTO main.ReminderLog (%1) SELECT %1 FROM "
                                      "inUse.ReminderLog EXCEPT SELECT %1 FROM main.ReminderLog")
                           .arg(list)))
            return fail();
        carried.logRows = file.scalar(QStringLiteral("SELECT changes()")).toInt();
        if (!file.exec(cutOff))
            return fail();
    }

    // One bill in both files is the same student's bill of the same period and due date.
    if (!file.exec(QStringLiteral(
            "UPDATE main.TableOfBill AS b SET SMSCount = sent.n FROM "
            "(SELECT IDNo, YearName, GradeName, SectionName, Months, max(SMSCount) AS n "
            "FROM inUse.TableOfBill WHERE SMSCount > 0 "
            "GROUP BY IDNo, YearName, GradeName, SectionName, Months) AS sent "
            "WHERE b.IDNo IS sent.IDNo AND b.YearName IS sent.YearName AND "
            "b.GradeName IS sent.GradeName AND b.SectionName IS sent.SectionName AND "
            "b.Months IS sent.Months AND COALESCE(b.SMSCount, 0) < sent.n")))
        return fail();
    carried.bills = file.scalar(QStringLiteral("SELECT changes()")).toInt();
    if (!file.exec(QStringLiteral("COMMIT")))
        return fail();
    file.exec(QStringLiteral("DETACH DATABASE inUse"));
    return carried;
}

}  // namespace backup
