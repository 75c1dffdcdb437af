// The bills' writes and the balance chain that follows each of them, on a real file, without a
// window.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "engine_fixtures.h"

#include <memory>
#include "temp_database.h"

#include "billing/billing_service.h"
#include "billing/creator_rules.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/sql.h"
#include "data/transaction.h"

namespace {

// Two student IDs: the one whose billings are changed and one whose rows must stay as they are.
const QString Student = QStringLiteral("000001");
const QString Other = QStringLiteral("000002");
// The billing most cases change, given as ID, year, grade and section.
const BillingKey Main{Student, "YEAR 2023-2024", "GRADE 1", "SECTION 1"};

// Hour and minute default to 00:00, which is the time the bills' Months texts carry unless a case
// sets another.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

// Text form of Months and SMSDate in the table, e.g. "2024-01-05 00:00:00"; inserts and
// comparisons both go through it.
QString stored(const QDateTime& dt)
{
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Exact text of a double, so that 0.30000000000000004 never passes for 0.3.
QString exact(double value)
{
    // Seventeen significant digits are enough to tell any two doubles apart.
    return QString::number(value, 'g', 17);
}

// Turns expected cents into the text of the double nearest cents/100. A stored amount must be
// exactly that double to match, so a value that has drifted by summing doubles shows up as a
// difference.
QStringList exactCents(const QVector<qint64>& cents)
{
    QStringList texts;
    for (qint64 c : cents)
        texts << exact(static_cast<double>(c) / 100.0);
    return texts;
}

// One change of a table of cases; bills are named by their place in the fixture's billing.
enum class Kind { Fee, Payment, DueDate, Delete, Add };
// Only the fields a kind needs are set. bill indexes fixture_ (0 is January, 1 February, 2 March)
// and is -1 for Add. cents is used by Fee and Payment, and when by DueDate and Add.
struct Step {
    Kind kind;
    int bill = -1;
    qint64 cents = 0;
    QDateTime when;
};
Step fee(int bill, qint64 cents)
{
    return {Kind::Fee, bill, cents, {}};
}
Step pay(int bill, qint64 cents)
{
    return {Kind::Payment, bill, cents, {}};
}
Step move(int bill, const QDateTime& due)
{
    return {Kind::DueDate, bill, 0, due};
}
Step drop(int bill)
{
    return {Kind::Delete, bill, 0, {}};
}
Step add(const QDateTime& due)
{
    return {Kind::Add, -1, 0, due};
}

// What a billing holds, in due order.
struct Chain {
    // Months texts in due order, and balances and currents as exact() texts, so two chains compare
    // as plain string lists.
    QStringList months;
    QStringList balances;
    QStringList currents;
};

}  // namespace

// Lets a list of Steps be a QTest column for the case tables below.
Q_DECLARE_METATYPE(QVector<Step>)

class TestBillingService : public QObject {
    Q_OBJECT
private slots:
    // Each test function and each data row gets a new temporary database, so fixture_ is cleared
    // with it: its rowids belong to the old file.
    void init();
    // Clears the connection statements that the lock test sets, so later connections open without
    // them, then drops the file.
    void cleanup();

    void findExisting_data();
    void findExisting();
    void createWritesOneBillPerDueDate();
    void balanceChainAfterEachChange_data();
    void balanceChainAfterEachChange();
    void addDueDateTakesOverTheLastBillInDueOrder();
    void addDueDateToABillingWithoutBills();
    void changeReminderMovesOnlyTheReminder();
    void recomputeRewritesEveryBillOfTheBillingOnly();
    void recomputeOfStoredAmounts_data();
    void recomputeOfStoredAmounts();
    void deletePeriodTakesOnlyThatBilling();
    void aMissingBillThrows_data();
    void aMissingBillThrows();
    void refusedChangeKeepsNothing_data();
    void refusedChangeKeepsNothing();
    void aFileLockedByAnotherConnectionRefusesTheChange();
    void aCallJoinsTheCallersChange();
    void hostileTextsAreStoredAsData();

private:
    // Valid only between init() and cleanup(), while file_ exists.
    QSqlDatabase& db() { return file_->db(); }
    // Returns the new rowid. stale (777 by default) is written to both BalanceBill and
    // CurrentBill, so a chain the service did not rewrite shows up in the compare.
    qint64 insertBill(const BillingKey& key, const QDateTime& due, double fee, double paid = 0,
                      double stale = 777);
    // The fixture's billing: January to March 2024, 1,000.00 each, with a stale chain; and
    // bills of the student's other period and of another student, also stale.
    void addFixtureBillings();
    // The billing's rows in the order the chain is computed, with amounts as exact texts.
    Chain chainOf(const BillingKey& key);
    // Every row of the file but those of the given billing, column for column.
    QStringList rowsOutside(const BillingKey& key);
    // The key matches no row, so every row of the file comes back.
    QStringList allRows() { return rowsOutside({"none", "none", "none", "none"}); }
    // Runs one Step against the service, turning the fixture index into its rowid.
    void apply(BillingService& bills, const Step& step);

