// The cashier's paperwork through the real window: a payment typed into the billing grid, its
// receipt printed by key and reprinted from the grid's menu, the statement and the lists saved
// as PDF and CSV files, and commands without a row to work on disabled.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <tuple>

#include "app/main_window.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "window_controls.h"
#include "window_fixture.h"

namespace {

const QString Juan = QStringLiteral("000001");

// The text of a PDF file as pdftotext reads it, blanks run together.
QString pdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

QAction* action(MainWindow& w, const char* name)
{
    return w.findChild<QAction*>(QLatin1String(name));
}

void openBilling(WindowFixture& f)
{
    MainWindow& w = f.window();
    QTest::mouseClick(ui(w).Option1[1], Qt::LeftButton);
    const int row = WindowFixture::listRow(w, Juan, QStringLiteral("YEAR 2024-2025"));
    QVERIFY(row >= 0);
    WindowFixture::clickCellButton(ui(w).DBGrid1, row, RecordList::BillColumn);
    QVERIFY(ui(w).DBGrid2->isVisible());
}

void pay(WindowFixture& f, int row, const QString& amount)
{
    f.dialogs.queueInput(amount);
    WindowFixture::clickCellButton(ui(f.window()).DBGrid2, row, BillingGrid::PaymentColumn);
}

}  // namespace

class TestPaperworkWindow : public QObject {
    Q_OBJECT

private slots:
    void init();
    void receiptByKeyAndReprintFromTheMenu();
    void receiptsGoWithTheBillWhateverItsDueDate();
    void statementAgreesWithTheGrid();
    void listsAsFiles();
    void aPdfThatCannotBeWrittenLeavesOneMessage();
    void aCorrectionStaysInsideItsCell();
    void commandsWithoutARowAreDisabled();

private:
    std::unique_ptr<WindowFixture> f;
    QTemporaryDir out;
};

