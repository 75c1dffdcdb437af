// The server shut down and started again under an open window, and another cashier's
// computer that hangs in the middle of a payment. These run on a server of the test's own,
// which they stop and start, so they run only in the server run of the tests.
#include <libpq-fe.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <csignal>
#include <functional>
#include <memory>

#include "app/main_window.h"
#include "billing/billing_grid.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/server_handle.h"
#include "data/sql.h"
#include "own_cluster.h"
#include "paying_window.h"
#include "platform/connection_notice.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/reported_write.h"
#include "students/student_register.h"
#include "window_fixture.h"

namespace {

const QString Juan = QStringLiteral("000001");
const QString Ana = QStringLiteral("000002");
const QString Year = QStringLiteral("YEAR 2024-2025");

// The window sees the server go within a few seconds without a click, and finds it again
// within its longest wait between attempts once it is back.
constexpr int NoticedWithinMs = 10000;
constexpr int BackWithinMs = 40000;

DataGrid* recordList(WindowFixture& f)
{
    return f.find<DataGrid>(QStringLiteral("DBGrid1"));
}

DataGrid* billingGrid(WindowFixture& f)
{
    return f.find<DataGrid>(QStringLiteral("DBGrid2"));
}

ConnectionNotice* notice(WindowFixture& f)
{
    return f.find<ConnectionNotice>(QStringLiteral("ConnectionNotice"));
}

void click(WindowFixture& f, const QString& name)
{
    QTest::mouseClick(f.find<QAbstractButton>(name), Qt::LeftButton);
}

// The billing view, then the student's billing cell.
void openBilling(WindowFixture& f, const QString& idNo)
{
    click(f, QStringLiteral("Option1_1"));
    const int row = WindowFixture::listRow(f.window(), idNo, Year);
    QVERIFY(row >= 0);
    WindowFixture::clickCellButton(recordList(f), row, RecordList::BillColumn);
    QVERIFY(billingGrid(f)->isVisible());
}

// A question to the server on a connection made for it: the test's own connection of the
// fixture does not outlive a restart.
QString ask(WindowFixture& f, const QString& statement)
{
    database::WorkConnection connection(f.databasePath());
    if (!connection.isOpen())
        return QStringLiteral("unreachable: ") + connection.errorText();
    return sql::scalar(connection.db(), statement).toString();
}

// Another cashier's window: a connection of its own that calls itself something else, so that
// the window hears of its changes.
std::unique_ptr<database::WorkConnection> otherCashier(WindowFixture& f)
{
    auto other = std::make_unique<database::WorkConnection>(f.databasePath());
    if (other->isOpen())
        sql::run(other->db(), QStringLiteral("SELECT set_config('application_name', ?, false)"),
                 {QStringLiteral("cashier-2")});
    return other;
}

// Juan, with a billing of three months.
void addJuansBilling(WindowFixture& f)
{
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"), QStringLiteral("S"));
    f.addBilling(Juan, QDate(2024, 7, 15), 3, 1000);
}

void writeTimeouts(const QString& folder, const QVariantMap& timeouts)
{
    QSettings ini(QDir(folder).filePath(QStringLiteral("Duepost.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Database"));
    for (auto it = timeouts.constBegin(); it != timeouts.constEnd(); ++it)
        ini.setValue(it.key(), it.value());
}

// A payment, a student: how they stand on the server.
const QString PaymentsStored = QStringLiteral(
    "SELECT (SELECT COUNT(*) FROM PaymentJournal) || ' ' || "
    "(SELECT SUM(PaidAmount) FROM TableOfBill)");
const QString StudentsStored = QStringLiteral(
    "SELECT string_agg(LastName || ',' || FirstName, ';' ORDER BY IDNo) FROM StudentRecord");

}  // namespace

using Step = std::function<void(WindowFixture&)>;
Q_DECLARE_METATYPE(Step)

class TestServerOutage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
    void windowTellsTheLossOnceAndReadsAgain();
    void changeTypedDuringTheOutageIsKeptNotHalfWritten_data();
    void changeTypedDuringTheOutageIsKeptNotHalfWritten();
    void lockOfAHungComputer_data();
    void lockOfAHungComputer();
    void connectionsCarryTheirTimeouts();

private:
    std::unique_ptr<OwnCluster> cluster_;
};

