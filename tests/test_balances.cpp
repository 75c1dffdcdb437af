#include "data/balances.h"
#include "data/database.h"
#include "platform/data_source.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

struct Bill {
    QString months;  // due date as stored
    double fee = 0;
    double paid = 0;
};

const QString Student = QStringLiteral("000001");
const QString Year = QStringLiteral("YEAR 2019-2020");
const QString Grade = QStringLiteral("GRADE 1");
const QString Section = QStringLiteral("SECTION 1");

QString monthOf2019(int month)
{
    return QDate(2019, month, 5).toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

// The statement by which the billing grid shows one billing.
Statement billingOf(const QString& student, const QString& year)
{
    return {QStringLiteral("SELECT TableOfBill.rowid AS RowId, TableOfBill.* FROM TableOfBill "
                           "WHERE IDNo = ? AND YearName = ? AND GradeName = ? "
                           "AND SectionName = ? ORDER BY Months, SMSDate"),
            {student, year, Grade, Section},
            QStringLiteral("TableOfBill")};
}

// Exact text of a double, so that 0.30000000000000004 never passes for 0.3.
QString exact(double value)
{
    return QString::number(value, 'g', 17);
}

QStringList exact(const QVector<double>& values)
{
    QStringList texts;
    for (double value : values)
        texts << exact(value);
    return texts;
}

}  // namespace

class TestBalances : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void chainInCents_data();
    void chainInCents();
    void storedChain_data();
    void storedChain();
    void deletingTheMiddleBillCarriesTheFirstIntoTheThird();
    void centsStayExactOverManyMonths();
    void otherBillingsAreNeverTouched();
    void anchorPicksTheFirstBillDueOnOrAfterIt_data();
    void anchorPicksTheFirstBillDueOnOrAfterIt();
    void anEmptyBillingIsNoFailure();
    void aRefusedRowLeavesEveryBillAsItWas();

private:
    bool exec(const QString& sql, const QVariantList& params = {});
    void addBills(const QString& student, const QString& year, const QVector<Bill>& bills,
                  double staleBalance = 0);
    QVector<double> column(const QString& name, const QString& student, const QString& year);

    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
    std::unique_ptr<database::WorkConnection> work_;
    std::unique_ptr<DataSource> data2_;
};

void TestBalances::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    path_ = database::pathIn(dir_->path());
    QCOMPARE(database::CreateMainDatabase(path_), QString());
    work_ = std::make_unique<database::WorkConnection>(path_);
    QVERIFY(work_->isOpen());
    data2_ = std::make_unique<DataSource>();
    QVERIFY2(data2_->bindDatabase(path_), qPrintable(data2_->lastError()));
    data2_->setRecordSource(billingOf(Student, Year));
}

void TestBalances::cleanup()
{
    data2_.reset();
    work_.reset();
    dir_.reset();
}

bool TestBalances::exec(const QString& sql, const QVariantList& params)
{
    QSqlQuery query(work_->db());
    query.prepare(sql);
    for (const QVariant& value : params)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << sql << query.lastError().text();
        return false;
    }
    return true;
}

// Bills start with a stale chain, so that a test sees every row really rewritten.
void TestBalances::addBills(const QString& student, const QString& year, const QVector<Bill>& bills,
                            double staleBalance)
{
    for (const Bill& bill : bills) {
        QVERIFY(exec(
            QStringLiteral("INSERT INTO TableOfBill(IDNo, Months, AmountFee, SMSDate, "
                           "BalanceBill, CurrentBill, PaidAmount, YearName, GradeName, "
                           "SectionName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {student, bill.months, bill.fee,
             QString(bill.months).replace(QStringLiteral("00:00:00"), QStringLiteral("09:00:00")),
             staleBalance, staleBalance, bill.paid, year, Grade, Section}));
    }
}

