// The window's start-up geometry and its layout on real screens of common sizes: on the
// offscreen platform with a window frame, on an X server without a window manager, and on an
// X server with a window manager that puts a frame and a title bar around the window. Each
// case starts the program in a worker process of its own (this executable run with --worker),
// since a process has one platform and one screen; the worker measures and this side judges.
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/twips.h"
#include "platform/twips_widget.h"
#include "scripted_dialogs.h"
#include "window_controls.h"

namespace {

// Each kind decides, in startAndMinimiseOnScreens, which display the worker runs on and whether a
// frame around the window is expected.
enum class Platform { Offscreen, OffscreenFramed, X11Bare, X11WindowManager };

// ---- worker ----------------------------------------------------------------------------

QJsonArray rectJson(const QRectF& r)
{
    // The order is left, top, width, height, the same order rectOf reads back on the test side.
    return {r.left(), r.top(), r.width(), r.height()};
}

// Where every control stands, in pixels of the window, and each grid's column widths.
QJsonObject controlPlaces(const MainWindow& w)
{
    QJsonObject places;
    for (const QWidget* child : w.findChildren<QWidget*>()) {
        // Only named controls sitting directly on the window are recorded, keyed by object name,
        // so nested and unnamed widgets stay out of the before-and-after comparison.
        if (child->objectName().isEmpty() || child->parentWidget() != &w)
            continue;
        places[child->objectName()] = rectJson(QRectF(child->geometry()));
    }
    for (const DataGrid* grid : {ui(w).DBGrid1, ui(w).DBGrid2}) {
        QJsonArray widths;
        for (int c = 0; c < grid->columnCount(); ++c)
            widths.append(grid->columnWidth(c));
        // The column widths go under the grid's name plus .columns, so columns that change after
        // minimising are caught even when the grid itself did not move.
        places[grid->objectName() + QStringLiteral(".columns")] = widths;
    }
    return places;
}

// An X server and its window manager answer in their own time, and not every answer comes
// with an event that could be waited for; the offscreen platform answers at once.
bool answersLater = true;

void settle(int milliseconds)
{
    QTest::qWait(answersLater ? milliseconds : 0);
}

// The worker's way of saying what went wrong before there was anything to measure.
int workerFailed(const char* what)
{
    // On failure the worker writes a message to stderr and exits with code 2; the test side prints
    // that code and the last 2000 bytes of the stream.
    std::fputs(what, stderr);
    return 2;
}

int runWorker(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // The arguments are --worker, the data folder and the mode, so index 2 is the folder the test
    // side made in its temporary directory.
    const QString folder = args.value(2);
    ScriptedDialogs dialogs;
    // The clock is set to one fixed moment, so every case starts from the same date and time.
    SetClock clock(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    QScreen* screen = QGuiApplication::primaryScreen();
    Startup s = startProgram(folder, dialogs, clock, screen);
    if (s.outcome != StartupOutcome::Shown)
        return workerFailed("the program did not open its window");
    MainWindow& w = *s.window;
    if (!QTest::qWaitForWindowExposed(&w, 5000))
        return workerFailed("the window was never exposed");
    // Without a window manager no frame comes, and the window is done once it is exposed.
    const QString mode = args.value(3);
    // An empty or unknown mode counts as an X server and gets the full pauses; only the frame mode
    // also waits for a frame.
    answersLater = mode != QLatin1String("offscreen");
    const bool frameComes = mode == QLatin1String("frame");
    // With a window manager, the worker waits up to five seconds for awaitingWindowFrame to turn
    // false before it measures anything; the other modes never wait for it.
    if (frameComes && !QTest::qWaitFor([&] { return !awaitingWindowFrame(w); }, 5000))
        return workerFailed("the start-up sizing still waits for the frame");
    settle(300);

    QJsonObject out;
    out[QStringLiteral("screen")] = rectJson(QRectF(screen->geometry()));
    out[QStringLiteral("frame")] = rectJson(QRectF(w.frameGeometry()));
    out[QStringLiteral("client")] = rectJson(QRectF(w.geometry()));
    // On the test side, startSize is compared with the outer pixel size times twips::PerPixel.
    out[QStringLiteral("startWidth")] = w.startSize().width();
    out[QStringLiteral("startHeight")] = w.startSize().height();
    // Controls are read through twips::geometry, their exact figures, so the test can compare them
    // with sums such as W - 4180 free of pixel rounding.
    out[QStringLiteral("command0")] = rectJson(twips::geometry(ui(w).Command1[0]));
    out[QStringLiteral("recordList")] = rectJson(twips::geometry(ui(w).DBGrid1));
    out[QStringLiteral("billingGrid")] = rectJson(twips::geometry(ui(w).DBGrid2));
    out[QStringLiteral("recordColumn0")] = ui(w).DBGrid1->columnWidth(0);
    out[QStringLiteral("before")] = controlPlaces(w);

    // The worker minimises, waits for that state, then restores and waits until the window is
    // exposed again; a state change that does not come within three seconds fails the worker.
    w.showMinimized();
    if (!QTest::qWaitFor([&] { return w.isMinimized(); }, 3000))
        return workerFailed("the window did not minimise");
    settle(200);
    w.showNormal();
    if (!QTest::qWaitFor([&] { return !w.isMinimized() && w.windowHandle()->isExposed(); }, 3000))
        return workerFailed("the window did not come back from minimised");
    settle(300);
    // The same measurements are taken again and compared key by key with the ones taken before
    // minimising.
    out[QStringLiteral("restoredFrame")] = rectJson(QRectF(w.frameGeometry()));
    out[QStringLiteral("after")] = controlPlaces(w);

    // The compact JSON object on stdout is all the test side parses, and flushing makes sure it is
    // fully written before the process returns.
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fflush(stdout);
    return 0;
}

// ---- the test side -----------------------------------------------------------------------

QRectF rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    // A missing key gives an empty array, and then each entry reads as 0.
    return {a.at(0).toDouble(), a.at(1).toDouble(), a.at(2).toDouble(), a.at(3).toDouble()};
}

// A process stopped at the end of the case, whatever the outcome.
struct Child {
    QProcess process;
    ~Child()
    {
        // The process is asked to stop first and is killed after two seconds; the second wait lets
        // the killed process be collected.
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(2000))
                process.kill();
            process.waitForFinished(2000);
        }
    }
};

}  // namespace

