// The reminder log: a row for every send, whatever the gateway said, written with the count
// it goes with, and read back by student, billing, bill, date range and text.
#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "data/data_error.h"
#include "data/database.h"
#include "data/sql.h"
#include "https_gateway.h"
#include "platform/csv.h"
#include "platform/data_source.h"
#include "platform/formats.h"
#include "sms/automatic_sender.h"
#include "sms/gateway_client.h"
#include "sms/reminder_log.h"
#include "sms/reminder_service.h"
#include "sms_window.h"
#include "temp_database.h"
#include "window_fixture.h"

using sms::LogEntry;

namespace {

// Flag that main checks to run this test binary as the child process of the kill test instead of
// the test suite. The database file's path follows it as the second argument.
const char* const ChildSendsFlag = "--child-sends";

// Which path a send takes in the data-driven test: the send button in the bill grid, or the
// automatic sender switched on.
enum class Sender { Manual, Automatic };
// How the fake HTTPS gateway answers. Refuses has it answer "1"; Unreachable has it break off the
// connection.
enum class Gateway { Accepts, Refuses, Unreachable };

// Builds a log row for the read-back tests. Contact, grade and section are fixed, the reply is the
// accepted sentence, sent is true and the sender is manual. Only the student, the time, the
// message, the year and the due date vary.
LogEntry entry(const QString& idNo, const QDateTime& at, const QString& message,
               const QString& year = QStringLiteral("YEAR 2024-2025"),
               const QDate& due = QDate(2024, 7, 15))
{
    LogEntry e;
    e.loggedAt = at;
    e.idNo = idNo;
    e.contactNo = QStringLiteral("09171234567");
    e.yearName = year;
    e.gradeName = QStringLiteral("GRADE 1");
    e.sectionName = QStringLiteral("SECTION 1");
    e.dueDate = due;
    e.message = message;
    e.reply = sms::sentenceOf(sms::GatewayReply::Accepted);
    e.sent = true;
    e.sender = sms::ManualSenderName;
    return e;
}

// Reduces rows to their messages in the order given, so a filter's result and its order can be
// compared as one list.
QStringList messagesOf(const QVector<LogEntry>& rows)
{
    QStringList messages;
    for (const LogEntry& row : rows)
        messages << row.message;
    return messages;
}

// The child process of the kill test: sends to its bills in turn, forever, each count raised
// with its log row, until it is killed.
int childSends(const QString& path)
{
    QSqlDatabase db = database::openConnection(path, QStringLiteral("child"));
    // Exit code 3 when the file cannot be opened. The child then never prints "ready", so the
    // parent's waitForReadyRead fails.
    if (!db.isOpen())
        return 3;
    sms::ReminderService reminders(db);
    QVector<QPair<qint64, QDate>> bills;
    QSqlQuery query = sql::run(db, QStringLiteral("SELECT rowid, Months FROM TableOfBill"));
    while (query.next())
        bills.append({query.value(0).toLongLong(), query.value(1).toDate()});
    // Ends the SELECT so its statement is done with the file before the write loop starts.
    query.finish();
    // The parent waits for this line, so no kill lands before the bills are read and the sends
    // have begun.
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (qint64 n = 0;; ++n) {
        // Cycles through the bills by index. With five bills, send 7 goes to bill 7 % 5 = 2.
        const auto& [id, due] = bills.at(n % bills.size());
        // Rereads the count before each send, because a kill between any two statements must leave
        // no write half done. The parent later requires each bill's SMSCount to equal its Sent = 1
        // rows.
        const int count =
            sql::scalar(db, QStringLiteral("SELECT SMSCount FROM TableOfBill WHERE rowid = ?"),
                        {id})
                .toInt();
        LogEntry e = entry(QStringLiteral("000001"), QDateTime::currentDateTime(),
                           QStringLiteral("send %1").arg(n), QStringLiteral("YEAR 2024-2025"), due);
        reminders.markSent(id, count + 1, &e);
    }
}

}  // namespace

// Each slot is one test case run by QTest::qExec from main.
class TestReminderLog : public QObject {
    Q_OBJECT
private slots:
    void everySendIsLoggedWithoutTheApiCode_data();
    void everySendIsLoggedWithoutTheApiCode();
    void logRowRefusedWithItsCountGoesInWithIt();
    void logAndCountAgreeAfterKillsDuringSends();
    void rowsByScopeDateAndText_data();
    void rowsByScopeDateAndText();
    void csvQuotesWhatNeedsIt();
    void fileWithoutTheLogGetsItAndKeepsItsRows();
};

