#include "data/period_accounts.h"

#include <QSqlQuery>

#include "data/dialect.h"

namespace period_accounts {

namespace {

const QStringList FileTriggers = {QStringLiteral("PeriodAccounts_Insert"),
                                  QStringLiteral("PeriodAccounts_Delete"),
                                  QStringLiteral("PeriodAccounts_Update")};
const QString ServerTrigger = QStringLiteral("periodaccounts_change");

// The columns whose change moves a bill's money or its period.
const QString Watched =
    QStringLiteral("IDNo, YearName, GradeName, SectionName, Months, AmountFee, PaidAmount");

// True while the table is not known to be exact: then the schema step fills it again from the
// bills, in the same transaction that makes the triggers.
QString lacksTriggers(const Dialect& d)
{
    if (d.isServer())
        return QStringLiteral(
                   "NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = '%1' AND NOT "
                   "tgisinternal)")
            .arg(ServerTrigger);
    return QStringLiteral(
               "(SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN ('%1')) "
               "< %2")
        .arg(FileTriggers.join(QStringLiteral("', '")))
        .arg(FileTriggers.size());
}

// An amount of a bill in whole cents. The file keeps doubles of whole cents; the server exact
// decimals.
QString cents(const Dialect& d, const QString& bill, const char* column)
{
    const QString amount = QStringLiteral("COALESCE(%1.%2, 0)").arg(bill, QLatin1String(column));
    if (d.isServer())
        return QStringLiteral("(%1 * 100)::bigint").arg(amount);
    return QStringLiteral("CAST(round(%1 * 100) AS INTEGER)").arg(amount);
}

// A bill's entry in its period's schedule: its due day and fee, ended by ';'. The schedule
// starts with ';' as well, so that ";" + entry is found only as a whole entry.
QString entry(const Dialect& d, const QString& bill)
{
    return QStringLiteral("COALESCE(substr(%1.Months, 1, 10), '') || '=' || %2 || ';'")
        .arg(bill, cents(d, bill, "AmountFee"));
}

// The schedule without one entry equal to the bill's (any one: equal entries are alike).
QString withoutEntry(const Dialect& d, const QString& bill)
{
    const QString find = d.isServer() ? QStringLiteral("strpos") : QStringLiteral("instr");
    const QString at = QStringLiteral("%1(Schedule, ';' || %2)").arg(find, entry(d, bill));
    return QStringLiteral(
               "CASE WHEN %1 > 0 THEN substr(Schedule, 1, %1) || substr(Schedule, %1 + 1 + "
               "length(%2)) ELSE Schedule END")
        .arg(at, entry(d, bill));
}

QString samePeriod(const QString& bill, const QString& sameOrBothNull)
{
    return QStringLiteral(
               "IDNo = %1.IDNo AND YearName %2 %1.YearName AND GradeName %2 "
               "%1.GradeName AND SectionName %2 %1.SectionName")
        .arg(bill, sameOrBothNull);
}

QString takeOut(const Dialect& d, const QString& bill, const QString& period)
{
    return QStringLiteral(
               "UPDATE PeriodAccounts SET Bills = Bills - 1, Fees = Fees - %2, Paid = Paid - %3, "
               "Schedule = %4 WHERE %1; "
               "DELETE FROM PeriodAccounts WHERE %1 AND Bills <= 0; ")
        .arg(period, cents(d, bill, "AmountFee"), cents(d, bill, "PaidAmount"),
             withoutEntry(d, bill));
}

QStringList fileStatements(const Dialect& d)
{
    const QString lacking = lacksTriggers(d);
    const auto period = [](const char* bill) {
        return samePeriod(QLatin1String(bill), QStringLiteral("IS"));
    };
    // A bill without a student number belongs to no one's account.
    const auto putIn = [&](const char* bill) {
        const QString b = QLatin1String(bill);
        return QStringLiteral(
                   "INSERT INTO PeriodAccounts(IDNo, YearName, GradeName, SectionName, Bills, "
                   "Fees, Paid, Schedule) SELECT %1.IDNo, %1.YearName, %1.GradeName, "
                   "%1.SectionName, 0, 0, 0, ';' WHERE %1.IDNo IS NOT NULL AND NOT EXISTS "
                   "(SELECT 1 FROM PeriodAccounts WHERE %2); "
                   "UPDATE PeriodAccounts SET Bills = Bills + 1, Fees = Fees + %3, Paid = Paid + "
                   "%4, Schedule = Schedule || %5 WHERE %2; ")
            .arg(b, period(bill), cents(d, b, "AmountFee"), cents(d, b, "PaidAmount"), entry(d, b));
    };
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS PeriodAccounts (IDNo TEXT COLLATE NOCASE, "
                       "YearName TEXT COLLATE NOCASE, GradeName TEXT COLLATE NOCASE, "
                       "SectionName TEXT COLLATE NOCASE, Bills INTEGER NOT NULL, Fees INTEGER "
                       "NOT NULL, Paid INTEGER NOT NULL, Schedule TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS PeriodAccounts_Period ON PeriodAccounts"
                       "(IDNo, YearName, GradeName, SectionName)"),
        QStringLiteral("DELETE FROM PeriodAccounts WHERE ") + lacking,
        // Grouped as the columns compare (without regard to case): one row per period, in
        // whichever of its spellings the engine meets first.
        QStringLiteral("INSERT INTO PeriodAccounts(IDNo, YearName, GradeName, SectionName, "
                       "Bills, Fees, Paid, Schedule) SELECT IDNo, YearName, GradeName, "
                       "SectionName, count(*), sum(%1), sum(%2), ';' || group_concat(%3, '') "
                       "FROM TableOfBill AS Bill WHERE IDNo IS NOT NULL AND %4 "
                       "GROUP BY IDNo, YearName, GradeName, SectionName")
            .arg(cents(d, QStringLiteral("Bill"), "AmountFee"),
                 cents(d, QStringLiteral("Bill"), "PaidAmount"), entry(d, QStringLiteral("Bill")),
                 lacking),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeriodAccounts_Insert AFTER INSERT ON "
                       "TableOfBill BEGIN ") +
            putIn("new") + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeriodAccounts_Delete AFTER DELETE ON "
                       "TableOfBill BEGIN ") +
            takeOut(d, QStringLiteral("old"), period("old")) + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeriodAccounts_Update AFTER UPDATE OF %1 ON "
                       "TableOfBill BEGIN ")
                .arg(Watched) +
            takeOut(d, QStringLiteral("old"), period("old")) + putIn("new") + QStringLiteral("END"),
    };
}