QVector<double> TestBalances::column(const QString& name, const QString& student,
                                     const QString& year)
{
    QVector<double> values;
    QSqlQuery query(work_->db());
    query.prepare(QStringLiteral("SELECT %1 FROM TableOfBill WHERE IDNo = ? AND YearName = ? "
                                 "AND GradeName = ? AND SectionName = ? "
                                 "ORDER BY Months, SMSDate")
                      .arg(name));
    query.addBindValue(student);
    query.addBindValue(year);
    query.addBindValue(Grade);
    query.addBindValue(Section);
    if (!query.exec())
        qWarning() << query.lastError().text();
    while (query.next())
        values << query.value(0).toDouble();
    return values;
}

void TestBalances::chainInCents_data()
{
    QTest::addColumn<QVector<qint64>>("fees");
    QTest::addColumn<QVector<qint64>>("paid");
    QTest::addColumn<QVector<qint64>>("balances");
    QTest::addColumn<QVector<qint64>>("currents");

    QTest::newRow("partly paid") << QVector<qint64>{100000, 100000, 100000}
                                 << QVector<qint64>{100000, 50000, 0}
                                 << QVector<qint64>{0, 0, 50000}
                                 << QVector<qint64>{100000, 100000, 150000};
    QTest::newRow("overpaid") << QVector<qint64>{100000, 100000} << QVector<qint64>{150000, 0}
                              << QVector<qint64>{0, -50000} << QVector<qint64>{100000, 50000};
    QTest::newRow("single bill") << QVector<qint64>{123456} << QVector<qint64>{99999}
                                 << QVector<qint64>{0} << QVector<qint64>{123456};
    QTest::newRow("none") << QVector<qint64>{} << QVector<qint64>{} << QVector<qint64>{}
                          << QVector<qint64>{};
}

void TestBalances::chainInCents()
{
    QFETCH(QVector<qint64>, fees);
    QFETCH(QVector<qint64>, paid);
    QFETCH(QVector<qint64>, balances);
    QFETCH(QVector<qint64>, currents);

    QVector<ChainInput> input;
    for (int i = 0; i < fees.size(); ++i)
        input.append({fees[i], paid[i]});
    const QVector<ChainOutput> chain = balanceChain(input);
    QVector<qint64> gotBalances;
    QVector<qint64> gotCurrents;
    for (const ChainOutput& out : chain) {
        gotBalances << out.balanceCents;
        gotCurrents << out.currentCents;
    }
    QCOMPARE(gotBalances, balances);
    QCOMPARE(gotCurrents, currents);
}

void TestBalances::storedChain_data()
{
    QTest::addColumn<QVector<double>>("fees");
    QTest::addColumn<QVector<double>>("paid");
    QTest::addColumn<QVector<double>>("balances");
    QTest::addColumn<QVector<double>>("currents");

    QTest::newRow("partly paid") << QVector<double>{1000, 1000, 1000}
                                 << QVector<double>{1000, 500, 0} << QVector<double>{0, 0, 500}
                                 << QVector<double>{1000, 1000, 1500};
    QTest::newRow("overpaid") << QVector<double>{1000, 1000} << QVector<double>{1500, 0}
                              << QVector<double>{0, -500} << QVector<double>{1000, 500};
    QTest::newRow("single bill, whatever its payment")
        << QVector<double>{2500.5} << QVector<double>{99999} << QVector<double>{0}
        << QVector<double>{2500.5};
    QTest::newRow("amounts off the cent are carried rounded")
        << QVector<double>{0.125, 1000} << QVector<double>{0, 0.004} << QVector<double>{0, 0.13}
        << QVector<double>{0.13, 1000.13};
}

void TestBalances::storedChain()
{
    QFETCH(QVector<double>, fees);
    QFETCH(QVector<double>, paid);
    QFETCH(QVector<double>, balances);
    QFETCH(QVector<double>, currents);

    QVector<Bill> bills;
    for (int i = 0; i < fees.size(); ++i)
        bills.append({monthOf2019(6 + i), fees[i], paid[i]});
    addBills(Student, Year, bills, 777);

    QString error = QStringLiteral("untouched");
    QVERIFY(recomputeBalances(*data2_, QDate(2019, 6, 1), &error));
    QCOMPARE(error, QString());
    QCOMPARE(exact(column(QStringLiteral("BalanceBill"), Student, Year)), exact(balances));
    QCOMPARE(exact(column(QStringLiteral("CurrentBill"), Student, Year)), exact(currents));

    // The source was reloaded and shows what the file holds.
    QCOMPARE(data2_->rowCount(), int(fees.size()));
    for (int row = 0; row < data2_->rowCount(); ++row) {
        QCOMPARE(exact(data2_->value(row, QStringLiteral("BalanceBill")).toDouble()),
                 exact(balances[row]));
        QCOMPARE(exact(data2_->value(row, QStringLiteral("CurrentBill")).toDouble()),
                 exact(currents[row]));
    }
}

