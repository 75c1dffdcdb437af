// Money never leaves the books unseen: after every write that can remove or change a paid bill
// the payment journal adds up to what the bills hold, per student and for the school, and the
// statement and the day's collections show the payment taken back where it was taken back.
#include <QSqlQuery>
#include <QTest>

#include <memory>

#include "billing/billing_service.h"
#include "billing/bulk_billing.h"
#include "books_check.h"
#include "data/data_error.h"
#include "data/sql.h"
#include "paperwork/payment_journal.h"
#include "paperwork/reports.h"
#include "platform/csv.h"
#include "platform/formats.h"
#include "students/student_register.h"
#include "temp_database.h"

using paperwork::JournalEntry;

namespace {

// Juan has two billings, this year's and the year before's, and Maria has one.
const BillingKey Juan{QStringLiteral("000001"), QStringLiteral("YEAR 2024-2025"),
                      QStringLiteral("GRADE 1"), QStringLiteral("SECTION 1")};
const BillingKey JuanBefore{QStringLiteral("000001"), QStringLiteral("YEAR 2023-2024"),
                            QStringLiteral("KINDER"), QStringLiteral("SECTION 2")};
const BillingKey Maria{QStringLiteral("000002"), QStringLiteral("YEAR 2024-2025"),
                       QStringLiteral("GRADE 3"), QStringLiteral("SECTION 1")};

// Every School payment is made at PaidAt and every write under test at WrittenAt, so the journal
// rows a write adds can be picked out by time.
const QDateTime PaidAt(QDate(2024, 8, 20), QTime(9, 30));
const QDateTime WrittenAt(QDate(2024, 9, 2), QTime(14, 5));

void addStudent(QSqlDatabase& db, const QString& idNo, const QString& last)
{
    // Only IDNo and last name vary, and the other columns get fixed values.
    sql::run(db,
             QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                            "ParentName, ContactNo, Gender) VALUES(?, ?, 'ANA', '', 'PARENT', "
                            "'09171234567', 'FEMALE')"),
             {idNo, last});
}

