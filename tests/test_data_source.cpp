/*
 * Exercises DataSource against a throwaway SQLite file of four people. init builds a fresh file
 * for each test, and loadPeople binds it, sets the record source and refreshes. Each test then
 * checks navigation, lookups, writes or error text, and QSignalSpy records the signals the source
 * emits. The column helper opens a second connection to the same file, so a test can check what
 * really reached disk or change rows behind the data source's back.
 */
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/data_source.h"

namespace {

// Sorting by Age DESC and then Name loads the fixture as O'BRIEN 41, ADAMS 30, CRUZ 30, DIAZ 12,
// with the tie at 30 broken by name. Exposing rowid as RowId makes the fields RowId, Name, Age at
// indexes 0, 1, 2.
const QString AllPeople =
    QStringLiteral("SELECT People.rowid AS RowId, Name, Age FROM People ORDER BY Age DESC, Name");

// Runs statements on a connection of the test's own, beside the data source's.
QVariantList column(const QString& path, const QString& sql)
{
    // Only the first column of each result row is collected, so a statement such as DELETE returns
    // an empty list.
    QVariantList values;
    {
        // The handle and query live in this inner block so they are destroyed before
        // removeDatabase; otherwise Qt warns that the connection is still in use.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("test-side"));
        db.setDatabaseName(path);
        // The helper returns no status, so any failure aborts the whole run instead of letting a
        // test compare against a partial list.
        if (!db.open())
            qFatal("cannot open %s", qPrintable(path));
        QSqlQuery query(db);
        if (!query.exec(sql))
            qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
        while (query.next())
            values.append(query.value(0));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("test-side"));
    return values;
}

}  // namespace

// Each test function and each data row gets its own freshly built file, which cleanup deletes.
class TestDataSource : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loadsRowsInTheStatementsOrder();
    void bindsValuesThatCarryAnApostrophe();
    void emptyResultHasNoCurrentRow();
    void movesThroughTheRows();
    void findFirstMovesToTheFirstMatchOnly();
    void writeCurrentStoresTheRowAndShowsIt();
    void writeCurrentRefusals_data();
    void writeCurrentRefusals();
    void addRowAndDeleteCurrentShowAfterRefresh();
    void aBadStatementKeepsTheEnginesText();
    void aRowDeletedElsewhereIsNotReportedAsWritten();

private:
    // Returns an empty string on success, or the lastError of whichever step failed, so QCOMPARE
    // against QString() prints the engine's text when loading fails.
    QString loadPeople(DataSource& source, const QString& sql = AllPeople,
                       const QVariantList& params = {});

    // Lives as long as the test object, so every per-test file sits inside one folder that is
    // removed at the end.
    QTemporaryDir dir_;
    QString path_;
};

void TestDataSource::init()
{
    QVERIFY(dir_.isValid());
    // The name carries the test function's name, and data rows of one function share it; the
    // remove that follows clears any leftover before the table is created.
    path_ = dir_.filePath(QStringLiteral("people-%1.db").arg(QTest::currentTestFunction()));
    QFile::remove(path_);
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fixture"));
        db.setDatabaseName(path_);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // Name uses COLLATE NOCASE, which the apostrophe test relies on when 'o'brien' matches
        // O'BRIEN. There is no declared key, so rows are addressed by the implicit rowid.
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TABLE People (Name TEXT COLLATE NOCASE NOT NULL, Age INTEGER NOT NULL)")));
        // Inserted into an empty table in this order, the rows get rowids 1 to 4 as ADAMS,
        // O'BRIEN, CRUZ, DIAZ, which the ORDER BY rowid checks depend on.
        const QList<std::pair<QString, int>> people = {
            {"ADAMS", 30}, {"O'BRIEN", 41}, {"CRUZ", 30}, {"DIAZ", 12}};
        for (const auto& [name, age] : people) {
            // Values are bound rather than spliced into the text, so the apostrophe in O'BRIEN
            // needs no quoting.
            QVERIFY(query.prepare(QStringLiteral("INSERT INTO People VALUES (?, ?)")));
            query.addBindValue(name);
            query.addBindValue(age);
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        }
    }
    // Called only after the block has released its handle, for the same reason as in column.
    QSqlDatabase::removeDatabase(QStringLiteral("fixture"));
}

void TestDataSource::cleanup()
{
    QFile::remove(path_);
}

QString TestDataSource::loadPeople(DataSource& source, const QString& sql,
                                   const QVariantList& params)
{
    if (!source.bindDatabase(path_))
        return source.lastError();
    // The third member names the table that writes go to; the refusal cases show that an empty
    // name makes the rows not updatable.
    source.setRecordSource({sql, params, QStringLiteral("People")});
    if (!source.refresh())
        return source.lastError();
    return {};
}

