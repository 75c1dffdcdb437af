/*
 * Drives the main window's record list with real mouse and key events on a database seeded by a
 * fixture, then checks both the stored rows and the state of the widgets. Each test builds its own
 * WindowFixture, seeds students and billing periods, opens the window, and queues the answer the
 * fake dialog object will give before any action that asks a question. The recorded dialog calls
 * let tests compare the exact question text, icon and buttons; one test then shows that same text
 * in a real QtDialogs message box. Helpers in the anonymous namespace count bills, click radio
 * buttons, detect the locked browse controls and count coloured pixels.
 */
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <cmath>

#include "app/main_window.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/qt_dialogs.h"
#include "platform/twips_widget.h"
#include "window_fixture.h"

// The record list's cell buttons: billing creator, show billing, edit, the two deletes, and
// the overlays they open.
class TestBrowseActions : public QObject {
    Q_OBJECT
private slots:
    void deleteStudent_data();
    void deleteStudent();
    void deleteStudentIsAllOrNothing();
    void deletePeriod();
    void deleteOnlyPeriodKeepsTheStudent();
    void showBillingPosition_data();
    void showBillingPosition();
    void showBillingOfAVanishedPeriod();
    void billingCreatorOpensCentred();
    void overlaysKeepTheirStudentWhileTheSearchMoves();
    void editCellOpensThePanelAndTextCellsDoNothing();
    void confirmationsShowOneBreakPerLine_data();
    void confirmationsShowOneBreakPerLine();
    void listsLookDisabledWhileTheBillingIsOpen();
};

namespace {

// Student IDs shared by the seeding helper, the count queries and listRow lookups, so every test
// refers to the same two records.
const QString Reyes = QStringLiteral("000001");
const QString Abad = QStringLiteral("000002");

// REYES with two periods, ABAD with one; the list shows ABAD first.
void addFamily(WindowFixture& f)
{
    // Each addBilling call stores one bill per month of its period, so REYES ends with 3 + 11 = 14
    // bills, ABAD with 2, and the table holds 16 in all.
    f.addStudent(Reyes, "REYES", "MARK", "LIM", "ROSA REYES", "09171112222");
    f.addStudent(Abad, "ABAD", "ANA", "CRUZ", "JUAN ABAD", "09173334444", "FEMALE");
    f.addBilling(Reyes, QDate(2023, 6, 5), 3, 1000, "YEAR 2023-2024", "GRADE 1", "SECTION 2");
    f.addBilling(Reyes, QDate(2024, 6, 5), 11, 1500, "YEAR 2024-2025", "GRADE 2", "SECTION 1");
    f.addBilling(Abad, QDate(2024, 6, 5), 2, 900, "YEAR 2024-2025", "GRADE 2", "SECTION 1");
}

// With an empty year the count covers every period of the student; otherwise only the bills of
// that YearName, which lets a test check that one period went while another stayed.
int billsOf(WindowFixture& f, const QString& idNo, const QString& year = {})
{
    if (year.isEmpty())
        return f.count("SELECT count(*) FROM TableOfBill WHERE IDNo = ?", {idNo});
    return f.count("SELECT count(*) FROM TableOfBill WHERE IDNo = ? AND YearName = ?",
                   {idNo, year});
}

void clickOption(QRadioButton* option)
{
    // The press lands 8 pixels from the left edge at mid-height, where the radio indicator is
    // drawn, so the button's own click handling runs as it would for a user, not just a
    // setChecked.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
}

bool browseLocked(const MainWindow& w)
{
    // True only when all six browse controls are disabled at once; a single one still enabled
    // makes it false, which lets tests check both the locked and the unlocked states.
    return !ui(w).Option1[0]->isEnabled() && !ui(w).Option1[1]->isEnabled() &&
           !ui(w).Command1[0]->isEnabled() && !ui(w).Option3[0]->isEnabled() &&
           !ui(w).Frame2->isEnabled() && !ui(w).DBGrid1->isEnabled();
}

void searchFor(MainWindow& w, const QString& text)
{
    // Clicking first gives the search box focus, so the typed keys reach it and not whichever
    // widget had focus before.
    QTest::mouseClick(ui(w).Text3, Qt::LeftButton);
    QTest::keyClicks(ui(w).Text3, text);
}

// The search box is what a click at its middle reaches, not something stacked over it.
bool searchBoxOnTop(MainWindow& w)
{
    // childAt returns the deepest child under the point, which may be an inner part of the line
    // edit, hence the ancestor check as well as the direct match.
    QWidget* hit = w.childAt(ui(w).Text3->geometry().center());
    return hit == ui(w).Text3 || ui(w).Text3->isAncestorOf(hit);
}

// Pixels of a list's face in its text colours: pure red, and black.
struct Ink {
    // Counts of pixels, not a yes/no, so a failing check can report how much of each colour was
    // found.
    int red = 0;
    int black = 0;
};

Ink inkOf(QComboBox* list)
{
    // grab renders the combo box as it is currently drawn, so a disabled list shows its greyed
    // text here.
    const QImage face = list->grab().toImage();
    Ink ink;
    for (int y = 0; y < face.height(); ++y) {
        for (int x = 0; x < face.width(); ++x) {
            const QColor c = face.pixelColor(x, y);
            // A pixel counts as red only with a strong red channel and weak green and blue; as
            // black only when all three channels are low. Grey text and the background fall into
            // neither count.
            if (c.red() > 200 && c.green() < 60 && c.blue() < 60)
                ++ink.red;
            else if (c.red() < 40 && c.green() < 40 && c.blue() < 40)
                ++ink.black;
        }
    }
    return ink;
}

}  // namespace