void TestBalances::deletingTheMiddleBillCarriesTheFirstIntoTheThird()
{
    addBills(
        Student, Year,
        {{monthOf2019(6), 1000, 400}, {monthOf2019(7), 1000, 1000}, {monthOf2019(8), 1000, 0}});
    QVERIFY(recomputeBalances(*data2_, QDate(2019, 6, 1)));
    QCOMPARE(column(QStringLiteral("BalanceBill"), Student, Year), (QVector<double>{0, 600, 600}));

    QVERIFY(exec(QStringLiteral("DELETE FROM TableOfBill WHERE Months = ?"), {monthOf2019(7)}));
    QVERIFY(recomputeBalances(*data2_, QDate(2019, 6, 1)));
    QCOMPARE(column(QStringLiteral("BalanceBill"), Student, Year), (QVector<double>{0, 600}));
    QCOMPARE(column(QStringLiteral("CurrentBill"), Student, Year), (QVector<double>{1000, 1600}));
}

void TestBalances::centsStayExactOverManyMonths()
{
    // Summed as doubles, 0.1 + 0.2 is 0.30000000000000004 and the error grows month by month.
    QVector<Bill> bills;
    QVector<double> balances;
    QVector<double> currents;
    qint64 cents = 0;
    for (int month = 1; month <= 12; ++month) {
        const qint64 fee = month % 2 ? 10 : 20;
        bills.append({monthOf2019(month), fee / 100.0, 0});
        balances << cents / 100.0;
        cents += fee;
        currents << cents / 100.0;
    }
    addBills(Student, Year, bills);

    QVERIFY(recomputeBalances(*data2_, QDate(2019, 1, 1)));
    const QVector<double> stored = column(QStringLiteral("BalanceBill"), Student, Year);
    QCOMPARE(exact(stored), exact(balances));
    QCOMPARE(exact(column(QStringLiteral("CurrentBill"), Student, Year)), exact(currents));
    QCOMPARE(exact(stored[2]), QStringLiteral("0.29999999999999999"));  // the double of 0.30
    QVERIFY(stored[2] == 0.3);
}

void TestBalances::otherBillingsAreNeverTouched()
{
    const QString otherYear = QStringLiteral("YEAR 2020-2021");
    const QString otherStudent = QStringLiteral("000002");
    addBills(Student, Year, {{monthOf2019(6), 1000, 0}, {monthOf2019(7), 1000, 0}});
    addBills(Student, otherYear, {{monthOf2019(6), 500, 0}, {monthOf2019(7), 500, 0}}, 777);
    addBills(otherStudent, Year, {{monthOf2019(6), 800, 0}, {monthOf2019(7), 800, 0}}, 777);
    // Another section of the same student and year.
    QVERIFY(exec(QStringLiteral("INSERT INTO TableOfBill(IDNo, Months, AmountFee, BalanceBill, "
                                "CurrentBill, YearName, GradeName, SectionName) "
                                "VALUES (?, ?, 300, 777, 777, ?, ?, 'SECTION 2')"),
                 {Student, monthOf2019(6), Year, Grade}));

    QVERIFY(recomputeBalances(*data2_, QDate(2019, 6, 1)));
    QCOMPARE(column(QStringLiteral("CurrentBill"), Student, Year), (QVector<double>{1000, 2000}));
    QSqlQuery untouched(work_->db());
    QVERIFY(untouched.exec(
        QStringLiteral("SELECT count(*), min(BalanceBill), max(BalanceBill), min(CurrentBill), "
                       "max(CurrentBill) FROM TableOfBill WHERE NOT (IDNo = '000001' AND "
                       "YearName = 'YEAR 2019-2020' AND SectionName = 'SECTION 1')")));
    QVERIFY(untouched.next());
    QCOMPARE(untouched.value(0).toInt(), 5);
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(untouched.value(i).toDouble(), 777.0);
}

