// Who made each change and how a payment was made: the change record the database writes of
// every write of students, bills and journal rows, the cashier on the journal and the reminder
// log, the way of paying, and the receipt's paper (words, reprints, corrections).
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include "billing/billing_service.h"
#include "billing/cell_rules.h"
#include "data/cashier.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/sql.h"
#include "engine_fixtures.h"
#include "paperwork/change_record.h"
#include "paperwork/documents.h"
#include "paperwork/payment_journal.h"
#include "paperwork/reports.h"
#include "platform/csv.h"
#include "platform/formats.h"
#include "platform/paged_report.h"
#include "sms/reminder_log.h"
#include "temp_database.h"

using paperwork::ChangeEntry;
using paperwork::ChangeRecord;

namespace {

// The student, year, grade and section that tests billing a single student bill under.
const BillingKey Juan{QStringLiteral("000001"), QStringLiteral("YEAR 2024-2025"),
                      QStringLiteral("GRADE 1"), QStringLiteral("SECTION 1")};

// Later payments are offset from this time by whole minutes, so each journal row has its own time.
const QDateTime PaidAt(QDate(2024, 7, 15), QTime(10, 0));

// Only the student number and the last name vary; the contact number here is the "before" value
// that the export test expects.
void addStudent(QSqlDatabase& db, const QString& idNo, const QString& last)
{
    sql::run(db,
             QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                            "ParentName, ContactNo, Gender) VALUES(?, ?, 'JUAN', '', 'PARENT', "
                            "'09171234567', 'MALE')"),
             {idNo, last});
}

// Ordered by Months, the due date, so ids[0] is the earliest bill.
QVector<qint64> billIds(QSqlDatabase& db, const QString& idNo)
{
    QVector<qint64> ids;
    QSqlQuery q = sql::run(
        db, QStringLiteral("SELECT rowid FROM TableOfBill WHERE IDNo = ? ORDER BY Months"), {idNo});
    while (q.next())
        ids << q.value(0).toLongLong();
    return ids;
}

// The record, oldest first, as "table action" with the changed columns.
QStringList summary(const QVector<ChangeEntry>& newestFirst)
{
    QStringList lines;
    // Walks the entries from the back, so the oldest comes first; only updates get their changed
    // columns appended.
    for (auto e = newestFirst.crbegin(); e != newestFirst.crend(); ++e) {
        QString line = e->tableText() + QLatin1Char(' ') + e->actionText();
        if (e->action == QLatin1String("update"))
            line += QStringLiteral(" ") + e->changesText();
        lines << line;
    }
    return lines;
}

}  // namespace

// Each private slot is a Qt Test case; a slot ending in _data supplies the rows for the slot of
// the same name.
class TestChangeRecord : public QObject {
    Q_OBJECT

private slots:
    void everyWriteOfADayIsRecordedWithItsCashier();
    void theRecordIsFilteredAndExported();
    void theFileRefusesWritesOfAConnectionWithoutTheCashier();
    void anOlderDatabaseGainsTheNewColumns();
    void paymentMethodAnswers_data();
    void paymentMethodAnswers();
    void collectionsAddUpByMethodAndCashier();
    void theReceiptSaysWhoInWordsAndWhenReprinted();
};

