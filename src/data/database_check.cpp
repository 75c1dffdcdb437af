/*
 * Reports on the database at an address without changing it: a short-lived connection is opened,
 * then an engine line, the schema's state, on a server the sign-in and its rights, and last the
 * row counts are gathered as lines of text. check drives the static helpers: hasTable for each
 * entry of Tables, missingTriggers for the engine's trigger names, and the server_rights standing
 * for the guard triggers and the advice on who adds what is lacking. A DataError raised by any
 * read ends the report early with a line saying why, and the report is then not complete.
 */
#include "data/database_check.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include "data/data_error.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/period_accounts.h"
#include "data/server_rights.h"
#include "data/sql.h"

namespace database_check {

namespace {

// A table the report looks for; one whose words is null is only checked for presence and gets no
// count line.
struct Table {
    const char* name;
    const char* words;  // what its count is called in the report
};
// This order is the order of the missing names and of the count lines in the report.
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
    // The period_accounts triggers are looked for on either engine, under the names its dialect
    // gives.
    wanted << period_accounts::triggerNames(Dialect::of(db));
    // On the server, internal triggers (those the engine makes for constraints) are left out, so
    // only named triggers of the program match.
    const QString statement =
        server ? QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgname = ? AND NOT tgisinternal")
               : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'trigger' AND name = ?");
    QStringList missing;
    // One query per name; a null result means no row, so the trigger is missing.
    for (const QString& name : wanted)
        if (sql::scalar(db, statement, {name}).isNull())
            missing << name;
    return missing;
}

bool hasTable(const QSqlDatabase& db, const QString& table)
{
    // to_regclass gives null when no relation has that name; the name is lower-cased to match the
    // server's folding of unquoted names, while the file's query matches any case through NOCASE.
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
        // The first arg fills %1 and %2, the second %3, the last %4 and %5; an address without a
        // user reads "the login's own user".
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
    // Unreached, the report holds only the connection's error sentence, and reached and complete
    // stay false.
    if (!connection.isOpen()) {
        report.text = connection.errorText() + QLatin1Char('\n');
        return report;
    }
    report.reached = true;
    QSqlDatabase& db = connection.db();
    // The engine line comes first, so even a report cut short by a DataError names the database.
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
            // A table the login may not read is named among the rights it lacks.
            if (Dialect::of(db).isServer() &&
                !sql::scalar(db, QStringLiteral("SELECT has_table_privilege(?, 'SELECT')"),
                             {name.toLower()})
                     .toBool())
                continue;
            // The name comes only from the fixed Tables array, so putting it into the statement's
            // text takes no outside input.
            const qint64 rows =
                sql::scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(name)).toLongLong();
            QString line = QStringLiteral("%1: %2").arg(QLatin1String(table.words)).arg(rows);
            // For example, 120 receipts and a counter at 120 give "Receipts: 120 (last receipt
            // number 120)".
            if (name == QLatin1String("PaymentJournal") &&
                hasTable(db, QStringLiteral("ReceiptCounter")))
                line +=
                    QStringLiteral(" (last receipt number %1)")
                        .arg(sql::scalar(db, QStringLiteral("SELECT LastNo FROM ReceiptCounter"))
                                 .toLongLong());
            counts << line;
        }
        QStringList triggers = missingTriggers(db);
        const bool server = Dialect::of(db).isServer();
        // The file has no logins, so its standing is a fixed value instead of one read from the
        // server.
        const server_rights::Standing standing =
            server ? server_rights::standing(db) : server_rights::Standing{true, true, false};
        // The two guard triggers are looked for only when the standing says the database is
        // prepared.
        if (standing.prepared)
            for (const QString& guard :
                 {QStringLiteral("tableofbill_guard"), QStringLiteral("studentrecord_guard")})
                if (sql::scalar(db,
                                QStringLiteral("SELECT 1 FROM pg_trigger WHERE tgname = ? AND "
                                               "NOT tgisinternal"),
                                {guard})
                        .isNull())
                    triggers << guard;
        // The advice depends on whether the login owns the database: an owner's program adds what
        // is lacking itself, anyone else needs the administrator.
        const QString whoAdds = standing.owner
                                    ? QStringLiteral("the program adds them at its next start")
                                    : QStringLiteral(
                                          "ask the administrator to run "
                                          "--prepare-server");
        const bool schemaComplete = missing.isEmpty() && triggers.isEmpty();
        if (schemaComplete)
            lines << QStringLiteral("Schema: complete");
        else
            lines << QStringLiteral("Schema: incomplete, lacking %1 (%2)")
                         .arg((missing + triggers).join(QStringLiteral(", ")), whoAdds);
        bool rightsComplete = true;
        if (server) {
            const server_rights::Rights rights = server_rights::read(db);
            // The group is shown only for a prepared database or an owner; otherwise the line says
            // no group applies.
            lines << QStringLiteral("Sign-in: %1, %2")
                         .arg(sql::scalar(db, QStringLiteral("SELECT current_user")).toString(),
                              standing.prepared || rights.standing == QLatin1String("owner")
                                  ? rights.standing
                                  : QStringLiteral("no group (the database is not prepared)"));
            const QStringList lacking = server_rights::missingRights(db);
            rightsComplete = lacking.isEmpty();
            if (rightsComplete)
                lines << QStringLiteral("Rights: complete for a cashier's work%1")
                             .arg(rights.takeBackPayments ? QStringLiteral(", and a supervisor's")
                                                          : QString());
            else
                lines << QStringLiteral(
                             "Rights: lacking %1 (ask the administrator to run "
                             "--prepare-server)")
                             .arg(lacking.join(QStringLiteral(", ")));
        }
        // On the file, rightsComplete stays true, so the schema alone decides.
        report.complete = schemaComplete && rightsComplete;
        lines << counts;
    } catch (const DataError& error) {
        lines << QStringLiteral("Cannot read the database: ") + error.text();
    }
    // The text always ends with a newline, as on the unreached path.
    report.text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    return report;
}

}  // namespace database_check