void TestDataSource::loadsRowsInTheStatementsOrder()
{
    DataSource source;
    // One refresh is expected to emit exactly one aboutToReload followed by one reloaded.
    QSignalSpy about(&source, &DataSource::aboutToReload);
    QSignalSpy reloaded(&source, &DataSource::reloaded);
    QCOMPARE(loadPeople(source), QString());

    QCOMPARE(about.count(), 1);
    QCOMPARE(reloaded.count(), 1);
    QCOMPARE(source.fieldNames(), QStringList({"RowId", "Name", "Age"}));
    QStringList names;
    // Field lookup by name ignores case, so "name" finds Name, just as fieldIndex("AGE") gives 2
    // below.
    for (int row = 0; row < source.rowCount(); ++row)
        names.append(source.value(row, QStringLiteral("name")).toString());
    QCOMPARE(names, QStringList({"O'BRIEN", "ADAMS", "CRUZ", "DIAZ"}));
    QCOMPARE(source.currentRow(), 0);
    QCOMPARE(source.fieldIndex(QStringLiteral("AGE")), 2);
    QCOMPARE(source.fieldIndex(QStringLiteral("Missing")), -1);
    QCOMPARE(source.value(QStringLiteral("Age")).toInt(), 41);
    QCOMPARE(source.currentRecord().value(QStringLiteral("Name")).toString(), "O'BRIEN");
    // An unknown field or an out-of-range row yields an invalid QVariant rather than an error.
    QVERIFY(!source.value(QStringLiteral("Missing")).isValid());
    QVERIFY(!source.value(9, 1).isValid());
}

void TestDataSource::bindsValuesThatCarryAnApostrophe()
{
    DataSource source;
    // The two parameters bind to the ? markers in order: 'o'brien' matches through NOCASE and 12
    // matches DIAZ, giving two rows.
    QCOMPARE(loadPeople(source,
                        QStringLiteral("SELECT People.rowid AS RowId, * FROM People "
                                       "WHERE Name = ? OR Age = ?"),
                        {QStringLiteral("o'brien"), 12}),
             QString());
    QCOMPARE(source.rowCount(), 2);
    QCOMPARE(source.value(0, QStringLiteral("Name")).toString(), "O'BRIEN");
    QCOMPARE(source.value(1, QStringLiteral("Name")).toString(), "DIAZ");
}

void TestDataSource::emptyResultHasNoCurrentRow()
{
    DataSource source;
    QCOMPARE(loadPeople(source), QString());
    QCOMPARE(source.currentRow(), 0);

    // The spy is attached after the first load, so it counts only the move caused by the empty
    // reload, from 0 to -1.
    QSignalSpy moved(&source, &DataSource::currentRowChanged);
    source.setRecordSource({QStringLiteral("SELECT People.rowid AS RowId, * FROM People "
                                           "WHERE Name = ?"),
                            {QStringLiteral("NOBODY")},
                            QStringLiteral("People")});
    QVERIFY(source.refresh());
    QVERIFY(source.isEmpty());
    QCOMPARE(source.currentRow(), -1);
    QVERIFY(source.atEnd());
    QCOMPARE(moved.count(), 1);
    QCOMPARE(moved.first().first().toInt(), -1);
    // The fields are known even without rows, so bound columns still find them.
    QCOMPARE(source.fieldIndex(QStringLiteral("Age")), 2);
    QVERIFY(source.currentRecord().isEmpty());
    // With no current row, both writes and deletes refuse.
    QVERIFY(!source.writeCurrent({{QStringLiteral("Age"), 1}}));
    QVERIFY(!source.deleteCurrent());
}

void TestDataSource::movesThroughTheRows()
{
    DataSource source;
    QCOMPARE(loadPeople(source), QString());
    QSignalSpy moved(&source, &DataSource::currentRowChanged);

    // Trace of the four signals: moveLast 0→3, moveNext past the end, setCurrentRow(1), then
    // setCurrentRow(7), which lands on -1. The repeated setCurrentRow(1) emits nothing.
    source.moveLast();
    QCOMPARE(source.currentRow(), 3);
    QVERIFY(!source.atEnd());
    source.moveNext();
    QVERIFY(source.atEnd());
    source.setCurrentRow(1);
    QCOMPARE(source.currentRow(), 1);
    source.setCurrentRow(1);  // no move, no signal
    source.setCurrentRow(7);
    QCOMPARE(source.currentRow(), -1);
    QCOMPARE(moved.count(), 4);
}

