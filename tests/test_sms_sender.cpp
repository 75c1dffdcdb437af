#include <QCheckBox>
#include <QTimer>
#include <QtTest>

#include "app/main_window.h"
#include "https_gateway.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/look.h"
#include "sms/automatic_sender.h"
#include "sms/gateway_client.h"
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
const QString Connecting = QStringLiteral("Connecting to SMS Server...");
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

    qsizetype requests() const { return gateway->requests().size(); }
    QString lastNumber() const { return sentNumber(gateway->requests().constLast()); }

    WindowFixture f;
    std::unique_ptr<HttpsGateway> gateway;
    MainWindow* w = nullptr;
};

}  // namespace

// The automatic sender: the switch, the choice of the bill of each tick, and what a reply does.
class TestSmsSender : public QObject {
    Q_OBJECT
private slots:
    void switchingOnSendsNothingAtOnce();
    void oneDueBillPerTick();
    void dueByTimeOfDay_data();
    void dueByTimeOfDay();
    void dayRunsPastMidnight();
    void billOfUnknownStudentIsPassedOver();
    void refusedBillWaitsBehindTheOthers();
    void acceptedReminderIsNotPostedAgainWhileTheFileIsLocked();
    void serverGoneSwitchesTheSenderOff();
    void windowShowsTheSendWhileItRuns_data();
    void windowShowsTheSendWhileItRuns();
    void tickWhileAnotherActionWaitsLeavesItsValues();
    void sentCountShowsInTheOpenBillingGrid();
};

void TestSmsSender::switchingOnSendsNothingAtOnce()
{
    Rig rig(at(Today, 14, 0));
    const qint64 bill = rig.addBill("000001", at(Today, 9, 0));
    MainWindow& w = rig.open();
    QCOMPARE(senderSwitch(w)->text(), SwitchedOff);
    QVERIFY(!senderTimer(w)->isActive());

    rig.switchOn();
    QVERIFY(senderSwitch(w)->isChecked());
    QCOMPARE(senderSwitch(w)->text(), Activated);
    QCOMPARE(automaticSender(w).interval(), 10000);
    QVERIFY(senderTimer(w)->isActive());
    QCOMPARE(senderTimer(w)->interval(), 10000);
    QTest::qWait(100);
    QCOMPARE(rig.requests(), 0);
    QCOMPARE(rig.smsCount(bill), 0);

    // The timer's own tick sends it (run sooner here than ten seconds); later ticks find
    // nothing more to send.
    senderTimer(w)->setInterval(1);
    QTRY_COMPARE(rig.smsCount(bill), 1);
    QTest::qWait(50);
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(senderSwitch(w)->text(), Activated);

    // Switched off, a tick does nothing even with a due bill.
    rig.switchOn();
    QVERIFY(!senderSwitch(w)->isChecked());
    QCOMPARE(senderSwitch(w)->text(), SwitchedOff);
    QCOMPARE(automaticSender(w).interval(), 0);
    QVERIFY(!senderTimer(w)->isActive());
    const qint64 other = rig.addBill("000002", at(Today, 9, 0));
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.smsCount(other), 0);
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

void TestSmsSender::oneDueBillPerTick()
{
    Rig rig(at(Today, 14, 0));
    const qint64 first = rig.addBill("000002", at(Today, 10, 0), 0, 1500, 500);
    const qint64 second = rig.addBill("000001", at(Today, 9, 0), 0, 2000);
    MainWindow& w = rig.open();
    rig.switchOn();

    // Bills go in the order they were entered.
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 1);
    const HttpsGateway::Request request = rig.gateway->requests().constLast();
    QCOMPARE(sentNumber(request), QStringLiteral("09170000002"));
    ReminderBill text;
    text.fee = Money::fromAmount(1500);
    text.previousBalance = Money::fromAmount(500);
    text.amountDue = Money::fromAmount(2000);
    text.dueDate = Today;
    QCOMPARE(sentMessage(request), BuildReminderText(text, QStringLiteral("PEDRO REYES")));
    QVERIFY(sentMessage(request).contains(QStringLiteral("plus Previous Balance P500.00")));
    QVERIFY(request.body.endsWith(QByteArray("&3=") + HttpsGateway::ApiCode));
    QCOMPARE(rig.smsCount(first), 1);
    QCOMPARE(rig.smsCount(second), 0);

    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 2);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000001"));
    QVERIFY(
        sentMessage(rig.gateway->requests().constLast())
            .startsWith(QStringLiteral("Hi! Mr./Ms. MARIA SANTOS. Please be reminded that your "
                                       "monthly Scholastic Fee P2,000.00 is due on 07/15/2024.")));
    QCOMPARE(rig.smsCount(second), 1);

    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 2);
    QCOMPARE(senderSwitch(w)->text(), Activated);
    QVERIFY(senderSwitch(w)->isEnabled());
    // The automatic sends are none of the manual sender's.
    QVERIFY(w.manualSender().lastMessage().isEmpty());
    QVERIFY(w.manualSender().lastReply().isEmpty());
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
    MainWindow& w = rig.open();
    rig.switchOn();
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), sent ? 1 : 0);
    QCOMPARE(rig.smsCount(bill), sent ? 1 : smsCount);
}

