/*
 * Tests a DataSource whose Statement carries a count query: right after refresh the row count
 * comes from that query while the rows are read in stages, and the tests check that lookups,
 * moves, other connections' writes and a second refresh see the whole list. init builds a fresh
 * SQLite file of Rows numbers for each test, named after the test, and binds a new DataSource to
 * it; cleanup deletes that source. The numbers helper gives a count that is either the real count
 * or a chosen wrong number, so a test can see what happens when the count and the rows disagree.
 */
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "data/database.h"
#include "platform/data_source.h"

// A list with a count statement shows its first rows at once and loads the rest while idle;
// whatever looks at it meanwhile must see the whole list, and only the rows counted.
namespace {

// The tests expect a refresh of this many rows to still be loading when it returns, which their
// isLoading checks depend on.
constexpr int Rows = 3000;

// Selects every number with its half. With the default, the count query is the real count.
// Otherwise the count is the bound value itself: numbers(3500) claims 3500 rows for a 3000-row
// table.
Statement numbers(int countSays = Rows)
{
    Statement s;
    s.sql = QStringLiteral("SELECT n, n / 2 AS half FROM Numbers ORDER BY n");
    s.countSql = countSays == Rows ? QStringLiteral("SELECT count(*) FROM Numbers")
                                   : QStringLiteral("SELECT ?");
    // Bound only for the literal count, to fill its single placeholder.
    if (countSays != Rows)
        s.countParams << countSays;
    return s;
}

}  // namespace

class TestStagedLoading : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void theWholeListIsThereBeforeItIsLoaded();
    void rowsWrittenMeanwhileAreNotShownUntilTheNextRefresh();
    void theRestLoadsWhileIdle();
    void aCountThatWasWrongGivesWayToTheRows();
    void rowsAlikeWithTheOneBeforeAreOneRow();
    void aRefreshWhileLoadingShowsTheNewRowsOnly();

private:
    bool write(const QString& sql);

    // Outlives the tests, so every test's file sits in one directory; init names each file after
    // the running test.
    QTemporaryDir dir_;
    QString path_;
    DataSource* source_ = nullptr;
};

void TestStagedLoading::init()
{
    path_ = dir_.filePath(QStringLiteral("numbers-%1.db").arg(QTest::currentTestFunction()));
    // Removing any leftover file of the same name lets init start from an empty table.
    QFile::remove(path_);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path_);
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE Numbers (n INTEGER)")));
        // The recursive query counts from 0 while n + 1 stays below Rows, so with Rows 3000 the
        // table holds 0 to 2999.
        QVERIFY(q.exec(QStringLiteral("WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 "
                                      "FROM c WHERE n + 1 < %1) INSERT INTO Numbers SELECT n "
                                      "FROM c")
                           .arg(Rows)));
    }
    // Runs after the braces have closed, so no QSqlDatabase handle of the fixture connection is
    // still alive when Qt removes it.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
    source_ = new DataSource;
    QVERIFY2(source_->bindDatabase(path_), qPrintable(source_->lastError()));
}

void TestStagedLoading::cleanup()
{
    delete source_;
    source_ = nullptr;
}

// Writes through its own database::WorkConnection on the same file, standing for another user of
// it. Logs the SQL error and returns false when the statement fails.
bool TestStagedLoading::write(const QString& sql)
{
    database::WorkConnection work(path_);
    QSqlQuery q(work.db());
    if (q.exec(sql))
        return true;
    qWarning("%s", qPrintable(q.lastError().text()));
    return false;
}

void TestStagedLoading::theWholeListIsThereBeforeItIsLoaded()
{
    source_->setRecordSource(numbers());
    QVERIFY(source_->refresh());
    QVERIFY(source_->isLoading());
    // The count query's answer, although only the first rows are loaded yet.
    QCOMPARE(source_->rowCount(), Rows);
    QCOMPARE(source_->currentRow(), 0);

    // A search for a row far down finds it.
    const int n = source_->fieldIndex(QStringLiteral("n"));
    // Row 2718 lies far past the first stage; the test expects the search to find it and the load
    // to be over afterwards.
    QVERIFY(source_->findFirst(
        [n](const DataSource& rows, int row) { return rows.value(row, n).toInt() == 2718; }));
    QCOMPARE(source_->currentRow(), 2718);
    QVERIFY(!source_->isLoading());

    // Starts a new staged load, so moveLast is tried against a list that is still loading.
    source_->refresh();
    QVERIFY(source_->isLoading());
    // The last row, as the End key or the scroll bar's bottom asks for it.
    source_->moveLast();
    QCOMPARE(source_->currentRow(), Rows - 1);
    QCOMPARE(source_->value(QStringLiteral("n")).toInt(), Rows - 1);

    source_->refresh();
    // half is integer division in SQL: for n = 2999 it is 1499.
    QCOMPARE(source_->value(Rows - 1, QStringLiteral("half")).toInt(), (Rows - 1) / 2);
    // One past the last row gives an empty QVariant.
    QCOMPARE(source_->value(Rows, QStringLiteral("n")), QVariant());
}

