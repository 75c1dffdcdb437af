/*
 * Exercises the billing grid's send-now cell against a local HTTPS gateway, with every message box
 * answered from a script. Each test builds a Rig, which writes or breaks the gateway settings,
 * seeds one student with three monthly bills, lets the test alter the database, then opens the
 * main window on that billing. Answers must be queued before clickSend, because the send's boxes
 * take them in the order they appear. Answers given as lambdas run while their box is up, which
 * lets a test look at the window mid-send, switch on the automatic sender or lock the file. Checks
 * read the gateway's recorded requests, the SMSCount column, the grid cells and the recorded
 * dialog calls.
 */
#include <QCheckBox>
#include <QSettings>
#include <QtTest>

#include "app/main_window.h"
#include "https_gateway.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/look.h"
#include "sms/automatic_sender.h"
#include "sms/gateway_client.h"
#include "sms_window.h"
#include "window_fixture.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <memory>

using smstest::sentMessage;
using smstest::sentNumber;

namespace {

// The exact first box of every send, with lines split by CRLF; it names the parent name and cell
// number that Rig seeds.
const QString Question = QStringLiteral(
    "Do you really want to Send an SMS to:\r\n\r\n  JUAN DELA CRUZ\r\n\r\n  ...thru Cell No. "
    "09171234567?");

// Complete writes the whole settings file, Missing writes none, and NoHost and NoApiCode write it
// and then empty one key.
enum class Settings { Complete, Missing, NoHost, NoApiCode };

// One student's billing of three monthly bills of 1,500.00 from July 15, 2024, shown in the
// billing grid; the gateway is the test's own server. The first bill's reminder is due (today
// 09:00, now 10:00). beforeOpen may change the file before the window opens.
struct Rig {
    // The steps run in order: settings, seed rows, beforeOpen, then open. So anything beforeOpen
    // changes is already in the file when the window first loads.
    explicit Rig(Settings settings = Settings::Complete,
                 const std::function<void(WindowFixture&)>& beforeOpen = {})
    {
        // The server is started even for Missing, so requests() can show that nothing was posted.
        gateway = std::make_unique<HttpsGateway>();
        if (settings != Settings::Missing)
            gateway->writeSettings(f.folder());
        // The key is kept with an empty value, so the file exists but is incomplete.
        if (settings == Settings::NoHost || settings == Settings::NoApiCode) {
            QSettings ini(GatewaySettings::fileIn(f.folder()), QSettings::IniFormat);
            ini.setValue(settings == Settings::NoHost ? "Gateway/Host" : "Gateway/ApiCode",
                         QString());
        }
        // The fifth field is the parent name the message greets; the last is the number the
        // question and the request carry.
        f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES", "JUAN DELA CRUZ", "09171234567");
        f.addBilling("000001", QDate(2024, 7, 15), 3, 1500);
        if (beforeOpen)
            beforeOpen(f);
        w = &f.open();
        viewOptions(*w).select(1);
        // qFatal stops the whole run, since every later click would land in a grid without this
        // billing.
        if (!recordList(*w).position("000001", "YEAR 2024-2025", "GRADE 1", "SECTION 1"))
            qFatal("the billing is not in the record list");
        // Clicking column 2 of the current record row fills DBGrid2, the grid every send click
        // targets.
        WindowFixture::clickCellButton(ui(*w).DBGrid1, ui(*w).Data1->currentRow(), 2);
    }

    qint64 rowIdOf(int gridRow) const
    {
        // Maps a grid row to its rowid through Data2's RowId field, so counts are read from the
        // file rather than from the grid's text.
        return ui(*w).Data2->value(gridRow, QStringLiteral("RowId")).toLongLong();
    }

    int smsCount(int gridRow)
    {
        return f.count("SELECT SMSCount FROM TableOfBill WHERE rowid = ?", {rowIdOf(gridRow)});
    }

    // Column 6 is the send-now cell, and its text is also the count the tests compare.
    void clickSend(int gridRow) { WindowFixture::clickCellButton(ui(*w).DBGrid2, gridRow, 6); }

    // A send by hand that the gateway accepts while the file refuses its count.
    void sendRefusingTheCount(int gridRow)
    {
        // The answers follow the order of the boxes: question, refusal warning, then reply. The
        // caller must already have made the count's write fail.
        f.dialogs.queueAnswer(Dialogs::Answer::Yes);
        f.dialogs.queueAnswer(Dialogs::Answer::Ok);  // the refusal
        f.dialogs.queueAnswer(Dialogs::Answer::Ok);  // the gateway's reply
        clickSend(gridRow);
    }

