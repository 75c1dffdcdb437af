/*
 * Tests the main window as start-up builds it: title and start size, where frames and controls sit
 * in twips, grid columns and cell formats, how the layout follows resizes, and how sizes below the
 * start size are restored. It also covers the quit question, and how startProgram handles a first
 * start, an unwritable folder, a second instance and a lock file with no process behind it.
 * Geometry is compared in twips, 15 to a pixel, through the twips helpers and outerTwips. Each
 * test builds its own WindowFixture, and so its own database, folder and window.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QtTest>

#include "app/main_window.h"
#include "app/startup.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/look.h"
#include "platform/twips_widget.h"
#include "window_fixture.h"

namespace {

// Sizes the window by its outer size, frame included, as the layout rules measure it.
void resizeOuter(QWidget& w, int width, int height)
{
    // The frame is the difference between the outer and inner geometry. With a 2 x 30 pixel frame,
    // an outer size of 1632 x 864 becomes resize(1630, 834).
    const QSize frame = w.frameGeometry().size() - w.geometry().size();
    w.resize(width - frame.width(), height - frame.height());
}

QSize outerTwips(const QWidget& w)
{
    // 15 twips to a pixel: 1632 x 864 pixels is 24480 x 12960 twips.
    return w.frameGeometry().size() * 15;
}

// Stands in for a window system with its own mind about sizes: after each resize of the
// window it lets the window grow by at most `grant` pixels more. It records how deep resize
// events nest.
class GrudgingWindowSystem : public QObject {
public:
    GrudgingWindowSystem(QWidget* window, int grant) : window_(window), grant_(grant)
    {
        // Installed on the window itself, so the filter sees each of the window's resize events
        // before the window handles them.
        window->installEventFilter(this);
    }

    int deepest = 0;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_ || event->type() != QEvent::Resize)
            return false;
        // The cap is reset on every resize to the current width plus the grant. With grant 0 the
        // window can never widen; with 1 it can widen by one pixel per resize.
        window_->setMaximumWidth(window_->width() + grant_);
        deepest = std::max(deepest, ++depth_);
        // The window's own handler runs from inside the filter, so a restore that resizes the
        // window from its resize handler re-enters here one level deeper. depth_ counts that
        // nesting.
        static_cast<QObject*>(window_)->event(event);
        --depth_;
        // Returning true stops Qt from delivering the same event to the window a second time.
        return true;
    }

private:
    QWidget* window_;
    int grant_;
    int depth_ = 0;
};

}  // namespace

// The window as built at start-up, its start and its end.
class TestAppWindow : public QObject {
    Q_OBJECT
private slots:
    void titleAndStartSize();
    void genderFilterFrame();
    void billingCreatorFrame();
    void studentPanelFields();
    void listsStartRedAndDisabled();
    void firstDueDateShowsToday_data();
    void firstDueDateShowsToday();
    void billingGridHiddenAndEmpty();
    void gridColumnsAndFormats();
    void layoutFollowsTheWindow();
    void resizeBelowStartSizeIsRestored();
    void restoreNestsOneLevel_data();
    void restoreNestsOneLevel();
    void gridsStayBesideTheLeftColumn();
    void quitQuestionNoKeepsEverything();
    void quitQuestionYesCloses();
    void escapeWithNothingOpenAsksToQuit();
    void firstStartCreatesTheFile();
    void unwritableFolderEndsWithTheError();
    void secondInstanceEndsSilently();
    void lockFileWithoutProcessDoesNotBlock();
};

void TestAppWindow::titleAndStartSize()
{
    WindowFixture f;
    MainWindow& w = f.open();
    // The title starts with a space.
    QCOMPARE(w.windowTitle(), QStringLiteral(" Brenwick Duepost System v1.0"));
    QCOMPARE(look::Margin, 180);
    QCOMPARE(look::Gap, 90);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    // 85% of the screen width and 80% of its height, in twips. A 1920 x 1080 screen gives 24480 x
    // 12960.
    QCOMPARE(w.startSize().width(), qRound(0.85 * screen.width() * 15));
    QCOMPARE(w.startSize().height(), qRound(0.8 * screen.height() * 15));
    QVERIFY(w.isVisible());
    QCOMPARE(look::background(&w), look::WindowGrey);
    QVERIFY(!w.windowIcon().isNull());
}

void TestAppWindow::genderFilterFrame()
{
    WindowFixture f;
    MainWindow& w = f.open();
    QCOMPARE(twips::width(ui(w).Frame2), 2160.0);
    QCOMPARE(twips::height(ui(w).Frame2), 1080.0);
    // The options stand 270 twips apart starting at 180, each 270 high, so each one ends where the
    // next begins.
    const double tops[] = {180, 450, 720};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(twips::top(ui(w).Option3[i]), tops[i]);
        QCOMPARE(twips::width(ui(w).Option3[i]), 1800.0);
        QCOMPARE(twips::height(ui(w).Option3[i]), 270.0);
    }
    QVERIFY(ui(w).Option3[0]->isChecked());
    QCOMPARE(ui(w).Option3[2]->text(), QStringLiteral("FEMALE ONLY"));
}

void TestAppWindow::billingCreatorFrame()
{
    WindowFixture f;
    MainWindow& w = f.open();
    QCOMPARE(twips::width(ui(w).Frame3), 3400.0);
    QCOMPARE(twips::left(ui(w).Frame3), 180.0);
    for (QWidget* control :
         {static_cast<QWidget*>(ui(w).Combo1[0]), static_cast<QWidget*>(ui(w).Combo1[2]),
          static_cast<QWidget*>(ui(w).Text2[0]), static_cast<QWidget*>(ui(w).Text2[2]),
          static_cast<QWidget*>(ui(w).Command3[1])})
        QCOMPARE(twips::width(control), 3040.0);
    // The tops follow the label height h and the list height c.
    const double h = twips::height(ui(w).Label1[0]);
    const double c = twips::height(ui(w).Combo1[0]);
    // h and c are measured rather than fixed, so the expected positions hold whatever font the
    // labels and lists get. With h = 195 and c = 315, Combo1_1 sits at 450 + 390 + 315 = 1155.
    QCOMPARE(twips::top(ui(w).Combo1[1]), 450 + 2 * h + c);
    QCOMPARE(twips::top(ui(w).Text2[0]), 720 + 4 * h + 3 * c);
    QCOMPARE(twips::top(ui(w).Command3[1]), 2525 + 6 * h + 3 * c);
    QCOMPARE(twips::height(ui(w).Frame3), 3205 + 6 * h + 3 * c);
    // The boxes' start-up values, as the window fills them in.
    QCOMPARE(ui(w).Text2[1]->text(), QStringLiteral("11"));
    QCOMPARE(ui(w).Text2[2]->text(), QStringLiteral("0.00"));
    QCOMPARE(ui(w).Text2[0]->maxLength(), 20);
}

void TestAppWindow::studentPanelFields()
{
    WindowFixture f;
    MainWindow& w = f.open();
    QVERIFY(!ui(w).Frame1->isVisible());
    for (int n = 0; n < 5; ++n) {
        QCOMPARE(twips::width(ui(w).Text1[n]), 4040.0);
        // The cellphone box, Text1_4, takes 11 characters; the others take 25.
        QCOMPARE(ui(w).Text1[n]->maxLength(), n == 4 ? 11 : 25);
    }
    const double h = twips::height(ui(w).Label2[0]);
    // Fields stand 495 twips apart plus one label height each, so Text1_3 sits below three steps
    // and four labels.
    QCOMPARE(twips::top(ui(w).Text1[3]), 360 + 495 * 3 + 4 * h);
    QCOMPARE(twips::top(ui(w).Option2[1]), twips::top(ui(w).Option2[0]));
    QCOMPARE(twips::left(ui(w).Option2[1]) - twips::left(ui(w).Option2[0]), 1500.0);
    QCOMPARE(twips::width(ui(w).Command2[0]), 4040.0);
    QCOMPARE(twips::top(ui(w).Command2[1]), 3855 + 5 * h);
    QVERIFY(ui(w).Option2[0]->isChecked());
}

void TestAppWindow::listsStartRedAndDisabled()
{
    WindowFixture f;
    MainWindow& w = f.open();
    // Each first entry starts with a space.
    const QStringList first = {QStringLiteral(" ALL PERIODS"), QStringLiteral(" ALL GRADES"),
                               QStringLiteral(" ALL SECTIONS")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(ui(w).Combo1[i]->currentText(), first[i]);
        QCOMPARE(look::listTextColour(ui(w).Combo1[i]), look::Red);
        QVERIFY(!ui(w).Combo1[i]->isEnabled());
    }
    QCOMPARE(ui(w).Combo1[1]->count(), 12);
    QCOMPARE(ui(w).Combo1[2]->itemText(5), QStringLiteral("   SECTION 5"));
}

void TestAppWindow::firstDueDateShowsToday_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("shown");
    QTest::newRow("july") << QDate(2019, 7, 9) << QStringLiteral("July 9, 2019");
    QTest::newRow("december") << QDate(2019, 12, 25) << QStringLiteral("December 25, 2019");
}

void TestAppWindow::firstDueDateShowsToday()
{
    QFETCH(QDate, today);
    QFETCH(QString, shown);
    // The set clock decides today, and the first due date shows it as the month's full name, the
    // day and the year.
    WindowFixture f(QDateTime(today, QTime(8, 0)));
    MainWindow& w = f.open();
    QCOMPARE(ui(w).Text2[0]->text(), shown);
}

void TestAppWindow::billingGridHiddenAndEmpty()
{
    WindowFixture f;
    MainWindow& w = f.open();
    QVERIFY(!ui(w).DBGrid2->isVisible());
    QVERIFY(!ui(w).Command1[1]->isVisible());
    QVERIFY(!ui(w).Command1[2]->isVisible());
    QCOMPARE(ui(w).Data2->rowCount(), 0);
    QCOMPARE(ui(w).DBGrid2->columnCount(), 8);
    // Captions keep their CR LF line breaks.
    QCOMPARE(ui(w).DBGrid2->columnCaption(6), QStringLiteral("# of\r\nSMS\r\nSent"));
    QVERIFY(!senderSwitch(w)->isChecked());
    QCOMPARE(ui(w).Text3->text(), QStringLiteral("<Search Here>"));
}

void TestAppWindow::gridColumnsAndFormats()
{
    WindowFixture f;
    MainWindow& w = f.open();
    // -1 marks column 5, whose width follows the window, so only its resizable flag is checked
    // here.
    const double widths[] = {1650, 1350, 1350, 1350, 1600, -1, 800, 1450};
    for (int c = 0; c < 8; ++c) {
        QVERIFY(!ui(w).DBGrid2->column(c).resizable);
        if (widths[c] > 0)
            QCOMPARE(ui(w).DBGrid2->columnWidth(c), widths[c]);
    }
    QVERIFY(!ui(w).DBGrid2->column(2).button);
    QVERIFY(!ui(w).DBGrid2->column(3).button);
    QVERIFY(ui(w).DBGrid2->column(6).button);
    QCOMPARE(ui(w).DBGrid2->columnCaption(1), QStringLiteral("Scholastic \r\nFee "));
    QVERIFY(ui(w).DBGrid1->column(0).resizable);
    QVERIFY(ui(w).DBGrid1->column(1).resizable);
    QVERIFY(!ui(w).DBGrid1->column(2).resizable);
    QVERIFY(ui(w).DBGrid1->column(4).button);
    QVERIFY(!ui(w).DBGrid1->column(1).button);

    // A bill as the billing grid writes it.
    f.addStudent(QStringLiteral("000001"), QStringLiteral("CRUZ"), QStringLiteral("ANA"),
                 QStringLiteral("LIM"));
    WindowFixture::Bill bill;
    bill.idNo = QStringLiteral("000001");
    bill.months = QDate(2020, 2, 1);
    bill.fee = 1234.5;
    bill.smsDate = QDateTime(QDate(2020, 2, 1), QTime(13, 5));
    bill.balance = -250;
    bill.current = 0;
    f.addBill(bill);
    // Selects every bill with its rowid and a fixed <DELETE> text, which column 7 shows as its
    // button caption.
    ui(w).Data2->setRecordSource(
        {QStringLiteral("SELECT rowid AS RowId, *, '<DELETE>' AS DeleteButton "
                        "FROM TableOfBill"),
         {},
         QStringLiteral("TableOfBill")});
    ui(w).Data2->refresh();
    QCOMPARE(ui(w).DBGrid2->cellText(0, 0), QStringLiteral("Feb-01-2020"));
    QCOMPARE(ui(w).DBGrid2->cellText(0, 1), QStringLiteral("1,234.50"));
    // The negative balance of -250 shows in parentheses.
    QCOMPARE(ui(w).DBGrid2->cellText(0, 2), QStringLiteral("(250.00)"));
    QCOMPARE(ui(w).DBGrid2->cellText(0, 3), QString());
    QCOMPARE(ui(w).DBGrid2->cellText(0, 4), QStringLiteral("0.00"));
    // The SMS date in 12-hour form: 13:05 shows as 01:05:00 PM.
    QCOMPARE(ui(w).DBGrid2->cellText(0, 5), QStringLiteral("02/01/2020 01:05:00 PM"));
    QCOMPARE(ui(w).DBGrid2->cellText(0, 6), QStringLiteral("0"));
    QCOMPARE(ui(w).DBGrid2->cellText(0, 7), QStringLiteral("<DELETE>"));
}

void TestAppWindow::layoutFollowsTheWindow()
{
    WindowFixture f;
    MainWindow& w = f.open();
    resizeOuter(w, 1632, 864);  // 24480 x 12960 twips, the start size on a 1920 x 1080 screen
    // At 24480 twips wide, everything right of the left column starts at 3760 and is 24480 - 4180
    // = 20300 wide.
    QCOMPARE(twips::geometry(ui(w).Command1[0]), QRectF(3760, 180, 20300, 500));
    // The list's height is 12960 - 1400 = 11560, starting at 680.
    QCOMPARE(twips::geometry(ui(w).DBGrid1), QRectF(3760, 680, 20300, 11560));
    QCOMPARE(twips::geometry(ui(w).DBGrid2), twips::geometry(ui(w).DBGrid1));
    // The free width is the outer width less 8980, split 55 to 45 between columns 0 and 1: 24480 -
    // 8980 = 15500 gives 8525 and 6975.
    QCOMPARE(ui(w).DBGrid1->columnWidth(0), 8525.0);
    QCOMPARE(ui(w).DBGrid1->columnWidth(1), 6975.0);
    QCOMPARE(ui(w).DBGrid1->columnWidth(4), 1500.0);
    // 14210 is 70% of the 20300 row, and Command1_2 starts where it ends: 3760 + 14210 = 17970.
    QCOMPARE(twips::width(ui(w).Command1[1]), 14210.0);
    QCOMPARE(twips::left(ui(w).Command1[2]), 17970.0);
    QCOMPARE(ui(w).DBGrid2->columnWidth(5), 10450.0);
    QCOMPARE(twips::geometry(ui(w).Text3), QRectF(3760, 680, 8525, 260));

    // Wider: the free width grows, the button columns and the left column stay.
    resizeOuter(w, 1800, 900);
    // 1800 pixels is 27000 twips, so column 0 gets 55% of 18020, that is 9911.
    QCOMPARE(ui(w).DBGrid1->columnWidth(0), 0.55 * (27000 - 8980));
    QCOMPARE(ui(w).DBGrid1->columnWidth(2), 1500.0);
    QCOMPARE(twips::left(ui(w).Frame2), 450.0);
    // The search box stays as wide as the list's first column.
    QCOMPARE(twips::width(ui(w).Text3), ui(w).DBGrid1->columnWidth(0));
}

void TestAppWindow::resizeBelowStartSizeIsRestored()
{
    WindowFixture f;
    MainWindow& w = f.open();
    const QSize start = w.startSize();
    const QSize startPx = start / 15;
    // Narrower and lower at once: the width comes back, then the height in the nested pass.
    resizeOuter(w, startPx.width() - 200, startPx.height() - 100);
    QCOMPARE(outerTwips(w), start);
    resizeOuter(w, startPx.width() + 10, startPx.height() - 50);
    // 10 pixels, or 150 twips, wider but 50 lower. The extra width is kept and only the height
    // goes back to the start.
    QCOMPARE(outerTwips(w), QSize(start.width() + 150, start.height()));
}

void TestAppWindow::restoreNestsOneLevel_data()
{
    QTest::addColumn<int>("grant");
    QTest::newRow("window system refuses") << 0;
    QTest::newRow("window system grants a pixel at a time") << 1;
}

void TestAppWindow::restoreNestsOneLevel()
{
    QFETCH(int, grant);
    WindowFixture f;
    MainWindow& w = f.open();
    const QSize start = outerTwips(w);
    GrudgingWindowSystem system(&w, grant);
    // 200 pixels narrower at the start height. The restore tries to widen the window, which the
    // grudging system refuses or allows only a pixel at a time.
    resizeOuter(w, start.width() / 15 - 200, start.height() / 15);
    // The pass, the nested pass of its restore, and the one that the nested restore raises.
    QVERIFY2(system.deepest <= 3, qPrintable(QString::number(system.deepest)));
    const QSize now = outerTwips(w);
    // The width never gets back to the start, because the system never grants the missing 200
    // pixels.
    QVERIFY(now.width() < start.width());
    QCOMPARE(now.height(), start.height());
    // Laid out for the size the window has.
    QCOMPARE(twips::width(ui(w).DBGrid1), now.width() - 4180.0);
    QCOMPARE(twips::height(ui(w).DBGrid1), now.height() - 1400.0);
}

namespace {

// The grids at their places beside the left column, for the window's outer size in pixels.
void checkGridsBesideLeftColumn(const MainWindow& w, int outerWidth, int outerHeight)
{
    // For 1000 x 700 pixels: left 3760, top 680, width 15000 - 4180 = 10820, height 10500 - 1400 =
    // 9100.
    const QRectF list(3760, 680, outerWidth * 15 - 4180.0, outerHeight * 15 - 1400.0);
    QCOMPARE(twips::geometry(ui(w).Command1[0]), QRectF(3760, 180, list.width(), 500));
    QCOMPARE(twips::geometry(ui(w).DBGrid1), list);
    QCOMPARE(twips::geometry(ui(w).DBGrid2), list);
    QCOMPARE(twips::left(ui(w).Text3), 3760.0);
    QCOMPARE(twips::left(ui(w).Command1[1]), 3760.0);
}

}  // namespace

void TestAppWindow::gridsStayBesideTheLeftColumn()
{
    WindowFixture f;
    f.addStudent(QStringLiteral("000001"), QStringLiteral("CRUZ"), QStringLiteral("ANA"),
                 QStringLiteral("LIM"));
    MainWindow& w = f.open();

    // The billing creator stands centred over the record list while it is open ...
    WindowFixture::clickCellButton(ui(w).DBGrid1, 0, RecordList::BillColumn);
    QVERIFY(ui(w).Frame3->isVisible());
    QVERIFY(twips::left(ui(w).Frame3) > 180);
    resizeOuter(w, 1000, 700);
    checkGridsBesideLeftColumn(w, 1000, 700);
    // A failing QCOMPARE inside the helper returns only from the helper, so the test checks here
    // and stops at the first failed step.
    if (QTest::currentTestFailed())
        return;

    // ... and keeps that place while hidden; the grids do not follow it.
    QTest::mouseClick(f.find<QPushButton>(QStringLiteral("Command3_1")), Qt::LeftButton);
    QVERIFY(!ui(w).Frame3->isVisible());
    resizeOuter(w, 900, 650);
    checkGridsBesideLeftColumn(w, 900, 650);
    if (QTest::currentTestFailed())
        return;

    // The billing view puts the filter panel back in the left column; nothing moves.
    ui(w).Option1[1]->click();
    QCOMPARE(twips::left(ui(w).Frame3), 180.0);
    checkGridsBesideLeftColumn(w, 900, 650);
}

void TestAppWindow::quitQuestionNoKeepsEverything()
{
    WindowFixture f;
    MainWindow& w = f.open();
    // The queued No answers the quit question that close() raises, so close() returns false.
    f.dialogs.queueAnswer(Dialogs::Answer::No);
    QVERIFY(!w.close());
    QVERIFY(w.isVisible());
    QCOMPARE(f.dialogs.lastMessage(), QStringLiteral("Do you really want to QUIT this system?"));
    QCOMPARE(f.dialogs.calls.last().icon, Dialogs::Icon::Question);
    QCOMPARE(f.dialogs.calls.last().buttons, Dialogs::Buttons::YesNo);
}

void TestAppWindow::quitQuestionYesCloses()
{
    WindowFixture f;
    MainWindow& w = f.open();
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    QVERIFY(w.close());
    QVERIFY(!w.isVisible());
}

void TestAppWindow::escapeWithNothingOpenAsksToQuit()
{
    WindowFixture f;
    MainWindow& w = f.open();
    f.dialogs.queueAnswer(Dialogs::Answer::No);
    // Escape in the record list, with no panel open, raises the quit question and nothing else.
    QTest::keyClick(ui(w).DBGrid1->view(), Qt::Key_Escape);
    QCOMPARE(f.dialogs.messages(),
             QStringList{QStringLiteral("Do you really want to QUIT this system?")});
    QVERIFY(w.isVisible());
}

void TestAppWindow::firstStartCreatesTheFile()
{
    QTemporaryDir program;
    ScriptedDialogs dialogs;
    SetClock clock(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    Startup s = startProgram(program.path(), dialogs, clock, QGuiApplication::primaryScreen());
    QCOMPARE(s.outcome, StartupOutcome::Shown);
    // A start on an empty folder creates MainData.MDB there without asking anything.
    QVERIFY(QFile::exists(program.path() + QStringLiteral("/MainData.MDB")));
    QVERIFY(dialogs.calls.isEmpty());
    QVERIFY(ui(*s.window).Option1[0]->isChecked());
}

void TestAppWindow::unwritableFolderEndsWithTheError()
{
    ScriptedDialogs dialogs;
    SetClock clock(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    // A folder below a plain file can be made by nobody, root included.
    QTemporaryFile plain;
    QVERIFY(plain.open());
    // The program folder would have to be made below a plain file, so creating it fails.
    Startup s = startProgram(plain.fileName() + QStringLiteral("/program"), dialogs, clock,
                             QGuiApplication::primaryScreen());
    QCOMPARE(s.outcome, StartupOutcome::CreationFailed);
    QVERIFY(!s.window);
    // Exactly one exclamation dialog reports the error before start-up gives up.
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls.first().icon, Dialogs::Icon::Exclamation);
    QVERIFY(!dialogs.lastMessage().isEmpty());
}

void TestAppWindow::secondInstanceEndsSilently()
{
    WindowFixture f;
    MainWindow& first = f.open();
    ScriptedDialogs dialogs;
    // A second start on the same folder while the first still holds its lock ends with no window
    // and no dialog.
    Startup second = startProgram(f.folder(), dialogs, f.clock, QGuiApplication::primaryScreen());
    QCOMPARE(second.outcome, StartupOutcome::SecondInstance);
    QVERIFY(!second.window);
    QVERIFY(dialogs.calls.isEmpty());
    QVERIFY(first.isVisible());

    // Once the first copy has ended, the next start goes through.
    f.startup().window.reset();
    f.startup().instanceLock.reset();
    Startup third = startProgram(f.folder(), dialogs, f.clock, QGuiApplication::primaryScreen());
    QCOMPARE(third.outcome, StartupOutcome::Shown);
}

void TestAppWindow::lockFileWithoutProcessDoesNotBlock()
{
    WindowFixture f;
    MainWindow& first = f.open();
    Q_UNUSED(first);
    const QString lockPath = f.folder() + QStringLiteral("/Duepost.lock");
    QVERIFY(QFileInfo::exists(lockPath));
    f.startup().window.reset();
    f.startup().instanceLock.reset();

    // What a copy killed between creating the lock file and writing it leaves behind.
    QFile empty(lockPath);
    QVERIFY(empty.open(QIODevice::WriteOnly | QIODevice::Truncate));
    empty.close();
    ScriptedDialogs dialogs;
    // Just written: it may be another copy's at this very moment, so it still counts.
    Startup early = startProgram(f.folder(), dialogs, f.clock, QGuiApplication::primaryScreen());
    QCOMPARE(early.outcome, StartupOutcome::SecondInstance);

    // Opened again because setFileTime works only on an open file.
    QVERIFY(empty.open(QIODevice::ReadWrite));
    // The empty lock file dated ten seconds back no longer blocks a start.
    QVERIFY(empty.setFileTime(QDateTime::currentDateTime().addSecs(-10),
                              QFileDevice::FileModificationTime));
    empty.close();
    Startup later = startProgram(f.folder(), dialogs, f.clock, QGuiApplication::primaryScreen());
    QCOMPARE(later.outcome, StartupOutcome::Shown);
    QVERIFY(dialogs.calls.isEmpty());
}

QTEST_MAIN(TestAppWindow)
#include "test_app_window.moc"