void TestSmsSender::dayRunsPastMidnight()
{
    // Started on the 15th; the program is still running on the 16th.
    Rig rig(at(Today, 23, 58));
    const qint64 late = rig.addBill("000001", at(Today, 23, 59));
    const qint64 next = rig.addBill("000002", at(Today.addDays(1), 0, 0));
    MainWindow& w = rig.open();
    rig.switchOn();

    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 0);

    rig.f.clock.set(at(Today.addDays(1), 0, 0, 5));
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000002"));
    QCOMPARE(rig.smsCount(next), 1);

    // The 15th's bill belongs to a day that is over.
    automaticSender(w).tick();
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

    // The first due bill has no student: the next one goes out at the same tick, and the
    // switch says that one bill has none.
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000001"));
    QCOMPARE(rig.smsCount(later), 1);
    QCOMPARE(rig.smsCount(orphan), 0);
    QCOMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - 1 bill: no student"));
    QVERIFY2(senderSwitch(w)->toolTip().contains(QStringLiteral("000099")),
             qPrintable(senderSwitch(w)->toolTip()));
    QVERIFY(senderSwitch(w)->isEnabled());
    QVERIFY(senderSwitch(w)->isChecked());

    // Like a refused bill it is looked at again after 15 minutes, and waits again while its
    // student is still missing.
    rig.f.clock.set(start.addSecs(14 * 60 + 59));
    automaticSender(w).tick();
    rig.f.clock.set(start.addSecs(15 * 60));
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - 1 bill: no student"));

    // Once the student is on record, its reminder goes out at the next try and the note goes.
    rig.f.addStudent("000099", "LOPEZ", "DINA", "SY", "NORA LOPEZ", "09170000099");
    rig.f.clock.set(start.addSecs(29 * 60));
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 1);
    rig.f.clock.set(start.addSecs(30 * 60));
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 2);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000099"));
    QCOMPARE(rig.smsCount(orphan), 1);
    QCOMPARE(senderSwitch(w)->text(), Activated);
    QCOMPARE(senderSwitch(w)->toolTip(), QString());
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
    rig.switchOn();

    // "Invalid Number." for the first two: neither holds back the one after it.
    rig.gateway->setReply("1");
    automaticSender(w).tick();
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000001"));
    QCOMPARE(senderSwitch(w)->text(), Activated);
    QVERIFY(senderSwitch(w)->isEnabled());
    QVERIFY(senderSwitch(w)->isChecked());
    rig.f.clock.advanceSeconds(10);
    automaticSender(w).tick();
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000002"));

    rig.gateway->setReply("0");
    rig.f.clock.advanceSeconds(10);
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 3);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000003"));
    QCOMPARE(rig.smsCount(c), 1);

    // Within their 15 minutes the refused bills are not tried.
    rig.f.clock.set(start.addSecs(14 * 60 + 59));
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 3);

    // Their time is over, but a bill never refused still goes first; then the refused ones in
    // the order they were entered.
    rig.f.clock.set(start.addSecs(16 * 60));
    const qint64 d = rig.addBill("000003", at(Today, 9, 0));
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 4);
    QCOMPARE(rig.smsCount(d), 1);
    automaticSender(w).tick();
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000001"));
    QCOMPARE(rig.smsCount(a), 1);
    automaticSender(w).tick();
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000002"));
    QCOMPARE(rig.smsCount(b), 1);
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 6);
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

