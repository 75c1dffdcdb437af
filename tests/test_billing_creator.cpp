// The billing creator, driven through the real window: opened from the record list's billing
// cell, filled in with keys, and closed by CREATE BILLING, CANCEL or ESC.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

#include "app/main_window.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/look.h"
#include "window_fixture.h"

namespace {

// Year is a list entry as the year list shows it, leading spaces included. The stored YearName has
// none, as the expected rows below show.
const QString Juan = QStringLiteral("000001");
const QString Year = QStringLiteral("   YEAR 2024-2025");

// Test helper over the fixture's window. Boxes 0, 1 and 2 are the first due date, the number of
// months and the fee; lists 0, 1 and 2 are year, grade and section. Every lookup finds the widget
// by object name anew. Only a reference to the fixture is kept, so the fixture must outlive the
// helper.
class Creator {
public:
    explicit Creator(WindowFixture& f) : f(f) {}

    QLineEdit* box(int i) { return f.find<QLineEdit>(QStringLiteral("Text2_%1").arg(i)); }
    QComboBox* list(int i) { return f.find<QComboBox>(QStringLiteral("Combo1_%1").arg(i)); }
    QPushButton* button(const QString& name) { return f.find<QPushButton>(name); }
    QGroupBox* frame() { return f.find<QGroupBox>(QStringLiteral("Frame3")); }
    // DBGrid1 is the record list, and DBGrid2 is the billing grid that a created billing opens in.
    DataGrid* records() { return f.find<DataGrid>(QStringLiteral("DBGrid1")); }
    DataGrid* bills() { return f.find<DataGrid>(QStringLiteral("DBGrid2")); }
    QWidget* focused() { return QApplication::focusWidget(); }

    int listRow(const QString& idNo) { return WindowFixture::listRow(f.window(), idNo); }
    // A failing QVERIFY here returns from this helper only; the test is marked failed, but its
    // caller goes on.
    void open(const QString& idNo = Juan)
    {
        const int row = listRow(idNo);
        QVERIFY(row >= 0);
        WindowFixture::clickCellButton(records(), row, RecordList::BillColumn);
        QVERIFY(frame()->isVisible());
    }
    // findText matches the whole entry, so its leading spaces must be given exactly.
    void choose(int list, const QString& entry)
    {
        const int index = this->list(list)->findText(entry);
        QVERIFY2(index >= 0, qPrintable(entry));
        this->list(list)->setCurrentIndex(index);
    }
    // The year goes first because the grade and section lists stay locked until a year period is
    // chosen.
    void choosePeriod(const QString& year = Year,
                      const QString& grade = QStringLiteral("   GRADE 1"),
                      const QString& section = QStringLiteral("   SECTION 1"))
    {
        choose(0, year);
        choose(1, grade);
        choose(2, section);
    }
    // Clicks into a box, selects its text and types over it, as the cashier does.
    void type(int i, const QString& text)
    {
        // The click gives the box focus, and processing events lets its focus handling run before
        // Ctrl+A selects everything and Backspace clears it. For the date box, that handling
        // rewrites the text into its editing form.
        QTest::mouseClick(box(i), Qt::LeftButton);
        QCoreApplication::processEvents();
        QTest::keyClick(box(i), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box(i), Qt::Key_Backspace);
        QTest::keyClicks(box(i), text);
    }
    // Command3_0 is CREATE BILLING.
    void create() { QTest::mouseClick(button(QStringLiteral("Command3_0")), Qt::LeftButton); }
    // The Delete key as the desktop sends it: with the DEL character as its text.
    void pressDelete(int i)
    {
        const QString del(QChar(0x7F));
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier, del);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, del);
        // sendEvent delivers both events to the box at once, so its text has already changed when
        // this returns.
        QApplication::sendEvent(box(i), &press);
        QApplication::sendEvent(box(i), &release);
    }
    // Counts the stored bills of one student. Not to be confused with bills(), which returns the
    // grid.
    int bills(const QString& idNo)
    {
        return f.count(QStringLiteral("SELECT COUNT(*) FROM TableOfBill WHERE IDNo = ?"), {idNo});
    }

    WindowFixture& f;
};

}  // namespace

