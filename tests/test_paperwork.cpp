// The payment journal and the paperwork read from it, on a file of the test's own: receipt
// numbers, the day's collections, the outstanding list and the comma-separated files.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "billing/billing_service.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/sql.h"
#include "engine_fixtures.h"
#include "paperwork/payment_journal.h"
#include "paperwork/reports.h"
#include "paperwork/school_settings.h"
#include "platform/csv.h"
#include "platform/formats.h"
#include "platform/sheet.h"
#include "temp_database.h"

using paperwork::JournalEntry;

namespace {

// Builds a local date and time from its parts, at 10:00:00 unless told otherwise. It serves both
// for payment times and for the stamps the journal is expected to hold.
QDateTime at(int y, int m, int d, int h = 10, int min = 0, int s = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s));
}

// Inserts a student with an empty middle name and a fixed contact number. Values bind in
// placeholder order, so the guardian goes before the gender. A failed insert fails the calling
// test through QVERIFY2, which returns from this helper only.
void addStudent(QSqlDatabase& db, const QString& idNo, const QString& last, const QString& first,
                const QString& gender = QStringLiteral("MALE"),
                const QString& guardian = QStringLiteral("PARENT"))
{
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                       "ParentName, ContactNo, Gender) VALUES(?, ?, ?, '', ?, "
                       "'09171234567', ?)"));
    for (const QString& v : {idNo, last, first, guardian, gender})
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// The billing's bills' row ids in due order.
QVector<qint64> bill(QSqlDatabase& db, const BillingKey& key, const QDate& first, int months,
                     qint64 feeCents)
{
    // Each due date is counted from the first one, not from the date before it. So 31 January plus
    // one month is 29 February 2024, as the CSV case expects.
    QVector<QDate> dues;
    for (int i = 0; i < months; ++i)
        dues << formats::addMonths(first, i);
    BillingService(db).create(key, Money::cents(feeCents), dues);
    QVector<qint64> ids;
    QSqlQuery q(db);
    // Bills are found by student and year only, so every billing of that student in that year
    // comes back together, ordered by the Months column.
    q.prepare(
        QStringLiteral("SELECT rowid FROM TableOfBill WHERE IDNo = ? AND YearName = ? "
                       "ORDER BY Months"));
    q.addBindValue(key.idNo);
    q.addBindValue(key.year);
    q.exec();
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// Fields of a file read back as a spreadsheet reads it; nothing without the byte-order mark
// that tells a spreadsheet the file is UTF-8.
QList<QStringList> readCsv(const QByteArray& bytes)
{
    // Without the byte-order mark the result is empty, which fails any comparison with expected
    // rows.
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    const QString text = QString::fromUtf8(bytes.sliced(3));
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Inside quotes, a doubled quote is one literal quote and a lone one closes the quoted
        // part. Commas and line breaks there stay in the field.
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field, field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            row << field, field.clear();
            rows << row, row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

// The billing key shared by most cases: student 000001 in YEAR 2024-2025, GRADE 1, SECTION 1.
const BillingKey Juan{QStringLiteral("000001"), QStringLiteral("YEAR 2024-2025"),
                      QStringLiteral("GRADE 1"), QStringLiteral("SECTION 1")};

}  // namespace

class TestPaperwork : public QObject {
    Q_OBJECT

private slots:
    void paymentsCorrectionsAndRepeatsInTheJournal();
    void refusedChangeTakesNoNumber();
    void receiptsFollowTheBillNotItsDueDate();
    void aBillingMadeAgainHasNoneOfTheDeletedReceipts();
    void fileWithoutTheJournalGetsItAndKeepsCounting();
    void collectionsOfADayEndAtMidnight();
    void outstandingOnASmallSchool();
    void outstandingFollowsEveryFilterAndSpelling();
    void outstandingCanBeCancelled();
    void outstandingGradesInNumberOrder();
    void csvReadsBackAsWritten();
    void exportsReadBackInASpreadsheet();
    void schoolSettingsAsTyped();
};

// changePayment sets the total paid on a bill rather than adding to it. It returns the receipt
// number taken, or 0 when the amount is unchanged.
void TestPaperwork::paymentsCorrectionsAndRepeatsInTheJournal()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    addStudent(db, Juan.idNo, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"));
    const QVector<qint64> ids = bill(db, Juan, QDate(2024, 7, 15), 3, 100000);
    BillingService bills(db);

    struct Step {
        qint64 paidCents;
        QDateTime when;
        qint64 receipt, received, billBalance, periodBalance;
    };
    // Three bills of 1,000.00 make the period owe 300000 cents. Paying 60000 leaves 40000 on the
    // bill and 240000 on the period. Setting 50000 after 60000 is a −10000 correction under
    // receipt 2. Setting 50000 again takes no number, and 100000 receives the remaining 50000.
    const Step steps[] = {
        {60000, at(2024, 7, 15, 9), 1, 60000, 40000, 240000},    // a payment
        {50000, at(2024, 7, 15, 11), 2, -10000, 50000, 250000},  // a correction
        {50000, at(2024, 7, 15, 12), 0, 0, 0, 0},                // the same amount again
        {100000, at(2024, 7, 16, 8), 3, 50000, 0, 200000},       // the rest of the bill
    };
    for (const Step& step : steps)
        QCOMPARE(bills.changePayment(ids[0], Money::cents(step.paidCents), step.when),
                 step.receipt);

    // Only the three steps that took a number have journal entries, in receipt order.
    const QVector<JournalEntry> journal = paperwork::PaymentJournal(db).receiptsOfBill(ids[0]);
    QCOMPARE(journal.size(), 3);
    qint64 before = 0;
    int row = 0;
    // Each entry's paidBefore is the paidAfter of the kept step before it, starting from 0; the
    // repeated step is skipped.
    for (const Step& step : steps) {
        if (step.receipt == 0)
            continue;
        const JournalEntry& e = journal[row++];
        QCOMPARE(e.receiptNo, step.receipt);
        QCOMPARE(e.receivedAt, step.when);
        QCOMPARE(e.idNo, Juan.idNo);
        QCOMPARE(e.yearName, Juan.year);
        // The due date comes back as midnight of the bill's day.
        QCOMPARE(e.dueDate, at(2024, 7, 15, 0));
        QCOMPARE(e.paidBefore.inCents(), before);
        QCOMPARE(e.paidAfter.inCents(), step.paidCents);
        QCOMPARE(e.received.inCents(), step.received);
        QCOMPARE(e.isCorrection(), step.received < 0);
        QCOMPARE(e.billBalance.inCents(), step.billBalance);
        QCOMPARE(e.periodBalance.inCents(), step.periodBalance);
        before = step.paidCents;
    }
    // The next bill's previous balance follows the payment, as before the journal.
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT BalanceBill FROM TableOfBill WHERE rowid=?"),
                         {ids[1]})
                 .toDouble(),
             0.0);
    // A payment on another bill takes the next number.
    QCOMPARE(bills.changePayment(ids[2], Money::cents(1), at(2024, 7, 16, 9)), qint64(4));
    // Numbers run over the whole file rather than per bill: ids[2] took 4 after ids[0]'s three,
    // while ids[1], never paid, has no entry.
    QCOMPARE(paperwork::PaymentJournal(db).receiptsOfBill(ids[1]).size(), 0);
}