void TestChangeRecord::everyWriteOfADayIsRecordedWithItsCashier()
{
    TempDatabase t;
    QVERIFY2(t.isReady(), qPrintable(t.creationError()));
    QSqlDatabase& db = t.db();
    const QString who = cashier::of(db);
    QVERIFY(!who.isEmpty());
    // On the file the cashier is the system user; on a server it is whatever cashier::of reports.
    if (!t.onServer())
        QCOMPARE(who, cashier::systemUser());

    addStudent(db, Juan.idNo, QStringLiteral("Cruz"));
    BillingService bills(db);
    // Two bills of 1,000.00 each, due July 15 and August 15.
    bills.create(Juan, Money::cents(100000), {QDate(2024, 7, 15), QDate(2024, 8, 15)});
    const QVector<qint64> ids = billIds(db, Juan.idNo);
    QCOMPARE(ids.size(), 2);
    // The reference carries blanks around it, and the journal is expected to hold "12345" without
    // them.
    const qint64 paid = bills.changePayment(ids[0], Money::cents(50000), PaidAt,
                                            {QStringLiteral("Cheque"), QStringLiteral(" 12345 ")});
    // Raises the second bill's fee from 1,000.00 to 1,200.00.
    bills.changeFee(ids[1], Money::cents(120000));
    // Deleting the paid bill returns the number of the journal row that takes back its 500.00.
    const qint64 reversal = bills.deleteBill(ids[0], PaidAt.addSecs(60));
    // A change of the letters' case alone is a change.
    sql::run(db, QStringLiteral("UPDATE StudentRecord SET LastName = 'CRUZ' WHERE IDNo = ?"),
             {Juan.idNo});
    // Rewriting what is already there is none.
    sql::run(db, QStringLiteral("UPDATE StudentRecord SET LastName = 'CRUZ' WHERE IDNo = ?"),
             {Juan.idNo});

    // An empty filter returns every entry, newest first.
    const QVector<ChangeEntry> rows = ChangeRecord(db).rows({});
    // The balances the recomputation writes follow from the rest and are not changes of their
    // own; the deleted bill's payment is taken back by a journal row of its own.
    QCOMPARE(summary(rows), (QStringList{
                                "Student Added",
                                "Bill Added",
                                "Bill Added",
                                "Bill Changed PaidAmount: 0.00 -> 500.00",
                                "Payment Added",
                                "Bill Changed AmountFee: 1,000.00 -> 1,200.00",
                                "Bill Deleted",
                                "Payment Added",
                                "Student Changed LastName: Cruz -> CRUZ",
                            }));
    // Every write in this test is by the same cashier and about Juan, so each entry must name both
    // and carry a valid time.
    for (const ChangeEntry& e : rows) {
        QCOMPARE(e.changedBy, who);
        QCOMPARE(e.idNo, Juan.idNo);
        QVERIFY(e.changedAt.isValid());
    }
    // The rows are named by their keys; a new row's values are all there, a deleted one's too.
    const ChangeEntry& deleted = rows[2];
    // Newest first, rows[0] is the last-name change, rows[1] the reversal's payment and rows[2]
    // the deleted bill.
    QCOMPARE(deleted.rowNo, ids[0]);
    QVERIFY2(deleted.changesText().contains(QStringLiteral("PaidAmount: 500.00")),
             qPrintable(deleted.changesText()));
    QVERIFY(deleted.changesText().contains(QStringLiteral("Months: 2024-07-15 00:00:00")));
    const ChangeEntry& reversalRow = rows[1];
    QCOMPARE(reversalRow.rowNo, reversal);
    QVERIFY2(reversalRow.changesText().contains(QStringLiteral("Received: -500.00")),
             qPrintable(reversalRow.changesText()));
    QVERIFY(reversalRow.changesText().contains(QStringLiteral("Cashier: ") + who));

    // The journal names the cashier of the payment and of its reversal, and how it was paid.
    paperwork::PaymentJournal journal(db);
    const auto payment = journal.receipt(paid);
    const auto takenBack = journal.receipt(reversal);
    QVERIFY(payment && takenBack);
    QCOMPARE(payment->cashier, who);
    QCOMPARE(payment->way.method, QStringLiteral("Cheque"));
    QCOMPARE(payment->way.reference, QStringLiteral("12345"));
    // Zero marks a payment that corrects no receipt; the reversal's Corrects holds the paid
    // receipt's number instead.
    QCOMPARE(payment->corrects, qint64(0));
    QCOMPARE(takenBack->cashier, who);
    QCOMPARE(takenBack->corrects, paid);
    // -50000 cents is the 500.00 taken back.
    QCOMPARE(takenBack->received.inCents(), qint64(-50000));

    // A way of paying the program does not know is refused, and nothing of it is kept.
    QVERIFY_THROWS_EXCEPTION(DataError, bills.changePayment(ids[1], Money::cents(100), PaidAt,
                                                            {QStringLiteral("Barter"), {}}));
    // An unchanged entry count shows the refused payment left nothing in the record.
    QCOMPARE(ChangeRecord(db).rows({}).size(), rows.size());

    // The reminder log names whose program posted.
    sms::LogEntry logged;
    logged.loggedAt = PaidAt;
    logged.idNo = Juan.idNo;
    logged.dueDate = QDate(2024, 8, 15);
    logged.sender = sms::ManualSenderName;
    sms::ReminderLog(db).record(logged);
    // The filter's first part selects Juan's number, and the other parts are left empty.
    const QVector<sms::LogEntry> log = sms::ReminderLog(db).rows({{Juan.idNo, {}, {}, {}, {}}, {}, {}, {}});
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].cashier, who);
}

