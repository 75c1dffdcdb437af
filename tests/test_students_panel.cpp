// The student entry panel and the student save, driven through the real window.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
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
#include "platform/twips_widget.h"
#include "window_fixture.h"

namespace {

// Texts in the order the panel's fields are filled: last, first and middle name, guardian,
// cellphone. They are held as typed, and the panel upper-cases them.
struct Student {
    QString last, first, middle, guardian, phone;
};

// Finds the student panel's widgets by object name through a WindowFixture it holds by reference,
// so the fixture must outlive the Panel. Key presses go to whatever widget has application focus,
// so each helper depends on where the previous step left focus.
class Panel {
public:
    explicit Panel(WindowFixture& f) : f(f) {}

    // Fields are named Text1_0 to Text1_4. By the order register_ types into them and the
    // validation messages, 0 is the last name, 1 first, 2 middle, 3 guardian and 4 cellphone.
    QLineEdit* field(int i) { return f.find<QLineEdit>(QStringLiteral("Text1_%1").arg(i)); }
    QPushButton* button(const char* name) { return f.find<QPushButton>(QLatin1String(name)); }
    QRadioButton* option(const char* name) { return f.find<QRadioButton>(QLatin1String(name)); }
    QGroupBox* frame() { return f.find<QGroupBox>(QStringLiteral("Frame1")); }
    DataGrid* list() { return f.find<DataGrid>(QStringLiteral("DBGrid1")); }
    QWidget* focused() { return QApplication::focusWidget(); }

    void click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Sends the key to the focused widget at the moment of the call, not to a fixed widget.
    void key(Qt::Key k) { QTest::keyClick(focused(), k); }
    void openAdd() { click(button("Command1_0")); }
    // Clicks the edit button drawn in the record list's edit column on the given row, so the row
    // must come from listRow or be known to exist.
    void openEdit(int row) { WindowFixture::clickCellButton(list(), row, RecordList::EditColumn); }

    // Types the given texts into the fields from the last name on, moving on with Enter.
    void type(const QStringList& texts)
    {
        // Relies on Enter moving focus to the next field, so texts land in field order only when
        // focus starts on the right field. After the fifth text, Enter wraps focus back to the
        // last name.
        for (const QString& text : texts) {
            QTest::keyClicks(focused(), text);
            key(Qt::Key_Return);
        }
    }
    // No dialog answer is queued here, so a test that expects a message box must queue one before
    // calling this. Option2_0 is the male option and Option2_1 the female one, as the stored
    // Gender in the tests shows.
    void register_(const Student& s, bool female = false)
    {
        openAdd();
        type({s.last, s.first, s.middle, s.guardian, s.phone});
        click(option(female ? "Option2_1" : "Option2_0"));
        click(button("Command2_0"));
    }
    // A student's stored columns, joined by '|', or empty when there is no such number.
    QString row(const QString& idNo)
    {
        // Reads through the fixture's own connection, so it sees exactly what the window wrote. In
        // SQLite, a NULL in any joined column makes the whole text NULL, which comes back here as
        // an empty string.
        QSqlQuery q(f.db());
        q.prepare(
            QStringLiteral("SELECT LastName || '|' || FirstName || '|' || MiddleName || '|' "
                           "|| ParentName || '|' || ContactNo || '|' || Gender "
                           "FROM StudentRecord WHERE IDNo = ?"));
        q.addBindValue(idNo);
        // Both a failed query and a missing number give an empty string, so an empty result can't
        // tell the two apart.
        return q.exec() && q.next() ? q.value(0).toString() : QString();
    }
    // Counts every row, so it shows whether a refused or cancelled save inserted anything.
    int students() { return f.count(QStringLiteral("SELECT COUNT(*) FROM StudentRecord")); }
    // Row of the record list that shows this student.
    int listRow(const QString& idNo) { return WindowFixture::listRow(f.window(), idNo); }

    WindowFixture& f;
};

// Given in lower case so that the stored upper-case values prove the panel normalises them.
const Student Juan{"dela cruz", "juan", "santos", "maria", "09171234567"};

}  // namespace