    void switchOn() { QTest::mouseClick(senderSwitch(*w), Qt::LeftButton); }

    // Once a test has reset the gateway, this reports 0 instead of reaching through a null
    // pointer.
    qsizetype requests() const { return gateway ? gateway->requests().size() : 0; }

    // The school's API code went to the gateway only, never into a box.
    bool apiCodeShown() const
    {
        // Scans the text of every box shown so far.
        for (const ScriptedDialogs::Call& call : f.dialogs.calls) {
            if (call.text.contains(QLatin1String(HttpsGateway::ApiCode)))
                return true;
        }
        return false;
    }

    // w points at the window f opens, so it is valid only while f lives.
    WindowFixture f;
    // Can be reset to null to stop the server.
    std::unique_ptr<HttpsGateway> gateway;
    MainWindow* w = nullptr;
};

}  // namespace

// The billing grid's send-now cell: the question, the send, the count and the reply.
class TestSmsManual : public QObject {
    Q_OBJECT
private slots:
    // Each _data slot feeds rows to the slot of the same name, which QtTest runs once per row.
    void confirmedSendCountsEachSuccess_data();
    void confirmedSendCountsEachSuccess();
    void answerNoSendsNothing();
    void failedSendLeavesTheCount_data();
    void failedSendLeavesTheCount();
    void gatewayNotConfigured_data();
    void gatewayNotConfigured();
    void senderDuringTheQuestionKeepsTheClickedBill();
    void onlyTheWindowAndTheSwitchTurnRed();
    void countRefusedByALockedFileIsStoredBySender();
    void countRefusedByAFullDiskIsStoredBySender();
    void guardianNameStoredOnTwoLinesIsSentOnOne();
};

void TestSmsManual::confirmedSendCountsEachSuccess_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("message");

    // Row 0 is the first bill, so there is no previous balance. Row 1 carries the first bill's
    // unpaid 1,500.00, giving 1,500.00 + 1,500.00 = 3,000.00 as the current bill.
    QTest::newRow("no previous balance: short form")
        << 0
        << QStringLiteral(
               "Hi! Mr./Ms. JUAN DELA CRUZ. Please be reminded that your monthly "
               "Scholastic Fee P1,500.00 is due on 07/15/2024. Promissory notes after "
               "07/12/2024 will not be accepted anymore. A friendly reminder from the "
               "BRWK Cashier.");
    QTest::newRow("previous balance: long form")
        << 1
        << QStringLiteral(
               "Hi! Mr./Ms. JUAN DELA CRUZ. Please be reminded that your monthly "
               "Scholastic Fee P1,500.00 plus Previous Balance P1,500.00 = P3,000.00 "
               "Current Bill is due on 08/15/2024. Promissory notes after 08/12/2024 "
               "will not be accepted anymore. A friendly reminder from the BRWK "
               "Cashier.");
}

