// The billing grid through the real window: opened from the record list's billing cell in
// the billing view, changed through its cell buttons and its two buttons, and closed.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include "app/main_window.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "window_fixture.h"

namespace {

// The two student numbers used below.
const QString Juan = QStringLiteral("000001");
const QString Ana = QStringLiteral("000002");

// Test helper over the fixture's window for the billing grid. Command1_1 adds a due date, and
// Command1_2 closes the billing. The cell buttons used are 0 due date, 1 fee, 4 payment, 5
// reminder schedule, 6 send and 7 delete. Columns 2 and 3 show the balance carried in and the
// amount due.
class Billing {
public:
    explicit Billing(WindowFixture& f) : f(f) {}

    DataGrid* records() { return f.find<DataGrid>(QStringLiteral("DBGrid1")); }
    DataGrid* grid() { return f.find<DataGrid>(QStringLiteral("DBGrid2")); }
    QPushButton* button(int i) { return f.find<QPushButton>(QStringLiteral("Command1_%1").arg(i)); }

    // A student has one record-list row per billing year, so the row is found by student number
    // and year.
    int listRow(const QString& idNo, const QString& year = QStringLiteral("YEAR 2024-2025"))
    {
        return WindowFixture::listRow(f.window(), idNo, year);
    }
    // The billing view, then the student's billing cell.
    void open(const QString& idNo = Juan, const QString& year = QStringLiteral("YEAR 2024-2025"))
    {
        // Option1_1 switches the record list to the billing view before the cell is clicked.
        QTest::mouseClick(f.find<QRadioButton>(QStringLiteral("Option1_1")), Qt::LeftButton);
        const int row = listRow(idNo, year);
        QVERIFY(row >= 0);
        WindowFixture::clickCellButton(records(), row, RecordList::BillColumn);
        QVERIFY(grid()->isVisible());
    }
    void click(int row, int column) { WindowFixture::clickCellButton(grid(), row, column); }
    // One column of every bill of the shown billing, as the grid shows it.
    QStringList column(int c)
    {
        QStringList texts;
        // Rows are counted on the data source, and each cell is read as shown, that is, formatted.
        for (int r = 0; r < grid()->dataSource()->rowCount(); ++r)
            texts << grid()->cellText(r, c);
        return texts;
    }
    // Every stored column of the bills, for checking that nothing changed.
    QStringList stored() { return f.storedBills(); }
    // Reads the raw field of a row from the grid's data source, not its shown text.
    QVariant field(int row, const QString& name) { return grid()->dataSource()->value(row, name); }

    WindowFixture& f;
};

void addJuan(WindowFixture& f)
{
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
}

}  // namespace

class TestBillingGrid : public QObject {
    Q_OBJECT

private slots:
    void paymentChangesTheFollowingMonths();
    void feesOfCentsAddUpExactly();
    void refusedAnswersAskAgainWithTheCell_data();
    void refusedAnswersAskAgainWithTheCell();
    void emptyAnswerChangesNothing_data();
    void emptyAnswerChangesNothing();
    void blankAnswersAreRefusedAndAskedAgain_data();
    void blankAnswersAreRefusedAndAskedAgain();
    void dueDateMovesTheBill();
    void reminderSchedule();
    void sendCellAsksBeforeSending();
    void addDueDateAtMonthEnd_data();
    void addDueDateAtMonthEnd();
    void addDueDateEarlierBecomesFirst();
    void addDueDateKeepsTheOverlayStudent();
    void addDueDateToABillingEmptiedMeanwhile();
    void deleteMiddleBill();
    void deleteLastBillClosesTheGrid();
    void escHidesTheBilling();
    void keyboardWalksAndPressesTheBillingButtons();
};