void TestBrowseActions::deleteStudent_data()
{
    // Runs the delete once answered Yes and once No, so the same checks prove that No leaves every
    // row in place.
    QTest::addColumn<bool>("yes");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TestBrowseActions::deleteStudent()
{
    QFETCH(bool, yes);
    WindowFixture f;
    addFamily(f);
    MainWindow& w = f.open();
    // The answer has to be queued before the click, because the delete asks its question
    // synchronously inside the click.
    f.dialogs.queueAnswer(yes ? Dialogs::Answer::Yes : Dialogs::Answer::No);
    WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Reyes),
                                   RecordList::DeleteColumn);

    QCOMPARE(f.dialogs.calls.size(), 1);
    const auto& ask = f.dialogs.calls[0];
    // The question mixes "\r\n" and "\n\r" breaks; this test compares the raw text, and
    // confirmationsShowOneBreakPerLine checks how it reads once shown.
    QCOMPARE(ask.text, QString("Do you really want to DELETE ALL\r\nStudent Records (Including "
                               "Billing) of:\r\n\r\n REYES, MARK (LIM)\n\r   Gender: MALE?"));
    QCOMPARE(ask.icon, Dialogs::Icon::Question);
    QCOMPARE(ask.buttons, Dialogs::Buttons::YesNo);

    QCOMPARE(f.count("SELECT count(*) FROM StudentRecord WHERE IDNo = ?", {Reyes}), yes ? 0 : 1);
    // Yes removes all 14 of REYES's bills along with the student, while ABAD's 2 bills are
    // untouched either way.
    QCOMPARE(billsOf(f, Reyes), yes ? 0 : 14);
    QCOMPARE(billsOf(f, Abad), 2);
    QCOMPARE(f.count("SELECT count(*) FROM StudentRecord"), yes ? 1 : 2);
    QCOMPARE(ui(w).Data1->rowCount(), yes ? 1 : 2);
    // After a delete the grid's current column is expected to be 4, on the row now current.
    if (yes)
        QCOMPARE(ui(w).DBGrid1->currentColumn(), 4);
}

void TestBrowseActions::deleteStudentIsAllOrNothing()
{
    WindowFixture f;
    addFamily(f);
    QSqlQuery q(f.db());
    // A SQLite trigger that aborts any delete from StudentRecord, so the student step fails after
    // the bill step has already run.
    QVERIFY(
        q.exec("CREATE TRIGGER KeepStudents BEFORE DELETE ON StudentRecord "
               "BEGIN SELECT RAISE(ABORT, 'students are kept'); END"));
    MainWindow& w = f.open();
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Reyes),
                                   RecordList::DeleteColumn);

    // The student could not go, so the bills deleted before it are back.
    QCOMPARE(billsOf(f, Reyes), 14);
    QCOMPARE(f.count("SELECT count(*) FROM StudentRecord"), 2);
    // Two calls: the Yes/No question, then an exclamation message carrying the database's error
    // text.
    QCOMPARE(f.dialogs.calls.size(), 2);
    QVERIFY(f.dialogs.lastMessage().contains("students are kept"));
    QCOMPARE(f.dialogs.calls[1].icon, Dialogs::Icon::Exclamation);
    // The list still shows both students because nothing was removed.
    QCOMPARE(ui(w).Data1->rowCount(), 2);
}