void TestSmsManual::confirmedSendCountsEachSuccess()
{
    QFETCH(int, row);
    QFETCH(QString, message);

    Rig rig;
    MainWindow& w = *rig.w;
    QVERIFY(ui(w).DBGrid2->isVisible());

    smstest::Look during;
    // The first answer schedules a snapshot on the next event pass and then says Yes, so during
    // holds the title and colours while the request is underway.
    rig.f.dialogs.queueAnswer([&] {
        // Runs in the pass over events that the send makes before its request.
        smstest::atNextEventPass(w, [&] { during = smstest::lookOf(w); });
        return Dialogs::Answer::Yes;
    });
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    rig.clickSend(row);

    // Exactly two boxes appear, the question and then the reply, each with its expected icon and
    // buttons.
    QCOMPARE(rig.f.dialogs.calls.size(), 2);
    const ScriptedDialogs::Call question = rig.f.dialogs.calls.at(0);
    QCOMPARE(question.text, Question);
    QCOMPARE(question.icon, Dialogs::Icon::Question);
    QCOMPARE(question.buttons, Dialogs::Buttons::YesNo);
    const ScriptedDialogs::Call reply = rig.f.dialogs.calls.at(1);
    QCOMPARE(reply.text, sms::sentenceOf(sms::GatewayReply::Accepted));
    QCOMPARE(reply.icon, Dialogs::Icon::Information);
    QCOMPARE(reply.buttons, Dialogs::Buttons::Ok);

    QCOMPARE(rig.requests(), 1);
    // Number and message are read back from the request the gateway recorded. The sender keeps the
    // same message and reply as its last ones.
    const HttpsGateway::Request request = rig.gateway->requests().constLast();
    QCOMPARE(sentNumber(request), QStringLiteral("09171234567"));
    QCOMPARE(sentMessage(request), message);
    QCOMPARE(w.manualSender().lastMessage(), message);
    QCOMPARE(w.manualSender().lastReply(), sms::sentenceOf(sms::GatewayReply::Accepted));

    // During the send, the title gains the sending tail and both the window and the switch's box
    // are red. Afterwards, title and colours are back to normal.
    QVERIFY(during.duringSend);
    QCOMPARE(during.title, w.normalTitle() + smstest::SendingTitleTail);
    QCOMPARE(during.window, look::Red);
    QCOMPARE(during.box, look::Red);
    QCOMPARE(w.windowTitle(), w.normalTitle());
    QCOMPARE(look::background(&w), look::WindowGrey);
    QCOMPARE(look::background(senderSwitch(w)), look::WindowGrey);

    // The count rises to 1 in the file and in the grid, and the selection stays on the clicked
    // cell.
    QCOMPARE(rig.smsCount(row), 1);
    QCOMPARE(ui(w).DBGrid2->cellText(row, 6), QStringLiteral("1"));
    QCOMPARE(ui(w).Data2->currentRow(), row);
    QCOMPARE(ui(w).DBGrid2->currentColumn(), 6);

    // A second success adds one more; the other bills keep theirs.
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    rig.clickSend(row);
    QCOMPARE(rig.requests(), 2);
    QCOMPARE(rig.smsCount(row), 2);
    QCOMPARE(ui(w).DBGrid2->cellText(row, 6), QStringLiteral("2"));
    QCOMPARE(rig.smsCount(2), 0);
    QVERIFY(!rig.f.dialogs.ranDry());
    QVERIFY(!rig.apiCodeShown());
}

void TestSmsManual::answerNoSendsNothing()
{
    Rig rig;
    MainWindow& w = *rig.w;
    // No ends the send after the question, before any request, count or title change.
    rig.f.dialogs.queueAnswer(Dialogs::Answer::No);
    rig.clickSend(1);

    QCOMPARE(rig.f.dialogs.messages(), QStringList{Question});
    QCOMPARE(rig.requests(), 0);
    QCOMPARE(rig.smsCount(1), 0);
    // Nothing was posted, so nothing counts as the last reminder or reply.
    QVERIFY(w.manualSender().lastMessage().isEmpty());
    QVERIFY(w.manualSender().lastReply().isEmpty());
    QCOMPARE(w.windowTitle(), w.normalTitle());
}

void TestSmsManual::failedSendLeavesTheCount_data()
{
    // Each row gives the gateway's reply body, whether the server runs, and the text the box must
    // show.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("serverUp");
    QTest::addColumn<QString>("shown");

    QTest::newRow("invalid number") << QByteArray("1") << true << QStringLiteral("Invalid Number.");
    QTest::newRow("two lines") << QByteArray("2") << true
                               << QStringLiteral(
                                      "Number prefix not supported. Please\r\ncontact "
                                      "BRWK so we can add the prefix.");
    // An unrecognised reply and a stopped server both fall back to the NotAvailable sentence.
    QTest::newRow("unknown reply")
        << QByteArray("00") << true << sms::sentenceOf(sms::GatewayReply::NotAvailable);
    QTest::newRow("server stopped")
        << QByteArray() << false << sms::sentenceOf(sms::GatewayReply::NotAvailable);
}

