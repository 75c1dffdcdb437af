/*
 * Drives a MainWindow opened by a WindowFixture through simulated mouse and key input, then checks
 * the record list it shows: which student numbers Data1 holds and in what order, DBGrid1's caption
 * and cell texts, the left column's geometry in twips, and the state of the three Combo1 filter
 * lists. Most tests seed the fixture's database with addStudent, addBilling or direct SQL before
 * open(). They then switch views with Option1, filter by gender with Option3, step the lists and
 * type into Text3. The helpers read Data1 row by row, so each check sees whatever rows the current
 * view and filters have left.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

#include "app/main_window.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/look.h"
#include "platform/twips_widget.h"
#include "window_fixture.h"

// The record list as the view options, the gender filter, the filter lists and the search
// box make it.
class TestBrowseWindow : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs these private slots as separate test cases in the order they are declared here,
    // not the order of their definitions below.
    void emptyDatabaseInBothViews();
    void countAndGenderFilter();
    void billingViewCollapsesMonthsIntoPeriods();
    void leftColumnLayoutPerView();
    void clickingTheChosenViewKeepsIt();
    void filterListsCascade();
    void listsInTheStudentViewDoNotFilter();
    void searchMovesTheCurrentRow();
    void aSearchRightAfterAViewChangeFindsWhatTheWholeListWould();
    void apostrophesInNames();
    void aNullFieldEmptiesItsCells();
};

namespace {

// Returns the IDNo of every row Data1 holds, top to bottom, so the result also shows the list's
// sort order; a list with no rows gives an empty QStringList.
QStringList listedIds(const MainWindow& w)
{
    QStringList ids;
    for (int r = 0; r < ui(w).Data1->rowCount(); ++r)
        ids << ui(w).Data1->value(r, QStringLiteral("IDNo")).toString();
    return ids;
}

// Uses the value overload without a row, so it reads the current row; the tests use it to see
// where a search or a rebuild left the cursor.
QString currentId(const MainWindow& w)
{
    return ui(w).Data1->value(QStringLiteral("IDNo")).toString();
}

// Clicks an option button on its round mark, as a user would.
void clickOption(QRadioButton* option)
{
    // The point is in widget coordinates: 8 pixels in from the left edge and halfway down, with no
    // keyboard modifiers.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
}

// Moves a list one entry down or up with the keyboard.
void stepList(QComboBox* list, Qt::Key key)
{
    // Focus goes to the list first, as it would for a user who reaches the list before pressing
    // the key.
    list->setFocus();
    QTest::keyClick(list, key);
}

// Builds the padding the window puts in front of its grid caption: one space for every 100 twips
// of Text3's width, truncated. For example, a box 2450 twips wide gives 24 spaces.
QString blanksFor(const MainWindow& w)
{
    return QString(static_cast<int>(twips::width(ui(w).Text3) / 100), QLatin1Char(' '));
}

}  // namespace

void TestBrowseWindow::emptyDatabaseInBothViews()
{
    WindowFixture f;
    MainWindow& w = f.open();
    // The width must be at least 100 twips, so the padding has at least one space and the caption
    // comparisons below really check it.
    QVERIFY(twips::width(ui(w).Text3) >= 100);
    const QString none = blanksFor(w) + "No Record is Found using the Current Filter...";
    QCOMPARE(ui(w).DBGrid1->caption(), none);
    QCOMPARE(ui(w).DBGrid1->columnCaption(0),
             QString(" List of Recorded STUDENTS\r\n   Name and Gender"));
    QCOMPARE(ui(w).DBGrid1->columnCaption(1),
             QString(" List of Recorded GUARDIANS\r\n   Name and Cell No."));

    // With an empty database the billing view also has no rows and the same caption, but both
    // column headings change.
    clickOption(ui(w).Option1[1]);
    QVERIFY(ui(w).Option1[1]->isChecked());
    QCOMPARE(ui(w).Data1->rowCount(), 0);
    QCOMPARE(ui(w).DBGrid1->caption(), none);
    QCOMPARE(ui(w).DBGrid1->columnCaption(0),
             QString(" STUDENT Information\r\n Name, Guardian and Cell No."));
    QCOMPARE(ui(w).DBGrid1->columnCaption(1),
             QString(" BILLING Information\r\n Year Period, Grade and Section"));
}

void TestBrowseWindow::countAndGenderFilter()
{
    WindowFixture f;
    f.addStudent("000001", "CRUZ", "BEN", "A", "P1", "09170000001", "MALE");
    f.addStudent("000002", "ABAD", "ANA", "B", "P2", "09170000002", "FEMALE");
    f.addStudent("000003", "BATO", "CARL", "C", "P3", "09170000003", "MALE");
    f.addStudent("000004", "abad", "ana", "a", "P4", "09170000004", "FEMALE");
    f.addStudent("000005", "DIAZ", "DAN", "D", "P5", "09170000005", "MALE");
    MainWindow& w = f.open();

    // The caption counts rows: five students give "Found 5".
    QCOMPARE(ui(w).DBGrid1->caption(), blanksFor(w) + "Found 5 Record(s) in the Database...");
    // Names in order without regard to case.
    QCOMPARE(listedIds(w), QStringList({"000004", "000002", "000003", "000001", "000005"}));
    // Grid cells separate their lines with "\n\r", while the column captions above use "\r\n".
    QCOMPARE(ui(w).DBGrid1->cellText(0, 0), QString(" abad, ana (a)\n\r   Gender: FEMALE"));

    clickOption(ui(w).Option3[2]);
    QCOMPARE(listedIds(w), QStringList({"000004", "000002"}));
    QCOMPARE(ui(w).DBGrid1->caption(), blanksFor(w) + "Found 2 Record(s) in the Database...");
    clickOption(ui(w).Option3[1]);
    QCOMPARE(listedIds(w), QStringList({"000003", "000001", "000005"}));

    // The gender filter applies to the billing view as well.
    f.addBilling("000001", QDate(2024, 6, 5), 2, 1000);
    f.addBilling("000002", QDate(2024, 6, 5), 2, 1000);
    clickOption(ui(w).Option1[1]);
    QCOMPARE(listedIds(w), QStringList({"000001"}));
    clickOption(ui(w).Option3[0]);
    // ABAD comes before CRUZ here too, so billing rows are also ordered by name.
    QCOMPARE(listedIds(w), QStringList({"000002", "000001"}));
    QCOMPARE(ui(w).DBGrid1->caption(), blanksFor(w) + "Found 2 Record(s) in the Database...");
}

void TestBrowseWindow::billingViewCollapsesMonthsIntoPeriods()
{
    WindowFixture f;
    f.addStudent("000001", "REYES", "MARK", "LIM", "ROSA REYES", "09171112222");
    f.addStudent("000002", "ABAD", "NOEL", "M");  // no bills
    f.addBilling("000001", QDate(2024, 6, 5), 11, 1500, "YEAR 2024-2025", "GRADE 2", "SECTION 1");
    f.addBilling("000001", QDate(2023, 6, 5), 3, 1000, "YEAR 2023-2024", "GRADE 1", "SECTION 2");
    MainWindow& w = f.open();
    QCOMPARE(listedIds(w), QStringList({"000002", "000001"}));

    clickOption(ui(w).Option1[1]);
    QCOMPARE(listedIds(w), QStringList({"000001", "000001"}));
    QCOMPARE(ui(w).DBGrid1->cellText(0, 1), QString(" YEAR 2023-2024\n\r GRADE 1\n\r SECTION 2"));
    QCOMPARE(ui(w).DBGrid1->cellText(1, 1), QString(" YEAR 2024-2025\n\r GRADE 2\n\r SECTION 1"));
    QCOMPARE(
        ui(w).DBGrid1->cellText(1, 0),
        QString(" REYES, MARK (LIM)  -  MALE\n\r Guardian: ROSA REYES\n\r Cell No.: 09171112222"));
    // Column 2 holds button text that gives the year range without its "YEAR " prefix.
    QCOMPARE(ui(w).DBGrid1->cellText(1, 2), QString("<SHOW>\n\r2024-2025\n\rBILLING"));
    QCOMPARE(ui(w).Data1->value(1, "YearName").toString(), QString("YEAR 2024-2025"));
    // The caption counts the two period rows, not the one distinct student.
    QCOMPARE(ui(w).DBGrid1->caption(), blanksFor(w) + "Found 2 Record(s) in the Database...");
    // Every rebuild starts on the first row with the list enabled.
    QCOMPARE(ui(w).Data1->currentRow(), 0);
    QVERIFY(ui(w).DBGrid1->isEnabled());
}

void TestBrowseWindow::leftColumnLayoutPerView()
{
    WindowFixture f;
    MainWindow& w = f.open();
    // The spacing constants are copied into doubles so that the sums below are compared against
    // the twips:: results as doubles.
    const double m = look::Margin, gap = look::Gap;
    const double option0Bottom = twips::bottom(ui(w).Option1[0]);

    // Student view (the first activation laid it out).
    QCOMPARE(twips::left(ui(w).Frame2), m + 270);
    QCOMPARE(twips::top(ui(w).Frame2), option0Bottom);
    QVERIFY(!ui(w).Frame3->isVisible());
    QCOMPARE(twips::left(ui(w).Option1[1]), m);
    // In the student view Option1[1] sits below Frame2, a gap plus 120 twips lower, and the sender
    // switch comes one margin and one gap below that.
    QCOMPARE(twips::top(ui(w).Option1[1]), twips::bottom(ui(w).Frame2) + gap + 120);
    QCOMPARE(twips::left(senderSwitch(w)), m);
    QCOMPARE(twips::top(senderSwitch(w)), twips::bottom(ui(w).Option1[1]) + m + gap);
    QCOMPARE(twips::width(senderSwitch(w)), twips::width(ui(w).Option1[0]));

    clickOption(ui(w).Option1[1]);
    QCOMPARE(twips::top(ui(w).Option1[1]), option0Bottom);
    QCOMPARE(twips::left(ui(w).Frame2), m + 270);
    QCOMPARE(twips::top(ui(w).Frame2), twips::bottom(ui(w).Option1[1]));
    QVERIFY(ui(w).Frame3->isVisible());
    QCOMPARE(ui(w).Frame3->title(), QString("  FILTER Selection  "));
    QCOMPARE(twips::left(ui(w).Frame3), m);
    QCOMPARE(twips::top(ui(w).Frame3), twips::bottom(ui(w).Frame2) + m);
    QCOMPARE(twips::width(ui(w).Frame3), twips::width(ui(w).Option1[0]));
    // Frame3's height is the bottom of Combo1[2] plus one margin, so the frame ends a margin below
    // its last list.
    QCOMPARE(twips::height(ui(w).Frame3), twips::bottom(ui(w).Combo1[2]) + m);
    // The sender switch follows whichever block comes last: Frame3 in the billing view, Option1[1]
    // in the student view.
    QCOMPARE(twips::top(senderSwitch(w)), twips::bottom(ui(w).Frame3) + m + gap);

    clickOption(ui(w).Option1[0]);
    QVERIFY(!ui(w).Frame3->isVisible());
    QCOMPARE(twips::top(ui(w).Frame2), option0Bottom);
    QCOMPARE(twips::top(ui(w).Option1[1]), twips::bottom(ui(w).Frame2) + gap + 120);
    // Leaving the billing view hides Frame3 and also disables each of its lists.
    for (QComboBox* list : ui(w).Combo1)
        QVERIFY(!list->isEnabled());
}

void TestBrowseWindow::filterListsCascade()
{
    WindowFixture f;
    f.addStudent("000001", "ABAD", "ANA", "A");
    f.addStudent("000002", "BATO", "BEN", "B");
    f.addBilling("000001", QDate(2024, 6, 5), 2, 1000, "YEAR 2024-2025", "GRADE 1", "SECTION 1");
    f.addBilling("000002", QDate(2024, 6, 5), 2, 1000, "YEAR 2024-2025", "GRADE 2", "SECTION 1");
    f.addBilling("000002", QDate(2023, 6, 5), 2, 1000, "YEAR 2023-2024", "GRADE 1", "SECTION 1");
    MainWindow& w = f.open();
    // The tests use Combo1 indices 0, 1 and 2 for year, grade and section.
    QComboBox* year = ui(w).Combo1[0];
    QComboBox* grade = ui(w).Combo1[1];
    QComboBox* section = ui(w).Combo1[2];
    clickOption(ui(w).Option1[1]);
    // There are three billing rows: one for 000001 and two for 000002. Only the year list starts
    // enabled; a lower list waits until the list above it has a chosen value.
    QCOMPARE(ui(w).Data1->rowCount(), 3);
    QVERIFY(year->isEnabled());
    QVERIFY(!grade->isEnabled());
    QVERIFY(!section->isEnabled());

    stepList(year, Qt::Key_Down);  // YEAR 2024-2025
    // Index 0 is the entry for all values and shows red text; a real choice turns black. Choosing
    // a year enables the grade list, which stays on its red first entry.
    QCOMPARE(year->currentIndex(), 1);
    QCOMPARE(look::listTextColour(year), look::Black);
    QVERIFY(grade->isEnabled());
    QCOMPARE(grade->currentIndex(), 0);
    QCOMPARE(look::listTextColour(grade), look::Red);
    QVERIFY(!section->isEnabled());
    // The year 2024-2025 keeps one bill for each student.
    QCOMPARE(listedIds(w), QStringList({"000001", "000002"}));

    stepList(grade, Qt::Key_Down);  // GRADE 1
    QCOMPARE(grade->currentText().trimmed(), QString("GRADE 1"));
    QCOMPARE(look::listTextColour(grade), look::Black);
    QVERIFY(section->isEnabled());
    QCOMPARE(look::listTextColour(section), look::Red);
    // GRADE 1 within 2024-2025 leaves only 000001's bill and enables the section list.
    QCOMPARE(listedIds(w), QStringList({"000001"}));
    stepList(section, Qt::Key_Down);
    QCOMPARE(look::listTextColour(section), look::Black);
    QCOMPARE(section->currentText().trimmed(), QString("SECTION 1"));
    QCOMPARE(listedIds(w), QStringList({"000001"}));

    // Another year period keeps the grade and the section.
    stepList(year, Qt::Key_Down);  // YEAR 2023-2024
    // The grade and section stay at index 1. Their texts, GRADE 1 and SECTION 1, match 000002's
    // older bill, so exactly that row remains.
    QCOMPARE(grade->currentIndex(), 1);
    QCOMPARE(section->currentIndex(), 1);
    QVERIFY(section->isEnabled());
    QCOMPARE(listedIds(w), QStringList({"000002"}));
    // YearName on the remaining row shows that it comes from the older period.
    QCOMPARE(ui(w).Data1->value(0, "YearName").toString(), QString("YEAR 2023-2024"));

    // Back to all periods: both lower lists go back to their first entry, red and disabled.
    stepList(year, Qt::Key_Home);
    QCOMPARE(year->currentIndex(), 0);
    for (QComboBox* list : ui(w).Combo1)
        QCOMPARE(look::listTextColour(list), look::Red);
    QCOMPARE(grade->currentIndex(), 0);
    QCOMPARE(section->currentIndex(), 0);
    QVERIFY(!grade->isEnabled());
    QVERIFY(!section->isEnabled());
    QCOMPARE(ui(w).Data1->rowCount(), 3);

    // The grade back to all grades resets the section.
    stepList(year, Qt::Key_Down);
    stepList(grade, Qt::Key_Down);
    stepList(section, Qt::Key_Down);
    // Key_Up takes the grade list from GRADE 1 back to its first entry.
    stepList(grade, Qt::Key_Up);
    QCOMPARE(section->currentIndex(), 0);
    QVERIFY(!section->isEnabled());
    QCOMPARE(look::listTextColour(section), look::Red);
    // With the grade on all grades, only the year filter applies, and both 2024-2025 bills return.
    QCOMPARE(listedIds(w), QStringList({"000001", "000002"}));
}

void TestBrowseWindow::listsInTheStudentViewDoNotFilter()
{
    WindowFixture f;
    f.addStudent("000001", "ABAD", "ANA", "A");
    f.addBilling("000001", QDate(2024, 6, 5), 2, 1000, "YEAR 2023-2024");
    MainWindow& w = f.open();
    // The year period chosen in the billing view stays its filter across the student view.
    clickOption(ui(w).Option1[1]);
    // The only bill names YEAR 2023-2024, but the list's first real entry is 2024-2025, so the
    // filter leaves no rows.
    stepList(ui(w).Combo1[0], Qt::Key_Down);  // YEAR 2024-2025: nothing billed then
    QCOMPARE(ui(w).Data1->rowCount(), 0);
    clickOption(ui(w).Option1[0]);
    QCOMPARE(listedIds(w), QStringList({"000001"}));
    QVERIFY(!ui(w).Combo1[0]->isEnabled());
    clickOption(ui(w).Option1[1]);
    QCOMPARE(ui(w).Combo1[0]->currentIndex(), 1);
    QVERIFY(ui(w).Combo1[1]->isEnabled());
    QCOMPARE(ui(w).Data1->rowCount(), 0);
}

void TestBrowseWindow::searchMovesTheCurrentRow()
{
    WindowFixture f;
    f.addStudent("000001", "ABAD", "JOSE", "A", "ROSE ABAD");
    f.addStudent("000002", "BATO", "PEDRO", "B", "DIANA BATO");  // ANA in the guardian's name
    f.addStudent("000003", "CRUZ", "ANA", "C", "LITO CRUZ");
    MainWindow& w = f.open();
    QLineEdit* box = ui(w).Text3;
    QCOMPARE(box->text(), QString("<Search Here>"));
    ui(w).Data1->setCurrentRow(2);

    // Clicking the box clears the placeholder and turns the box yellow.
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->text(), QString());
    QCOMPARE(look::background(box), look::Yellow);
    // The empty search text is in every row.
    QCOMPARE(currentId(w), QString("000001"));

    QTest::keyClicks(box, "ana");
    // Matching ignores case and covers the guardian text: DIANA in 000002's row is the first match
    // from the top, ahead of CRUZ, ANA. The search moves the cursor but never removes rows.
    QCOMPARE(currentId(w), QString("000002"));
    QCOMPARE(ui(w).Data1->rowCount(), 3);
    // Key clicks append, so the box now holds "ana (c". This matches only the formatted cell text
    // of CRUZ, ANA (C), so the search runs over what the cells show.
    QTest::keyClicks(box, " (c");  // in the first cell of CRUZ, ANA (C)
    QCOMPARE(currentId(w), QString("000003"));
    // No row contains "ana (czzz", and the cursor stays on the last match.
    QTest::keyClicks(box, "zzz");
    QCOMPARE(currentId(w), QString("000003"));

    // Moving focus away brings back the placeholder and the white background, and leaves the
    // cursor and the rows alone.
    ui(w).DBGrid1->setFocus();
    QCOMPARE(box->text(), QString("<Search Here>"));
    QCOMPARE(look::background(box), look::White);
    QCOMPARE(currentId(w), QString("000003"));
    QCOMPARE(ui(w).Data1->rowCount(), 3);
}

// A list longer than its first screen: the search typed before the rest has loaded moves to
// the row the whole list would, loading only when a row may lie in the rest.
void TestBrowseWindow::aSearchRightAfterAViewChangeFindsWhatTheWholeListWould()
{
    WindowFixture f;
    {
        QSqlDatabase db = f.db();
        db.transaction();
        QSqlQuery q(db);
        q.prepare(
            "INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, ParentName, "
            "ContactNo, Gender) VALUES(?, ?, 'ANA', 'A', 'PARENT', '0917', 'MALE')");
        // The 600 rows are inserted in one transaction. Last names NAME 0000 to NAME 0599 sort in
        // the same order as the IDs.
        for (int i = 0; i < 600; ++i) {
            // Pads to six digits: 42 becomes "000042".
            q.addBindValue(QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("NAME %1").arg(i, 4, 10, QLatin1Char('0')));
            QVERIFY(q.exec());
        }
        QVERIFY(db.commit());
    }
    MainWindow& w = f.open();
    struct Case {
        const char* typed;
        const char* found;  // the student number of the row the last keystroke leaves
        bool loads;         // whether the rest of the list had to be loaded to know
    };
    const Case cases[] = {
        {"name 0003", "000003", false},  // among the first rows
        {"name 0598", "000598", true},   // only in the rest
        // In no row of the file: the row found by "name 0" stays.
        {"name 06", "000000", false},
    };
    for (const Case& c : cases) {
        // Switching to the billing view and back rebuilds the student list, so every case starts
        // with the list still loading.
        clickOption(ui(w).Option1[1]);
        clickOption(ui(w).Option1[0]);
        QVERIFY(ui(w).Data1->isLoading());
        QTest::mouseClick(ui(w).Text3, Qt::LeftButton);
        QTest::keyClicks(ui(w).Text3, c.typed);
        QCOMPARE(currentId(w), QString(c.found));
        // The list stays loading only when a match among the first rows settles the search, while
        // rowCount reports all 600 rows either way.
        QCOMPARE(ui(w).Data1->isLoading(), !c.loads);
        QCOMPARE(ui(w).Data1->rowCount(), 600);
        // Moving focus resets the search box before the next case.
        ui(w).DBGrid1->setFocus();
    }
}

void TestBrowseWindow::apostrophesInNames()
{
    WindowFixture f;
    f.addStudent("000001", "O`BRIEN", "PAT", "LEE", "KATE O`BRIEN");   // as the entry stores it
    f.addStudent("000002", "O'NEIL", "SEAN", "D'CRUZ", "MAE O'NEIL");  // written to the file as is
    f.addStudent("000003", "ABAD", "ANA", "A");
    f.addBilling("000002", QDate(2024, 6, 5), 2, 1000, "YEAR 2024-2025");
    MainWindow& w = f.open();
    // The apostrophe sorts before the backtick.
    QCOMPARE(listedIds(w), QStringList({"000003", "000002", "000001"}));
    // The straight apostrophe is shown as it is stored.
    QCOMPARE(ui(w).DBGrid1->cellText(1, 0), QString(" O'NEIL, SEAN (D'CRUZ)\n\r   Gender: MALE"));

    // The typed apostrophe is searched for as the backtick that the entry stores.
    QTest::mouseClick(ui(w).Text3, Qt::LeftButton);
    QTest::keyClicks(ui(w).Text3, "o'b");
    QCOMPARE(currentId(w), QString("000001"));

    clickOption(ui(w).Option1[1]);
    stepList(ui(w).Combo1[0], Qt::Key_Down);
    // The first real year entry keeps only 000002's bill.
    QCOMPARE(listedIds(w), QStringList({"000002"}));
    QCOMPARE(
        ui(w).DBGrid1->cellText(0, 0),
        QString(
            " O'NEIL, SEAN (D'CRUZ)  -  MALE\n\r Guardian: MAE O'NEIL\n\r Cell No.: 09171234567"));
}

void TestBrowseWindow::aNullFieldEmptiesItsCells()
{
    WindowFixture f;
    f.addStudent("000001", "ABAD", "ANA", "A", "LINA ABAD");
    f.addStudent("000002", "NULLMID", "NINA", "X", "NORA ZED");
    f.addBilling("000002", QDate(2024, 6, 5), 2, 1000);
    QSqlQuery q(f.db());
    // Direct SQL sets to NULL fields that the helpers filled, after the rows exist.
    QVERIFY(q.exec("UPDATE StudentRecord SET MiddleName = NULL WHERE IDNo = '000002'"));
    QVERIFY(q.exec("UPDATE TableOfBill SET GradeName = NULL WHERE IDNo = '000002'"));
    MainWindow& w = f.open();
    QCOMPARE(listedIds(w), QStringList({"000001", "000002"}));
    const QAbstractItemModel* cells = ui(w).DBGrid1->view()->model();
    // A null middle name empties the whole student cell, not just its middle-name part.
    QCOMPARE(cells->index(1, 0).data().toString(), QString());
    QCOMPARE(cells->index(1, 1).data().toString(), QString(" NORA ZED\n   Cell No.: 09171234567"));
    // In the student view, column 2 offers creating a bill.
    QCOMPARE(ui(w).DBGrid1->cellText(1, 2), QString("<CREATE>\n\rNEW\n\rBILLING"));

    // The search finds no text in the empty cell, and finds the guardian in the other.
    QTest::mouseClick(ui(w).Text3, Qt::LeftButton);
    WindowFixture::typeInto(ui(w).Text3, "nullmid");
    // "nullmid" appears only in the cell that was emptied, so no row matches, and the cursor stays
    // on the first row, where the focus click put it.
    QCOMPARE(currentId(w), QString("000001"));
    WindowFixture::typeInto(ui(w).Text3, "nora z");
    QCOMPARE(currentId(w), QString("000002"));
    QCOMPARE(recordList(w).currentRow().DataField1, QString());
    QCOMPARE(recordList(w).currentRow().DataField2,
             QString(" NORA ZED\n\r   Cell No.: 09171234567"));

    // Without a grade the billing view's period text is empty; its buttons still show.
    clickOption(ui(w).Option1[1]);
    QCOMPARE(listedIds(w), QStringList({"000002"}));
    QCOMPARE(cells->index(0, 1).data().toString(), QString());
    QCOMPARE(ui(w).DBGrid1->cellText(0, 4), QString("<DELETE>\n\r2024-2025\n\rBILLING"));
    // The row keeps its YearName while the period text is empty because GradeName is NULL.
    QCOMPARE(recordList(w).currentRow().YearName, QString("YEAR 2024-2025"));
    QCOMPARE(recordList(w).currentRow().DataField2, QString());
}

void TestBrowseWindow::clickingTheChosenViewKeepsIt()
{
    // A click on the view already chosen changes nothing: the view stays chosen, and the
    // record list's billing cell does what that view offers.
    WindowFixture f;
    f.addStudent("000001", "DELA CRUZ", "JUAN", "SANTOS");
    f.addBilling("000001", QDate(2024, 8, 15), 3, 1500);
    MainWindow& w = f.open();
    // Each view is clicked twice in a row; the second click on the checked option must leave it
    // checked and the other option unchecked.
    for (int view : {1, 1, 0, 0}) {
        clickOption(ui(w).Option1[view]);
        QVERIFY(ui(w).Option1[view]->isChecked());
        QVERIFY(!ui(w).Option1[1 - view]->isChecked());
    }
    clickOption(ui(w).Option1[1]);
    // QAbstractButton::click() clicks the chosen option again, this time from code rather than by
    // mouse.
    ui(w).Option1[1]->click();
    // Clicking the bill button in row 0 must switch the commands to BillingGrid mode without
    // requesting any dialog.
    WindowFixture::clickCellButton(ui(w).DBGrid1, 0, RecordList::BillColumn);
    QCOMPARE(commandsOf(w).mode(), commands::Mode::BillingGrid);
    QVERIFY(f.dialogs.calls.isEmpty());
}

QTEST_MAIN(TestBrowseWindow)
#include "test_browse_window.moc"
