// Several cashiers' windows on one database at once: saves and payments from connections of
// their own at the same moment, the same bill changed in two windows, the one sending window,
// and a window's process killed in the middle of a payment. What needs a second window at the
// same moment runs on the test server only; the check that a bill is still as it was shown runs
// on both engines.
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <functional>
#include <memory>

#include "billing/billing_service.h"
#include "books_check.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/database_settings.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "https_gateway.h"
#include "paperwork/payment_journal.h"
#include "paying_window.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/formats.h"
#include "second_window.h"
#include "sms/automatic_sender.h"
#include "sms/reminder_service.h"
#include "sms_window.h"
#include "students/student_register.h"
#include "temp_database.h"
#include "window_fixture.h"

#define NEED_SERVER()           \
    if (!test_server::active()) \
    QSKIP("needs several connections at once: runs on the test server")

namespace {

const QString Year = QStringLiteral("YEAR 2024-2025");
const QDate FirstDue(2024, 7, 15);

StudentFields student(const QString& last, const QString& first)
{
    return {last,
            first,
            QStringLiteral("SANTOS"),
            QStringLiteral("PARENT"),
            QStringLiteral("09171234567"),
            QStringLiteral("MALE")};
}

BillingKey billingOf(const QString& idNo)
{
    return {idNo, Year, QStringLiteral("GRADE 1"), QStringLiteral("SECTION 1")};
}

QVector<QDate> months(int count)
{
    QVector<QDate> dates;
    for (int k = 0; k < count; ++k)
        dates << formats::addMonths(FirstDue, k);
    return dates;
}

// The bills' row ids in due order.
QVector<qint64> billIds(const QSqlDatabase& db)
{
    QVector<qint64> ids;
    QSqlQuery q = sql::run(db, QStringLiteral("SELECT rowid FROM TableOfBill ORDER BY Months"));
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// The bill as a window shows it now.
BillAsShown shown(const QSqlDatabase& db, qint64 billId)
{
    QSqlQuery q = sql::run(db,
                           QStringLiteral("SELECT Months, AmountFee, BalanceBill, CurrentBill, "
                                          "PaidAmount, SMSDate FROM TableOfBill WHERE rowid = ?"),
                           {billId});
    if (!q.next())
        return {};
    return {billId, q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5)};
}

QStringList storedBills(const QSqlDatabase& db)
{
    QSqlQuery q = sql::run(db, QStringLiteral("SELECT Months, AmountFee, BalanceBill, CurrentBill, "
                                              "PaidAmount, SMSDate, SMSCount FROM TableOfBill "
                                              "ORDER BY rowid"));
    QStringList rows;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < 7; ++i)
            fields << q.value(i).toString();
        rows << fields.join(QLatin1Char('|'));
    }
    return rows;
}

// Work of another window: a thread of its own with a connection of its own, as another
// computer would run it. The error it met, if any, is kept.
class OtherWindow {
public:
    OtherWindow(const QString& address, std::function<void(const QSqlDatabase&)> work)
        : thread_(QThread::create([this, address, work = std::move(work)] {
              database::WorkConnection connection(address);
              if (!connection.isOpen()) {
                  error = connection.errorText();
                  return;
              }
              try {
                  work(connection.db());
              } catch (const DataError& e) {
                  error = e.text();
              }
          }))
    {
        thread_->start();
    }
    ~OtherWindow() { thread_->wait(); }

    bool finish(int milliseconds = 30000) { return thread_->wait(milliseconds); }
    bool isFinished() const { return thread_->isFinished(); }

    QString error;

private:
    std::unique_ptr<QThread> thread_;
};

// Waits until the other window has either finished or waits for a lock of the database
// (on how long, the other window's timing decides); true when it waits.
bool waitsForALock(const QSqlDatabase& db, const OtherWindow& other)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000 && !other.isFinished()) {
        const int waiting = sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                                           "WHERE datname = current_database() "
                                                           "AND wait_event_type = 'Lock'"))
                                .toInt();
        if (waiting > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

}  // namespace

