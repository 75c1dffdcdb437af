#include "data/period_accounts.h"

#include <algorithm>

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

// Whether an update changed one of them (a text's case included, since a period reads in its
// last spelling): a recomputation writes every bill of a billing, most of them as they were.
QString changedOnFile()
{
    QStringList changed;
    for (const char* text : {"IDNo", "YearName", "GradeName", "SectionName"})
        changed << QStringLiteral("old.%1 IS NOT new.%1 COLLATE BINARY").arg(QLatin1String(text));
    for (const char* value : {"Months", "AmountFee", "PaidAmount"})
        changed << QStringLiteral("old.%1 IS NOT new.%1").arg(QLatin1String(value));
    return changed.join(QStringLiteral(" OR "));
}
const QString UnchangedOnServer = QStringLiteral(
    "(OLD.IDNo::text, OLD.YearName::text, OLD.GradeName::text, OLD.SectionName::text, "
    "OLD.Months, OLD.AmountFee, OLD.PaidAmount) IS NOT DISTINCT FROM (NEW.IDNo::text, "
    "NEW.YearName::text, NEW.GradeName::text, NEW.SectionName::text, NEW.Months, NEW.AmountFee, "
    "NEW.PaidAmount)");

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

// The texts of a billing period equal to a bill's: IS makes a null equal to a null on the
// file; the server's equality uses the index, so a null there is asked about apart.
QString textsOf(const QString& bill, const QString& equal)
{
    return QStringLiteral(
               "YearName %2 %1.YearName AND GradeName %2 %1.GradeName AND "
               "SectionName %2 %1.SectionName")
        .arg(bill, equal);
}

// The account of a bill's student and period, the period given as an expression.
QString accountOf(const QString& bill, const QString& periodNo)
{
    return QStringLiteral("IDNo = %1.IDNo AND PeriodNo = %2").arg(bill, periodNo);
}

QString takeOut(const Dialect& d, const QString& bill, const QString& account)
{
    return QStringLiteral(
               "UPDATE PeriodAccounts SET Bills = Bills - 1, Fees = Fees - %2, Paid = Paid - %3, "
               "Schedule = %4 WHERE %1; "
               "DELETE FROM PeriodAccounts WHERE %1 AND Bills <= 0; ")
        .arg(account, cents(d, bill, "AmountFee"), cents(d, bill, "PaidAmount"),
             withoutEntry(d, bill));
}