// Three bills of 1,000 from July 15, 2024, with a payment of 1,500 on the first. Worked through:
// the first comes to 1,000 and 1,500 is paid, so the second carries in -500, shown in parentheses,
// and comes to 500. The third carries in 500 and comes to 1,500. A zero balance is shown empty.
void TestBillingGrid::paymentChangesTheFollowingMonths()
{
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 7, 15), 3, 1000);
    f.open();
    Billing b(f);
    b.open();
    // The answer may carry a thousands separator. The prompt's default is the bill's present
    // payment.
    f.dialogs.queueInput(QStringLiteral("1,500.00"));
    b.click(0, 4);

    QCOMPARE(f.dialogs.calls.size(), 1);
    QCOMPARE(f.dialogs.calls[0].text, QStringLiteral("Enter NEW Payment Received:"));
    QCOMPARE(f.dialogs.calls[0].defaultAnswer, QStringLiteral("0.00"));
    QCOMPARE(
        f.scalar(QStringLiteral("SELECT PaidAmount FROM TableOfBill ORDER BY Months")).toDouble(),
        1500.0);
    // The bill's own amount due stays; the next month carries 500 paid in advance.
    QCOMPARE(b.column(4), (QStringList{"1,500.00", "0.00", "0.00"}));
    QCOMPARE(b.column(2), (QStringList{"", "(500.00)", "500.00"}));
    QCOMPARE(b.column(3), (QStringList{"1,000.00", "500.00", "1,500.00"}));
    // The cursor stays on the edited cell.
    QCOMPARE(b.grid()->dataSource()->currentRow(), 0);
    QCOMPARE(b.grid()->currentColumn(), 4);
}

// Fees of 0.10, 0.20 and 0 on the three bills must come to exactly 0.10, 0.30 and 0.30, and the
// last bill's stored balance is 0.3. The cursor ends on the last edited cell.
void TestBillingGrid::feesOfCentsAddUpExactly()
{
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 7, 15), 3, 1000);
    f.open();
    Billing b(f);
    b.open();
    f.dialogs.queueInput(QStringLiteral("0.10"));
    b.click(0, 1);
    f.dialogs.queueInput(QStringLiteral("0.2"));
    b.click(1, 1);
    f.dialogs.queueInput(QStringLiteral("0"));
    b.click(2, 1);

    QCOMPARE(b.column(1), (QStringList{"0.10", "0.20", "0.00"}));
    QCOMPARE(b.column(3), (QStringList{"0.10", "0.30", "0.30"}));
    QCOMPARE(f.scalar(QStringLiteral("SELECT BalanceBill FROM TableOfBill ORDER BY Months DESC"))
                 .toDouble(),
             0.3);
    QCOMPARE(b.grid()->currentColumn(), 1);
    QCOMPARE(b.grid()->dataSource()->currentRow(), 2);
}

// Each row gives a refused answer, an accepted one, the prompt, its default (the cell's present
// value), the message, and the field and text stored. The fee may be 0 to 99,999 and the payment 0
// to 9,999,999. An answer of 0.004 is stored as 0, and dates are stored as yyyy-MM-dd hh:mm:ss.
void TestBillingGrid::refusedAnswersAskAgainWithTheCell_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("accepted");
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("cellDefault");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("stored");

    const QString fee = QStringLiteral("Only NUMERIC values [0 to 99,999] are allowed here.");
    const QString payment =
        QStringLiteral("Only NUMERIC values [0 to 9,999,999] are allowed here.");
    QTest::newRow("fee a cent over") << 1 << "99,999.01"
                                     << "99,999"
                                     << "Enter NEW Scholastic Fee:"
                                     << "1,000.00" << fee << "AmountFee"
                                     << "99999";
    QTest::newRow("fee letters") << 1 << "abc"
                                 << "1,250.5"
                                 << "Enter NEW Scholastic Fee:"
                                 << "1,000.00" << fee << "AmountFee"
                                 << "1250.5";
    QTest::newRow("payment negative") << 4 << "-1"
                                      << "9,999,999"
                                      << "Enter NEW Payment Received:"
                                      << "0.00" << payment << "PaidAmount"
                                      << "9999999";
    QTest::newRow("payment over") << 4 << "10,000,000"
                                  << "0.004"
                                  << "Enter NEW Payment Received:"
                                  << "0.00" << payment << "PaidAmount"
                                  << "0";
    QTest::newRow("due date") << 0 << "13/45/2024"
                              << "08/20/2024"
                              << "Enter NEW Recorded Due Date:\r\n\r\nFormat: MM/DD/YYYY"
                              << "07/15/2024"
                              << "Only DATE values are allowed here."
                              << "Months"
                              << "2024-08-20 00:00:00";
    // Unlike the creator, which turns a date that does not exist into today, the grid refuses
    // February 30 and asks again. The two-digit year 27 reads as 2027.
    QTest::newRow("due date, two-digit year")
        << 0 << "2/30/27"
        << "1/31/27"
        << "Enter NEW Recorded Due Date:\r\n\r\nFormat: MM/DD/YYYY"
        << "07/15/2024"
        << "Only DATE values are allowed here."
        << "Months"
        << "2027-01-31 00:00:00";
}