void TestBrowseActions::deletePeriod()
{
    WindowFixture f;
    addFamily(f);
    MainWindow& w = f.open();
    // The second option switches the list to one row per billing period: 2 for REYES plus 1 for
    // ABAD gives 3 rows.
    clickOption(ui(w).Option1[1]);
    QCOMPARE(ui(w).Data1->rowCount(), 3);
    const int row = WindowFixture::listRow(w, Reyes, "YEAR 2023-2024");
    // ABAD sorts first, so a positive row proves the lookup found a REYES period and not the top
    // row.
    QVERIFY(row > 0);
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    WindowFixture::clickCellButton(ui(w).DBGrid1, row, RecordList::DeleteColumn);

    QCOMPARE(
        f.dialogs.lastMessage(),
        QString("Do you really want to DELETE\r\nthis particular Billing Record of:\r\n\r\n"
                " REYES, MARK (LIM)  -  MALE\n\r Guardian: ROSA REYES\n\r Cell No.: 09171112222"
                "\r\n\r\n YEAR 2023-2024\n\r GRADE 1\n\r SECTION 2?"));
    // Only the chosen period goes: 3 bills of the earlier year removed, the 11 of the later year
    // kept.
    QCOMPARE(billsOf(f, Reyes, "YEAR 2023-2024"), 0);
    QCOMPARE(billsOf(f, Reyes, "YEAR 2024-2025"), 11);
    QCOMPARE(billsOf(f, Abad), 2);
    QCOMPARE(recordList(w).currentRow().IDNo, Reyes);
    // The list stands on the student's remaining period, not on the first row.
    QCOMPARE(ui(w).Data1->rowCount(), 2);
    // The current row must be REYES's remaining period, and it cannot be row 0, which ABAD holds.
    QCOMPARE(ui(w).Data1->currentRow(), WindowFixture::listRow(w, Reyes, "YEAR 2024-2025"));
    QVERIFY(ui(w).Data1->currentRow() > 0);
    QCOMPARE(ui(w).DBGrid1->currentColumn(), 4);
}

void TestBrowseActions::deleteOnlyPeriodKeepsTheStudent()
{
    WindowFixture f;
    addFamily(f);
    MainWindow& w = f.open();
    clickOption(ui(w).Option1[1]);
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Abad),
                                   RecordList::DeleteColumn);
    QCOMPARE(billsOf(f, Abad), 0);
    // With its only period gone ABAD has no row in the billing view (-1), leaving REYES's two
    // periods.
    QCOMPARE(WindowFixture::listRow(w, Abad), -1);
    QCOMPARE(ui(w).Data1->rowCount(), 2);
    clickOption(ui(w).Option1[0]);
    // Back in the student view ABAD is still listed, so deleting a period never removes the
    // student record.
    QVERIFY(WindowFixture::listRow(w, Abad) >= 0);
}

void TestBrowseActions::showBillingPosition_data()
{
    QTest::addColumn<QDate>("firstDue");
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("currentRow");
    // Today is July 15, 2024.
    QTest::newRow("next bill later this year") << QDate(2024, 5, 5) << 5 << 3;
    QTest::newRow("a bill due today") << QDate(2024, 5, 15) << 5 << 2;
    QTest::newRow("every bill past") << QDate(2024, 1, 5) << 3 << 0;
}

