#include "data/database_check.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include "data/data_error.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/period_accounts.h"
#include "data/sql.h"

namespace database_check {

namespace {

struct Table {
    const char* name;
    const char* words;  // what its count is called in the report
};
const Table Tables[] = {
    {"StudentRecord", "Students"},        {"TableOfBill", "Bills"},
    {"PeriodSummary", "Billing periods"}, {"PaymentJournal", "Receipts"},
    {"ReceiptCounter", nullptr},          {"ReminderLog", "Reminders logged"},
    {"PeriodAccounts", nullptr},          {"BillingPeriods", nullptr},
};

// The engine's own names of the program's triggers, and where each engine lists them.
QStringList missingTriggers(const QSqlDatabase& db)
{
    const bool server = Dialect::of(db).isServer();
    QStringList wanted = server ? QStringList{QStringLiteral("periodsummary_change"),
                                              QStringLiteral("studentrecord_changed"),
                                              QStringLiteral("tableofbill_changed")}
                                : QStringList{QStringLiteral("PeriodSummary_Insert"),
                                              QStringLiteral("PeriodSummary_Delete"),
                                              QStringLiteral("PeriodSummary_Update")};
    wanted << period_accounts::triggerNames(Dialect::of(db));
    const QString statement =
        server ? QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgname = ? AND NOT tgisinternal")
               : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?");
    QStringList missing;
    for (const QString& name : wanted)
        if (sql::scalar(db, statement, {name}).isNull())
            missing << name;
    return missing;
}

bool hasTable(const QSqlDatabase& db, const QString& table)
{
    if (Dialect::of(db).isServer())
        return !sql::scalar(db, QStringLiteral("SELECT to_regclass(?)"), {table.toLower()})
                    .isNull();
    return !sql::scalar(db,
                        QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                       "name = ? COLLATE NOCASE"),
                        {table})
                .isNull();
}

QString engineLine(const QSqlDatabase& db, const QString& address)
{
    if (Dialect::of(db).isServer()) {
        const database::ServerAddress server = database::serverOf(address);
        return QStringLiteral("Database: %1 on the server %2, port %3, as %4 (PostgreSQL %5)")
            .arg(server.name, server.host)
            .arg(server.port)
            .arg(server.user.isEmpty() ? QStringLiteral("the login's own user") : server.user,
                 sql::scalar(db, QStringLiteral("SELECT current_setting('server_version')"))
                     .toString());
    }
    return QStringLiteral("Database: the file %1 (SQLite %2)")
        .arg(address, sql::scalar(db, QStringLiteral("SELECT sqlite_version()")).toString());
}

}  // namespace

Report check(const QString& address)
{
    Report report;
    database::WorkConnection connection(address);
    if (!connection.isOpen()) {
        report.text = connection.errorText() + QLatin1Char('\n');
        return report;
    }
    report.reached = true;
    QSqlDatabase& db = connection.db();
    QStringList lines = {engineLine(db, address)};
    try {
        QStringList missing;
        QStringList counts;
        for (const Table& table : Tables) {
            const QString name = QLatin1String(table.name);
            if (!hasTable(db, name)) {
                missing << name;
                continue;
            }
            if (!table.words)
                continue;
            const qint64 rows =
                sql::scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(name)).toLongLong();
            QString line = QStringLiteral("%1: %2").arg(QLatin1String(table.words)).arg(rows);
            if (name == QLatin1String("PaymentJournal") &&
                hasTable(db, QStringLiteral("ReceiptCounter")))
                line +=
                    QStringLiteral(" (last receipt number %1)")
                        .arg(sql::scalar(db, QStringLiteral("SELECT LastNo FROM ReceiptCounter"))
                                 .toLongLong());
            counts << line;
        }
        const QStringList triggers = missingTriggers(db);
        report.complete = missing.isEmpty() && triggers.isEmpty();
        if (report.complete)
            lines << QStringLiteral("Schema: complete");
        else
            lines << QStringLiteral(
                         "Schema: incomplete, lacking %1 (the program adds them at its "
                         "next start)")
                         .arg((missing + triggers).join(QStringLiteral(", ")));
        lines << counts;
    } catch (const DataError& error) {
        lines << QStringLiteral("Cannot read the database: ") + error.text();
    }
    report.text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return report;
}

}  // namespace database_check
