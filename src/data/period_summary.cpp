#include "data/period_summary.h"

#include <QSqlQuery>

#include "data/period_accounts.h"

namespace period_summary {

namespace {

const QStringList TriggerNames = {
    QStringLiteral("PeriodSummary_Insert"), QStringLiteral("PeriodSummary_Delete"),
    QStringLiteral("PeriodSummary_Update"), QStringLiteral("PeriodSummary_SpellingIn"),
    QStringLiteral("PeriodSummary_SpellingOut")};

std::function<void(const QString&)>& fillingNotice()
{
    static std::function<void(const QString&)> notice;
    return notice;
}

// True while the summary lacks one of its triggers: then it is not known to be exact, and
// the schema step fills it again from the bills in the same transaction that makes them.
QString lacksTriggers()
{
    return QStringLiteral(
               "(SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name IN ('%1')) "
               "< %2")
        .arg(TriggerNames.join(QStringLiteral("', '")))
        .arg(TriggerNames.size());
}

// The summary's row of a bill's period, found through the index (whose columns ignore case)
// and told apart from other spellings of the same period by the exact texts. A null matches
// a null, as the list groups them.
QString periodOf(const char* bill)
{
    return QStringLiteral(
               "IDNo IS %1.IDNo AND YearName IS %1.YearName AND GradeName IS %1.GradeName AND "
               "SectionName IS %1.SectionName AND IDNo COLLATE BINARY IS %1.IDNo AND "
               "YearName COLLATE BINARY IS %1.YearName AND GradeName COLLATE BINARY IS "
               "%1.GradeName AND SectionName COLLATE BINARY IS %1.SectionName")
        .arg(QLatin1String(bill));
}

QString countIn(const char* bill)
{
    return QStringLiteral(
               "INSERT INTO PeriodSummary(IDNo, YearName, GradeName, SectionName, Bills) "
               "SELECT %1.IDNo, %1.YearName, %1.GradeName, %1.SectionName, 0 "
               "WHERE NOT EXISTS (SELECT 1 FROM PeriodSummary WHERE %2); "
               "UPDATE PeriodSummary SET Bills = Bills + 1 WHERE %2;")
        .arg(QLatin1String(bill), periodOf(bill));
}

QString countOut(const char* bill)
{
    return QStringLiteral(
               "UPDATE PeriodSummary SET Bills = Bills - 1 WHERE %1; "
               "DELETE FROM PeriodSummary WHERE %1 AND Bills <= 0;")
        .arg(periodOf(bill));
}

// Whether the student (by number, without regard to case) still has one period in two
// spellings among the summary's rows.
QString hasTwoSpellings(const char* idNo)
{
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM PeriodSummary AS One JOIN PeriodSummary AS Other "
               "ON Other.IDNo = One.IDNo AND Other.YearName IS One.YearName AND "
               "Other.GradeName IS One.GradeName AND Other.SectionName IS One.SectionName AND "
               "Other.rowid <> One.rowid WHERE One.IDNo = %1)")
        .arg(QLatin1String(idNo));
}

}  // namespace

