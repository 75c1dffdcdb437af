// The senders' statements on a real file, without a window: the day's due bills, the student a
// reminder goes to, and the counts of reminders sent.
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "engine_fixtures.h"

#include <memory>
#include "temp_database.h"

#include "data/data_error.h"
#include "data/database.h"
#include "data/sql.h"
#include "sms/reminder_log.h"
#include "sms/reminder_round.h"
#include "sms/reminder_service.h"
#include "sms/sent_memory.h"

namespace {

// All bills and log entries use this day; the dates are placed around it to test where the day
// begins and ends.
const QDate Day(2024, 7, 15);

QString stored(const QDateTime& dt)
{
    // The text form of dates in the file, as in "2024-07-15 09:00:00".
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

class TestSmsReminderService : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void billsOfTheDayInTheOrderEntered();
    void recipientOfAStudent();
    void markSentSetsTheCount();
    void storedCountsAreAllOrNothing();
    void claimTakesABillForOnePost_data();
    void claimTakesABillForOnePost();
    void oneSendingRowPerBill();
    void interruptedPostsBecomeUnsure();

private:
    QSqlDatabase& db() { return file_->db(); }
    qint64 addBill(const QString& idNo, const QDateTime& smsDate, int smsCount = 0);
    int countOf(qint64 bill);
    void refuseCountOf(qint64 bill);
    // The log entry of a reminder of the bill that addBill makes for the student.
    static sms::LogEntry entryOf(const QString& idNo, const QDateTime& loggedAt = {});

    std::unique_ptr<TempDatabase> file_;
};

void TestSmsReminderService::init()
{
    file_ = std::make_unique<TempDatabase>();
    QVERIFY(file_->isReady());
}

void TestSmsReminderService::cleanup()
{
    file_.reset();
}

qint64 TestSmsReminderService::addBill(const QString& idNo, const QDateTime& smsDate, int smsCount)
{
    // Months is the SMS date plus three days at midnight, with a fee of 1500, a balance of 500 and
    // a current bill of 2000. For an SMS date of 2024-07-15 09:00, Months is "2024-07-18
    // 00:00:00", the due date that billsOfTheDayInTheOrderEntered expects.
    return engine_fixtures::insertedRow(
        db(),
        QStringLiteral("INSERT INTO TableOfBill(IDNo, Months, AmountFee, SMSDate, BalanceBill, "
                       "CurrentBill, SMSCount, YearName, GradeName, SectionName) "
                       "VALUES(?, ?, 1500, ?, 500, 2000, ?, 'YEAR 2024-2025', 'GRADE 1', "
                       "'SECTION 1')"),
        {idNo, stored(QDateTime(smsDate.date().addDays(3), QTime(0, 0))), stored(smsDate),
         smsCount});
}

int TestSmsReminderService::countOf(qint64 bill)
{
    return sql::scalar(db(), QStringLiteral("SELECT SMSCount FROM TableOfBill WHERE rowid = ?"),
                       {bill})
        .toInt();
}

void TestSmsReminderService::refuseCountOf(qint64 bill)
{
    // Adds a trigger named "refuse" that aborts any update of this one bill's SMSCount with the
    // given message; the other bills can still be written.
    engine_fixtures::refuseWrites(
        db(), QStringLiteral("refuse"),
        QStringLiteral("BEFORE UPDATE OF SMSCount ON TableOfBill WHEN old.rowid = %1").arg(bill),
        QStringLiteral("the file said no"));
}

void TestSmsReminderService::billsOfTheDayInTheOrderEntered()
{
    // 23:59:59 of the day before and midnight of the day after lie just outside the day, so only
    // the two bills inside it come back.
    addBill("000001", QDateTime(Day.addDays(-1), QTime(23, 59, 59)));
    const qint64 late = addBill("000002", QDateTime(Day, QTime(23, 59, 59)));
    const qint64 early = addBill("000003", QDateTime(Day, QTime(0, 0)), 2);
    addBill("000004", QDateTime(Day.addDays(1), QTime(0, 0)));

    // The order is the order of entry: "late" was entered before "early", so it comes first even
    // though its time is later.
    const QVector<sms::BillOfTheDay> bills = sms::ReminderService(db()).billsOfTheDay(Day);
    QCOMPARE(bills.size(), 2);
    QCOMPARE(bills[0].due.rowId, late);
    QCOMPARE(bills[1].due.rowId, early);
    QCOMPARE(bills[0].idNo, QStringLiteral("000002"));
    QCOMPARE(bills[0].due.smsDate.toString(), QStringLiteral("2024-07-15 23:59:59"));
    QCOMPARE(bills[1].due.smsCount.toInt(), 2);
    const ReminderBill& text = bills[0].text;
    // The fee of 1500 is held as 150000 cents.
    QCOMPARE(text.fee, Money::cents(150000));
    QCOMPARE(text.previousBalance, Money::cents(50000));
    QCOMPARE(text.amountDue, Money::cents(200000));
    QCOMPARE(text.dueDate, Day.addDays(3));
    QVERIFY(sms::ReminderService(db()).billsOfTheDay(Day.addDays(2)).isEmpty());
}

void TestSmsReminderService::recipientOfAStudent()
{
    sql::run(db(),
             QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, ParentName, ContactNo) "
                            "VALUES('000001', 'SANTOS', 'MARIA SANTOS', '09170000001')"));
    sms::ReminderService reminders(db());
    const std::optional<sms::Recipient> maria = reminders.recipientOf(QStringLiteral("000001"));
    QVERIFY(maria.has_value());
    QCOMPARE(maria->parentName, QStringLiteral("MARIA SANTOS"));
    QCOMPARE(maria->contactNo, QStringLiteral("09170000001"));
    QVERIFY(!reminders.recipientOf(QStringLiteral("000099")).has_value());
    // The whole string is taken as one ID, so it matches no student.
    QVERIFY(!reminders.recipientOf(QStringLiteral("000001' OR '1'='1")).has_value());
}

