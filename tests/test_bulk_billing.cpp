// Billing many students at once: bill for bill what the billing creator makes one student at a
// time, each student's billing whole or absent, whatever stops the run.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>

#include "billing/bulk_billing.h"
#include "billing/next_class.h"
#include "engine_fixtures.h"
#include "platform/data_grid.h"
#include "temp_database.h"
#include "window_fixture.h"

namespace {

// The four student numbers both fixtures enrol; equalsTheCreatorBillForBill bills the first three
// of them, and stopKeepsWholeBillings asks for all four.
const QStringList Students = {"000001", "000002", "000003", "000004"};

// Each fixture that calls this gets the same students, so the bills stored by two fixtures can be
// compared line for line.
void addStudents(WindowFixture& f)
{
    // Each last name goes with the student number at the same index, so both lists must keep the
    // same length.
    const QStringList last = {"DELA CRUZ", "REYES", "SANTOS", "GARCIA"};
    for (int i = 0; i < Students.size(); ++i)
        f.addStudent(Students[i], last[i], QStringLiteral("ANA"), QStringLiteral("LIM"));
}

// The plan the creator's fields below make: three months from a January 31, a fee in cents.
billing::BillingPlan plan()
{
    // The count "3" and the fee "1,234.56" are written with a thousands separator here, while
    // billInCreator types "1234.56"; the bill-for-bill comparison shows that both spellings give
    // the same fee.
    billing::CreatorInput input{1, 3, 2, QStringLiteral("3"), QStringLiteral("1,234.56")};
    // The year, grade and section keep the leading blanks that the creator's combo entries show,
    // yet the stored bill checked in equalsTheCreatorBillForBill holds them without the blanks.
    return billing::planOf(billing::checkCreatorInput(input), QStringLiteral("   YEAR 2024-2025"),
                           QStringLiteral("   GRADE 3"), QStringLiteral("   SECTION 2"),
                           QDate(2025, 1, 31));
}

// Bills one student through the window's billing creator, as a cashier does.
void billInCreator(WindowFixture& f, const QString& idNo)
{
    MainWindow& w = f.window();
    // Option1[0] is clicked before the student's row is looked up, so the row is found in the list
    // that this option shows.
    QTest::mouseClick(ui(w).Option1[0], Qt::LeftButton);
    // A negative row means the student is not in the list, and the QVERIFY stops the helper there.
    const int row = WindowFixture::listRow(w, idNo);
    QVERIFY(row >= 0);
    // The bill button in the student's row opens the billing creator for that student.
    WindowFixture::clickCellButton(ui(w).DBGrid1, row, RecordList::BillColumn);
    const QStringList entries = {"   YEAR 2024-2025", "   GRADE 3", "   SECTION 2"};
    // Each entry is selected by its exact text, leading blanks included, because findText matches
    // the whole entry.
    for (int i = 0; i < 3; ++i)
        ui(w).Combo1[i]->setCurrentIndex(ui(w).Combo1[i]->findText(entries[i]));
    const QStringList texts = {"1/31/2025", "3", "1234.56"};
    // Each field gets focus before typing so that the keys reach it: the date as month/day/year,
    // then the count, then the fee without a separator.
    for (int i = 0; i < 3; ++i) {
        ui(w).Text2[i]->setFocus();
        WindowFixture::typeInto(ui(w).Text2[i], texts[i]);
    }
    // Command3[0] saves the billing, and the bills grid showing up is the sign that it did; Escape
    // closes that grid so the next student can be billed from the list.
    QTest::mouseClick(ui(w).Command3[0], Qt::LeftButton);
    QVERIFY(ui(w).DBGrid2->isVisible());
    QTest::keyClick(ui(w).DBGrid2, Qt::Key_Escape);
}

// The students a killed worker bills, a year's bills each.
constexpr int KilledStudents = 3000;

// Pads each number to six digits with zeros: 42 becomes "000042", and 3000 becomes "003000".
QStringList killedStudents()
{
    QStringList ids;
    for (int i = 1; i <= KilledStudents; ++i)
        ids << QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0'));
    return ids;
}

// Twelve bills of "100" from June 15, 2024; the worker in main and the run that is not killed both
// use this plan, so the later run finds the worker's students already billed for that year.
billing::BillingPlan killedPlan()
{
    billing::CreatorInput input{1, 1, 1, QStringLiteral("12"), QStringLiteral("100")};
    return billing::planOf(billing::checkCreatorInput(input), QStringLiteral("YEAR 2024-2025"),
                           QStringLiteral("GRADE 1"), QStringLiteral("SECTION 1"),
                           QDate(2024, 6, 15));
}

// Gives -1 when the count cannot be read, so a failed query never matches an expected count, not
// even 0.
int billsOf(QSqlDatabase& db, const QString& idNo)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM TableOfBill WHERE IDNo = ?"));
    q.addBindValue(idNo);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

}  // namespace