class TestServerConcurrency : public QObject {
    Q_OBJECT
private slots:
    void changesAtTheSameMomentTakeTurns_data();
    void changesAtTheSameMomentTakeTurns();
    void paymentsAtOnceGetConsecutiveReceipts();
    void studentDeletedDuringAPaymentTakesThatPaymentBack();
    void twoSendersPostEachReminderOnce();
    void windowKilledDuringAPaymentLeavesNoHalfPayment();

    // On both engines.
    void billChangedSinceShownIsRefused_data();
    void billChangedSinceShownIsRefused();
    void gridToldOfAnotherCashiersChangeShowsTheirValues();
    void reminderCountOfAnotherSenderIsKept_data();
    void reminderCountOfAnotherSenderIsKept();
    void listWritesOnlyOverTheValuesItShows_data();
    void listWritesOnlyOverTheValuesItShows();
};

// One window's change is stored but not yet committed while another window makes its own
// change: the second waits for the first, then sees what it stored.
using Step = std::function<QString(const QSqlDatabase&)>;
Q_DECLARE_METATYPE(Step)

void TestServerConcurrency::changesAtTheSameMomentTakeTurns_data()
{
    QTest::addColumn<Step>("first");
    QTest::addColumn<Step>("second");
    QTest::addColumn<QString>("firstGot");
    QTest::addColumn<QString>("secondGot");
    QTest::addColumn<QString>("count");  // a count after both
    QTest::addColumn<int>("counted");

    const auto add = [](const QString& last, const QString& first) {
        return Step([last, first](const QSqlDatabase& db) {
            const auto saved = StudentRegister(db).add(student(last, first));
            return saved.outcome == StudentRegister::Outcome::Saved ? saved.idNo
                                                                    : QStringLiteral("refused");
        });
    };
    const auto createBilling = [](int count) {
        return Step([count](const QSqlDatabase& db) {
            const auto existing = BillingService(db).createUnlessExisting(
                billingOf(QStringLiteral("000001")), Money::cents(100000), months(count));
            return existing ? QStringLiteral("existed") : QStringLiteral("created");
        });
    };

    QTest::newRow("two new students get two numbers")
        << add("DELA CRUZ", "JUAN") << add("REYES", "ANA") << "000001"
        << "000002"
        << "SELECT COUNT(DISTINCT IDNo) FROM StudentRecord" << 2;
    QTest::newRow("the same name saved twice is refused once")
        << add("DELA CRUZ", "JUAN") << add("dela cruz", "juan") << "000001"
        << "refused"
        << "SELECT COUNT(*) FROM StudentRecord" << 1;
    QTest::newRow("the same billing created twice is made once")
        << createBilling(3) << createBilling(5) << "created"
        << "existed"
        << "SELECT COUNT(*) FROM TableOfBill" << 3;
}

void TestServerConcurrency::changesAtTheSameMomentTakeTurns()
{
    NEED_SERVER();
    QFETCH(Step, first);
    QFETCH(Step, second);
    QFETCH(QString, firstGot);
    QFETCH(QString, secondGot);
    QFETCH(QString, count);
    QFETCH(int, counted);

    TempDatabase data;
    QVERIFY2(data.isReady(), qPrintable(data.creationError()));
    database::WorkConnection watcher(data.path());
    QString got;
    {
        Transaction held(data.db());
        QCOMPARE(first(data.db()), firstGot);
        OtherWindow other(data.path(), [&](const QSqlDatabase& db) { got = second(db); });
        QVERIFY2(waitsForALock(watcher.db(), other),
                 "the second window did not wait for the first one's change");
        held.commit();
        QVERIFY(other.finish());
        QCOMPARE(other.error, QString());
    }
    QCOMPARE(got, secondGot);
    QCOMPARE(sql::scalar(watcher.db(), count).toInt(), counted);
}