SchemaSteps fileStatements(const Dialect& d)
{
    const QString lacking = lacksTriggers(d);
    const auto periodNo = [](const QString& bill) {
        return QStringLiteral("(SELECT PeriodNo FROM BillingPeriods WHERE %1)")
            .arg(textsOf(bill, QStringLiteral("IS")));
    };
    const QString newBill = QStringLiteral("new"), oldBill = QStringLiteral("old");
    // A bill without a student number belongs to no one's account. A period's texts take the
    // spelling last written on a bill, so that a section's name corrected on every bill reads
    // corrected.
    const QString putIn =
        QStringLiteral(
            "INSERT INTO BillingPeriods(YearName, GradeName, SectionName) SELECT new.YearName, "
            "new.GradeName, new.SectionName WHERE new.IDNo IS NOT NULL AND NOT EXISTS (SELECT 1 "
            "FROM BillingPeriods WHERE %1); "
            "UPDATE BillingPeriods SET YearName = new.YearName, GradeName = new.GradeName, "
            "SectionName = new.SectionName WHERE new.IDNo IS NOT NULL AND %1 AND NOT (YearName IS "
            "new.YearName COLLATE BINARY AND GradeName IS new.GradeName COLLATE BINARY AND "
            "SectionName IS new.SectionName COLLATE BINARY); "
            "INSERT INTO PeriodAccounts(IDNo, PeriodNo, Bills, Fees, Paid, Schedule) SELECT "
            "new.IDNo, %2, 0, 0, 0, ';' WHERE new.IDNo IS NOT NULL AND NOT EXISTS (SELECT 1 FROM "
            "PeriodAccounts WHERE %3); "
            "UPDATE PeriodAccounts SET Bills = Bills + 1, Fees = Fees + %4, Paid = Paid + %5, "
            "Schedule = Schedule || %6 WHERE %3; ")
            .arg(textsOf(newBill, QStringLiteral("IS")), periodNo(newBill),
                 accountOf(newBill, periodNo(newBill)), cents(d, newBill, "AmountFee"),
                 cents(d, newBill, "PaidAmount"), entry(d, newBill));
    const QString takeOutOld = takeOut(d, oldBill, accountOf(oldBill, periodNo(oldBill)));
    const QString bill = QStringLiteral("Bill");
    const QString fillLimit = QStringLiteral("CASE WHEN %1 THEN -1 ELSE 0 END").arg(lacking);
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS BillingPeriods (PeriodNo INTEGER PRIMARY KEY, "
                       "YearName TEXT COLLATE NOCASE, GradeName TEXT COLLATE NOCASE, "
                       "SectionName TEXT COLLATE NOCASE)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS BillingPeriods_Texts ON BillingPeriods"
                       "(YearName, GradeName, SectionName)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS PeriodAccounts (IDNo TEXT COLLATE NOCASE NOT "
                       "NULL, PeriodNo INTEGER NOT NULL, Bills INTEGER NOT NULL, Fees INTEGER "
                       "NOT NULL, Paid INTEGER NOT NULL, Schedule TEXT NOT NULL)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS PeriodAccounts_Account ON PeriodAccounts"
                       "(IDNo, PeriodNo)"),
        {QStringLiteral("DELETE FROM PeriodAccounts WHERE rowid IN (SELECT rowid FROM "
                        "PeriodAccounts LIMIT %1)")
             .arg(fillLimit),
         lacking},
        // Grouped as the columns compare (without regard to case): one row per period, in
        // whichever of its spellings the engine meets first; read in the order of the bills'
        // indexes, so that nothing is sorted. Whether to fill at all is the statements' limit
        // (every row, or none): as a condition beside the others, the engine walked every bill
        // at every start to find it false.
        {QStringLiteral("INSERT INTO BillingPeriods(YearName, GradeName, SectionName) SELECT "
                        "YearName, GradeName, SectionName FROM TableOfBill AS Bill WHERE IDNo IS "
                        "NOT NULL AND NOT EXISTS (SELECT 1 FROM BillingPeriods WHERE %2) "
                        "GROUP BY YearName, GradeName, SectionName LIMIT %1")
             .arg(fillLimit, textsOf(bill, QStringLiteral("IS"))),
         lacking},
        {QStringLiteral("INSERT INTO PeriodAccounts(IDNo, PeriodNo, Bills, Fees, Paid, Schedule) "
                        "SELECT IDNo, %1, count(*), sum(%2), sum(%3), ';' || group_concat(%4, "
                        "'') FROM TableOfBill AS Bill WHERE IDNo IS NOT NULL "
                        "GROUP BY IDNo, YearName, GradeName, SectionName LIMIT %5")
             .arg(periodNo(bill), cents(d, bill, "AmountFee"), cents(d, bill, "PaidAmount"),
                  entry(d, bill), fillLimit),
         lacking},
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeriodAccounts_Insert AFTER INSERT ON "
                       "TableOfBill BEGIN ") +
            putIn + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeriodAccounts_Delete AFTER DELETE ON "
                       "TableOfBill BEGIN ") +
            takeOutOld + QStringLiteral("END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeriodAccounts_Update AFTER UPDATE OF %1 ON "
                       "TableOfBill WHEN %2 BEGIN ")
                .arg(Watched, changedOnFile()) +
            takeOutOld + putIn + QStringLiteral("END"),
    };
}