    // Owned per test: created in init(), released in cleanup().
    std::unique_ptr<TempDatabase> file_;
    // Rowids of Main's January, February and March bills, in that order; filled only by
    // addFixtureBillings().
    QVector<qint64> fixture_;
};

void TestBillingService::init()
{
    file_ = std::make_unique<TempDatabase>();
    QVERIFY(file_->isReady());
    fixture_.clear();
}

void TestBillingService::cleanup()
{
    database::setConnectionStatementsForTests({});
    file_.reset();
}

qint64 TestBillingService::insertBill(const BillingKey& key, const QDateTime& due, double fee,
                                      double paid, double stale)
{
    // The reminder (SMSDate) is set to 09:00 on the due day, as the service writes it. The period
    // texts are stored exactly as given, so cases can plant older mixed-case rows.
    return engine_fixtures::insertedRow(
        db(),
        QStringLiteral("INSERT INTO TableOfBill(IDNo, Months, AmountFee, SMSDate, "
                       "BalanceBill, CurrentBill, PaidAmount, YearName, GradeName, "
                       "SectionName) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {key.idNo, stored(due), fee, stored(QDateTime(due.date(), QTime(9, 0))), stale, stale, paid,
         key.year, key.grade, key.section});
}

void TestBillingService::addFixtureBillings()
{
    // Three 1,000.00 bills due on the 5th of January to March; their rowids go to fixture_ so that
    // Steps can name them 0 to 2.
    for (int month = 1; month <= 3; ++month)
        fixture_ << insertBill(Main, at(2024, month, 5), 1000);
    // Same student, year and section but another grade, so this is a separate billing that no
    // change of Main may touch.
    insertBill({Student, Main.year, "GRADE 2", Main.section}, at(2024, 1, 5), 2000);
    // Another student with Main's period texts; also out of reach of any change to Main.
    insertBill({Other, Main.year, Main.grade, Main.section}, at(2024, 1, 5), 3000);
}

Chain TestBillingService::chainOf(const BillingKey& key)
{
    // Period texts are compared upper-cased on both sides, so mixed-case rows belong to the
    // billing. Bills due at the same moment are ordered by reminder, then by rowid, which is their
    // order of entry.
    QSqlQuery q =
        sql::run(db(),
                 QStringLiteral("SELECT Months, BalanceBill, CurrentBill FROM TableOfBill "
                                "WHERE IDNo = ? AND upper(YearName) = ? "
                                "AND upper(GradeName) = ? AND upper(SectionName) = ? "
                                "ORDER BY Months, SMSDate, rowid"),
                 {key.idNo, key.year.toUpper(), key.grade.toUpper(), key.section.toUpper()});
    Chain chain;
    while (q.next()) {
        chain.months << q.value(0).toString();
        chain.balances << exact(q.value(1).toDouble());
        chain.currents << exact(q.value(2).toDouble());
    }
    return chain;
}

QStringList TestBillingService::rowsOutside(const BillingKey& key)
{
    // Selects the rowid first, then every column. Doubles go through exact() so that any change to
    // an amount, even in the last digit, breaks the equality with an earlier snapshot.
    QSqlQuery q =
        sql::run(db(),
                 QStringLiteral("SELECT rowid, * FROM TableOfBill WHERE NOT (IDNo = ? "
                                "AND upper(YearName) = ? AND upper(GradeName) = ? "
                                "AND upper(SectionName) = ?) ORDER BY rowid"),
                 {key.idNo, key.year.toUpper(), key.grade.toUpper(), key.section.toUpper()});
    QStringList rows;
    while (q.next()) {
        QStringList columns;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            columns << (v.typeId() == QMetaType::Double ? exact(v.toDouble()) : v.toString());
        }
        rows << columns.join('|');
    }
    return rows;
}