void TestBillingGrid::refusedAnswersAskAgainWithTheCell()
{
    QFETCH(int, column);
    QFETCH(QString, refused);
    QFETCH(QString, accepted);
    QFETCH(QString, prompt);
    QFETCH(QString, cellDefault);
    QFETCH(QString, message);
    QFETCH(QString, field);
    QFETCH(QString, stored);

    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 7, 15), 2, 1000);
    f.open();
    Billing b(f);
    b.open();
    f.dialogs.queueInput(refused);
    f.dialogs.queueInput(accepted);
    // Both answers are queued before the click, since every prompt raised while the click runs
    // takes the next queued answer.
    b.click(0, column);

    // There are three calls: the prompt, the refusal, and the prompt again with the same default
    // rather than the refused text.
    QCOMPARE(f.dialogs.calls.size(), 3);
    QCOMPARE(f.dialogs.prompts(), (QStringList{prompt, prompt}));
    QCOMPARE(f.dialogs.calls[0].defaultAnswer, cellDefault);
    QCOMPARE(f.dialogs.calls[1].text, message);
    QCOMPARE(f.dialogs.calls[1].icon, Dialogs::Icon::Exclamation);
    QCOMPARE(f.dialogs.calls[2].defaultAnswer, cellDefault);
    // Ordering by rowid reads the first bill added, the one clicked, even when its due date has
    // moved it to a later row.
    QCOMPARE(
        f.scalar(QStringLiteral("SELECT %1 FROM TableOfBill ORDER BY rowid").arg(field)).toString(),
        stored);
    QCOMPARE(b.grid()->currentColumn(), column);
}

// The reminder cell asks for a date and then a time. An empty answer at either step ends the
// action.
void TestBillingGrid::emptyAnswerChangesNothing_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("answers");
    QTest::newRow("due date") << 0 << QStringList{""};
    QTest::newRow("fee") << 1 << QStringList{""};
    QTest::newRow("payment") << 4 << QStringList{""};
    QTest::newRow("reminder date") << 5 << QStringList{""};
    QTest::newRow("reminder time after a date") << 5 << QStringList{"08/01/2024", ""};
}

// Bills start June 15, 2024, and the last one is clicked. The stored rows and the shown column are
// taken beforehand, so any write or any change on screen would show.
void TestBillingGrid::emptyAnswerChangesNothing()
{
    QFETCH(int, column);
    QFETCH(QStringList, answers);
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 6, 15), 3, 1000);
    f.open();
    Billing b(f);
    b.open();
    const QStringList before = b.stored();
    const QStringList texts = b.column(column);
    for (const QString& answer : answers)
        f.dialogs.queueInput(answer);
    b.click(2, column);

    // There is one prompt per queued answer: nothing is asked after the empty one, and no message
    // appears.
    QCOMPARE(f.dialogs.prompts().size(), answers.size());
    QVERIFY(f.dialogs.messages().isEmpty());
    QCOMPARE(b.stored(), before);
    QCOMPARE(b.column(column), texts);
    QCOMPARE(b.grid()->dataSource()->currentRow(), 2);
}

