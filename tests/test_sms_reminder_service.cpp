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
#include "sms/reminder_service.h"
#include "sms/sent_memory.h"

namespace {

const QDate Day(2024, 7, 15);

QString stored(const QDateTime& dt)
{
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

private:
    QSqlDatabase& db() { return file_->db(); }
    qint64 addBill(const QString& idNo, const QDateTime& smsDate, int smsCount = 0);
    int countOf(qint64 bill);
    void refuseCountOf(qint64 bill);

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
    engine_fixtures::refuseWrites(
        db(), QStringLiteral("refuse"),
        QStringLiteral("BEFORE UPDATE OF SMSCount ON TableOfBill WHEN old.rowid = %1").arg(bill),
        QStringLiteral("the file said no"));
}

void TestSmsReminderService::billsOfTheDayInTheOrderEntered()
{
    addBill("000001", QDateTime(Day.addDays(-1), QTime(23, 59, 59)));
    const qint64 late = addBill("000002", QDateTime(Day, QTime(23, 59, 59)));
    const qint64 early = addBill("000003", QDateTime(Day, QTime(0, 0)), 2);
    addBill("000004", QDateTime(Day.addDays(1), QTime(0, 0)));

    const QVector<sms::BillOfTheDay> bills = sms::ReminderService(db()).billsOfTheDay(Day);
    QCOMPARE(bills.size(), 2);
    QCOMPARE(bills[0].due.rowId, late);
    QCOMPARE(bills[1].due.rowId, early);
    QCOMPARE(bills[0].idNo, QStringLiteral("000002"));
    QCOMPARE(bills[0].due.smsDate.toString(), QStringLiteral("2024-07-15 23:59:59"));
    QCOMPARE(bills[1].due.smsCount.toInt(), 2);
    const ReminderBill& text = bills[0].text;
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
    QVERIFY(!reminders.recipientOf(QStringLiteral("000001' OR '1'='1")).has_value());
}

void TestSmsReminderService::markSentSetsTheCount()
{
    const qint64 bill = addBill("000001", QDateTime(Day, QTime(9, 0)));
    const qint64 other = addBill("000002", QDateTime(Day, QTime(9, 0)), 1);
    sms::ReminderService reminders(db());
    reminders.markSent(bill, 3);
    QCOMPARE(countOf(bill), 3);
    QCOMPARE(countOf(other), 1);

    // A bill deleted meanwhile: the count is not taken for stored.
    sql::run(db(), QStringLiteral("DELETE FROM TableOfBill WHERE rowid = ?"), {bill});
    QVERIFY_THROWS_EXCEPTION(DataError, reminders.markSent(bill, 4));

    refuseCountOf(other);
    try {
        reminders.markSent(other, 2);
        QFAIL("the refusal did not throw");
    } catch (const DataError& error) {
        QVERIFY2(error.text().contains(QStringLiteral("the file said no")),
                 qPrintable(error.text()));
    }
    QCOMPARE(countOf(other), 1);
}

void TestSmsReminderService::storedCountsAreAllOrNothing()
{
    const qint64 first = addBill("000001", QDateTime(Day, QTime(9, 0)));
    const qint64 second = addBill("000002", QDateTime(Day, QTime(9, 0)));
    const qint64 gone = addBill("000003", QDateTime(Day, QTime(9, 0)));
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
    QVERIFY(!memory.store(db()));
    QVERIFY2(memory.lastError().contains(QStringLiteral("the file said no")),
             qPrintable(memory.lastError()));
    // Nothing of it was written, and everything is still remembered.
    QCOMPARE(countOf(first), 0);
    QCOMPARE(countOf(second), 0);
    QCOMPARE(memory.size(), 3);
    QCOMPARE(memory.countOf(second, 0), 2);

    engine_fixtures::allowWrites(db(), QStringLiteral("refuse"));
    QVERIFY(memory.store(db()));
    QCOMPARE(countOf(first), 1);
    QCOMPARE(countOf(second), 2);
    QVERIFY(memory.isEmpty());
    QCOMPARE(memory.lastError(), QString());
}

QTEST_GUILESS_MAIN(TestSmsReminderService)
#include "test_sms_reminder_service.moc"