void TestBillingService::apply(BillingService& bills, const Step& step)
{
    // An Add step has no bill, so its id of 0 is not used.
    const qint64 id = step.bill >= 0 ? fixture_.at(step.bill) : 0;
    switch (step.kind) {
        case Kind::Fee:
            bills.changeFee(id, Money::cents(step.cents));
            break;
        case Kind::Payment:
            bills.changePayment(id, Money::cents(step.cents));
            break;
        case Kind::DueDate:
            bills.changeDueDate(id, step.when);
            break;
        case Kind::Delete:
            bills.deleteBill(id);
            break;
        case Kind::Add:
            bills.addDueDate(Main, step.when);
            break;
    }
}

// found holds the grade and section of the expected billing, or is empty when none should be
// found.
void TestBillingService::findExisting_data()
{
    QTest::addColumn<QString>("idNo");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QStringList>("found");  // grade and section; empty for none
    // Two billings share the student and year. The expected one is GRADE 2 SECTION 4, inserted
    // first even though its bill is due later, in March 2024 against September 2023.
    QTest::newRow("first entered, not first due")
        << Student << "YEAR 2023-2024" << QStringList{"GRADE 2", "SECTION 4"};
    // The year is matched without regard to case.
    QTest::newRow("year in another case")
        << Student << "year 2023-2024" << QStringList{"GRADE 2", "SECTION 4"};
    QTest::newRow("another year of the student")
        << Student << "YEAR 2022-2023" << QStringList{"GRADE 1", "SECTION 1"};
    QTest::newRow("year without billing") << Student << "YEAR 2024-2025" << QStringList{};
    QTest::newRow("another student's year") << Other << "YEAR 2023-2024" << QStringList{};
}

void TestBillingService::findExisting()
{
    QFETCH(QString, idNo);
    QFETCH(QString, year);
    QFETCH(QStringList, found);
    insertBill({Student, "YEAR 2023-2024", "GRADE 2", "SECTION 4"}, at(2024, 3, 5), 1000);
    insertBill({Student, "YEAR 2023-2024", "GRADE 1", "SECTION 3"}, at(2023, 9, 5), 1000);
    insertBill({Student, "YEAR 2022-2023", "GRADE 1", "SECTION 1"}, at(2022, 9, 5), 1000);
    insertBill({Other, "YEAR 2022-2023", "GRADE 1", "SECTION 1"}, at(2022, 9, 5), 1000);

    // Bills are inserted per row before the lookup, so each data row sees the same four bills.
    const std::optional<BillingKey> existing = BillingService(db()).findExisting(idNo, year);
    QCOMPARE(existing.has_value(), !found.isEmpty());
    if (existing) {
        QCOMPARE(existing->idNo, idNo);
        // Upper-cased because the year may come back in the case of the query or the case of the
        // stored row.
        QCOMPARE(existing->year.toUpper(), year.toUpper());
        QCOMPARE((QStringList{existing->grade, existing->section}), found);
    }
}

// Checks one bill per due date, in rowid order. Each bill has its Months at midnight, its reminder
// at 09:00 the same day, the given fee, zero paid, zero SMS count and the period texts. The chain
// is computed from the first due date on, and no other row changes.
void TestBillingService::createWritesOneBillPerDueDate()
{
    addFixtureBillings();
    const QStringList before = allRows();
    const BillingKey key{Student, "YEAR 2024-2025", "GRADE 2", "SECTION 3"};
    BillingService(db()).create(key, Money::cents(123456),
                                billing::billingDueDates(QDate(2024, 1, 31), 3));

    QSqlQuery q =
        sql::run(db(),
                 QStringLiteral("SELECT Months, SMSDate, AmountFee, PaidAmount, SMSCount, "
                                "YearName, GradeName, SectionName FROM TableOfBill "
                                "WHERE YearName = ? ORDER BY rowid"),
                 {key.year});
    QStringList rows;
    while (q.next()) {
        rows << QStringList{q.value(0).toString(),        q.value(1).toString(),
                            exact(q.value(2).toDouble()), q.value(3).toString(),
                            q.value(4).toString(),        q.value(5).toString(),
                            q.value(6).toString(),        q.value(7).toString()}
                    .join('|');
    }
    // The columns after the two dates, which are the same for every new bill.
    const QString rest =
        "|" + exactCents({123456}).first() + "|0|0|YEAR 2024-2025|GRADE 2|SECTION 3";
    QCOMPARE(rows, (QStringList{"2024-01-31 00:00:00|2024-01-31 09:00:00" + rest,
                                "2024-02-29 00:00:00|2024-02-29 09:00:00" + rest,
                                "2024-03-31 00:00:00|2024-03-31 09:00:00" + rest}));
    const Chain chain = chainOf(key);
    // With 1,234.56 per bill and nothing paid, the balances run 0, 1,234.56, 2,469.12 and the
    // currents add the bill's own fee: 1,234.56, 2,469.12, 3,703.68.
    QCOMPARE(chain.balances, exactCents({0, 123456, 246912}));
    QCOMPARE(chain.currents, exactCents({123456, 246912, 370368}));
    QCOMPARE(rowsOutside(key), before);
}