void TestBillingGrid::blankAnswersAreRefusedAndAskedAgain_data()
{
    QTest::addColumn<int>("column");  // -1: the button that adds a new due date
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("message");
    const QString date = QStringLiteral("Only DATE values are allowed here.");
    QTest::newRow("due date") << 0 << QStringList{"   ", ""} << date;
    QTest::newRow("fee") << 1 << QStringList{"  ", ""}
                         << "Only NUMERIC values [0 to 99,999] are allowed here.";
    QTest::newRow("payment") << 4 << QStringList{" ", ""}
                             << "Only NUMERIC values [0 to 9,999,999] are allowed here.";
    QTest::newRow("reminder date") << 5 << QStringList{"    ", ""} << date;
    QTest::newRow("reminder time")
        << 5 << QStringList{"08/01/2024", "  ", ""} << "Only TIME values are allowed here.";
    QTest::newRow("new due date") << -1 << QStringList{"   ", ""} << date;
}

void TestBillingGrid::blankAnswersAreRefusedAndAskedAgain()
{
    QFETCH(int, column);
    QFETCH(QStringList, answers);
    QFETCH(QString, message);
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 6, 15), 3, 1000);
    f.open();
    Billing b(f);
    b.open();
    const QStringList before = b.stored();
    for (const QString& answer : answers)
        f.dialogs.queueInput(answer);
    if (column < 0)
        QTest::mouseClick(b.button(1), Qt::LeftButton);
    else
        b.click(2, column);

    // Blanks are an answer that reads as nothing: refused, then the same box again with the
    // same default; only the empty answer after it ends the action.
    QCOMPARE(f.dialogs.messages(), QStringList{message});
    QCOMPARE(f.dialogs.calls.last().kind, ScriptedDialogs::Kind::Input);
    const QList<ScriptedDialogs::Call>& calls = f.dialogs.calls;
    // The last three calls are the refused prompt, its message and the prompt answered empty. For
    // the reminder time, the calls are date, time, message and time: four of them, so the refused
    // one is at 1, and its typed text is the blanks in answers[1].
    const qsizetype refused = calls.size() - 3;
    QCOMPARE(calls[refused].typed, answers[answers.size() - 2]);
    QCOMPARE(calls.last().text, calls[refused].text);
    QCOMPARE(calls.last().defaultAnswer, calls[refused].defaultAnswer);
    // Every queued answer was used, so the action asked exactly as many times as answers were
    // given.
    QCOMPARE(f.dialogs.pendingInputs(), 0);
    QCOMPARE(b.stored(), before);
}

// Bills are due July 15, August 15 and September 15, 2024, at 1,000 each. August is paid, and July
// is moved to October 1, so the bills re-sort by due date. August carries in 0 and comes to 1,000,
// all paid, and September carries in 0 and comes to 1,000. October, the unpaid former July bill,
// carries in 1,000 and comes to 2,000.
void TestBillingGrid::dueDateMovesTheBill()
{
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 7, 15), 3, 1000);
    f.open();
    Billing b(f);
    b.open();
    f.dialogs.queueInput(QStringLiteral("1,000"));
    b.click(1, 4);  // the August bill is paid
    f.dialogs.queueInput(QStringLiteral("10/01/2024"));
    b.click(0, 0);  // the July bill moves after September

    QCOMPARE(b.column(0), (QStringList{"Aug-15-2024", "Sep-15-2024", "Oct-01-2024"}));
    // Its reminder stays where it was.
    QCOMPARE(b.column(5).last(), QStringLiteral("07/15/2024 09:00:00 AM"));
    QCOMPARE(b.column(2), (QStringList{"", "", "1,000.00"}));
    QCOMPARE(b.column(3), (QStringList{"1,000.00", "1,000.00", "2,000.00"}));
    // The cursor follows the moved bill to its new row.
    QCOMPARE(b.grid()->dataSource()->currentRow(), 2);
    QCOMPARE(b.grid()->currentColumn(), 0);
}