void TestSmsSender::acceptedReminderIsNotPostedAgainWhileTheFileIsLocked()
{
    smstest::ConnectionStatements quick({smstest::ShortLockWait});
    const QDateTime start = at(Today, 14, 0);
    Rig rig(start);
    const qint64 first = rig.addBill("000001", at(Today, 9, 0));
    const qint64 second = rig.addBill("000002", at(Today, 9, 0));
    MainWindow& w = rig.open();
    rig.switchOn();

    smstest::OtherWriter other(rig.f.databasePath());
    QVERIFY(other.locked());
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000001"));
    QCOMPARE(rig.smsCount(first), 0);
    const QString caption = senderSwitch(w)->text();
    const QString tip = senderSwitch(w)->toolTip();
    QVERIFY(senderSwitch(w)->isEnabled());

    // While the file stays locked, no tick posts the accepted reminder again, nor another one
    // whose count could not be stored either; the switch says so.
    for (int tick = 1; tick <= 3; ++tick) {
        rig.f.clock.advanceSeconds(10);
        automaticSender(w).tick();
    }
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.smsCount(first), 0);
    QCOMPARE(caption, NotRecorded);
    QVERIFY2(tip.contains(QStringLiteral("not sent again")), qPrintable(tip));
    QCOMPARE(senderSwitch(w)->text(), NotRecorded);

    // Once the other writer is done, the next tick stores the count and the day goes on.
    other.release();
    rig.f.clock.advanceSeconds(10);
    automaticSender(w).tick();
    QCOMPARE(rig.smsCount(first), 1);
    QCOMPARE(rig.requests(), 2);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000002"));
    QCOMPARE(rig.smsCount(second), 1);
    QCOMPARE(senderSwitch(w)->text(), Activated);
    QCOMPARE(senderSwitch(w)->toolTip(), QString());
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 2);
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

void TestSmsSender::serverGoneSwitchesTheSenderOff()
{
    Rig rig(at(Today, 14, 0));
    const qint64 bill = rig.addBill("000001", at(Today, 9, 0));
    MainWindow& w = rig.open();
    rig.switchOn();
    rig.gateway.reset();  // connections are refused from now on

    smstest::Look during;
    smstest::atNextEventPass(w, [&] { during = smstest::lookOf(w); });
    automaticSender(w).tick();
    QVERIFY(during.duringSend);
    QCOMPARE(during.caption, Connecting);
    QVERIFY(!during.boxEnabled);

    QCOMPARE(rig.smsCount(bill), 0);
    QCOMPARE(senderSwitch(w)->text(), sms::NotAvailableText);
    QVERIFY(senderSwitch(w)->isChecked());
    QVERIFY(senderSwitch(w)->isEnabled());
    QCOMPARE(automaticSender(w).interval(), 10000);

    // The next tick switches the sender off without trying again.
    automaticSender(w).tick();
    QVERIFY(!senderSwitch(w)->isChecked());
    QCOMPARE(senderSwitch(w)->text(), SwitchedOff);
    QVERIFY(senderSwitch(w)->isEnabled());
    QCOMPARE(automaticSender(w).interval(), 0);
    QVERIFY(!senderTimer(w)->isActive());
    QCOMPARE(rig.smsCount(bill), 0);
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

void TestSmsSender::windowShowsTheSendWhileItRuns_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("serverUp");
    QTest::newRow("success") << QByteArray("0") << true;
    QTest::newRow("refused") << QByteArray("3") << true;
    QTest::newRow("no server") << QByteArray() << false;
}

void TestSmsSender::windowShowsTheSendWhileItRuns()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, serverUp);

    Rig rig(at(Today, 14, 0));
    rig.addBill("000001", at(Today, 9, 0));
    rig.addBill("000002", at(Today, 9, 0));
    MainWindow& w = rig.open();
    rig.switchOn();
    rig.gateway->setReply(reply);
    if (!serverUp)
        rig.gateway.reset();

    // A tick that fires inside the send's pass over events must not start a second send.
    smstest::Look during;
    smstest::atNextEventPass(w, [&] {
        during = smstest::lookOf(w);
        automaticSender(w).tick();
    });
    automaticSender(w).tick();

    QVERIFY(during.taken);
    QVERIFY(during.duringSend);
    QCOMPARE(during.title, w.normalTitle() + smstest::SendingTitleTail);
    QCOMPARE(during.window, look::Red);
    QCOMPARE(during.box, look::Red);
    if (serverUp)
        QCOMPARE(rig.requests(), 1);

    QCOMPARE(w.windowTitle(), w.normalTitle());
    QCOMPARE(look::background(&w), look::WindowGrey);
    QCOMPARE(look::background(senderSwitch(w)), look::WindowGrey);
    QVERIFY(senderSwitch(w)->isEnabled());
    QVERIFY(!w.reminderPoster().busy());
}