void TestBalances::anchorPicksTheFirstBillDueOnOrAfterIt_data()
{
    QTest::addColumn<QDate>("anchor");
    QTest::addColumn<int>("row");

    // Bills due 2019-06-05, 2019-07-05 at 15:30 and 2019-08-05.
    QTest::newRow("before the first") << QDate(2019, 1, 1) << 0;
    QTest::newRow("on the first's day") << QDate(2019, 6, 5) << 0;
    QTest::newRow("the day after the first") << QDate(2019, 6, 6) << 1;
    QTest::newRow("a bill due later on the anchor day counts") << QDate(2019, 7, 5) << 1;
    QTest::newRow("the last") << QDate(2019, 8, 5) << 2;
    QTest::newRow("after the last: the first") << QDate(2019, 8, 6) << 0;
    QTest::newRow("no anchor: the first") << QDate() << 0;
}

void TestBalances::anchorPicksTheFirstBillDueOnOrAfterIt()
{
    QFETCH(QDate, anchor);
    QFETCH(int, row);

    addBills(Student, Year,
             {{monthOf2019(6), 1000, 0},
              {QStringLiteral("2019-07-05 15:30:00"), 1000, 0},
              {monthOf2019(8), 1000, 0}});
    QVERIFY(recomputeBalances(*data2_, anchor));
    QCOMPARE(data2_->currentRow(), row);
}

void TestBalances::anEmptyBillingIsNoFailure()
{
    addBills(QStringLiteral("000002"), Year, {{monthOf2019(6), 1000, 0}}, 777);
    QString error = QStringLiteral("untouched");
    QVERIFY(recomputeBalances(*data2_, QDate(2019, 6, 1), &error));
    QCOMPARE(error, QString());
    QCOMPARE(data2_->rowCount(), 0);
    QCOMPARE(data2_->currentRow(), -1);
}

void TestBalances::aRefusedRowLeavesEveryBillAsItWas()
{
    addBills(Student, Year,
             {{monthOf2019(6), 1000, 0},
              {monthOf2019(7), 1000, 0},
              {monthOf2019(8), 1000, 0},
              {monthOf2019(9), 1000, 0}},
             777);
    // The file refuses the third bill's change, after the first two went through.
    QVERIFY(exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON TableOfBill "
                                "WHEN old.Months = '%1' BEGIN "
                                "SELECT RAISE(ABORT, 'bill is locked'); END")
                     .arg(monthOf2019(8))));

    QString error;
    QVERIFY(!recomputeBalances(*data2_, QDate(2019, 6, 1), &error));
    QVERIFY2(error.contains(QStringLiteral("bill is locked")), qPrintable(error));
    QCOMPARE(column(QStringLiteral("BalanceBill"), Student, Year),
             (QVector<double>{777, 777, 777, 777}));
    QCOMPARE(column(QStringLiteral("CurrentBill"), Student, Year),
             (QVector<double>{777, 777, 777, 777}));
    // The source still shows what the file holds.
    QCOMPARE(data2_->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        QCOMPARE(data2_->value(row, QStringLiteral("BalanceBill")).toDouble(), 777.0);

    // The connection is not left inside the failed transaction: the next call stores.
    QVERIFY(exec(QStringLiteral("DROP TRIGGER refuse")));
    QVERIFY2(recomputeBalances(*data2_, QDate(2019, 6, 1), &error), qPrintable(error));
    QCOMPARE(column(QStringLiteral("BalanceBill"), Student, Year),
             (QVector<double>{0, 1000, 2000, 3000}));
}

QTEST_GUILESS_MAIN(TestBalances)
#include "test_balances.moc"