// The date prompt defaults to the bill's present reminder date, and the time prompt to 09:00:00.
// The answer 25:61 is refused and asked again. The answer 14:30 is stored with seconds of 00 and
// shown on a 12-hour clock as 02:30:00 PM. Calls 1 and 3 are the two time prompts, with the
// refusal between them.
void TestBillingGrid::reminderSchedule()
{
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 7, 15), 2, 1000);
    f.open();
    Billing b(f);
    b.open();
    f.dialogs.queueInput(QStringLiteral("7/20/2024"));
    f.dialogs.queueInput(QStringLiteral("25:61"));
    f.dialogs.queueInput(QStringLiteral("14:30"));
    b.click(1, 5);

    QCOMPARE(f.dialogs.prompts(),
             (QStringList{"Enter NEW SMS Schedule Date:\r\n\r\nFormat: MM/DD/YYYY",
                          "Enter NEW SMS Schedule Time:\r\n\r\n24 Hour Format: HH:MM:SS",
                          "Enter NEW SMS Schedule Time:\r\n\r\n24 Hour Format: HH:MM:SS"}));
    QCOMPARE(f.dialogs.calls[0].defaultAnswer, QStringLiteral("08/15/2024"));
    QCOMPARE(f.dialogs.messages(), QStringList{"Only TIME values are allowed here."});
    QCOMPARE(f.dialogs.calls[1].defaultAnswer, QStringLiteral("09:00:00"));
    QCOMPARE(f.dialogs.calls[3].defaultAnswer, QStringLiteral("09:00:00"));
    QCOMPARE(
        f.scalar(QStringLiteral("SELECT SMSDate FROM TableOfBill ORDER BY rowid DESC")).toString(),
        QStringLiteral("2024-07-20 14:30:00"));
    QCOMPARE(b.column(5), (QStringList{"07/15/2024 09:00:00 AM", "07/20/2024 02:30:00 PM"}));
    // The due date keeps its place: the schedule does not reorder the billing.
    QCOMPARE(b.column(0), (QStringList{"Jul-15-2024", "Aug-15-2024"}));
    QCOMPARE(b.grid()->currentColumn(), 5);

    // A date typed into the time box reads as midnight.
    f.dialogs.clear();
    f.dialogs.queueInput(QStringLiteral("07/16/2024"));
    f.dialogs.queueInput(QStringLiteral("07/15/2024"));
    b.click(0, 5);
    QCOMPARE(b.column(5).first(), QStringLiteral("07/16/2024 12:00:00 AM"));
}

// The student is given a contact name and number. The send cell asks a question naming that
// contact, and No stores nothing.
void TestBillingGrid::sendCellAsksBeforeSending()
{
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"), QStringLiteral("MARIA DELA CRUZ"),
                 QStringLiteral("09170000001"));
    f.addBilling(Juan, QDate(2024, 7, 15), 2, 1000);
    f.open();
    Billing b(f);
    b.open();
    const QStringList before = b.stored();
    f.dialogs.queueAnswer(Dialogs::Answer::No);
    b.click(0, 6);
    QCOMPARE(f.dialogs.calls.size(), 1);
    QCOMPARE(f.dialogs.calls[0].icon, Dialogs::Icon::Question);
    QVERIFY(f.dialogs.calls[0].text.contains(QStringLiteral("MARIA DELA CRUZ")));
    QCOMPARE(b.stored(), before);
}

// The new due date is proposed one month after the last bill, held to the end of February: the
// 29th in a leap year and the 28th in a common one.
void TestBillingGrid::addDueDateAtMonthEnd_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("proposal");
    QTest::newRow("leap year") << 2024 << "02/29/2024";
    QTest::newRow("common year") << 2023 << "02/28/2023";
}