QStringList serverStatements(const Dialect& d)
{
    const QString lacking = lacksTriggers(d);
    const QString bill = QStringLiteral("Bill");
    // A null in the period cannot use the unique index by equality; such bills are rare.
    const QString takeOutOld =
        QStringLiteral(
            "IF OLD.YearName IS NULL OR OLD.GradeName IS NULL OR OLD.SectionName IS "
            "NULL THEN %1ELSE %2END IF; ")
            .arg(takeOut(d, QStringLiteral("OLD"),
                         samePeriod(QStringLiteral("OLD"), QStringLiteral("IS NOT DISTINCT FROM"))),
                 takeOut(d, QStringLiteral("OLD"),
                         samePeriod(QStringLiteral("OLD"), QStringLiteral("="))));
    // One statement that inserts or adds, so that two cashiers billing one period at once
    // cannot both insert its row.
    const QString putInNew =
        QStringLiteral(
            "INSERT INTO PeriodAccounts AS a(IDNo, YearName, GradeName, SectionName, Bills, Fees, "
            "Paid, Schedule) VALUES (NEW.IDNo, NEW.YearName, NEW.GradeName, NEW.SectionName, 1, "
            "%1, %2, ';' || %3) ON CONFLICT (IDNo, YearName, GradeName, SectionName) DO UPDATE "
            "SET Bills = a.Bills + 1, Fees = a.Fees + EXCLUDED.Fees, Paid = a.Paid + "
            "EXCLUDED.Paid, Schedule = a.Schedule || %3; ")
            .arg(cents(d, QStringLiteral("NEW"), "AmountFee"),
                 cents(d, QStringLiteral("NEW"), "PaidAmount"), entry(d, QStringLiteral("NEW")));
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS PeriodAccounts (rowid BIGINT GENERATED ALWAYS "
                       "AS IDENTITY PRIMARY KEY, IDNo CITEXT NOT NULL, YearName CITEXT, GradeName "
                       "CITEXT, SectionName CITEXT, Bills INTEGER NOT NULL, Fees BIGINT NOT NULL, "
                       "Paid BIGINT NOT NULL, Schedule TEXT NOT NULL)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS PeriodAccounts_Period ON PeriodAccounts"
                       "(IDNo, YearName, GradeName, SectionName) NULLS NOT DISTINCT"),
        QStringLiteral("DELETE FROM PeriodAccounts WHERE ") + lacking,
        QStringLiteral("INSERT INTO PeriodAccounts(IDNo, YearName, GradeName, SectionName, "
                       "Bills, Fees, Paid, Schedule) SELECT min(IDNo), min(YearName), "
                       "min(GradeName), min(SectionName), count(*), sum(%1), sum(%2), ';' || "
                       "string_agg(%3, '') FROM TableOfBill AS Bill WHERE IDNo IS NOT NULL AND "
                       "%4 GROUP BY IDNo, YearName, GradeName, SectionName")
            .arg(cents(d, bill, "AmountFee"), cents(d, bill, "PaidAmount"), entry(d, bill),
                 lacking),
        QStringLiteral("CREATE OR REPLACE FUNCTION PeriodAccounts_Keep() RETURNS trigger "
                       "LANGUAGE plpgsql AS $$ BEGIN "
                       "IF TG_OP IN ('DELETE', 'UPDATE') THEN IF OLD.IDNo IS NOT NULL THEN ") +
            takeOutOld +
            QStringLiteral("END IF; END IF; "
                           "IF TG_OP IN ('INSERT', 'UPDATE') THEN IF NEW.IDNo IS NOT NULL THEN ") +
            putInNew + QStringLiteral("END IF; END IF; RETURN NULL; END $$"),
        QStringLiteral("CREATE OR REPLACE TRIGGER PeriodAccounts_Change AFTER INSERT OR DELETE OR "
                       "UPDATE OF %1 ON TableOfBill FOR EACH ROW EXECUTE FUNCTION "
                       "PeriodAccounts_Keep()")
            .arg(Watched),
    };
}

}  // namespace

QStringList schemaStatements(const Dialect& dialect)
{
    return dialect.isServer() ? serverStatements(dialect) : fileStatements(dialect);
}

QStringList triggerNames(const Dialect& dialect)
{
    return dialect.isServer() ? QStringList{ServerTrigger} : FileTriggers;
}

bool needsFilling(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT ") + lacksTriggers(Dialect::of(db))) || !query.next())
        return true;
    return query.value(0).toBool();
}

bool readSchedule(QStringView schedule, QVector<ScheduledFee>& fees)
{
    fees.clear();
    qsizetype from = 0;
    while (from < schedule.size()) {
        const qsizetype end = schedule.indexOf(u';', from);
        const QStringView one = schedule.mid(from, (end < 0 ? schedule.size() : end) - from);
        from = end < 0 ? schedule.size() : end + 1;
        if (one.isEmpty())
            continue;
        const qsizetype equals = one.lastIndexOf(u'=');
        if (equals < 0)
            return false;
        bool ok = false;
        const qint64 cents = one.mid(equals + 1).toLongLong(&ok);
        if (!ok)
            return false;
        fees.append({one.first(equals), cents});
    }
    return true;
}

}  // namespace period_accounts
