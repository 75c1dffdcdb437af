/*
 * Each test function gets a fresh database file from TempDatabase, made in init and dropped in
 * cleanup, so no row carries over from one test to the next. The guard tests count StudentRecord
 * rows through sql::scalar to see what a Transaction kept: a commit stores, and leaving the scope
 * uncommitted or unwinding an exception undoes. Nested guards fold into the outer one. Other tests
 * check that a refused statement throws DataError with the engine's text, and that bound values
 * stay data. The Money cases are data-driven, each row fetched by QFETCH from its _data function.
 */
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include "engine_fixtures.h"

#include "temp_database.h"

#include "data/data_error.h"
#include "data/database.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "platform/money.h"

// The transaction guard, the statement runner and the money type, on a real file.
class TestTransactions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void committedChangeIsStored();
    void guardLeftUncommittedUndoesEverything();
    void innerGuardIsPartOfTheOuterChange();
    void innerGuardRolledBackKeepsTheOuterChange();
    void refusedStatementThrowsTheEngineText();
    void boundValuesAreNeverSql();
    void moneyReadsAndWritesWholeCents_data();
    void moneyReadsAndWritesWholeCents();
    void moneyParsesTypedAmounts_data();
    void moneyParsesTypedAmounts();

private:
    int studentCount();
    void addStudent(const QString& idNo);

    std::unique_ptr<TempDatabase> file_;
};

void TestTransactions::init()
{
    file_ = std::make_unique<TempDatabase>();
    // A test function stops here if the file could not be made, before any statement runs on it.
    QVERIFY(file_->isReady());
}

void TestTransactions::cleanup()
{
    file_.reset();
}

int TestTransactions::studentCount()
{
    // COUNT(*) comes back as one value, and toInt turns it into the row total the tests compare.
    return sql::scalar(file_->db(), QStringLiteral("SELECT COUNT(*) FROM StudentRecord")).toInt();
}

void TestTransactions::addStudent(const QString& idNo)
{
    // The id is bound to the placeholder and never pasted into the SQL text, which
    // boundValuesAreNeverSql depends on.
    sql::run(file_->db(), QStringLiteral("INSERT INTO StudentRecord(IDNo) VALUES(?)"), {idNo});
}

void TestTransactions::committedChangeIsStored()
{
    {
        Transaction change(file_->db());
        addStudent(QStringLiteral("000001"));
        addStudent(QStringLiteral("000002"));
        change.commit();
    }
    QCOMPARE(studentCount(), 2);
}

void TestTransactions::guardLeftUncommittedUndoesEverything()
{
    try {
        Transaction change(file_->db());
        addStudent(QStringLiteral("000001"));
        // This table does not exist, so run throws DataError and the commit below is skipped; the
        // guard's destructor, run while unwinding, must then undo the first insert.
        sql::run(file_->db(), QStringLiteral("INSERT INTO NoSuchTable VALUES(1)"));
        change.commit();
        QFAIL("the refused statement did not throw");
    } catch (const DataError&) {
    }
    QCOMPARE(studentCount(), 0);
    // The connection is usable again: no transaction is left open.
    Transaction again(file_->db());
    addStudent(QStringLiteral("000003"));
    again.commit();
    QCOMPARE(studentCount(), 1);
}

void TestTransactions::innerGuardIsPartOfTheOuterChange()
{
    {
        Transaction outer(file_->db());
        addStudent(QStringLiteral("000001"));
        {
            Transaction inner(file_->db());
            addStudent(QStringLiteral("000002"));
            // Committing the inner guard stores nothing by itself: the count below is 0, not 1,
            // because the outer guard is never committed.
            inner.commit();
        }
        // The outer change is given up: the inner one, committed into it, goes with it.
    }
    QCOMPARE(studentCount(), 0);
}