void TestSmsReminderService::markSentSetsTheCount()
{
    const qint64 bill = addBill("000001", QDateTime(Day, QTime(9, 0)));
    const qint64 other = addBill("000002", QDateTime(Day, QTime(9, 0)), 1);
    sms::ReminderService reminders(db());
    // markSent writes the count it is given instead of adding to it: 0 becomes 3 here.
    reminders.markSent(bill, 3);
    QCOMPARE(countOf(bill), 3);
    QCOMPARE(countOf(other), 1);

    // A bill deleted meanwhile: the count is not taken for stored.
    sql::run(db(), QStringLiteral("DELETE FROM TableOfBill WHERE rowid = ?"), {bill});
    // No row to update means the count is not stored, and markSent throws instead of returning.
    QVERIFY_THROWS_EXCEPTION(DataError, reminders.markSent(bill, 4));

    refuseCountOf(other);
    try {
        reminders.markSent(other, 2);
        QFAIL("the refusal did not throw");
    } catch (const DataError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("the file said no")),
                 qPrintable(error.text()));
    }
    // The refused update leaves the earlier count of 1 in place.
    QCOMPARE(countOf(other), 1);
}

void TestSmsReminderService::storedCountsAreAllOrNothing()
{
    const qint64 first = addBill("000001", QDateTime(Day, QTime(9, 0)));
    const qint64 second = addBill("000002", QDateTime(Day, QTime(9, 0)));
    const qint64 gone = addBill("000003", QDateTime(Day, QTime(9, 0)));
    // Deleted before its count is remembered, so one of the three counts has no row.
    sql::run(db(), QStringLiteral("DELETE FROM TableOfBill WHERE rowid = ?"), {gone});

    sms::SentMemory memory;
    memory.remember(first, 1);
    memory.remember(second, 2);
    memory.remember(gone, 1);
    // Whichever count goes in first, the next one is refused.
    engine_fixtures::refuseWrites(db(), QStringLiteral("refuse"),
                                  QStringLiteral("BEFORE UPDATE OF SMSCount ON TableOfBill WHEN "
                                                 "EXISTS (SELECT 1 FROM TableOfBill WHERE "
                                                 "SMSCount > 0)"),
                                  QStringLiteral("the file said no"));
    try {
        memory.store(db());
        QFAIL("the refused counts were taken as stored");
    } catch (const DataError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("the file said no")),
                 qPrintable(error.text()));
    }
    // Nothing of it was written, and everything is still remembered.
    QCOMPARE(countOf(first), 0);
    QCOMPARE(countOf(second), 0);
    // All three counts are still held, the deleted bill's among them.
    QCOMPARE(memory.size(), 3);
    QCOMPARE(memory.countOf(second, 0), 2);

    engine_fixtures::allowWrites(db(), QStringLiteral("refuse"));
    // With writes allowed, store returns true and empties the memory, even though one remembered
    // bill no longer exists.
    QVERIFY(memory.store(db()));
    QCOMPARE(countOf(first), 1);
    QCOMPARE(countOf(second), 2);
    QVERIFY(memory.isEmpty());
}

