// The reads of many rows that skip the driver's values: every value as the driver gives it, the
// filter's texts reaching the engine as typed, and a refusal reported with the engine's words.
#include <QtTest>

#include "data/bulk_rows.h"
#include "data/data_error.h"
#include "data/sql.h"
#include "support/temp_database.h"

namespace {

// Students whose names carry what a statement's text must keep apart from its words, and
// columns left empty and null.
void addStudents(QSqlDatabase& db)
{
    const QVariantList students[] = {
        {QStringLiteral("000001"), QStringLiteral("O'NEIL"), QStringLiteral("ANA")},
        {QStringLiteral("000002"), QStringLiteral("BACK\\SLASH"), QString()},
        {QStringLiteral("000003"), QStringLiteral("WHO?"), QStringLiteral("")},
        {QStringLiteral("000004"), QStringLiteral("PEÑA \"JR\""), QStringLiteral("JOSÉ")},
        {QStringLiteral("000005"), QStringLiteral("ONEIL"), QStringLiteral("ANA")},
    };
    for (const QVariantList& s : students)
        sql::run(db,
                 QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName) "
                                "VALUES(?, ?, ?)"),
                 s);
}

// Each row as "number|last|first", a null first name as "<null>", with the column read as
// text and as bytes agreeing.
QStringList bulkRowsOf(QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    QStringList rows;
    BulkRows read(db, statement, values);
    while (read.next()) {
        QStringList row{QString::number(read.integer(0))};
        for (int column : {1, 2}) {
            const QString text = read.text(column);
            if (QString::fromUtf8(read.bytes(column)) != text)
                return {QStringLiteral("bytes and text differ in column %1").arg(column)};
            if (read.isNull(column) != text.isNull())
                return {QStringLiteral("null differs in column %1").arg(column)};
            row << (read.isNull(column) ? QStringLiteral("<null>") : text);
        }
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList driverRowsOf(QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    QStringList rows;
    QSqlQuery read = sql::run(db, statement, values);
    while (read.next())
        rows << QStringList{QString::number(read.value(0).toLongLong()), read.value(1).toString(),
                            read.isNull(2) ? QStringLiteral("<null>") : read.value(2).toString()}
                    .join(QLatin1Char('|'));
    return rows;
}

}  // namespace

class TestBulkRows : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheDriverReads_data();
    void readsWhatTheDriverReads();
    void aRefusalCarriesTheEnginesWords();
    void aReadingLeftEarlyLeavesTheConnectionFree();
};

void TestBulkRows::readsWhatTheDriverReads_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QStringList>("found");

    QTest::newRow("quote") << "O'NEIL" << QStringList{"1|O'NEIL|ANA"};
    QTest::newRow("backslash") << "BACK\\SLASH" << QStringList{"2|BACK\\SLASH|<null>"};
    QTest::newRow("question mark") << "WHO?" << QStringList{"3|WHO?|"};
    QTest::newRow("double quotes and Ñ") << "PEÑA \"JR\"" << QStringList{"4|PEÑA \"JR\"|JOSÉ"};
    QTest::newRow("nothing") << "" << QStringList{};
}

void TestBulkRows::readsWhatTheDriverReads()
{
    QFETCH(QString, last);
    QFETCH(QStringList, found);
    TempDatabase school;
    QVERIFY2(school.isReady(), qPrintable(school.creationError()));
    addStudents(school.db());

    // A student number kept as text reads as its number; the quoted '?' is no placeholder.
    const QString statement = QStringLiteral(
        "SELECT IDNo, LastName, FirstName FROM StudentRecord "
        "WHERE LastName = ? AND IDNo <> '?' ORDER BY IDNo");
    QCOMPARE(bulkRowsOf(school.db(), statement, {last}), found);
    QCOMPARE(bulkRowsOf(school.db(), statement, {last}),
             driverRowsOf(school.db(), statement, {last}));

    // Every row, and the connection free for the next statement once the reading has ended.
    const QString all =
        QStringLiteral("SELECT IDNo, LastName, FirstName FROM StudentRecord ORDER BY IDNo");
    QCOMPARE(bulkRowsOf(school.db(), all, {}).size(), 5);
    QCOMPARE(bulkRowsOf(school.db(), all, {}), driverRowsOf(school.db(), all, {}));
}

void TestBulkRows::aRefusalCarriesTheEnginesWords()
{
    TempDatabase school;
    QVERIFY2(school.isReady(), qPrintable(school.creationError()));
    for (const QString& statement :
         {QStringLiteral("SELECT Nowhere FROM StudentRecord WHERE IDNo = ?"),
          QStringLiteral("SELECT IDNo FROM NoSuchTable WHERE IDNo = ?")}) {
        try {
            BulkRows rows(school.db(), statement, {QStringLiteral("000001")});
            rows.next();
            QFAIL(qPrintable(QStringLiteral("not refused: ") + statement));
        } catch (const DataError& error) {
            const QString word =
                statement.contains(QLatin1String("Nowhere")) ? "nowhere" : "nosuchtable";
            QVERIFY2(error.text().toLower().contains(word), qPrintable(error.text()));
        }
    }
}

void TestBulkRows::aReadingLeftEarlyLeavesTheConnectionFree()
{
    TempDatabase school;
    QVERIFY2(school.isReady(), qPrintable(school.creationError()));
    addStudents(school.db());
    const QString many = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
        "SELECT i FROM n");
    {
        BulkRows rows(school.db(), many);
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(rows.next());
            QCOMPARE(rows.integer(0), i);
        }
    }
    // The driver's next statement, and another reading to its end, on the same connection.
    QCOMPARE(sql::scalar(school.db(), QStringLiteral("SELECT COUNT(*) FROM StudentRecord")).toInt(),
             5);
    const QString all =
        QStringLiteral("SELECT IDNo, LastName, FirstName FROM StudentRecord ORDER BY IDNo");
    QCOMPARE(bulkRowsOf(school.db(), all, {}), driverRowsOf(school.db(), all, {}));
}

QTEST_GUILESS_MAIN(TestBulkRows)
#include "test_bulk_rows.moc"
