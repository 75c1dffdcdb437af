// The automatic sender's round without a window: its waits after gateway faults, the ceiling of
// posts a minute, one connection to the gateway for the day's reminders, and what its switch
// says of it.
#include <QtTest>
#include <memory>

#include "data/sql.h"
#include "https_gateway.h"
#include "platform/clock.h"
#include "sms/reminder_round.h"
#include "sms/sender_notes.h"
#include "sms/sender_thread.h"  // the status as a metatype
#include "sms/sent_memory.h"
#include "sms_window.h"
#include "temp_database.h"

namespace {

// The one day every test here works in: the clock stands at 10:00 of it and the bills are due at
// 09:00 of it, so each bill is already due when a round starts.
const QDate Day(2024, 7, 15);

}  // namespace

class TestSmsReminderRound : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void gatewayFaultsDoubleTheWaitUpToItsLongest();
    void ceilingSpacesThePosts();
    void oneConnectionForTheDay();
    void captionFollowsTheRound_data();
    void captionFollowsTheRound();

private:
    // Bills due at 09:00 of the day, each for a student of its own.
    void addDueBills(int count);
    int sentCount();
    // A ceiling of 0 is what the tests use for a round with no limit on posts a minute;
    // ceilingSpacesThePosts relies on it to post the last bill at once.
    std::unique_ptr<sms::ReminderRound> round(int maxPerMinute = 0);

    std::unique_ptr<TempDatabase> file_;
    std::unique_ptr<HttpsGateway> gateway_;
    QTemporaryDir folder_;
    // The clock never moves in these tests, so a status's nextTry is always 10:00 plus the wait
    // that step returned, while the waits themselves pass in real time through qSleep.
    SetClock clock_{QDateTime(Day, QTime(10, 0))};
    // Passed to every round that round() makes, so rounds made one after the other within a test
    // share it.
    sms::SentMemory memory_;
};

void TestSmsReminderRound::init()
{
    file_ = std::make_unique<TempDatabase>();
    QVERIFY(file_->isReady());
    gateway_ = std::make_unique<HttpsGateway>();
    // Keep-alive lets one connection carry several posts, which oneConnectionForTheDay counts
    // through connections().
    gateway_->setKeepAlive(true);
    // Writes the gateway's settings into the temporary folder, and round() loads them back from
    // there, so every round posts to this test gateway.
    gateway_->writeSettings(folder_.path());
}

void TestSmsReminderRound::cleanup()
{
    gateway_.reset();
    file_.reset();
}

void TestSmsReminderRound::addDueBills(int count)
{
    for (int i = 0; i < count; ++i) {
        // For i = 0 this gives the ID "000001" and the number "09170000000", the number the fault
        // test expects on every retry.
        const QString idNo = QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        sql::run(file_->db(),
                 QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, ParentName, ContactNo) "
                                "VALUES(?, 'SANTOS', 'MARIA SANTOS', ?)"),
                 {idNo, QStringLiteral("0917000%1").arg(i, 4, 10, QLatin1Char('0'))});
        sql::run(file_->db(),
                 QStringLiteral("INSERT INTO TableOfBill(IDNo, Months, AmountFee, SMSDate, "
                                "CurrentBill, SMSCount, YearName, GradeName, SectionName) "
                                "VALUES(?, '2024-07-15 00:00:00', 1500, '2024-07-15 09:00:00', "
                                "1500, 0, 'YEAR 2024-2025', 'GRADE 1', 'SECTION 1')"),
                 {idNo});
    }
}

int TestSmsReminderRound::sentCount()
{
    // Sums the counts of all bills; they start at 0, so the sum is the number of reminders whose
    // count was stored.
    return sql::scalar(file_->db(), QStringLiteral("SELECT SUM(SMSCount) FROM TableOfBill"))
        .toInt();
}