// The chain rule the rows follow: the first balance is 0, each later balance is the previous
// current minus the previous payment, and each current is the balance plus the bill's fee. For
// example, paying 1,000 and then 500 gives balances 0, 1000-1000=0, 1000-500=500.
void TestBillingService::balanceChainAfterEachChange_data()
{
    QTest::addColumn<QVector<Step>>("steps");
    QTest::addColumn<QStringList>("months");
    QTest::addColumn<QVector<qint64>>("balances");
    QTest::addColumn<QVector<qint64>>("currents");
    const QString jan = "2024-01-05 00:00:00";
    const QString feb = "2024-02-05 00:00:00";
    const QString mar = "2024-03-05 00:00:00";

    // With no steps, the row checks that recompute alone replaces the stale 777s.
    QTest::newRow("no change but the recompute")
        << QVector<Step>{} << QStringList{jan, feb, mar} << QVector<qint64>{0, 100000, 200000}
        << QVector<qint64>{100000, 200000, 300000};
    QTest::newRow("payments 1000, 500, 0")
        << QVector<Step>{pay(0, 100000), pay(1, 50000), pay(2, 0)} << QStringList{jan, feb, mar}
        << QVector<qint64>{0, 0, 50000} << QVector<qint64>{100000, 100000, 150000};
    // Paying 1,500 on a 1,000 bill leaves February at 1000-1500 = -500, and the negative balance
    // is kept.
    QTest::newRow("overpaid bill carries a negative balance")
        << QVector<Step>{pay(0, 150000)} << QStringList{jan, feb, mar}
        << QVector<qint64>{0, -50000, 50000} << QVector<qint64>{100000, 50000, 150000};
    QTest::newRow("fee of the middle bill")
        << QVector<Step>{fee(1, 150050)} << QStringList{jan, feb, mar}
        << QVector<qint64>{0, 100000, 250050} << QVector<qint64>{100000, 250050, 350050};
    // Fees of 0.10, 0.20 and 0.70 must total exactly 1.00.
    QTest::newRow("cents add up exactly")
        << QVector<Step>{fee(0, 10), fee(1, 20), fee(2, 70)} << QStringList{jan, feb, mar}
        << QVector<qint64>{0, 10, 30} << QVector<qint64>{10, 30, 100};
    // Moving January's bill to April 5 15:30 puts it last, and its 400 payment then affects no
    // later bill.
    QTest::newRow("paid bill moved to the end")
        << QVector<Step>{pay(0, 40000), move(0, at(2024, 4, 5, 15, 30))}
        << QStringList{feb, mar, "2024-04-05 15:30:00"} << QVector<qint64>{0, 100000, 200000}
        << QVector<qint64>{100000, 200000, 300000};
    // With February gone, March's balance comes from January: 1000-400 = 600.
    QTest::newRow("middle bill deleted")
        << QVector<Step>{pay(0, 40000), drop(1)} << QStringList{jan, mar}
        << QVector<qint64>{0, 60000} << QVector<qint64>{100000, 160000};
    // The added April bill takes March's 1,000 fee. Its balance is March's current minus March's
    // 1,000 payment: 3000-1000 = 2000.
    QTest::newRow("due date added after the last")
        << QVector<Step>{pay(2, 100000), add(at(2024, 4, 5))}
        << QStringList{jan, feb, mar, "2024-04-05 00:00:00"}
        << QVector<qint64>{0, 100000, 200000, 200000}
        << QVector<qint64>{100000, 200000, 300000, 300000};
    // A bill due before all the others starts the chain at 0, and every later balance moves up by
    // its 1,000 fee.
    QTest::newRow("due date added before all") << QVector<Step>{add(at(2023, 12, 5, 10, 30))}
                                               << QStringList{"2023-12-05 10:30:00", jan, feb, mar}
                                               << QVector<qint64>{0, 100000, 200000, 300000}
                                               << QVector<qint64>{100000, 200000, 300000, 400000};
}