void TestSmsManual::failedSendLeavesTheCount()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, serverUp);
    QFETCH(QString, shown);

    Rig rig;
    MainWindow& w = *rig.w;
    // The reply is set before any reset. In the stopped case the gateway is destroyed, so the send
    // finds no server.
    rig.gateway->setReply(reply);
    if (!serverUp)
        rig.gateway.reset();
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    rig.clickSend(1);

    // Requests are only checked with the server up, since requests() is 0 once the gateway is
    // gone.
    if (serverUp)
        QCOMPARE(rig.requests(), 1);
    // A failure still ends in an Information box, and lastReply keeps its text while the count
    // stays 0 in the file and the grid.
    QCOMPARE(rig.f.dialogs.calls.size(), 2);
    QCOMPARE(rig.f.dialogs.calls.at(1).text, shown);
    QCOMPARE(rig.f.dialogs.calls.at(1).icon, Dialogs::Icon::Information);
    QCOMPARE(w.manualSender().lastReply(), shown);
    QCOMPARE(rig.smsCount(1), 0);
    QCOMPARE(ui(w).DBGrid2->cellText(1, 6), QStringLiteral("0"));
    QCOMPARE(w.windowTitle(), w.normalTitle());
    QCOMPARE(look::background(&w), look::WindowGrey);
    QCOMPARE(look::background(senderSwitch(w)), look::WindowGrey);
    QVERIFY(!rig.apiCodeShown());
}

void TestSmsManual::gatewayNotConfigured_data()
{
    // The setting is carried as an int because QTest columns need a registered metatype, which the
    // local enum lacks.
    QTest::addColumn<int>("settings");
    QTest::newRow("no settings file") << int(Settings::Missing);
    QTest::newRow("no host") << int(Settings::NoHost);
    QTest::newRow("no API code") << int(Settings::NoApiCode);
}

void TestSmsManual::gatewayNotConfigured()
{
    QFETCH(int, settings);

    Rig rig(static_cast<Settings>(settings));
    MainWindow& w = *rig.w;
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    rig.clickSend(1);

    // The question is still asked first. Then an Exclamation box names the settings file's path,
    // the file and both keys, and nothing is posted or counted.
    QCOMPARE(rig.requests(), 0);
    QCOMPARE(rig.f.dialogs.calls.size(), 2);
    QCOMPARE(rig.f.dialogs.calls.at(0).text, Question);
    const ScriptedDialogs::Call warning = rig.f.dialogs.calls.at(1);
    QCOMPARE(warning.icon, Dialogs::Icon::Exclamation);
    QVERIFY2(warning.text.contains(GatewaySettings::fileIn(rig.f.folder())),
             qPrintable(warning.text));
    QVERIFY(warning.text.contains(QStringLiteral("Duepost.ini")));
    QVERIFY(warning.text.contains(QStringLiteral("Host")));
    QVERIFY(warning.text.contains(QStringLiteral("ApiCode")));
    QCOMPARE(rig.smsCount(1), 0);
    QVERIFY(w.manualSender().lastReply().isEmpty());
    QVERIFY(!rig.apiCodeShown());
}

void TestSmsManual::senderDuringTheQuestionKeepsTheClickedBill()
{
    // The first bill's reminder is due (today 09:00, now 10:00).
    Rig rig;
    MainWindow& w = *rig.w;

    // The automatic sender sends the first bill's reminder and the grid is reloaded while the
    // question about the second waits.
    bool sentMeanwhile = false;
    // Inside the question, the switch is turned on and qWaitFor spins events until row 0 shows 1.
    // That means the automatic sender has posted and the grid has reloaded.
    rig.f.dialogs.queueAnswer([&] {
        rig.switchOn();
        sentMeanwhile =
            QTest::qWaitFor([&] { return ui(w).DBGrid2->cellText(0, 6) == QStringLiteral("1"); });
        return Dialogs::Answer::Yes;
    });
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    rig.clickSend(1);

    QVERIFY(sentMeanwhile);
    // The first request is the automatic one and the second the manual one, told apart by the due
    // date in each message.
    QCOMPARE(rig.requests(), 2);
    QVERIFY(sentMessage(rig.gateway->requests().at(0)).contains(QStringLiteral("07/15/2024")));
    QVERIFY(sentMessage(rig.gateway->requests().at(1)).contains(QStringLiteral("08/15/2024")));
    QCOMPARE(rig.smsCount(0), 1);
    QCOMPARE(rig.smsCount(1), 1);
    QCOMPARE(ui(w).DBGrid2->cellText(0, 6), QStringLiteral("1"));
    QCOMPARE(ui(w).DBGrid2->cellText(1, 6), QStringLiteral("1"));
    // After the reload, the manual send still counted row 1, the row that was clicked, and the
    // selection is back on it.
    QCOMPARE(ui(w).Data2->currentRow(), 1);
    QCOMPARE(rig.f.dialogs.calls.size(), 2);
}