// Six rows, one for each sender with each gateway behaviour. Each row carries the reply text the
// log must hold: the accepted sentence, replyText's text for "1", or the not-available sentence.
void TestReminderLog::everySendIsLoggedWithoutTheApiCode_data()
{
    QTest::addColumn<Sender>("sender");
    QTest::addColumn<Gateway>("gateway");
    QTest::addColumn<QString>("reply");

    const struct {
        const char* name;
        Sender sender;
        Gateway gateway;
    } cases[] = {
        {"manual, accepted", Sender::Manual, Gateway::Accepts},
        {"manual, refused", Sender::Manual, Gateway::Refuses},
        {"manual, unreachable", Sender::Manual, Gateway::Unreachable},
        {"automatic, accepted", Sender::Automatic, Gateway::Accepts},
        {"automatic, refused", Sender::Automatic, Gateway::Refuses},
        {"automatic, unreachable", Sender::Automatic, Gateway::Unreachable},
    };
    for (const auto& c : cases)
        QTest::newRow(c.name) << c.sender << c.gateway
                              << (c.gateway == Gateway::Accepts
                                      ? sms::sentenceOf(sms::GatewayReply::Accepted)
                                  : c.gateway == Gateway::Refuses
                                      ? sms::replyText("1")
                                      : sms::sentenceOf(sms::GatewayReply::NotAvailable));
}

void TestReminderLog::everySendIsLoggedWithoutTheApiCode()
{
    QFETCH(Sender, sender);
    QFETCH(Gateway, gateway);
    QFETCH(QString, reply);

    // The fixture's clock is fixed at 2024-07-15 10:00, which is the LoggedAt expected below.
    WindowFixture f(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    HttpsGateway server;
    // Points the settings in the fixture's folder at the fake server.
    server.writeSettings(f.folder());
    if (gateway == Gateway::Refuses)
        server.setReply("1");
    if (gateway == Gateway::Unreachable)
        server.setBehaviour(HttpsGateway::Behaviour::BreakOff);
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES", "JUAN DELA CRUZ", "09171234567");
    f.addBilling("000001", QDate(2024, 7, 15), 3, 1500);
    MainWindow& w = f.open();

    // Manual path: select view option 1 and position on the student's billing. The cell button in
    // column 2 opens its bills, and the button in column 6 of the first bill sends. Yes and Ok are
    // queued before that click because the confirm and result dialogs open during it.
    if (sender == Sender::Manual) {
        viewOptions(w).select(1);
        QVERIFY(recordList(w).position("000001", "YEAR 2024-2025", "GRADE 1", "SECTION 1"));
        WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(), 2);
        f.dialogs.queueAnswer(Dialogs::Answer::Yes);
        f.dialogs.queueAnswer(Dialogs::Answer::Ok);
        WindowFixture::clickCellButton(ui(w).DBGrid2, 0, 6);
    } else {
        // Automatic path: switch on and wait for the one post. Then wait until no row is left at
        // Sent = 2, the state of a row written before its post. Switching off and waiting for the
        // sender to stop keeps it from posting again while the row is read.
        QTest::mouseClick(senderSwitch(w), Qt::LeftButton);
        QTRY_COMPARE(server.requests().size(), 1);
        // The row written before the post is completed once the answer is in.
        QTRY_COMPARE(f.count("SELECT count(*) FROM ReminderLog WHERE Sent = 2"), 0);
        QTest::mouseClick(senderSwitch(w), Qt::LeftButton);
        QTRY_VERIFY(!automaticSender(w).isRunning());
    }
    // One post in every case, whatever the gateway answered.
    QCOMPARE(server.requests().size(), 1);

    QCOMPARE(f.count("SELECT count(*) FROM ReminderLog"), 1);
    QSqlQuery row(f.db());
    QVERIFY(
        row.exec("SELECT LoggedAt, IDNo, ContactNo, YearName, GradeName, SectionName, Months, "
                 "Message, Reply, Sent, Sender FROM ReminderLog"));
    QVERIFY(row.next());
    // LoggedAt is stored as "yyyy-MM-dd hh:mm:ss", and Months as the due date at midnight.
    QCOMPARE(row.value(0).toString(), QStringLiteral("2024-07-15 10:00:00"));
    QCOMPARE(row.value(1).toString(), QStringLiteral("000001"));
    QCOMPARE(row.value(2).toString(), QStringLiteral("09171234567"));
    QCOMPARE(row.value(3).toString(), QStringLiteral("YEAR 2024-2025"));
    QCOMPARE(row.value(4).toString(), QStringLiteral("GRADE 1"));
    QCOMPARE(row.value(5).toString(), QStringLiteral("SECTION 1"));
    QCOMPARE(row.value(6).toString(), QStringLiteral("2024-07-15 00:00:00"));
    QCOMPARE(row.value(7).toString(), smstest::sentMessage(server.requests().constFirst()));
    const bool accepted = gateway == Gateway::Accepts;
    QCOMPARE(row.value(8).toString(), reply);
    // A post the connection broke off under may have reached the guardian: the automatic
    // sender marks it unsure (3) and leaves it to the cashier.
    const int unsure = sender == Sender::Automatic && gateway == Gateway::Unreachable ? 3 : 0;
    QCOMPARE(row.value(9).toInt(), accepted ? 1 : unsure);
    QCOMPARE(row.value(10).toString(),
             sender == Sender::Manual ? sms::ManualSenderName : sms::AutomaticSenderName);
    // The bill's count goes up only when the gateway accepted.
    QCOMPARE(f.count("SELECT SMSCount FROM TableOfBill WHERE Months = '2024-07-15 00:00:00'"),
             accepted ? 1 : 0);

    // The API code went to the gateway and nowhere into the log.
    QVERIFY(server.requests().constFirst().body.contains(HttpsGateway::ApiCode));
    // Joins every text column and searches the result with LIKE, so the code is caught in any
    // column.
    QCOMPARE(f.count("SELECT count(*) FROM ReminderLog WHERE (LoggedAt || IDNo || ContactNo || "
                     "YearName || GradeName || SectionName || Months || Message || Reply || "
                     "Sender) LIKE ?",
                     {QStringLiteral("%") + HttpsGateway::ApiCode + QStringLiteral("%")}),
             0);
}