void TestBrowseActions::showBillingPosition()
{
    QFETCH(QDate, firstDue);
    QFETCH(int, months);
    QFETCH(int, currentRow);
    WindowFixture f;
    f.addStudent(Reyes, "REYES", "MARK", "LIM", "ROSA REYES", "09171112222");
    f.addBilling(Reyes, firstDue, months, 1000);
    MainWindow& w = f.open();
    clickOption(ui(w).Option1[1]);
    // In the billing view row 0 is the only row, the single period seeded above.
    WindowFixture::clickCellButton(ui(w).DBGrid1, 0, RecordList::BillColumn);

    QVERIFY(ui(w).DBGrid2->isVisible());
    QCOMPARE(ui(w).Data2->rowCount(), months);
    QCOMPARE(ui(w).Data2->currentRow(), currentRow);
    QCOMPARE(ui(w).DBGrid2->caption(), QString("REYES, MARK (LIM)   -   Guardian: ROSA REYES"));
    QCOMPARE(ui(w).DBGrid2->columnCaption(5),
             QString("Schedule to Send\r\na Text Message to\r\n09171112222"));
    QVERIFY(ui(w).Command1[1]->isVisible());
    QVERIFY(ui(w).Command1[2]->isVisible());
    // While the billing grid is open the browse controls are locked and the grid takes keyboard
    // focus.
    QVERIFY(browseLocked(w));
    QVERIFY(ui(w).DBGrid2->view()->hasFocus());
    QCOMPARE(billingGrid(w).student().IDNo, Reyes);
    // The search box must still be reachable by a click, not covered by the billing grid.
    QVERIFY(searchBoxOnTop(w));

    // ESC closes the billing grid and its buttons.
    QTest::keyClick(ui(w).DBGrid2->view(), Qt::Key_Escape);
    QVERIFY(!ui(w).DBGrid2->isVisible());
    QVERIFY(!ui(w).Command1[1]->isVisible());
    QVERIFY(!ui(w).Command1[2]->isVisible());
    QVERIFY(f.dialogs.calls.isEmpty());
}

void TestBrowseActions::showBillingOfAVanishedPeriod()
{
    WindowFixture f;
    addFamily(f);
    MainWindow& w = f.open();
    clickOption(ui(w).Option1[1]);
    const int row = WindowFixture::listRow(w, Reyes, "YEAR 2024-2025");
    QSqlQuery q(f.db());
    QVERIFY(
        q.exec("DELETE FROM TableOfBill WHERE YearName = 'YEAR 2024-2025' AND IDNo = '000001'"));
    WindowFixture::clickCellButton(ui(w).DBGrid1, row, RecordList::BillColumn);

    // The click falls back to the student view instead of opening an empty grid or the creator.
    QVERIFY(ui(w).Option1[0]->isChecked());
    QVERIFY(!ui(w).DBGrid2->isVisible());
    QVERIFY(!ui(w).Frame3->isVisible());
    QVERIFY(!browseLocked(w));
    QCOMPARE(ui(w).Data1->rowCount(), 2);  // the student view, rebuilt
    QCOMPARE(ui(w).DBGrid1->columnCaption(0),
             QString(" List of Recorded STUDENTS\r\n   Name and Gender"));
    // With the student view rebuilt, the frame sits directly below the first option again.
    QCOMPARE(twips::top(ui(w).Frame2), twips::bottom(ui(w).Option1[0]));
}

void TestBrowseActions::billingCreatorOpensCentred()
{
    WindowFixture f;
    addFamily(f);
    MainWindow& w = f.open();
    clickOption(ui(w).Option1[1]);
    ui(w).Combo1[0]->setFocus();
    // One step down picks a year in the billing view's list, so the grade list is enabled when the
    // creator opens.
    QTest::keyClick(ui(w).Combo1[0], Qt::Key_Down);  // a year period chosen in the billing view
    clickOption(ui(w).Option1[0]);
    WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Reyes),
                                   RecordList::BillColumn);

    QVERIFY(ui(w).Frame3->isVisible());
    QCOMPARE(ui(w).Frame3->title(), QString("  Billing Creator  "));
    QVERIFY(browseLocked(w));
    QVERIFY(ui(w).Combo1[0]->isEnabled());
    QVERIFY(ui(w).Combo1[1]->isEnabled());  // the year period is set
    QVERIFY(!ui(w).Combo1[2]->isEnabled());
    QVERIFY(ui(w).Combo1[0]->hasFocus());
    // Rounds to whole twips, then halves with integer division: 4001 twips becomes 2000.
    const auto half = [](double v) { return static_cast<qint64>(std::nearbyint(v)) / 2; };
    const double width = twips::width(ui(w).Option1[0]);
    const double height = twips::bottom(ui(w).Command3[1]) + look::Margin;
    QCOMPARE(twips::width(ui(w).Frame3), width);
    QCOMPARE(twips::height(ui(w).Frame3), height);
    QCOMPARE(twips::left(ui(w).Frame3),
             twips::left(ui(w).DBGrid1) + half(twips::width(ui(w).DBGrid1)) - half(width));
    QCOMPARE(twips::top(ui(w).Frame3),
             twips::top(ui(w).DBGrid1) + half(twips::height(ui(w).DBGrid1)) - half(height + 1000));
    QCOMPARE(billingCreator(w).student().IDNo, Reyes);

    // ESC cancels the creator and makes no bill.
    QTest::keyClick(ui(w).Combo1[0], Qt::Key_Escape);
    QVERIFY(!ui(w).Frame3->isVisible());
    QVERIFY(ui(w).Option1[0]->isEnabled());
    // Still 14 + 2 bills, so cancelling created none.
    QCOMPARE(f.count("SELECT count(*) FROM TableOfBill"), 16);
}