void TestPaperwork::refusedChangeTakesNoNumber()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    const QVector<qint64> ids = bill(db, Juan, QDate(2024, 7, 15), 2, 100000);
    BillingService bills(db);
    QCOMPARE(bills.changePayment(ids[0], Money::cents(100), at(2024, 7, 15)), qint64(1));
    // The file refuses the journal's row: the payment itself is not kept, and the number
    // it would have had is given to the next payment.
    engine_fixtures::refuseWrites(db, QStringLiteral("Refuse"),
                                  QStringLiteral("BEFORE INSERT ON PaymentJournal"),
                                  QStringLiteral("journal refused"));
    // While the trigger is in place the journal row fails and changePayment throws DataError. The
    // bill still shows the first payment's 100, so the payment is not kept without its journal
    // row.
    QVERIFY_THROWS_EXCEPTION(DataError,
                             bills.changePayment(ids[0], Money::cents(500), at(2024, 7, 15)));
    QCOMPARE(paperwork::PaymentJournal(db).paidOf(ids[0]).inCents(), qint64(100));
    engine_fixtures::allowWrites(db, QStringLiteral("Refuse"));
    // Once the trigger is dropped, the same change takes 2, the number the refused attempt did not
    // keep.
    QCOMPARE(bills.changePayment(ids[0], Money::cents(500), at(2024, 7, 15)), qint64(2));
    // A bill id that does not exist also throws without taking a number, so the next payment gets
    // 3.
    QVERIFY_THROWS_EXCEPTION(DataError,
                             bills.changePayment(9999, Money::cents(1), at(2024, 7, 15)));
    QCOMPARE(bills.changePayment(ids[1], Money::cents(1), at(2024, 7, 15)), qint64(3));
}

void TestPaperwork::receiptsFollowTheBillNotItsDueDate()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    const QVector<qint64> ids = bill(db, Juan, QDate(2024, 7, 15), 3, 100000);
    BillingService bills(db);
    // Lists the receipt numbers journaled under one bill id.
    const auto numbers = [&db](qint64 billId) {
        QList<qint64> found;
        for (const JournalEntry& e : paperwork::PaymentJournal(db).receiptsOfBill(billId))
            found << e.receiptNo;
        return found;
    };
    QCOMPARE(bills.changePayment(ids[0], Money::cents(60000), at(2024, 7, 15)), qint64(1));
    // The paid bill's due date moves after the others: its receipt goes with it.
    bills.changeDueDate(ids[0], at(2024, 10, 1, 0));
    // After the paid bill's due date moves, receipt 1 is still found under that bill.
    QCOMPARE(numbers(ids[0]), QList<qint64>{1});
    // Another bill moved onto the same due date has no receipt of its own, then its own.
    bills.changeDueDate(ids[2], at(2024, 10, 1, 0));
    // Sharing a due date with the paid bill gives ids[2] none of its receipts, and its own
    // payment, numbered 2, stays with it alone.
    QCOMPARE(numbers(ids[2]), QList<qint64>());
    QCOMPARE(bills.changePayment(ids[2], Money::cents(100), at(2024, 7, 16)), qint64(2));
    QCOMPARE(numbers(ids[0]), QList<qint64>{1});
    QCOMPARE(numbers(ids[2]), QList<qint64>{2});
    // The receipts of a deleted bill stay its own, even when the file gives its id to another
    // student's new bill.
    bills.deletePeriod(Juan);
    const BillingKey pedro{QStringLiteral("000002"), Juan.year, Juan.grade, Juan.section};
    const QVector<qint64> others = bill(db, pedro, QDate(2024, 7, 15), 3, 100000);
    // None of the new bills shows any of Juan's receipts, whatever ids the file gives them.
    for (qint64 id : others)
        QCOMPARE(numbers(id), QList<qint64>());
}