void TestChangeRecord::theRecordIsFilteredAndExported()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    QSqlDatabase& db = t.db();
    addStudent(db, QStringLiteral("000001"), QStringLiteral("CRUZ"));
    addStudent(db, QStringLiteral("000002"), QStringLiteral("REYES"));
    // Two additions and this contact change make the 3 entries the cases below expect.
    sql::run(db, QStringLiteral("UPDATE StudentRecord SET ContactNo = '09181112222' "
                                "WHERE IDNo = '000002'"));
    const QString who = cashier::of(db);
    // The database's own clock stamps the record.
    const QDate today = QDate::currentDate();
    // Each case pairs a filter with the number of entries it must return.
    struct Case {
        const char* name;
        paperwork::ChangeFilter filter;
        int rows;
    };
    // The filter fields go as day, student, cashier and newest count, and a count of 0 sets no
    // limit: "one student" gives 000002's addition and change, so 2.
    const Case cases[] = {
        {"everything", {}, 3},
        {"today", {today, {}, {}, 0}, 3},
        {"another day", {today.addDays(-1), {}, {}, 0}, 0},
        {"one student", {{}, QStringLiteral("000002"), {}, 0}, 2},
        {"the cashier", {today, {}, who, 0}, 3},
        {"somebody else", {{}, {}, QStringLiteral("nobody-here"), 0}, 0},
        {"the newest", {{}, {}, {}, 2}, 2},
    };
    for (const Case& c : cases)
        QVERIFY2(ChangeRecord(db).rows(c.filter).size() == c.rows, c.name);
    QCOMPARE(ChangeRecord(db).cashiers(), QStringList{who});

    // With a count of 1 only the newest entry is left, the contact change.
    const QVector<ChangeEntry> newest = ChangeRecord(db).rows({{}, {}, {}, 1});
    const QString text = QString::fromUtf8(csv::document(paperwork::changeSheet(newest)));
    // One header line and one entry line.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].endsWith(
        QStringLiteral("Change,Date and time,Changed by,Of,Row,Student No.,What,Changes")));
    QVERIFY2(lines[1].contains(QStringLiteral(",Student,")) &&
                 lines[1].contains(QStringLiteral(",000002,Changed,")) &&
                 lines[1].endsWith(QStringLiteral("ContactNo: 09171234567 -> 09181112222")),
             qPrintable(lines[1]));

    // On the file nobody's program takes a row back out of the record, nor changes one (the
    // server keeps it so by the rights it grants).
    if (!t.onServer()) {
        // On the file, both the delete and the update of the record fail, and all 3 entries
        // remain.
        QSqlQuery q(db);
        QVERIFY(!q.exec(QStringLiteral("DELETE FROM ChangeRecord")));
        QVERIFY(!q.exec(QStringLiteral("UPDATE ChangeRecord SET ChangedBy = 'x'")));
        QCOMPARE(ChangeRecord(db).rows({}).size(), 3);
    }
}

void TestChangeRecord::theFileRefusesWritesOfAConnectionWithoutTheCashier()
{
    // A server names its signed-in role on every connection, so this test is for the file only.
    if (test_server::active())
        QSKIP("the server knows its signed-in role on every connection");
    TempDatabase t;
    QVERIFY(t.isReady());
    const QString name = QStringLiteral("without-the-cashier");
    {
        // A plain SQLite connection to the same file, opened without the program's own connection;
        // its insert must fail with an error naming cashier::FileFunction.
        QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        raw.setDatabaseName(t.path());
        QVERIFY(raw.open());
        QSqlQuery q(raw);
        QVERIFY(!q.exec(QStringLiteral("INSERT INTO StudentRecord(IDNo) VALUES('000009')")));
        QVERIFY2(q.lastError().text().contains(cashier::FileFunction),
                 qPrintable(q.lastError().text()));
        // raw and q leave scope at the closing brace, so no copy of the connection is still in use
        // when removeDatabase runs.
        raw.close();
    }
    QSqlDatabase::removeDatabase(name);
    // The refused insert left no student.
    QCOMPARE(sql::scalar(t.db(), QStringLiteral("SELECT count(*) FROM StudentRecord")).toInt(), 0);
}