std::unique_ptr<sms::ReminderRound> TestSmsReminderRound::round(int maxPerMinute)
{
    GatewaySettings settings = GatewaySettings::load(folder_.path());
    settings.maxPerMinute = maxPerMinute;
    sms::RoundTimings timings = smstest::quickTimings();
    // With a first wait of 40 ms and a longest of 130 ms, doubling gives 40, 80, then 160 cut to
    // 130, and 130 again.
    timings.firstBackoffMs = 40;
    timings.longestBackoffMs = 130;
    return std::make_unique<sms::ReminderRound>(file_->path(), settings, clock_, memory_, timings);
}

void TestSmsReminderRound::gatewayFaultsDoubleTheWaitUpToItsLongest()
{
    addDueBills(2);
    // A reply of "00" is what makes the round report a gateway fault here.
    gateway_->setReply("00");
    const auto r = round();

    // Each fault in a row doubles the wait, up to the longest; the same reminder goes first
    // again after each, and nothing is posted while a wait lasts.
    QList<int> waits;
    for (int fault = 0; fault < 4; ++fault) {
        const qsizetype before = gateway_->requests().size();
        // step posts at most one reminder and gives how many milliseconds to wait before the next
        // step; 0 means go on at once.
        waits << r->step();
        QCOMPARE(gateway_->requests().size(), before + 1);
        QCOMPARE(r->status().state, sms::RoundStatus::State::GatewayFault);
        QCOMPARE(r->status().nextTry, clock_.now().addMSecs(waits.last()));
        // A step taken before the wait is over posts nothing and gives the time still left, which
        // is never more than the whole wait.
        const int early = r->step();
        QVERIFY2(early > 0 && early <= waits.last(), qPrintable(QString::number(early)));
        QCOMPARE(gateway_->requests().size(), before + 1);
        // Sleeps 5 ms past the wait so that the next step is sure to post.
        QTest::qSleep(waits.last() + 5);
    }
    QCOMPARE(waits, (QList<int>{40, 80, 130, 130}));
    for (const HttpsGateway::Request& request : gateway_->requests())
        QCOMPARE(smstest::sentNumber(request), QStringLiteral("09170000000"));
    QCOMPARE(sentCount(), 0);

    // An answer ends the faults: the reminders go one after the other without a wait.
    gateway_->setReply("0");
    // Each step after an accepted post gives 0: one reminder per step, with no wait between them.
    QCOMPARE(r->step(), 0);
    QCOMPARE(r->step(), 0);
    QCOMPARE(sentCount(), 2);
    QCOMPARE(r->status().sentToday, 2);
    QCOMPARE(r->status().state, sms::RoundStatus::State::Working);
}

void TestSmsReminderRound::ceilingSpacesThePosts()
{
    addDueBills(3);
    // 600 posts a minute is 60000 / 600 = 100 ms between posts.
    auto r = round(600);  // one post every 100 ms at most

    QCOMPARE(r->step(), 0);
    QCOMPARE(gateway_->requests().size(), 1);
    const int wait = r->step();
    // Some time has passed since the first post, so the wait left is above 0 and at most 100 ms.
    QVERIFY2(wait > 0 && wait <= 100, qPrintable(QString::number(wait)));
    QCOMPARE(gateway_->requests().size(), 1);
    QTest::qSleep(wait + 5);
    QCOMPARE(r->step(), 0);
    QCOMPARE(gateway_->requests().size(), 2);

    // Without a ceiling, the last one follows at once.
    r.reset();
    // The first two counts are stored, so the new round posts only the third bill.
    const auto unlimited = round();
    QCOMPARE(unlimited->step(), 0);
    QCOMPARE(gateway_->requests().size(), 3);
    QCOMPARE(sentCount(), 3);
}