// The billing's bills' row ids in due order, one a month from `first`, 1,000.00 each.
QVector<qint64> bill(QSqlDatabase& db, const BillingKey& key, const QDate& first, int months)
{
    // Dues are `first` plus 0 to months-1 months. Ids are read back by IDNo and year only, so each
    // key passed here must be that student's only billing in its year.
    QVector<QDate> dues;
    for (int i = 0; i < months; ++i)
        dues << formats::addMonths(first, i);
    // Money::cents(100000) is the 1,000.00 fee of each bill.
    BillingService(db).create(key, Money::cents(100000), dues);
    QVector<qint64> ids;
    QSqlQuery q = sql::run(db,
                           QStringLiteral("SELECT rowid FROM TableOfBill WHERE IDNo = ? AND "
                                          "YearName = ? ORDER BY Months"),
                           {key.idNo, key.year});
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// Two students, three billings, payments on five bills and none on three, all paid on one day.
struct School {
    QVector<qint64> juan;        // July to September: 1,000.00, 500.00, nothing paid
    QVector<qint64> juanBefore;  // March and April: 700.00 on March
    QVector<qint64> maria;       // July to September: 1,000.00, nothing, 300.00

    // The payments are made in this order and take receipts 1 to 5. They total 3,500.00: 2,200.00
    // for Juan and 1,300.00 for Maria.
    explicit School(QSqlDatabase& db)
    {
        addStudent(db, Juan.idNo, QStringLiteral("DELA CRUZ"));
        addStudent(db, Maria.idNo, QStringLiteral("SANTOS"));
        juan = bill(db, Juan, QDate(2024, 7, 15), 3);
        juanBefore = bill(db, JuanBefore, QDate(2024, 3, 15), 2);
        maria = bill(db, Maria, QDate(2024, 7, 15), 3);
        BillingService bills(db);
        bills.changePayment(juan[0], Money::cents(100000), PaidAt);
        bills.changePayment(juan[1], Money::cents(50000), PaidAt);
        bills.changePayment(juanBefore[0], Money::cents(70000), PaidAt);
        bills.changePayment(maria[0], Money::cents(100000), PaidAt);
        bills.changePayment(maria[2], Money::cents(30000), PaidAt);
    }
};

// The journal's rows written at a time, as (received in cents, note) pairs in receipt order.
QStringList rowsWrittenAt(const QSqlDatabase& db, const QDateTime& at)
{
    QStringList rows;
    // The half-open span [at, at + 1 s) catches only rows written in that second. Each row reads
    // "idNo cents note", for example "000001 -50000 reversal".
    for (const JournalEntry& e : paperwork::PaymentJournal(db).receiptsBetween(at, at.addSecs(1)))
        rows << QStringLiteral("%1 %2 %3").arg(e.idNo).arg(e.received.inCents()).arg(e.note());
    return rows;
}

Money sumReceived(const QVector<JournalEntry>& entries)
{
    // The sum starts from a default Money, which the tests use as nothing paid.
    Money sum;
    for (const JournalEntry& e : entries)
        sum += e.received;
    return sum;
}

enum class Write {
    PaidBillDeleted,
    UnpaidBillDeleted,
    BillingsLastBillsDeleted,
    MovedPaidBillDeleted,
    PeriodDeleted,
    StudentDeleted,
    PaymentCorrected,
    PaymentCorrectedToNothing,
    DueDateMoved,
    FeeChanged,
    DueDateAdded,
    ReminderMoved,
    BillingCreated,
    GroupBilled,
};

// Performs one kind of write with a fresh BillingService. Wherever the call takes a time it is
// WrittenAt, so only these writes fall in rowsWrittenAt.
void apply(QSqlDatabase& db, const School& s, Write write)
{
    BillingService bills(db);
    switch (write) {
        case Write::PaidBillDeleted:
            // juan[1] carries 500.00 paid.
            bills.deleteBill(s.juan[1], WrittenAt);
            break;
        case Write::UnpaidBillDeleted:
            // juan[2] has nothing paid, so its delete must add no journal row.
            bills.deleteBill(s.juan[2], WrittenAt);
            break;
        case Write::BillingsLastBillsDeleted:
            // The unpaid April bill goes first and the March bill with 700.00 paid goes last, so
            // the paid bill is the billing's last one.
            bills.deleteBill(s.juanBefore[1], WrittenAt);
            bills.deleteBill(s.juanBefore[0], WrittenAt);
            break;
        case Write::MovedPaidBillDeleted:
            // The due date change takes no time argument. The delete after it must still find the
            // 300.00 on the bill.
            bills.changeDueDate(s.maria[2], QDateTime(QDate(2024, 10, 1), QTime()));
            bills.deleteBill(s.maria[2], WrittenAt);
            break;
        case Write::PeriodDeleted:
            // Typed in another case, as the record list may hand the texts over.
            bills.deletePeriod({Juan.idNo, Juan.year.toLower(), Juan.grade, Juan.section},
                               WrittenAt);
            break;
        case Write::StudentDeleted:
            // Removing the student reverses every paid bill of both his billings: 1,000.00, 500.00
            // and 700.00.
            StudentRegister(db).remove(Juan.idNo, WrittenAt);
            break;
        case Write::PaymentCorrected:
            // Correcting 500.00 down to 200.00 writes one correction row of -300.00.
            bills.changePayment(s.juan[1], Money::cents(20000), WrittenAt);
            break;
        case Write::PaymentCorrectedToNothing:
            // A correction to nothing is written as a reversal of the whole 1,000.00.
            bills.changePayment(s.maria[0], Money(), WrittenAt);
            break;
        case Write::DueDateMoved:
            // This and the next three writes leave every paid amount as it is, so each must add no
            // journal row.
            bills.changeDueDate(s.juan[0], QDateTime(QDate(2024, 12, 1), QTime()));
            break;
        case Write::FeeChanged:
            bills.changeFee(s.juan[1], Money::cents(40000));
            break;
        case Write::DueDateAdded:
            bills.addDueDate(Juan, QDateTime(QDate(2024, 10, 15), QTime()));
            break;
        case Write::ReminderMoved:
            bills.changeReminder(s.maria[2], QDateTime(QDate(2024, 9, 30), QTime(8, 0)));
            break;
        case Write::BillingCreated:
            // The new billing has no payments, so the books stay as they were.
            bills.create({Maria.idNo, QStringLiteral("YEAR 2025-2026"), QStringLiteral("GRADE 4"),
                          Maria.section},
                         Money::cents(90000), {QDate(2025, 7, 15), QDate(2025, 8, 15)});
            break;
        case Write::GroupBilled:
            // The arguments are the period (year, grade, section, fee and dues) and then the ids
            // of the students billed.
            billing::billStudents(db,
                                  {QStringLiteral("YEAR 2025-2026"),
                                   QStringLiteral("GRADE 4"),
                                   Maria.section,
                                   Money::cents(90000),
                                   {QDate(2025, 7, 15)}},
                                  {Juan.idNo, Maria.idNo});
            break;
    }
}

}  // namespace