void TestSmsSender::tickWhileAnotherActionWaitsLeavesItsValues()
{
    Rig rig(at(Today, 14, 0));
    rig.f.addBilling("000001", QDate(2024, 8, 15), 2, 1500);
    const qint64 due = rig.addBill("000002", at(Today, 9, 0));
    MainWindow& w = rig.open();
    w.viewOptions().select(1);
    QVERIFY(w.recordList().position("000001", "YEAR 2024-2025", "GRADE 1", "SECTION 1"));
    WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(), 2);
    QVERIFY(ui(w).DBGrid2->isVisible());
    rig.switchOn();

    // The manual send of the first bill; its reply box waits while the sender ticks.
    QString workText;
    QString answerText;
    QString workTextAfterTick;
    QString answerTextAfterTick;
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    rig.f.dialogs.queueAnswer([&] {
        workText = w.manualSender().lastMessage();
        answerText = w.manualSender().lastReply();
        rig.gateway->setReply("1");
        automaticSender(w).tick();
        workTextAfterTick = w.manualSender().lastMessage();
        answerTextAfterTick = w.manualSender().lastReply();
        return Dialogs::Answer::Ok;
    });
    WindowFixture::clickCellButton(ui(w).DBGrid2, 0, 6);

    QCOMPARE(rig.requests(), 2);
    QCOMPARE(rig.lastNumber(), QStringLiteral("09170000002"));
    QCOMPARE(sentMessage(rig.gateway->requests().at(0)), workText);
    QVERIFY(workText.contains(QStringLiteral("is due on 08/15/2024")));
    QCOMPARE(answerText, sms::SuccessText);
    QCOMPARE(workTextAfterTick, workText);
    QCOMPARE(answerTextAfterTick, answerText);
    QCOMPARE(w.manualSender().lastMessage(), workText);
    QCOMPARE(w.manualSender().lastReply(), sms::SuccessText);
    QCOMPARE(rig.f.dialogs.calls.size(), 2);
    QCOMPARE(rig.f.dialogs.calls.at(1).text, sms::SuccessText);
    QCOMPARE(rig.smsCount(due), 0);  // the tick's own reply was a refusal
}

void TestSmsSender::sentCountShowsInTheOpenBillingGrid()
{
    Rig rig(at(Today, 14, 0));
    // Three bills of one billing; the middle one's reminder is today.
    rig.f.addBilling("000001", QDate(2024, 6, 15), 3, 1500);
    const qint64 middle =
        rig.f.scalar("SELECT rowid FROM TableOfBill WHERE Months LIKE '2024-07-15%'").toLongLong();
    MainWindow& w = rig.open();
    w.viewOptions().select(1);
    QVERIFY(w.recordList().position("000001", "YEAR 2024-2025", "GRADE 1", "SECTION 1"));
    WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(), 2);
    QVERIFY(ui(w).DBGrid2->isVisible());
    QCOMPARE(ui(w).DBGrid2->cellText(1, 6), QStringLiteral("0"));

    // The grid stands on the last bill, in the payment column.
    ui(w).Data2->setCurrentRow(2);
    ui(w).DBGrid2->setCurrentColumn(4);
    const QVariant standing = ui(w).Data2->value(QStringLiteral("RowId"));

    rig.switchOn();
    automaticSender(w).tick();
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.smsCount(middle), 1);
    QCOMPARE(ui(w).DBGrid2->cellText(1, 6), QStringLiteral("1"));
    QCOMPARE(ui(w).Data2->value(QStringLiteral("RowId")), standing);
    QCOMPARE(ui(w).DBGrid2->currentColumn(), 4);
    QVERIFY(rig.f.dialogs.calls.isEmpty());
}

QTEST_MAIN(TestSmsSender)
#include "test_sms_sender.moc"
