#include "data/server_schema.h"

#include "data/dialect.h"

namespace server_schema {

namespace {

// A bill's period as the summary keeps it: the exact texts, a null equal to a null. The
// unique index is on the same texts, so that the comparison is one search of it.
QString samePeriod(const char* bill)
{
    const QString b = QLatin1String(bill);
    return QStringLiteral(
               "(IDNo::text, YearName::text, GradeName::text, SectionName::text) IS NOT "
               "DISTINCT FROM (%1.IDNo::text, %1.YearName::text, %1.GradeName::text, "
               "%1.SectionName::text)")
        .arg(b);
}

QString equalPeriod(const char* bill)
{
    const QString b = QLatin1String(bill);
    return QStringLiteral(
               "IDNo::text = %1.IDNo::text AND YearName::text = %1.YearName::text AND "
               "GradeName::text = %1.GradeName::text AND SectionName::text = %1.SectionName::text")
        .arg(b);
}

QString anyNull(const char* bill)
{
    const QString b = QLatin1String(bill);
    return QStringLiteral(
               "%1.IDNo IS NULL OR %1.YearName IS NULL OR %1.GradeName IS NULL OR "
               "%1.SectionName IS NULL")
        .arg(b);
}

QString countOut()
{
    // A null in the period cannot use the index; such bills are rare and the summary small.
    return QStringLiteral(
               "IF %1 THEN "
               "UPDATE PeriodSummary SET Bills = Bills - 1 WHERE %2; "
               "DELETE FROM PeriodSummary WHERE %2 AND Bills <= 0; "
               "ELSE "
               "UPDATE PeriodSummary SET Bills = Bills - 1 WHERE %3; "
               "DELETE FROM PeriodSummary WHERE %3 AND Bills <= 0; "
               "END IF; ")
        .arg(anyNull("OLD"), samePeriod("OLD"), equalPeriod("OLD"));
}

const QString ExactKey = QStringLiteral(
    "(IDNo::text), (YearName::text), (GradeName::text), "
    "(SectionName::text)");

QString countIn()
{
    // One statement that inserts or adds, so that two cashiers billing the same period at once
    // cannot both insert its row.
    return QStringLiteral(
               "INSERT INTO PeriodSummary AS s(IDNo, YearName, GradeName, SectionName, Bills) "
               "VALUES (NEW.IDNo, NEW.YearName, NEW.GradeName, NEW.SectionName, 1) "
               "ON CONFLICT (%1) DO UPDATE SET Bills = s.Bills + 1; ")
        .arg(ExactKey);
}

// True while the summary has no trigger yet: then it is filled from the bills in the same
// transaction that makes the trigger.
const QString LacksTrigger = QStringLiteral(
    "(SELECT count(*) FROM pg_trigger WHERE tgname IN ('periodsummary_change', "
    "'periodsummary_spellings') AND NOT tgisinternal) < 2");

// Whether the student still has one period in two spellings among the summary's rows.
QString hasTwoSpellings(const char* idNo)
{
    return QStringLiteral(
               "EXISTS (SELECT 1 FROM PeriodSummary AS One JOIN PeriodSummary AS Other "
               "ON Other.IDNo = One.IDNo AND Other.YearName IS NOT DISTINCT FROM One.YearName "
               "AND Other.GradeName IS NOT DISTINCT FROM One.GradeName AND Other.SectionName "
               "IS NOT DISTINCT FROM One.SectionName AND Other.rowid <> One.rowid "
               "WHERE One.IDNo = %1)")
        .arg(QLatin1String(idNo));
}

}  // namespace

QStringList preamble()
{
    // citext ships with the server and may be created by a database's owner.
    return {QStringLiteral("CREATE EXTENSION IF NOT EXISTS citext")};
}

SchemaSteps periodSummaryStatements()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS PeriodSummary (rowid BIGINT GENERATED ALWAYS "
                       "AS IDENTITY PRIMARY KEY, IDNo CITEXT, YearName CITEXT, GradeName CITEXT, "
                       "SectionName CITEXT, Bills INTEGER NOT NULL)"),
        // The students with one period in two spellings that differ in case alone, whose list
        // rows may merge; the list's count looks at them alone.
        QStringLiteral("CREATE TABLE IF NOT EXISTS PeriodSpellings (IDNo CITEXT NOT NULL)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS PeriodSpellings_IDNo ON "
                       "PeriodSpellings(IDNo)"),
        QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS PeriodSummary_Exact ON PeriodSummary "
                       "(%1) NULLS NOT DISTINCT")
            .arg(ExactKey),
        QStringLiteral("CREATE INDEX IF NOT EXISTS PeriodSummary_Billing ON PeriodSummary"
                       "(IDNo, YearName, GradeName, SectionName)"),
        {QStringLiteral("DELETE FROM PeriodSummary WHERE ") + LacksTrigger, LacksTrigger},
        {QStringLiteral("DELETE FROM PeriodSpellings WHERE ") + LacksTrigger, LacksTrigger},
        // Each exact spelling of a period is a row, as the list shows each as it is written;
        // within one group every spelling is the same text, which min() gives back.
        {QStringLiteral("INSERT INTO PeriodSummary(IDNo, YearName, GradeName, SectionName, "
                        "Bills) SELECT min(IDNo), min(YearName), min(GradeName), "
                        "min(SectionName), count(*) FROM TableOfBill WHERE ") +
             LacksTrigger +
             QStringLiteral(" GROUP BY IDNo::text, YearName::text, GradeName::text, "
                            "SectionName::text"),
         LacksTrigger},
        {QStringLiteral("INSERT INTO PeriodSpellings(IDNo) SELECT min(IDNo) FROM PeriodSummary "
                        "WHERE IDNo IS NOT NULL AND ") +
             LacksTrigger +
             QStringLiteral(" GROUP BY IDNo, YearName, GradeName, SectionName HAVING count(*) > "
                            "1 ON CONFLICT DO NOTHING"),
         LacksTrigger},
        // The billing view narrowed to a year period (and grade, and section) reads that
        // period's rows alone; made after the first filling, so that a new summary builds it
        // once from its rows.
        QStringLiteral("CREATE INDEX IF NOT EXISTS PeriodSummary_Period ON PeriodSummary"
                       "(YearName, GradeName, SectionName, IDNo)"),
        // A school's grades and sections go together (a section belongs to one grade): left to
        // multiply the three columns' selectivities, the planner would take a grade for a
        // tenth of its size and join and sort it by the plan for a handful of rows.
        QStringLiteral("CREATE STATISTICS IF NOT EXISTS PeriodSummary_Periods (mcv) ON "
                       "YearName, GradeName, SectionName FROM PeriodSummary"),
        QStringLiteral("CREATE OR REPLACE FUNCTION PeriodSummary_Count() RETURNS trigger "
                       "LANGUAGE plpgsql AS $$ BEGIN "
                       "IF TG_OP IN ('DELETE', 'UPDATE') THEN ") +
            countOut() + QStringLiteral("END IF; IF TG_OP IN ('INSERT', 'UPDATE') THEN ") +
            countIn() + QStringLiteral("END IF; RETURN NULL; END $$"),
        QStringLiteral("CREATE OR REPLACE TRIGGER PeriodSummary_Change AFTER INSERT OR DELETE OR "
                       "UPDATE OF IDNo, YearName, GradeName, SectionName ON TableOfBill "
                       "FOR EACH ROW EXECUTE FUNCTION PeriodSummary_Count()"),
        // The summary's rows come and go; only their number of bills is ever updated.
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION PeriodSummary_Spellings() RETURNS trigger "
            "LANGUAGE plpgsql AS $$ BEGIN "
            "IF TG_OP = 'INSERT' THEN "
            "IF NEW.IDNo IS NOT NULL AND %1 THEN "
            "INSERT INTO PeriodSpellings(IDNo) VALUES (NEW.IDNo) ON CONFLICT DO NOTHING; "
            "END IF; "
            "ELSIF OLD.IDNo IS NOT NULL AND NOT %2 THEN "
            "DELETE FROM PeriodSpellings WHERE IDNo = OLD.IDNo; "
            "END IF; RETURN NULL; END $$")
            .arg(hasTwoSpellings("NEW.IDNo"), hasTwoSpellings("OLD.IDNo")),
        QStringLiteral("CREATE OR REPLACE TRIGGER PeriodSummary_Spellings AFTER INSERT OR DELETE "
                       "ON PeriodSummary FOR EACH ROW EXECUTE FUNCTION PeriodSummary_Spellings()"),
    };
}