// Every slot builds its own WindowFixture and database, so no state carries over from one slot to
// the next.
class StudentsPanelTest : public QObject {
    Q_OBJECT
private slots:
    void registeringStudentsGivesRisingNumbersAndOpensTheBillingCreator();
    void openingInAddModePlacesThePanelAndFocusesTheLastName();
    void leavingAFieldNormalisesIt();
    void cellphoneFieldTakesOnlyDigitsCommaAndFullStop();
    void validationNamesTheFirstProblemAndFocusesIt_data();
    void validationNamesTheFirstProblemAndFocusesIt();
    void enterAndArrowsMoveWithWrap();
    void keyboardAloneRegistersAStudent();
    void tabWalksThePanelBeforeWhatStaysUsableBehindIt_data();
    void tabWalksThePanelBeforeWhatStaysUsableBehindIt();
    void cancelAndEscapeWriteNothing_data();
    void cancelAndEscapeWriteNothing();
    void editKeepsTheNumberAndUpdatesTheFields();
    void editFromTheBillingViewStaysThere();
    void searchWhileEditingDoesNotChangeTheEditedStudent();
    void duplicateNameIsRefusedInAddMode();
    void duplicateNameIsRefusedInEditMode();
    void genderFilterFollowsTheSavedStudent();
    void addModeAfterEditingAFemaleKeepsFemale();
    void limitReachedInsertsNothingAndClosesThePanel();
    void refusedWriteKeepsThePanelOpen();
    void studentDeletedWhileEditedIsNotReportedSaved();
};

void StudentsPanelTest::registeringStudentsGivesRisingNumbersAndOpensTheBillingCreator()
{
    WindowFixture f;
    f.open();
    Panel p(f);
    // On an empty table the first number handed out is 000001. The gender is MALE because
    // Option2_0 is clicked when female is false.
    p.register_(Juan);
    QCOMPARE(f.dialogs.messages(), QStringList());
    QCOMPARE(p.row("000001"), "DELA CRUZ|JUAN|SANTOS|MARIA|09171234567|MALE");
    QVERIFY(!p.frame()->isVisible());
    // The new student is selected and the billing creator is open for them.
    QCOMPARE(recordList(f.window()).currentRow().IDNo, "000001");
    auto* creator = f.find<QGroupBox>(QStringLiteral("Frame3"));
    QVERIFY(creator->isVisible());
    QCOMPARE(creator->title(), "  Billing Creator  ");
    QCOMPARE(billingCreator(f.window()).student().IDNo, "000001");

    // Focus sits in the billing creator after the save, so Escape there closes the creator rather
    // than anything else.
    QTest::keyClick(p.focused(), Qt::Key_Escape);
    QVERIFY(!creator->isVisible());
    // The second registration gets 000002 and moves the billing creator on to that student.
    p.register_({"ocampo", "liza", "reyes", "pedro", "09181112222"}, true);
    QCOMPARE(p.row("000002"), "OCAMPO|LIZA|REYES|PEDRO|09181112222|FEMALE");
    QCOMPARE(billingCreator(f.window()).student().IDNo, "000002");
    QCOMPARE(p.students(), 2);
}

void StudentsPanelTest::openingInAddModePlacesThePanelAndFocusesTheLastName()
{
    WindowFixture f;
    f.open();
    Panel p(f);
    p.openAdd();
    QVERIFY(p.frame()->isVisible());
    QCOMPARE(p.frame()->title(), "    ADD a New Student    ");
    QCOMPARE(p.button("Command2_0")->text(), "SAVE NEW STUDENT");
    QCOMPARE(p.focused(), p.field(0));
    QCOMPARE(look::background(p.field(0)), look::Yellow);
    // While the panel is open, the record list and the add button are disabled, so nothing behind
    // it can start a second edit.
    QVERIFY(!p.list()->isEnabled());
    QVERIFY(!p.button("Command1_0")->isEnabled());

    // Centred across the record list by whole halves, 500 twips above its middle.
    const double width = twips::width(p.field(0)) + 2 * 180;
    const QPushButton* cancel = p.button("Command2_1");
    const double height = twips::top(cancel) + twips::height(cancel) + 180;
    const QRectF grid = twips::geometry(p.list());
    const QRectF panel = twips::geometry(p.frame());
    QCOMPARE(panel.width(), width);
    QCOMPARE(panel.height(), height);
    // Halves are whole numbers, taken after rounding. For example, a grid 9001 twips wide gives
    // 4500, and a panel 4861 wide gives 2430, so the left edge is grid.left + 2070.
    QCOMPARE(panel.left(), grid.left() + qint64(qRound(grid.width())) / 2 - qint64(width) / 2);
    // Adding 1000 before halving lifts the panel 500 twips. With a grid height of 6000 and a panel
    // height of 3000, top = grid.top + 3000 − 2000, so the panel's middle is at 2500 rather than
    // the grid's 3000.
    QCOMPARE(panel.top(),
             grid.top() + qint64(qRound(grid.height())) / 2 - qint64(height + 1000) / 2);
}