// Each slot builds its own WindowFixture and window, so no state carries from one test to the
// next.
class TestBillingCreator : public QObject {
    Q_OBJECT

private slots:
    void createsBillingAndShowsIt();
    void feesOfCentsAddUpExactly();
    void boxesRewriteAndMoveWithKeys();
    void deleteAndTabWorkInTheNumberBoxes();
    void tabWalksTheCreatorBeforeWhatStaysUsableBehindIt();
    void firstDueDateReadsTwoDigitYears_data();
    void firstDueDateReadsTwoDigitYears();
    void refusals_data();
    void refusals();
    void existingBillingNo();
    void existingBillingYes();
    void cancelAndEscWriteNothing_data();
    void cancelAndEscWriteNothing();
};

// Worked example: three months of 1,500.50 from June 30, 2024 give bills due June 30, July 30 and
// August 30. They carry in 0, 1,500.50 and 3,001, and they come to 1,500.50, 3,001 and 4,501.50.
void TestBillingCreator::createsBillingAndShowsIt()
{
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    f.addStudent(QStringLiteral("000002"), QStringLiteral("REYES"), QStringLiteral("ANA"),
                 QString());
    MainWindow& w = f.open();
    Creator c(f);
    c.open();
    c.choosePeriod(Year, QStringLiteral("   GRADE 7"), QStringLiteral("   SECTION 2"));
    c.type(0, QStringLiteral("6/30/2024"));
    // Return leaves the date box: the typed date is shown in its long form, and focus moves to the
    // months box.
    QTest::keyClick(c.box(0), Qt::Key_Return);
    QCOMPARE(c.box(0)->text(), QStringLiteral("June 30, 2024"));
    QCOMPARE(c.focused(), c.box(1));
    c.type(1, QStringLiteral("3"));
    c.type(2, QStringLiteral("1500.5"));
    c.create();
    // After creating, the fee box holds the fee with a thousands separator and two decimals.
    QCOMPARE(c.box(2)->text(), QStringLiteral("1,500.50"));
    // No dialog at all means no refusal and no question about an existing billing. If one did
    // appear, its last message is printed.
    QVERIFY2(f.dialogs.calls.isEmpty(), qPrintable(f.dialogs.lastMessage()));

    // One bill a month from the first due date itself; reminders at 09:00 on the due date.
    QSqlQuery q(f.db());
    // Rows are ordered by due date. The eleven columns of each row are joined with a bar, so a
    // mismatch shows the whole row.
    QVERIFY(q.exec(QStringLiteral(
        "SELECT IDNo, Months, SMSDate, AmountFee, BalanceBill, CurrentBill, PaidAmount, YearName, "
        "GradeName, SectionName, SMSCount FROM TableOfBill ORDER BY Months")));
    const QStringList expected = {
        "000001|2024-06-30 00:00:00|2024-06-30 09:00:00|1500.5|0|1500.5|0|YEAR 2024-2025|GRADE "
        "7|SECTION 2|0",
        "000001|2024-07-30 00:00:00|2024-07-30 09:00:00|1500.5|1500.5|3001|0|YEAR 2024-2025|GRADE "
        "7|SECTION 2|0",
        "000001|2024-08-30 00:00:00|2024-08-30 09:00:00|1500.5|3001|4501.5|0|YEAR 2024-2025|GRADE "
        "7|SECTION 2|0",
    };
    QStringList stored;
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < 11; ++i)
            fields << q.value(i).toString();
        stored << fields.join(QLatin1Char('|'));
    }
    QCOMPARE(stored, expected);

    // The new billing is open in the grid, on the first bill due today or later, in the
    // billing view whose filter is the new billing's period.
    QVERIFY(ui(w).Option1[1]->isChecked());
    QVERIFY(c.bills()->isVisible());
    QVERIFY(ui(w).Command1[1]->isVisible() && ui(w).Command1[2]->isVisible());
    QCOMPARE(c.frame()->title(), QStringLiteral("  FILTER Selection  "));
    QCOMPARE(ui(w).Data2->rowCount(), 3);
    QCOMPARE(ui(w).Data2->currentRow(), 1);
    // Column 0 shows the due date as Mon-dd-yyyy, and column 3 shows the amount due with
    // separators.
    QCOMPARE(c.bills()->cellText(0, 0), QStringLiteral("Jun-30-2024"));
    QCOMPARE(c.bills()->cellText(2, 3), QStringLiteral("4,501.50"));
    QCOMPARE(billingGrid(w).student().IDNo, Juan);
    QCOMPARE(recordList(w).currentRow().IDNo, Juan);
    QCOMPARE(recordList(w).currentRow().GradeName, QStringLiteral("GRADE 7"));
    // The record list stays disabled while the billing grid is open.
    QVERIFY(!c.records()->isEnabled());
}