// The snapshot of the other rows is taken before any change. Each step's own recompute must then
// leave exactly the expected chain and nothing changed outside Main.
void TestBillingService::balanceChainAfterEachChange()
{
    QFETCH(QVector<Step>, steps);
    QFETCH(QStringList, months);
    QFETCH(QVector<qint64>, balances);
    QFETCH(QVector<qint64>, currents);
    addFixtureBillings();
    const QStringList others = rowsOutside(Main);

    BillingService bills(db());
    // Only the row with no steps calls recompute directly; in the others it runs inside each
    // change.
    if (steps.isEmpty())
        bills.recompute(Main);
    for (const Step& step : steps)
        apply(bills, step);

    const Chain chain = chainOf(Main);
    QCOMPARE(chain.months, months);
    QCOMPARE(chain.balances, exactCents(balances));
    QCOMPARE(chain.currents, exactCents(currents));
    QCOMPARE(rowsOutside(Main), others);
}

// Checks that the new bill copies its fee and period texts from the bill last in due order
// (March), not from the one entered last (January). The texts keep their stored mixed case, while
// paid and SMS count start at 0. Chain: January 0/1000, March 1000/4000 with 500 paid, new bill
// 4000-500 = 3500 and 3500+3000 = 6500.
void TestBillingService::addDueDateTakesOverTheLastBillInDueOrder()
{
    // The billing's texts as an older file may hold them; the last bill by due date was
    // entered first.
    const qint64 march =
        insertBill({Student, "Year 2023-2024", "grade 1", "Section 1"}, at(2024, 3, 5), 3000);
    insertBill(Main, at(2024, 1, 5), 1000);
    sql::run(db(), "UPDATE TableOfBill SET SMSCount = 2, PaidAmount = 500 WHERE rowid = ?",
             {march});

    const qint64 id = BillingService(db()).addDueDate(Main, at(2024, 4, 30, 16, 45));
    QSqlQuery q = sql::run(db(),
                           QStringLiteral("SELECT IDNo, Months, SMSDate, AmountFee, PaidAmount, "
                                          "SMSCount, YearName, GradeName, SectionName, "
                                          "BalanceBill, CurrentBill FROM TableOfBill "
                                          "WHERE rowid = ?"),
                           {id});
    QVERIFY(q.next());
    QStringList columns;
    // Reads the eleven columns of the query above, in order.
    for (int i = 0; i < 11; ++i)
        columns << q.value(i).toString();
    QCOMPARE(columns,
             (QStringList{Student, "2024-04-30 16:45:00", "2024-04-30 09:00:00", "3000", "0", "0",
                          "Year 2023-2024", "grade 1", "Section 1", "3500", "6500"}));
}

// With no bill of its own to copy from, the new bill gets a zero fee, so balance and current are
// both 0. The other grade's bill of the same student is not used.
void TestBillingService::addDueDateToABillingWithoutBills()
{
    insertBill({Student, Main.year, "GRADE 2", Main.section}, at(2024, 1, 5), 2000);
    const QStringList before = allRows();
    const qint64 id = BillingService(db()).addDueDate(Main, at(2024, 6, 1));
    QVERIFY(id > 0);
    const Chain chain = chainOf(Main);
    QCOMPARE(chain.months, QStringList{"2024-06-01 00:00:00"});
    QCOMPARE(chain.balances, exactCents({0}));
    QCOMPARE(chain.currents, exactCents({0}));
    QCOMPARE(rowsOutside(Main), before);
}

// changeReminder must rewrite only the SMSDate of one bill. expected[1] is February's row because
// allRows orders by rowid and February was inserted second.
void TestBillingService::changeReminderMovesOnlyTheReminder()
{
    addFixtureBillings();
    const QStringList before = allRows();
    BillingService(db()).changeReminder(fixture_[1], at(2024, 2, 10, 14, 30));
    QStringList expected = before;
    expected[1].replace("2024-02-05 09:00:00", "2024-02-10 14:30:00");
    // Guards that the replace really changed the text, so the final compare cannot pass on an
    // unchanged row.
    QVERIFY(expected[1] != before[1]);
    QCOMPARE(allRows(), expected);
}