void TestDataSource::findFirstMovesToTheFirstMatchOnly()
{
    DataSource source;
    QCOMPARE(loadPeople(source), QString());
    QSignalSpy moved(&source, &DataSource::currentRowChanged);
    const auto ageIs = [](int age) {
        return [age](const DataSource& s, int row) {
            return s.value(row, QStringLiteral("Age")).toInt() == age;
        };
    };

    // findFirst scans in loaded order and stops at the first match. ADAMS at row 1 precedes CRUZ
    // at row 2 because of the Name tiebreak, and the move emits one signal.
    QVERIFY(source.findFirst(ageIs(30)));
    QCOMPARE(source.value(QStringLiteral("Name")).toString(), "ADAMS");  // ADAMS before CRUZ
    QCOMPARE(moved.count(), 1);

    // A search with no match returns false, leaves the current row at 1 and emits nothing.
    QVERIFY(!source.findFirst(ageIs(99)));
    QCOMPARE(source.currentRow(), 1);
    QCOMPARE(moved.count(), 1);
    // findFirstRow only reports the index (DIAZ at 3) and does not move the current row.
    QCOMPARE(source.findFirstRow(ageIs(12)), 3);
    QCOMPARE(source.currentRow(), 1);
}

void TestDataSource::writeCurrentStoresTheRowAndShowsIt()
{
    DataSource source;
    QCOMPARE(loadPeople(source), QString());
    QVERIFY(source.findFirst(
        [](const DataSource& s, int row) { return s.value(row, "Name").toString() == "CRUZ"; }));
    // Attached after findFirst has put CRUZ, row 2, current, so only the write's signal is
    // counted.
    QSignalSpy changed(&source, &DataSource::rowChanged);

    // Keys match fields regardless of case ("name"), and the apostrophe is stored as written.
    QVERIFY2(source.writeCurrent(
                 {{QStringLiteral("Age"), 55}, {QStringLiteral("name"), QStringLiteral("CRUZ'S")}}),
             qPrintable(source.lastError()));
    QCOMPARE(changed.count(), 1);
    // The signal carries row 2, and the loaded row already shows the new values without a refresh.
    QCOMPARE(changed.first().first().toInt(), 2);
    QCOMPARE(source.value(QStringLiteral("Age")).toInt(), 55);
    QCOMPARE(source.value(QStringLiteral("Name")).toString(), "CRUZ'S");
    QCOMPARE(source.lastError(), QString());

    // Only that row changed in the file.
    QCOMPARE(column(path_, "SELECT Name || ':' || Age FROM People ORDER BY rowid"),
             QVariantList({"ADAMS:30", "O'BRIEN:41", "CRUZ'S:55", "DIAZ:12"}));
    // After the refresh, CRUZ'S at age 55 sorts to row 0.
    QVERIFY(source.refresh());
    QCOMPARE(source.value(0, QStringLiteral("Name")).toString(), "CRUZ'S");
}

void TestDataSource::writeCurrentRefusals_data()
{
    // Each row supplies the values to write, the table named in the record source, and a substring
    // that lastError must contain, compared without case.
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("error");

    // The key tries to break out of the column quoting and must be rejected as not a plain column
    // name.
    QTest::newRow("column name that is not a plain name")
        << QVariantMap{{QStringLiteral("Age\"=0,\"Name"), 1}} << "People"
        << "Not a plain column";
    QTest::newRow("table name that is not a plain name")
        << QVariantMap{{QStringLiteral("Age"), 1}} << "People; DROP TABLE People"
        << "table";
    // An empty table name leaves the loaded rows read-only.
    QTest::newRow("rows that are not updatable") << QVariantMap{{QStringLiteral("Age"), 1}} << ""
                                                 << "not updatable";
    QTest::newRow("column the table lacks")
        << QVariantMap{{QStringLiteral("Height"), 1}} << "People"
        << "no such column";
    // A null Name breaks the table's NOT NULL rule, and the expected text is the engine's own
    // message.
    QTest::newRow("constraint of the table")
        << QVariantMap{{QStringLiteral("Age"), 7}, {QStringLiteral("Name"), QVariant()}} << "People"
        << "NOT NULL constraint failed";
}

