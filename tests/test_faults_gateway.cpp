// A hostile gateway seen from the window: whatever goes wrong with the request, the cashier
// gets the one sentence for an unavailable server, the window is grey again with its own
// title, the bill's count stays, and the school's API code shows up in no box, no text the
// window keeps, no log message and nothing written to the standard output or error.
#include <unistd.h>
#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <cstdio>

#include "app/main_window.h"
#include "https_gateway.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/look.h"
#include "sms/automatic_sender.h"
#include "sms/gateway_client.h"
#include "sms/reminder_round.h"
#include "sms_window.h"
#include "window_fixture.h"

namespace {

// Points at the running test's message list only while keepMessage is installed. It is null
// otherwise, so stray messages are dropped.
QStringList* logged = nullptr;

// Keeps only the text of each Qt log message, so the test can search every message for the API
// code.
void keepMessage(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (logged)
        logged->append(text);
}

// Everything written to file descriptors 1 and 2 while it lives goes to a file instead.
class CapturedOutput {
public:
    // Flushes C stdio first so earlier buffered output is not written into the file. dup saves the
    // real descriptors, then dup2 points 1 and 2 at the temporary file.
    CapturedOutput()
    {
        file_.open();
        std::fflush(stdout);
        std::fflush(stderr);
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        dup2(file_.handle(), 1);
        dup2(file_.handle(), 2);
    }
    ~CapturedOutput() { restore(); }
    // Restores first, so pending output is flushed into the file before it is read. After this
    // call the capture has ended.
    QByteArray text()
    {
        restore();
        QFile read(file_.fileName());
        read.open(QIODevice::ReadOnly);
        return read.readAll();
    }

private:
    // The -1 check makes the restore happen only once, whether it is reached from text() or from
    // the destructor.
    void restore()
    {
        if (savedOut_ < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(savedOut_, 1);
        dup2(savedErr_, 2);
        close(savedOut_);
        close(savedErr_);
        savedOut_ = savedErr_ = -1;
    }
    QTemporaryFile file_;
    int savedOut_ = -1;
    int savedErr_ = -1;
};

}  // namespace

class TestFaultsGateway : public QObject {
    Q_OBJECT

private slots:
    void failedSendIsOneSentenceAndKeepsTheSecret_data();
    void failedSendIsOneSentenceAndKeepsTheSecret();
};

void TestFaultsGateway::failedSendIsOneSentenceAndKeepsTheSecret_data()
{
    QTest::addColumn<HttpsGateway::Certificate>("certificate");
    QTest::addColumn<HttpsGateway::Behaviour>("behaviour");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("serverUp");

    using C = HttpsGateway::Certificate;
    using B = HttpsGateway::Behaviour;
    // Each body would read as the success code were the failure ignored.
    const QByteArray zero("0");
    // The refused row sets serverUp to false: the gateway object is destroyed before the window
    // sends, so nothing listens.
    QTest::newRow("refused") << C::Trusted << B::Reply << zero << 200 << 0 << false;
    QTest::newRow("slow: time-out") << C::Trusted << B::Reply << zero << 200 << 3000 << true;
    QTest::newRow("never answers") << C::Trusted << B::NeverAnswer << zero << 200 << 0 << true;
    QTest::newRow("reset mid-reply") << C::Trusted << B::BreakOff << zero << 200 << 0 << true;
    QTest::newRow("HTTP 500") << C::Trusted << B::Reply << zero << 500 << 0 << true;
    QTest::newRow("HTTP 403") << C::Trusted << B::Reply << zero << 403 << 0 << true;
    // 8 MiB of '0', sent with a body that ends only when the connection closes.
    QTest::newRow("very large reply")
        << C::Trusted << B::CloseDelimited << QByteArray(8 * 1024 * 1024, '0') << 200 << 0 << true;
    QTest::newRow("untrusted certificate") << C::Untrusted << B::Reply << zero << 200 << 0 << true;
    QTest::newRow("certificate of another host")
        << C::WrongHost << B::Reply << zero << 200 << 0 << true;
}

void TestFaultsGateway::failedSendIsOneSentenceAndKeepsTheSecret()
{
    QFETCH(HttpsGateway::Certificate, certificate);
    QFETCH(HttpsGateway::Behaviour, behaviour);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(bool, serverUp);

    WindowFixture f;
    // The gateway writes its settings into the fixture's folder before the window opens.
    auto gateway = std::make_unique<HttpsGateway>(certificate);
    gateway->writeSettings(f.folder(), 1);
    gateway->setReply(body, status);
    gateway->setDelayMs(delayMs);
    gateway->setBehaviour(behaviour);
    if (!serverUp)
        gateway.reset();
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES", "JUAN DELA CRUZ", "09171234567");
    f.addBilling("000001", QDate(2024, 7, 15), 3, 1500);
    MainWindow& w = f.open();
    // Selects Juan's billing in view 1; column 2 of its row opens DBGrid2.
    viewOptions(w).select(1);
    QVERIFY(recordList(w).position("000001", "YEAR 2024-2025", "GRADE 1", "SECTION 1"));
    WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(), 2);
    QVERIFY(ui(w).DBGrid2->isVisible());

