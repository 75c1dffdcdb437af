/*
 * Checks that two trigger-kept tables match queries over TableOfBill. PeriodSummary holds a bill
 * count per exact spelling of number, year, grade and section. PeriodSpellings lists the numbers
 * that have one period in spellings differing only by case. Both sides are read as sorted texts
 * and compared after each kind of write on seeded bills. It also covers files missing the summary,
 * its spellings or a trigger, which database::ensureSchema must fill once, calling the filling
 * notice first when there are many bills.
 */
#include "data/database.h"
#include "data/period_summary.h"
#include "engine_fixtures.h"
#include "support/temp_database.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

using engine_fixtures::exec;

// The summary's rows and what the bills say they must be, each as sorted exact texts.
QStringList rowsOf(QSqlDatabase& db, const QString& sql)
{
    QStringList rows;
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return {QStringLiteral("<error>")};
    }
    while (q.next()) {
        QStringList fields;
        // The first five columns are read with nulls as "<null>", and the rows are sorted so
        // neither table's row order matters.
        for (int i = 0; i < 5; ++i)
            fields << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
        rows << fields.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

QStringList summaryOf(QSqlDatabase& db)
{
    return rowsOf(db, QStringLiteral("SELECT IDNo, YearName, GradeName, SectionName, Bills FROM "
                                     "PeriodSummary"));
}

QStringList periodsOfBills(QSqlDatabase& db)
{
    // Grouped with COLLATE BINARY, so each spelling is its own row. The seed gives 000001's
    // 2024-2025 period as 'YEAR…','GRADE 1' with 2 bills and as 'year…','Grade 1' with 1, and the
    // numberless bill gives a row with a null number.
    return rowsOf(
        db, QStringLiteral("SELECT IDNo, YearName, GradeName, SectionName, count(*) FROM "
                           "TableOfBill GROUP BY IDNo COLLATE BINARY, YearName COLLATE BINARY, "
                           "GradeName COLLATE BINARY, SectionName COLLATE BINARY"));
}

// The students with one period in two spellings: as the summary keeps them, and as the bills
// say they must be (upper() folds the letters the file's columns ignore the case of).
QStringList numbersOf(QSqlDatabase& db, const QString& sql)
{
    QStringList numbers;
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        qWarning("%s", qPrintable(q.lastError().text()));
        return {QStringLiteral("<error>")};
    }
    while (q.next())
        numbers << q.value(0).toString();
    numbers.sort();
    return numbers;
}

QStringList spellingsOf(QSqlDatabase& db)
{
    // No DISTINCT here, so a number kept twice in PeriodSpellings would show twice and fail
    // against the bills' distinct list.
    return numbersOf(db, QStringLiteral("SELECT upper(IDNo) FROM PeriodSpellings"));
}

QStringList spellingsOfBills(QSqlDatabase& db)
{
    // Pairs bills whose four fields match after upper(), with IS letting nulls match, but differ
    // in some field compared byte for byte. The seed gives 000001, through its year and grade
    // spellings, and A00002, through the number's own case.
    return numbersOf(
        db, QStringLiteral(
                "SELECT DISTINCT upper(One.IDNo) FROM TableOfBill AS One JOIN TableOfBill AS "
                "Other ON upper(One.IDNo) = upper(Other.IDNo) AND upper(One.YearName) IS "
                "upper(Other.YearName) AND upper(One.GradeName) IS upper(Other.GradeName) AND "
                "upper(One.SectionName) IS upper(Other.SectionName) AND NOT (One.IDNo IS "
                "Other.IDNo COLLATE BINARY AND One.YearName IS Other.YearName COLLATE BINARY "
                "AND One.GradeName IS Other.GradeName COLLATE BINARY AND One.SectionName IS "
                "Other.SectionName COLLATE BINARY)"));
}

// Bills of several periods, two of them in spellings alike without regard to case, and
// periods with nulls.
const char* const SeedBills =
    "INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName) VALUES "
    "('000001','YEAR 2024-2025','GRADE 1','SECTION A'),"
    "('000001','YEAR 2024-2025','GRADE 1','SECTION A'),"
    "('000001','year 2024-2025','Grade 1','SECTION A'),"
    "('000001','YEAR 2023-2024','GRADE 1','SECTION A'),"
    "('a00002','YEAR 2024-2025','GRADE 2','SECTION B'),"
    "('A00002','YEAR 2024-2025','GRADE 2','SECTION B'),"
    "('000003',NULL,'GRADE 3',NULL),"
    "('000003',NULL,'GRADE 3',NULL),"
    "(NULL,'YEAR 2024-2025','GRADE 1','SECTION A')";