void StudentsPanelTest::leavingAFieldNormalisesIt()
{
    WindowFixture f;
    f.open();
    Panel p(f);
    p.openAdd();
    // Leaving each field by Enter normalises it: the text is trimmed and upper-cased, and the
    // apostrophe becomes a backtick. A field of blanks ends up empty.
    p.type({"  o'brien ", "   "});
    QCOMPARE(p.field(0)->text(), "O`BRIEN");
    QCOMPARE(look::background(p.field(0)), look::White);
    QCOMPARE(p.field(1)->text(), "");
    QCOMPARE(p.focused(), p.field(2));
    // These three texts go into fields 2, 3 and 4, because focus was left on field 2.
    p.type({"x", "y", "09171234567"});
    // The answer is queued before the click because the save shows a message box, and the dialog
    // stub needs an answer ready.
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    p.click(p.button("Command2_0"));
    QCOMPARE(f.dialogs.lastMessage(), "First Name Field should not be empty.");
    QCOMPARE(p.focused(), p.field(1));
    QCOMPARE(p.students(), 0);

    // A save from the keyboard reads the focused field normalised, too.
    QTest::keyClicks(p.field(1), " mc'coy");
    // QAbstractButton::click does not take focus, so field 1 keeps focus with its raw " mc'coy"
    // text when the save runs. The stored MC`COY shows that the save normalises it anyway.
    p.button("Command2_0")->click();
    QCOMPARE(p.row("000001"), "O`BRIEN|MC`COY|X|Y|09171234567|MALE");
}

void StudentsPanelTest::cellphoneFieldTakesOnlyDigitsCommaAndFullStop()
{
    WindowFixture f;
    f.open();
    Panel p(f);
    p.openAdd();
    p.type({"a-b +c'd"});
    // The last-name field keeps dashes, blanks and plus signs; only the cellphone field filters
    // characters.
    QCOMPARE(p.field(0)->text(), "A-B +C`D");
    p.field(4)->setFocus();
    // Only digits, commas and full stops are kept, and the expected text shows the field stops at
    // eleven characters. That gives 0917, 123, ".,", 4 and 5, and the 6789 is dropped.
    QTest::keyClicks(p.field(4), "0917-abc +123.,4 5x6789");
    QCOMPARE(p.field(4)->text(), "0917123.,45");
    // Backspace still works in the filtered field and removes the last kept character.
    QTest::keyClick(p.field(4), Qt::Key_Backspace);
    QCOMPARE(p.field(4)->text(), "0917123.,4");
}

void StudentsPanelTest::validationNamesTheFirstProblemAndFocusesIt_data()
{
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    // Only the first problem, in field order, is reported, so with all fields empty the message is
    // about the last name.
    QTest::newRow("all empty") << QStringList{"", "", "", "", ""} << 0
                               << "Last Name Field should not be empty.";
    QTest::newRow("middle name") << QStringList{"A", "B", "", "D", "09171234567"} << 2
                                 << "Middle Name Field should not be empty.";
    // Three blanks are trimmed when the field is left by Enter, so they count as an empty guardian
    // name.
    QTest::newRow("guardian blanks") << QStringList{"A", "B", "C", "   ", "09171234567"} << 3
                                     << "Guardian Name Field should not be empty.";
    QTest::newRow("10 digits") << QStringList{"A", "B", "C", "D", "0917123456"} << 4
                               << "Please Enter a Valid Cellphone Number.";
}

void StudentsPanelTest::validationNamesTheFirstProblemAndFocusesIt()
{
    QFETCH(QStringList, typed);
    QFETCH(int, field);
    QFETCH(QString, message);
    WindowFixture f;
    f.open();
    Panel p(f);
    p.openAdd();
    p.type(typed);
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    p.click(p.button("Command2_0"));
    QCOMPARE(f.dialogs.messages(), QStringList{message});
    QCOMPARE(f.dialogs.calls.first().icon, Dialogs::Icon::Exclamation);
    QCOMPARE(p.focused(), p.field(field));
    QVERIFY(p.frame()->isVisible());
    QCOMPARE(p.students(), 0);
    // A refused save leaves every field as typed after normalising. All the texts here are already
    // upper case or digits, so trimming alone predicts them.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(p.field(i)->text(), typed.at(i).trimmed());
}