void TestChangeRecord::anOlderDatabaseGainsTheNewColumns()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    QSqlDatabase& db = t.db();
    // The journal and the log as an older program made them, each with a row.
    if (!t.onServer())
        for (const char* change : {"Insert", "Update", "Delete"})
            QVERIFY(engine_fixtures::exec(db, QStringLiteral("DROP TRIGGER "
                                                             "ChangeRecord_PaymentJournal_%1")
                                                  .arg(QLatin1String(change))));
    // Drops the four journal columns that the older schema lacks.
    for (const char* column : {"Cashier", "Method", "Reference", "Corrects"})
        QVERIFY(engine_fixtures::exec(db, QStringLiteral("ALTER TABLE PaymentJournal DROP "
                                                         "COLUMN %1")
                                              .arg(QLatin1String(column))));
    QVERIFY(engine_fixtures::exec(db, QStringLiteral("ALTER TABLE ReminderLog DROP COLUMN Cashier")));
    // An older receipt, number 7, of 100, which reads back as 10000 cents.
    sql::run(db, QStringLiteral("INSERT INTO PaymentJournal(ReceiptNo, ReceivedAt, IDNo, BillId, "
                                "DueDate, Received) VALUES(7, '2024-07-01 09:00:00', '000001', "
                                "1, '2024-07-15 00:00:00', 100)"));
    sql::run(db, QStringLiteral("INSERT INTO ReminderLog(IDNo, Message) VALUES('000001', 'old')"));

    // An empty string means ensureSchema added the missing columns without error.
    QCOMPARE(database::ensureSchema(t.path()), QString());
    // A second start finds nothing to add.
    QCOMPARE(database::ensureSchema(t.path()), QString());
    // Rows written before the upgrade read back with an empty cashier and method.
    const auto old = paperwork::PaymentJournal(db).receipt(7);
    QVERIFY(old);
    QCOMPARE(old->cashier, QString());
    QCOMPARE(old->way.method, QString());
    QCOMPARE(old->received.inCents(), qint64(10000));
    const QVector<sms::LogEntry> log =
        sms::ReminderLog(db).rows({{QStringLiteral("000001"), {}, {}, {}, {}}, {}, {}, {}});
    QCOMPARE(log.size(), 1);
    QCOMPARE(log[0].cashier, QString());

    // The journal is followed again.
    addStudent(db, Juan.idNo, QStringLiteral("CRUZ"));
    BillingService bills(db);
    bills.create(Juan, Money::cents(100000), {QDate(2024, 7, 15)});
    const qint64 receipt =
        bills.changePayment(billIds(db, Juan.idNo).first(), Money::cents(100), PaidAt);
    // After the upgrade, new payments are stamped with the cashier again, and the newest change
    // entry is the payment.
    QCOMPARE(paperwork::PaymentJournal(db).receipt(receipt)->cashier, cashier::of(db));
    QCOMPARE(ChangeRecord(db).rows({}).first().tableText(), QStringLiteral("Payment"));
}

void TestChangeRecord::paymentMethodAnswers_data()
{
    QTest::addColumn<QString>("answer");
    // An empty method means the answer is refused.
    QTest::addColumn<QString>("method");  // empty: refused

    QTest::newRow("first by number") << "1" << "Cash";
    // Blanks are trimmed; "4" names the last method and "5" lies beyond it.
    QTest::newRow("last by number") << " 4 " << "E-wallet";
    QTest::newRow("number beyond the list") << "5" << "";
    QTest::newRow("zero") << "0" << "";
    QTest::newRow("name in any case") << "cheque" << "Cheque";
    QTest::newRow("start of a name") << "bank" << "Bank transfer";
    QTest::newRow("without the hyphen") << "e wallet" << "E-wallet";
    // "c" begins both "Cash" and "Cheque", so it is refused as ambiguous.
    QTest::newRow("start of two names") << "c" << "";
    QTest::newRow("unknown") << "barter" << "";
    QTest::newRow("blanks") << "   " << "";
}

void TestChangeRecord::paymentMethodAnswers()
{
    QFETCH(QString, answer);
    QFETCH(QString, method);
    // value_or turns a refusal into the empty string that the data rows expect.
    QCOMPARE(billing::acceptPaymentMethod(answer).value_or(QString()), method);
}

