// The balance chain alone: what each bill carries in from the one before and what it comes
// to. The stored chain, as the billing service writes it after every change, is tested with
// the service.
#include "data/balances.h"

#include <QtTest>

class TestBalances : public QObject {
    Q_OBJECT

private slots:
    void chainInCents_data();
    void chainInCents();
};

// Amounts are in cents, one entry per bill in order. In "partly paid" the first bill of 100000 is
// paid in full, so the second carries in 0 and comes to 100000. Half of that is paid, so the third
// carries in 50000 and comes to 150000. An overpayment carries in as a negative balance, and a
// payment on the last bill shows nowhere.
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
    // Each row must give as many payments as fees, since paid is read at each fee's position.
    for (int i = 0; i < fees.size(); ++i)
        input.append({fees[i], paid[i]});
    const QVector<ChainOutput> chain = balanceChain(input);
    QVector<qint64> gotBalances;
    QVector<qint64> gotCurrents;
    for (const ChainOutput& out : chain) {
        gotBalances << out.balanceCents;
        gotCurrents << out.currentCents;
    }
    // QCOMPARE on the vectors also checks their sizes, so there must be one output per input, and
    // the empty row must give an empty chain.
    QCOMPARE(gotBalances, balances);
    QCOMPARE(gotCurrents, currents);
}

QTEST_GUILESS_MAIN(TestBalances)
#include "test_balances.moc"