// Rows entered out of due order: January (500), then two February bills at the same moment. The
// one entered first (1,000, 300 paid) comes first. Balances are 0, 500, 500+1000-300 = 1200 and
// currents 500, 1500, 3200. The SECTION 2 row is left alone.
void TestBillingService::recomputeRewritesEveryBillOfTheBillingOnly()
{
    // Older rows: period texts in other cases, and two bills alike in both dates, whose order
    // of entry decides.
    insertBill({Student, "year 2023-2024", "Grade 1", "section 1"}, at(2024, 2, 5), 1000, 300);
    insertBill(Main, at(2024, 1, 5), 500, 0);
    insertBill(Main, at(2024, 2, 5), 2000, 0);
    insertBill({Student, Main.year, Main.grade, "SECTION 2"}, at(2024, 1, 5), 4000);
    const QStringList others = rowsOutside(Main);

    BillingService(db()).recompute(Main);
    const Chain chain = chainOf(Main);
    QCOMPARE(chain.balances, exactCents({0, 50000, 120000}));
    QCOMPARE(chain.currents, exactCents({50000, 150000, 320000}));
    QCOMPARE(rowsOutside(Main), others);
}

// Fees and payments are stored as doubles, and the expected chain is in cents.
void TestBillingService::recomputeOfStoredAmounts_data()
{
    QTest::addColumn<QVector<double>>("fees");  // as an older file may hold them
    QTest::addColumn<QVector<double>>("paid");
    QTest::addColumn<QVector<qint64>>("balances");
    QTest::addColumn<QVector<qint64>>("currents");

    // A lone bill has no later bill to carry its payment, so its balance stays 0 however much was
    // paid.
    QTest::newRow("single bill, whatever its payment")
        << QVector<double>{2500.5} << QVector<double>{99999} << QVector<qint64>{0}
        << QVector<qint64>{250050};
    // A 0.125 fee is carried as 13 cents and a 0.004 payment as 0, so the second bill's balance is
    // 13 and its current 1,000.13.
    QTest::newRow("amounts off the cent are carried rounded")
        << QVector<double>{0.125, 1000} << QVector<double>{0, 0.004} << QVector<qint64>{0, 13}
        << QVector<qint64>{13, 100013};
    // Summed as doubles, 0.1 + 0.2 is 0.30000000000000004 and the error grows month by month.
    QVector<double> fees;
    QVector<qint64> balances;
    QVector<qint64> currents;
    qint64 cents = 0;
    // Fees alternate 0.10 in odd months and 0.20 in even months. The expected balance is the
    // running total before the bill's fee is added, and the current is the total after it, ending
    // at 180 cents.
    for (int month = 1; month <= 12; ++month) {
        const qint64 fee = month % 2 ? 10 : 20;
        fees << fee / 100.0;
        balances << cents;
        cents += fee;
        currents << cents;
    }
    QTest::newRow("cents stay exact over a year")
        << fees << QVector<double>(12, 0.0) << balances << currents;
    // Recompute of a billing with no rows must succeed and change nothing else.
    QTest::newRow("a billing without bills")
        << QVector<double>{} << QVector<double>{} << QVector<qint64>{} << QVector<qint64>{};
}

void TestBillingService::recomputeOfStoredAmounts()
{
    QFETCH(QVector<double>, fees);
    QFETCH(QVector<double>, paid);
    QFETCH(QVector<qint64>, balances);
    QFETCH(QVector<qint64>, currents);
    for (int i = 0; i < fees.size(); ++i)
        insertBill(Main, at(2023, 6, 5).addMonths(i), fees[i], paid[i]);
    // A bill of another billing must survive the recompute unchanged.
    insertBill({Student, Main.year, "GRADE 2", Main.section}, at(2024, 1, 5), 2000);
    const QStringList others = rowsOutside(Main);

    BillingService(db()).recompute(Main);
    const Chain chain = chainOf(Main);
    QCOMPARE(chain.balances, exactCents(balances));
    QCOMPARE(chain.currents, exactCents(currents));
    QCOMPARE(rowsOutside(Main), others);
}

// The key is given in other cases, yet all of Main's rows go. The same student's 2022-2023 row and
// the rows of the fixture's other billings remain.
void TestBillingService::deletePeriodTakesOnlyThatBilling()
{
    addFixtureBillings();
    insertBill({Student, "YEAR 2022-2023", Main.grade, Main.section}, at(2023, 1, 5), 900);
    const QStringList others = rowsOutside(Main);
    BillingService(db()).deletePeriod({Student, "year 2023-2024", "Grade 1", "section 1"});
    QCOMPARE(chainOf(Main).months, QStringList{});
    // The snapshot was taken outside Main, so equality means exactly Main's rows were removed.
    QCOMPARE(allRows(), others);
}