// An automatic send whose answer arrives while another connection holds the file for writing.
void TestReminderLog::logRowRefusedWithItsCountGoesInWithIt()
{
    WindowFixture f(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    HttpsGateway server;
    server.writeSettings(f.folder());
    f.addStudent("000001", "DELA CRUZ", "JOSE", "REYES", "JUAN DELA CRUZ", "09171234567");
    f.addBilling("000001", QDate(2024, 7, 15), 3, 1500);
    // Sets up the ShortLockWait statement before the window opens its connection.
    smstest::ConnectionStatements quick({smstest::ShortLockWait});
    MainWindow& w = f.open();
    // The file is held by another writer while the post waits for the gateway.
    server.setDelayMs(400);
    QTest::mouseClick(senderSwitch(w), Qt::LeftButton);
    QTRY_COMPARE(server.requests().size(), 1);
    {
        // The lock lasts only for this block; once other is gone, the program can write again.
        smstest::OtherWriter other(f.databasePath());
        QVERIFY(other.locked());
        // The switch's text tells the cashier that the send went out but its data did not go in.
        QTRY_COMPARE(senderSwitch(w)->text(), QStringLiteral("Activated - sent SMS not saved!"));
        // Neither the count nor its row's completion went in while the file was held.
        QCOMPARE(f.count("SELECT count(*) FROM ReminderLog WHERE Sent = 2"), 1);
        QCOMPARE(f.count("SELECT sum(SMSCount) FROM TableOfBill"), 0);
    }
    // Both go in together, into the row written before the post.
    QTRY_COMPARE(f.count("SELECT count(*) FROM ReminderLog WHERE Sent = 1"), 1);
    QCOMPARE(f.count("SELECT count(*) FROM ReminderLog"), 1);
    QCOMPARE(f.count("SELECT sum(SMSCount) FROM TableOfBill"), 1);
    QCOMPARE(server.requests().size(), 1);
}

void TestReminderLog::logAndCountAgreeAfterKillsDuringSends()
{
    // Skipped against a test server, since the child opens a file path.
    if (test_server::active())
        QSKIP("the child process works on a file; kills on a server are tested with the server");
    TempDatabase t;
    QVERIFY(t.isReady());
    // Five bills for student 000001, due on the 15th of July through November 2024, with SMSDate
    // at 09:00 that day.
    for (int month = 7; month <= 11; ++month)
        sql::run(t.db(), "INSERT INTO TableOfBill (IDNo, Months, SMSDate) VALUES ('000001', ?, ?)",
                 {formats::toStorage(QDate(2024, month, 15)),
                  formats::toStorage(QDateTime(QDate(2024, month, 15), QTime(9, 0)))});

    // Seeded from the global generator so each run kills at different moments.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    // DUEPOST_LOG_KILLS sets the number of kills; unset, zero or negative gives 12.
    const int kills = qEnvironmentVariableIntValue("DUEPOST_LOG_KILLS") > 0
                          ? qEnvironmentVariableIntValue("DUEPOST_LOG_KILLS")
                          : 12;
    for (int i = 0; i < kills; ++i) {
        QProcess child;
        // Runs this same executable with the flag and the path, which main sends to childSends.
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(ChildSendsFlag), t.path()});
        QVERIFY(child.waitForStarted());
        // Waits up to 10 seconds for "ready".
        QVERIFY(child.waitForReadyRead(10000));
        // Waits 5 to 119 ms, since bounded excludes its upper end, so each kill falls at a
        // different point in a send.
        QTest::qWait(int(random.bounded(5, 120)));
        // The child loops forever, so a child that has exited failed.
        QCOMPARE(child.state(), QProcess::Running);
        // kill() gives the child no chance to clean up. Whatever it wrote must already be whole on
        // disk.
        child.kill();
        QVERIFY(child.waitForFinished());
    }

    QSqlQuery bills(t.db());
    QVERIFY(bills.exec("SELECT Months, SMSCount FROM TableOfBill"));
    int total = 0;
    // For each bill, its Sent = 1 rows must equal its SMSCount. A count without its row, or a row
    // without its count, fails here.
    while (bills.next()) {
        const int logged = sql::scalar(t.db(),
                                       "SELECT count(*) FROM ReminderLog WHERE IDNo = '000001' "
                                       "AND Months = ? AND Sent = 1",
                                       {bills.value(0)})
                               .toInt();
        QCOMPARE(logged, bills.value(1).toInt());
        total += logged;
    }
    // Keeps the test from passing on a file where nothing was sent.
    QVERIFY2(total > 0, "the child sent nothing before it was killed");
}