// Each private slot is a Qt Test case; a slot ending in _data supplies the rows for the slot of
// the same name.
class TestBulkBilling : public QObject {
    Q_OBJECT

private slots:
    void equalsTheCreatorBillForBill();
    void skipsStudentsBilledForTheYear();
    void stopKeepsWholeBillings_data();
    void stopKeepsWholeBillings();
    void classMovesUpAYear_data();
    void classMovesUpAYear();
    void killedRunLeavesWholeBillings();
};

void TestBulkBilling::equalsTheCreatorBillForBill()
{
    // byHand bills through the window, one student at a time; bulk bills the same students in one
    // call, and the two are then compared.
    WindowFixture byHand;
    addStudents(byHand);
    byHand.open();
    for (const QString& idNo : Students.mid(0, 3))
        billInCreator(byHand, idNo);
    // Any dialog raised while billing by hand fails the test, and its last message is printed.
    QVERIFY2(byHand.dialogs.calls.isEmpty(), qPrintable(byHand.dialogs.lastMessage()));

    WindowFixture bulk;
    addStudents(bulk);
    const billing::BulkOutcome outcome =
        billing::billStudents(bulk.db(), plan(), Students.mid(0, 3));
    QCOMPARE(outcome.billed, Students.mid(0, 3));
    QVERIFY(outcome.skipped.isEmpty() && !outcome.cancelled && outcome.failure.isEmpty());
    // Three students with three bills each make 9.
    QCOMPARE(outcome.billsWritten(plan()), 9);

    const QStringList stored = bulk.storedBills();
    QCOMPARE(stored.size(), 9);
    // The whole lists are compared, so the order of the bills and every stored column must match
    // what the creator wrote.
    QCOMPARE(stored, byHand.storedBills());
    // February has no 31st; the balance chain is carried as the creator leaves it.
    QVERIFY2(stored[1].startsWith("000001|2025-02-28 00:00:00|1234.56|2025-02-28 09:00:00|"
                                  "1234.56|2469.12|0|YEAR 2024-2025|GRADE 3|SECTION 2"),
             qPrintable(stored[1]));
}