void TestPaperworkWindow::init()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils, installed by scripts/setup) is missing");
    f = std::make_unique<WindowFixture>(QDateTime(QDate(2024, 8, 20), QTime(14, 5, 9)));
    f->addStudent(Juan, QStringLiteral("PEÑA"), QStringLiteral("JUAN"), QStringLiteral("SANTOS"),
                  QStringLiteral("MARIA PEÑA"));
    f->addBilling(Juan, QDate(2024, 7, 15), 3, 1000);
    QSettings ini(f->folder() + QStringLiteral("/Duepost.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("School/Name"), QStringLiteral("SAN ISIDRO ACADEMY"));
    ini.setValue(QStringLiteral("School/Address"), QStringLiteral("12 Rizal Street"));
    ini.setValue(QStringLiteral("School/ReceiptPaper"), QStringLiteral("80mm"));
    ini.sync();
    f->open();
    f->dialogs.printToFolder(out.path());
}

void TestPaperworkWindow::receiptByKeyAndReprintFromTheMenu()
{
    MainWindow& w = f->window();
    openBilling(*f);
    pay(*f, 0, QStringLiteral("600"));
    f->clock.advanceSeconds(60);
    pay(*f, 0, QStringLiteral("1,000.00"));
    QCOMPARE(f->dialogs.messages(), QStringList());

    // Ctrl+P on the grid: the newest receipt of the bill.
    f->dialogs.queuePrint(true);
    ui(w).DBGrid2->setFocus();
    QTest::keyClick(ui(w).DBGrid2, Qt::Key_P, Qt::ControlModifier);
    auto prints = f->dialogs.callsOf(ScriptedDialogs::Kind::Print);
    QCOMPARE(prints.size(), 1);
    QCOMPARE(prints[0].job.paperMillimetres, QSizeF(80, 150));
    const QString receipt = pdfText(prints[0].pdf);
    for (const QString& expected :
         {QStringLiteral("SAN ISIDRO ACADEMY"), QStringLiteral("12 Rizal Street"),
          QStringLiteral("Receipt No. 000002"), QStringLiteral("08/20/2024 14:06:09"),
          QStringLiteral("PEÑA, JUAN SANTOS"), QStringLiteral("MARIA PEÑA"),
          QStringLiteral("July 2024"), QStringLiteral("Amount received 400.00"),
          QStringLiteral("Balance on this bill 0.00"),
          QStringLiteral("Balance on the period 2,000.00")})
        QVERIFY2(receipt.contains(expected),
                 qPrintable(expected + QStringLiteral(" in ") + receipt));

    // The grid's menu holds the reprint; the first receipt is asked for by its number.
    QVERIFY(ui(w).DBGrid2->actions().contains(action(w, "actionReprintReceipt")));
    f->dialogs.clear();
    f->dialogs.queueInput(QStringLiteral("7"));  // not a receipt of this bill
    f->dialogs.queueInput(QStringLiteral("1"));
    f->dialogs.queuePrint(true);
    action(w, "actionReprintReceipt")->trigger();
    QCOMPARE(f->dialogs.messages(),
             QStringList{QStringLiteral("Only the receipts of this bill can be reprinted here.")});
    QVERIFY(f->dialogs.prompts().first().contains(QStringLiteral("000001 (08/20/2024, 600.00)")));
    prints = f->dialogs.callsOf(ScriptedDialogs::Kind::Print);
    QCOMPARE(prints.size(), 1);
    QVERIFY(pdfText(prints[0].pdf).contains(QStringLiteral("Amount received 600.00")));

    // A bill without payments has no receipt to print.
    f->dialogs.clear();
    ui(w).Data2->setCurrentRow(1);
    action(w, "actionPrintReceipt")->trigger();
    QCOMPARE(f->dialogs.messages(),
             QStringList{QStringLiteral("No payment has been recorded on this bill.")});
}

void TestPaperworkWindow::receiptsGoWithTheBillWhateverItsDueDate()
{
    MainWindow& w = f->window();
    openBilling(*f);
    pay(*f, 0, QStringLiteral("600"));
    // The paid July bill moves after September, then the September bill onto the same day.
    f->dialogs.queueInput(QStringLiteral("10/01/2024"));
    WindowFixture::clickCellButton(ui(w).DBGrid2, 0, BillingGrid::DueColumn);
    f->dialogs.queueInput(QStringLiteral("10/01/2024"));
    WindowFixture::clickCellButton(ui(w).DBGrid2, 1, BillingGrid::DueColumn);
    QCOMPARE(f->dialogs.messages(), QStringList());
    DataGrid* grid = ui(w).DBGrid2;
    int paid = -1, unpaid = -1;
    for (int r = 0; r < ui(w).Data2->rowCount(); ++r) {
        if (grid->cellText(r, 0).trimmed() != QStringLiteral("Oct-01-2024"))
            continue;
        (grid->cellText(r, 4).trimmed() == QStringLiteral("600.00") ? paid : unpaid) = r;
    }
    QVERIFY(paid >= 0 && unpaid >= 0);

    // Ctrl+P on the moved bill prints its receipt; on the other one of that day, none.
    f->dialogs.clear();
    f->dialogs.queuePrint(true);
    ui(w).Data2->setCurrentRow(paid);
    QTest::keyClick(grid, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(f->dialogs.messages(), QStringList());
    auto prints = f->dialogs.callsOf(ScriptedDialogs::Kind::Print);
    QCOMPARE(prints.size(), 1);
    QVERIFY(pdfText(prints[0].pdf).contains(QStringLiteral("Amount received 600.00")));
    f->dialogs.clear();
    ui(w).Data2->setCurrentRow(unpaid);
    QTest::keyClick(grid, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(f->dialogs.messages(),
             QStringList{QStringLiteral("No payment has been recorded on this bill.")});
    QCOMPARE(f->dialogs.callsOf(ScriptedDialogs::Kind::Print).size(), 0);

    // Once both are paid, each one's reprint list holds its own receipt only.
    pay(*f, unpaid, QStringLiteral("250"));
    for (const auto& [row, own, other] :
         {std::tuple{paid, "000001", "000002"}, std::tuple{unpaid, "000002", "000001"}}) {
        f->dialogs.clear();
        f->dialogs.queueInput(QString());  // cancelled
        ui(w).Data2->setCurrentRow(row);
        action(w, "actionReprintReceipt")->trigger();
        const QStringList prompts = f->dialogs.prompts();
        QCOMPARE(prompts.size(), 1);
        QVERIFY2(prompts[0].contains(QLatin1String(own)), qPrintable(prompts[0]));
        QVERIFY2(!prompts[0].contains(QLatin1String(other)), qPrintable(prompts[0]));
    }
}

void TestPaperworkWindow::statementAgreesWithTheGrid()
{
    MainWindow& w = f->window();
    openBilling(*f);
    pay(*f, 0, QStringLiteral("1000"));
    pay(*f, 1, QStringLiteral("250.50"));
    const QString pdf = out.path() + QStringLiteral("/statement.pdf");
    f->dialogs.queueFile(pdf);
    QTest::keyClick(ui(w).DBGrid2, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    const auto saves = f->dialogs.callsOf(ScriptedDialogs::Kind::SaveFile);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves[0].defaultAnswer, QStringLiteral("Statement_PEÑA_JUAN_YEAR_2024-2025.pdf"));
    const QString text = pdfText(pdf);
    // Every bill's row as the grid shows it: due date, fee, balance, amount due, payment.
    DataGrid* grid = ui(w).DBGrid2;
    for (int r = 0; r < ui(w).Data2->rowCount(); ++r) {
        QStringList cells;
        for (int c : {0, 1})
            cells << grid->cellText(r, c).trimmed();
        QVERIFY2(text.contains(cells.join(QLatin1Char(' '))),
                 qPrintable(cells.join(' ') + " in " + text));
        QVERIFY(text.contains(grid->cellText(r, 3).trimmed() + QLatin1Char(' ') +
                              grid->cellText(r, 4).trimmed()));
    }
    // Totals; the amount due as of August 20 is the July and August fees less the payments.
    QVERIFY2(text.contains(QStringLiteral("Total 3,000.00 1,250.50 1,749.50")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Amount due as of August 20, 2024: 749.50")));
    QVERIFY(text.contains(QStringLiteral("000002")));
}

void TestPaperworkWindow::listsAsFiles()
{
    MainWindow& w = f->window();
    openBilling(*f);
    pay(*f, 0, QStringLiteral("300"));
    QTest::mouseClick(ui(w).Command1[2], Qt::LeftButton);

    // The day's collections as CSV, for the day the cashier names.
    const QString collections = out.path() + QStringLiteral("/day.csv");
    f->dialogs.queueInput(QStringLiteral("08/20/2024"));
    f->dialogs.queueFile(collections);
    QTest::keyClick(ui(w).DBGrid1, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QFile day(collections);
    QVERIFY(day.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = day.readAll().split('\n');
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith("\xEF\xBB\xBFReceipt,"));
    QVERIFY(lines[1].startsWith("000001,2024-08-20 14:05:09,000001,\"PEÑA, JUAN SANTOS\""));
    QCOMPARE(f->dialogs.callsOf(ScriptedDialogs::Kind::SaveFile).last().defaultAnswer,
             QStringLiteral("Collections_2024-08-20.csv"));
    // The same offered as a spreadsheet file, written when the name chosen ends so.
    QVERIFY(f->dialogs.callsOf(ScriptedDialogs::Kind::SaveFile)
                .last()
                .filter.contains(QStringLiteral("(*.xlsx)")));
    const QString book = out.path() + QStringLiteral("/day.xlsx");
    f->dialogs.queueInput(QStringLiteral("08/20/2024"));
    f->dialogs.queueFile(book);
    QTest::keyClick(ui(w).DBGrid1, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QFile spreadsheet(book);
    QVERIFY(spreadsheet.open(QIODevice::ReadOnly));
    QVERIFY(spreadsheet.read(4) == QByteArray("PK\x03\x04", 4));  // a zip of the sheet's parts

    // The outstanding balances of the filters shown, as PDF.
    const QString outstanding = out.path() + QStringLiteral("/owing.pdf");
    f->dialogs.queueFile(outstanding);
    QTest::keyClick(ui(w).DBGrid1, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    const QString text = pdfText(outstanding);
    QVERIFY2(text.contains(QStringLiteral("PEÑA, JUAN SANTOS 000001 MARIA PEÑA 09171234567 "
                                          "1,700.00 July 2024")),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Overall: 1 student, 1,700.00")));

    // The record list as CSV.
    const QString list = out.path() + QStringLiteral("/list.csv");
    f->dialogs.queueFile(list);
    QTest::keyClick(ui(w).DBGrid1, Qt::Key_E, Qt::ControlModifier);
    QFile listFile(list);
    QVERIFY(listFile.open(QIODevice::ReadOnly));
    QVERIFY(
        listFile.readAll().contains("000001,PEÑA,JUAN,SANTOS,MARIA PEÑA,09171234567,MALE,YEAR "
                                    "2024-2025,GRADE 1,SECTION 1\r\n"));
}

void TestPaperworkWindow::aPdfThatCannotBeWrittenLeavesOneMessage()
{
    MainWindow& w = f->window();
    openBilling(*f);
    pay(*f, 0, QStringLiteral("300"));
    QTest::mouseClick(ui(w).Command1[2], Qt::LeftButton);
    const auto progressBoxes = [] {
        int found = 0;
        for (QWidget* widget : QApplication::allWidgets())
            found += qobject_cast<QProgressDialog*>(widget) != nullptr;
        return found;
    };
    // A statement (laid out as rich text) and the outstanding list (painted row by row).
    for (const Qt::Key key : {Qt::Key_T, Qt::Key_B}) {
        f->dialogs.clear();
        f->dialogs.queueFile(out.path() + QStringLiteral("/no such folder/file.pdf"));
        int boxesUnderTheMessage = -1;
        f->dialogs.queueAnswer([&] {
            boxesUnderTheMessage = progressBoxes();
            return Dialogs::Answer::Ok;
        });
        QTest::keyClick(ui(w).DBGrid1, key, Qt::ControlModifier | Qt::ShiftModifier);
        const QStringList messages = f->dialogs.messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains(QStringLiteral("could not be written")),
                 qPrintable(messages[0]));
        // No progress box waits behind the message to rise over it, and none is left after.
        QCOMPARE(boxesUnderTheMessage, 0);
        QCOMPARE(progressBoxes(), 0);
    }
}

void TestPaperworkWindow::aCorrectionStaysInsideItsCell()
{
    MainWindow& w = f->window();
    openBilling(*f);
    pay(*f, 0, QStringLiteral("300"));
    pay(*f, 0, QStringLiteral("200"));
    QTest::mouseClick(ui(w).Command1[2], Qt::LeftButton);
    f->dialogs.clear();
    f->dialogs.queueInput(QStringLiteral("08/20/2024"));
    f->dialogs.queuePrint(true);
    QTest::keyClick(ui(w).DBGrid1, Qt::Key_D, Qt::ControlModifier);
    const auto prints = f->dialogs.callsOf(ScriptedDialogs::Kind::Print);
    QCOMPARE(prints.size(), 1);
    // Where pdftotext finds the words: the Note column is the last, and its cell ends at the
    // page's margin of 2 cm, less the cell's inner space.
    QProcess boxes;
    boxes.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-bbox"), prints[0].pdf, QStringLiteral("-")});
    QVERIFY(boxes.waitForFinished(30000));
    const QString html = QString::fromUtf8(boxes.readAllStandardOutput());
    const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\""));
    const QRegularExpression word(
        QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\"[^>]*>"
                       "correction</word>"));
    const auto width = page.match(html);
    const auto correction = word.match(html);
    QVERIFY2(width.hasMatch() && correction.hasMatch(), qPrintable(html));
    const double points = 72 / 2.54;
    const double cellEnd = width.captured(1).toDouble() - 2 * points - 3 * 72.0 / 96;
    QVERIFY2(correction.captured(2).toDouble() <= cellEnd,
             qPrintable(QStringLiteral("the word ends at %1, its cell at %2")
                            .arg(correction.captured(2))
                            .arg(cellEnd)));
}

void TestPaperworkWindow::commandsWithoutARowAreDisabled()
{
    MainWindow& w = f->window();
    QTest::mouseClick(ui(w).Option1[0], Qt::LeftButton);
    QVERIFY(action(w, "actionPrintStatement")->isEnabled());
    QVERIFY(ui(w).DBGrid1->actions().contains(action(w, "actionPrintOutstanding")));
    // A search that the list cannot show leaves it empty: a gender nobody has.
    QTest::mouseClick(ui(w).Option3[2], Qt::LeftButton);
    QCOMPARE(ui(w).Data1->rowCount(), 0);
    QVERIFY(!action(w, "actionPrintStatement")->isEnabled());
    QVERIFY(!action(w, "actionSaveStatementPdf")->isEnabled());
    QVERIFY(action(w, "actionPrintCollections")->isEnabled());
    // Receipts belong to the billing grid, which is closed.
    QVERIFY(!action(w, "actionPrintReceipt")->isEnabled());
}

QTEST_MAIN(TestPaperworkWindow)
#include "test_paperwork_window.moc"