Q_DECLARE_METATYPE(Write)

class TestPaymentBooks : public QObject {
    Q_OBJECT

private slots:
    void theJournalAgreesWithTheBillsAfterEveryWrite_data();
    void theJournalAgreesWithTheBillsAfterEveryWrite();
    void theCheckSeesAPaymentThatBypassedTheJournal();
    void statementOfABillingThatLostAPaidBill();
    void collectionsOfTheDayAPaidBillWasDeleted_data();
    void collectionsOfTheDayAPaidBillWasDeleted();
    void aRefusedDeleteKeepsTheBillAndWritesNoReversal();
};

void TestPaymentBooks::theJournalAgreesWithTheBillsAfterEveryWrite_data()
{
    QTest::addColumn<Write>("write");
    // The journal's rows the write adds: student, amount in cents, note.
    QTest::addColumn<QStringList>("written");

    const QString juan = Juan.idNo;
    const QString maria = Maria.idNo;
    // The amount is negated here, so reversal(juan, 50000) reads "000001 -50000 reversal".
    const auto reversal = [](const QString& idNo, int cents) {
        return QStringLiteral("%1 %2 reversal").arg(idNo).arg(-cents);
    };
    QTest::newRow("paid bill deleted")
        << Write::PaidBillDeleted << QStringList{reversal(juan, 50000)};
    QTest::newRow("unpaid bill deleted") << Write::UnpaidBillDeleted << QStringList{};
    QTest::newRow("a billing's bills deleted one by one")
        << Write::BillingsLastBillsDeleted << QStringList{reversal(juan, 70000)};
    QTest::newRow("paid bill deleted after its due date moved")
        << Write::MovedPaidBillDeleted << QStringList{reversal(maria, 30000)};
    QTest::newRow("billing period deleted")
        << Write::PeriodDeleted << QStringList{reversal(juan, 100000), reversal(juan, 50000)};
    QTest::newRow("student deleted")
        << Write::StudentDeleted
        << QStringList{reversal(juan, 100000), reversal(juan, 50000), reversal(juan, 70000)};
    QTest::newRow("payment corrected")
        << Write::PaymentCorrected << QStringList{juan + QStringLiteral(" -30000 correction")};
    QTest::newRow("payment corrected to nothing")
        << Write::PaymentCorrectedToNothing << QStringList{reversal(maria, 100000)};
    QTest::newRow("due date moved") << Write::DueDateMoved << QStringList{};
    QTest::newRow("fee changed") << Write::FeeChanged << QStringList{};
    QTest::newRow("due date added") << Write::DueDateAdded << QStringList{};
    QTest::newRow("reminder moved") << Write::ReminderMoved << QStringList{};
    QTest::newRow("billing created") << Write::BillingCreated << QStringList{};
    QTest::newRow("students billed as a group") << Write::GroupBilled << QStringList{};
}