// No date is typed, so the first due date is the box's default. Three bills of 0.10 must come to
// 0.10, 0.20 and 0.30. The third bill carries in 0.20, which is what column 2 shows.
void TestBillingCreator::feesOfCentsAddUpExactly()
{
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    f.open();
    Creator c(f);
    c.open();
    c.choosePeriod();
    c.type(1, QStringLiteral("3"));
    c.type(2, QStringLiteral(".1"));
    c.create();
    // 0.1 + 0.1 + 0.1 is not 0.3 in binary arithmetic; the amounts due must be.
    const QVariant third = f.scalar(
        QStringLiteral("SELECT CurrentBill FROM TableOfBill ORDER BY Months LIMIT 1 OFFSET 2"));
    QCOMPARE(third.toDouble(), 0.3);
    QCOMPARE(c.bills()->cellText(2, 2), QStringLiteral("0.20"));
}

void TestBillingCreator::boxesRewriteAndMoveWithKeys()
{
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    f.open();
    Creator c(f);
    // Before the creator opens, the date box already shows today's date in its long form.
    QCOMPARE(c.box(0)->text(), QStringLiteral("July 15, 2024"));
    c.open();

    // Entering the date box shows the date for editing, yellow and selected.
    QTest::mouseClick(c.box(0), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(c.box(0)->text(), QStringLiteral("07/15/2024"));
    QCOMPARE(look::background(c.box(0)), look::Yellow);
    QCOMPARE(c.box(0)->selectedText(), QStringLiteral("07/15/2024"));
    // Any text goes into the date box; one that is no date becomes today's date when left.
    QTest::keyClicks(c.box(0), QStringLiteral("soon-ish"));
    QCOMPARE(c.box(0)->text(), QStringLiteral("soon-ish"));
    // Down leaves the box as Return does. The text that is no date becomes July 15, 2024, the
    // fixture's today, the box turns white again, and focus goes to the months box.
    QTest::keyClick(c.box(0), Qt::Key_Down);
    QCOMPARE(c.box(0)->text(), QStringLiteral("July 15, 2024"));
    QCOMPARE(look::background(c.box(0)), look::White);
    QCOMPARE(c.focused(), c.box(1));

    // Letters and the minus sign never reach the number boxes.
    QTest::keyClicks(c.box(1), QStringLiteral("-1a2"));
    // Only the digits of -1a2 are kept.
    QCOMPARE(c.box(1)->text(), QStringLiteral("12"));
    // Enter moves on as Return does. The fee box shows 0.00 before anything is typed into it.
    QTest::keyClick(c.box(1), Qt::Key_Enter);
    QCOMPARE(c.focused(), c.box(2));
    QCOMPARE(c.box(2)->text(), QStringLiteral("0.00"));
    // Digits, commas and the point are kept; the letters and the minus sign are dropped, so no
    // exponent or sign can be typed. The 0.00 shown is typed over, so it was selected when the box
    // was entered.
    QTest::keyClicks(c.box(2), QStringLiteral("x12,5-00.5e"));
    QCOMPARE(c.box(2)->text(), QStringLiteral("12,500.5"));
    // Backspace drops the last 5, and typing 75 makes the fee 12,500.75.
    QTest::keyClick(c.box(2), Qt::Key_Backspace);
    QTest::keyClicks(c.box(2), QStringLiteral("75"));
    // Down from the last box wraps to the first, Up from the first to the last.
    QTest::keyClick(c.box(2), Qt::Key_Down);
    QCOMPARE(c.focused(), c.box(0));
    // Leaving the fee box writes it with a separator and two decimals. Entering it again, below,
    // shows it without the separator for editing.
    QCOMPARE(c.box(2)->text(), QStringLiteral("12,500.75"));
    QTest::keyClick(c.box(0), Qt::Key_Up);
    QCOMPARE(c.focused(), c.box(2));
    QCOMPARE(c.box(2)->text(), QStringLiteral("12500.75"));
    QTest::keyClick(c.box(2), Qt::Key_Up);
    QCOMPARE(c.focused(), c.box(1));
    // An emptied count becomes 0 when left.
    QTest::keyClick(c.box(1), Qt::Key_Backspace);
    QTest::keyClick(c.box(1), Qt::Key_Up);
    QCOMPARE(c.box(1)->text(), QStringLiteral("0"));
    // Keys alone write no bill.
    QCOMPARE(c.bills(Juan), 0);
}

void TestBillingCreator::deleteAndTabWorkInTheNumberBoxes()
{
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    MainWindow& w = f.open();
    Creator c(f);
    c.open();
    c.choosePeriod();

    // A wrong fee is corrected from the keyboard: Delete removes, Tab moves on.
    c.type(1, QStringLiteral("12"));
    // Home puts the cursor before 12, so Delete leaves 2, and Tab leaves the count as it stands.
    QTest::keyClick(c.box(1), Qt::Key_Home);
    c.pressDelete(1);
    QCOMPARE(c.box(1)->text(), QStringLiteral("2"));
    QTest::keyClick(c.box(1), Qt::Key_Tab);
    QCOMPARE(c.focused(), c.box(2));
    QCOMPARE(c.box(1)->text(), QStringLiteral("2"));
    // The fee box's 0.00 is typed over with 91500. Delete at its start leaves 1500, which Tab
    // writes as 1,500.00 while moving focus to CREATE BILLING.
    QTest::keyClicks(c.box(2), QStringLiteral("91500"));
    QTest::keyClick(c.box(2), Qt::Key_Home);
    c.pressDelete(2);
    QCOMPARE(c.box(2)->text(), QStringLiteral("1500"));
    QTest::keyClick(c.box(2), Qt::Key_Tab);
    QCOMPARE(c.box(2)->text(), QStringLiteral("1,500.00"));
    QCOMPARE(c.focused(), c.button(QStringLiteral("Command3_0")));

    // Enter presses CREATE BILLING.
    QTest::keyClick(c.focused(), Qt::Key_Return);
    QVERIFY2(f.dialogs.calls.isEmpty(), qPrintable(f.dialogs.lastMessage()));
    // Two months give two bills, each with the fee of 1,500.
    QCOMPARE(c.bills(Juan), 2);
    QCOMPARE(f.scalar(QStringLiteral("SELECT MAX(AmountFee) FROM TableOfBill")).toDouble(), 1500.0);
    QVERIFY(c.bills()->isVisible());
    QVERIFY(!senderSwitch(w)->isChecked());
}

void TestBillingCreator::tabWalksTheCreatorBeforeWhatStaysUsableBehindIt()
{
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    f.open();
    Creator c(f);
    c.open();
    // The creator opens with focus on the year list.
    QCOMPARE(c.focused(), c.list(0));
    // With no year period chosen the grade and section lists are locked, and Tab passes them.
    QTest::keyClick(c.focused(), Qt::Key_Tab);
    QCOMPARE(c.focused(), c.box(0));
    QTest::keyClick(c.focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(c.focused(), c.list(0));

    c.choosePeriod();
    QStringList walked;
    // Eleven Tabs from the year list pass every widget of the creator, then the search box Text3
    // and Check1 behind it. They then come round to the year and grade lists again, so the walk
    // wraps.
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(c.focused(), Qt::Key_Tab);
        walked << c.focused()->objectName();
    }
    QCOMPARE(walked,
             (QStringList{"Combo1_1", "Combo1_2", "Text2_0", "Text2_1", "Text2_2", "Command3_0",
                          "Command3_1", "Text3", "Check1", "Combo1_0", "Combo1_1"}));
}

// Two-digit years up to 29 read as 20xx, and from 30 on as 19xx. A date that does not exist, such
// as February 30, becomes the fixture's today.
void TestBillingCreator::firstDueDateReadsTwoDigitYears_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("27 is 2027") << "1/31/27"
                                << "January 31, 2027";
    QTest::newRow("29 is 2029") << "12/1/29"
                                << "December 1, 2029";
    QTest::newRow("30 is 1930") << "3/15/30"
                                << "March 15, 1930";
    QTest::newRow("no such day is today") << "2/30/27"
                                          << "July 15, 2024";
}