void TestSmsManual::onlyTheWindowAndTheSwitchTurnRed()
{
    Rig rig;
    MainWindow& w = *rig.w;
    QVERIFY(ui(w).DBGrid2->captionBar()->isVisible());
    // A refusal leaves the grid's rows as they were, so that only the colours can differ.
    rig.gateway->setReply("1");

    smstest::Look during;
    QColor captionBarDuring;
    QList<QPair<QWidget*, QImage>> controlsDuring;
    // Mid-send, the answer records the window's look, the caption bar's colour and an image of
    // each visible direct child except the switch.
    rig.f.dialogs.queueAnswer([&] {
        smstest::atNextEventPass(w, [&] {
            during = smstest::lookOf(w);
            captionBarDuring = look::background(ui(w).DBGrid2->captionBar());
            for (QWidget* control : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (control != senderSwitch(w) && control->isVisible())
                    controlsDuring.append({control, control->grab().toImage()});
            }
        });
        return Dialogs::Answer::Yes;
    });
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    rig.clickSend(1);

    QVERIFY(during.duringSend);
    QCOMPARE(during.window, look::Red);
    QCOMPARE(during.box, look::Red);
    // The caption bar is a child of the grid, yet it must stay grey while the window is red.
    QCOMPARE(captionBarDuring, look::WindowGrey);
    // Every other control on the window looked during the send as it looks after it.
    QVERIFY(controlsDuring.size() > 5);
    QVERIFY(std::any_of(controlsDuring.cbegin(), controlsDuring.cend(),
                        [&w](const auto& control) { return control.first == ui(w).DBGrid2; }));
    // Each control's grab after the send must equal, pixel for pixel, the one taken mid-send.
    for (const auto& [control, image] : controlsDuring)
        QVERIFY2(control->grab().toImage() == image,
                 qPrintable(control->objectName() + QStringLiteral(" looked different")));
    QCOMPARE(look::background(&w), look::WindowGrey);
    QCOMPARE(look::background(senderSwitch(w)), look::WindowGrey);
}

void TestSmsManual::countRefusedByALockedFileIsStoredBySender()
{
    smstest::ConnectionStatements quick({smstest::ShortLockWait});
    Rig rig;
    MainWindow& w = *rig.w;
    // Shortens the automatic sender's timings so its retries fit inside the QTRY_ waits below.
    automaticSender(w).setTimings(smstest::quickTimings());

    // The due bill's reminder goes out by hand; another program locks the file while the
    // gateway is asked, so its count is refused.
    std::unique_ptr<smstest::OtherWriter> other;
    // The lock is taken on the event pass after Yes, while the request is underway. So the gateway
    // accepts the message but the count's write meets a locked file.
    rig.f.dialogs.queueAnswer([&] {
        smstest::atNextEventPass(
            w, [&] { other = std::make_unique<smstest::OtherWriter>(rig.f.databasePath()); });
        return Dialogs::Answer::Yes;
    });
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Ok);  // the refusal
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Ok);  // the gateway's reply
    rig.clickSend(0);
    // Confirms the lock was really held, the message was posted once, and the count is still 0.
    QVERIFY(other && other->locked());
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(rig.smsCount(0), 0);
    // Boxes so far: 0 is the question, 1 is the refusal naming the lock and saying the SMS went
    // out, and 2 is the accepted reply.
    const ScriptedDialogs::Call refusal = rig.f.dialogs.calls.at(1);
    QCOMPARE(refusal.icon, Dialogs::Icon::Exclamation);
    QVERIFY2(refusal.text.contains(QStringLiteral("database is locked")), qPrintable(refusal.text));
    QVERIFY2(refusal.text.contains(QStringLiteral("The SMS was sent")), qPrintable(refusal.text));
    QCOMPARE(rig.f.dialogs.calls.at(2).text, sms::sentenceOf(sms::GatewayReply::Accepted));

    // While its count waits, a second send by hand is refused before anything is posted.
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    rig.clickSend(0);
    QCOMPARE(rig.f.dialogs.calls.size(), 5);
    QVERIFY2(rig.f.dialogs.calls.at(4).text.contains(QStringLiteral("count is not saved yet")),
             qPrintable(rig.f.dialogs.calls.at(4).text));
    QCOMPARE(rig.requests(), 1);

    // The automatic sender never posts it again: while the file is locked it waits, and then
    // it stores the count.
    rig.switchOn();
    QTRY_COMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - sent SMS not saved!"));
    QTest::qWait(200);
    QCOMPARE(rig.requests(), 1);
    // Once the lock is released, the count reaches 1 in the file and the grid without moving the
    // selection, and the switch reports one of one sent.
    other->release();
    QTRY_COMPARE(rig.smsCount(0), 1);
    QTRY_COMPARE(ui(w).DBGrid2->cellText(0, 6), QStringLiteral("1"));
    QCOMPARE(ui(w).Data2->currentRow(), 0);
    QTRY_COMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - 1 of 1 sent today"));
    QTest::qWait(200);
    QCOMPARE(rig.requests(), 1);
    // The log holds exactly one sent reminder, and no box was added after the fifth.
    QCOMPARE(rig.f.count("SELECT COUNT(*) FROM ReminderLog WHERE Sent = 1"), 1);
    QCOMPARE(rig.f.dialogs.calls.size(), 5);
}