void TestBillingGrid::addDueDateAtMonthEnd()
{
    QFETCH(int, year);
    QFETCH(QString, proposal);
    // The fixture's clock is January 10, 10:00, of the given year. The billing's two bills from
    // the November 30 before it are already past.
    WindowFixture f(QDateTime(QDate(year, 1, 10), QTime(10, 0)));
    addJuan(f);
    const QString period = QStringLiteral("YEAR %1-%2").arg(year - 1).arg(year);
    f.addBilling(Juan, QDate(year - 1, 11, 30), 2, 1000, period);
    // The last bill, with a fee of its own; the grid opens on the first (due today or later).
    WindowFixture::Bill last;
    last.idNo = Juan;
    last.months = QDate(year, 1, 31);
    last.fee = 1200;
    last.year = period;
    f.addBill(last);
    f.open();
    Billing b(f);
    b.open(Juan, period);
    QCOMPARE(b.grid()->dataSource()->currentRow(), 2);
    // Another bill made current: the new one still copies the last bill.
    QTableView* view = b.grid()->view();
    // A plain click on a cell, not on its button, makes row 0 current without changing anything.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(0, 2)).center());
    QCOMPARE(b.grid()->dataSource()->currentRow(), 0);
    f.dialogs.queueInput(QStringLiteral("garbage"));
    // After garbage is refused, the proposal with a time of 14:15 is accepted. That time is kept
    // in the stored due date, while the reminder is set for 09:00 that day.
    f.dialogs.queueInput(QStringLiteral("%1 14:15").arg(proposal));
    QTest::mouseClick(b.button(1), Qt::LeftButton);

    QCOMPARE(f.dialogs.prompts(), (QStringList{"Enter NEW Due Date:\r\n\r\nFormat: MM/DD/YYYY",
                                               "Enter NEW Due Date:\r\n\r\nFormat: MM/DD/YYYY"}));
    QCOMPARE(f.dialogs.calls[0].defaultAnswer, proposal);
    QCOMPARE(f.dialogs.messages(), QStringList{"Only DATE values are allowed here."});
    QCOMPARE(f.dialogs.calls[2].defaultAnswer, proposal);

    QSqlQuery q(f.db());
    QVERIFY(
        q.exec(QStringLiteral("SELECT IDNo, Months, SMSDate, AmountFee, YearName, GradeName, "
                              "SectionName, PaidAmount, SMSCount FROM TableOfBill "
                              "ORDER BY rowid DESC LIMIT 1")));
    QVERIFY(q.next());
    QStringList fields;
    for (int i = 0; i < 9; ++i)
        fields << q.value(i).toString();
    const QDate due = QDate::fromString(proposal, QStringLiteral("MM/dd/yyyy"));
    // The new bill copies the last bill's fee of 1,200 and its period, and it starts with
    // PaidAmount and SMSCount at 0.
    QCOMPARE(fields, (QStringList{Juan, due.toString(u"yyyy-MM-dd 14:15:00"),
                                  due.toString(u"yyyy-MM-dd 09:00:00"), "1200", period, "GRADE 1",
                                  "SECTION 1", "0", "0"}));
    // The amounts due are 1,000 and 2,000, then 3,200 with the January fee, and 4,400 with the new
    // bill, which becomes current.
    QCOMPARE(b.column(3), (QStringList{"1,000.00", "2,000.00", "3,200.00", "4,400.00"}));
    QCOMPARE(b.grid()->dataSource()->currentRow(), 3);
}

// A new due date before the first bill becomes row 0, and the chain is redone. The bills carry in
// 0, 1,000 and 2,000 and come to 1,000, 2,000 and 3,000. The next proposal, 09/15/2024, is one
// month after the last bill, August 15.
void TestBillingGrid::addDueDateEarlierBecomesFirst()
{
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 7, 15), 2, 1000);
    f.open();
    Billing b(f);
    b.open();
    f.dialogs.queueInput(QStringLiteral("06/01/2024"));
    QTest::mouseClick(b.button(1), Qt::LeftButton);

    QCOMPARE(b.column(0), (QStringList{"Jun-01-2024", "Jul-15-2024", "Aug-15-2024"}));
    QCOMPARE(b.column(2), (QStringList{"", "1,000.00", "2,000.00"}));
    QCOMPARE(b.column(3), (QStringList{"1,000.00", "2,000.00", "3,000.00"}));
    QCOMPARE(b.grid()->dataSource()->currentRow(), 0);

    // An empty answer adds nothing.
    f.dialogs.clear();
    f.dialogs.queueInput(QString());
    QTest::mouseClick(b.button(1), Qt::LeftButton);
    QCOMPARE(f.dialogs.calls.size(), 1);
    QCOMPARE(f.dialogs.calls[0].defaultAnswer, QStringLiteral("09/15/2024"));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TableOfBill")), 3);
}