// Return leaves the box, which then shows the date it read, in the long form.
void TestBillingCreator::firstDueDateReadsTwoDigitYears()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    f.open();
    Creator c(f);
    c.open();
    c.type(0, typed);
    QTest::keyClick(c.box(0), Qt::Key_Return);
    QCOMPARE(c.box(0)->text(), shown);
}

// Each row sets the period, months and fee, and gives the one message expected and the widget
// focused after it. The year is checked before the grade, and the period before the months and
// fee. Months must be 1 to 12, so 0, 13 and an empty box are all refused. A fee of 100,000.00 is
// over the 99,999.00 limit.
void TestBillingCreator::refusals_data()
{
    QTest::addColumn<QStringList>("period");  // year, grade, section entries
    QTest::addColumn<QString>("months");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");

    const QStringList all = {" ALL PERIODS", " ALL GRADES", " ALL SECTIONS"};
    const QStringList set = {Year, "   GRADE 1", "   SECTION 1"};
    QTest::newRow("no year, no grade") << all << "11"
                                       << "0"
                                       << "Please Select a Year Period."
                                       << "Combo1_0";
    QTest::newRow("no grade") << QStringList{Year, " ALL GRADES", " ALL SECTIONS"} << "11"
                              << "0"
                              << "Please Select a Grade."
                              << "Combo1_1";
    QTest::newRow("no section") << QStringList{Year, "   GRADE 3", " ALL SECTIONS"} << "11"
                                << "0"
                                << "Please Select a Section."
                                << "Combo1_2";
    QTest::newRow("0 months") << set << "0"
                              << "0"
                              << "Only NUMERIC values [1 to 12] are allowed here."
                              << "Text2_1";
    QTest::newRow("13 months") << set << "13"
                               << "0"
                               << "Only NUMERIC values [1 to 12] are allowed here."
                               << "Text2_1";
    QTest::newRow("months emptied") << set << ""
                                    << "0"
                                    << "Only NUMERIC values [1 to 12] are allowed here."
                                    << "Text2_1";
    QTest::newRow("fee 100,000") << set << "12"
                                 << "100,000.00"
                                 << "Only NUMERIC values [0 to 99,999.00] are allowed here."
                                 << "Text2_2";
}