SchemaSteps schemaStatements()
{
    const QString lacking = lacksTriggers();
    // The refills carry their condition inline as well, for a caller that runs them all.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS PeriodSummary (IDNo TEXT COLLATE NOCASE, "
                       "YearName TEXT COLLATE NOCASE, GradeName TEXT COLLATE NOCASE, "
                       "SectionName TEXT COLLATE NOCASE, Bills INTEGER NOT NULL)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ") + SpellingsTable +
            QStringLiteral(" (IDNo TEXT COLLATE NOCASE NOT NULL)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS PeriodSpellings_IDNo ON ") +
            SpellingsTable + QStringLiteral("(IDNo)"),
        {QStringLiteral("DELETE FROM PeriodSummary WHERE ") + lacking, lacking},
        {QStringLiteral("DELETE FROM ") + SpellingsTable + QStringLiteral(" WHERE ") + lacking,
         lacking},
        // Filled from the bills' index in one pass, grouped as the index orders them
        // (without regard to case); a period written in more than one spelling is marked
        // and then counted spelling by spelling, since the list shows each as it is written.
        {QStringLiteral("INSERT INTO PeriodSummary(IDNo, YearName, GradeName, SectionName, Bills) "
                       "SELECT IDNo, YearName, GradeName, SectionName, CASE WHEN "
                       "min(IDNo COLLATE BINARY) IS max(IDNo COLLATE BINARY) AND "
                       "min(YearName COLLATE BINARY) IS max(YearName COLLATE BINARY) AND "
                       "min(GradeName COLLATE BINARY) IS max(GradeName COLLATE BINARY) AND "
                       "min(SectionName COLLATE BINARY) IS max(SectionName COLLATE BINARY) "
                       "THEN count(*) ELSE -1 END FROM TableOfBill WHERE ") +
            lacking + QStringLiteral(" GROUP BY IDNo, YearName, GradeName, SectionName"),
         lacking},
        {QStringLiteral("INSERT INTO PeriodSummary(IDNo, YearName, GradeName, SectionName, Bills) "
                       "SELECT Bill.IDNo, Bill.YearName, Bill.GradeName, Bill.SectionName, "
                       "count(*) FROM PeriodSummary AS Mixed JOIN TableOfBill AS Bill "
                       "ON Bill.IDNo IS Mixed.IDNo AND Bill.YearName IS Mixed.YearName AND "
                       "Bill.GradeName IS Mixed.GradeName AND Bill.SectionName IS "
                       "Mixed.SectionName WHERE Mixed.Bills < 0 AND ") +
            lacking +
            QStringLiteral(" GROUP BY Bill.IDNo COLLATE BINARY, Bill.YearName COLLATE BINARY, "
                           "Bill.GradeName COLLATE BINARY, Bill.SectionName COLLATE BINARY"),
         lacking},
        {QStringLiteral("DELETE FROM PeriodSummary WHERE Bills < 0 AND ") + lacking, lacking},
        {QStringLiteral("INSERT OR IGNORE INTO ") + SpellingsTable +
             QStringLiteral("(IDNo) SELECT IDNo FROM PeriodSummary WHERE IDNo IS NOT NULL AND ") +
             lacking +
             QStringLiteral(" GROUP BY IDNo, YearName, GradeName, SectionName HAVING count(*) > 1"),
         lacking},
        // The one index: a student's periods in order. An index led by the year period would
        // tempt the engine to search the summary once per student for a period's rows.
        QStringLiteral("CREATE INDEX IF NOT EXISTS PeriodSummary_Billing ON PeriodSummary"
                       "(IDNo, YearName, GradeName, SectionName)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeriodSummary_Insert AFTER INSERT ON "
                       "TableOfBill BEGIN ") +
            countIn("new") + QStringLiteral(" END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeriodSummary_Delete AFTER DELETE ON "
                       "TableOfBill BEGIN ") +
            countOut("old") + QStringLiteral(" END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeriodSummary_Update AFTER UPDATE OF "
                       "IDNo, YearName, GradeName, SectionName ON TableOfBill BEGIN ") +
            countOut("old") + countIn("new") + QStringLiteral(" END"),
        // The students with a period in two spellings, kept as the summary's rows come and go
        // (its rows are never updated but in their number of bills).
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeriodSummary_SpellingIn AFTER INSERT ON "
                       "PeriodSummary WHEN new.IDNo IS NOT NULL AND EXISTS (SELECT 1 FROM "
                       "PeriodSummary WHERE IDNo = new.IDNo AND YearName IS new.YearName AND "
                       "GradeName IS new.GradeName AND SectionName IS new.SectionName AND "
                       "rowid <> new.rowid) BEGIN INSERT OR IGNORE INTO ") +
            SpellingsTable + QStringLiteral("(IDNo) VALUES (new.IDNo); END"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS PeriodSummary_SpellingOut AFTER DELETE ON "
                       "PeriodSummary WHEN old.IDNo IS NOT NULL BEGIN DELETE FROM ") +
            SpellingsTable + QStringLiteral(" WHERE IDNo = old.IDNo AND NOT ") +
            hasTwoSpellings("old.IDNo") + QStringLiteral("; END"),
    };
}

bool needsFilling(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT ") + lacksTriggers()) || !query.next())
        return true;
    return query.value(0).toBool();
}

void setFillingNotice(std::function<void(const QString&)> notice)
{
    fillingNotice() = std::move(notice);
}

void noticeLongFilling(const QSqlDatabase& db)
{
    // The periods' accounts are filled by the same step, from the same bills.
    if (!fillingNotice() || (!needsFilling(db) && !period_accounts::needsFilling(db)))
        return;
    // The highest rowid stands for the number of bills without counting them.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT max(rowid) FROM TableOfBill")) || !query.next())
        return;
    if (query.value(0).toLongLong() >= NoticeBills)
        fillingNotice()(QStringLiteral(
            "Preparing the billing summary of this database file. This is done once and "
            "takes a few seconds..."));
}

}  // namespace period_summary