void TestBillingService::aMissingBillThrows_data()
{
    QTest::addColumn<int>("call");
    QTest::newRow("due date") << 0;
    QTest::newRow("fee") << 1;
    QTest::newRow("payment") << 2;
    QTest::newRow("delete") << 3;
    QTest::newRow("reminder") << 4;
    QTest::newRow("billing of") << 5;
}

// February's bill is deleted first. Each call on its rowid must throw a DataError with a message
// and leave every row as it was. QFAIL is reached only when no exception comes.
void TestBillingService::aMissingBillThrows()
{
    QFETCH(int, call);
    addFixtureBillings();
    BillingService(db()).deleteBill(fixture_[1]);
    const QStringList before = allRows();
    BillingService bills(db());
    const qint64 gone = fixture_[1];
    try {
        switch (call) {
            case 0:
                bills.changeDueDate(gone, at(2024, 5, 5));
                break;
            case 1:
                bills.changeFee(gone, Money::cents(1));
                break;
            case 2:
                bills.changePayment(gone, Money::cents(1));
                break;
            case 3:
                bills.deleteBill(gone);
                break;
            case 4:
                bills.changeReminder(gone, at(2024, 5, 5));
                break;
            default:
                bills.billingOf(gone);
                break;
        }
        QFAIL("no error for a bill that is gone");
    } catch (const DataError& error) {
        QVERIFY(!error.text().isEmpty());
    }
    QCOMPARE(allRows(), before);
}

// trigger is the condition given to the refusal. steps are the changes to try. other names a call
// outside the steps (create, period or recompute), or is empty.
void TestBillingService::refusedChangeKeepsNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QVector<Step>>("steps");
    QTest::addColumn<QString>("other");  // a call outside the table of steps
    // The change itself goes in; the recomputation that follows is refused at the March bill,
    // after the bills before it were rewritten.
    const QString chainRefused =
        "BEFORE UPDATE OF BalanceBill ON TableOfBill WHEN old.Months = '2024-03-05 00:00:00'";
    QTest::newRow("fee") << chainRefused << QVector<Step>{fee(0, 5000)} << "";
    QTest::newRow("payment") << chainRefused << QVector<Step>{pay(0, 5000)} << "";
    QTest::newRow("due date") << chainRefused << QVector<Step>{move(0, at(2024, 6, 5))} << "";
    QTest::newRow("delete") << chainRefused << QVector<Step>{drop(0)} << "";
    QTest::newRow("add") << chainRefused << QVector<Step>{add(at(2024, 4, 5))} << "";
    QTest::newRow("create, chain refused") << chainRefused << QVector<Step>{} << "create";
    // Refuses the insert of the third due date after the first two went in, so the create must
    // drop all three.
    QTest::newRow("create, third bill refused")
        << "BEFORE INSERT ON TableOfBill WHEN new.Months = '2024-03-05 00:00:00'" << QVector<Step>{}
        << "create";
    QTest::newRow("recompute alone") << chainRefused << QVector<Step>{} << "recompute";
    // Refuses the delete of March after January and February were deleted.
    QTest::newRow("period, last bill refused")
        << "BEFORE DELETE ON TableOfBill WHEN old.Months = '2024-03-05 00:00:00'" << QVector<Step>{}
        << "period";
}

// Each refused call must throw with the refusal's text and leave the file equal to the snapshot.
// The partial writes made before the refusal must be gone.
void TestBillingService::refusedChangeKeepsNothing()
{
    QFETCH(QString, trigger);
    QFETCH(QVector<Step>, steps);
    QFETCH(QString, other);
    addFixtureBillings();
    const QStringList before = allRows();
    // Installs the refusal named "refuse" with this row's condition and error text; allowWrites
    // removes it by name.
    engine_fixtures::refuseWrites(db(), QStringLiteral("refuse"), trigger,
                                  QStringLiteral("the file said no"));

    BillingService bills(db());
    // Captured by reference so the same calls run once refused and once allowed.
    const auto act = [&] {
        for (const Step& step : steps)
            apply(bills, step);
        if (other == "create")
            bills.create({Student, Main.year, Main.grade, "SECTION 5"}, Money::cents(100),
                         billing::billingDueDates(QDate(2024, 1, 5), 3));
        else if (other == "period")
            bills.deletePeriod(Main);
        else if (other == "recompute")
            bills.recompute(Main);
    };
    try {
        act();
        QFAIL("the refusal did not throw");
    } catch (const DataError& error) {
        QVERIFY2(error.text().contains("the file said no"), qPrintable(error.text()));
    }
    QCOMPARE(allRows(), before);

    // Nothing was left open on the connection: once allowed, the same change is stored.
    engine_fixtures::allowWrites(db(), QStringLiteral("refuse"));
    // Runs on the same BillingService, so any state left over from the failed run would show here.
    act();
    QVERIFY(allRows() != before);
}

