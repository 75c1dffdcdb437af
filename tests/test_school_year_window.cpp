// The start of a school year in the real window: a class billed at once from the record list,
// and last year's class moved up a year.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include "billing/bulk_billing_form.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "window_fixture.h"

namespace {

// The year label shared by the seeded bills and the first filter entry; the bulk form proposes the
// year after it, "YEAR 2024-2025".
const QString LastYear = QStringLiteral("YEAR 2023-2024");

// Last year's GRADE 2, SECTION 1: three students; a fourth in another section; the second
// billed for this year already.
void addLastYearsClass(WindowFixture& f)
{
    f.addStudent("000001", "DELA CRUZ", "JUAN", "SANTOS");
    f.addStudent("000002", "REYES", "ANA", "LIM", "PARENT", "09171234567", "FEMALE");
    f.addStudent("000003", "SANTOS", "PEDRO", "CRUZ");
    f.addStudent("000004", "GARCIA", "LUZ", "MAR", "PARENT", "09171234567", "FEMALE");
    for (const char* idNo : {"000001", "000002", "000003"})
        f.addBilling(idNo, QDate(2023, 6, 15), 10, 1000, LastYear, "GRADE 2", "SECTION 1");
    f.addBilling("000004", QDate(2023, 6, 15), 10, 1000, LastYear, "GRADE 2", "SECTION 2");
    // This row for 000002 in the following year is why the bulk run later skips that student and
    // names GRADE 3, SECTION 4 as the existing class.
    f.addBilling("000002", QDate(2024, 6, 15), 10, 1200, "YEAR 2024-2025", "GRADE 3", "SECTION 4");
}

// Sets Combo1[i] to entries[i] in order, searching for the entry with three leading spaces as the
// lists show it; a shorter list of entries leaves the later combos as they were, and an entry that
// is not found gives index -1, which clears that combo's choice.
void chooseFilter(MainWindow& w, const QStringList& entries)
{
    for (int i = 0; i < entries.size(); ++i) {
        QComboBox* list = ui(w).Combo1[i];
        list->setCurrentIndex(list->findText(QStringLiteral("   ") + entries[i]));
    }
}

// Finds the form by object name under the window, so it yields null until the form exists; callers
// check it before asking whether it is visible.
BulkBillingForm* form(MainWindow& w)
{
    return w.findChild<BulkBillingForm*>(QStringLiteral("BulkBillingForm"));
}

// Trims the current text, since list entries carry the leading padding that chooseFilter searches
// with.
QString listText(MainWindow& w, const char* name)
{
    return w.findChild<QComboBox*>(QLatin1String(name))->currentText().trimmed();
}

// Focuses the box before typing into it through the fixture helper, so the text reaches the box a
// user would be typing into.
void typeBox(MainWindow& w, const char* name, const QString& text)
{
    auto* box = w.findChild<QLineEdit*>(QLatin1String(name));
    box->setFocus();
    WindowFixture::typeInto(box, text);
}

// Reads IDNo from each row of the window's data source in row order, so comparisons check the
// order as well as the members.
QStringList listedStudents(MainWindow& w)
{
    QStringList ids;
    DataSource& rows = *ui(w).Data1;
    for (int row = 0; row < rows.rowCount(); ++row)
        ids << rows.value(row, QStringLiteral("IDNo")).toString();
    return ids;
}

}  // namespace

class TestSchoolYearWindow : public QObject {
    Q_OBJECT

private slots:
    void lastYearsClassMovesUpAYear();
    void studentViewBillsTheStudentsItShows();
    void formRefusesAsTheCreatorDoes_data();
    void formRefusesAsTheCreatorDoes();
};