// Two cashiers take payments on bills of one billing as fast as they can: every payment gets
// its own receipt, the numbers follow each other, and the billing's balances add up.
void TestServerConcurrency::paymentsAtOnceGetConsecutiveReceipts()
{
    NEED_SERVER();
    TempDatabase data;
    QVERIFY2(data.isReady(), qPrintable(data.creationError()));
    BillingService(data.db()).create(billingOf(QStringLiteral("000001")), Money::cents(100000),
                                     months(2));
    const QVector<qint64> bills = billIds(data.db());
    QCOMPARE(bills.size(), 2);

    constexpr int Payments = 15;
    QVector<qint64> receipts[2];
    {
        std::unique_ptr<OtherWindow> cashiers[2];
        for (int c = 0; c < 2; ++c) {
            cashiers[c] = std::make_unique<OtherWindow>(
                data.path(), [&receipts, &bills, c](const QSqlDatabase& db) {
                    for (int k = 1; k <= Payments; ++k)
                        receipts[c]
                            << BillingService(db).changePayment(bills[c], Money::cents(k * 100));
                });
        }
        for (auto& cashier : cashiers) {
            QVERIFY(cashier->finish(120000));
            QCOMPARE(cashier->error, QString());
        }
    }

    QVector<qint64> all = receipts[0] + receipts[1];
    std::sort(all.begin(), all.end());
    QCOMPARE(all.size(), 2 * Payments);
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all[i], qint64(i + 1));
    for (const QVector<qint64>& own : receipts)
        QVERIFY(std::is_sorted(own.begin(), own.end()));
    QCOMPARE(sql::scalar(data.db(), QStringLiteral("SELECT COUNT(*) FROM PaymentJournal")).toInt(),
             2 * Payments);
    // Both bills hold their last payment, and the second bill's previous balance is what the
    // first one left: each recomputation saw the other cashier's payment.
    QSqlQuery q = sql::run(data.db(), QStringLiteral("SELECT PaidAmount, BalanceBill, CurrentBill "
                                                     "FROM TableOfBill ORDER BY Months"));
    QVERIFY(q.next());
    QCOMPARE(Money::fromStored(q.value(0)), Money::cents(Payments * 100));
    QVERIFY(q.next());
    QCOMPARE(Money::fromStored(q.value(0)), Money::cents(Payments * 100));
    QCOMPARE(Money::fromStored(q.value(1)), Money::cents(100000 - Payments * 100));
    QCOMPARE(Money::fromStored(q.value(2)), Money::cents(200000 - Payments * 100));
}

// A student deleted in one window while another window's payment on one of their bills is not
// yet committed: the delete waits for the payment and takes it back too, so the journal still
// adds up to the bills.
void TestServerConcurrency::studentDeletedDuringAPaymentTakesThatPaymentBack()
{
    NEED_SERVER();
    TempDatabase data;
    QVERIFY2(data.isReady(), qPrintable(data.creationError()));
    const QString juan = StudentRegister(data.db()).add(student("DELA CRUZ", "JUAN")).idNo;
    BillingService(data.db()).create(billingOf(juan), Money::cents(100000), months(2));
    const QVector<qint64> bills = billIds(data.db());
    database::WorkConnection watcher(data.path());
    {
        Transaction held(data.db());
        QCOMPARE(BillingService(data.db()).changePayment(bills[0], Money::cents(40000)), 1);
        OtherWindow other(data.path(),
                          [juan](const QSqlDatabase& db) { StudentRegister(db).remove(juan); });
        QVERIFY2(waitsForALock(watcher.db(), other), "the delete did not wait for the payment");
        held.commit();
        QVERIFY(other.finish());
        QCOMPARE(other.error, QString());
    }
    QCOMPARE(sql::scalar(watcher.db(), QStringLiteral("SELECT COUNT(*) FROM TableOfBill")).toInt(),
             0);
    QCOMPARE(books_check::disagreements(watcher.db()), QString());
    QCOMPARE(sql::scalar(watcher.db(), QStringLiteral("SELECT SUM(Received) FROM PaymentJournal "
                                                      "WHERE ReceiptNo = 2"))
                 .toDouble(),
             -400.0);
}