void TestBrowseActions::overlaysKeepTheirStudentWhileTheSearchMoves()
{
    WindowFixture f;
    addFamily(f);
    MainWindow& w = f.open();

    // The billing creator, opened for REYES; the search moves the list to ABAD.
    WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Reyes),
                                   RecordList::BillColumn);
    QVERIFY(searchBoxOnTop(w));
    searchFor(w, "abad");
    // Typing in the search box moves the list's current row to ABAD while the creator stays open
    // for REYES.
    QCOMPARE(ui(w).Data1->value("IDNo").toString(), Abad);
    QCOMPARE(billingCreator(w).student().IDNo, Reyes);
    QVERIFY(ui(w).Frame3->isVisible());
    // ESC pressed in the search box closes the open overlay too, not only a key pressed inside the
    // overlay.
    QTest::keyClick(ui(w).Text3, Qt::Key_Escape);
    QVERIFY(!ui(w).Frame3->isVisible());

    // The billing grid, opened for REYES's current period.
    clickOption(ui(w).Option1[1]);
    WindowFixture::clickCellButton(
        ui(w).DBGrid1, WindowFixture::listRow(w, Reyes, "YEAR 2024-2025"), RecordList::BillColumn);
    QVERIFY(ui(w).DBGrid2->isVisible());
    searchFor(w, "abad");
    QCOMPARE(ui(w).Data1->value("IDNo").toString(), Abad);
    QCOMPARE(billingGrid(w).student().IDNo, Reyes);
    QCOMPARE(billingGrid(w).student().YearName, QString("YEAR 2024-2025"));
    QVERIFY(ui(w).DBGrid2->isVisible());
    // The grid still holds REYES's 11 bills of the later year; every row is checked so no ABAD
    // bill slipped in after the search moved.
    QCOMPARE(ui(w).Data2->rowCount(), 11);
    for (int r = 0; r < ui(w).Data2->rowCount(); ++r)
        QCOMPARE(ui(w).Data2->value(r, "IDNo").toString(), Reyes);
    QTest::keyClick(ui(w).Text3, Qt::Key_Escape);
    QVERIFY(!ui(w).DBGrid2->isVisible());
}

void TestBrowseActions::editCellOpensThePanelAndTextCellsDoNothing()
{
    WindowFixture f;
    addFamily(f);
    MainWindow& w = f.open();
    for (int column : {0, 1}) {
        // Columns 0 and 1 are text cells; calling the slot directly shows that they lock nothing,
        // open no overlay and ask nothing.
        w.recordListButtonClicked(column);
        QVERIFY(!browseLocked(w));
        QVERIFY(!ui(w).Frame1->isVisible() && !ui(w).Frame3->isVisible() &&
                !ui(w).DBGrid2->isVisible());
    }
    QVERIFY(f.dialogs.calls.isEmpty());

    WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Reyes),
                                   RecordList::EditColumn);
    QVERIFY(ui(w).Frame1->isVisible());
    // The edit panel is filled from the clicked row, starting with the surname.
    QCOMPARE(ui(w).Text1[0]->text(), QString("REYES"));
    QCOMPARE(studentPanel(w).student().IDNo, Reyes);
}

