// Students imported from a spreadsheet's CSV file in the real window: the file chosen by Ctrl+I
// or the record list's right mouse button, the preview, the import, the refused rows' file, and
// the import's students billed at once.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include "billing/bulk_billing_form.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "students/import_preview.h"
#include "window_fixture.h"

namespace {

// A register kept in a spreadsheet, saved as CSV by a spreadsheet set to semicolons: three
// students to import, one already recorded.
const QByteArray Register =
    "\xEF\xBB\xBF"
    "Surname;Given Name;Middle Name;Parent;Mobile;Sex\r\n"
    "Reyes;Ana;Lim;Rosa Reyes;09171234567;F\r\n"
    "\"Dela Cruz\";Juan;Santos;Pedro;09181234567;m\r\n"
    "Santos;Luz;Mar;\"Cruz, Mila\";09191234567;Female\r\n"
    "Garcia;Jose;Rizal;Teodora;09201234567;Male\r\n";

// Writes the bytes into the fixture's own folder and returns the full path, ready to be queued as
// a dialog's answer. A failed open or a short write ends the whole run through qFatal, so no case
// goes on with a file other than the one it describes.
QString writeFile(WindowFixture& f, const QString& name, const QByteArray& bytes)
{
    const QString path = f.folder() + QLatin1Char('/') + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("could not write the fixture");
    return path;
}

// Looks the preview up by object name among the window's descendants; findChild gives null when no
// child has that name.
ImportPreview* preview(MainWindow& w)
{
    return w.findChild<ImportPreview*>(QStringLiteral("ImportPreview"));
}

// findChild matches type and name together, so this is null both when nothing has the name and
// when the named child is of another type.
template <class T>
T* in(MainWindow& w, const char* name)
{
    return w.findChild<T*>(QLatin1String(name));
}

void pressCtrlI(MainWindow& w)
{
    QTest::keyClick(ui(w).DBGrid1->view(), Qt::Key_I, Qt::ControlModifier);
}

}  // namespace

// Each slot builds its own WindowFixture, so no database rows, queued files or queued answers pass
// from one test to the next.
class TestImportWindow : public QObject {
    Q_OBJECT

private slots:
    void importsASpreadsheetsRegister();
    void importedStudentsAreBilledAtOnce();
    void nothingIsWrittenWithoutAnImport_data();
    void nothingIsWrittenWithoutAnImport();
    void windows1252IsReadAndSaid();
};