void TestReminderLog::rowsByScopeDateAndText_data()
{
    QTest::addColumn<sms::LogFilter>("filter");
    QTest::addColumn<QStringList>("expected");

    // A scope is a student alone, or a billing when a year is given (grade and section then
    // fixed), or a single bill when a due date is also given.
    const auto scope = [](const QString& idNo, const QString& year = {}, const QDate& due = {}) {
        sms::LogScope s;
        s.idNo = idNo;
        if (!year.isEmpty()) {
            s.yearName = year;
            s.gradeName = QStringLiteral("GRADE 1");
            s.sectionName = QStringLiteral("SECTION 1");
        }
        s.dueDate = due;
        return s;
    };
    const auto filter = [](const sms::LogScope& s, const QDate& from = {}, const QDate& to = {},
                           const QString& text = {}) {
        sms::LogFilter f;
        f.scope = s;
        f.from = from;
        f.to = to;
        f.text = text;
        return f;
    };
    // Rows come back newest first by LoggedAt, so d of 2025 leads.
    QTest::newRow("a student, newest first")
        << filter(scope("000001")) << QStringList{"d 100%", "c august", "b july again", "a july"};
    // d is in YEAR 2025-2026, so the 2024-2025 billing leaves it out.
    QTest::newRow("one billing") << filter(scope("000001", "YEAR 2024-2025"))
                                 << QStringList{"c august", "b july again", "a july"};
    QTest::newRow("one bill") << filter(scope("000001", "YEAR 2024-2025", QDate(2024, 7, 15)))
                              << QStringList{"b july again", "a july"};
    // b is logged at 00:00 on the 20th and c at 23:59:59 on the 15th. Both are kept, so each end
    // counts as a whole day.
    QTest::newRow("date range, both ends kept")
        << filter(scope("000001"), QDate(2024, 7, 20), QDate(2024, 8, 15))
        << QStringList{"c august", "b july again"};
    QTest::newRow("text, case ignored")
        << filter(scope("000001"), {}, {}, "JULY") << QStringList{"b july again", "a july"};
    // "%" matches only a literal percent sign, so only "d 100%" is returned.
    QTest::newRow("text with a wildcard of LIKE taken as it is")
        << filter(scope("000001"), {}, {}, "%") << QStringList{"d 100%"};
    // c's message has no "Invalid"; only its reply has it.
    QTest::newRow("text found in the reply")
        << filter(scope("000001"), {}, {}, "Invalid") << QStringList{"c august"};
    QTest::newRow("another student") << filter(scope("000002")) << QStringList{"e other"};
}