void TestSmsReminderRound::oneConnectionForTheDay()
{
    constexpr int Bills = 12;
    addDueBills(Bills);
    const auto r = round();
    for (int post = 0; post < Bills; ++post)
        QCOMPARE(r->step(), 0);
    // With every bill sent, the step gives the idle look interval and the state turns Idle.
    QCOMPARE(r->step(), smstest::quickTimings().idleLookMs);
    QCOMPARE(r->status().state, sms::RoundStatus::State::Idle);
    QCOMPARE(sentCount(), Bills);
    QCOMPARE(gateway_->requests().size(), Bills);
    // Twelve posts with one handshake and one connection: the connection is kept for the whole
    // day.
    QCOMPARE(r->status().handshakes, 1L);
    QCOMPARE(gateway_->connections(), 1);
}

void TestSmsReminderRound::captionFollowsTheRound_data()
{
    using State = sms::RoundStatus::State;
    // nextTry is always 10:30 of the day, which is where the fault caption's "retry 10:30" comes
    // from.
    const auto status = [](State state, int billsToday = 0, int sentToday = 0,
                           const QDateTime& tookOverAt = {}) {
        sms::RoundStatus s;
        s.state = state;
        s.billsToday = billsToday;
        s.sentToday = sentToday;
        s.nextTry = QDateTime(Day, QTime(10, 30));
        s.tookOverAt = tookOverAt;
        return s;
    };
    const QDateTime tookOver(Day, QTime(10, 5));
    QTest::addColumn<QVector<sms::RoundStatus>>("statuses");
    // How many sent counts are not yet stored; any count above 0 outranks a gateway fault in the
    // caption.
    QTest::addColumn<qsizetype>("notStored");
    QTest::addColumn<QString>("caption");
    QTest::newRow("counts not saved come first")
        << QVector{status(State::GatewayFault)} << qsizetype(1)
        << QStringLiteral("Activated - sent SMS not saved!");
    QTest::newRow("gateway fault and its retry")
        << QVector{status(State::GatewayFault)} << qsizetype(0)
        << QStringLiteral("Activated - no gateway; retry 10:30");
    // SentElsewhere followed by an Idle status that carries tookOverAt makes the take-over time
    // the caption.
    QTest::newRow("take-over is news while idle")
        << QVector{status(State::SentElsewhere), status(State::Idle, 3, 1, tookOver)}
        << qsizetype(0) << QStringLiteral("Activated - took over at 10:05");
    // Once a Working status comes in, the caption goes back to the day's counts, "2 of 3", even
    // after the round is Idle again.
    QTest::newRow("until a reminder goes out")
        << QVector{status(State::SentElsewhere), status(State::Idle, 3, 1, tookOver),
                   status(State::Working, 3, 2, tookOver), status(State::Idle, 3, 2, tookOver)}
        << qsizetype(0) << QStringLiteral("Activated - 2 of 3 sent today");
    QTest::newRow("nothing due today") << QVector{status(State::Idle)} << qsizetype(0)
                                       << QStringLiteral("Automatic SMS is Activated");
}

void TestSmsReminderRound::captionFollowsTheRound()
{
    QFETCH(QVector<sms::RoundStatus>, statuses);
    QFETCH(qsizetype, notStored);
    QFETCH(QString, caption);
    sms::SenderNotes notes;
    // Every row carries the same unsettled reason, so the tip check below holds in each case.
    notes.setUnsettled(QStringLiteral("the file is locked"));
    // The statuses go in order; the caption depends on their sequence, not only on the last one.
    for (const sms::RoundStatus& status : statuses)
        notes.take(status);
    QCOMPARE(notes.caption(notStored), caption);
    // What could not be settled at the start is told whether the sender is on or off.
    for (const bool on : {true, false})
        QVERIFY2(notes.tip(notStored, on)
                     .contains(QStringLiteral("could not be marked unsure (the file is locked)")),
                 qPrintable(notes.tip(notStored, on)));
}

QTEST_GUILESS_MAIN(TestSmsReminderRound)
#include "test_sms_reminder_round.moc"