void TestPaperwork::aBillingMadeAgainHasNoneOfTheDeletedReceipts()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    const QVector<qint64> first = bill(db, Juan, QDate(2024, 7, 15), 3, 100000);
    BillingService bills(db);
    // The newest bill of the file is paid, then its billing deleted (a reversal) and made again.
    bills.changePayment(first.last(), Money::cents(50000), at(2024, 7, 15));
    bills.deletePeriod(Juan);
    // Two journal entries remain for the deleted period: the payment, and the reversal its
    // deletion records.
    QCOMPARE(paperwork::PaymentJournal(db)
                 .receiptsOfPeriod(Juan.idNo, Juan.year, Juan.grade, Juan.section)
                 .size(),
             2);
    const QVector<qint64> again = bill(db, Juan, QDate(2024, 7, 15), 3, 100000);
    for (qint64 id : again) {
        // The billing made again gets ids above the deleted newest one, so neither those ids nor
        // their receipts are handed out again.
        QVERIFY2(id > first.last(), qPrintable(QString::number(id)));
        QVERIFY(paperwork::PaymentJournal(db).receiptsOfBill(id).isEmpty());
    }
}

void TestPaperwork::fileWithoutTheJournalGetsItAndKeepsCounting()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    const QVector<qint64> ids = bill(file.db(), Juan, QDate(2024, 7, 15), 1, 100000);
    // These two payments take receipts 1 and 2.
    BillingService(file.db()).changePayment(ids[0], Money::cents(100), at(2024, 7, 15));
    BillingService(file.db()).changePayment(ids[0], Money::cents(200), at(2024, 7, 15));
    // A file that lost its counter (or never had the journal) is completed at start.
    QVERIFY(QSqlQuery(file.db()).exec(QStringLiteral("DROP TABLE ReceiptCounter")));
    // ensureSchema opens the file by its path and returns an empty string on success. The rebuilt
    // counter carries on from the journal's highest number, so the next receipt is 3.
    QCOMPARE(database::ensureSchema(file.path()), QString());
    QCOMPARE(BillingService(file.db()).changePayment(ids[0], Money::cents(300), at(2024, 7, 15)),
             qint64(3));
    QVERIFY(QSqlQuery(file.db()).exec(QStringLiteral("DROP TABLE ReceiptCounter")));
    QVERIFY(QSqlQuery(file.db()).exec(QStringLiteral("DROP TABLE PaymentJournal")));
    // With the journal dropped too, nothing is left to count from, and numbering starts again at
    // 1.
    QCOMPARE(database::ensureSchema(file.path()), QString());
    QCOMPARE(BillingService(file.db()).changePayment(ids[0], Money::cents(400), at(2024, 7, 15)),
             qint64(1));
    // The bills themselves are untouched by the schema step.
    QCOMPARE(paperwork::PaymentJournal(file.db()).paidOf(ids[0]).inCents(), qint64(400));
}

void TestPaperwork::collectionsOfADayEndAtMidnight()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    addStudent(db, Juan.idNo, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"));
    const QVector<qint64> ids = bill(db, Juan, QDate(2024, 7, 15), 2, 100000);
    BillingService bills(db);
    // The four stamps sit at the edges of the 15th: one second before it, its first second, its
    // last second, and the first second of the 16th.
    bills.changePayment(ids[0], Money::cents(30000), at(2024, 7, 14, 23, 59, 59));
    bills.changePayment(ids[0], Money::cents(50000), at(2024, 7, 15, 0, 0, 0));
    bills.changePayment(ids[0], Money::cents(45000), at(2024, 7, 15, 23, 59, 59));
    bills.changePayment(ids[1], Money::cents(10000), at(2024, 7, 16, 0, 0, 0));

    struct Day {
        QDate day;
        QList<qint64> receipts;
        qint64 total;
    };
    // A day's total is what was received, not what was paid. On the 15th that is +20000 (30000 to
    // 50000) and −5000 (50000 to 45000), so 15000. The 17th has no receipts and a total of 0.
    const Day days[] = {{QDate(2024, 7, 14), {1}, 30000},
                        {QDate(2024, 7, 15), {2, 3}, 15000},
                        {QDate(2024, 7, 16), {4}, 10000},
                        {QDate(2024, 7, 17), {}, 0}};
    for (const Day& d : days) {
        const paperwork::Collections c = paperwork::readCollections(db, d.day);
        QList<qint64> numbers;
        for (const paperwork::Receipt& r : c.receipts)
            numbers << r.entry.receiptNo;
        QCOMPARE(numbers, d.receipts);
        QCOMPARE(c.total.inCents(), d.total);
    }
    const paperwork::Collections c = paperwork::readCollections(db, QDate(2024, 7, 15));
    QCOMPARE(c.receipts[0].student.fullName(), QStringLiteral("DELA CRUZ, JUAN"));
    QVERIFY(c.receipts[1].entry.isCorrection());
    const QList<QStringList> rows = readCsv(csv::document(paperwork::collectionsSheet(c)));
    // The header plus the 15th's two receipts.
    QCOMPARE(rows.size(), 3);
    // The receipt's number as paper shows it.
    QCOMPARE(rows[1][0], QStringLiteral("000002"));
    QCOMPARE(rows[1][1], QStringLiteral("2024-07-15 00:00:00"));
    // The correction's −5000 cents show as −50.00 in column 10, and column 15 marks the row as a
    // correction.
    QCOMPARE(rows[2][10], QStringLiteral("-50.00"));
    QCOMPARE(rows[2][15], QStringLiteral("correction"));
    // The correction names the receipt it takes back from, and the cashier of both.
    QCOMPARE(rows[2][14], QStringLiteral("000002"));
    // Both receipts carry a cashier, and the correction's row repeats the first receipt's cashier
    // in column 13.
    QCOMPARE(rows[1][13], c.receipts[0].entry.cashier);
    QVERIFY(!c.receipts[0].entry.cashier.isEmpty());
}