// Takes the file back to how it was made before the summary existed.
bool dropSummary(QSqlDatabase& db)
{
    // Drops the summary's three triggers and its table, stopping at the first failure.
    // PeriodSpellings and its triggers stay.
    for (const char* sql :
         {"DROP TRIGGER PeriodSummary_Insert", "DROP TRIGGER PeriodSummary_Delete",
          "DROP TRIGGER PeriodSummary_Update", "DROP TABLE PeriodSummary"}) {
        if (!exec(db, QLatin1String(sql)))
            return false;
    }
    return true;
}

}  // namespace

class TestPeriodSummary : public QObject {
    Q_OBJECT

private slots:
    void keptExactByEveryWrite_data();
    void keptExactByEveryWrite();
    void aFileMadeBeforeGetsItFilledOnceAtTheNextStart();
    void aSummaryThatLostATriggerIsFilledAgainNotTwice();
    void aSummaryMadeWithoutItsSpellingsGetsThemAtTheNextStart();
};

void TestPeriodSummary::keptExactByEveryWrite_data()
{
    QTest::addColumn<QString>("write");

    QTest::newRow("insert a bill of a new period")
        << "INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName) VALUES "
           "('000004','YEAR 2024-2025','GRADE 1','SECTION A')";
    QTest::newRow("insert a bill of a period in another spelling")
        << "INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName) VALUES "
           "('000001','YEAR 2024-2025','GRADE 1','Section A')";
    QTest::newRow("insert a bill with nulls")
        << "INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName) VALUES "
           "('000003',NULL,'GRADE 3',NULL)";
    QTest::newRow("delete one bill of a period")
        << "DELETE FROM TableOfBill WHERE rowid = (SELECT min(rowid) FROM TableOfBill)";
    // COLLATE BINARY removes only the lowercase spelling. 000001's remaining 2024-2025 bills are
    // spelt alike, so it leaves PeriodSpellings.
    QTest::newRow("delete a spelling's last bill")
        << "DELETE FROM TableOfBill WHERE YearName = 'year 2024-2025' COLLATE BINARY";
    QTest::newRow("delete a period in every spelling")
        << "DELETE FROM TableOfBill WHERE IDNo = '000001' AND YearName = 'YEAR 2024-2025'";
    QTest::newRow("delete bills with nulls") << "DELETE FROM TableOfBill WHERE YearName IS NULL";
    QTest::newRow("delete every bill") << "DELETE FROM TableOfBill";
    QTest::newRow("update the year period of one bill")
        << "UPDATE TableOfBill SET YearName = 'YEAR 2025-2026' WHERE rowid = 1";
    // With both of its numbers spelt alike, A00002 drops out of the spellings.
    QTest::newRow("update the number's case")
        << "UPDATE TableOfBill SET IDNo = 'A00002' WHERE IDNo = 'a00002' COLLATE BINARY";
    QTest::newRow("update grade and section to null")
        << "UPDATE TableOfBill SET GradeName = NULL, SectionName = NULL WHERE IDNo = '000001'";
    QTest::newRow("update from null") << "UPDATE TableOfBill SET YearName = 'Y' WHERE "
                                         "YearName IS NULL";
    QTest::newRow("update to the same values")
        << "UPDATE TableOfBill SET SectionName = SectionName, IDNo = IDNo";
    QTest::newRow("update of other columns only")
        << "UPDATE TableOfBill SET PaidAmount = 10, Months = '2024-06-05 00:00:00'";
}

void TestPeriodSummary::keptExactByEveryWrite()
{
    QFETCH(QString, write);
    TempDatabase file;
    QVERIFY(file.isReady());
    QVERIFY(exec(file.db(), QLatin1String(SeedBills)));
    QCOMPARE(summaryOf(file.db()), periodsOfBills(file.db()));
    QCOMPARE(spellingsOf(file.db()), (QStringList{"000001", "A00002"}));
    QVERIFY(exec(file.db(), write));
    QCOMPARE(summaryOf(file.db()), periodsOfBills(file.db()));
    QCOMPARE(spellingsOf(file.db()), spellingsOfBills(file.db()));
}