void StudentsPanelTest::enterAndArrowsMoveWithWrap()
{
    WindowFixture f;
    f.open();
    Panel p(f);
    p.openAdd();
    // Up from the first field wraps to the cellphone field, and the yellow highlight follows
    // focus.
    p.key(Qt::Key_Up);
    QCOMPARE(p.focused(), p.field(4));
    QCOMPARE(look::background(p.field(0)), look::White);
    QCOMPARE(look::background(p.field(4)), look::Yellow);
    p.key(Qt::Key_Return);
    QCOMPARE(p.focused(), p.field(0));
    p.key(Qt::Key_Down);
    QCOMPARE(p.focused(), p.field(1));
    // Key_Enter, the keypad key, moves on just as Key_Return does.
    p.key(Qt::Key_Enter);
    QCOMPARE(p.focused(), p.field(2));
    p.key(Qt::Key_Up);
    QCOMPARE(p.focused(), p.field(1));
    // Other keys stay with the field.
    QTest::keyClicks(p.focused(), "ab");
    // Left stays in the field: after "ab" the cursor was at 2, and Left puts it at 1.
    p.key(Qt::Key_Left);
    QCOMPARE(p.focused(), p.field(1));
    QCOMPARE(p.field(1)->cursorPosition(), 1);
}

void StudentsPanelTest::keyboardAloneRegistersAStudent()
{
    WindowFixture f;
    f.open();
    Panel p(f);
    // Enter presses the focused button, as it does on the cashier's desktop.
    p.button("Command1_0")->setFocus(Qt::TabFocusReason);
    p.key(Qt::Key_Return);
    QVERIFY(p.frame()->isVisible());
    QCOMPARE(p.focused(), p.field(0));
    p.type({"ocampo", "liza", "reyes", "pedro"});
    QTest::keyClicks(p.focused(), "09181112222");

    // Tab from the cellphone number stops at the chosen gender; the arrows change it.
    p.key(Qt::Key_Tab);
    QCOMPARE(p.focused(), p.option("Option2_0"));
    // With two options, the arrows step through them and check the one they land on. Right goes
    // from male to female, Down wraps back to male, and Up returns to female.
    p.key(Qt::Key_Right);
    QVERIFY(p.option("Option2_1")->isChecked());
    QCOMPARE(p.focused(), p.option("Option2_1"));
    p.key(Qt::Key_Down);
    QVERIFY(p.option("Option2_0")->isChecked());
    p.key(Qt::Key_Up);
    QVERIFY(p.option("Option2_1")->isChecked());
    QCOMPARE(p.field(4)->text(), "09181112222");

    p.key(Qt::Key_Tab);
    QCOMPARE(p.focused(), p.button("Command2_0"));
    // Shift+Tab from the save button goes back to the checked option, not to the unchecked one.
    QTest::keyClick(p.focused(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(p.focused(), p.option("Option2_1"));
    p.key(Qt::Key_Tab);
    // Tab lands on the save button, and Return presses it. The new student is stored as FEMALE
    // because Option2_1 was checked last.
    p.key(Qt::Key_Return);
    QVERIFY(f.dialogs.messages().isEmpty());
    QCOMPARE(p.row("000001"), "OCAMPO|LIZA|REYES|PEDRO|09181112222|FEMALE");
    QVERIFY(!p.frame()->isVisible());
    QVERIFY(f.find<QGroupBox>(QStringLiteral("Frame3"))->isVisible());
}

void StudentsPanelTest::tabWalksThePanelBeforeWhatStaysUsableBehindIt_data()
{
    QTest::addColumn<bool>("billingView");
    QTest::addColumn<bool>("female");
    QTest::addColumn<QStringList>("walk");  // focus after each Tab from the cellphone number
    // After the gender option, focus visits save, cancel, Text3 and Check1, then returns to the
    // last-name field. Text3 is the search box that the search test types into.
    const QStringList rest = {"Command2_0", "Command2_1", "Text3", "Check1", "Text1_0"};
    QTest::newRow("student view, male") << false << false << QStringList{"Option2_0"} + rest;
    // The filter panel's lists are locked, and the creator's boxes it cuts off are no stops.
    QTest::newRow("billing view, female") << true << true << QStringList{"Option2_1"} + rest;
}

void StudentsPanelTest::tabWalksThePanelBeforeWhatStaysUsableBehindIt()
{
    QFETCH(bool, billingView);
    QFETCH(bool, female);
    QFETCH(QStringList, walk);
    WindowFixture f;
    // One student with one billing row gives the billing view something to list.
    f.addStudent("000001", "ABAD", "ANA", "CRUZ");
    f.addBilling("000001", QDate(2024, 6, 5), 2, 900);
    MainWindow& w = f.open();
    Panel p(f);
    if (billingView)
        p.click(p.option("Option1_1"));
    p.openAdd();
    if (female)
        p.click(p.option("Option2_1"));
    // Focus is set directly, so the first Tab starts from the cellphone field whatever the Enter
    // walk would have done.
    p.field(4)->setFocus(Qt::MouseFocusReason);
    QStringList walked;
    // One Tab for each expected stop. The last stop being Text1_0 shows that the walk wraps back
    // into the panel.
    for (int i = 0; i < walk.size(); ++i) {
        p.key(Qt::Key_Tab);
        walked << p.focused()->objectName();
    }
    QCOMPARE(walked, walk);
    // Walking past the switch of the automatic sender leaves it as it was.
    QVERIFY(!senderSwitch(w)->isChecked());
    QVERIFY(p.frame()->isVisible());
}

void StudentsPanelTest::cancelAndEscapeWriteNothing_data()
{
    QTest::addColumn<Qt::Key>("key");  // Qt::Key_unknown: the cancel button is clicked
    QTest::newRow("cancel button") << Qt::Key_unknown;
    QTest::newRow("ESC") << Qt::Key_Escape;
    QTest::newRow("Enter on the cancel button") << Qt::Key_Return;
}

void StudentsPanelTest::cancelAndEscapeWriteNothing()
{
    QFETCH(Qt::Key, key);
    WindowFixture f;
    f.addStudent("000001", "ABAD", "ANA", "CRUZ");
    f.addStudent("000002", "BAUTISTA", "BEN", "DIAZ");
    f.open();
    Panel p(f);
    // Selects row 1, which holds 000002, so the test can check that closing the panel leaves the
    // selection where it was.
    p.list()->view()->setCurrentIndex(p.list()->view()->model()->index(1, 1));
    QCOMPARE(recordList(f.window()).currentRow().IDNo, "000002");

    p.openAdd();
    p.type({"new", "student", "here", "guardian", "09171234567"});
    // Enter only cancels when the cancel button has focus, so focus is moved there first.
    if (key == Qt::Key_Return)
        p.button("Command2_1")->setFocus(Qt::TabFocusReason);
    if (key == Qt::Key_unknown)
        p.click(p.button("Command2_1"));
    else
        p.key(key);
    QVERIFY(!p.frame()->isVisible());
    QCOMPARE(p.students(), 2);
    QVERIFY(f.dialogs.messages().isEmpty());
    QVERIFY(p.list()->isEnabled());
    QVERIFY(p.button("Command1_0")->isEnabled());
    // Closing the panel hands focus back to the list view, on column 3 of the same row.
    QCOMPARE(p.focused(), static_cast<QWidget*>(p.list()->view()));
    QCOMPARE(p.list()->currentColumn(), 3);
    QCOMPARE(recordList(f.window()).currentRow().IDNo, "000002");
    // The fields keep what was typed until the panel opens again.
    QCOMPARE(p.field(0)->text(), "NEW");
}

void StudentsPanelTest::editKeepsTheNumberAndUpdatesTheFields()
{
    WindowFixture f;
    // The arguments run IDNo, last, first, middle, guardian, cellphone, gender. Rows added with
    // fewer arguments come out with guardian PARENT, cellphone 09171234567 and gender MALE.
    f.addStudent("000007", "REYES", "JOSE", "LUNA", "PEDRO", "09170000001", "FEMALE");
    f.addStudent("000009", "SANTOS", "ANA", "CRUZ");
    f.open();
    Panel p(f);
    p.openEdit(p.listRow("000007"));
    QCOMPARE(p.frame()->title(), "    EDIT this Student    ");
    QCOMPARE(p.button("Command2_0")->text(), "UPDATE STUDENT");
    QCOMPARE(p.focused(), p.field(0));
    const QStringList shown = {"REYES", "JOSE", "LUNA", "PEDRO", "09170000001"};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(p.field(i)->text(), shown.at(i));
    QVERIFY(p.option("Option2_1")->isChecked());

    // The name stays; guardian, cellphone and gender change.
    p.field(3)->setFocus();
    // End puts the cursor after the text, so the typed characters are appended.
    p.key(Qt::Key_End);
    QTest::keyClicks(p.field(3), " 'nanay'");
    // Leaving the field by Enter normalises the appended text to " `NANAY`" before the save.
    p.key(Qt::Key_Return);
    QCOMPARE(p.focused(), p.field(4));
    // Selecting all first makes the typed number replace the old one instead of adding to it.
    p.field(4)->selectAll();
    QTest::keyClicks(p.field(4), "09998887777");
    p.click(p.option("Option2_0"));
    p.click(p.button("Command2_0"));
    QVERIFY(f.dialogs.messages().isEmpty());
    // The IDNo is the one edited, and the name parts are unchanged; only the guardian, cellphone
    // and gender are rewritten.
    QCOMPARE(p.row("000007"), "REYES|JOSE|LUNA|PEDRO `NANAY`|09998887777|MALE");
    QCOMPARE(p.students(), 2);
    QVERIFY(!p.frame()->isVisible());
    QVERIFY(p.list()->isEnabled());
    QCOMPARE(recordList(f.window()).currentRow().IDNo, "000007");
    QCOMPARE(p.list()->currentColumn(), 3);
    // An edit does not open the billing creator, unlike registering a new student.
    QVERIFY(!f.find<QGroupBox>(QStringLiteral("Frame3"))->isVisible());

    // A student whose gender is not exactly "MALE" shows as female.
    f.addStudent("000010", "TAN", "LEA", "GO", "P", "09170000002", "male");
    // Switching views back and forth reloads the list, so the student added behind the window's
    // back gets a row.
    p.click(p.option("Option1_1"));
    p.click(p.option("Option1_0"));
    p.openEdit(p.listRow("000010"));
    QVERIFY(p.option("Option2_1")->isChecked());
}

void StudentsPanelTest::editFromTheBillingViewStaysThere()
{
    WindowFixture f;
    f.addStudent("000001", "ABAD", "ANA", "CRUZ");
    f.addStudent("000002", "BAUTISTA", "BEN", "DIAZ");
    // Two billing periods give 000002 two rows in the billing view.
    f.addBilling("000002", QDate(2023, 6, 5), 2, 1000, "YEAR 2023-2024", "GRADE 2", "SECTION 1");
    f.addBilling("000002", QDate(2024, 6, 5), 2, 1000, "YEAR 2024-2025", "GRADE 3", "SECTION 1");
    f.open();
    Panel p(f);
    p.click(p.option("Option1_1"));
    const int firstPeriod = p.listRow("000002");
    QVERIFY(firstPeriod >= 0);
    // Selects the first period row and keeps its ListRow, so the year and grade after the save can
    // be compared with it.
    const ListRow expected = [&] {
        p.list()->view()->setCurrentIndex(p.list()->view()->model()->index(firstPeriod, 1));
        return recordList(f.window()).currentRow();
    }();
    // Edit from the student's later period row; the save comes back on the first one.
    const int later = p.list()->dataSource()->rowCount() - 1;
    QVERIFY(later != firstPeriod);
    QCOMPARE(p.list()->dataSource()->value(later, QStringLiteral("IDNo")).toString(), "000002");
    p.openEdit(later);
    p.field(3)->setFocus();
    p.key(Qt::Key_End);
    QTest::keyClicks(p.field(3), "X");
    p.click(p.button("Command2_0"));
    // The billing view stays chosen after an edit started from it.
    QVERIFY(p.option("Option1_1")->isChecked());
    QCOMPARE(p.row("000002"), "BAUTISTA|BEN|DIAZ|PARENTX|09171234567|MALE");
    const ListRow now = recordList(f.window()).currentRow();
    QCOMPARE(now.IDNo, "000002");
    QCOMPARE(now.YearName, expected.YearName);
    QCOMPARE(now.GradeName, expected.GradeName);
    QCOMPARE(p.list()->currentColumn(), 3);
}

void StudentsPanelTest::searchWhileEditingDoesNotChangeTheEditedStudent()
{
    WindowFixture f;
    f.addStudent("000001", "ABAD", "ANA", "CRUZ");
    f.addStudent("000002", "BAUTISTA", "BEN", "DIAZ");
    f.open();
    Panel p(f);
    p.openEdit(p.listRow("000001"));
    auto* search = f.find<QLineEdit>(QStringLiteral("Text3"));
    // Typing in the search box moves the list's selection to 000002 while the panel is editing
    // 000001.
    QTest::mouseClick(search, Qt::LeftButton);
    QTest::keyClicks(search, "bautista");
    QCOMPARE(recordList(f.window()).currentRow().IDNo, "000002");

    p.field(3)->setFocus();
    p.field(3)->selectAll();
    QTest::keyClicks(p.field(3), "lola");
    p.click(p.button("Command2_0"));
    QVERIFY(f.dialogs.messages().isEmpty());
    // The save writes to the student the panel was opened for, not to the list's current row, and
    // 000002 is left as it was.
    QCOMPARE(p.row("000001"), "ABAD|ANA|CRUZ|LOLA|09171234567|MALE");
    QCOMPARE(p.row("000002"), "BAUTISTA|BEN|DIAZ|PARENT|09171234567|MALE");
    // After the save, the list goes back to the edited student.
    QCOMPARE(recordList(f.window()).currentRow().IDNo, "000001");
}

void StudentsPanelTest::duplicateNameIsRefusedInAddMode()
{
    WindowFixture f;
    f.addStudent("000001", "SANTOS", "ANA", "CRUZ");
    f.open();
    Panel p(f);
    p.openAdd();
    // The name key joins the three parts, so SANTOSA + NA + CRUZ gives the same key as the
    // recorded SANTOS + ANA + CRUZ.
    p.type({"santosa", "na", "cruz", "g", "09171234567"});
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    p.click(p.button("Command2_0"));
    QCOMPARE(f.dialogs.messages(),
             QStringList{"System can't save SANTOSA, NA (CRUZ).\r\n"
                         "This Student Name is already recorded in the database."});
    QCOMPARE(f.dialogs.calls.first().icon, Dialogs::Icon::Exclamation);
    QCOMPARE(p.students(), 1);
    QVERIFY(p.frame()->isVisible());
    QCOMPARE(p.button("Command2_0")->text(), "SAVE NEW STUDENT");
    // The refused save puts focus back on the last name and keeps every typed field.
    QCOMPARE(p.focused(), p.field(0));
    QCOMPARE(p.field(1)->text(), "NA");

    // A different middle name goes through.
    p.field(2)->setFocus();
    p.field(2)->selectAll();
    QTest::keyClicks(p.field(2), "diaz");
    p.click(p.button("Command2_0"));
    QCOMPARE(p.row("000002"), "SANTOSA|NA|DIAZ|G|09171234567|MALE");
}

void StudentsPanelTest::duplicateNameIsRefusedInEditMode()
{
    WindowFixture f;
    f.addStudent("000001", "SANTOS", "ANA", "CRUZ");
    f.addStudent("000002", "BAUTISTA", "BEN", "DIAZ");
    f.open();
    Panel p(f);
    p.openEdit(p.listRow("000002"));
    // The first three fields are cleared so that the typed texts replace the names rather than
    // adding to them.
    for (int i = 0; i < 3; ++i)
        p.field(i)->clear();
    p.field(0)->setFocus();
    p.type({"santos", "ana", "cruz"});
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    p.click(p.button("Command2_0"));
    QCOMPARE(f.dialogs.messages(),
             QStringList{"System can't save SANTOS, ANA (CRUZ).\r\n"
                         "This Student Name is already recorded in the database."});
    // The refused update leaves the edited student's stored row unchanged, and the panel stays in
    // update mode.
    QCOMPARE(p.row("000002"), "BAUTISTA|BEN|DIAZ|PARENT|09171234567|MALE");
    QVERIFY(p.frame()->isVisible());
    QCOMPARE(p.button("Command2_0")->text(), "UPDATE STUDENT");
    QCOMPARE(p.focused(), p.field(0));
}

void StudentsPanelTest::genderFilterFollowsTheSavedStudent()
{
    WindowFixture f;
    f.addStudent("000001", "ABAD", "ANA", "CRUZ", "P", "09170000001", "FEMALE");
    f.open();
    Panel p(f);
    // Option3_2 is chosen first so the test can show the save moving this filter on.
    p.click(p.option("Option3_2"));
    QVERIFY(p.option("Option3_2")->isChecked());
    p.register_(Juan);
    // After saving a male student, the filter is moved to Option3_1 and the view to the student
    // view, so the new student 000002 is listed and selected.
    QVERIFY(p.option("Option3_1")->isChecked());
    QVERIFY(p.option("Option1_0")->isChecked());
    QCOMPARE(recordList(f.window()).currentRow().IDNo, "000002");
    QVERIFY(f.find<QGroupBox>(QStringLiteral("Frame3"))->isVisible());
    QCOMPARE(billingCreator(f.window()).student().IDNo, "000002");
}

void StudentsPanelTest::addModeAfterEditingAFemaleKeepsFemale()
{
    WindowFixture f;
    f.addStudent("000001", "ABAD", "ANA", "CRUZ", "P", "09170000001", "FEMALE");
    f.open();
    Panel p(f);
    p.openEdit(0);
    QVERIFY(p.option("Option2_1")->isChecked());
    // The panel keeps the student it is editing until it is closed and opened again in add mode.
    QCOMPARE(studentPanel(f.window()).student().IDNo, "000001");
    p.key(Qt::Key_Escape);
    p.openAdd();
    for (int i = 0; i < 5; ++i)
        QCOMPARE(p.field(i)->text(), "");
    // Add mode clears the five fields but keeps the gender option that was last checked.
    QVERIFY(p.option("Option2_1")->isChecked());
    QVERIFY(studentPanel(f.window()).student().isEmpty());
}

void StudentsPanelTest::limitReachedInsertsNothingAndClosesThePanel()
{
    WindowFixture f;
    // With 999999 on record, no next number exists.
    f.addStudent("999999", "LAST", "STUDENT", "EVER");
    f.open();
    Panel p(f);
    p.click(p.option("Option1_1"));
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    p.register_(Juan);
    QCOMPARE(f.dialogs.messages(),
             QStringList{"Error: The limit of 999,999 student records is reached."});
    QCOMPARE(p.students(), 1);
    QVERIFY(!p.frame()->isVisible());
    // The limit message closes the panel, returns to the student view even though the billing view
    // was chosen, and opens no billing creator.
    QVERIFY(p.option("Option1_0")->isChecked());
    QVERIFY(!f.find<QGroupBox>(QStringLiteral("Frame3"))->isVisible());
    QVERIFY(p.list()->isEnabled());
}

void StudentsPanelTest::refusedWriteKeepsThePanelOpen()
{
    WindowFixture f;
    f.addStudent("000001", "ABAD", "ANA", "CRUZ");
    QSqlQuery q(f.db());
    // These triggers make SQLite abort each insert and each update with the given text. The
    // message box is expected to carry that error text.
    QVERIFY(
        q.exec("CREATE TRIGGER refuse_students BEFORE INSERT ON StudentRecord "
               "BEGIN SELECT RAISE(ABORT, 'the disk said no'); END"));
    QVERIFY(
        q.exec("CREATE TRIGGER refuse_updates BEFORE UPDATE ON StudentRecord "
               "BEGIN SELECT RAISE(ABORT, 'the disk said no again'); END"));
    f.open();
    Panel p(f);

    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    p.register_(Juan);
    QCOMPARE(f.dialogs.messages().size(), 1);
    QVERIFY(f.dialogs.lastMessage().contains("the disk said no"));
    QVERIFY(p.frame()->isVisible());
    // The refused insert keeps the panel open with the normalised fields, so the cashier can try
    // again.
    QCOMPARE(p.field(0)->text(), "DELA CRUZ");
    QCOMPARE(p.students(), 1);
    QVERIFY(!f.find<QGroupBox>(QStringLiteral("Frame3"))->isVisible());
    p.key(Qt::Key_Escape);

    // Clearing the recorded dialogs makes lastMessage refer only to the edit's save.
    f.dialogs.clear();
    p.openEdit(0);
    p.field(3)->setFocus();
    p.key(Qt::Key_End);
    QTest::keyClicks(p.field(3), "X");
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    p.click(p.button("Command2_0"));
    QVERIFY(f.dialogs.lastMessage().contains("the disk said no again"));
    QVERIFY(p.frame()->isVisible());
    QCOMPARE(p.button("Command2_0")->text(), "UPDATE STUDENT");
    QCOMPARE(p.row("000001"), "ABAD|ANA|CRUZ|PARENT|09171234567|MALE");
}

void StudentsPanelTest::studentDeletedWhileEditedIsNotReportedSaved()
{
    WindowFixture f;
    f.addStudent("000001", "ABAD", "ANA", "CRUZ");
    f.open();
    Panel p(f);
    p.openEdit(0);
    // Another program deletes the student while the panel is open.
    QSqlQuery q(f.db());
    // The delete goes through the test's own connection while the panel still holds the edited
    // student.
    QVERIFY(q.exec("DELETE FROM StudentRecord WHERE IDNo = '000001'"));
    p.field(3)->setFocus();
    p.key(Qt::Key_End);
    QTest::keyClicks(p.field(3), "X");
    f.dialogs.queueAnswer(Dialogs::Answer::Ok);
    p.click(p.button("Command2_0"));

    // The edit is not lost unseen: the cashier is told, and the panel keeps what was typed.
    QCOMPARE(f.dialogs.messages().size(), 1);
    QVERIFY2(f.dialogs.lastMessage().contains("000001"), qPrintable(f.dialogs.lastMessage()));
    QCOMPARE(f.dialogs.calls.last().icon, Dialogs::Icon::Exclamation);
    QVERIFY(p.frame()->isVisible());
    // The typed text is kept in the panel, and no row is added back.
    QCOMPARE(p.field(3)->text(), "PARENTX");
    QCOMPARE(p.students(), 0);
}

// Runs every private slot in declaration order under a QApplication, so real widgets and focus are
// available.
QTEST_MAIN(StudentsPanelTest)
#include "test_students_panel.moc"
