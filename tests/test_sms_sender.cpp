#include <QCheckBox>
#include <QTimer>
#include <QtTest>

#include "app/main_window.h"
#include "engine_fixtures.h"
#include "https_gateway.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/look.h"
#include "sms/automatic_sender.h"
#include "sms/gateway_client.h"
#include "sms/reminder_log.h"
#include "sms/reminder_poster.h"
#include "sms/reminder_text.h"
#include "sms_window.h"
#include "window_fixture.h"

#include <memory>

using smstest::sentMessage;
using smstest::sentNumber;

namespace {

const QDate Today(2024, 7, 15);
const QString Activated = QStringLiteral("Automatic SMS is Activated");
const QString SwitchedOff = QStringLiteral("Automate Sending of SMS");
const QString NotRecorded = QStringLiteral("Activated - sent SMS not saved!");

QDateTime at(const QDate& day, int hour, int minute, int second = 0)
{
    return QDateTime(day, QTime(hour, minute, second));
}

// The window with the test gateway configured and three students, each with a number of its own
// so that a request shows whose reminder it carries.
struct Rig {
    explicit Rig(const QDateTime& now) : f(now)
    {
        gateway = std::make_unique<HttpsGateway>();
        gateway->writeSettings(f.folder());
        f.addStudent("000001", "SANTOS", "ANA", "CRUZ", "MARIA SANTOS", "09170000001");
        f.addStudent("000002", "REYES", "BEN", "LIM", "PEDRO REYES", "09170000002");
        f.addStudent("000003", "GARCIA", "CARL", "TAN", "ROSA GARCIA", "09170000003");
    }

    MainWindow& open()
    {
        w = &f.open();
        automaticSender(*w).setTimings(smstest::quickTimings());
        return *w;
    }

    // A bill with its reminder at smsDate; gives its rowid.
    qint64 addBill(const QString& idNo, const QDateTime& smsDate, int smsCount = 0,
                   double fee = 1500, double balance = 0)
    {
        WindowFixture::Bill b;
        b.idNo = idNo;
        b.months = smsDate.date();
        b.fee = fee;
        b.balance = balance;
        b.current = balance + fee;
        b.smsDate = smsDate;
        b.smsCount = smsCount;
        f.addBill(b);
        return f.scalar("SELECT max(rowid) FROM TableOfBill").toLongLong();
    }

    int smsCount(qint64 rowId)
    {
        return f.count("SELECT SMSCount FROM TableOfBill WHERE rowid = ?", {rowId});
    }

    void switchOn() { QTest::mouseClick(senderSwitch(*w), Qt::LeftButton); }
    // Lets the sender look at the day's bills a few times more; nothing new is due meanwhile.
    void settle() { QTest::qWait(150); }
    sms::RoundStatus::State state() { return automaticSender(*w).lastStatus().state; }

    qsizetype requests() const { return gateway->requests().size(); }
    // How often each number was posted.
    QHash<QString, int> postsPerNumber() const
    {
        QHash<QString, int> posts;
        for (const HttpsGateway::Request& r : gateway->requests())
            ++posts[sentNumber(r)];
        return posts;
    }
    // The log's rows of a student, newest first.
    QVector<sms::LogEntry> log(const QString& idNo)
    {
        sms::LogFilter filter;
        filter.scope.idNo = idNo;
        return sms::ReminderLog(f.db()).rows(filter);
    }
    QString lastNumber() const { return sentNumber(gateway->requests().constLast()); }

    WindowFixture f;
    std::unique_ptr<HttpsGateway> gateway;
    MainWindow* w = nullptr;
};

}  // namespace

// The automatic sender: the switch, the order and time of the day's reminders, what a reply
// does, and that the window never waits for the gateway.
class TestSmsSender : public QObject {
    Q_OBJECT
private slots:
    void switchingOnSendsTheDueRemindersAndOffStopsIt();
    void remindersGoInTheOrderEntered();
    void dueByTimeOfDay_data();
    void dueByTimeOfDay();
    void dayRunsPastMidnight();
    void billOfUnknownStudentIsPassedOver();
    void refusedBillWaitsBehindTheOthers();
    void acceptedReminderIsNotPostedAgainWhileTheFileIsLocked();
    void gatewayGoneBacksOffAndResumes();
    void windowIsNeitherRedNorWaitingDuringAutomaticPosts();
    void closingTheWindowEndsAfterThePostInFlight();
    void batchAgainstAFaultyGatewayOnOneConnection();
    void manualSendOfABillBeingPostedIsRefused();
    void postCutOffByAKillIsUnsureAtTheNextStart();
    void cutOffPostsTheFileKeepsAreToldInTheTip();
    void manualSendLeavesItsValuesWhileTheSenderPosts();
    void sentCountShowsInTheOpenBillingGrid();
};