// GARCIA JOSE RIZAL is recorded first as 000007. The CSV's last row names him again and must be
// refused, and the three new students are numbered on from 000007.
void TestImportWindow::importsASpreadsheetsRegister()
{
    WindowFixture f;
    f.addStudent("000007", "GARCIA", "JOSE", "RIZAL");
    MainWindow& w = f.open();
    const QString path = writeFile(f, "register.csv", Register);
    f.dialogs.queueFile(path);
    pressCtrlI(w);

    QVERIFY(preview(w) && preview(w)->isVisible());
    // The register starts with the bytes EF BB BF and splits its fields with semicolons, and the
    // label must report both. The label's text is the failure message, so a mismatch shows what
    // was actually detected.
    QVERIFY2(in<QLabel>(w, "ImportSource")
                 ->text()
                 .endsWith("Read as UTF-8 with a byte-order mark, fields separated by semicolons."),
             qPrintable(in<QLabel>(w, "ImportSource")->text()));
    QVERIFY(in<QCheckBox>(w, "ImportHeader")->isChecked());
    // Each column's combo box names the header cell it was matched to, numbered from 1:
    // ImportColumn_0 is the file's first column.
    QCOMPARE(in<QComboBox>(w, "ImportColumn_0")->currentText(),
             QStringLiteral("Column 1: Surname"));
    QCOMPARE(in<QComboBox>(w, "ImportColumn_4")->currentText(), QStringLiteral("Column 5: Mobile"));
    QCOMPARE(in<QComboBox>(w, "ImportColumn_5")->currentText(), QStringLiteral("Column 6: Sex"));
    // Four data rows sit under the header, and only the Garcia row collides with a recorded
    // student: 3 of 4.
    QCOMPARE(in<QLabel>(w, "ImportCounts")->text(),
             QStringLiteral("3 of 4 rows can be imported; 1 refused."));
    auto* table = in<QTableWidget>(w, "ImportRows");
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->item(3, 0)->text(), QStringLiteral("5"));
    QCOMPARE(table->item(3, 7)->text(),
             QStringLiteral("This Student Name is already recorded in the database."));
    // The quotes around Dela Cruz are dropped and the name is upper-cased.
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("DELA CRUZ"));
    in<QCheckBox>(w, "ImportRefusedOnly")->click();
    QCOMPARE(table->rowCount(), 1);

    // The refused rows, saved to be mended.
    const QString report = f.folder() + "/refused.csv";
    // The save dialog is the next file dialog, so it returns this path. The saved file uses commas
    // though the source used semicolons, keeps the refused row's fields as typed, and adds a
    // Refused because column.
    f.dialogs.queueFile(report);
    QTest::mouseClick(in<QPushButton>(w, "ImportSaveRefused"), Qt::LeftButton);
    QFile saved(report);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY2(saved.readAll().endsWith("Surname,Given Name,Middle Name,Parent,Mobile,Sex,Refused "
                                      "because\r\nGarcia,Jose,Rizal,Teodora,09201234567,Male,This "
                                      "Student Name is already recorded in the database.\r\n"),
             qPrintable(report));

    // Clearing first means messages() below holds only the question asked after the import, and
    // the queued No is the answer it gets.
    f.dialogs.clear();
    f.dialogs.queueAnswer(Dialogs::Answer::No);  // not billed now
    QTest::mouseClick(in<QPushButton>(w, "ImportGo"), Qt::LeftButton);
    QVERIFY(!preview(w)->isVisible());
    // Numbering continues after 000007, the highest recorded number, so the three new students
    // take 000008 to 000010.
    QCOMPARE(f.dialogs.messages(),
             QStringList{"3 students imported, numbered 000008 to 000010.\r\n\r\nBill them now?"});
    QCOMPARE(f.count("SELECT COUNT(*) FROM StudentRecord"), 4);
    // 000010 is the third imported row, Santos Luz. The quoted parent keeps its comma, and Female
    // is stored as FEMALE.
    QCOMPARE(f.scalar("SELECT LastName || '|' || FirstName || '|' || ParentName || '|' || Gender "
                      "FROM StudentRecord WHERE IDNo = '000010'")
                 .toString(),
             QStringLiteral("SANTOS|LUZ|CRUZ, MILA|FEMALE"));
    // After an import that is not billed, the first option button is chosen and the record list's
    // current row is the first imported student.
    QVERIFY(ui(w).Option1[0]->isChecked());
    QCOMPARE(recordList(w).currentRow().IDNo, QStringLiteral("000008"));
    QCOMPARE(ui(w).Data1->rowCount(), 4);
}

// Only 000001 is recorded, so no row collides and all four CSV students are imported. The import
// is started from the record list's context menu on row 0 instead of Ctrl+I.
void TestImportWindow::importedStudentsAreBilledAtOnce()
{
    WindowFixture f;
    f.addStudent("000001", "OTHER", "STUDENT", "ONE");
    MainWindow& w = f.open();
    const QString path = writeFile(f, "register.csv", Register);
    f.dialogs.queueFile(path);
    QVERIFY(WindowFixture::chooseFromContextMenu(ui(w).DBGrid1, 0,
                                                 QStringLiteral("Import Students from CSV...")));
    QVERIFY(preview(w)->isVisible());
    // Answering Yes to the bill-now question opens the bulk billing form for the students just
    // imported.
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    QTest::mouseClick(in<QPushButton>(w, "ImportGo"), Qt::LeftButton);

    auto* form = w.findChild<BulkBillingForm*>("BulkBillingForm");
    QVERIFY(form && form->isVisible());
    QCOMPARE(in<QLabel>(w, "BulkStudents")->text(), QStringLiteral("4 students of this import."));
    // Index 1 of each combo box gives YEAR 2024-2025, GRADE 1 and SECTION 1, as the final message
    // confirms.
    in<QComboBox>(w, "BulkYear")->setCurrentIndex(1);
    in<QComboBox>(w, "BulkGrade")->setCurrentIndex(1);
    in<QComboBox>(w, "BulkSection")->setCurrentIndex(1);
    in<QLineEdit>(w, "BulkMonths")->setFocus();
    // Two months for each of four students is 2 × 4 = 8 bills.
    WindowFixture::typeInto(in<QLineEdit>(w, "BulkMonths"), "2");
    QTest::mouseClick(in<QPushButton>(w, "BulkBill"), Qt::LeftButton);
    QVERIFY2(f.dialogs.lastMessage().startsWith(
                 "4 students billed for YEAR 2024-2025, GRADE 1, SECTION 1: 8 bills."),
             qPrintable(f.dialogs.lastMessage()));
    // Bills exist for exactly the four imported students; 000001, recorded before the import, has
    // none.
    QCOMPARE(f.count("SELECT COUNT(DISTINCT IDNo) FROM TableOfBill"), 4);
    QVERIFY(ui(w).Option1[1]->isChecked());
    QCOMPARE(ui(w).Data1->rowCount(), 4);
}