// The months and fee are typed before the period is chosen. Choosing sets each list's index
// directly and moves no focus.
void TestBillingCreator::refusals()
{
    QFETCH(QStringList, period);
    QFETCH(QString, months);
    QFETCH(QString, fee);
    QFETCH(QString, message);
    QFETCH(QString, focus);

    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    MainWindow& w = f.open();
    Creator c(f);
    c.open();
    c.type(1, months);
    c.type(2, fee);
    c.choosePeriod(period[0], period[1], period[2]);
    c.create();

    // Exactly one message appears, with the exclamation icon. Focus goes to the widget at fault,
    // nothing is stored, the creator stays open, and the view does not change.
    QCOMPARE(f.dialogs.messages(), QStringList{message});
    QCOMPARE(f.dialogs.calls[0].icon, Dialogs::Icon::Exclamation);
    QCOMPARE(c.focused()->objectName(), focus);
    QCOMPARE(c.bills(Juan), 0);
    QVERIFY(c.frame()->isVisible());
    QVERIFY(ui(w).Option1[0]->isChecked());
}

// The student already has a billing for the same year under another grade and section. Creating
// asks whether to display it, and No leaves everything as it was.
void TestBillingCreator::existingBillingNo()
{
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    f.addBilling(Juan, QDate(2024, 6, 15), 2, 1000, QStringLiteral("YEAR 2024-2025"),
                 QStringLiteral("GRADE 2"), QStringLiteral("SECTION 3"));
    MainWindow& w = f.open();
    Creator c(f);
    // The name is read as the record list shows it, before the creator opens, so the message can
    // be matched exactly. The non-empty check below keeps the match from passing on two empty
    // names.
    const QString shownName = ui(w).DBGrid1->cellText(c.listRow(Juan), 0);
    c.open();
    c.choosePeriod();
    // The scripted dialogs give this answer to the next question asked.
    f.dialogs.queueAnswer(Dialogs::Answer::No);
    c.create();

    QCOMPARE(f.dialogs.calls.size(), 1);
    QCOMPARE(f.dialogs.calls[0].icon, Dialogs::Icon::Question);
    QCOMPARE(f.dialogs.calls[0].buttons, Dialogs::Buttons::YesNo);
    QCOMPARE(f.dialogs.calls[0].text,
             QStringLiteral("Notice!!!\r\n\r\nYEAR 2024-2025\r\n\r\nBilling Record of\r\n\r\n") +
                 shownName + QStringLiteral("\r\n\r\n...already existed. Do you want to Display?"));
    QVERIFY(!shownName.isEmpty());
    QCOMPARE(c.bills(Juan), 2);
    QVERIFY(c.frame()->isVisible());
    QVERIFY(ui(w).Option1[0]->isChecked());
    QVERIFY(!c.bills()->isVisible());
}