void TestSmsSender::switchingOnSendsTheDueRemindersAndOffStopsIt()
{
    Rig rig(at(Today, 14, 0));
    const qint64 first = rig.addBill("000001", at(Today, 9, 0));
    const qint64 second = rig.addBill("000002", at(Today, 13, 0));
    rig.addBill("000003", at(Today, 15, 0));  // not due before 15:00
    MainWindow& w = rig.open();
    QCOMPARE(senderSwitch(w)->text(), SwitchedOff);
    QTest::qWait(100);
    QCOMPARE(rig.requests(), 0);

    // Both due reminders go out one after the other, without a pause between them.
    rig.switchOn();
    QVERIFY(senderSwitch(w)->isChecked());
    QVERIFY(automaticSender(w).isRunning());
    QTRY_COMPARE(rig.smsCount(second), 1);
    QCOMPARE(rig.smsCount(first), 1);
    QTRY_COMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - 2 of 3 sent today"));
    rig.settle();
    QCOMPARE(rig.requests(), 2);

    // Switched off, the thread ends and a bill that comes due is not sent.
    rig.switchOn();
    QVERIFY(!senderSwitch(w)->isChecked());
    QCOMPARE(senderSwitch(w)->text(), SwitchedOff);
    QTRY_VERIFY(!automaticSender(w).isRunning());
    rig.f.clock.set(at(Today, 15, 0));
    rig.settle();
    QCOMPARE(rig.requests(), 2);
    QCOMPARE(senderSwitch(w)->text(), SwitchedOff);
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

void TestSmsSender::remindersGoInTheOrderEntered()
{
    Rig rig(at(Today, 14, 0));
    const qint64 first = rig.addBill("000002", at(Today, 10, 0), 0, 1500, 500);
    const qint64 second = rig.addBill("000001", at(Today, 9, 0), 0, 2000);
    MainWindow& w = rig.open();
    rig.switchOn();
    QTRY_COMPARE(rig.requests(), 2);

    const HttpsGateway::Request request = rig.gateway->requests().constFirst();
    QCOMPARE(sentNumber(request), QStringLiteral("09170000002"));
    ReminderBill text;
    text.fee = Money::fromAmount(1500);
    text.previousBalance = Money::fromAmount(500);
    text.amountDue = Money::fromAmount(2000);
    text.dueDate = Today;
    QCOMPARE(sentMessage(request), BuildReminderText(text, QStringLiteral("PEDRO REYES")));
    QVERIFY(request.body.endsWith(QByteArray("&3=") + HttpsGateway::ApiCode));
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000001"));
    QVERIFY(
        sentMessage(rig.gateway->requests().constLast())
            .startsWith(QStringLiteral("Hi! Mr./Ms. MARIA SANTOS. Please be reminded that your "
                                       "monthly Scholastic Fee P2,000.00 is due on 07/15/2024.")));
    QTRY_COMPARE(rig.smsCount(second), 1);
    QCOMPARE(rig.smsCount(first), 1);

    // Each went into the log as sent, by the automatic sender, with the gateway's sentence.
    const QVector<sms::LogEntry> logged = rig.log(QStringLiteral("000002"));
    QCOMPARE(logged.size(), 1);
    QVERIFY(logged.at(0).sent);
    QCOMPARE(logged.at(0).delivery, sms::Delivery::Answered);
    QCOMPARE(logged.at(0).reply, sms::sentenceOf(sms::GatewayReply::Accepted));
    QCOMPARE(logged.at(0).sender, sms::AutomaticSenderName);
    rig.settle();
    QCOMPARE(rig.requests(), 2);
    // The automatic sends are none of the manual sender's.
    QVERIFY(w.manualSender().lastMessage().isEmpty());
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

void TestSmsSender::dueByTimeOfDay_data()
{
    QTest::addColumn<QDateTime>("smsDate");
    QTest::addColumn<int>("smsCount");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("sent");

    QTest::newRow("14:45 not at 14:44") << at(Today, 14, 45) << 0 << at(Today, 14, 44, 59) << false;
    QTest::newRow("14:45 at 14:45") << at(Today, 14, 45) << 0 << at(Today, 14, 45) << true;
    QTest::newRow("seconds not compared")
        << at(Today, 14, 45, 59) << 0 << at(Today, 14, 45, 0) << true;
    QTest::newRow("earlier hour, later minute")
        << at(Today, 9, 50) << 0 << at(Today, 14, 10) << true;
    QTest::newRow("later hour, earlier minute")
        << at(Today, 15, 0) << 0 << at(Today, 14, 59) << false;
    QTest::newRow("09:00 in the afternoon") << at(Today, 9, 0) << 0 << at(Today, 15, 30) << true;
    QTest::newRow("midnight bill at midnight")
        << at(Today, 0, 0) << 0 << at(Today, 0, 0, 5) << true;
    QTest::newRow("tomorrow's bill")
        << at(Today.addDays(1), 9, 0) << 0 << at(Today, 23, 59) << false;
    QTest::newRow("yesterday's bill")
        << at(Today.addDays(-1), 9, 0) << 0 << at(Today, 14, 0) << false;
    QTest::newRow("already sent once") << at(Today, 9, 0) << 1 << at(Today, 14, 0) << false;
    QTest::newRow("sent by hand twice") << at(Today, 9, 0) << 2 << at(Today, 14, 0) << false;
    QTest::newRow("negative count") << at(Today, 9, 0) << -1 << at(Today, 14, 0) << true;
}

void TestSmsSender::dueByTimeOfDay()
{
    QFETCH(QDateTime, smsDate);
    QFETCH(int, smsCount);
    QFETCH(QDateTime, now);
    QFETCH(bool, sent);

    Rig rig(now);
    const qint64 bill = rig.addBill("000001", smsDate, smsCount);
    rig.open();
    rig.switchOn();
    QTRY_COMPARE(rig.state(), sms::RoundStatus::State::Idle);
    rig.settle();
    QCOMPARE(rig.requests(), sent ? 1 : 0);
    QCOMPARE(rig.smsCount(bill), sent ? 1 : smsCount);
}

void TestSmsSender::dayRunsPastMidnight()
{
    // Started on the 15th; the program is still running on the 16th.
    Rig rig(at(Today, 23, 58));
    const qint64 late = rig.addBill("000001", at(Today, 23, 59));
    const qint64 next = rig.addBill("000002", at(Today.addDays(1), 0, 0));
    rig.open();
    rig.switchOn();
    QTRY_COMPARE(rig.state(), sms::RoundStatus::State::Idle);
    rig.settle();
    QCOMPARE(rig.requests(), 0);

    rig.f.clock.set(at(Today.addDays(1), 0, 0, 5));
    QTRY_COMPARE(rig.smsCount(next), 1);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000002"));

    // The 15th's bill belongs to a day that is over.
    rig.settle();
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.smsCount(late), 0);
}

void TestSmsSender::billOfUnknownStudentIsPassedOver()
{
    const QDateTime start = at(Today, 14, 0);
    Rig rig(start);
    const qint64 orphan = rig.addBill("000099", at(Today, 9, 0));
    const qint64 later = rig.addBill("000001", at(Today, 9, 0));
    MainWindow& w = rig.open();
    rig.switchOn();

    // The first due bill has no student: the next one goes out, and the switch says that one
    // bill has none.
    QTRY_COMPARE(rig.smsCount(later), 1);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000001"));
    QCOMPARE(rig.smsCount(orphan), 0);
    QTRY_COMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - 1 bill: no student"));
    QVERIFY2(senderSwitch(w)->toolTip().contains(QStringLiteral("000099")),
             qPrintable(senderSwitch(w)->toolTip()));
    QVERIFY(senderSwitch(w)->isChecked());

    // Like a refused bill it is looked at again after 15 minutes, and waits again while its
    // student is still missing.
    rig.f.clock.set(start.addSecs(15 * 60));
    rig.settle();
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - 1 bill: no student"));

    // Once the student is on record, its reminder goes out at the next try and the note goes.
    rig.f.addStudent("000099", "LOPEZ", "DINA", "SY", "NORA LOPEZ", "09170000099");
    rig.f.clock.set(start.addSecs(29 * 60));
    rig.settle();
    QCOMPARE(rig.requests(), 1);
    rig.f.clock.set(start.addSecs(30 * 60));
    QTRY_COMPARE(rig.smsCount(orphan), 1);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000099"));
    QTRY_COMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - 2 of 2 sent today"));
    QVERIFY(!senderSwitch(w)->toolTip().contains(QStringLiteral("000099")));
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

void TestSmsSender::refusedBillWaitsBehindTheOthers()
{
    const QDateTime start = at(Today, 14, 0);
    Rig rig(start);
    const qint64 a = rig.addBill("000001", at(Today, 9, 0));
    const qint64 b = rig.addBill("000002", at(Today, 9, 0));
    const qint64 c = rig.addBill("000003", at(Today, 9, 0));
    MainWindow& w = rig.open();

    // "Invalid Number." for the first two: neither holds back the one after it, and the
    // sender goes on without a pause (a refusal is the number's fault, not the gateway's).
    rig.gateway->setReplyFor(QStringLiteral("09170000001"), "1");
    rig.gateway->setReplyFor(QStringLiteral("09170000002"), "1");
    rig.switchOn();
    QTRY_COMPARE(rig.smsCount(c), 1);
    QCOMPARE(rig.requests(), 3);
    QTRY_VERIFY(senderSwitch(w)->toolTip().contains(QStringLiteral("Refused by the gateway: 2")));

    // Within their 15 minutes the refused bills are not tried.
    rig.gateway->setReplyFor(QStringLiteral("09170000001"), "0");
    rig.gateway->setReplyFor(QStringLiteral("09170000002"), "0");
    rig.f.clock.set(start.addSecs(14 * 60 + 59));
    rig.settle();
    QCOMPARE(rig.requests(), 3);

    // Their time is over, but a bill never refused still goes first; then the refused ones in
    // the order they were entered.
    const qint64 d = rig.addBill("000003", at(Today, 9, 0));
    rig.f.clock.set(start.addSecs(16 * 60));
    QTRY_COMPARE(rig.requests(), 6);
    QCOMPARE(sentNumber(rig.gateway->requests().at(3)), QStringLiteral("09170000003"));
    QCOMPARE(sentNumber(rig.gateway->requests().at(4)), QStringLiteral("09170000001"));
    QCOMPARE(sentNumber(rig.gateway->requests().at(5)), QStringLiteral("09170000002"));
    QTRY_COMPARE(rig.smsCount(b), 1);
    QCOMPARE(rig.smsCount(a), 1);
    QCOMPARE(rig.smsCount(d), 1);
    // The refusals are in the log, beside the reminder that went later.
    const QVector<sms::LogEntry> logged = rig.log(QStringLiteral("000001"));
    QCOMPARE(logged.size(), 2);
    QCOMPARE(logged.at(1).reply, QStringLiteral("Invalid Number."));
    QVERIFY(!logged.at(1).sent);
    QVERIFY(logged.at(0).sent);
    rig.settle();
    QCOMPARE(rig.requests(), 6);
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

void TestSmsSender::acceptedReminderIsNotPostedAgainWhileTheFileIsLocked()
{
    smstest::ConnectionStatements quick({smstest::ShortLockWait});
    Rig rig(at(Today, 14, 0));
    const qint64 first = rig.addBill("000001", at(Today, 9, 0));
    const qint64 second = rig.addBill("000002", at(Today, 9, 0));
    MainWindow& w = rig.open();

    // The file is locked after the first reminder was claimed: its count cannot be stored.
    smstest::OtherWriter* other = nullptr;
    rig.gateway->setDelayMs(300);
    rig.switchOn();
    QTRY_COMPARE(rig.requests(), 1);
    smstest::OtherWriter locking(rig.f.databasePath());
    other = &locking;
    QVERIFY(other->locked());
    rig.gateway->setDelayMs(0);

    // While the file stays locked, the accepted reminder is not posted again, nor another one
    // whose count could not be stored either; the switch says so.
    QTRY_COMPARE(senderSwitch(w)->text(), NotRecorded);
    QTest::qWait(500);
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000001"));
    QVERIFY2(senderSwitch(w)->toolTip().contains(QStringLiteral("not sent again")),
             qPrintable(senderSwitch(w)->toolTip()));

    // Once the other writer is done, the count is stored and the day goes on.
    other->release();
    QTRY_COMPARE(rig.smsCount(second), 1);
    QCOMPARE(rig.smsCount(first), 1);
    QCOMPARE(rig.requests(), 2);
    QTRY_COMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - 2 of 2 sent today"));
    QVERIFY(!senderSwitch(w)->toolTip().contains(QStringLiteral("not yet saved")));
    // One log row each, completed: the row written before the post, not a second one.
    QCOMPARE(rig.f.count("SELECT COUNT(*) FROM ReminderLog WHERE Sent = 1"), 2);
    QCOMPARE(rig.f.count("SELECT COUNT(*) FROM ReminderLog"), 2);
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

void TestSmsSender::gatewayGoneBacksOffAndResumes()
{
    Rig rig(at(Today, 14, 0));
    const qint64 first = rig.addBill("000001", at(Today, 9, 0));
    const qint64 second = rig.addBill("000002", at(Today, 9, 0));
    MainWindow& w = rig.open();
    rig.gateway->setReply("", 503);  // the gateway's server answers with an error page

    rig.switchOn();
    // It says so, waits, and tries the same reminder again: one failed post per wait, not
    // one for every bill of the day.
    QTRY_VERIFY2(
        senderSwitch(w)->text().startsWith(QStringLiteral("Activated - no gateway; retry")),
        qPrintable(senderSwitch(w)->text()));
    QVERIFY(senderSwitch(w)->isChecked());
    QVERIFY2(senderSwitch(w)->toolTip().contains(sms::sentenceOf(sms::GatewayReply::NotAvailable)),
             qPrintable(senderSwitch(w)->toolTip()));
    QTRY_VERIFY(rig.requests() >= 2);
    for (const HttpsGateway::Request& r : rig.gateway->requests())
        QCOMPARE(sentNumber(r), QStringLiteral("09170000001"));
    QCOMPARE(rig.smsCount(first), 0);
    // An error page is an answer: the reminder did not go, so the log says "not sent", never
    // "unsure" (a row "sending" may stand for the try under way).
    QVERIFY(rig.f.count("SELECT COUNT(*) FROM ReminderLog WHERE Sent = 0") >= 2);
    QCOMPARE(rig.f.count("SELECT COUNT(*) FROM ReminderLog WHERE Sent IN (1, 3)"), 0);

    // The gateway is back: the sender resumes by itself.
    rig.gateway->setReply("0");
    QTRY_COMPARE_WITH_TIMEOUT(rig.smsCount(second), 1, 5000);
    QCOMPARE(rig.smsCount(first), 1);
    QTRY_COMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - 2 of 2 sent today"));
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

void TestSmsSender::windowIsNeitherRedNorWaitingDuringAutomaticPosts()
{
    Rig rig(at(Today, 14, 0));
    rig.addBill("000001", at(Today, 9, 0));
    MainWindow& w = rig.open();
    rig.gateway->setDelayMs(1500);
    rig.switchOn();
    QTRY_COMPARE(rig.requests(), 1);

    // The post waits for the gateway; the window goes on with its events meanwhile.
    QElapsedTimer waited;
    waited.start();
    bool ran = false;
    QTimer::singleShot(0, &w, [&] { ran = true; });
    QTRY_VERIFY_WITH_TIMEOUT(ran, 200);
    QVERIFY(waited.elapsed() < 500);
    QCOMPARE(w.windowTitle(), w.normalTitle());
    QCOMPARE(look::background(&w), look::WindowGrey);
    QCOMPARE(look::background(senderSwitch(w)), look::WindowGrey);
    QVERIFY(senderSwitch(w)->isEnabled());
    QVERIFY(!w.reminderPoster().busy());
    QTRY_COMPARE_WITH_TIMEOUT(senderSwitch(w)->text(),
                              QStringLiteral("Activated - 1 of 1 sent today"), 5000);
}

void TestSmsSender::closingTheWindowEndsAfterThePostInFlight()
{
    Rig rig(at(Today, 14, 0));
    const qint64 first = rig.addBill("000001", at(Today, 9, 0));
    const qint64 second = rig.addBill("000002", at(Today, 9, 0));
    MainWindow& w = rig.open();
    rig.gateway->setDelayMs(400);
    rig.switchOn();
    QTRY_COMPARE(rig.requests(), 1);

    // What closing the window does: the post in flight gets its answer and its count, and
    // nothing more goes out.
    automaticSender(w).stop();
    QVERIFY(!automaticSender(w).isRunning());
    QCOMPARE(rig.smsCount(first), 1);
    QCOMPARE(rig.f.count("SELECT COUNT(*) FROM ReminderLog WHERE Sent = 2"), 0);
    QTest::qWait(600);
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.smsCount(second), 0);
    QCOMPARE(senderSwitch(w)->text(), SwitchedOff);
}

void TestSmsSender::batchAgainstAFaultyGatewayOnOneConnection()
{
    constexpr int Bills = 30;
    Rig rig(at(Today, 14, 0));
    QVector<qint64> bills;
    for (int i = 0; i < Bills; ++i) {
        const QString idNo = QStringLiteral("1%1").arg(i, 5, 10, QLatin1Char('0'));
        rig.f.addStudent(idNo, "PUPIL", "NAME", "MID", "GUARDIAN",
                         QStringLiteral("0918%1").arg(i, 7, 10, QLatin1Char('0')));
        bills << rig.addBill(idNo, at(Today, 9, 0));
    }
    const QString refused = QStringLiteral("0918%1").arg(3, 7, 10, QLatin1Char('0'));
    MainWindow& w = rig.open();
    rig.gateway->setKeepAlive(true);
    rig.gateway->setReplyFor(refused, "1");
    rig.gateway->setDelayMs(5);
    rig.switchOn();

    // Mid-batch the connection drops with a post in flight: that reminder may have arrived,
    // so it is marked unsure and never posted again; the sender waits a moment and goes on.
    QTRY_VERIFY(rig.requests() >= 8);
    rig.gateway->dropNext(1);
    QTRY_VERIFY(rig.f.count("SELECT COUNT(*) FROM ReminderLog WHERE Sent = 3") == 1);
    // Then the gateway answers "00" for a while: the sender backs off and says so.
    QTRY_VERIFY(rig.requests() >= 14);
    rig.gateway->setReply("00");
    QTRY_VERIFY2(senderSwitch(w)->text().startsWith(QStringLiteral("Activated - no gateway")),
                 qPrintable(senderSwitch(w)->text()));
    const qsizetype duringFault = rig.requests();
    QTest::qWait(200);
    QVERIFY2(rig.requests() <= duringFault + 1, "the sender walked the list into failures");
    rig.gateway->setReply("0");
    QTRY_COMPARE_WITH_TIMEOUT(automaticSender(w).lastStatus().sentToday, Bills - 2, 10000);

    const QHash<QString, int> posts = rig.postsPerNumber();
    QCOMPARE(posts.size(), Bills);
    int unsure = 0;
    for (int i = 0; i < Bills; ++i) {
        const qint64 bill = bills.at(i);
        const QString number = QStringLiteral("0918%1").arg(i, 7, 10, QLatin1Char('0'));
        const int sentRows = rig.f.count(
            "SELECT COUNT(*) FROM ReminderLog WHERE ContactNo = ? AND Sent = 1", {number});
        const bool isUnsure =
            rig.f.count("SELECT COUNT(*) FROM ReminderLog WHERE ContactNo = ? AND Sent = 3",
                        {number}) == 1;
        unsure += isUnsure ? 1 : 0;
        // A count for every reminder accepted, and a reminder accepted is never posted again.
        QCOMPARE(rig.smsCount(bill), sentRows);
        if (number == refused) {
            QCOMPARE(sentRows, 0);
            QCOMPARE(posts.value(number), 1);
        } else if (isUnsure) {
            QCOMPARE(sentRows, 0);
            QCOMPARE(posts.value(number), 1);
        } else {
            QCOMPARE(sentRows, 1);
        }
    }
    QCOMPARE(unsure, 1);
    // Only the reminders answered "00" were posted again: the gateway had not taken them.
    const int repeated = std::count_if(posts.cbegin(), posts.cend(), [](int n) { return n > 1; });
    QCOMPARE(rig.f.count("SELECT COUNT(*) FROM ReminderLog WHERE Reply = ? AND Sent = 0",
                         {sms::sentenceOf(sms::GatewayReply::NotAvailable)}) >= repeated,
             true);
    // One TLS connection carried the posts: a new one only after the drop and the waits.
    QVERIFY2(rig.gateway->connections() <= 6,
             qPrintable(QString::number(rig.gateway->connections())));
    QCOMPARE(automaticSender(w).lastStatus().unsure, 1);
    QVERIFY(senderSwitch(w)->toolTip().contains(QStringLiteral("Unsure: 1")));
}

void TestSmsSender::manualSendOfABillBeingPostedIsRefused()
{
    Rig rig(at(Today, 14, 0));
    rig.f.addBilling("000001", QDate(2024, 7, 15), 1, 1500);
    const qint64 bill = rig.f.scalar("SELECT rowid FROM TableOfBill").toLongLong();
    MainWindow& w = rig.open();
    viewOptions(w).select(1);
    QVERIFY(recordList(w).position("000001", "YEAR 2024-2025", "GRADE 1", "SECTION 1"));
    WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(), 2);
    QVERIFY(ui(w).DBGrid2->isVisible());

    // The automatic sender's post of the bill waits for the gateway; the cashier sends the
    // same bill by hand meanwhile.
    rig.gateway->setDelayMs(1500);
    rig.switchOn();
    QTRY_COMPARE(rig.requests(), 1);
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    WindowFixture::clickCellButton(ui(w).DBGrid2, 0, 6);
    QCOMPARE(rig.f.dialogs.calls.size(), 2);
    QVERIFY2(rig.f.dialogs.calls.at(1).text.contains(QStringLiteral("being sent at this moment")),
             qPrintable(rig.f.dialogs.calls.at(1).text));

    QTRY_COMPARE_WITH_TIMEOUT(rig.smsCount(bill), 1, 5000);
    rig.settle();
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.f.count("SELECT COUNT(*) FROM ReminderLog"), 1);
}

void TestSmsSender::postCutOffByAKillIsUnsureAtTheNextStart()
{
    Rig rig(at(Today, 14, 0));
    const qint64 cut = rig.addBill("000001", at(Today, 9, 0));
    const qint64 other = rig.addBill("000002", at(Today, 9, 0));
    // What a program killed during its post leaves: the row written before the post.
    sms::LogEntry inFlight;
    inFlight.loggedAt = at(Today, 13, 59);
    inFlight.idNo = QStringLiteral("000001");
    inFlight.contactNo = QStringLiteral("09170000001");
    inFlight.yearName = QStringLiteral("YEAR 2024-2025");
    inFlight.gradeName = QStringLiteral("GRADE 1");
    inFlight.sectionName = QStringLiteral("SECTION 1");
    inFlight.dueDate = Today;
    inFlight.message = QStringLiteral("Hi!");
    inFlight.sender = sms::AutomaticSenderName;
    {
        QSqlDatabase db = rig.f.db();
        sms::ReminderLog(db).recordSending(inFlight);
    }
    MainWindow& w = rig.open();

    // At the start it is unsure, and the sender leaves it to the cashier.
    QCOMPARE(rig.log(QStringLiteral("000001")).value(0).delivery, sms::Delivery::Unsure);
    QCOMPARE(sms::sentText(rig.log(QStringLiteral("000001")).value(0)), QStringLiteral("Unsure"));
    rig.switchOn();
    QTRY_COMPARE(rig.smsCount(other), 1);
    rig.settle();
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.smsCount(cut), 0);
    QTRY_VERIFY(senderSwitch(w)->toolTip().contains(QStringLiteral("Unsure: 1")));
}

void TestSmsSender::cutOffPostsTheFileKeepsAreToldInTheTip()
{
    Rig rig(at(Today, 14, 0));
    const qint64 cut = rig.addBill("000001", at(Today, 9, 0));
    sms::LogEntry inFlight;
    inFlight.loggedAt = at(Today, 13, 59);
    inFlight.idNo = QStringLiteral("000001");
    inFlight.contactNo = QStringLiteral("09170000001");
    inFlight.yearName = QStringLiteral("YEAR 2024-2025");
    inFlight.gradeName = QStringLiteral("GRADE 1");
    inFlight.sectionName = QStringLiteral("SECTION 1");
    inFlight.dueDate = Today;
    inFlight.message = QStringLiteral("Hi!");
    inFlight.sender = sms::AutomaticSenderName;
    {
        QSqlDatabase db = rig.f.db();
        sms::ReminderLog(db).recordSending(inFlight);
        // The file refuses to settle the post while the window starts.
        engine_fixtures::refuseWrites(db, QStringLiteral("refuse"),
                                      QStringLiteral("BEFORE UPDATE ON ReminderLog"),
                                      QStringLiteral("the log said no"));
    }
    MainWindow& w = rig.open();
    const QString tip = senderSwitch(w)->toolTip();
    QVERIFY2(tip.contains(QStringLiteral("could not be marked unsure")) &&
                 tip.contains(QStringLiteral("the log said no")),
             qPrintable(tip));
    QCOMPARE(rig.log(QStringLiteral("000001")).value(0).delivery, sms::Delivery::Sending);

    // Left as it is, it is not posted by the sender either.
    rig.switchOn();
    rig.settle();
    QCOMPARE(rig.requests(), 0);
    QCOMPARE(rig.smsCount(cut), 0);
    engine_fixtures::allowWrites(rig.f.db(), QStringLiteral("refuse"));
}

void TestSmsSender::manualSendLeavesItsValuesWhileTheSenderPosts()
{
    Rig rig(at(Today, 14, 0));
    rig.f.addBilling("000001", QDate(2024, 8, 15), 2, 1500);
    const qint64 due = rig.addBill("000002", at(Today, 9, 0));
    MainWindow& w = rig.open();
    viewOptions(w).select(1);
    QVERIFY(recordList(w).position("000001", "YEAR 2024-2025", "GRADE 1", "SECTION 1"));
    WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(), 2);
    QVERIFY(ui(w).DBGrid2->isVisible());

    // The manual send of the first bill; while its reply box waits, the sender posts.
    QString workText;
    QString answerText;
    QString workTextAfter;
    QString answerTextAfter;
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    bool posted = false;
    rig.f.dialogs.queueAnswer([&]() -> Dialogs::Answer {
        workText = w.manualSender().lastMessage();
        answerText = w.manualSender().lastReply();
        rig.gateway->setReply("1");
        rig.switchOn();
        posted = QTest::qWaitFor([&] {
            return rig.f.count("SELECT COUNT(*) FROM ReminderLog WHERE Sender = ? AND Sent = 0",
                               {sms::AutomaticSenderName}) == 1;
        });
        workTextAfter = w.manualSender().lastMessage();
        answerTextAfter = w.manualSender().lastReply();
        return Dialogs::Answer::Ok;
    });
    WindowFixture::clickCellButton(ui(w).DBGrid2, 0, 6);

    QVERIFY(posted);
    QCOMPARE(rig.requests(), 2);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000002"));
    QCOMPARE(sentMessage(rig.gateway->requests().at(0)), workText);
    QVERIFY(workText.contains(QStringLiteral("is due on 08/15/2024")));
    QCOMPARE(answerText, sms::sentenceOf(sms::GatewayReply::Accepted));
    QCOMPARE(workTextAfter, workText);
    QCOMPARE(answerTextAfter, answerText);
    QCOMPARE(rig.f.dialogs.calls.size(), 2);
    QCOMPARE(rig.f.dialogs.calls.at(1).text, sms::sentenceOf(sms::GatewayReply::Accepted));
    QCOMPARE(rig.smsCount(due), 0);  // the sender's own reply was a refusal
}