sms::LogEntry TestSmsReminderService::entryOf(const QString& idNo, const QDateTime& loggedAt)
{
    sms::LogEntry e;
    // An invalid loggedAt means 10:00 of the day.
    e.loggedAt = loggedAt.isValid() ? loggedAt : QDateTime(Day, QTime(10, 0));
    e.idNo = idNo;
    e.contactNo = QStringLiteral("09170000001");
    e.yearName = QStringLiteral("YEAR 2024-2025");
    e.gradeName = QStringLiteral("GRADE 1");
    e.sectionName = QStringLiteral("SECTION 1");
    // Day + 3 is the Months date that addBill gives a bill due on Day, so the entry belongs to
    // that bill.
    e.dueDate = Day.addDays(3);
    e.message = QStringLiteral("Hi!");
    e.sender = sms::AutomaticSenderName;
    return e;
}

// Lets sms::Claim serve as a column of the data table.
Q_DECLARE_METATYPE(sms::Claim)

void TestSmsReminderService::claimTakesABillForOnePost_data()
{
    QTest::addColumn<int>("count");
    // An earlier row of the bill's reminder: 0 none, 1 sent, 2 being sent, 3 unsure, 4 refused.
    QTest::addColumn<int>("earlierRow");
    QTest::addColumn<bool>("unsentOnly");
    QTest::addColumn<sms::Claim>("claim");

    QTest::newRow("unsent, automatic") << 0 << 0 << true << sms::Claim::Taken;
    QTest::newRow("sent, automatic") << 1 << 0 << true << sms::Claim::AlreadySent;
    // By hand a bill that was already sent can be claimed again; the automatic sender gets
    // AlreadySent.
    QTest::newRow("sent, by hand again") << 1 << 0 << false << sms::Claim::Taken;
    // A refused earlier post holds nothing back.
    QTest::newRow("refused before, automatic") << 0 << 4 << true << sms::Claim::Taken;
    QTest::newRow("being sent, automatic") << 0 << 2 << true << sms::Claim::BeingSent;
    // A post under way blocks the bill both for the automatic sender and for a send by hand.
    QTest::newRow("being sent, by hand") << 0 << 2 << false << sms::Claim::BeingSent;
    QTest::newRow("unsure, automatic") << 0 << 3 << true << sms::Claim::Unsure;
    // An unsure post stops only the automatic sender; a send by hand may take the bill.
    QTest::newRow("unsure, by hand") << 0 << 3 << false << sms::Claim::Taken;
    QTest::newRow("sent and logged, automatic") << 1 << 1 << true << sms::Claim::AlreadySent;
}