QStringList studentIndexes()
{
    // The student list's order term for term, the texts joined included, in the engine's words
    // as the list writes them, so that the list is read from the index in its order instead of
    // being sorted: a sort compares the case-insensitive texts by lowering both sides at every
    // comparison, which costs more than a whole read of the index. Every column the list shows
    // is in the index, so the table itself is not read. The gender filter has an index of its
    // own, led by the gender, so that it reads that gender's half alone.
    const Dialect& d = Dialect::postgresql();
    const QString order =
        QStringLiteral(
            "LastName, FirstName, MiddleName, IDNo, ParentName, ContactNo, "
            "Gender, (%1), (%2)")
            .arg(d.exact(QStringLiteral("LastName || FirstName || MiddleName || Gender")),
                 d.exact(QStringLiteral("ParentName || ContactNo")));
    return {
        QStringLiteral("CREATE INDEX IF NOT EXISTS StudentRecord_List ON StudentRecord(%1)")
            .arg(order),
        QStringLiteral("CREATE INDEX IF NOT EXISTS StudentRecord_GenderList ON "
                       "StudentRecord(Gender, %1)")
            .arg(order),
        // The same-name check of a save looks for the names joined, as it writes them.
        QStringLiteral("CREATE INDEX IF NOT EXISTS StudentRecord_NameKey ON StudentRecord((%1))")
            .arg(d.caseless(QStringLiteral("LastName || FirstName || MiddleName"))),
    };
}

QStringList changeNoticeStatements()
{
    // One notice per statement, not per row: a billing of twelve bills is one notice. Notices
    // are delivered at commit, so a rolled-back change tells no one.
    QStringList statements = {
        QStringLiteral(
            "CREATE OR REPLACE FUNCTION Duepost_Changed() RETURNS trigger "
            "LANGUAGE plpgsql AS $$ BEGIN PERFORM pg_notify('%1', TG_TABLE_NAME || ' ' || "
            "current_setting('application_name')); "
            "RETURN NULL; END $$")
            .arg(ChangeChannel),
    };
    for (const char* table : {"StudentRecord", "TableOfBill"}) {
        statements << QStringLiteral(
                          "CREATE OR REPLACE TRIGGER %1_Changed AFTER INSERT OR UPDATE "
                          "OR DELETE ON %1 FOR EACH STATEMENT EXECUTE FUNCTION "
                          "Duepost_Changed()")
                          .arg(QLatin1String(table));
    }
    return statements;
}

}  // namespace server_schema