    QStringList messages;
    logged = &messages;
    const QtMessageHandler previous = qInstallMessageHandler(keepMessage);
    QByteArray output;
    QString senderTip;
    {
        CapturedOutput captured;
        // Yes answers the send confirmation and Ok the failure message, which is why the sentence
        // is checked at calls[1].
        f.dialogs.queueAnswer(Dialogs::Answer::Yes);
        f.dialogs.queueAnswer(Dialogs::Answer::Ok);
        // Column 6 of bill row 1 sends the SMS by hand.
        WindowFixture::clickCellButton(ui(w).DBGrid2, 1, 6);
        // The automatic sender's post on the same gateway, until it waits out the fault.
        f.clock.set(QDateTime(QDate(2024, 8, 15), QTime(9, 30)));
        senderSwitch(w)->setChecked(true);
        // Waits up to 15 seconds for the automatic sender's round to end in GatewayFault.
        QTRY_COMPARE_WITH_TIMEOUT(automaticSender(w).lastStatus().state,
                                  sms::RoundStatus::State::GatewayFault, 15000);
        // The tooltip and text are joined, so one check covers both.
        senderTip = senderSwitch(w)->toolTip() + senderSwitch(w)->text();
        senderSwitch(w)->setChecked(false);
        QTRY_VERIFY(!automaticSender(w).isRunning());
        // The output is read only after the sender has stopped, so its last writes are included.
        output = captured.text();
    }
    qInstallMessageHandler(previous);
    logged = nullptr;

    // At least the confirmation and the failure dialog.
    QVERIFY(f.dialogs.calls.size() >= 2);
    QCOMPARE(f.dialogs.calls[1].text, sms::sentenceOf(sms::GatewayReply::NotAvailable));
    QCOMPARE(w.manualSender().lastReply(), sms::sentenceOf(sms::GatewayReply::NotAvailable));
    // No SMSCount was raised by either failed send.
    QCOMPARE(f.count("SELECT SUM(SMSCount) FROM TableOfBill"), 0);
    // The window gets its normal title and the grey background back, and so does the sender
    // switch.
    QCOMPARE(w.windowTitle(), w.normalTitle());
    QCOMPARE(look::background(&w), look::WindowGrey);
    QCOMPARE(look::background(senderSwitch(w)), look::WindowGrey);

    // The API code is searched for in each dialog text and typed input, in the sender's last reply
    // and message, in the log messages, in the switch's tooltip and text, and in the captured
    // output.
    const QString secret = QLatin1String(HttpsGateway::ApiCode);
    for (const ScriptedDialogs::Call& call : f.dialogs.calls)
        QVERIFY2(!call.text.contains(secret) && !call.typed.contains(secret),
                 qPrintable(call.text));
    QVERIFY(!w.manualSender().lastReply().contains(secret) &&
            !w.manualSender().lastMessage().contains(secret));
    for (const QString& message : messages)
        QVERIFY2(!message.contains(secret), qPrintable(message));
    QVERIFY2(senderTip.contains(sms::sentenceOf(sms::GatewayReply::NotAvailable)) &&
                 !senderTip.contains(secret),
             qPrintable(senderTip));
    QVERIFY2(!output.contains(HttpsGateway::ApiCode), output.constData());
}

QTEST_MAIN(TestFaultsGateway)
#include "test_faults_gateway.moc"