void TestPaperwork::outstandingOnASmallSchool()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    // As of 20 September 2024, the bills of 15 July, August and September are due, 3000.00 for an
    // unpaid student; October's bill is not yet due.
    const QDate today(2024, 9, 20);
    // Bills on the 15th of July, August, September and October: three due by today.
    const auto student = [&](const QString& idNo, const QString& last, const QString& section,
                             const QString& gender, qint64 paidCents) {
        addStudent(db, idNo, last, QStringLiteral("A"), gender, QStringLiteral("GUARDIAN ") + last);
        const BillingKey key{idNo, Juan.year, Juan.grade, section};
        const QVector<qint64> ids = bill(db, key, QDate(2024, 7, 15), 4, 100000);
        BillingService bills(db);
        // Paid on the first bill, as much as it takes.
        if (paidCents > 0)
            bills.changePayment(ids[0], Money::cents(paidCents), at(2024, 7, 20));
    };
    // PAID's 3000.00 covers everything due, so PAID has no line.
    student(QStringLiteral("000001"), QStringLiteral("PAID"), QStringLiteral("SECTION 1"),
            QStringLiteral("MALE"), 300000);
    // PARTLY's 1500.00 settles July and half of August, leaving 1500.00 overdue with 2024-08-15 as
    // the oldest unpaid date.
    student(QStringLiteral("000002"), QStringLiteral("PARTLY"), QStringLiteral("SECTION 2"),
            QStringLiteral("FEMALE"), 150000);
    student(QStringLiteral("000003"), QStringLiteral("OWING"), QStringLiteral("SECTION 1"),
            QStringLiteral("FEMALE"), 0);
    student(QStringLiteral("000004"), QStringLiteral("ALSO OWING"), QStringLiteral("SECTION 1"),
            QStringLiteral("MALE"), 0);
    // Not yet due: a billing whose first bill comes after today.
    addStudent(db, QStringLiteral("000005"), QStringLiteral("LATER"), QStringLiteral("A"));
    // LATER's first bill falls on 15 October, after today, so nothing of it is due.
    bill(db, {QStringLiteral("000005"), Juan.year, Juan.grade, QStringLiteral("SECTION 1")},
         QDate(2024, 10, 15), 2, 100000);
    // Paid ahead: the next bill's payment covers what is due.
    addStudent(db, QStringLiteral("000006"), QStringLiteral("AHEAD"), QStringLiteral("A"));
    const QVector<qint64> ahead =
        bill(db, {QStringLiteral("000006"), Juan.year, Juan.grade, QStringLiteral("SECTION 1")},
             QDate(2024, 9, 1), 2, 100000);
    // AHEAD's bills fall on 1 September and 1 October; the 1000.00 paid on the second covers the
    // 1000.00 due on the first.
    BillingService(db).changePayment(ahead[1], Money::cents(100000), at(2024, 9, 1));

    // Renders each group as one line per student and a section total, then the student count and
    // total of the whole list.
    const auto lines = [](const paperwork::Outstanding& o) {
        QStringList texts;
        for (const auto& g : o.groups) {
            for (const auto& l : g.lines)
                texts << QStringLiteral("%1 %2 %3 %4")
                             .arg(g.sectionName, o.student(l).lastName, l.overdue.plain(),
                                  l.oldestUnpaid.toString(Qt::ISODate));
            texts << QStringLiteral("%1 total %2").arg(g.sectionName, g.total.plain());
        }
        texts << QStringLiteral("all %1 %2").arg(o.students).arg(o.total.plain());
        return texts;
    };
    browse::ListFilter everyone;
    // Groups come in section order and students in surname order within them, so ALSO OWING comes
    // before OWING.
    QCOMPARE(lines(*paperwork::readOutstanding(db, everyone, today)),
             (QStringList{"SECTION 1 ALSO OWING 3000.00 2024-07-15",
                          "SECTION 1 OWING 3000.00 2024-07-15", "SECTION 1 total 6000.00",
                          "SECTION 2 PARTLY 1500.00 2024-08-15", "SECTION 2 total 1500.00",
                          "all 3 7500.00"}));
    browse::ListFilter women;
    // Women only, in section 1 as typed in lower case: OWING is the one line left.
    women.gender = browse::GenderFilter::Female;
    women.yearName = Juan.year;
    women.gradeName = Juan.grade;
    women.sectionName = QStringLiteral("section 1");  // lists compare without regard to case
    QCOMPARE(lines(*paperwork::readOutstanding(db, women, today)),
             (QStringList{"SECTION 1 OWING 3000.00 2024-07-15", "SECTION 1 total 3000.00",
                          "all 1 3000.00"}));
    // On the due date itself the bill counts as due.
    QCOMPARE(lines(*paperwork::readOutstanding(db, women, QDate(2024, 7, 15))).last(),
             QStringLiteral("all 1 1000.00"));
    const QList<QStringList> csvRows = readCsv(csv::document(
        paperwork::outstandingSheet(*paperwork::readOutstanding(db, everyone, today))));
    // The header plus three student lines. Row 1 is ALSO OWING, whose full name is written as
    // surname, then given name.
    QCOMPARE(csvRows.size(), 4);
    QCOMPARE(csvRows[1],
             (QStringList{Juan.year, Juan.grade, "SECTION 1", "000004", "ALSO OWING, A",
                          "GUARDIAN ALSO OWING", "09171234567", "3000.00", "2024-07-15"}));
}