void TestChangeRecord::collectionsAddUpByMethodAndCashier()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    QSqlDatabase& db = t.db();
    addStudent(db, Juan.idNo, QStringLiteral("CRUZ"));
    BillingService bills(db);
    bills.create(Juan, Money::cents(100000), {QDate(2024, 7, 15), QDate(2024, 8, 15)});
    const QVector<qint64> ids = billIds(db, Juan.idNo);
    // The first bill is paid 300.00 in cash, then changed to 500.00 by e-wallet, a journal row of
    // +200.00 under E-wallet.
    bills.changePayment(ids[0], Money::cents(30000), PaidAt, {QStringLiteral("Cash"), {}});
    bills.changePayment(ids[0], Money::cents(50000), PaidAt.addSecs(60),
                        {QStringLiteral("E-wallet"), QStringLiteral("GC-1")});
    // The second bill is paid 400.00 with no method stated, then changed to 100.00 in cash, a row
    // of -300.00 under Cash.
    bills.changePayment(ids[1], Money::cents(40000), PaidAt.addSecs(120));
    bills.changePayment(ids[1], Money::cents(10000), PaidAt.addSecs(180),
                        {QStringLiteral("Cash"), {}});
    const paperwork::Collections c = paperwork::readCollections(db, PaidAt.date());
    // The day's total is what the two bills end at: 500.00 + 100.00.
    QCOMPARE(c.total.inCents(), qint64(50000 + 10000));
    QStringList methods;
    for (const paperwork::Subtotal& s : c.byMethod)
        methods << QStringLiteral("%1 %2 %3").arg(s.name).arg(s.receipts).arg(s.total.inCents());
    // A correction counts against the way it was entered with.
    QCOMPARE(methods, (QStringList{"Cash 2 0", "E-wallet 1 20000", "Not stated 1 40000"}));
    QCOMPARE(c.byCashier.size(), 1);
    QCOMPARE(c.byCashier[0].name, cashier::of(db));
    QCOMPARE(c.byCashier[0].total, c.total);

    // The printed report must show both subtotal headings, the e-wallet method with its reference,
    // and the "Not stated" group.
    const PrintJob job = paperwork::collectionsJob(c, {});
    QVERIFY(job.report);
    const QString text = job.report->plainText();
    for (const char* expected : {"By way of paying", "By cashier", "E-wallet GC-1", "Not stated"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
}

void TestChangeRecord::theReceiptSaysWhoInWordsAndWhenReprinted()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    QSqlDatabase& db = t.db();
    addStudent(db, Juan.idNo, QStringLiteral("CRUZ"));
    BillingService bills(db);
    bills.create(Juan, Money::cents(200000), {QDate(2024, 7, 15)});
    const qint64 bill = billIds(db, Juan.idNo).first();
    // 1,250.50 paid by bank transfer, so the amount in words includes "fifty centavos".
    const qint64 paid = bills.changePayment(bill, Money::cents(125050), PaidAt,
                                            {QStringLiteral("Bank transfer"), QStringLiteral("BT-77")});
    // Lowering the payment to 1,250.00 writes a correction receipt of -0.50 that names the first
    // receipt.
    const qint64 corrected = bills.changePayment(bill, Money::cents(125000), PaidAt.addSecs(60));

    // Builds the receipt's print document from the journal and returns its plain text.
    const auto receiptText = [&db](qint64 number) {
        const paperwork::Receipt r = paperwork::readReceipt(db, number);
        const PrintJob job = paperwork::receiptJob(r, {});
        return job.document->toPlainText();
    };
    const QString first = receiptText(paid);
    QVERIFY2(first.contains(QStringLiteral("Received by: ") + cashier::of(db)), qPrintable(first));
    QVERIFY(first.contains(
        QStringLiteral("One thousand two hundred fifty pesos and fifty centavos")));
    QVERIFY(first.contains(QStringLiteral("Bank transfer")));
    QVERIFY(first.contains(QStringLiteral("BT-77")));
    QVERIFY(!first.contains(QStringLiteral("REPRINT")));

    // Printed once, the receipt is a reprint from then on.
    paperwork::PaymentJournal(db).countPrint(paid);
    // Once a print is counted, the receipt shows the REPRINT heading.
    QVERIFY(receiptText(paid).contains(QStringLiteral("RECEIPT - REPRINT")));
    paperwork::PaymentJournal(db).countPrint(paid);
    QCOMPARE(paperwork::PaymentJournal(db).printsOf(paid), 2);
    // Prints are counted per receipt, so the correction still has none.
    QCOMPARE(paperwork::PaymentJournal(db).printsOf(corrected), 0);

    const QString correction = receiptText(corrected);
    QVERIFY2(correction.contains(QStringLiteral("Corrects receipt No.")) &&
                 correction.contains(paperwork::receiptNumber(paid)),
             qPrintable(correction));
    QVERIFY(correction.contains(QStringLiteral("Minus fifty centavos")));
    QVERIFY(!correction.contains(QStringLiteral("REPRINT")));
}

QTEST_MAIN(TestChangeRecord)
#include "test_change_record.moc"