void TestBrowseActions::confirmationsShowOneBreakPerLine_data()
{
    QTest::addColumn<bool>("billingView");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("delete the student")
        << false
        << QStringList{"Do you really want to DELETE ALL",
                       "Student Records (Including Billing) of:", "", " REYES, MARK (LIM)",
                       "   Gender: MALE?"};
    QTest::newRow("delete the period") << true
                                       << QStringList{"Do you really want to DELETE",
                                                      "this particular Billing Record of:",
                                                      "",
                                                      " REYES, MARK (LIM)  -  MALE",
                                                      " Guardian: ROSA REYES",
                                                      " Cell No.: 09171112222",
                                                      "",
                                                      " YEAR 2023-2024",
                                                      " GRADE 1",
                                                      " SECTION 2?"};
}

// The question as the cashier reads it in the real message box: each line of the row's cells on
// a line of its own, with no empty line between them.
void TestBrowseActions::confirmationsShowOneBreakPerLine()
{
    QFETCH(bool, billingView);
    QFETCH(QStringList, lines);
    WindowFixture f;
    addFamily(f);
    MainWindow& w = f.open();
    if (billingView)
        clickOption(ui(w).Option1[1]);
    // No is queued so the question is recorded without deleting anything.
    f.dialogs.queueAnswer(Dialogs::Answer::No);
    WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Reyes),
                                   RecordList::DeleteColumn);
    QCOMPARE(f.dialogs.calls.size(), 1);
    const QString question = f.dialogs.calls[0].text;

    QtDialogs boxes(&w);
    QString shown;
    // The zero-delay timer fires once the modal box's own event loop is running; it reads the
    // box's text and presses No so message returns.
    QTimer::singleShot(0, &w, [&shown] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        shown = box->text();
        box->button(QMessageBox::No)->click();
    });
    const Dialogs::Answer answer =
        boxes.message(question, Dialogs::Icon::Question, Dialogs::Buttons::YesNo);
    QCOMPARE(answer, Dialogs::Answer::No);
    // Splitting the shown text on newline characters must give exactly the expected lines, so a
    // "\r\n" or "\n\r" pair must not leave an empty line between them.
    QCOMPARE(shown.split(QLatin1Char('\n')), lines);
    // The real box answered No as well, so all 14 of REYES's bills remain.
    QCOMPARE(billsOf(f, Reyes), 14);
}

void TestBrowseActions::listsLookDisabledWhileTheBillingIsOpen()
{
    WindowFixture f;
    addFamily(f);
    MainWindow& w = f.open();
    clickOption(ui(w).Option1[1]);
    // The year items carry leading spaces, so the lookup uses the same text the list shows.
    ui(w).Combo1[0]->setCurrentIndex(ui(w).Combo1[0]->findText("   YEAR 2024-2025"));
    QComboBox* year = ui(w).Combo1[0];
    QComboBox* grade = ui(w).Combo1[1];
    QVERIFY(year->isEnabled() && grade->isEnabled());
    // Enabled, the year list draws black text and the grade list red text.
    QVERIFY(inkOf(year).black > 0);
    QCOMPARE(inkOf(year).red, 0);
    QVERIFY(inkOf(grade).red > 0);

    WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Reyes),
                                   RecordList::BillColumn);
    QVERIFY(ui(w).DBGrid2->isVisible());
    // Locked, the lists are greyed like the gender filter beside them: neither red nor black.
    for (QComboBox* list : ui(w).Combo1) {
        QVERIFY(!list->isEnabled());
        const Ink ink = inkOf(list);
        // On failure the message names the list and both pixel counts.
        QVERIFY2(ink.red == 0 && ink.black == 0, qPrintable(QStringLiteral("%1: %2 red, %3 black")
                                                                .arg(list->objectName())
                                                                .arg(ink.red)
                                                                .arg(ink.black)));
    }

    QTest::keyClick(ui(w).DBGrid2->view(), Qt::Key_Escape);
    // ESC on the grid unlocks the lists, and both colours come back.
    QVERIFY(year->isEnabled() && grade->isEnabled());
    QVERIFY(inkOf(year).black > 0);
    QVERIFY(inkOf(grade).red > 0);
}

QTEST_MAIN(TestBrowseActions)
#include "test_browse_actions.moc"