void TestDataSource::writeCurrentRefusals()
{
    QFETCH(QVariantMap, values);
    QFETCH(QString, table);
    QFETCH(QString, error);

    DataSource source;
    QVERIFY(source.bindDatabase(path_));
    source.setRecordSource({AllPeople, {}, table});
    QVERIFY(source.refresh());
    QSignalSpy changed(&source, &DataSource::rowChanged);

    // Whatever the cause, a refused write emits no rowChanged, keeps the current row at O'BRIEN
    // 41, and leaves the file exactly as init built it.
    QVERIFY(!source.writeCurrent(values));
    QVERIFY2(source.lastError().contains(error, Qt::CaseInsensitive),
             qPrintable(source.lastError()));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(source.value(QStringLiteral("Age")).toInt(), 41);
    QCOMPARE(source.value(QStringLiteral("Name")).toString(), "O'BRIEN");
    QCOMPARE(column(path_, "SELECT Name || ':' || Age FROM People ORDER BY rowid"),
             QVariantList({"ADAMS:30", "O'BRIEN:41", "CRUZ:30", "DIAZ:12"}));
}

void TestDataSource::addRowAndDeleteCurrentShowAfterRefresh()
{
    DataSource source;
    QCOMPARE(loadPeople(source), QString());

    QVERIFY2(source.addRow(
                 {{QStringLiteral("Name"), QStringLiteral("EVANS")}, {QStringLiteral("Age"), 50}}),
             qPrintable(source.lastError()));
    // addRow writes to the file, but the loaded rows stay unchanged until the next refresh, where
    // EVANS at 50 sorts first.
    QCOMPARE(source.rowCount(), 4);  // the loaded rows wait for the refresh
    QVERIFY(source.refresh());
    QCOMPARE(source.rowCount(), 5);
    QCOMPARE(source.value(0, QStringLiteral("Name")).toString(), "EVANS");

    // EVANS now holds row 0, so row 1 is O'BRIEN.
    source.setCurrentRow(1);  // O'BRIEN
    QVERIFY2(source.deleteCurrent(), qPrintable(source.lastError()));
    QCOMPARE(source.rowCount(), 5);
    QVERIFY(source.refresh());
    QStringList names;
    for (int row = 0; row < source.rowCount(); ++row)
        names.append(source.value(row, QStringLiteral("Name")).toString());
    QCOMPARE(names, QStringList({"EVANS", "ADAMS", "CRUZ", "DIAZ"}));

    // Leaving out Age breaks NOT NULL, and the engine's text reaches lastError.
    QVERIFY(!source.addRow({{QStringLiteral("Name"), QStringLiteral("NO AGE")}}));
    QVERIFY2(source.lastError().contains("NOT NULL"), qPrintable(source.lastError()));
}

void TestDataSource::aBadStatementKeepsTheEnginesText()
{
    DataSource source;
    QCOMPARE(loadPeople(source), QString());
    QSignalSpy reloaded(&source, &DataSource::reloaded);

    // An empty table name is enough for a read-only load.
    source.setRecordSource({QStringLiteral("SELECT * FROM Nobody"), {}, {}});
    QVERIFY(!source.refresh());
    QVERIFY2(source.lastError().contains("no such table: Nobody"), qPrintable(source.lastError()));
    QCOMPARE(reloaded.count(), 1);  // a grid that was told of the reload hears its end
    // The failed refresh clears the loaded rows and leaves no current row.
    QCOMPARE(source.rowCount(), 0);
    QCOMPARE(source.currentRow(), -1);

    source.setRecordSource({AllPeople, {}, QStringLiteral("People")});
    QVERIFY(source.refresh());
    QCOMPARE(source.lastError(), QString());

    // A source that was never bound fails refresh with an error, and binding a path in a missing
    // folder fails and sets lastError too.
    DataSource unbound;
    unbound.setRecordSource({AllPeople, {}, {}});
    QVERIFY(!unbound.refresh());
    QVERIFY(!unbound.lastError().isEmpty());
    QVERIFY(!unbound.bindDatabase(dir_.filePath(QStringLiteral("missing/none.db"))));
    QVERIFY(!unbound.lastError().isEmpty());
}

void TestDataSource::aRowDeletedElsewhereIsNotReportedAsWritten()
{
    DataSource source;
    QCOMPARE(loadPeople(source), QString());
    // The second connection deletes O'BRIEN while the data source still shows him as current row
    // 0; the doubled quote escapes the apostrophe in the SQL literal.
    column(path_, "DELETE FROM People WHERE Name = 'O''BRIEN'");

    // A write that reaches no row counts as a failure, and the loaded Age stays at 41.
    QVERIFY(!source.writeCurrent({{QStringLiteral("Age"), 42}}));
    QVERIFY(!source.lastError().isEmpty());
    QCOMPARE(source.value(QStringLiteral("Age")).toInt(), 41);
    QVERIFY(!source.deleteCurrent());
}

QTEST_GUILESS_MAIN(TestDataSource)
#include "test_data_source.moc"