void TestBillingService::aFileLockedByAnotherConnectionRefusesTheChange()
{
    addFixtureBillings();
    const QStringList before = allRows();
    // No wait for the lock: the refusal is what is tested, not the patience.
    database::setConnectionStatementsForTests({engine_fixtures::lockWait(0)});
    // A second connection to the same file, standing for another user of the file.
    database::WorkConnection cashier(file_->path());
    QVERIFY(cashier.isOpen());
    BillingService bills(cashier.db());

    // The test's own connection holds the write lock, so the second connection's change must
    // throw, not wait.
    QVERIFY(engine_fixtures::holdWrites(db()));
    QVERIFY_THROWS_EXCEPTION(DataError, bills.changePayment(fixture_[0], Money::cents(25000)));
    // Ending the held transaction releases the lock for the retry below.
    QVERIFY(QSqlQuery(db()).exec(QStringLiteral("ROLLBACK")));
    QCOMPARE(allRows(), before);

    bills.changePayment(fixture_[0], Money::cents(25000));
    // January paid 250: February's balance becomes 1000-250 = 750 and March's 1750.
    QCOMPARE(chainOf(Main).balances, exactCents({0, 75000, 175000}));
}

// Calls made while the caller's Transaction is open become part of it. Their effect is visible
// inside, and it disappears when the outer transaction ends without a commit.
void TestBillingService::aCallJoinsTheCallersChange()
{
    addFixtureBillings();
    const QStringList before = allRows();
    BillingService bills(db());
    {
        Transaction outer(db());
        bills.changePayment(fixture_[0], Money::cents(25000));
        bills.deleteBill(fixture_[2]);
        // January paid 250 and March deleted leave two bills: 0 and 1000-250 = 750.
        QCOMPARE(chainOf(Main).balances, exactCents({0, 75000}));
        // Left uncommitted: the caller gave the whole change up.
    }
    QCOMPARE(allRows(), before);
}

// Texts containing quotes, semicolons and comment marks must be bound as values. They are stored
// and found back character for character, they match nothing when used as a search, and no other
// row is changed.
void TestBillingService::hostileTextsAreStoredAsData()
{
    addFixtureBillings();
    const QStringList before = allRows();
    const BillingKey hostile{"000001'; DELETE FROM TableOfBill; --", "YEAR 2023-2024' OR '1'='1",
                             "GRADE \"1\"", "SECTION 1); DROP TABLE TableOfBill; --"};
    BillingService bills(db());

    // Two due dates, January and February, at 1,000 each.
    bills.create(hostile, Money::cents(100000), billing::billingDueDates(QDate(2024, 1, 5), 2));
    const std::optional<BillingKey> found = bills.findExisting(hostile.idNo, hostile.year);
    QVERIFY(found.has_value());
    QCOMPARE((QStringList{found->idNo, found->year, found->grade, found->section}),
             (QStringList{hostile.idNo, hostile.year, hostile.grade, hostile.section}));
    // A year text shaped like a condition must not match the student's real billing.
    QVERIFY(!bills.findExisting(Student, "' OR '1'='1").has_value());

    const qint64 id = bills.addDueDate(hostile, at(2024, 3, 5));
    QCOMPARE(bills.billingOf(id).section, hostile.section);
    // The added March bill copies the 1,000 fee, so the currents run 1000, 2000, 3000.
    QCOMPARE(chainOf(hostile).currents, exactCents({100000, 200000, 300000}));

    bills.deletePeriod(hostile);
    // Deleting the period removes all three of its bills and leaves the file as it was before the
    // create.
    QCOMPARE(allRows(), before);
}

// Runs the tests under a core application with no GUI. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestBillingService)
#include "test_billing_service.moc"