void TestPaymentBooks::theJournalAgreesWithTheBillsAfterEveryWrite()
{
    QFETCH(Write, write);
    QFETCH(QStringList, written);
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    const School school(db);
    // The books must agree before the write as well, so any disagreement after it comes from the
    // write.
    QCOMPARE(books_check::disagreements(db), QString());

    apply(db, school, write);
    QCOMPARE(books_check::disagreements(db), QString());
    QCOMPARE(rowsWrittenAt(db, WrittenAt), written);
    // The receipts already given keep their numbers: each reversal takes the next one.
    const QVector<JournalEntry> all =
        paperwork::PaymentJournal(db).receiptsBetween(PaidAt, WrittenAt.addDays(1));
    // The five payments hold receipts 1 to 5, and the write's rows follow with no gap and no
    // number used twice.
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all[i].receiptNo, qint64(i + 1));
}

void TestPaymentBooks::theCheckSeesAPaymentThatBypassedTheJournal()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    const School school(db);
    // Setting PaidAmount straight on Maria's unpaid August bill changes the bills without a
    // journal row.
    sql::run(db, QStringLiteral("UPDATE TableOfBill SET PaidAmount = 123.45 WHERE rowid = ?"),
             {school.maria[1]});
    // Maria's bills now hold 1,000.00 + 123.45 + 300.00 = 1,423.45 against 1,300.00 in the
    // journal, and the school 3,623.45 against 3,500.00. Juan still agrees, so he is not listed.
    QCOMPARE(books_check::disagreements(db),
             QStringLiteral("000002: journal 1,300.00, bills 1,423.45; "
                            "school: journal 3,500.00, bills 3,623.45"));
}

void TestPaymentBooks::statementOfABillingThatLostAPaidBill()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    addStudent(db, Juan.idNo, QStringLiteral("DELA CRUZ"));
    // Four 1,000.00 bills from July 15. July and August are paid in full, September 500.00 as
    // receipt 3, and October is unpaid.
    const QVector<qint64> ids = bill(db, Juan, QDate(2024, 7, 15), 4);
    BillingService bills(db);
    bills.changePayment(ids[0], Money::cents(100000), PaidAt);
    bills.changePayment(ids[1], Money::cents(100000), PaidAt);
    QCOMPARE(bills.changePayment(ids[2], Money::cents(50000), PaidAt), qint64(3));

    // deleteBill returns the receipt number it gave the reversal.
    const qint64 reversalNo = bills.deleteBill(ids[2], WrittenAt);
    const paperwork::Statement s = paperwork::readStatement(db, Juan.idNo, Juan.year, Juan.grade,
                                                            Juan.section, QDate(2024, 9, 30));
    // The payments listed add up to the bills' "Paid" total: the 500.00 went out under a
    // receipt of its own, at the time of the delete, on the bill it was paid on.
    QCOMPARE(s.totalPaid.inCents(), qint64(200000));
    QCOMPARE(sumReceived(s.payments), s.totalPaid);
    QCOMPARE(s.totalReceived, s.totalPaid);
    QCOMPARE(s.payments.size(), 4);
    const JournalEntry& reversal = s.payments.last();
    QCOMPARE(reversal.receiptNo, qint64(4));
    QCOMPARE(reversalNo, reversal.receiptNo);
    QCOMPARE(reversal.receivedAt, WrittenAt);
    QCOMPARE(reversal.received.inCents(), qint64(-50000));
    QCOMPARE(reversal.note(), QStringLiteral("reversal"));
    QCOMPARE(reversal.dueDate.date(), QDate(2024, 9, 15));
    QCOMPARE(reversal.billBalance.inCents(), qint64(0));
    // The period balance is the 3,000.00 of fees left less the 2,000.00 still paid.
    QCOMPARE(reversal.periodBalance.inCents(), qint64(100000));
    // Three bills are left, two of them due by the end of September and paid in full.
    QCOMPARE(s.bills.size(), 3);
    QCOMPARE(s.totalFees.inCents(), qint64(300000));
    QCOMPARE(s.balance.inCents(), qint64(100000));
    // What is due is what the payments listed leave of the fees due.
    QCOMPARE(s.amountDue.inCents(), 200000 - sumReceived(s.payments).inCents());
    QCOMPARE(s.amountDue.inCents(), qint64(0));
}