void TestBulkBilling::skipsStudentsBilledForTheYear()
{
    TempDatabase t;
    QVERIFY2(t.isReady(), qPrintable(t.creationError()));
    // 000002 is already billed for the same year, written in another case and for another grade
    // and section; it is still skipped, and the skip reports that grade and section.
    BillingService(t.db()).create({"000002", "Year 2024-2025", "GRADE 1", "SECTION 5"},
                                  Money::cents(100), {QDate(2024, 6, 1)});
    // Another year period does not count.
    BillingService(t.db()).create({"000003", "YEAR 2023-2024", "GRADE 2", "SECTION 2"},
                                  Money::cents(100), {QDate(2023, 6, 1)});

    // 000001 is asked twice but billed once (3 bills, not 6), and the progress total is 3: the
    // repeat is dropped before counting, while the skipped 000002 still counts.
    const QStringList asked = {"000001", "000002", "000003", "000001"};
    QVector<std::pair<int, int>> heard;
    const billing::BulkOutcome outcome =
        billing::billStudents(t.db(), plan(), asked, [&](int done, int total) {
            heard << std::pair{done, total};
            return true;
        });
    QCOMPARE(outcome.billed, (QStringList{"000001", "000003"}));
    QCOMPARE(outcome.skipped.size(), 1);
    QCOMPARE(outcome.skipped[0].idNo, QStringLiteral("000002"));
    QCOMPARE(outcome.skipped[0].grade, QStringLiteral("GRADE 1"));
    QCOMPARE(outcome.skipped[0].section, QStringLiteral("SECTION 5"));
    QCOMPARE(billsOf(t.db(), "000001"), 3);
    QCOMPARE(billsOf(t.db(), "000002"), 1);
    // 000003's older bill is for YEAR 2023-2024, so it is billed anew: 1 old bill plus 3 new ones
    // makes 4.
    QCOMPARE(billsOf(t.db(), "000003"), 4);
    QCOMPARE(heard, (QVector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

void TestBulkBilling::stopKeepsWholeBillings_data()
{
    // refuse false stops the run from the progress callback, while true lets the database trigger
    // stop it at the third student.
    QTest::addColumn<bool>("refuse");
    QTest::newRow("cancelled before the third") << false;
    QTest::newRow("the third refused by the file") << true;
}

void TestBulkBilling::stopKeepsWholeBillings()
{
    QFETCH(bool, refuse);
    TempDatabase t;
    QVERIFY2(t.isReady(), qPrintable(t.creationError()));
    // The trigger refuses any balance update on 000003's bills with the text "the disk is full",
    // which must reach outcome.failure.
    if (refuse)
        engine_fixtures::refuseWrites(t.db(), QStringLiteral("refuse"),
                                      QStringLiteral("BEFORE UPDATE OF BalanceBill ON "
                                                     "TableOfBill WHEN new.IDNo = '000003'"),
                                      QStringLiteral("the disk is full"));
    const billing::BulkOutcome outcome = billing::billStudents(
        t.db(), plan(), Students, [&](int done, int) { return refuse || done < 2; });
    // Either way only the first two students are billed.
    QCOMPARE(outcome.billed, Students.mid(0, 2));
    QCOMPARE(outcome.cancelled, !refuse);
    QCOMPARE(outcome.failure.contains(QStringLiteral("the disk is full")), refuse);
    QCOMPARE(outcome.failedStudent, refuse ? QStringLiteral("000003") : QString());
    const QString summary =
        billing::bulkSummary(outcome, plan(), [](const QString& idNo) { return "NAME " + idNo; });
    // Two students with three bills each make 6 bills; of the 4 asked, 2 are not billed.
    const QString expected =
        "2 students billed for YEAR 2024-2025, GRADE 3, SECTION 2: 6 bills.\r\n\r\n" +
        QString(refuse ? "The database refused the billing of NAME 000003 (000003); nothing of "
                         "it was saved, and the billing stopped there (2 students not billed):"
                         "\r\n"
                       : "Cancelled: 2 of 4 students not billed.");
    QVERIFY2(summary.startsWith(expected), qPrintable(summary));
    // The third student's bills were inserted before their balances were refused: none stay.
    QCOMPARE(billsOf(t.db(), "000001"), 3);
    QCOMPARE(billsOf(t.db(), "000002"), 3);
    QCOMPARE(billsOf(t.db(), "000003"), 0);
    QCOMPARE(billsOf(t.db(), "000004"), 0);
}

void TestBulkBilling::classMovesUpAYear_data()
{
    QTest::addColumn<QStringList>("from");
    QTest::addColumn<QStringList>("to");
    QTest::newRow("a class") << QStringList{"YEAR 2023-2024", "GRADE 2", "SECTION 1"}
                             << QStringList{"YEAR 2024-2025", "GRADE 3", "SECTION 1"};
    // Lower-case words come back in capitals, grade 9 moves up to the two-digit GRADE 10, and an
    // empty section stays empty.
    QTest::newRow("two digits, any case") << QStringList{"year 2019-2020", "grade 9", ""}
                                          << QStringList{"YEAR 2020-2021", "GRADE 10", ""};
    // No grade above the last one in the lists: the form leaves the grade to the cashier.
    QTest::newRow("the last grade") << QStringList{"YEAR 2023-2024", "GRADE 11", "SECTION 5"}
                                    << QStringList{"YEAR 2024-2025", "GRADE 12", "SECTION 5"};
    // A grade without a number comes back empty, while the year still moves up.
    QTest::newRow("a grade that is no number")
        << QStringList{"YEAR 2023-2024", "KINDER", "SECTION 5"}
        << QStringList{"YEAR 2024-2025", "", "SECTION 5"};
    QTest::newRow("no year period")
        << QStringList{"", "GRADE 2", ""} << QStringList{"", "GRADE 2", ""};
    // A period spanning two years is not a single school year, so the whole class comes back
    // unchanged.
    QTest::newRow("a year period that is no school year")
        << QStringList{"YEAR 2023-2025", "GRADE 2", ""}
        << QStringList{"YEAR 2023-2025", "GRADE 2", ""};
}

void TestBulkBilling::classMovesUpAYear()
{
    QFETCH(QStringList, from);
    QFETCH(QStringList, to);
    const billing::SchoolClass next = billing::nextClass({from[0], from[1], from[2]});
    QCOMPARE((QStringList{next.year, next.grade, next.section}), to);
}

void TestBulkBilling::killedRunLeavesWholeBillings()
{
    TempDatabase t;
    QVERIFY2(t.isReady(), qPrintable(t.creationError()));
    // Only the file is killed mid-run; on a server the test is skipped.
    if (t.onServer())
        QSKIP("the kill is tried on the file");
    // Seeded from the global generator, so each run kills the worker at a different moment.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    int billed = 0;
    // Up to five workers are killed, stopping early once all 3000 students are billed.
    for (int kill = 1; kill <= 5 && billed < KilledStudents; ++kill) {
        QProcess worker;
        // The worker is this same test program, started in main's --bulk-worker branch on the
        // temporary file.
        worker.start(QCoreApplication::applicationFilePath(), {"--bulk-worker", t.path()});
        QVERIFY(worker.waitForStarted());
        // bounded(400) gives 0 to 399, so the wait is 150 to 549 ms.
        QTest::qWait(150 + random.bounded(400));
        worker.kill();  // no handler, no flush, no destructor
        worker.waitForFinished();

        // Every student has a whole year of bills with its balance chain, or none at all.
        QSqlQuery q(t.db());
        // Per student, a whole billing is 12 bills whose fees sum to 1200 and whose largest
        // CurrentBill is 1200, the end of the balance chain at 12 × 100.
        QVERIFY(
            q.exec("SELECT IDNo, COUNT(*), MAX(CurrentBill), SUM(AmountFee) FROM TableOfBill "
                   "GROUP BY IDNo"));
        int whole = 0;
        while (q.next()) {
            QVERIFY2(q.value(1).toInt() == 12 && q.value(2).toDouble() == 1200 &&
                         q.value(3).toDouble() == 1200,
                     qPrintable(QStringLiteral("kill %1: student %2 has %3 bills")
                                    .arg(kill)
                                    .arg(q.value(0).toString())
                                    .arg(q.value(1).toInt())));
            ++whole;
        }
        // Each worker bills the same list again, so the count of whole billings may only grow from
        // one kill to the next.
        QVERIFY2(whole >= billed, "a killed run lost billings it had written");
        billed = whole;
    }
    QVERIFY2(billed > 0, "no worker billed anyone before its kill");
    qInfo("%d students billed whole across the kills, none in part", billed);
    // The run that is not killed bills the rest and skips everyone billed before.
    const billing::BulkOutcome rest = billing::billStudents(t.db(), killedPlan(), killedStudents());
    // Every student billed by a killed worker is skipped as billed for the year, and only the rest
    // are billed.
    QCOMPARE(rest.skipped.size(), billed);
    QCOMPARE(rest.billed.size(), KilledStudents - billed);
}

// The test, or with --bulk-worker <file> the worker that the kill test kills while it bills.
int main(int argc, char** argv)
{
    // The worker branch runs only with exactly two arguments, the flag and the file path.
    if (argc == 3 && QByteArray(argv[1]) == "--bulk-worker") {
        QCoreApplication app(argc, argv);
        database::WorkConnection work(QString::fromLocal8Bit(argv[2]));
        // The worker exits with 2 when it cannot open the file.
        if (!work.isOpen())
            return 2;
        // The outcome is not read, because the test kills this process while it bills.
        billing::billStudents(work.db(), killedPlan(), killedStudents());
        return 0;
    }
    QApplication app(argc, argv);
    // Fixes the logical DPI at 96, so widget sizes do not depend on the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestBulkBilling test;
    // Records this source file's directory for QFINDTESTDATA.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_bulk_billing.moc"