void TestServerOutage::initTestCase()
{
    if (!test_server::active())
        QSKIP("stops and starts a server of its own: runs in the server run");
    cluster_ = std::make_unique<OwnCluster>();
    QVERIFY2(cluster_->error().isEmpty(), qPrintable(cluster_->error()));
}

void TestServerOutage::cleanup()
{
    // A test that failed while the server was down leaves it running for the next one.
    if (cluster_ && !cluster_->isUp())
        cluster_->up();
}

void TestServerOutage::cleanupTestCase()
{
    cluster_.reset();
}

// The server goes away under a window showing a billing: the window says so once, at its
// foot, however often the cashier clicks; once the server is back the notice goes, the lists
// show what the server holds now, and the other windows' changes reach the window again.
void TestServerOutage::windowTellsTheLossOnceAndReadsAgain()
{
    WindowFixture f;
    addJuansBilling(f);
    f.addStudent(Ana, QStringLiteral("REYES"), QStringLiteral("ANA"), QStringLiteral("L"));
    f.open();
    openBilling(f, Juan);
    QVERIFY(notice(f));
    QVERIFY(!notice(f)->isVisible());
    QCOMPARE(recordList(f)->dataSource()->rowCount(), 1);
    QCOMPARE(billingGrid(f)->dataSource()->rowCount(), 3);

    QVERIFY2(cluster_->down(), qPrintable(cluster_->error()));
    QTRY_VERIFY_WITH_TIMEOUT(notice(f)->isVisible(), NoticedWithinMs);

    // Meanwhile another cashier's window, first to find the server again, bills Ana and adds a
    // month to Juan's billing.
    QVERIFY2(cluster_->up(), qPrintable(cluster_->error()));
    {
        const auto other = otherCashier(f);
        QVERIFY2(other->isOpen(), qPrintable(other->errorText()));
        BillingService(other->db())
            .create({Ana, Year, QStringLiteral("GRADE 1"), QStringLiteral("SECTION 1")},
                    Money::cents(100000), {QDate(2024, 7, 15)});
        BillingService(other->db())
            .addDueDate({Juan, Year, QStringLiteral("GRADE 1"), QStringLiteral("SECTION 1")},
                        QDateTime(QDate(2024, 10, 15), QTime()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!notice(f)->isVisible(), BackWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(recordList(f)->dataSource()->rowCount(), 2, 10000);
    QVERIFY(billingGrid(f)->isVisible());
    QCOMPARE(billingGrid(f)->dataSource()->rowCount(), 4);
    // The window is on the server again, listening too: a change now reaches it.
    const QString tag = database::processTag();
    QVERIFY(ask(f, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE "
                                  "application_name = '%1' AND datname = current_database()")
                       .arg(tag))
                .toInt() >= 2);
    {
        const auto other = otherCashier(f);
        const QString pedro = StudentRegister(other->db())
                                  .add({QStringLiteral("SANTOS"), QStringLiteral("PEDRO"),
                                        QStringLiteral("M"), QStringLiteral("PARENT"),
                                        QStringLiteral("09171234567"), QStringLiteral("MALE")})
                                  .idNo;
        BillingService(other->db())
            .create({pedro, Year, QStringLiteral("GRADE 1"), QStringLiteral("SECTION 1")},
                    Money::cents(100000), {QDate(2024, 7, 15)});
    }
    QTRY_COMPARE_WITH_TIMEOUT(recordList(f)->dataSource()->rowCount(), 3, 10000);

    // Down again, and the cashier hides the billing and clicks through the filters: the list
    // says why it is empty, and no box comes up.
    QVERIFY2(cluster_->down(), qPrintable(cluster_->error()));
    QTRY_VERIFY_WITH_TIMEOUT(notice(f)->isVisible(), NoticedWithinMs);
    for (const char* control : {"Command1_2", "Option3_1", "Option3_2", "Option3_0"})
        click(f, QLatin1String(control));
    QVERIFY(
        recordList(f)->caption().contains(QStringLiteral("The database server cannot be reached")));
    QCOMPARE(f.window().findChildren<ConnectionNotice*>().size(), 1);
    QVERIFY2(cluster_->up(), qPrintable(cluster_->error()));
    QTRY_VERIFY_WITH_TIMEOUT(!notice(f)->isVisible(), BackWithinMs);
    QTRY_COMPARE_WITH_TIMEOUT(recordList(f)->dataSource()->rowCount(), 3, 10000);
    QVERIFY(recordList(f)->caption().contains(QStringLiteral("Found 3 Record(s)")));
    QCOMPARE(f.dialogs.calls.size(), 0);
}

void TestServerOutage::changeTypedDuringTheOutageIsKeptNotHalfWritten_data()
{
    QTest::addColumn<Step>("prepare");  // before the outage
    QTest::addColumn<Step>("change");   // in it, and once more after it
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    const Step openJuansBilling = [](WindowFixture& f) { openBilling(f, Juan); };
    const Step pay = [](WindowFixture& f) {
        f.dialogs.queueInput(QStringLiteral("500"));
        WindowFixture::clickCellButton(billingGrid(f), 0, BillingGrid::PaymentColumn);
    };
    const Step typeAna = [](WindowFixture& f) {
        click(f, QStringLiteral("Command1_0"));
        const QStringList texts = {"REYES", "ANA", "LOPEZ", "MARIA REYES", "09181234567"};
        for (int i = 0; i < texts.size(); ++i)
            WindowFixture::typeInto(f.find<QLineEdit>(QStringLiteral("Text1_%1").arg(i)), texts[i]);
        click(f, QStringLiteral("Option2_1"));
    };
    const Step save = [](WindowFixture& f) { click(f, QStringLiteral("Command2_0")); };

    QTest::newRow("a payment in the billing grid")
        << openJuansBilling << pay << PaymentsStored << "0 0.00"
        << "1 500.00";
    QTest::newRow("a new student in the entry panel")
        << typeAna << save << StudentsStored << "DELA CRUZ,JUAN"
        << "DELA CRUZ,JUAN;REYES,ANA";
}

// A change made while the server is gone is refused with one box that says why, and nothing
// of it is stored; the form keeps what was typed, and the same change made once the server
// is back is stored once.
void TestServerOutage::changeTypedDuringTheOutageIsKeptNotHalfWritten()
{
    QFETCH(Step, prepare);
    QFETCH(Step, change);
    QFETCH(QString, stored);
    QFETCH(QString, before);
    QFETCH(QString, after);

    WindowFixture f;
    addJuansBilling(f);
    f.open();
    prepare(f);
    QCOMPARE(ask(f, stored), before);

    QVERIFY2(cluster_->down(), qPrintable(cluster_->error()));
    QTRY_VERIFY_WITH_TIMEOUT(notice(f)->isVisible(), NoticedWithinMs);
    change(f);
    QCOMPARE(f.dialogs.messages(), QStringList{LostConnectionWriteText});

    QVERIFY2(cluster_->up(), qPrintable(cluster_->error()));
    QTRY_VERIFY_WITH_TIMEOUT(!notice(f)->isVisible(), BackWithinMs);
    QCOMPARE(ask(f, stored), before);
    f.dialogs.clear();
    change(f);
    QCOMPARE(f.dialogs.messages(), QStringList());
    QCOMPARE(ask(f, stored), after);
}

void TestServerOutage::lockOfAHungComputer_data()
{
    QTest::addColumn<int>("lockWait");
    QTest::addColumn<int>("idleLimit");
    QTest::addColumn<QStringList>("told");
    QTest::addColumn<QString>("paid");  // the journal's receipts and the bills' payments after
    QTest::addColumn<int>("atLeastMs");
    QTest::addColumn<int>("atMostMs");

    QTest::newRow("the wait ends with a sentence")
        << 3 << 60 << QStringList{HeldElsewhereText} << "0 0.00" << 2500 << 9000;
    QTest::newRow("the server ends the hung transaction")
        << 30 << 5 << QStringList() << "1 100.00" << 4000 << 15000;
}

// Another cashier's computer hangs while its payment holds the billing's lock. This window's
// payment waits a few seconds at most: it is refused with a sentence and nothing is written,
// or, when the server has ended the hung computer's open transaction first, it goes through
// and nothing of the hung one is kept.
void TestServerOutage::lockOfAHungComputer()
{
    QFETCH(int, lockWait);
    QFETCH(int, idleLimit);
    QFETCH(QStringList, told);
    QFETCH(QString, paid);
    QFETCH(int, atLeastMs);
    QFETCH(int, atMostMs);

    WindowFixture f;
    addJuansBilling(f);
    writeTimeouts(f.folder(), {{QStringLiteral("LockWaitSeconds"), lockWait},
                               {QStringLiteral("IdleTransactionSeconds"), idleLimit}});
    const qint64 secondBill =
        ask(f, QStringLiteral("SELECT rowid FROM TableOfBill ORDER BY Months OFFSET 1 LIMIT 1"))
            .toLongLong();
    f.open();
    openBilling(f, Juan);

    PayingWindow hung;
    QVERIFY(hung.start(f.folder(), secondBill));
    hung.freeze();
    // Without an end to the wait this window would wait as long as the other one hangs: the
    // hung one is killed after a while, so that the test ends all the same.
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> watchdog(QThread::create([&done, pid = hung.process.processId()] {
        for (int waited = 0; waited < 30000 && !done; waited += 100)
            QThread::msleep(100);
        if (!done)
            ::kill(static_cast<pid_t>(pid), SIGKILL);
    }));
    watchdog->start();

    QElapsedTimer clock;
    clock.start();
    f.dialogs.queueInput(QStringLiteral("100"));
    WindowFixture::clickCellButton(billingGrid(f), 0, BillingGrid::PaymentColumn);
    const qint64 waited = clock.elapsed();
    done = true;
    watchdog->wait();
    hung.kill();

    QCOMPARE(f.dialogs.messages(), told);
    QVERIFY2(waited >= atLeastMs && waited <= atMostMs, qPrintable(QString::number(waited)));
    QCOMPARE(ask(f, PaymentsStored), paid);
    QCOMPARE(ask(f, QStringLiteral("SELECT COUNT(*) FROM TableOfBill "
                                   "WHERE rowid = %1 AND PaidAmount = 0")
                        .arg(secondBill)),
             QStringLiteral("1"));
}

// Every connection of the window asks the server for the lock wait and the idle limit of its
// settings, and both ends of it probe a silent other end.
void TestServerOutage::connectionsCarryTheirTimeouts()
{
    WindowFixture f;
    writeTimeouts(f.folder(), {{QStringLiteral("LockWaitSeconds"), 7},
                               {QStringLiteral("IdleTransactionSeconds"), 45},
                               {QStringLiteral("KeepaliveIdleSeconds"), 20},
                               {QStringLiteral("KeepaliveIntervalSeconds"), 4},
                               {QStringLiteral("KeepaliveCount"), 5}});
    f.open();
    const QList<QPair<QString, QString>> serverSide = {
        {"lock_timeout", "7s"},        {"idle_in_transaction_session_timeout", "45s"},
        {"tcp_keepalives_idle", "20"}, {"tcp_keepalives_interval", "4"},
        {"tcp_keepalives_count", "5"}, {"tcp_user_timeout", "40000"},
    };
    const QList<QPair<int, int>> thisSide = {
        {TCP_KEEPIDLE, 20}, {TCP_KEEPINTVL, 4}, {TCP_KEEPCNT, 5}, {TCP_USER_TIMEOUT, 40000}};
    for (const char* source : {"Data1", "Data2"}) {
        const QSqlDatabase db = f.find<DataSource>(QLatin1String(source))->database();
        for (const auto& [name, value] : serverSide)
            QCOMPARE(
                sql::scalar(db, QStringLiteral("SELECT current_setting(?)"), {name}).toString(),
                value);
        const int socket = PQsocket(serverHandle(db));
        int on = 0;
        socklen_t size = sizeof on;
        QCOMPARE(getsockopt(socket, SOL_SOCKET, SO_KEEPALIVE, &on, &size), 0);
        QCOMPARE(on, 1);
        for (const auto& [option, value] : thisSide) {
            int set = 0;
            size = sizeof set;
            QCOMPARE(getsockopt(socket, IPPROTO_TCP, option, &set, &size), 0);
            QCOMPARE(set, value);
        }
    }
}

int main(int argc, char** argv)
{
    // A window's process caught in the middle of a payment.
    if (const auto helper = PayingWindow::runIfAsked(argc, argv))
        return *helper;
    QApplication app(argc, argv);
    TestServerOutage test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_server_outage.moc"