void TestReminderLog::rowsByScopeDateAndText()
{
    QFETCH(sms::LogFilter, filter);
    QFETCH(QStringList, expected);

    TempDatabase t;
    QVERIFY(t.isReady());
    sms::ReminderLog log(t.db());
    const QString year = QStringLiteral("YEAR 2024-2025");
    // Four rows for 000001 across two years and two due dates, one of them refused, plus one row
    // for 000002.
    log.record(entry("000001", QDateTime(QDate(2024, 7, 15), QTime(9, 0)), "a july", year));
    log.record(entry("000001", QDateTime(QDate(2024, 7, 20), QTime(0, 0)), "b july again", year));
    LogEntry refused = entry("000001", QDateTime(QDate(2024, 8, 15), QTime(23, 59, 59)), "c august",
                             year, QDate(2024, 8, 15));
    refused.reply = QStringLiteral("Invalid Number.");
    refused.sent = false;
    log.record(refused);
    log.record(entry("000001", QDateTime(QDate(2025, 7, 15), QTime(9, 0)), "d 100%",
                     QStringLiteral("YEAR 2025-2026")));
    log.record(entry("000002", QDateTime(QDate(2024, 7, 15), QTime(9, 0)), "e other", year));

    QCOMPARE(messagesOf(log.rows(filter)), expected);
}

void TestReminderLog::csvQuotesWhatNeedsIt()
{
    LogEntry e =
        entry("000001", QDateTime(QDate(2024, 7, 15), QTime(9, 5)), "Fee P1,500.00 \"due\"");
    // A reply with a CRLF and a message with a comma and quotes, so both must be quoted.
    e.reply = QStringLiteral("Message sent.\r\nThank you.");
    const QByteArray bytes = csv::document(sms::logSheet({e}));
    // The document starts with the three-byte UTF-8 byte order mark, which is sliced off before
    // the text compare.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    // Fields holding a comma, quote or line break are quoted, with inner quotes doubled. Sent true
    // reads Yes, Cashier is empty, the due date has no time, and each record ends in CRLF.
    QCOMPARE(QString::fromUtf8(bytes.sliced(3)),
             QStringLiteral("Date and time,Student No.,Cell No.,Year,Grade,Section,Due date,"
                            "Sent,Sender,Cashier,Reply,Message\r\n"
                            "2024-07-15 09:05:00,000001,09171234567,YEAR 2024-2025,GRADE 1,"
                            "SECTION 1,2024-07-15,Yes,Manual,,\"Message sent.\r\nThank you.\","
                            "\"Fee P1,500.00 \"\"due\"\"\"\r\n"));
}

void TestReminderLog::fileWithoutTheLogGetsItAndKeepsItsRows()
{
    // Skipped against a test server, which cannot be given a file made before the log.
    if (test_server::active())
        QSKIP("a file made before the log; a server's database is made whole by the program");
    TempDatabase t;
    QVERIFY(t.isReady());
    // Dropping the table stands for an older file, and the student row checks that existing data
    // survives.
    sql::run(t.db(), "DROP TABLE ReminderLog");
    sql::run(t.db(), "INSERT INTO StudentRecord (IDNo, LastName) VALUES ('000001', 'CRUZ')");
    // ensureSchema returns an empty string when it succeeds.
    QCOMPARE(database::ensureSchema(t.path()), QString());
    QCOMPARE(sql::scalar(t.db(), "SELECT LastName FROM StudentRecord").toString(),
             QStringLiteral("CRUZ"));
    // Recording into the recreated table proves it has the columns that record writes.
    sms::ReminderLog(t.db()).record(
        entry("000001", QDateTime(QDate(2024, 7, 15), QTime(9, 0)), "x"));
    QCOMPARE(sql::scalar(t.db(), "SELECT count(*) FROM ReminderLog").toInt(), 1);
}

int main(int argc, char* argv[])
{
    // Child mode needs exactly the flag and a path, and uses QCoreApplication since the child
    // opens no window.
    if (argc == 3 && qstrcmp(argv[1], ChildSendsFlag) == 0) {
        QCoreApplication app(argc, argv);
        return childSends(QString::fromLocal8Bit(argv[2]));
    }
    // The tests open the main window, so they need QApplication.
    QApplication app(argc, argv);
    TestReminderLog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_reminder_log.moc"