namespace {

// A school whose outstanding list has a line of every kind, as of 20 September 2024: bills
// of 1,000.00 on the 15th of July to October unless said otherwise.
void owingSchool(QSqlDatabase& db)
{
    const QString year = Juan.year;
    const QString grade = Juan.grade;
    // Returns the ids bill() finds for the student and year, which include any earlier billing of
    // that student in that year.
    const auto billing = [&](const QString& idNo, const QString& section, qint64 paidOnFirst,
                             const QDate& first = QDate(2024, 7, 15), int months = 4) {
        const QVector<qint64> ids = bill(db, {idNo, year, grade, section}, first, months, 100000);
        if (paidOnFirst > 0)
            BillingService(db).changePayment(ids[0], Money::cents(paidOnFirst), at(2024, 7, 20));
        return ids;
    };
    struct Student {
        const char *idNo, *last, *gender;
    };
    // 000004's gender is stored in lower case, and it still counts among the boys in the filter
    // cases.
    const Student students[] = {
        {"000001", "PAID", "MALE"},    {"000002", "PARTLY", "FEMALE"},
        {"000003", "OWING", "FEMALE"}, {"000004", "ALSO OWING", "male"},
        {"000005", "LATER", "MALE"},   {"000006", "AHEAD", "MALE"},
        {"000007", "ADVANCE", "MALE"}, {"000008", "MIXED", "FEMALE"},
        {"000009", "SPLIT", "MALE"},
    };
    for (const Student& s : students)
        addStudent(db, QString::fromLatin1(s.idNo), QString::fromLatin1(s.last),
                   QStringLiteral("A"), QString::fromLatin1(s.gender),
                   QStringLiteral("GUARDIAN ") + QString::fromLatin1(s.last));
    billing(QStringLiteral("000001"), QStringLiteral("SECTION 1"), 300000);  // paid
    billing(QStringLiteral("000002"), QStringLiteral("SECTION 2"), 150000);  // partly paid
    billing(QStringLiteral("000003"), QStringLiteral("SECTION 1"), 0);       // overdue
    billing(QStringLiteral("000004"), QStringLiteral("SECTION 1"), 0);
    billing(QStringLiteral("000005"), QStringLiteral("SECTION 1"), 0, QDate(2024, 10, 15), 2);
    // Paid in advance on the bill not yet due: what is due is covered.
    const QVector<qint64> ahead =
        billing(QStringLiteral("000006"), QStringLiteral("SECTION 1"), 0, QDate(2024, 9, 1), 2);
    BillingService(db).changePayment(ahead[1], Money::cents(100000), at(2024, 9, 1));
    // Half of what is due paid on the last bill: the oldest fees are settled first.
    const QVector<qint64> advance =
        billing(QStringLiteral("000007"), QStringLiteral("SECTION 2"), 0);
    // ADVANCE's 1500.00 is paid on the October bill. Applied oldest first, it settles July and
    // half of August, leaving 1500.00 overdue from 2024-08-15.
    BillingService(db).changePayment(advance[3], Money::cents(150000), at(2024, 9, 1));
    // The section spelled otherwise, sorted between two students of the usual spelling.
    billing(QStringLiteral("000008"), QStringLiteral("Section 2"), 0);
    // One billing in two spellings: still one period.
    billing(QStringLiteral("000009"), QStringLiteral("section 1"), 0, QDate(2024, 7, 15), 2);
    // SPLIT's July and August bills use one spelling and its September and October bills the
    // other. Three of them are due: 3000.00 from 2024-07-15, on a single line.
    billing(QStringLiteral("000009"), QStringLiteral("SECTION 1"), 0, QDate(2024, 9, 15), 2);
    // An earlier period of one student, and bills of a number without a student.
    bill(db,
         {QStringLiteral("000003"), QStringLiteral("YEAR 2023-2024"), QStringLiteral("GRADE 0"),
          QStringLiteral("SECTION 1")},
         QDate(2024, 3, 15), 2, 50000);
    // 000099 has no StudentRecord row, and its bills appear in no group.
    bill(db, {QStringLiteral("000099"), year, grade, QStringLiteral("SECTION 1")},
         QDate(2024, 7, 15), 2, 100000);
}

// Each group's lines and total, then the whole list's.
QStringList outstandingLines(const paperwork::Outstanding& o)
{
    QStringList texts;
    for (const auto& g : o.groups) {
        // The heading upper-cases the section, so expected lines do not depend on which spelling
        // names the merged group.
        texts << QStringLiteral("%1/%2/%3").arg(g.yearName, g.gradeName, g.sectionName.toUpper());
        for (const auto& l : g.lines)
            texts << QStringLiteral("  %1 %2 %3 %4")
                         .arg(o.student(l).idNo, o.student(l).lastName, l.overdue.plain(),
                              l.oldestUnpaid.toString(Qt::ISODate));
        texts << QStringLiteral("  total %1").arg(g.total.plain());
    }
    texts << QStringLiteral("all %1 %2").arg(o.students).arg(o.total.plain());
    return texts;
}

}  // namespace