// Reversal numbers follow School's five receipts. The bill gives 6; the period gives 6 and 7 for
// 1,000.00 and 500.00; the student adds 8 for the 700.00 of the year before, so -2,200.00 in all.
void TestPaymentBooks::collectionsOfTheDayAPaidBillWasDeleted_data()
{
    QTest::addColumn<Write>("write");
    QTest::addColumn<QList<qint64>>("receipts");
    QTest::addColumn<qint64>("total");
    QTest::newRow("bill") << Write::PaidBillDeleted << QList<qint64>{6} << qint64(-50000);
    QTest::newRow("billing period")
        << Write::PeriodDeleted << QList<qint64>{6, 7} << qint64(-150000);
    QTest::newRow("student") << Write::StudentDeleted << QList<qint64>{6, 7, 8} << qint64(-220000);
}

void TestPaymentBooks::collectionsOfTheDayAPaidBillWasDeleted()
{
    QFETCH(Write, write);
    QFETCH(QList<qint64>, receipts);
    QFETCH(qint64, total);
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    const School school(db);
    apply(db, school, write);

    // The day of the payments keeps what came in that day.
    const paperwork::Collections paidDay = paperwork::readCollections(db, PaidAt.date());
    QCOMPARE(paidDay.receipts.size(), 5);
    // The reversals are dated on the delete day, so the payment day keeps its five receipts and
    // 3,500.00.
    QCOMPARE(paidDay.total.inCents(), qint64(350000));
    // The day of the delete shows what went out, each under its own number.
    const paperwork::Collections day = paperwork::readCollections(db, WrittenAt.date());
    QList<qint64> numbers;
    for (const paperwork::Receipt& r : day.receipts) {
        numbers << r.entry.receiptNo;
        QCOMPARE(r.entry.note(), QStringLiteral("reversal"));
        QCOMPARE(r.entry.idNo, Juan.idNo);
    }
    QCOMPARE(numbers, receipts);
    QCOMPARE(day.total.inCents(), total);
    // The file for the spreadsheet names them so too, in its last column.
    const QList<QByteArray> lines =
        csv::document(paperwork::collectionsSheet(day)).trimmed().split('\n');
    QCOMPARE(lines.size(), receipts.size() + 1);
    for (const QByteArray& line : lines.mid(1))
        QVERIFY2(line.trimmed().endsWith(",reversal"), line.constData());
}

void TestPaymentBooks::aRefusedDeleteKeepsTheBillAndWritesNoReversal()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    QSqlDatabase& db = file.db();
    const School school(db);
    // The receipt counter is gone: the reversal cannot be numbered, so the bill stays.
    sql::run(db, QStringLiteral("DELETE FROM ReceiptCounter"));
    QVERIFY_THROWS_EXCEPTION(DataError, BillingService(db).deleteBill(school.juan[1], WrittenAt));
    QVERIFY_THROWS_EXCEPTION(DataError, StudentRegister(db).remove(Juan.idNo, WrittenAt));
    // The bill still shows 500.00 paid, so the refused delete removed nothing.
    QCOMPARE(paperwork::PaymentJournal(db).paidOf(school.juan[1]).inCents(), qint64(50000));
    QCOMPARE(rowsWrittenAt(db, WrittenAt), QStringList());
    QCOMPARE(books_check::disagreements(db), QString());
}

// No widgets are used, so QTEST_GUILESS_MAIN suffices.
QTEST_GUILESS_MAIN(TestPaymentBooks)
#include "test_payment_books.moc"