void TestSmsManual::countRefusedByAFullDiskIsStoredBySender()
{
    // An SMSCount of 0 or 1 takes no room in a row, so a page limit can refuse only a count that
    // grows: a second reminder of a bill sent once, on a table page with no byte to spare.
    qint64 filler = 0;
    std::unique_ptr<smstest::ConnectionStatements> fullDisk;
    // Runs as beforeOpen and leaves a file where row 0's count can stay at 1 but cannot grow to 2.
    const auto fillTheDisk = [&](WindowFixture& f) {
        QSqlQuery q(f.db());
        // Marks the first bill as sent once, so the next success must store 2.
        QVERIFY(
            q.exec(QStringLiteral("UPDATE TableOfBill SET SMSCount = 1 WHERE Months LIKE "
                                  "'2024-07-15%'")));
        // A stray bill of long ago, out of every index, that takes up the rest of the page.
        QVERIFY(
            q.exec(QStringLiteral("INSERT INTO TableOfBill(IDNo, Months, SMSDate, SMSCount) "
                                  "VALUES('000009', '2009-07-15 00:00:00', "
                                  "'2009-07-15 09:00:00', 1)")));
        // The filler's rowid is kept for the blob sizing below.
        filler = f.scalar(QStringLiteral("SELECT max(rowid) FROM TableOfBill")).toLongLong();
        // The record of changes cannot hold the filler's blob, so its bill triggers step aside
        // while the page is filled and come back, on pages of their own, before the test.
        QVector<QPair<QString, QString>> recordTriggers;
        // The triggers' names and SQL are saved so they can be recreated word for word after the
        // page is full.
        QVERIFY(
            q.exec(QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'trigger' "
                                  "AND tbl_name = 'TableOfBill' AND sql LIKE '%ChangeRecord%'")));
        while (q.next())
            recordTriggers.append({q.value(0).toString(), q.value(1).toString()});
        QVERIFY(!recordTriggers.isEmpty());
        for (const auto& trigger : recordTriggers)
            QVERIFY(q.exec(QStringLiteral("DROP TRIGGER \"%1\"").arg(trigger.first)));
        // The triggers' text leaves free pages behind, where the filler and the refused count
        // would find room; a ballast takes them.
        const qint64 freePages = f.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong();
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE FullDiskBallast(b)")));
        QVERIFY(q.exec(
            QStringLiteral("INSERT INTO FullDiskBallast VALUES(zeroblob(%1))")
                .arg((freePages + 1) * f.scalar(QStringLiteral("PRAGMA page_size")).toLongLong())));
        QCOMPARE(f.scalar(QStringLiteral("PRAGMA freelist_count")).toLongLong(), 0);
        // Capping max_page_count at the current page count forbids any new page.
        QString limit = QStringLiteral("PRAGMA max_page_count = %1")
                            .arg(f.scalar(QStringLiteral("PRAGMA page_count")).toInt());
        QVERIFY(q.exec(limit));
        // Binary search for the largest blob on the filler row that still fits. fits is the
        // largest size that succeeded and tooBig the smallest that failed, for example 2048 fits,
        // then 3072 fails, then 2560 is tried. Only sizes above fits are tried, so the row ends
        // holding a blob of size fits.
        int fits = 0;
        int tooBig = 4096;
        while (tooBig - fits > 1) {
            const int size = (fits + tooBig) / 2;
            q.prepare(
                QStringLiteral("UPDATE TableOfBill SET PaidAmount = zeroblob(?) WHERE rowid = ?"));
            q.addBindValue(size);
            q.addBindValue(filler);
            (q.exec() ? fits : tooBig) = size;
        }
        // With the page full, growing the count must fail with a "full" error.
        QVERIFY(
            !q.exec(QStringLiteral("UPDATE TableOfBill SET SMSCount = 2 WHERE SMSCount = 1 "
                                   "AND IDNo = '000001'")));
        QVERIFY2(q.lastError().text().contains(QStringLiteral("full")),
                 qPrintable(q.lastError().text()));
        // The limit is lifted so the triggers can be recreated. Then the limit is reset to the new
        // page count, and the growth is checked again.
        QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = 1000000")));
        for (const auto& trigger : recordTriggers)
            QVERIFY2(q.exec(trigger.second), qPrintable(q.lastError().text()));
        limit = QStringLiteral("PRAGMA max_page_count = %1")
                    .arg(f.scalar(QStringLiteral("PRAGMA page_count")).toInt());
        QVERIFY(q.exec(limit));
        QVERIFY(
            !q.exec(QStringLiteral("UPDATE TableOfBill SET SMSCount = 2 WHERE SMSCount = 1 "
                                   "AND IDNo = '000001'")));
        // max_page_count holds only for the connection that sets it, so the limit is handed on to
        // the connections the window opens.
        fullDisk = std::make_unique<smstest::ConnectionStatements>(QStringList{limit});
    };
    Rig rig(Settings::Complete, fillTheDisk);
    // A failed QVERIFY inside the lambda returns only from the lambda, so this shows that the
    // setup ran to the end.
    QVERIFY(fullDisk);
    MainWindow& w = *rig.w;
    // The grid shows the 1 written during setup.
    QCOMPARE(ui(w).DBGrid2->cellText(0, 6), QStringLiteral("1"));

    rig.sendRefusingTheCount(0);
    QCOMPARE(rig.requests(), 1);
    const QString refusal = rig.f.dialogs.calls.at(1).text;
    QVERIFY2(refusal.contains(QStringLiteral("database or disk is full")), qPrintable(refusal));
    // The gateway accepted the message, but storing 2 was refused, so the file still holds 1.
    QCOMPARE(rig.smsCount(0), 1);

    automaticSender(w).setTimings(smstest::quickTimings());
    rig.switchOn();
    // Compared at once rather than with QTRY_: switching on shows the unsaved send immediately,
    // and the text is unchanged 200 ms later.
    QCOMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - sent SMS not saved!"));
    QTest::qWait(200);
    QCOMPARE(rig.smsCount(0), 1);
    QCOMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - sent SMS not saved!"));

    // Room again on the disk: the sender stores the count, and nothing is posted again.
    QSqlQuery q(rig.f.db());
    // Deleting the ballast frees pages under the limit. The sender then stores 2 without posting
    // again.
    QVERIFY2(q.exec(QStringLiteral("DELETE FROM FullDiskBallast")),
             qPrintable(q.lastError().text()));
    QTRY_COMPARE(rig.smsCount(0), 2);
    QTRY_COMPARE(ui(w).DBGrid2->cellText(0, 6), QStringLiteral("2"));
    QCOMPARE(rig.requests(), 1);
    QTRY_COMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - 1 of 1 sent today"));
}

void TestSmsManual::guardianNameStoredOnTwoLinesIsSentOnOne()
{
    // Puts a CR LF inside the parent name. The expected message carries the name on one line, with
    // a space in place of the break.
    Rig rig(Settings::Complete, [](WindowFixture& f) {
        QSqlQuery q(f.db());
        QVERIFY(
            q.exec("UPDATE StudentRecord SET ParentName = 'JUAN DELA' || char(13, 10) || "
                   "'CRUZ' WHERE IDNo = '000001'"));
    });
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    rig.f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    rig.clickSend(0);
    QCOMPARE(rig.requests(), 1);
    QCOMPARE(sentMessage(rig.gateway->requests().constLast()),
             QStringLiteral("Hi! Mr./Ms. JUAN DELA CRUZ. Please be reminded that your monthly "
                            "Scholastic Fee P1,500.00 is due on 07/15/2024. Promissory notes "
                            "after 07/12/2024 will not be accepted anymore. A friendly reminder "
                            "from the BRWK Cashier."));
}

// QTEST_MAIN builds the application and runs every slot. The moc include follows because the
// Q_OBJECT class lives in this file.
QTEST_MAIN(TestSmsManual)
#include "test_sms_manual.moc"