// The other student's billing, added first, must not be the one shown. The grid holds the three
// bills and the section of the student whose cell was clicked, and the grade list returns to its
// first entry.
void TestBillingCreator::existingBillingYes()
{
    WindowFixture f;
    f.addStudent(QStringLiteral("000002"), QStringLiteral("ABAD"), QStringLiteral("ANA"),
                 QString());
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    f.addBilling(QStringLiteral("000002"), QDate(2024, 6, 15), 2, 500);
    f.addBilling(Juan, QDate(2024, 6, 15), 3, 1000, QStringLiteral("YEAR 2024-2025"),
                 QStringLiteral("GRADE 2"), QStringLiteral("SECTION 3"));
    MainWindow& w = f.open();
    Creator c(f);
    c.open();
    c.choosePeriod(Year, QStringLiteral("   GRADE 5"), QStringLiteral("   SECTION 1"));
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    c.create();

    // The existing billing is shown, though its grade and section differ from the choice.
    QCOMPARE(c.bills(Juan), 3);
    QVERIFY(ui(w).Option1[1]->isChecked());
    QCOMPARE(c.list(1)->currentIndex(), 0);
    QVERIFY(c.bills()->isVisible());
    QCOMPARE(ui(w).Data2->rowCount(), 3);
    QCOMPARE(ui(w).Data2->value(0, QStringLiteral("GradeName")).toString(),
             QStringLiteral("GRADE 2"));
    QCOMPARE(billingGrid(w).student().IDNo, Juan);
    QCOMPARE(billingGrid(w).student().SectionName, QStringLiteral("SECTION 3"));
}

void TestBillingCreator::cancelAndEscWriteNothing_data()
{
    QTest::addColumn<Qt::Key>("key");  // Qt::Key_unknown: the cancel button is clicked
    QTest::newRow("cancel button") << Qt::Key_unknown;
    QTest::newRow("ESC") << Qt::Key_Escape;
    // For Return, focus is first put on CANCEL, so that Enter presses it.
    QTest::newRow("Enter on the cancel button") << Qt::Key_Return;
}

void TestBillingCreator::cancelAndEscWriteNothing()
{
    QFETCH(Qt::Key, key);
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    MainWindow& w = f.open();
    Creator c(f);
    c.open();
    c.choosePeriod();
    c.type(1, QStringLiteral("2"));
    if (key == Qt::Key_Return)
        c.button(QStringLiteral("Command3_1"))->setFocus(Qt::TabFocusReason);
    if (key == Qt::Key_unknown)
        QTest::mouseClick(c.button(QStringLiteral("Command3_1")), Qt::LeftButton);
    else
        QTest::keyClick(c.focused(), key);

    // Each way closes the creator without a dialog or a bill and gives the record list back. It is
    // enabled and focused on column 2, and both view options are usable again.
    QVERIFY(f.dialogs.calls.isEmpty());
    QCOMPARE(c.bills(Juan), 0);
    QVERIFY(!c.frame()->isVisible());
    QVERIFY(c.records()->isEnabled());
    QCOMPARE(c.focused(), c.records()->view());
    QCOMPARE(c.records()->currentColumn(), 2);
    QVERIFY(ui(w).Option1[0]->isEnabled() && ui(w).Option1[1]->isEnabled());
    QVERIFY(ui(w).Option1[0]->isChecked());
    // The boxes keep what was typed for the next use of the creator.
    QCOMPARE(c.box(1)->text(), QStringLiteral("2"));
}

QTEST_MAIN(TestBillingCreator)
#include "test_billing_creator.moc"