// Two windows of the school with their senders on: the one whose switch goes on first sends;
// the other's switch stays on, says why and waits, and takes the sending over by itself when
// the first stops. Every reminder reaches the gateway once.
void TestServerConcurrency::twoSendersPostEachReminderOnce()
{
    NEED_SERVER();
    constexpr int Bills = 24;
    WindowFixture f;
    HttpsGateway gateway;
    gateway.setKeepAlive(true);
    gateway.setDelayMs(20);
    gateway.writeSettings(f.folder());
    for (int i = 0; i < Bills; ++i) {
        const QString idNo = QStringLiteral("1%1").arg(i, 5, 10, QLatin1Char('0'));
        f.addStudent(idNo, QStringLiteral("PUPIL"), QStringLiteral("NAME"), QStringLiteral("MID"),
                     QStringLiteral("GUARDIAN"),
                     QStringLiteral("0918%1").arg(i, 7, 10, QLatin1Char('0')));
        WindowFixture::Bill bill;
        bill.idNo = idNo;
        bill.months = FirstDue;
        bill.fee = 1000;
        bill.current = 1000;
        bill.smsDate = QDateTime(FirstDue, QTime(9, 0));
        f.addBill(bill);
    }
    MainWindow& first = f.open();
    SecondWindow other(f);
    MainWindow& second = other.open();
    automaticSender(first).setTimings(smstest::quickTimings());
    automaticSender(second).setTimings(smstest::quickTimings());
    QCheckBox* firstSwitch = senderSwitch(first);
    QCheckBox* secondSwitch = senderSwitch(second);

    QTest::mouseClick(firstSwitch, Qt::LeftButton);
    QVERIFY(firstSwitch->isChecked());
    QTRY_VERIFY(gateway.requests().size() >= 1);
    QTest::mouseClick(secondSwitch, Qt::LeftButton);
    QVERIFY(secondSwitch->isChecked());
    QTRY_COMPARE(secondSwitch->text(), QStringLiteral("Another computer is sending SMS"));
    QVERIFY2(secondSwitch->toolTip().contains(QStringLiteral("takes the sending over")),
             qPrintable(secondSwitch->toolTip()));

    // The first stops after its post in flight; the second takes over by itself and says so.
    QTRY_VERIFY(gateway.requests().size() >= Bills / 3);
    QTest::mouseClick(firstSwitch, Qt::LeftButton);
    QVERIFY(!firstSwitch->isChecked());
    QTRY_VERIFY_WITH_TIMEOUT(automaticSender(second).lastStatus().tookOverAt.isValid(), 10000);
    QVERIFY2(secondSwitch->toolTip().contains(QStringLiteral("took the sending over")),
             qPrintable(secondSwitch->toolTip()));
    QTRY_COMPARE_WITH_TIMEOUT(f.count("SELECT SUM(SMSCount) FROM TableOfBill"), Bills, 20000);
    QTRY_COMPARE(secondSwitch->text(), QStringLiteral("Activated - 24 of 24 sent today"));

    // Each reminder was posted once, counted once and logged as sent once.
    QHash<QString, int> posts;
    for (const HttpsGateway::Request& request : gateway.requests())
        ++posts[smstest::sentNumber(request)];
    QCOMPARE(posts.size(), Bills);
    for (auto it = posts.cbegin(); it != posts.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));
    QCOMPARE(f.count("SELECT COUNT(*) FROM ReminderLog WHERE Sent = 1"), Bills);
    QCOMPARE(f.count("SELECT COUNT(*) FROM ReminderLog"), Bills);
    QCOMPARE(f.count("SELECT MAX(SMSCount) FROM TableOfBill"), 1);

    // And now the first window is the one that waits.
    QTest::mouseClick(firstSwitch, Qt::LeftButton);
    QVERIFY(firstSwitch->isChecked());
    QTRY_COMPARE(firstSwitch->text(), QStringLiteral("Another computer is sending SMS"));
}