void TestPaperwork::outstandingFollowsEveryFilterAndSpelling()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    owingSchool(db);

    // 000003's 2023-2024 bills of 500.00 fall on 15 March and 15 April, both due, so 1000.00 from
    // 2024-03-15.
    const QStringList earlier = {"YEAR 2023-2024/GRADE 0/SECTION 1",
                                 "  000003 OWING 1000.00 2024-03-15", "  total 1000.00"};
    // Section 1 totals 3 × 3000.00 = 9000.00, and section 2 totals 1500 + 3000 + 1500 = 6000.00.
    // With the earlier period, the whole school owes 16000.00 over six students, 000003 counted
    // once.
    const QStringList section1 = {"YEAR 2024-2025/GRADE 1/SECTION 1",
                                  "  000004 ALSO OWING 3000.00 2024-07-15",
                                  "  000003 OWING 3000.00 2024-07-15",
                                  "  000009 SPLIT 3000.00 2024-07-15", "  total 9000.00"};
    const QStringList section2 = {"YEAR 2024-2025/GRADE 1/SECTION 2",
                                  "  000007 ADVANCE 1500.00 2024-08-15",
                                  "  000008 MIXED 3000.00 2024-07-15",
                                  "  000002 PARTLY 1500.00 2024-08-15", "  total 6000.00"};
    // An empty text puts no condition on that field.
    const auto filter = [](const char* year, const char* grade, const char* section,
                           browse::GenderFilter gender = browse::GenderFilter::Both) {
        browse::ListFilter f;
        f.yearName = QString::fromLatin1(year);
        f.gradeName = QString::fromLatin1(grade);
        f.sectionName = QString::fromLatin1(section);
        f.gender = gender;
        return f;
    };
    using G = browse::GenderFilter;
    struct Case {
        const char* name;
        browse::ListFilter filter;
        QStringList expected;
    };
    // A trailing space or lower case in the year still matches. A grade and section given without
    // a year change nothing, so the whole school is listed; a section that does not exist gives no
    // groups at all.
    const Case cases[] = {
        // 000003 owes on two periods: one student.
        {"whole school", filter("", "", ""),
         earlier + section1 + section2 + QStringList{"all 6 16000.00"}},
        {"a year period, as typed", filter("year 2024-2025 ", "", ""),
         section1 + section2 + QStringList{"all 6 15000.00"}},
        {"a grade", filter("YEAR 2024-2025", "grade 1", ""),
         section1 + section2 + QStringList{"all 6 15000.00"}},
        {"a section", filter("YEAR 2024-2025", "GRADE 1", "section 2"),
         section2 + QStringList{"all 3 6000.00"}},
        {"a grade without its year period", filter("", "GRADE 0", "SECTION 1"),
         earlier + section1 + section2 + QStringList{"all 6 16000.00"}},
        {"another year period", filter("YEAR 2023-2024", "", ""),
         earlier + QStringList{"all 1 1000.00"}},
        {"no such section", filter("YEAR 2024-2025", "GRADE 1", "SECTION 9"), {"all 0 0.00"}},
        {"boys", filter("", "", "", G::Male),
         QStringList{section1[0], section1[1], section1[3], "  total 6000.00", section2[0],
                     section2[1], "  total 1500.00", "all 3 7500.00"}},
        {"girls of a year period", filter("YEAR 2024-2025", "", "", G::Female),
         QStringList{section1[0], section1[2], "  total 3000.00", section2[0], section2[2],
                     section2[3], "  total 4500.00", "all 3 7500.00"}},
    };
    for (const Case& c : cases) {
        const std::optional<paperwork::Outstanding> o =
            paperwork::readOutstanding(db, c.filter, QDate(2024, 9, 20));
        QVERIFY2(o, c.name);
        QCOMPARE(o->asOf, QDate(2024, 9, 20));
        const QStringList got = outstandingLines(*o);
        // All the lines are printed before the comparison, so a failing case shows everything it
        // gave.
        if (got != c.expected)
            qWarning().noquote() << c.name << "gave\n" << got.join(QLatin1Char('\n'));
        QCOMPARE(got, c.expected);
    }
    // A day before the first bill of the period nothing of it is due; the earlier period is.
    QCOMPARE(outstandingLines(*paperwork::readOutstanding(db, {}, QDate(2024, 7, 14))),
             earlier + QStringList{"all 1 1000.00"});
}

void TestPaperwork::outstandingCanBeCancelled()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    owingSchool(db);
    const QDate asOf(2024, 9, 20);
    int asked = 0;
    // The callback is asked with two ints, and returning false stops the reading. The result is
    // then empty after a single question.
    QVERIFY(!paperwork::readOutstanding(db, {}, asOf, [&asked](int, int) {
        ++asked;
        return false;
    }));
    QCOMPARE(asked, 1);
    // Going on to the end gives the list as without being asked.
    const auto goOn = paperwork::readOutstanding(db, {}, asOf, [](int, int) { return true; });
    QVERIFY(goOn);
    QCOMPARE(outstandingLines(*goOn), outstandingLines(*paperwork::readOutstanding(db, {}, asOf)));
}

void TestPaperwork::outstandingGradesInNumberOrder()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    struct Period {
        const char *idNo, *grade, *section;
    };
    // Given out of order; one student owes in two grades.
    const Period periods[] = {
        {"000001", "GRADE 10", "SECTION 1"}, {"000002", "GRADE 2", "SECTION 10"},
        {"000003", "GRADE 2", "SECTION 9"},  {"000004", "GRADE 02", "SECTION 1"},
        {"000005", "GRADE 1", "SECTION 1"},  {"000001", "GRADE 9", "SECTION 1"},
        {"000006", "KINDER", "SECTION 1"},
    };
    // 000001 appears twice in the periods, so its student row is added only when missing.
    for (const Period& p : periods) {
        const QString idNo = QString::fromLatin1(p.idNo);
        if (sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM StudentRecord WHERE IDNo = ?"),
                        {idNo})
                .toInt() == 0)
            addStudent(db, idNo, QStringLiteral("STUDENT ") + idNo, QStringLiteral("A"));
        bill(db, {idNo, Juan.year, QString::fromLatin1(p.grade), QString::fromLatin1(p.section)},
             QDate(2024, 7, 15), 1, 100000);
    }
    QStringList order;
    const auto o = paperwork::readOutstanding(db, {}, QDate(2024, 9, 20));
    QVERIFY(o);
    // Sections are ordered by value too, so SECTION 9 comes before SECTION 10. KINDER, which has
    // no number, comes after every numbered grade.
    for (const auto& g : o->groups)
        order << g.gradeName + QLatin1Char('/') + g.sectionName;
    // Numbers by their value; one written with a leading zero stays a group of its own.
    QCOMPARE(order, (QStringList{"GRADE 1/SECTION 1", "GRADE 02/SECTION 1", "GRADE 2/SECTION 9",
                                 "GRADE 2/SECTION 10", "GRADE 9/SECTION 1", "GRADE 10/SECTION 1",
                                 "KINDER/SECTION 1"}));
    // Seven groups but six students, because 000001 is counted once though it owes in GRADE 9 and
    // GRADE 10.
    QCOMPARE(o->students, 6);
}