void TestSchoolYearWindow::lastYearsClassMovesUpAYear()
{
    WindowFixture f;
    addLastYearsClass(f);
    MainWindow& w = f.open();
    QTest::mouseClick(ui(w).Option1[1], Qt::LeftButton);
    chooseFilter(w, {LastYear, "GRADE 2", "SECTION 1"});
    QCOMPARE(listedStudents(w), (QStringList{"000001", "000002", "000003"}));
    // Kept so the end of the test can show that reloading the list after billing left the grid's
    // place and size unchanged.
    const QRect listBefore = ui(w).DBGrid1->geometry();

    // Picking the entry on row 0 still opens the form for every listed student, not just that row:
    // the label counts all three.
    QVERIFY(WindowFixture::chooseFromContextMenu(ui(w).DBGrid1, 0,
                                                 QStringLiteral("Bill these students...")));
    QVERIFY(form(w) && form(w)->isVisible());
    QCOMPARE(w.findChild<QLabel*>("BulkStudents")->text(),
             QStringLiteral("3 students of YEAR 2023-2024, GRADE 2, SECTION 1."));
    // The next year period and the next grade are proposed; the section stays.
    QCOMPARE(listText(w, "BulkYear"), QStringLiteral("YEAR 2024-2025"));
    QCOMPARE(listText(w, "BulkGrade"), QStringLiteral("GRADE 3"));
    QCOMPARE(listText(w, "BulkSection"), QStringLiteral("SECTION 1"));
    // Ten monthly bills from 6/15/2024 end on 3/15/2025, which the MAX(Months) check below
    // confirms; the fee is typed with a thousands comma.
    typeBox(w, "BulkFirstDue", "6/15/2024");
    typeBox(w, "BulkMonths", "10");
    typeBox(w, "BulkFee", "1,250.75");
    QTest::mouseClick(w.findChild<QPushButton*>("BulkBill"), Qt::LeftButton);

    QVERIFY(!form(w)->isVisible());
    // Exactly one dialog, an information message, so no confirmation or warning came before or
    // after it.
    QCOMPARE(f.dialogs.calls.size(), 1);
    QCOMPARE(f.dialogs.calls[0].icon, Dialogs::Icon::Information);
    // Of the three students, 000002 already has a bill for YEAR 2024-2025, so two are billed: 2 ×
    // 10 months = 20 bills. The skipped student is named as last name, first and middle name, ID,
    // and the grade and section already billed, with lines separated by CRLF.
    QCOMPARE(f.dialogs.lastMessage(),
             QStringLiteral("2 students billed for YEAR 2024-2025, GRADE 3, SECTION 1: 20 bills."
                            "\r\n\r\n1 student skipped, already billed for YEAR 2024-2025:\r\n"
                            "REYES, ANA LIM (000002): GRADE 3, SECTION 4"));
    const QString thisYear =
        "YearName = 'YEAR 2024-2025' AND GradeName = 'GRADE 3' AND "
        "SectionName = 'SECTION 1'";
    QCOMPARE(f.count("SELECT COUNT(*) FROM TableOfBill WHERE IDNo = '000001' AND " + thisYear), 10);
    QCOMPARE(f.count("SELECT COUNT(*) FROM TableOfBill WHERE IDNo = '000003' AND " + thisYear), 10);
    QCOMPARE(f.count("SELECT COUNT(*) FROM TableOfBill WHERE IDNo = '000002' AND " + thisYear), 0);
    // Months holds each bill's due date as text; the tenth month counted from 2024-06-15 is
    // 2025-03-15, stored with a midnight time.
    QCOMPARE(f.scalar("SELECT MAX(Months) FROM TableOfBill WHERE " + thisYear).toString(),
             QStringLiteral("2025-03-15 00:00:00"));
    // 10 × 1,250.75 = 12,507.5, so the comma in the fee was read as a thousands separator and the
    // largest CurrentBill equals ten months of the fee.
    QCOMPARE(f.scalar("SELECT MAX(CurrentBill) FROM TableOfBill WHERE " + thisYear).toDouble(),
             12507.5);

    // The billing view now shows the new class.
    QVERIFY(ui(w).Option1[1]->isChecked());
    QCOMPARE(ui(w).Combo1[0]->currentText().trimmed(), QStringLiteral("YEAR 2024-2025"));
    QCOMPARE(ui(w).Combo1[1]->currentText().trimmed(), QStringLiteral("GRADE 3"));
    QCOMPARE(ui(w).Combo1[2]->currentText().trimmed(), QStringLiteral("SECTION 1"));
    // 000002's bill for the new year is in SECTION 4, so only the two students just billed fall
    // inside the new filter.
    QCOMPARE(listedStudents(w), (QStringList{"000001", "000003"}));
    QCOMPARE(ui(w).DBGrid1->geometry(), listBefore);
    // Once the form closes, the window's commands are back in browsing mode.
    QCOMPARE(commandsOf(w).mode(), commands::Mode::Browsing);
}