// A window's process dies after its payment was written and before it was committed: the
// server keeps nothing of it, the other cashier who waited meanwhile pays, and the receipt
// numbers have no gap.
void TestServerConcurrency::windowKilledDuringAPaymentLeavesNoHalfPayment()
{
    NEED_SERVER();
    test_server::ScratchDatabase server;
    QCOMPARE(database::ensureSchema(server.address()), QString());
    QTemporaryDir folder;
    server.writeSettingsInto(folder.path());
    database::WorkConnection work(server.address());
    QVERIFY(work.isOpen());
    BillingService(work.db()).create(billingOf(QStringLiteral("000001")), Money::cents(100000),
                                     months(2));
    const QVector<qint64> bills = billIds(work.db());
    QCOMPARE(BillingService(work.db()).changePayment(bills[0], Money::cents(10000)), qint64(1));
    const QStringList before = storedBills(work.db());

    PayingWindow window;
    QVERIFY(window.start(folder.path(), bills[1]));

    qint64 receipt = 0;
    OtherWindow cashier(server.address(), [&](const QSqlDatabase& db) {
        receipt = BillingService(db).changePayment(bills[0], Money::cents(20000));
    });
    QVERIFY2(waitsForALock(work.db(), cashier), "the cashier did not wait for the open payment");
    window.kill();
    QVERIFY(cashier.finish());
    QCOMPARE(cashier.error, QString());

    QCOMPARE(receipt, qint64(2));
    QCOMPARE(sql::scalar(work.db(), QStringLiteral("SELECT COUNT(*) FROM PaymentJournal")).toInt(),
             2);
    QCOMPARE(sql::scalar(work.db(),
                         QStringLiteral("SELECT COUNT(*) FROM PaymentJournal "
                                        "WHERE BillId = ?"),
                         {bills[1]})
                 .toInt(),
             0);
    // The killed window's bill is as it was; the first bill holds the cashier's payment.
    const QStringList after = storedBills(work.db());
    QCOMPARE(after[1].section(QLatin1Char('|'), 4, 4), before[1].section(QLatin1Char('|'), 4, 4));
    QCOMPARE(Money::fromStored(after[0].section(QLatin1Char('|'), 4, 4)), Money::cents(20000));
}

// Another window changed the bill after this one showed it: the change made on what was shown
// is refused and nothing of it is stored. A reminder counted meanwhile is no change of what the
// cashier decided on, and a bill as shown goes through.
using Meanwhile = std::function<void(const QSqlDatabase&, const QVector<qint64>&)>;
using Change = std::function<void(BillingService&, qint64)>;
Q_DECLARE_METATYPE(Meanwhile)
Q_DECLARE_METATYPE(Change)

void TestServerConcurrency::billChangedSinceShownIsRefused_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");  // on the bills in due order; the second is shown
    QTest::addColumn<Change>("change");        // of the shown bill
    QTest::addColumn<bool>("refused");

    const auto onShown = [](const Change& change) {
        return Meanwhile([change](const QSqlDatabase& db, const QVector<qint64>& ids) {
            BillingService bills(db);
            change(bills, ids[1]);
        });
    };
    const Change pay = [](BillingService& b, qint64 id) { b.changePayment(id, Money::cents(500)); };
    const Change fee = [](BillingService& b, qint64 id) { b.changeFee(id, Money::cents(90000)); };
    const Change due = [](BillingService& b, qint64 id) {
        b.changeDueDate(id, QDateTime(QDate(2024, 8, 20), QTime()));
    };
    const Change reminder = [](BillingService& b, qint64 id) {
        b.changeReminder(id, QDateTime(QDate(2024, 8, 1), QTime(8, 0)));
    };
    const Change remove = [](BillingService& b, qint64 id) { b.deleteBill(id); };
    // A payment of the bill before changes the shown bill's previous balance and amount due.
    const Meanwhile payEarlier = [](const QSqlDatabase& db, const QVector<qint64>& ids) {
        BillingService(db).changePayment(ids[0], Money::cents(30000));
    };
    const Meanwhile counted = [](const QSqlDatabase& db, const QVector<qint64>& ids) {
        sms::ReminderService(db).markSent(ids[1], 1);
    };
    const Meanwhile nothing = [](const QSqlDatabase&, const QVector<qint64>&) {};

    QTest::newRow("paid meanwhile, payment") << onShown(pay) << pay << true;
    QTest::newRow("paid meanwhile, fee") << onShown(pay) << fee << true;
    QTest::newRow("fee meanwhile, due date") << onShown(fee) << due << true;
    QTest::newRow("due date meanwhile, reminder") << onShown(due) << reminder << true;
    QTest::newRow("reminder meanwhile, delete") << onShown(reminder) << remove << true;
    QTest::newRow("bill before paid meanwhile, payment") << payEarlier << pay << true;
    QTest::newRow("reminder sent meanwhile, payment") << counted << pay << false;
    QTest::newRow("nothing meanwhile, fee") << nothing << fee << false;
}