void TestPaperwork::csvReadsBackAsWritten()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    // The fields hold a comma, quotes, a letter outside ASCII and a line break.
    const QStringList hard = {QStringLiteral("PEÑA, \"JR\""), QStringLiteral("LINE\nBREAK"),
                              QStringLiteral("PLAIN")};
    addStudent(db, QStringLiteral("000001"), hard[0], hard[1], QStringLiteral("MALE"), hard[2]);
    const QByteArray bytes = csv::document(paperwork::recordListSheet(db, {}));
    // The field with a comma and quotes is wrapped in quotes, with each inner quote doubled.
    QVERIFY(bytes.contains("\"PEÑA, \"\"JR\"\"\""));
    const QList<QStringList> rows = readCsv(bytes);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].first(), QStringLiteral("Student No."));
    // The empty fourth field is the middle name addStudent leaves blank.
    QCOMPARE(rows[1].mid(0, 5), (QStringList{"000001", hard[0], hard[1], "", hard[2]}));

    const QVector<qint64> ids = bill(db, Juan, QDate(2024, 1, 31), 2, 123456);
    // A negative payment of 5 cents is accepted and written as −0.05.
    BillingService(db).changePayment(ids[0], Money::cents(-5), at(2024, 2, 1));
    const QList<QStringList> bills = readCsv(csv::document(paperwork::billsSheet(
        db, Juan.idNo, QStringLiteral("year 2024-2025"), Juan.grade, Juan.section)));
    QCOMPARE(bills.size(), 3);
    QCOMPARE(bills[1], (QStringList{"2024-01-31", "1234.56", "0.00", "1234.56", "-0.05",
                                    "2024-01-31 09:00:00", "0"}));
    // The second bill falls due on 29 February. Its column 2 shows 1234.61: the first bill's
    // 1234.56 plus the 0.05 taken back.
    QCOMPARE(bills[2][0], QStringLiteral("2024-02-29"));
    QCOMPARE(bills[2][2], QStringLiteral("1234.61"));

    // The parts are joined with underscores: the comma, space and quotes of the name leave a
    // single underscore, the space in the year becomes one, Ñ is kept, and the extension is added.
    QCOMPARE(csv::fileName({QStringLiteral("Bills"), QStringLiteral("PEÑA, \"JR\""),
                            QStringLiteral("YEAR 2024-2025")},
                           QStringLiteral("csv")),
             QStringLiteral("Bills_PEÑA_JR_YEAR_2024-2025.csv"));
}

namespace {

// The python3 that has Debian's openpyxl, or the one on the path.
QString python()
{
    // Looks in /usr/bin first, and searches the PATH only when no python3 is there.
    const QString debian =
        QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
    return debian.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3")) : debian;
}

// An exported file as Python reads it back (tests/support/read_sheet.py): the rows, and whether
// a CSV file starts with the byte-order mark. Exit code 3: openpyxl is missing.
std::pair<int, QJsonObject> readBack(const QString& path)
{
    // Waits up to 60 seconds and returns −1 with an empty object if the script has not finished.
    // On a non-zero exit the script's standard error is printed, and standard output is always
    // parsed as one JSON object.
    QProcess process;
    process.start(python(), {QStringLiteral(DUEPOST_TEST_DATA "/../support/read_sheet.py"), path});
    if (!process.waitForFinished(60000))
        return {-1, {}};
    if (process.exitCode() != 0)
        qWarning().noquote() << process.readAllStandardError();
    return {process.exitCode(), QJsonDocument::fromJson(process.readAllStandardOutput()).object()};
}

// Each cell is taken as text of the form type:value; a missing rows key gives no rows.
QList<QStringList> rowsOf(const QJsonObject& file)
{
    QList<QStringList> rows;
    for (const QJsonValue& row : file.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const QJsonValue& cell : row.toArray())
            cells << cell.toString();
        rows << cells;
    }
    return rows;
}

}  // namespace

