#include "engine_fixtures.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include "data/dialect.h"
#include "data/sql.h"
#include "test_server.h"

namespace engine_fixtures {

namespace {

// A setup statement that fails ends the process through qFatal, naming the statement and the
// engine's error.
void mustRun(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
}

}  // namespace

void refuseWrites(const QSqlDatabase& db, const QString& name, const QString& head,
                  const QString& message)
{
    if (!Dialect::of(db).isServer()) {
        mustRun(db, QStringLiteral("CREATE TRIGGER %1 %2 BEGIN SELECT RAISE(ABORT, '%3'); END")
                        .arg(name, head, message));
        return;
    }
    // On the server the condition moves into the function body, where a subquery may appear. For
    // example, "BEFORE UPDATE OF SMSCount ON TableOfBill WHEN old.rowid = 5" gives the event
    // before " WHEN " and the condition "old.rowid = 5" (the 6 skips " WHEN "). With no WHEN, the
    // condition is true.
    const qsizetype when = head.indexOf(QStringLiteral(" WHEN "), 0, Qt::CaseInsensitive);
    const QString event = when < 0 ? head : head.left(when);
    const QString condition = when < 0 ? QStringLiteral("true") : head.mid(when + 6);
    // Returning OLD for deletes and NEW otherwise lets a row that fails the condition be written
    // unchanged.
    mustRun(db,
            QStringLiteral("CREATE FUNCTION %1_refusal() RETURNS trigger LANGUAGE plpgsql AS $$ "
                           "BEGIN IF %2 THEN RAISE EXCEPTION '%3'; END IF; "
                           "IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $$")
                .arg(name, condition, message));
    mustRun(db, QStringLiteral("CREATE TRIGGER %1 %2 FOR EACH ROW EXECUTE FUNCTION %1_refusal()")
                    .arg(name, event));
}

void allowWrites(const QSqlDatabase& db, const QString& name)
{
    // CASCADE also drops the trigger that calls the function.
    if (Dialect::of(db).isServer())
        mustRun(db, QStringLiteral("DROP FUNCTION %1_refusal() CASCADE").arg(name));
    else
        mustRun(db, QStringLiteral("DROP TRIGGER %1").arg(name));
}

QString lockWait(int milliseconds)
{
    // Zero is "never give up" to the server.
    if (test_server::active())
        return QStringLiteral("SET lock_timeout = %1").arg(qMax(1, milliseconds));
    return QStringLiteral("PRAGMA busy_timeout = %1").arg(milliseconds);
}

bool holdWrites(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    // EXCLUSIVE mode blocks other connections' writes to the five tables but not their plain
    // reads, until this transaction ends.
    const bool held =
        Dialect::of(db).isServer()
            ? q.exec(QStringLiteral("BEGIN")) &&
                  q.exec(QStringLiteral("LOCK TABLE StudentRecord, TableOfBill, PaymentJournal, "
                                        "ReceiptCounter, ReminderLog IN EXCLUSIVE MODE"))
            : q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
    if (!held)
        qWarning("cannot hold the writes back: %s", qPrintable(q.lastError().text()));
    return held;
}

QString joined(const QSqlDatabase& db, const QString& column, const QString& table)
{
    // On no rows both aggregates give null, which toString turns into an empty string.
    const QString aggregate =
        Dialect::of(db).isServer()
            ? QStringLiteral("string_agg(%1::text, ',' ORDER BY rowid)").arg(column)
            : QStringLiteral("group_concat(%1)").arg(column);
    return sql::scalar(db, QStringLiteral("SELECT %1 FROM %2").arg(aggregate, table)).toString();
}

qint64 insertedRow(const QSqlDatabase& db, const QString& insert, const QVariantList& values)
{
    QSqlQuery q = sql::run(db, Dialect::of(db).insertGivingRowId(insert), values);
    // Gives 0 when the insert returns no row.
    return q.next() ? q.value(0).toLongLong() : 0;
}

bool exec(const QSqlDatabase& db, const QString& statement)
{
    QSqlQuery q(db);
    if (q.exec(statement))
        return true;
    qWarning("%s: %s", qPrintable(statement), qPrintable(q.lastError().text()));
    return false;
}

}  // namespace engine_fixtures