void TestServerConcurrency::billChangedSinceShownIsRefused()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(Change, change);
    QFETCH(bool, refused);

    TempDatabase data;
    QVERIFY2(data.isReady(), qPrintable(data.creationError()));
    BillingService(data.db()).create(billingOf(QStringLiteral("000001")), Money::cents(100000),
                                     months(3));
    const QVector<qint64> ids = billIds(data.db());
    const BillAsShown seen = shown(data.db(), ids[1]);

    database::WorkConnection other(data.path());
    QVERIFY(other.isOpen());
    meanwhile(other.db(), ids);
    const QStringList theirs = storedBills(data.db());
    const QString receipts = QStringLiteral("SELECT COUNT(*) FROM PaymentJournal");
    const int theirReceipts = sql::scalar(data.db(), receipts).toInt();

    BillingService mine(data.db());
    mine.requireAsShown(seen);
    QString error;
    try {
        change(mine, ids[1]);
    } catch (const DataError& e) {
        error = e.text();
    }
    QCOMPARE(error, refused ? BillChangedMeanwhileText : QString());
    if (refused) {
        QCOMPARE(storedBills(data.db()), theirs);
        QCOMPARE(sql::scalar(data.db(), receipts).toInt(), theirReceipts);
    } else {
        QVERIFY(storedBills(data.db()) != theirs);
    }
}

