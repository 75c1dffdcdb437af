// The class list through the real window: the students of the section the billing view's
// lists choose, each once and whatever the gender filter shows, in the print preview and on to
// PDF; the command asks for a section first, and the student view does not offer it.
#include <QAction>
#include <QComboBox>
#include <QProcess>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/main_window.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "window_controls.h"
#include "window_fixture.h"

namespace {

const QString Caption = QStringLiteral("Class List");
const QString ChooseFirst = QStringLiteral(
    "Choose the class first: its year period, grade and section in the lists of the billing "
    "view.");

void stepList(QComboBox* list, int steps)
{
    list->setFocus();
    for (int i = 0; i < steps; ++i)
        QTest::keyClick(list, Qt::Key_Down);
}

QString pdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

}  // namespace

class TestClassList : public QObject {
    Q_OBJECT

private slots:
    void init();
    void listsTheChosenSectionOnly();
    void asksForASectionAndStaysOutOfTheStudentView();

private:
    std::unique_ptr<WindowFixture> f;
    QTemporaryDir out;
};

void TestClassList::init()
{
    f = std::make_unique<WindowFixture>(QDateTime(QDate(2024, 8, 20), QTime(9, 0)));
    // Grade 1 section 1 of 2024-2025: three students, one of them billed twice in spellings
    // that differ only in case; beside them a student of another section and one of the same
    // section a year earlier.
    f->addStudent("000003", "CRUZ", "CARL", "C", "CORA CRUZ", "09170000003", "MALE");
    f->addStudent("000001", "ABAD", "ANA", "A", "ARMANDO ABAD", "09170000001", "FEMALE");
    f->addStudent("000002", "BATO", "BEN", "B", "BELEN BATO", "09170000002", "MALE");
    f->addStudent("000004", "DIAZ", "DINA", "D", "DANTE DIAZ", "09170000004", "FEMALE");
    f->addStudent("000005", "ESTE", "ED", "E", "EVA ESTE", "09170000005", "MALE");
    for (const char* id : {"000001", "000002", "000003"})
        f->addBilling(id, QDate(2024, 7, 5), 2, 1000);
    f->addBilling("000002", QDate(2024, 9, 5), 1, 1000, "YEAR 2024-2025", "GRADE 1", "Section 1");
    f->addBilling("000004", QDate(2024, 7, 5), 2, 1000, "YEAR 2024-2025", "GRADE 1", "SECTION 2");
    f->addBilling("000005", QDate(2023, 7, 5), 2, 1000, "YEAR 2023-2024", "GRADE 1", "SECTION 1");
    QSettings ini(f->folder() + QStringLiteral("/Duepost.ini"), QSettings::IniFormat);
    ini.setValue(QStringLiteral("School/Name"), QStringLiteral("SAN ISIDRO ACADEMY"));
    ini.sync();
    f->open();
}

void TestClassList::listsTheChosenSectionOnly()
{
    MainWindow& w = f->window();
    QTest::mouseClick(ui(w).Option1[1], Qt::LeftButton);
    stepList(ui(w).Combo1[0], 1);  // YEAR 2024-2025 (the lists run newest first)
    QCOMPARE(ui(w).Combo1[0]->currentText().trimmed(), QStringLiteral("YEAR 2024-2025"));
    stepList(ui(w).Combo1[1], 1);
    QCOMPARE(ui(w).Combo1[1]->currentText().trimmed(), QStringLiteral("GRADE 1"));
    stepList(ui(w).Combo1[2], 1);
    QCOMPARE(ui(w).Combo1[2]->currentText().trimmed().toUpper(), QStringLiteral("SECTION 1"));
    // The gender filter narrows the record list, not the class.
    QTest::mouseClick(ui(w).Option3[2], Qt::LeftButton);

    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        f->dialogs.printToFolder(out.path());
    f->dialogs.queuePrint(true);
    ui(w).DBGrid1->setFocus();
    QTest::keyClick(ui(w).DBGrid1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(f->dialogs.messages(), QStringList{});
    const auto prints = f->dialogs.callsOf(ScriptedDialogs::Kind::Print);
    QCOMPARE(prints.size(), 1);
    QCOMPARE(prints[0].job.title,
             QStringLiteral("Class List of GRADE 1, SECTION 1, YEAR 2024-2025"));
    const QStringList lines = prints[0].job.plainText().split(QLatin1Char('\n'));
    const QStringList expected = {
        QStringLiteral("SAN ISIDRO ACADEMY"),
        QStringLiteral("CLASS LIST"),
        QStringLiteral("YEAR 2024-2025 / GRADE 1 / SECTION 1"),
        QStringLiteral("No.\tStudent\tStudent No.\tGender\tGuardian\tCell No."),
        QStringLiteral("1\tABAD, ANA A\t000001\tFEMALE\tARMANDO ABAD\t09170000001"),
        QStringLiteral("2\tBATO, BEN B\t000002\tMALE\tBELEN BATO\t09170000002"),
        QStringLiteral("3\tCRUZ, CARL C\t000003\tMALE\tCORA CRUZ\t09170000003"),
        QStringLiteral("3 students: 2 male, 1 female")};
    QStringList shown = lines;
    shown.removeAll(QString());
    QCOMPARE(shown, expected);

    // The same on paper, through the printer's PDF output.
    if (!prints[0].pdf.isEmpty()) {
        const QString pdf = pdfText(prints[0].pdf);
        QVERIFY2(pdf.contains(QStringLiteral("2 BATO, BEN B 000002 MALE BELEN BATO 09170000002")),
                 qPrintable(pdf));
        QVERIFY(!pdf.contains(QStringLiteral("DIAZ")) && !pdf.contains(QStringLiteral("ESTE")));
    }

    // The record list's right mouse button offers it too.
    f->dialogs.clear();
    f->dialogs.queuePrint(false);
    QVERIFY(WindowFixture::chooseFromContextMenu(ui(w).DBGrid1, 0, Caption));
    QCOMPARE(f->dialogs.callsOf(ScriptedDialogs::Kind::Print).size(), 1);
}

void TestClassList::asksForASectionAndStaysOutOfTheStudentView()
{
    MainWindow& w = f->window();
    QAction* classList = command(w, QStringLiteral("actionPrintClassList"));
    // The student view's lists choose the billing creator's class, not a class to list.
    QVERIFY(!classList->isEnabled());
    QVERIFY(!WindowFixture::chooseFromContextMenu(ui(w).DBGrid1, 0, Caption));
    QTest::keyClick(ui(w).DBGrid1, Qt::Key_G, Qt::ControlModifier);
    QVERIFY(f->dialogs.calls.isEmpty());

    // In the billing view, a year period and a grade are not yet a class.
    QTest::mouseClick(ui(w).Option1[1], Qt::LeftButton);
    QVERIFY(classList->isEnabled());
    stepList(ui(w).Combo1[0], 1);
    stepList(ui(w).Combo1[1], 1);
    ui(w).DBGrid1->setFocus();
    QTest::keyClick(ui(w).DBGrid1, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(f->dialogs.messages(), QStringList{ChooseFirst});
    QCOMPARE(f->dialogs.callsOf(ScriptedDialogs::Kind::Print).size(), 0);

    // No other command of the record list answers the class list's key.
    for (const commands::Row& row : commandsOf(w).rows())
        if (row.name != classList->objectName())
            QVERIFY2(row.key != classList->shortcuts().last(), qPrintable(row.name));
}

QTEST_MAIN(TestClassList)
#include "test_class_list.moc"