// The new bill goes to the student whose billing is open, not to the student the record list moved
// to.
void TestBillingGrid::addDueDateKeepsTheOverlayStudent()
{
    WindowFixture f;
    addJuan(f);
    f.addStudent(Ana, QStringLiteral("ABAD"), QStringLiteral("ANA"), QString());
    f.addBilling(Juan, QDate(2024, 7, 15), 1, 1000);
    f.addBilling(Ana, QDate(2024, 7, 15), 1, 500);
    MainWindow& w = f.open();
    Billing b(f);
    b.open(Juan);
    // The search box moves the record list to another student while the billing is open.
    auto* search = f.find<QLineEdit>(QStringLiteral("Text3"));
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, QStringLiteral("abad"));
    QCOMPARE(recordList(w).currentRow().IDNo, Ana);

    f.dialogs.queueInput(QStringLiteral("08/15/2024"));
    QTest::mouseClick(b.button(1), Qt::LeftButton);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TableOfBill WHERE IDNo = ?"), {Juan}), 2);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TableOfBill WHERE IDNo = ?"), {Ana}), 1);
    QCOMPARE(b.column(0), (QStringList{"Jul-15-2024", "Aug-15-2024"}));
}

void TestBillingGrid::addDueDateToABillingEmptiedMeanwhile()
{
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 7, 15), 2, 1000);
    f.open();
    Billing b(f);
    b.open();
    // Another program deletes the billing's bills while the grid shows them.
    QSqlQuery q(f.db());
    QVERIFY(q.exec(QStringLiteral("DELETE FROM TableOfBill")));
    f.dialogs.queueInput(QStringLiteral("09/15/2024"));
    QTest::mouseClick(b.button(1), Qt::LeftButton);

    // The new bill still lands in the billing the grid was opened for.
    QCOMPARE(f.dialogs.prompts().size(), 1);
    // The prompt still offers 08/15/2024. The only bill left is the one added: it has fee 0 and
    // the billing's year, grade and section, and it is shown and current.
    QCOMPARE(f.dialogs.calls[0].defaultAnswer, QStringLiteral("08/15/2024"));
    QCOMPARE(f.storedBills().size(), 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TableOfBill WHERE IDNo = ? "
                                    "AND YearName = 'YEAR 2024-2025' AND GradeName = 'GRADE 1' "
                                    "AND SectionName = 'SECTION 1' AND AmountFee = 0"),
                     {Juan}),
             1);
    QCOMPARE(b.column(0), QStringList{"Sep-15-2024"});
    QCOMPARE(b.grid()->dataSource()->currentRow(), 0);
}

// No on the delete question keeps all three bills. With Yes, the question names the bill's due
// date, its amount due of 2,000 and its payment.
void TestBillingGrid::deleteMiddleBill()
{
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 6, 15), 3, 1000);
    f.open();
    Billing b(f);
    b.open();
    f.dialogs.queueAnswer(Dialogs::Answer::No);
    b.click(1, 7);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TableOfBill")), 3);

    f.dialogs.clear();
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    b.click(1, 7);
    QCOMPARE(f.dialogs.calls.size(), 1);
    QCOMPARE(f.dialogs.calls[0].icon, Dialogs::Icon::Question);
    QCOMPARE(
        f.dialogs.calls[0].text,
        QStringLiteral("Do you really want to DELETE:\r\n\r\n    Recorded Due Date:Jul-15-2024\r\n"
                       "    Amount Due:2,000.00\r\n    Payment Received:0.00?"));
    // The first bill's unpaid amount goes straight into the third.
    QCOMPARE(b.column(0), (QStringList{"Jun-15-2024", "Aug-15-2024"}));
    QCOMPARE(b.column(3), (QStringList{"1,000.00", "2,000.00"}));
    // The cursor stays on the row and column of the delete button, which is now the August bill.
    QCOMPARE(b.grid()->dataSource()->currentRow(), 1);
    QCOMPARE(b.grid()->currentColumn(), 7);
    QVERIFY(b.grid()->isVisible());
}