// The other cashier pays while this cashier's payment box is open: this payment is refused,
// the cashier reads why, and the grid shows the other's payment.
void TestServerConcurrency::gridToldOfAnotherCashiersChangeShowsTheirValues()
{
    WindowFixture f;
    f.addStudent(QStringLiteral("000001"), QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    f.addBilling(QStringLiteral("000001"), FirstDue, 3, 1000);
    MainWindow& w = f.open();
    QTest::mouseClick(f.find<QRadioButton>(QStringLiteral("Option1_1")), Qt::LeftButton);
    const int row = WindowFixture::listRow(w, QStringLiteral("000001"));
    QVERIFY(row >= 0);
    WindowFixture::clickCellButton(f.find<DataGrid>(QStringLiteral("DBGrid1")), row,
                                   RecordList::BillColumn);
    DataGrid* grid = f.find<DataGrid>(QStringLiteral("DBGrid2"));
    QVERIFY(grid->isVisible());
    const qint64 firstBill = billIds(f.db()).first();

    f.dialogs.queueInput([&f, firstBill] {
        BillingService(f.db()).changePayment(firstBill, Money::cents(30000));
        return QStringLiteral("1,000.00");
    });
    WindowFixture::clickCellButton(grid, 0, BillingGrid::PaymentColumn);

    QCOMPARE(f.dialogs.lastMessage(), BillChangedMeanwhileText);
    QCOMPARE(Money::fromStored(f.scalar(QStringLiteral("SELECT PaidAmount FROM TableOfBill "
                                                       "WHERE rowid = ?"),
                                        {firstBill})),
             Money::cents(30000));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM PaymentJournal")), 1);
    QCOMPARE(grid->dataSource()->currentRow(), 0);
    QCOMPARE(grid->cellText(0, 4), QStringLiteral("300.00"));
    QCOMPARE(grid->cellText(1, 2), QStringLiteral("700.00"));
}

// The automatic sender marks the bill it sent from the count it read: a reminder another window
// sent meanwhile stays counted.
void TestServerConcurrency::reminderCountOfAnotherSenderIsKept_data()
{
    QTest::addColumn<int>("storedMeanwhile");
    QTest::addColumn<int>("seen");  // -1: marked without a count read
    QTest::addColumn<int>("expected");

    QTest::newRow("nobody else sent it") << 0 << 0 << 1;
    QTest::newRow("sent by hand meanwhile") << 1 << 0 << 2;
    QTest::newRow("sent twice elsewhere meanwhile") << 2 << 0 << 3;
    QTest::newRow("a count set by hand, no count read") << 3 << -1 << 1;
}

void TestServerConcurrency::reminderCountOfAnotherSenderIsKept()
{
    QFETCH(int, storedMeanwhile);
    QFETCH(int, seen);
    QFETCH(int, expected);

    TempDatabase data;
    QVERIFY2(data.isReady(), qPrintable(data.creationError()));
    BillingService(data.db()).create(billingOf(QStringLiteral("000001")), Money::cents(100000),
                                     months(1));
    const qint64 bill = billIds(data.db()).first();
    sql::run(data.db(), QStringLiteral("UPDATE TableOfBill SET SMSCount = ?"), {storedMeanwhile});

    sms::ReminderService(data.db()).markSent(bill, 1, nullptr,
                                             seen < 0 ? std::nullopt : std::optional<int>(seen));
    QCOMPARE(sql::scalar(data.db(), QStringLiteral("SELECT SMSCount FROM TableOfBill")).toInt(),
             expected);
    QVERIFY_THROWS_EXCEPTION(DataError,
                             sms::ReminderService(data.db()).markSent(bill + 1000, 1, nullptr, 0));
}

// A list's write of a field goes over the value it shows or not at all.
void TestServerConcurrency::listWritesOnlyOverTheValuesItShows_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("the field another window changed") << "PaidAmount" << false;
    QTest::newRow("a field nobody changed") << "AmountFee" << true;
}

void TestServerConcurrency::listWritesOnlyOverTheValuesItShows()
{
    QFETCH(QString, written);
    QFETCH(bool, accepted);

    TempDatabase data;
    QVERIFY2(data.isReady(), qPrintable(data.creationError()));
    BillingService(data.db()).create(billingOf(QStringLiteral("000001")), Money::cents(100000),
                                     months(1));
    DataSource list;
    QVERIFY(list.bindDatabase(data.path()));
    list.setRecordSource({QStringLiteral("SELECT rowid AS RowId, AmountFee, PaidAmount FROM "
                                         "TableOfBill"),
                          {},
                          QStringLiteral("TableOfBill")});
    QVERIFY(list.refresh());
    list.setCurrentRow(0);

    database::WorkConnection other(data.path());
    sql::run(other.db(), QStringLiteral("UPDATE TableOfBill SET PaidAmount = 250"));

    QCOMPARE(list.writeCurrent({{written, 111}}), accepted);
    QCOMPARE(list.lastError().contains(QStringLiteral("changed or deleted meanwhile")), !accepted);
    const QString stored = QStringLiteral("SELECT %1 FROM TableOfBill").arg(written);
    QCOMPARE(Money::fromStored(sql::scalar(data.db(), stored)),
             Money::cents(accepted ? 11100 : 25000));
}

int main(int argc, char** argv)
{
    // A window's process to be killed in the middle of a payment.
    if (const auto helper = PayingWindow::runIfAsked(argc, argv))
        return *helper;
    QApplication app(argc, argv);
    TestServerConcurrency test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_server_concurrency.moc"