void TestSchoolYearWindow::studentViewBillsTheStudentsItShows()
{
    WindowFixture f;
    addLastYearsClass(f);
    MainWindow& w = f.open();
    // Female students only: ANA (billed for this year already) and LUZ.
    QTest::mouseClick(ui(w).Option3[2], Qt::LeftButton);
    QCOMPARE(listedStudents(w), (QStringList{"000004", "000002"}));
    ui(w).DBGrid1->setFocus();
    // Ctrl+Shift+N on the grid's view opens the same bulk form; with no class filter set, the
    // label describes the students by the list rather than by year, grade and section.
    QTest::keyClick(ui(w).DBGrid1->view(), Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(form(w) && form(w)->isVisible());
    QCOMPARE(w.findChild<QLabel*>("BulkStudents")->text(),
             QStringLiteral("2 students as the list shows them."));
    // Entries are chosen by position. The message below shows that these indices give YEAR
    // 2024-2025, GRADE 5 and SECTION 2; index 0 of the section list is the empty choice.
    w.findChild<QComboBox*>("BulkYear")->setCurrentIndex(1);
    w.findChild<QComboBox*>("BulkGrade")->setCurrentIndex(5);
    w.findChild<QComboBox*>("BulkSection")->setCurrentIndex(2);
    typeBox(w, "BulkMonths", "2");
    QTest::mouseClick(w.findChild<QPushButton*>("BulkBill"), Qt::LeftButton);

    // Only LUZ is billed, because ANA already has a YEAR 2024-2025 bill; startsWith leaves the
    // skip report that follows unchecked.
    QVERIFY2(f.dialogs.lastMessage().startsWith(
                 "1 student billed for YEAR 2024-2025, GRADE 5, SECTION 2: 2 bills."),
             qPrintable(f.dialogs.lastMessage()));
    QCOMPARE(f.count("SELECT COUNT(*) FROM TableOfBill WHERE GradeName = 'GRADE 5'"), 2);
    QCOMPARE(f.count("SELECT COUNT(*) FROM TableOfBill WHERE IDNo = '000004' AND "
                     "GradeName = 'GRADE 5'"),
             2);
    // After billing, the list holds only 000004, the one student this run billed.
    QCOMPARE(listedStudents(w), (QStringList{"000004"}));
}

// Each row gives one bad entry, then the single message expected and the object name of the field
// that must hold focus afterwards; section is a combo index, and 0 is the empty choice.
void TestSchoolYearWindow::formRefusesAsTheCreatorDoes_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("months");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("no section") << 0 << "10"
                                << "100"
                                << "Please Select a Section."
                                << "BulkSection";
    // 13 is one past the allowed range of 1 to 12 months.
    QTest::newRow("13 months") << 1 << "13"
                               << "100"
                               << "Only NUMERIC values [1 to 12] are allowed here."
                               << "BulkMonths";
    // 100000 is above the 99,999.00 ceiling given in the message.
    QTest::newRow("fee too high") << 1 << "10"
                                  << "100000"
                                  << "Only NUMERIC values [0 to 99,999.00] are allowed here."
                                  << "BulkFee";
}

void TestSchoolYearWindow::formRefusesAsTheCreatorDoes()
{
    QFETCH(int, section);
    QFETCH(QString, months);
    QFETCH(QString, fee);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    WindowFixture f;
    addLastYearsClass(f);
    MainWindow& w = f.open();
    // A snapshot of the stored bills, so the test can show that neither the refusal nor Cancel
    // wrote anything.
    const QStringList before = f.storedBills();
    QTest::mouseClick(ui(w).Option1[1], Qt::LeftButton);
    // Only year and grade are chosen; the section combo in the filter keeps its prior state.
    chooseFilter(w, {LastYear, "GRADE 2"});
    // The window command opens the same form that the menu entry does.
    command(w, QStringLiteral("actionBillStudents"))->trigger();
    // Without a section in the filter, none is proposed.
    QCOMPARE(w.findChild<QComboBox*>("BulkSection")->currentIndex(), 0);
    w.findChild<QComboBox*>("BulkSection")->setCurrentIndex(section);
    typeBox(w, "BulkMonths", months);
    typeBox(w, "BulkFee", fee);
    QTest::mouseClick(w.findChild<QPushButton*>("BulkBill"), Qt::LeftButton);

    // Only this message is shown; the form stays open and focus moves to the field at fault, so
    // the user can correct it in place.
    QCOMPARE(f.dialogs.messages(), QStringList{message});
    QVERIFY(form(w)->isVisible());
    QCOMPARE(form(w)->focusWidget()->objectName(), focus);
    QCOMPARE(f.storedBills(), before);
    QTest::mouseClick(w.findChild<QPushButton*>("BulkCancel"), Qt::LeftButton);
    QVERIFY(!form(w)->isVisible());
    QCOMPARE(f.storedBills(), before);
}

QTEST_MAIN(TestSchoolYearWindow)
#include "test_school_year_window.moc"