void TestPeriodSummary::aFileMadeBeforeGetsItFilledOnceAtTheNextStart()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    // A file as made before the summary: the same tables with bills, and no summary.
    QVERIFY(dropSummary(file.db()));
    QVERIFY(exec(file.db(), QLatin1String(SeedBills)));
    QVERIFY(period_summary::needsFilling(file.db()));

    QStringList told;
    // The notice hook is shared by every later fill, so it is cleared at the end of this test.
    period_summary::setFillingNotice([&told](const QString& text) { told << text; });
    QCOMPARE(database::ensureSchema(file.path()), QString());
    QVERIFY(!period_summary::needsFilling(file.db()));
    QCOMPARE(summaryOf(file.db()), periodsOfBills(file.db()));
    QCOMPARE(spellingsOf(file.db()), (QStringList{"000001", "A00002"}));
    QVERIFY(told.isEmpty());  // a few bills: filled at once, nobody need wait

    // The next start changes nothing, and the summary keeps up with the bills.
    QCOMPARE(database::ensureSchema(file.path()), QString());
    QVERIFY(exec(file.db(), QStringLiteral("DELETE FROM TableOfBill WHERE IDNo = '000003'")));
    QCOMPARE(summaryOf(file.db()), periodsOfBills(file.db()));

    // Many bills: the person starting the program is told before the wait.
    QVERIFY(dropSummary(file.db()));
    // One bill with rowid NoticeBills raises the table's rowids to the notice value while the
    // bills stay few. The refill must then call the notice exactly once.
    QVERIFY(exec(file.db(), QStringLiteral("INSERT INTO TableOfBill(rowid, IDNo) VALUES (%1, 'X')")
                                .arg(period_summary::NoticeBills)));
    QCOMPARE(database::ensureSchema(file.path()), QString());
    QCOMPARE(told.size(), 1);
    QCOMPARE(summaryOf(file.db()), periodsOfBills(file.db()));
    period_summary::setFillingNotice({});
}

void TestPeriodSummary::aSummaryThatLostATriggerIsFilledAgainNotTwice()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QVERIFY(exec(file.db(), QLatin1String(SeedBills)));
    QVERIFY(exec(file.db(), QStringLiteral("DROP TRIGGER PeriodSummary_Delete")));
    QVERIFY(exec(file.db(), QStringLiteral("DELETE FROM TableOfBill WHERE IDNo = '000001'")));
    // Without the delete trigger, 000001's counts outlive its bills. ensureSchema rebuilds from
    // the bills rather than adding to the stale rows, so the counts match exactly.
    QVERIFY(summaryOf(file.db()) != periodsOfBills(file.db()));
    QCOMPARE(database::ensureSchema(file.path()), QString());
    QCOMPARE(summaryOf(file.db()), periodsOfBills(file.db()));
    QCOMPARE(spellingsOf(file.db()), QStringList{"A00002"});
}

void TestPeriodSummary::aSummaryMadeWithoutItsSpellingsGetsThemAtTheNextStart()
{
    // A summary as first made: its table and the bills' triggers, no spellings kept.
    TempDatabase file;
    QVERIFY(file.isReady());
    // Only the spellings table and its two triggers go. The summary and its bill triggers stay.
    for (const char* sql : {"DROP TABLE PeriodSpellings", "DROP TRIGGER PeriodSummary_SpellingIn",
                            "DROP TRIGGER PeriodSummary_SpellingOut"})
        QVERIFY(exec(file.db(), QLatin1String(sql)));
    QVERIFY(exec(file.db(), QLatin1String(SeedBills)));
    QVERIFY(period_summary::needsFilling(file.db()));
    QCOMPARE(database::ensureSchema(file.path()), QString());
    QCOMPARE(summaryOf(file.db()), periodsOfBills(file.db()));
    QCOMPARE(spellingsOf(file.db()), (QStringList{"000001", "A00002"}));
    // Whichever of A00002's bills this removes, the number no longer has two spellings, so the
    // restored trigger must take it out.
    QVERIFY(exec(file.db(), QStringLiteral("DELETE FROM TableOfBill WHERE IDNo = 'a00002'")));
    QCOMPARE(spellingsOf(file.db()), QStringList{"000001"});
}

QTEST_GUILESS_MAIN(TestPeriodSummary)
#include "test_period_summary.moc"