// Each row gives a file name, its bytes, and the message expected in place of the preview; an
// empty message means the preview opens instead.
void TestImportWindow::nothingIsWrittenWithoutAnImport_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");  // the message instead of the preview, if any
    QTest::newRow("cancelled preview") << "register.csv" << Register << QString();
    // The bytes begin with the ZIP signature that xlsx workbooks start with. With the .xlsx name
    // the whole advice is expected; the .csv-named row checks only the first sentence, since the
    // check uses contains.
    QTest::newRow("a workbook")
        << "register.xlsx" << QByteArray("PK\x03\x04 rest")
        << "This file is a spreadsheet workbook, which cannot be read here.\r\n\r\nOpen it in the "
           "spreadsheet program, choose Save As, and save it as CSV (comma or semicolon separated, "
           "UTF-8 if it is offered); then import the CSV file.";
    QTest::newRow("a workbook named .csv") << "register.csv" << QByteArray("PK\x03\x04 rest")
                                           << "This file is a spreadsheet workbook, which cannot "
                                              "be read here.";
    // Neither row has headers that match a student field, so every row is refused: the preview
    // opens, but its import button is disabled.
    QTest::newRow("every row refused") << "bad.csv" << QByteArray("A,B\r\nC,D\r\n") << QString();
    // One blank line and one line of separators only: there are no rows, so a message appears and
    // no preview.
    QTest::newRow("empty") << "empty.csv" << QByteArray("\r\n;;\r\n") << "holds no rows.";
}

// Whether the file was refused, cancelled or blocked, StudentRecord must end empty.
void TestImportWindow::nothingIsWrittenWithoutAnImport()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    WindowFixture f;
    MainWindow& w = f.open();
    f.dialogs.queueFile(writeFile(f, name, bytes));
    pressCtrlI(w);
    if (!message.isEmpty()) {
        QVERIFY(!preview(w)->isVisible());
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY2(f.dialogs.lastMessage().contains(message), qPrintable(f.dialogs.lastMessage()));
    } else {
        QVERIFY(preview(w)->isVisible());
        if (name == "bad.csv")
            QVERIFY(!in<QPushButton>(w, "ImportGo")->isEnabled());
        QTest::mouseClick(in<QPushButton>(w, "ImportCancel"), Qt::LeftButton);
        QVERIFY(!preview(w)->isVisible());
        QCOMPARE(f.dialogs.messages(), QStringList());
    }
    QCOMPARE(f.count("SELECT COUNT(*) FROM StudentRecord"), 0);
}

// The bytes after Pe, Jos and Mar are not valid UTF-8, and the file has no byte-order mark. The
// header's other column names (Last Name, Guardian Name, Cellphone, Gender) must still be matched.
void TestImportWindow::windows1252IsReadAndSaid()
{
    WindowFixture f;
    MainWindow& w = f.open();
    f.dialogs.queueFile(
        writeFile(f, "old.csv",
                  "Last Name,First Name,Middle Name,Guardian Name,Cellphone,Gender\r\n"
                  "Pe\xF1"
                  "a,Jos\xE9"
                  ",Cruz,Mar\xED"
                  "a,09171234567,M\r\n"));
    pressCtrlI(w);
    QVERIFY(in<QLabel>(w, "ImportSource")
                ->text()
                .endsWith("Read as Windows-1252, fields separated by commas."));
    f.dialogs.queueAnswer(Dialogs::Answer::No);
    QTest::mouseClick(in<QPushButton>(w, "ImportGo"), Qt::LeftButton);
    // The names are stored upper-cased and in UTF-8, with their accented letters kept.
    QCOMPARE(f.scalar("SELECT LastName || ' ' || FirstName || ' ' || ParentName FROM StudentRecord")
                 .toString(),
             QString::fromUtf8("PE\xC3\x91"
                               "A JOS\xC3\x89 MAR\xC3\x8D"
                               "A"));
}

QTEST_MAIN(TestImportWindow)
#include "test_import_window.moc"