class TestWindowGeometry : public QObject {
    Q_OBJECT
private slots:
    void startAndMinimiseOnScreens_data();
    void startAndMinimiseOnScreens();
};

void TestWindowGeometry::startAndMinimiseOnScreens_data()
{
    QTest::addColumn<int>("platform");
    QTest::addColumn<QSize>("screen");
    // Six screen sizes for each of the four platforms give 24 rows, with names such as X server
    // 1366x768.
    const QList<QSize> screens = {{1024, 768}, {1280, 720}, {1280, 1024},
                                  {1366, 768}, {1600, 900}, {1920, 1080}};
    const std::pair<Platform, const char*> platforms[] = {
        {Platform::Offscreen, "offscreen"},
        {Platform::OffscreenFramed, "offscreen, framed"},
        {Platform::X11Bare, "X server"},
        {Platform::X11WindowManager, "X server, window manager"}};
    for (const auto& [platform, name] : platforms)
        for (const QSize& s : screens)
            QTest::addRow("%s %dx%d", name, s.width(), s.height())
                << static_cast<int>(platform) << s;
}

void TestWindowGeometry::startAndMinimiseOnScreens()
{
    QFETCH(int, platform);
    QFETCH(QSize, screen);
    const auto kind = static_cast<Platform>(platform);
    // Both programs are looked up on PATH, and a case that needs a missing one is skipped, not
    // failed.
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    const bool offscreen = kind == Platform::Offscreen || kind == Platform::OffscreenFramed;
    if (!offscreen && xvfb.isEmpty())
        QSKIP("Xvfb is not installed (scripts/setup installs it)");
    if (kind == Platform::X11WindowManager && openbox.isEmpty())
        QSKIP("openbox is not installed (scripts/setup installs it)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The worker gets a fixed locale and a private runtime folder and home inside the temporary
    // directory, so whatever it writes there goes away with the case.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    env.insert(QStringLiteral("HOME"), dir.path());
    Child server;
    // These are destroyed in reverse order of declaration, so the window manager is stopped before
    // the X server, each only if it is still running.
    Child manager;

    if (offscreen) {
        const QString config = dir.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One screen at the origin with the case's size, 96 dpi and a device pixel ratio of 1, so
        // a logical pixel is one screen pixel.
        const QJsonObject screenJson{{QStringLiteral("name"), QStringLiteral("screen")},
                                     {QStringLiteral("x"), 0},
                                     {QStringLiteral("y"), 0},
                                     {QStringLiteral("width"), screen.width()},
                                     {QStringLiteral("height"), screen.height()},
                                     {QStringLiteral("logicalDpi"), 96},
                                     {QStringLiteral("logicalBaseDpi"), 96},
                                     {QStringLiteral("dpr"), 1}};
        // windowFrameMargins is on only for the framed offscreen kind, which is exactly when the
        // frame check below expects the frame to be taller than the client area.
        const QJsonObject settings{
            {QStringLiteral("windowFrameMargins"), kind == Platform::OffscreenFramed},
            {QStringLiteral("screens"), QJsonArray{screenJson}}};
        file.write(QJsonDocument(settings).toJson());
        file.close();
        // The platform name carries the config file's path after configfile=.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + config);
    } else {
        // A free display: the server names the one it took.
        server.process.setProgram(xvfb);
        // -displayfd 1 makes Xvfb write the number of the display it took to its stdout, ending in
        // a newline; the screen has the case's size at colour depth 24.
        server.process.setArguments(
            {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
             QStringLiteral("0"),
             QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
             QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        server.process.setProcessChannelMode(QProcess::SeparateChannels);
        server.process.start();
        QVERIFY2(server.process.waitForStarted(5000), "Xvfb did not start");
        QByteArray display;
        // The output may arrive in pieces, so it is gathered until the newline comes, for up to
        // ten seconds.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         display += server.process.readAllStandardOutput();
                         return display.contains('\n');
                     },
                     10000),
                 "Xvfb named no display");
        // The trimmed number gets a leading colon, the form DISPLAY expects.
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + display.trimmed());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

        if (kind == Platform::X11WindowManager) {
            const QString ready = dir.filePath(QStringLiteral("manager-ready"));
            manager.process.setProcessEnvironment(env);
            manager.process.setProgram(openbox);
            // openbox runs the --startup command once it is up, so the file it touches marks the
            // moment the window manager is ready.
            manager.process.setArguments(
                {QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
            manager.process.start();
            QVERIFY2(manager.process.waitForStarted(5000), "openbox did not start");
            QVERIFY2(QTest::qWaitFor([&] { return QFile::exists(ready); }, 10000),
                     "openbox did not get ready");
        }
    }

    QProcess worker;
    worker.setProcessEnvironment(env);
    // The mode tells the worker how long to pause and whether to wait for a frame: offscreen,
    // frame with the window manager, and bare for an X server without one.
    const QString mode = offscreen                            ? QStringLiteral("offscreen")
                         : kind == Platform::X11WindowManager ? QStringLiteral("frame")
                                                              : QStringLiteral("bare");
    // The worker is this same executable, and main sends a --worker run to runWorker.
    worker.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--worker"), dir.path(), mode});
    // The worker gets 30 seconds in all to start the program, minimise and restore it, and print
    // its measurements.
    QVERIFY(worker.waitForFinished(30000));
    const QByteArray output = worker.readAllStandardOutput();
    // A crash and a failed worker are reported apart, each with the tail of the worker's stderr.
    QVERIFY2(worker.exitStatus() == QProcess::NormalExit,
             qPrintable(QStringLiteral("the program crashed: ") +
                        QString::fromLocal8Bit(worker.readAllStandardError().right(2000))));
    QVERIFY2(worker.exitCode() == 0,
             qPrintable(QStringLiteral("the worker failed (%1): ").arg(worker.exitCode()) +
                        QString::fromLocal8Bit(worker.readAllStandardError().right(2000))));
    const QJsonObject m = QJsonDocument::fromJson(output).object();
    // An empty object means stdout held no JSON object, so the raw output is printed instead.
    QVERIFY2(!m.isEmpty(), output.constData());

    QCOMPARE(rectOf(m[QStringLiteral("screen")]).size(), QSizeF(screen));
    const QRectF frame = rectOf(m[QStringLiteral("frame")]);
    const QRectF client = rectOf(m[QStringLiteral("client")]);
    const bool framed = kind == Platform::OffscreenFramed || kind == Platform::X11WindowManager;
    // Only the framed kinds may show a frame taller than the client area; for the others the frame
    // must not be taller.
    QCOMPARE(frame.height() > client.height(), framed);

    // The outer rectangle, frame and title bar included, is 85% by 80% of the screen in
    // whole pixels, and the start size is what the window really is.
    const QSizeF outer(std::lround(0.85 * screen.width()), std::lround(0.8 * screen.height()));
    // For a 1366 x 768 screen that is lround(1161.1) = 1161 by lround(614.4) = 614 pixels.
    QCOMPARE(frame.size(), outer);
    // At 15 twips a pixel, the figure the centring below uses, 1161 pixels is a start width of
    // 17415 twips.
    QCOMPARE(m[QStringLiteral("startWidth")].toInt(), qRound(outer.width() * twips::PerPixel));
    QCOMPARE(m[QStringLiteral("startHeight")].toInt(), qRound(outer.height() * twips::PerPixel));

    // Centred with that size.
    const double left = twips::fromPixels(screen.width()) / 2 - outer.width() * 15 / 2;
    const double top = twips::fromPixels(screen.height()) / 2 - outer.height() * 15 / 2;
    QCOMPARE(frame.topLeft(), QPointF(twips::toPixels(left), twips::toPixels(top)));

    // The grids are laid out for the outer size W x H the window has, beside the left column.
    const double W = outer.width() * twips::PerPixel;
    const double H = outer.height() * twips::PerPixel;
    // With W = 17415 and H = 9210, the list is 13235 twips wide and 7810 high, starting at 3760,
    // 680; both grids share that rectangle.
    const QRectF list(3760, 680, W - 4180, H - 1400);
    QCOMPARE(rectOf(m[QStringLiteral("command0")]), QRectF(3760, 180, W - 4180, 500));
    QCOMPARE(rectOf(m[QStringLiteral("recordList")]), list);
    QCOMPARE(rectOf(m[QStringLiteral("billingGrid")]), list);
    // The first record column takes 55% of the width left after 8980 twips: 0.55 * (17415 - 8980)
    // = 4639.25 on a 1366 x 768 screen.
    QCOMPARE(m[QStringLiteral("recordColumn0")].toDouble(), 0.55 * (W - 8980));

    // Minimising and restoring moves nothing.
    QCOMPARE(rectOf(m[QStringLiteral("restoredFrame")]), frame);
    const QJsonObject before = m[QStringLiteral("before")].toObject();
    const QJsonObject after = m[QStringLiteral("after")].toObject();
    // Without this check, an empty before object would let the loop below pass while comparing
    // nothing.
    QVERIFY(before.contains(QStringLiteral("DBGrid1")));
    // Every entry recorded before minimising, rectangle or column widths, must be equal after
    // restoring; the message shows both values.
    for (auto it = before.begin(); it != before.end(); ++it)
        QVERIFY2(
            after.value(it.key()) == it.value(),
            qPrintable(it.key() + QStringLiteral(" moved: ") +
                       QString::fromUtf8(
                           QJsonDocument(QJsonArray{it.value()}).toJson(QJsonDocument::Compact)) +
                       QStringLiteral(" -> ") +
                       QString::fromUtf8(QJsonDocument(QJsonArray{after.value(it.key())})
                                             .toJson(QJsonDocument::Compact))));
}

int main(int argc, char** argv)
{
    // A run with --worker and a folder measures one window and exits; any other run is the QTest
    // runner.
    if (argc >= 3 && qstrcmp(argv[1], "--worker") == 0)
        return runWorker(argc, argv);
    QApplication app(argc, argv);
    TestWindowGeometry test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_geometry.moc"