void TestSmsReminderService::claimTakesABillForOnePost()
{
    QFETCH(int, count);
    QFETCH(int, earlierRow);
    QFETCH(bool, unsentOnly);
    QFETCH(sms::Claim, claim);

    const qint64 bill = addBill("000001", QDateTime(Day, QTime(9, 0)), count);
    // Another bill of the same student and billing, due on another day, is none of its own.
    addBill("000001", QDateTime(Day.addDays(30), QTime(9, 0)));
    if (earlierRow > 0) {
        sms::LogEntry earlier = entryOf(QStringLiteral("000001"), QDateTime(Day, QTime(9, 0)));
        earlier.sent = earlierRow == 1;
        // 1 and 4 are both answered rows; only 1 is marked sent, so 4 stands for a refusal.
        earlier.delivery = earlierRow == 2   ? sms::Delivery::Sending
                           : earlierRow == 3 ? sms::Delivery::Unsure
                                             : sms::Delivery::Answered;
        sms::ReminderLog(db()).record(earlier);
    }
    sms::LogEntry entry = entryOf(QStringLiteral("000001"));
    // Starts at -1 so the check below shows that claim wrote the count it saw.
    int countSeen = -1;
    QCOMPARE(sms::ReminderService(db()).claim(bill, entry, unsentOnly, &countSeen), claim);
    QCOMPARE(countSeen, count);
    // Sent = 2 is how the log stores a post under way.
    const int sendingRows = sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ReminderLog "
                                                             "WHERE Sent = 2"))
                                .toInt();
    if (claim == sms::Claim::Taken) {
        QVERIFY(entry.logId > 0);
        QCOMPARE(entry.delivery, sms::Delivery::Sending);
        QCOMPARE(sendingRows, 1);
        // Completing it turns the same row into the answer.
        entry.delivery = sms::Delivery::Answered;
        entry.sent = true;
        entry.reply = QStringLiteral("sent");
        // Recording an entry that has a logId rewrites that row, so the sending row becomes Sent =
        // 1 and no sending row is left.
        sms::ReminderLog(db()).record(entry);
        QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT Sent FROM ReminderLog WHERE rowid = ?"),
                             {entry.logId})
                     .toInt(),
                 1);
        QCOMPARE(
            sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ReminderLog WHERE Sent = 2"))
                .toInt(),
            0);
    } else {
        // A claim that is not taken writes no row and leaves logId at 0.
        QCOMPARE(entry.logId, qint64(0));
        QCOMPARE(sendingRows, earlierRow == 2 ? 1 : 0);
    }
    // Claiming never changes the bill's count, whatever the outcome.
    QCOMPARE(countOf(bill), count);
}

void TestSmsReminderService::oneSendingRowPerBill()
{
    // Two senders that both passed the look for a post under way: the file takes one.
    sms::ReminderLog log(db());
    QVERIFY(log.recordSending(entryOf(QStringLiteral("000001"))) > 0);
    // The same bill's second sending row is refused by the file and throws DataError.
    QVERIFY_THROWS_EXCEPTION(DataError, log.recordSending(entryOf(QStringLiteral("000001"))));
    // Another bill is another claim.
    sms::LogEntry other = entryOf(QStringLiteral("000001"));
    // A different due date makes it a different bill, so its sending row is accepted.
    other.dueDate = Day.addDays(33);
    QVERIFY(log.recordSending(other) > 0);
    QCOMPARE(sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ReminderLog")).toInt(), 2);
}

void TestSmsReminderService::interruptedPostsBecomeUnsure()
{
    sms::ReminderLog log(db());
    const QDateTime now(Day, QTime(10, 0));
    sms::LogEntry old = entryOf(QStringLiteral("000001"), now.addSecs(-3600));
    sms::LogEntry recent = entryOf(QStringLiteral("000002"), now.addSecs(-5));
    sms::LogEntry answered = entryOf(QStringLiteral("000003"), now.addSecs(-3600));
    log.recordSending(old);
    log.recordSending(recent);
    log.record(answered);

    // In a file only this program posts: every post under way at the start was cut off. On a
    // server another window may be posting now: only a post older than any can last.
    sms::ReminderRound::settleInterruptedPosts(db(), now);
    const auto deliveryOf = [&](const QString& idNo) {
        sms::LogFilter filter;
        filter.scope.idNo = idNo;
        // value(0) is the student's first row, or a default entry if there is none.
        return log.rows(filter).value(0).delivery;
    };
    QCOMPARE(deliveryOf(QStringLiteral("000001")), sms::Delivery::Unsure);
    QCOMPARE(deliveryOf(QStringLiteral("000002")),
             file_->onServer() ? sms::Delivery::Sending : sms::Delivery::Unsure);
    QCOMPARE(deliveryOf(QStringLiteral("000003")), sms::Delivery::Answered);
    sms::LogFilter first;
    first.scope.idNo = QStringLiteral("000001");
    // An unsure row reads "Unsure" in the sent column's text.
    QCOMPARE(sms::sentText(log.rows(first).value(0)), QStringLiteral("Unsure"));
}

QTEST_GUILESS_MAIN(TestSmsReminderService)
#include "test_sms_reminder_service.moc"