void TestPaperwork::exportsReadBackInASpreadsheet()
{
    if (python().isEmpty())
        QSKIP("python3 is missing");
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    addStudent(db, Juan.idNo, QStringLiteral("PEÑA"), QStringLiteral("JUAN"),
               QStringLiteral("MALE"), QStringLiteral("MARIA PEÑA"));
    const QVector<qint64> ids = bill(db, Juan, QDate(2024, 7, 15), 3, 100000);
    BillingService bills(db);
    bills.changePayment(ids[0], Money::cents(60000), at(2024, 8, 20, 10));
    bills.changePayment(ids[0], Money::cents(50000), at(2024, 8, 20, 11, 30));

    // Number and date formats as the script reports them, appended to the expected typed cells.
    const QString amount = QStringLiteral(" #,##0.00");
    const QString day = QStringLiteral(" 00:00:00 yyyy-mm-dd");
    struct Case {
        const char* name;
        Sheet table;
        QStringList row;  // the first row under the header, as typed cells
    };
    // The first receipt of 20 August shows 0, 600 and 600 as numbers and an empty last cell. The
    // outstanding 2500 is the 3000 due less the 500 left paid after the correction. The bills row
    // ends with a count in General format.
    const Case cases[] = {
        {"day's collections",
         paperwork::collectionsSheet(paperwork::readCollections(db, QDate(2024, 8, 20))),
         {"text:000001", "date:2024-08-20 10:00:00 yyyy-mm-dd hh:mm:ss", "text:000001",
          "text:PEÑA, JUAN", "text:YEAR 2024-2025", "text:GRADE 1", "text:SECTION 1",
          "date:2024-07-15" + day, "number:0" + amount, "number:600" + amount,
          "number:600" + amount, "empty"}},
        {"outstanding balances",
         paperwork::outstandingSheet(*paperwork::readOutstanding(db, {}, QDate(2024, 9, 20))),
         {"text:YEAR 2024-2025", "text:GRADE 1", "text:SECTION 1", "text:000001", "text:PEÑA, JUAN",
          "text:MARIA PEÑA", "text:09171234567", "number:2500" + amount, "date:2024-07-15" + day}},
        {"record list",
         paperwork::recordListSheet(db, {}),
         {"text:000001", "text:PEÑA", "text:JUAN", "empty", "text:MARIA PEÑA", "text:09171234567",
          "text:MALE"}},
        {"bills",
         paperwork::billsSheet(db, Juan.idNo, Juan.year, Juan.grade, Juan.section),
         {"date:2024-07-15" + day, "number:1000" + amount, "number:0" + amount,
          "number:1000" + amount, "number:500" + amount,
          "date:2024-07-15 09:00:00 yyyy-mm-dd hh:mm:ss", "number:0 General"}},
    };
    QTemporaryDir out;
    for (const Case& c : cases) {
        // As a spreadsheet file: every cell of its own type.
        const QString xlsx = out.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"));
        QCOMPARE(sheet::save(xlsx, c.table), QString());
        // Exit code 3 means openpyxl is missing, so the case is skipped rather than failed.
        const auto [code, book] = readBack(xlsx);
        if (code == 3)
            QSKIP("openpyxl (python3-openpyxl, installed by scripts/setup) is missing");
        QCOMPARE(code, 0);
        const QList<QStringList> rows = rowsOf(book);
        QVERIFY2(rows.size() >= 2, c.name);
        // The header's first cell comes back as text, and the workbook's sheet keeps the Sheet's
        // name.
        QCOMPARE(rows[0].first(), QStringLiteral("text:") + c.table.header.first());
        QCOMPARE(rows[1].mid(0, c.row.size()), c.row);
        QCOMPARE(book.value(QStringLiteral("sheet")).toString(), c.table.name);

        // As CSV: the byte-order mark first, then the same fields as Python's reader finds them.
        const QString csvPath = out.filePath(QString::fromLatin1(c.name) + QStringLiteral(".csv"));
        QCOMPARE(sheet::save(csvPath, c.table), QString());
        const auto [csvCode, text] = readBack(csvPath);
        QCOMPARE(csvCode, 0);
        QVERIFY2(text.value(QStringLiteral("bom")).toBool(), c.name);
        QFile written(csvPath);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Python's CSV reader and readCsv must find the same rows in the same bytes.
        QCOMPARE(rowsOf(text), readCsv(written.readAll()));
    }
    // A file that cannot be written says so, and leaves nothing behind.
    const QString nowhere = out.filePath(QStringLiteral("missing/list.xlsx"));
    // The folder in this path does not exist, so save returns a message instead of an empty
    // string.
    QVERIFY(sheet::save(nowhere, cases[2].table).contains(QStringLiteral("could not be written")));
    // Eight files, an xlsx and a CSV for each of the four cases: the failed save left nothing.
    // Hidden files are counted too, so a leftover temporary file would show.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files | QDir::Hidden).size(), 8);
}

void TestPaperwork::schoolSettingsAsTyped()
{
    using Paper = paperwork::SchoolSettings::ReceiptPaper;
    struct Case {
        const char* name;
        // A default-constructed QByteArray is null, and a null one means no file is written; one
        // that is empty but not null would still create a file.
        QByteArray file;  // nothing: no file at all
        QString school, address;
        Paper paper;
        bool askPaymentMethod = false;
    };
    // With no file, or with an empty name, the name falls back to the default and the paper to A5.
    // Unquoted commas do not split a value, a backslash-n in the file becomes a line break, and
    // 80mm and 80 MM both mean the roll paper. An unknown paper such as letter gives A5, and no
    // turns the question off.
    const Case cases[] = {
        {"no file", {}, "Duepost", "", Paper::A5},
        {"commas typed without quotes",
         "[School]\nName=SAN ISIDRO ACADEMY, INC.\nAddress=12 Rizal Street\\nSan Isidro, "
         "Nueva Ecija\nReceiptPaper=80mm\nAskPaymentMethod=true\n",
         "SAN ISIDRO ACADEMY, INC.", "12 Rizal Street\nSan Isidro, Nueva Ecija", Paper::Roll80mm,
         true},
        {"quoted", "[School]\nName=\"A, B\"\nAddress=\"C\"\nReceiptPaper=80 MM\n", "A, B", "C",
         Paper::Roll80mm},
        {"empty name", "[School]\nName=\nReceiptPaper=letter\nAskPaymentMethod=no\n", "Duepost",
         "", Paper::A5},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The settings file is written only when the case has bytes.
        if (!c.file.isNull()) {
            QFile ini(folder.filePath(QStringLiteral("Duepost.ini")));
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(c.file);
        }
        const paperwork::SchoolSettings school = paperwork::SchoolSettings::load(folder.path());
        QVERIFY2(school.name == c.school, c.name);
        QVERIFY2(school.address == c.address, qPrintable(school.address));
        QVERIFY2(school.receiptPaper == c.paper, c.name);
        QVERIFY2(school.askPaymentMethod == c.askPaymentMethod, c.name);
    }
}

// QTEST_GUILESS_MAIN starts no GUI application, since these cases create no widgets.
QTEST_GUILESS_MAIN(TestPaperwork)
#include "test_paperwork.moc"