void TestSmsSender::sentCountShowsInTheOpenBillingGrid()
{
    Rig rig(at(Today, 14, 0));
    // Three bills of one billing; the middle one's reminder is today.
    rig.f.addBilling("000001", QDate(2024, 6, 15), 3, 1500);
    const qint64 middle =
        rig.f.scalar("SELECT rowid FROM TableOfBill WHERE Months LIKE '2024-07-15%'").toLongLong();
    MainWindow& w = rig.open();
    viewOptions(w).select(1);
    QVERIFY(recordList(w).position("000001", "YEAR 2024-2025", "GRADE 1", "SECTION 1"));
    WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(), 2);
    QVERIFY(ui(w).DBGrid2->isVisible());
    QCOMPARE(ui(w).DBGrid2->cellText(1, 6), QStringLiteral("0"));

    // The grid stands on the last bill, in the payment column.
    ui(w).Data2->setCurrentRow(2);
    ui(w).DBGrid2->setCurrentColumn(4);
    const QVariant standing = ui(w).Data2->value(QStringLiteral("RowId"));

    rig.switchOn();
    QTRY_COMPARE(rig.smsCount(middle), 1);
    QTRY_COMPARE(ui(w).DBGrid2->cellText(1, 6), QStringLiteral("1"));
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(ui(w).Data2->value(QStringLiteral("RowId")), standing);
    QCOMPARE(ui(w).DBGrid2->currentColumn(), 4);
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

QTEST_MAIN(TestSmsSender)
#include "test_sms_sender.moc"