void TestTransactions::innerGuardRolledBackKeepsTheOuterChange()
{
    {
        Transaction outer(file_->db());
        addStudent(QStringLiteral("000001"));
        {
            Transaction inner(file_->db());
            // The inner guard leaves scope uncommitted, so only 000002 is undone while 000001
            // stays for the outer commit; joined then lists that single IDNo.
            addStudent(QStringLiteral("000002"));
        }
        outer.commit();
    }
    QCOMPARE(engine_fixtures::joined(file_->db(), QStringLiteral("IDNo"),
                                     QStringLiteral("StudentRecord")),
             QStringLiteral("000001"));
}

void TestTransactions::refusedStatementThrowsTheEngineText()
{
    try {
        sql::run(file_->db(), QStringLiteral("SELECT NoSuchColumn FROM StudentRecord"));
        QFAIL("no error");
    } catch (const DataError& error) {
        // The engine's message must name the unknown column; if it does not, the whole text is
        // printed.
        QVERIFY2(error.text().contains(QStringLiteral("NoSuchColumn")), qPrintable(error.text()));
    }
}

void TestTransactions::boundValuesAreNeverSql()
{
    const QString hostile = QStringLiteral("1'); DELETE FROM StudentRecord; --");
    addStudent(QStringLiteral("000001"));
    addStudent(hostile);
    QCOMPARE(studentCount(), 2);
    // changed returns the number of rows the statement touched. It is exactly 1 because the
    // hostile text was stored and matched as a plain value, and its embedded DELETE never ran.
    QCOMPARE(sql::changed(file_->db(), QStringLiteral("DELETE FROM StudentRecord WHERE IDNo = ?"),
                          {hostile}),
             1);
    QCOMPARE(studentCount(), 1);
}

void TestTransactions::moneyReadsAndWritesWholeCents_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("signedText");
    // As a double, 0.1 + 0.2 is 0.30000000000000004, yet reading it must still give exactly 30
    // cents.
    QTest::newRow("binary leftover") << (0.1 + 0.2) << qint64(30) << "0.30"
                                     << "0.30";
    QTest::newRow("half cent up") << 2.675 << qint64(268) << "2.68"
                                  << "2.68";
    // Ties round away from zero, so -0.005 becomes -1 cent. formatSigned shows negatives in
    // brackets and, as the zero row expects, gives an empty text for zero.
    QTest::newRow("half cent away from zero") << -0.005 << qint64(-1) << "-0.01"
                                              << "(0.01)";
    QTest::newRow("thousands") << 1234567.891 << qint64(123456789) << "1,234,567.89"
                               << "1,234,567.89";
    QTest::newRow("zero") << 0.0 << qint64(0) << "0.00"
                          << "";
}

void TestTransactions::moneyReadsAndWritesWholeCents()
{
    QFETCH(double, amount);
    QFETCH(qint64, cents);
    QFETCH(QString, shown);
    QFETCH(QString, signedText);
    const Money money = Money::fromStored(amount);
    QCOMPARE(money.inCents(), cents);
    QCOMPARE(money.format(), shown);
    QCOMPARE(money.formatSigned(), signedText);
    // Writing the amount out and reading it back must give the same Money.
    QCOMPARE(Money::fromAmount(money.toStored()), money);
}

void TestTransactions::moneyParsesTypedAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<qint64>("cents");
    QTest::newRow("thousands separator") << "3,500" << true << qint64(350000);
    QTest::newRow("blanks around") << "  12.5 " << true << qint64(1250);
    // Typed input also rounds a half cent up: 0.125 gives 13 cents.
    QTest::newRow("half cent") << "0.125" << true << qint64(13);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    // Rejected input gives no value at all, and the cents column is not checked for these rows.
    QTest::newRow("empty") << "" << false << qint64(0);
}

void TestTransactions::moneyParsesTypedAmounts()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QFETCH(qint64, cents);
    const std::optional<Money> money = Money::parse(typed);
    QCOMPARE(money.has_value(), accepted);
    if (money)
        QCOMPARE(money->inCents(), cents);
}

QTEST_GUILESS_MAIN(TestTransactions)
#include "test_transactions.moc"