void TestStagedLoading::rowsWrittenMeanwhileAreNotShownUntilTheNextRefresh()
{
    source_->setRecordSource(numbers());
    QVERIFY(source_->refresh());
    QVERIFY(source_->isLoading());
    // A write of another connection neither waits for the load nor joins it.
    QVERIFY(write(QStringLiteral("INSERT INTO Numbers VALUES (-1), (%1)").arg(Rows + 5)));
    QVERIFY(write(QStringLiteral("DELETE FROM Numbers WHERE n = %1").arg(Rows - 1)));
    source_->finishLoading();
    // The load still reads the rows as they stood at refresh: 3000 rows, 0 first and 2999 last.
    QCOMPARE(source_->rowCount(), Rows);
    QCOMPARE(source_->value(0, QStringLiteral("n")).toInt(), 0);
    QCOMPARE(source_->value(Rows - 1, QStringLiteral("n")).toInt(), Rows - 1);

    QVERIFY(source_->refresh());
    QCOMPARE(source_->rowCount(), Rows + 1);
    QCOMPARE(source_->value(0, QStringLiteral("n")).toInt(), -1);
}

void TestStagedLoading::theRestLoadsWhileIdle()
{
    source_->setRecordSource(numbers());
    QSignalSpy reloads(source_, &DataSource::reloaded);
    QVERIFY(source_->refresh());
    QVERIFY(source_->isLoading());
    // QTRY_VERIFY spins the event loop, which is where the idle loading gets to run.
    QTRY_VERIFY(!source_->isLoading());
    QCOMPARE(source_->rowCount(), Rows);
    QCOMPARE(reloads.count(), 1);  // the grids were told once, with the whole count
    // The read transaction ended with the load: a write on the source's own connection works.
    QSqlQuery q(source_->database());
    // SQLite refuses BEGIN inside an open transaction, so success shows the connection holds none.
    QVERIFY2(q.exec(QStringLiteral("BEGIN IMMEDIATE")), qPrintable(q.lastError().text()));
    QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
}

void TestStagedLoading::aCountThatWasWrongGivesWayToTheRows()
{
    source_->setRecordSource(numbers(Rows + 500));
    QSignalSpy reloads(source_, &DataSource::reloaded);
    QVERIFY(source_->refresh());
    // Before loading, the wrong count of 3500 is shown.
    QCOMPARE(source_->rowCount(), Rows + 500);
    source_->finishLoading();
    // Once every row is read, the real 3000 replaces it.
    QCOMPARE(source_->rowCount(), Rows);
    // The second reloaded signal tells of the corrected count; QTRY lets it arrive through the
    // event loop.
    QTRY_COMPARE(reloads.count(), 2);
}

void TestStagedLoading::rowsAlikeWithTheOneBeforeAreOneRow()
{
    Statement s = numbers(Rows / 2);
    // Compares column 1, half: n = 0 and 1 both have half 0 and fold into one row. The 3000
    // numbers give 1500 rows, each keeping the first, even n.
    s.sameRow = [](const QVariantList& before, const QVariantList& row) {
        return before.at(1) == row.at(1);
    };
    source_->setRecordSource(s);
    QVERIFY(source_->refresh());
    source_->finishLoading();
    QCOMPARE(source_->rowCount(), Rows / 2);
    // Row r holds n = 2r, for example row 1234 holds 2468.
    for (int row : {0, 1, 1234, Rows / 2 - 1})
        QCOMPARE(source_->value(row, QStringLiteral("n")).toInt(), 2 * row);
}

void TestStagedLoading::aRefreshWhileLoadingShowsTheNewRowsOnly()
{
    source_->setRecordSource(numbers());
    QVERIFY(source_->refresh());
    QVERIFY(source_->isLoading());
    Statement fewer = numbers();
    fewer.sql = QStringLiteral("SELECT n, n / 2 AS half FROM Numbers WHERE n >= 2000 ORDER BY n");
    fewer.countSql = QStringLiteral("SELECT count(*) FROM Numbers WHERE n >= 2000");
    // Replaces the statement while the first load is still running; none of its rows may show in
    // the new list.
    source_->setRecordSource(fewer);
    QVERIFY(source_->refresh());
    // n from 2000 to 2999 is 1000 rows.
    QCOMPARE(source_->rowCount(), 1000);
    QCOMPARE(source_->value(0, QStringLiteral("n")).toInt(), 2000);
    QTRY_VERIFY(!source_->isLoading());
    // After the idle load ends, still only the new statement's 1000 rows, last being 2999.
    QCOMPARE(source_->rowCount(), 1000);
    QCOMPARE(source_->value(999, QStringLiteral("n")).toInt(), 2999);
}

QTEST_GUILESS_MAIN(TestStagedLoading)
#include "test_staged_loading.moc"
