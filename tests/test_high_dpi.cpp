// The window at the scale factors of today's screens (QT_SCALE_FACTOR 1.25, 1.5 and 2) and on a
// small screen at 1: no heading of either grid is cut off, in either view of the record list
// and with the billing grid open, and a grid whose columns no longer fit scrolls sideways. A
// process has one scale factor, so each case runs this executable again as a worker with the
// factor set; the worker measures and saves screenshots of the window into the build folder
// (screenshots/), and this side judges.
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "platform/data_grid.h"
#include "window_fixture.h"

namespace {

// ---- worker ----------------------------------------------------------------------------

// Each column of a grid: the widest line of its heading in the heading font and the width of
// its section, in the window's (logical) pixels; and whether the grid scrolls sideways when its
// sections are wider than its viewport.
QJsonObject gridMeasure(const DataGrid* grid)
{
    const QHeaderView* header = grid->view()->horizontalHeader();
    QJsonArray columns;
    int total = 0;
    for (int c = 0; c < header->count(); ++c) {
        const QString text = header->model()->headerData(c, Qt::Horizontal).toString();
        int widest = 0;
        // A heading may span several lines; its width is that of its widest line, measured in the
        // header's own font.
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = qMax(widest, header->fontMetrics().horizontalAdvance(line));
        columns.append(QJsonObject{{QStringLiteral("heading"), text},
                                   {QStringLiteral("text"), widest},
                                   {QStringLiteral("section"), header->sectionSize(c)}});
        // total is the sum of all section widths. The test side compares it with the viewport
        // width to decide whether the grid ought to scroll.
        total += header->sectionSize(c);
    }
    // Counts as scrolling only when the bar is shown and can move, so a visible bar whose maximum
    // is 0 does not count.
    const QScrollBar* sideways = grid->view()->horizontalScrollBar();
    return {{QStringLiteral("columns"), columns},
            {QStringLiteral("total"), total},
            {QStringLiteral("viewport"), grid->view()->viewport()->width()},
            {QStringLiteral("scrolls"), sideways->isVisible() && sideways->maximum() > 0}};
}

// The reason goes to stderr, where the test side reads its last 2000 bytes into the failure
// message; any non-zero exit code fails the case.
int workerFailed(const char* what)
{
    std::fputs(what, stderr);
    return 2;
}

// Runs in a process of its own with the scale factor set. Its arguments are "--worker", the
// screenshot folder and the name for this case's shots. It fills the window with one student and a
// billing, then measures in turn the student list, the record list in the billing view and the
// opened billing grid, each step leading to the next.
int runWorker(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString shots = QCoreApplication::arguments().value(2);
    const QString name = QCoreApplication::arguments().value(3);
    WindowFixture f;
    f.addStudent(QStringLiteral("000001"), QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    f.addBilling(QStringLiteral("000001"), QDate(2024, 6, 15), 12, 1500);
    MainWindow& w = f.open();
    // Sizes are measured only once the window is shown on the offscreen screen, waiting 5 seconds
    // at most.
    if (!QTest::qWaitForWindowExposed(&w, 5000))
        return workerFailed("the window was never exposed");
    // Widgets are found by object name; if one is not found, the worker ends with code 2 rather
    // than using a null pointer.
    auto* records = w.findChild<DataGrid*>(QStringLiteral("DBGrid1"));
    auto* bills = w.findChild<DataGrid*>(QStringLiteral("DBGrid2"));
    auto* billingView = w.findChild<QRadioButton*>(QStringLiteral("Option1_1"));
    if (!records || !bills || !billingView)
        return workerFailed("a grid or the billing view's option is missing");

    QDir().mkpath(shots);
    QJsonObject out;
    out[QStringLiteral("dpr")] = w.devicePixelRatioF();
    // take waits 50 ms so pending events are handled before measuring. It stores the grid's
    // measure under the view's name and saves a screenshot named "<name>-<view>.png".
    const auto take = [&](const QString& what, const DataGrid* grid) {
        QTest::qWait(50);
        out[what] = gridMeasure(grid);
        w.grab().save(QDir(shots).filePath(QStringLiteral("%1-%2.png").arg(name, what)));
    };
    take(QStringLiteral("students"), records);

    QTest::mouseClick(billingView, Qt::LeftButton);
    // The list is filled after the click, so this waits up to 5 s for the student's row to appear.
    if (!QTest::qWaitFor([&] { return WindowFixture::listRow(w, QStringLiteral("000001")) >= 0; },
                         5000))
        return workerFailed("the billing view did not list the billing");
    take(QStringLiteral("billing-view"), records);

    // Clicks the cell button in column 2 of the student's row; the billing grid must then become
    // visible.
    WindowFixture::clickCellButton(records, WindowFixture::listRow(w, QStringLiteral("000001")), 2);
    if (!QTest::qWaitFor([&] { return bills->isVisible(); }, 5000))
        return workerFailed("the billing grid did not open");
    take(QStringLiteral("billing-grid"), bills);

    // All results leave as one compact JSON object on stdout, flushed so nothing is lost when the
    // worker exits.
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fflush(stdout);
    return 0;
}

}  // namespace

// ---- the test side -----------------------------------------------------------------------

class TestHighDpi : public QObject {
    Q_OBJECT
private slots:
    void noHeadingIsCutOff_data();
    void noHeadingIsCutOff();
};

// Screen sizes are in device pixels, and the factor divides them into logical pixels. So 1920x1080
// at 2 gives a 960x540 logical screen, while 1024x768 at 1 stays as it is.
void TestHighDpi::noHeadingIsCutOff_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("factor");
    QTest::newRow("1024x768 at 1") << QSize(1024, 768) << QStringLiteral("1");
    QTest::newRow("1366x768 at 1.25") << QSize(1366, 768) << QStringLiteral("1.25");
    QTest::newRow("1366x768 at 1.5") << QSize(1366, 768) << QStringLiteral("1.5");
    QTest::newRow("1920x1080 at 2") << QSize(1920, 1080) << QStringLiteral("2");
}