// Juan has billings in two years, so there are two record-list rows. Deleting the only bill of the
// 2024-2025 billing removes that billing.
void TestBillingGrid::deleteLastBillClosesTheGrid()
{
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 7, 15), 1, 1000);
    f.addBilling(Juan, QDate(2023, 7, 15), 1, 900, QStringLiteral("YEAR 2023-2024"));
    MainWindow& w = f.open();
    Billing b(f);
    b.open();
    QCOMPARE(b.records()->dataSource()->rowCount(), 2);
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    b.click(0, 7);

    // With no bills left, the grid closes, and the record list and its controls are usable again.
    QVERIFY(!b.grid()->isVisible());
    QVERIFY(!b.button(1)->isVisible() && !b.button(2)->isVisible());
    QVERIFY(b.records()->isEnabled());
    QVERIFY(ui(w).Option1[0]->isEnabled() && ui(w).Combo1[0]->isEnabled());
    // The list is rebuilt without the deleted billing and stands on the student's other one.
    QCOMPARE(b.records()->dataSource()->rowCount(), 1);
    QCOMPARE(recordList(w).currentRow().YearName, QStringLiteral("YEAR 2023-2024"));
    QCOMPARE(b.records()->currentColumn(), 2);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TableOfBill")), 1);
}

// Escape on the grid closes the billing with no dialog. It gives the record list back on the same
// row, at column 2, still in the billing view.
void TestBillingGrid::escHidesTheBilling()
{
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 7, 15), 2, 1000);
    MainWindow& w = f.open();
    Billing b(f);
    b.open();
    const int listRow = b.records()->dataSource()->currentRow();
    QVERIFY(!b.records()->isEnabled());
    QTest::keyClick(b.grid()->view(), Qt::Key_Escape);

    QVERIFY(f.dialogs.calls.isEmpty());
    QVERIFY(!b.grid()->isVisible());
    QVERIFY(!b.button(1)->isVisible() && !b.button(2)->isVisible());
    QVERIFY(b.records()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), b.records()->view());
    QCOMPARE(b.records()->currentColumn(), 2);
    QCOMPARE(b.records()->dataSource()->currentRow(), listRow);
    QVERIFY(ui(w).Option1[1]->isEnabled() && ui(w).Option1[1]->isChecked());

    // The button does the same.
    WindowFixture::clickCellButton(b.records(), listRow, RecordList::BillColumn);
    QVERIFY(b.grid()->isVisible());
    QTest::mouseClick(b.button(2), Qt::LeftButton);
    QVERIFY(!b.grid()->isVisible());
    QVERIFY(b.records()->isEnabled());
}

void TestBillingGrid::keyboardWalksAndPressesTheBillingButtons()
{
    WindowFixture f;
    addJuan(f);
    f.addBilling(Juan, QDate(2024, 7, 15), 2, 1000);
    MainWindow& w = f.open();
    Billing b(f);
    b.open();
    // Focus starts on the grid. Four Tabs pass the two billing buttons, the search box and Check1,
    // and the fifth comes back to the grid.
    QCOMPARE(QApplication::focusWidget(), b.grid()->view());
    // The billing's own buttons come before what stays usable behind it.
    QStringList walked;
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked.mid(0, 4), (QStringList{"Command1_1", "Command1_2", "Text3", "Check1"}));
    QCOMPARE(QApplication::focusWidget(), b.grid()->view());

    // Enter presses the focused button: the new due date is asked for, and the billing hides.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), b.button(1));
    // The new due date prompt is answered empty, so nothing is added and the billing stays open.
    f.dialogs.queueInput(QString());
    QTest::keyClick(b.button(1), Qt::Key_Return);
    QCOMPARE(f.dialogs.prompts(),
             QStringList{QStringLiteral("Enter NEW Due Date:\r\n\r\nFormat: MM/DD/YYYY")});
    QVERIFY(b.grid()->isVisible());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), b.button(2));
    // Keypad Enter on the close button closes the billing and puts focus back on the record list.
    QTest::keyClick(b.button(2), Qt::Key_Enter, Qt::KeypadModifier);
    QVERIFY(!b.grid()->isVisible());
    QVERIFY(b.records()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), b.records()->view());
    QVERIFY(!senderSwitch(w)->isChecked());
}

QTEST_MAIN(TestBillingGrid)
#include "test_billing_grid.moc"