SchemaSteps serverStatements(const Dialect& d)
{
    const QString lacking = lacksTriggers(d);
    const QString bill = QStringLiteral("Bill");
    const QString newBill = QStringLiteral("NEW"), oldBill = QStringLiteral("OLD");
    // The number of a bill's period into bill_period; a null cannot use the index by equality.
    const auto findPeriod = [](const QString& b) {
        return QStringLiteral(
                   "IF %1.YearName IS NULL OR %1.GradeName IS NULL OR %1.SectionName IS NULL THEN "
                   "SELECT PeriodNo INTO bill_period FROM BillingPeriods WHERE %2; ELSE SELECT "
                   "PeriodNo "
                   "INTO bill_period FROM BillingPeriods WHERE %3; END IF; ")
            .arg(b, textsOf(b, QStringLiteral("IS NOT DISTINCT FROM")),
                 textsOf(b, QStringLiteral("=")));
    };
    // Inserted or added in one statement, so that two cashiers billing one period at once
    // cannot both insert its row; a new period's texts likewise.
    const QString putInNew =
        findPeriod(newBill) +
        QStringLiteral(
            "IF bill_period IS NULL THEN INSERT INTO BillingPeriods(YearName, GradeName, "
            "SectionName) "
            "VALUES (NEW.YearName, NEW.GradeName, NEW.SectionName) ON CONFLICT DO NOTHING; ") +
        findPeriod(newBill) +
        QStringLiteral(
            "END IF; "
            "UPDATE BillingPeriods SET YearName = NEW.YearName, GradeName = NEW.GradeName, "
            "SectionName = NEW.SectionName WHERE PeriodNo = bill_period AND (YearName::text, "
            "GradeName::text, SectionName::text) IS DISTINCT FROM (NEW.YearName::text, "
            "NEW.GradeName::text, NEW.SectionName::text); "
            "INSERT INTO PeriodAccounts AS a(IDNo, PeriodNo, Bills, Fees, Paid, Schedule) VALUES "
            "(NEW.IDNo, bill_period, 1, %1, %2, ';' || %3) ON CONFLICT (IDNo, PeriodNo) DO UPDATE "
            "SET Bills = a.Bills + 1, Fees = a.Fees + EXCLUDED.Fees, Paid = a.Paid + "
            "EXCLUDED.Paid, Schedule = a.Schedule || %3; ")
            .arg(cents(d, newBill, "AmountFee"), cents(d, newBill, "PaidAmount"),
                 entry(d, newBill));
    const QString takeOutOld =
        findPeriod(oldBill) +
        takeOut(d, oldBill, accountOf(oldBill, QStringLiteral("bill_period")));
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS BillingPeriods (PeriodNo BIGINT GENERATED "
                       "ALWAYS AS IDENTITY PRIMARY KEY, YearName CITEXT, GradeName CITEXT, "
                       "SectionName CITEXT)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS BillingPeriods_Texts ON BillingPeriods"
                       "(YearName, GradeName, SectionName) NULLS NOT DISTINCT"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS PeriodAccounts (rowid BIGINT GENERATED ALWAYS "
                       "AS IDENTITY PRIMARY KEY, IDNo CITEXT NOT NULL, PeriodNo BIGINT NOT NULL, "
                       "Bills INTEGER NOT NULL, Fees BIGINT NOT NULL, Paid BIGINT NOT NULL, "
                       "Schedule TEXT NOT NULL)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS PeriodAccounts_Account ON "
                       "PeriodAccounts(IDNo, PeriodNo)"),
        {QStringLiteral("DELETE FROM PeriodAccounts WHERE ") + lacking, lacking},
        {QStringLiteral("INSERT INTO BillingPeriods(YearName, GradeName, SectionName) SELECT "
                        "min(YearName), min(GradeName), min(SectionName) FROM TableOfBill WHERE "
                        "IDNo IS NOT NULL AND %1 GROUP BY YearName, GradeName, SectionName "
                        "ON CONFLICT DO NOTHING")
             .arg(lacking),
         lacking},
        {QStringLiteral("INSERT INTO PeriodAccounts(IDNo, PeriodNo, Bills, Fees, Paid, Schedule) "
                       "SELECT min(Bill.IDNo), Period.PeriodNo, count(*), sum(%1), sum(%2), ';' "
                       "|| string_agg(%3, '') FROM TableOfBill AS Bill JOIN BillingPeriods AS "
                       "Period ON %4 WHERE Bill.IDNo IS NOT NULL AND %5 "
                       "GROUP BY Bill.IDNo, Period.PeriodNo")
            .arg(cents(d, bill, "AmountFee"), cents(d, bill, "PaidAmount"), entry(d, bill),
                 // Equal texts, a null equal to a null, in a form the server can hash.
                 QStringLiteral(
                     "(coalesce(Period.YearName, chr(1)::citext), coalesce(Period.GradeName, "
                     "chr(1)::citext), coalesce(Period.SectionName, chr(1)::citext)) = "
                     "(coalesce(Bill.YearName, chr(1)::citext), coalesce(Bill.GradeName, "
                     "chr(1)::citext), coalesce(Bill.SectionName, chr(1)::citext))"),
                 lacking),
         lacking},
        QStringLiteral("CREATE OR REPLACE FUNCTION PeriodAccounts_Keep() RETURNS trigger "
                       "LANGUAGE plpgsql AS $$ DECLARE bill_period BIGINT; BEGIN "
                       "IF TG_OP = 'UPDATE' THEN IF ") +
            UnchangedOnServer +
            QStringLiteral(" THEN RETURN NULL; END IF; END IF; "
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

SchemaSteps schemaStatements(const Dialect& dialect)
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

bool readSchedule(QByteArrayView schedule, std::vector<ScheduledFee>& fees)
{
    // One pass over the characters: the outstanding list reads a million entries.
    fees.clear();
    const char* c = schedule.data();
    const char* const end = c + schedule.size();
    const auto digit = [](char d) { return d >= '0' && d <= '9'; };
    while (c != end) {
        if (*c == ';') {
            ++c;
            continue;
        }
        const char* const due = c;
        int day = -1;
        if (end - c > 10 && c[10] == '=' && c[4] == '-' && c[7] == '-' &&
            std::all_of(c, c + 4, digit) && digit(c[5]) && digit(c[6]) && digit(c[8]) &&
            digit(c[9])) {
            day = (((c[0] - '0') * 10 + (c[1] - '0')) * 10 + (c[2] - '0')) * 10 + (c[3] - '0');
            day = ((day * 10 + (c[5] - '0')) * 10 + (c[6] - '0')) * 100 + (c[8] - '0') * 10 +
                  (c[9] - '0');
            c += 10;
        } else {
            while (c != end && *c != '=' && *c != ';')
                ++c;
            if (c == end || *c != '=')
                return false;
        }
        const qsizetype dueLength = c - due;
        ++c;
        const bool negative = c != end && *c == '-';
        if (negative)
            ++c;
        const char* const digits = c;
        qint64 cents = 0;
        while (c != end && digit(*c))
            cents = cents * 10 + (*c++ - '0');
        if (c == digits || c - digits > 18 || (c != end && *c != ';'))
            return false;
        fees.push_back({QByteArrayView(due, dueLength), negative ? -cents : cents, day});
    }
    return true;
}

}  // namespace period_accounts