void TestHighDpi::noHeadingIsCutOff()
{
    QFETCH(QSize, screen);
    QFETCH(QString, factor);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // One screen of that many device pixels; the scale factor makes its logical size.
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The config's own dpr stays 1, so the factor comes only from QT_SCALE_FACTOR; the worker's
    // ratio is checked against it below.
    const QJsonObject screenJson{{QStringLiteral("name"), QStringLiteral("screen")},
                                 {QStringLiteral("x"), 0},
                                 {QStringLiteral("y"), 0},
                                 {QStringLiteral("width"), screen.width()},
                                 {QStringLiteral("height"), screen.height()},
                                 {QStringLiteral("logicalDpi"), 96},
                                 {QStringLiteral("logicalBaseDpi"), 96},
                                 {QStringLiteral("dpr"), 1}};
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("screens"), QJsonArray{screenJson}}})
                   .toJson());
    file.close();

    // The offscreen platform reads the screen from the config file. The locale is fixed to
    // C.UTF-8, and HOME and the runtime folder point at the temporary folder, which is removed
    // along with dir.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    env.insert(QStringLiteral("QT_SCALE_FACTOR"), factor);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("HOME"), dir.path());
    QProcess worker;
    worker.setProcessEnvironment(env);
    const QString name = QStringLiteral("window-%1x%2-scale-%3")
                             .arg(screen.width())
                             .arg(screen.height())
                             .arg(factor);
    // Runs this same executable again in worker mode, with the build's screenshot folder and a
    // name such as window-1366x768-scale-1.25.
    worker.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--worker"), QStringLiteral(DUEPOST_SCREENSHOTS), name});
    // The worker gets up to 60 s and must exit normally with code 0; otherwise the last 2000 bytes
    // of its stderr are shown.
    QVERIFY(worker.waitForFinished(60000));
    const QByteArray output = worker.readAllStandardOutput();
    QVERIFY2(worker.exitStatus() == QProcess::NormalExit && worker.exitCode() == 0,
             qPrintable(QStringLiteral("the worker failed (%1): ").arg(worker.exitCode()) +
                        QString::fromLocal8Bit(worker.readAllStandardError().right(2000))));
    // An empty object means stdout held no JSON object, and the raw output is shown.
    const QJsonObject m = QJsonDocument::fromJson(output).object();
    QVERIFY2(!m.isEmpty(), output.constData());
    // The device pixel ratio the window saw must equal the requested factor, showing that the
    // factor took effect.
    QCOMPARE(m[QStringLiteral("dpr")].toDouble(), factor.toDouble());

    for (const char* part : {"students", "billing-view", "billing-grid"}) {
        const QJsonObject grid = m[QLatin1String(part)].toObject();
        const QJsonArray columns = grid[QStringLiteral("columns")].toArray();
        QVERIFY2(!columns.isEmpty(), part);
        for (const QJsonValue& value : columns) {
            const QJsonObject c = value.toObject();
            const int text = c[QStringLiteral("text")].toInt();
            const int section = c[QStringLiteral("section")].toInt();
            // A width of 0 means an empty or unmeasured heading and fails too; otherwise the
            // widest line must fit inside its section.
            QVERIFY2(text > 0 && text <= section,
                     qPrintable(QStringLiteral("%1: the heading \"%2\" is %3 px wide in a "
                                               "section of %4 px")
                                    .arg(QLatin1String(part),
                                         c[QStringLiteral("heading")].toString().replace(
                                             QLatin1Char('\n'), QLatin1Char('/')))
                                    .arg(text)
                                    .arg(section)));
        }
        // Columns wider than the grid can be scrolled to; columns that fit do not scroll.
        const bool wider =
            grid[QStringLiteral("total")].toInt() > grid[QStringLiteral("viewport")].toInt();
        QVERIFY2(grid[QStringLiteral("scrolls")].toBool() == wider, part);
    }
}

// The same binary serves both roles. Given "--worker" and at least two more arguments, it measures
// and exits; otherwise it runs the test, which starts such workers.
int main(int argc, char** argv)
{
    if (argc >= 4 && qstrcmp(argv[1], "--worker") == 0)
        return runWorker(argc, argv);
    QApplication app(argc, argv);
    TestHighDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_high_dpi.moc"
