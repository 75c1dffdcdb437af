// How the program is started: its command line, the choice of its data folder, the window
// that tells which folder is in use and which keys there are, a start without a display, and a
// second start on a folder in use.
#include <QtTest>

#include <QLabel>
#include <QTreeWidget>

#include "app/about_box.h"
#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/display_check.h"
#include "app/help_window.h"
#include "window_fixture.h"

using data_folder::Source;
using Action = command_line::Action;

// Each slot whose name ends in _data fills the rows of the test slot of the same name without that
// suffix, and QtTest runs that test once per row.
class TestProgramStart : public QObject {
    Q_OBJECT
private slots:
    void dataFolderChoice_data();
    void dataFolderChoice();
    void commandLine_data();
    void commandLine();
    void aboutBoxNamesTheDataFolder();
    void helpListsEveryKeyByPanel();
    void helpHintInTheMarginOpensHelp();
    void displayMissing_data();
    void displayMissing();
    void startWithoutDisplay_data();
    void startWithoutDisplay();
    void secondStartBringsTheFirstWindowForward();
};

namespace {

// The help window's rows as "section | key | command".
QStringList helpRows(const HelpWindow& help)
{
    QStringList rows;
    const QTreeWidget* tree = help.keyList();
    // Top-level items are the sections and their children are the rows, with column 0 holding the
    // key and column 1 the command, so a section heading adds no row of its own and an empty tree
    // gives an empty list.
    for (int s = 0; s < tree->topLevelItemCount(); ++s) {
        const QTreeWidgetItem* section = tree->topLevelItem(s);
        for (int r = 0; r < section->childCount(); ++r)
            rows << section->text(0) + QStringLiteral(" | ") + section->child(r)->text(0) +
                        QStringLiteral(" | ") + section->child(r)->text(1);
    }
    return rows;
}

// The program as installed, started as a process of its own.
QProcess* startProgramProcess(QObject* parent, const QStringList& arguments,
                              const QProcessEnvironment& environment)
{
    // The process is a child of parent, so Qt deletes it along with the parent; start returns
    // without waiting, and the caller must wait for the process to finish.
    auto* process = new QProcess(parent);
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(DUEPOST_EXECUTABLE), arguments);
    return process;
}

// The test's environment without any display or platform named.
QProcessEnvironment withoutDisplay()
{
    // Everything else in the test's environment is kept, so the child differs from the test only
    // in that it cannot find an X display, a Wayland display or a forced platform.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

}  // namespace

// The columns map one to one onto the fields of data_folder::Facts, except the working folder,
// which dataFolderChoice fixes for every row.
void TestProgramStart::dataFolderChoice_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("userData");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<Source>("source");

    // The user's data folder is set on every row except the last, which is why a fall-back to it
    // can be told apart from a fall-back to the program's folder.
    const QString user = QStringLiteral("/home/ann/.local/share/Duepost");
    const QString copy = QStringLiteral("/home/ann/Duepost");
    // With no command line and no environment value, a writable folder outside the system
    // locations is used as it stands.
    QTest::newRow("writable portable copy")
        << ""
        << "" << copy << true << user << copy << Source::BesideProgram;
    // These two rows expect a folder whose name only begins with the same letters as bin or usr to
    // be taken as a portable copy, not as a system folder.
    QTest::newRow("portable copy in a folder that only starts like bin")
        << ""
        << ""
        << "/home/ann/binaries" << true << user << "/home/ann/binaries" << Source::BesideProgram;
    QTest::newRow("portable copy in a folder that only starts like usr")
        << ""
        << ""
        << "/usrdata/duepost" << true << user << "/usrdata/duepost" << Source::BesideProgram;
    // Because the program folder cannot be written, the data goes to the user's folder even though
    // it is no system location.
    QTest::newRow("unwritable folder") << ""
                                       << "" << copy << false << user << user << Source::UserData;
    // Root may write into every one of these; the data still goes to the user's folder.
    QTest::newRow("system folder /usr/bin")
        << ""
        << ""
        << "/usr/bin" << true << user << user << Source::UserData;
    QTest::newRow("system folder /usr/local/bin")
        << ""
        << ""
        << "/usr/local/bin" << true << user << user << Source::UserData;
    QTest::newRow("system folder /opt")
        << ""
        << ""
        << "/opt/duepost" << true << user << user << Source::UserData;
    QTest::newRow("root folder") << ""
                                 << ""
                                 << "/" << true << user << user << Source::UserData;
    // The user's own install prefix counts as an installed copy, not a portable one, even though
    // it lies under the home folder and can be written.
    QTest::newRow("user's install prefix")
        << ""
        << ""
        << "/home/ann/.local/bin" << true << user << user << Source::UserData;
    // This row expects a usr/bin deep inside another path to count as installed as well, not only
    // one directly at the root.
    QTest::newRow("staging root of a package")
        << ""
        << ""
        << "/tmp/stage/usr/bin" << true << user << user << Source::UserData;
    // Together these four rows fix the order of precedence: command line first, then environment,
    // then the program folder or the user data folder.
    QTest::newRow("command line wins over environment and portable copy")
        << "/srv/school"
        << "/data/env" << copy << true << user << "/srv/school" << Source::CommandLine;
    QTest::newRow("command line wins over user data")
        << "/srv/school"
        << ""
        << "/usr/bin" << true << user << "/srv/school" << Source::CommandLine;
    QTest::newRow("environment wins over portable copy")
        << ""
        << "/data/env" << copy << true << user << "/data/env" << Source::Environment;
    QTest::newRow("environment wins over user data")
        << ""
        << "/data/env"
        << "/usr/bin" << true << user << "/data/env" << Source::Environment;
    // The relative value is joined to the fixed working folder: school/data under /work/here gives
    // /work/here/school/data.
    QTest::newRow("relative command-line folder is taken from the working folder")
        << "school/data"
        << "" << copy << true << user << "/work/here/school/data" << Source::CommandLine;
    // The value ./env/../data/ under /work/here resolves to /work/here/data: the dot and the
    // parent step cancel out, and the trailing slash is dropped.
    QTest::newRow("relative environment folder, cleaned")
        << ""
        << "./env/../data/" << copy << true << user << "/work/here/data" << Source::Environment;
    // With no user data folder known, even a system folder such as /usr/bin is used beside the
    // program rather than failing.
    QTest::newRow("no user data folder known: beside the program")
        << ""
        << ""
        << "/usr/bin" << true << ""
        << "/usr/bin" << Source::BesideProgram;
}

void TestProgramStart::dataFolderChoice()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, environment);
    QFETCH(QString, programFolder);
    QFETCH(bool, writable);
    QFETCH(QString, userData);
    QFETCH(QString, expected);
    QFETCH(Source, source);

    // Writability is given to choose as a fact rather than probed on disk, which is what lets rows
    // claim that /usr/bin or / can be written.
    data_folder::Facts facts;
    facts.commandLine = commandLine;
    facts.environment = environment;
    facts.programFolder = programFolder;
    facts.programFolderWritable = writable;
    facts.userDataFolder = userData;
    // Every relative row resolves against this folder, so its expected results depend on the value
    // set here.
    facts.workingFolder = QStringLiteral("/work/here");
    const data_folder::Choice choice = data_folder::choose(facts);
    QCOMPARE(choice.folder, expected);
    QCOMPARE(choice.source, source);
}

void TestProgramStart::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Action>("action");
    QTest::addColumn<QString>("dataFolder");
    QTest::addColumn<QString>("textHas");  // empty: no text at all

    // Some error texts must end with this hint on a line of its own.
    const QString tryHelp = QStringLiteral("Try 'duepost --help'.");
    // An empty textHas means the request must carry no text at all; otherwise the text only has to
    // contain this piece.
    QTest::newRow("nothing") << QStringList{} << Action::Run << ""
                             << "";
    QTest::newRow("data folder") << QStringList{"--data-folder", "/srv/school"} << Action::Run
                                 << "/srv/school"
                                 << "";
    QTest::newRow("data folder with =")
        << QStringList{"--data-folder=/srv/school"} << Action::Run << "/srv/school"
        << "";
    // The window system's own options, given with one dash and with or without a value, must pass
    // the parser without error while --data-folder is still read.
    QTest::newRow("window system options pass")
        << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse", "--data-folder", "d"}
        << Action::Run << "d"
        << "";
    QTest::newRow("help") << QStringList{"--help"} << Action::Help << ""
                          << "--data-folder <folder>";
    QTest::newRow("help, short") << QStringList{"-h"} << Action::Help << ""
                                 << "Usage: duepost [options]";
    // Help takes over even when a data folder is given, and the folder is then not reported.
    QTest::newRow("help wins over a data folder")
        << QStringList{"--data-folder", "d", "--help"} << Action::Help << ""
        << "--version";
    // The version text is built from the same version macros that the program is built with, so
    // the row follows the build.
    QTest::newRow("version")
        << QStringList{"--version"} << Action::Version << ""
        << QStringLiteral("Duepost %1.%2.").arg(DUEPOST_VERSION_MAJOR).arg(DUEPOST_VERSION_MINOR);
    // The option is named without its dashes: --repair is reported as 'repair' and -x as 'x'.
    QTest::newRow("unknown option") << QStringList{"--repair"} << Action::Error << ""
                                    << "Unknown option 'repair'.\n" + tryHelp;
    QTest::newRow("unknown option among good ones")
        << QStringList{"--data-folder", "d", "-x"} << Action::Error << ""
        << "Unknown option 'x'.";
    // A missing value and an empty value after = are reported with different messages.
    QTest::newRow("data folder without its value")
        << QStringList{"--data-folder"} << Action::Error << ""
        << "Missing value";
    QTest::newRow("data folder with an empty value")
        << QStringList{"--data-folder="} << Action::Error << ""
        << "--data-folder needs a folder.\n" + tryHelp;
    QTest::newRow("stray argument") << QStringList{"MainData.MDB"} << Action::Error << ""
                                    << "Unexpected argument 'MainData.MDB'.";
    QTest::newRow("copy to the server")
        << QStringList{"--copy-to-server", "--data-folder", "d"} << Action::CopyToServer << "d"
        << "";
    QTest::newRow("copy to the server is in the help")
        << QStringList{"--help"} << Action::Help << ""
        << "--copy-to-server";
    // The copy to the server may not be combined with another action; an argument list that mixes
    // them is an error, whatever the order.
    QTest::newRow("copy to the server with another action")
        << QStringList{"--check-database", "--copy-to-server"} << Action::Error << ""
        << "--copy-to-server goes alone";
}

void TestProgramStart::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(Action, action);
    QFETCH(QString, dataFolder);
    QFETCH(QString, textHas);

    // The rows list only what follows the program's name, so the name is put in front, as it would
    // be in the real argument list.
    arguments.prepend(QStringLiteral("/usr/bin/duepost"));
    const command_line::Request request = command_line::parse(arguments);
    QCOMPARE(request.action, action);
    QCOMPARE(request.dataFolder, dataFolder);
    if (textHas.isEmpty())
        QVERIFY(request.text.isEmpty());
    else
        QVERIFY2(request.text.contains(textHas), qPrintable(request.text));
    // Every error text, besides the piece that row checks for, must begin with the program's name
    // and a colon.
    if (action == Action::Error)
        QVERIFY2(request.text.startsWith(QStringLiteral("duepost: ")), qPrintable(request.text));
}

void TestProgramStart::aboutBoxNamesTheDataFolder()
{
    // The fixture opens a main window on its own data folder, database and fake clock, and those
    // values are then used to build the expected text.
    WindowFixture f;
    MainWindow& w = f.open();
    // Wherever the focus is in the window, F1 answers.
    QWidget* focus = QApplication::focusWidget();
    // Sending F1 to the focused child, not to the window itself, shows that the key works from
    // inside the window's widgets.
    QVERIFY(focus && w.isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_F1);
    // The help opened as a window of its own and not as a message box, so the fixture's dialog log
    // stayed empty.
    QVERIFY(f.dialogs.calls.isEmpty());
    auto* help = w.findChild<HelpWindow*>(QStringLiteral("HelpWindow"));
    QVERIFY(help);
    QVERIFY(help->isVisible());
    const QString text = help->aboutLabel()->text();
    // The label must match aboutText exactly for the fixture's folder, database path and current
    // fake time, and the folder must also start a line of its own after CRLF.
    QCOMPARE(text, aboutText(f.folder(), f.databasePath(), f.clock.now()));
    QVERIFY2(text.contains(QStringLiteral("\r\n") + f.folder()), qPrintable(text));
    QVERIFY(text.startsWith(QStringLiteral("Brenwick Duepost System %1.%2.")
                                .arg(DUEPOST_VERSION_MAJOR)
                                .arg(DUEPOST_VERSION_MINOR)));
}

void TestProgramStart::helpListsEveryKeyByPanel()
{
    WindowFixture f;
    MainWindow& w = f.open();
    QTest::keyClick(&w, Qt::Key_F1);
    auto* help = w.findChild<HelpWindow*>(QStringLiteral("HelpWindow"));
    QVERIFY(help && help->isVisible());
    const QStringList rows = helpRows(*help);

    // Every registered command is listed: with a key of its own, with that key in each panel
    // where it runs; with ESC, in each panel where ESC runs it.
    using Mode = commands::Mode;
    // These headings are the section texts of the help tree, one for each panel mode that a
    // command row can name.
    const std::pair<Mode, QString> panels[] = {
        {Mode::Browsing, QStringLiteral("The record list (browsing)")},
        {Mode::StudentPanel, QStringLiteral("The student entry panel")},
        {Mode::BillingCreator, QStringLiteral("The billing creator")},
        {Mode::BillingGrid, QStringLiteral("The billing grid")}};
    for (const commands::Row& row : commandsOf(w).rows()) {
        // A command with neither a key nor an ESC panel could not be reached from the keyboard, so
        // the row's name is reported.
        QVERIFY2(!row.key.isEmpty() || !row.escapeIn.isEmpty(), qPrintable(row.name));
        for (const auto& [mode, name] : panels)
            if (row.escapeIn.contains(mode))
                QVERIFY2(rows.contains(name + QStringLiteral(" | Esc | ") + row.text),
                         qPrintable(name + QStringLiteral(" | Esc | ") + row.text));
        const QKeySequence key = row.key;
        if (key.isEmpty())
            continue;
        // NativeText renders the key as the help window does, for example Ctrl+Shift+L, and the
        // command's text is read from its action in the window, not from the row.
        const QString tail = QStringLiteral(" | ") + key.toString(QKeySequence::NativeText) +
                             QStringLiteral(" | ") + command(w, row.name)->text();
        // A command listed once under the whole window counts as listed for every panel in which
        // it is available.
        const bool anywhere = rows.contains(QStringLiteral("Everywhere in the window") + tail);
        for (const auto& [mode, name] : panels)
            if (CommandRegistry::availableIn(row, mode))
                QVERIFY2(anywhere || rows.contains(name + tail),
                         qPrintable(name + tail + QStringLiteral(" is missing from:\n") +
                                    rows.join(QLatin1Char('\n'))));
    }

    // A few rows as a cashier reads them, and ESC's meaning in each panel.
    for (const char* row :
         {"Everywhere in the window | F1 | This help", "Everywhere in the window | Ctrl+Q | Quit",
          "The record list (browsing) | Esc | Quit",
          "The record list (browsing) | Ctrl+B | Outstanding Balances",
          "The student entry panel | Esc | Cancel the Student Entry",
          "The student entry panel | Ctrl+S | Save the Student",
          "The billing creator | Ctrl+S | Create the Billing",
          "The billing grid | Esc | Hide Billing", "The billing grid | Ctrl+P | Print the Receipt",
          "The billing grid | Ctrl+Shift+L | Reminder Log of this Billing"})
        QVERIFY2(rows.contains(QString::fromLatin1(row)), row);
    // What one panel offers is not said of another.
    QVERIFY(
        !rows.contains(QStringLiteral("The record list (browsing) | Ctrl+P | Print the Receipt")));
    // Both negative checks guard against a command being listed under a panel where it does not
    // run.
    QVERIFY(
        !rows.contains(QStringLiteral("The student entry panel | Ctrl+B | Outstanding Balances")));

    // The window is wide enough for every key and command: none is cut short.
    const QTreeWidget* tree = help->keyList();
    // Each row's two cells are checked: the column must be wider than the text's width in the
    // tree's font, and the row must end inside the viewport, so nothing is elided or hidden past
    // the edge.
    for (int s = 0; s < tree->topLevelItemCount(); ++s)
        for (int r = 0; r < tree->topLevelItem(s)->childCount(); ++r) {
            const QTreeWidgetItem* row = tree->topLevelItem(s)->child(r);
            for (int c = 0; c < 2; ++c) {
                // visualItemRect covers the whole row, so the same rectangle is tested for both
                // columns.
                const QRect cell = tree->visualItemRect(row);
                const int needed = tree->fontMetrics().horizontalAdvance(row->text(c));
                QVERIFY2(tree->columnWidth(c) > needed && cell.right() < tree->viewport()->width(),
                         qPrintable(row->text(c)));
            }
        }

    // F1 again while it is open brings the same window back, not a second one.
    QTest::keyClick(&w, Qt::Key_F1);
    // The second press of F1 must reuse the existing help window, so exactly one such child
    // remains.
    QCOMPARE(w.findChildren<HelpWindow*>().size(), 1);
}

void TestProgramStart::helpHintInTheMarginOpensHelp()
{
    WindowFixture f;
    MainWindow& w = f.open();
    // The hint is looked up by object name, and its text names the key.
    auto* hint = w.findChild<QLabel*>(QStringLiteral("HelpHint"));
    QVERIFY(hint);
    QCOMPARE(hint->text(), QStringLiteral("F1 Help"));
    QVERIFY(hint->isVisible());

    // Under the record list's right end, inside the window, over no other control, with the
    // student entry panel open too.
    const QWidget* list = w.findChild<QWidget*>(QStringLiteral("DBGrid1"));
    QVERIFY(list);
    // The hint's geometry must lie inside the window, below the record list, flush with the list's
    // right edge, and must overlap no other visible direct child; top-level windows are skipped
    // because their geometry is not in the window's coordinates.
    const auto standsClear = [&] {
        const QRect h = hint->geometry();
        QVERIFY(w.rect().contains(h));
        QVERIFY(h.top() > list->geometry().bottom());
        QCOMPARE(h.right(), list->geometry().right());
        for (const QWidget* other : w.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (other != hint && other->isVisible() && !other->isWindow())
                QVERIFY2(!other->geometry().intersects(h), qPrintable(other->objectName()));
    };
    standsClear();
    // Ctrl+N opens the student entry panel; QTRY_VERIFY waits for it because it may appear only
    // after events are processed.
    QTest::keyClick(&w, Qt::Key_N, Qt::ControlModifier);
    QTRY_VERIFY(w.findChild<QWidget*>(QStringLiteral("Frame1"))->isVisible());
    standsClear();

    // It follows the window.
    w.resize(w.width() + 120, w.height() + 60);
    // The layout may update only after the resize event is handled, so the right edges are
    // compared with retries.
    QTRY_COMPARE(hint->geometry().right(), list->geometry().right());
    standsClear();

    // Clicking the label opens the same help window that F1 opens.
    QTest::mouseClick(hint, Qt::LeftButton);
    auto* help = w.findChild<HelpWindow*>(QStringLiteral("HelpWindow"));
    QVERIFY(help && help->isVisible());
}

void TestProgramStart::displayMissing_data()
{
    // The environment column holds NAME=value strings; missing is true where the platform in use
    // needs a display that none is named for.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");  // NAME=value
    QTest::addColumn<bool>("missing");
    const QStringList none;
    QTest::newRow("nothing named") << none << none << true;
    QTest::newRow("an X display") << none << QStringList{"DISPLAY=:0"} << false;
    QTest::newRow("a Wayland display") << none << QStringList{"WAYLAND_DISPLAY=wayland-0"} << false;
    // xcb needs an X display, and a Wayland display does not satisfy it, so the display counts as
    // missing.
    QTest::newRow("X asked for without a display")
        << none << QStringList{"QT_QPA_PLATFORM=xcb", "WAYLAND_DISPLAY=wayland-0"} << true;
    QTest::newRow("X display on the command line")
        << QStringList{"-display", ":1"} << QStringList{"QT_QPA_PLATFORM=xcb"} << false;
    // Options after a colon in the platform name are ignored when deciding which platform is
    // meant.
    QTest::newRow("offscreen with its options")
        << none << QStringList{"QT_QPA_PLATFORM=offscreen:configfile=/tmp/s.json"} << false;
    // A -platform on the command line overrides the environment, even when the environment names a
    // platform that needs no display.
    QTest::newRow("the command line's platform wins")
        << QStringList{"-platform", "xcb"} << QStringList{"QT_QPA_PLATFORM=offscreen"} << true;
    QTest::newRow("offscreen on the command line")
        << QStringList{"--platform", "offscreen"} << none << false;
    // In a semicolon-separated list, the first platform decides, so xcb makes the display count as
    // missing despite the offscreen entry after it.
    QTest::newRow("a list of platforms, the first needs X")
        << none << QStringList{"QT_QPA_PLATFORM=xcb;offscreen"} << true;
}

void TestProgramStart::displayMissing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(bool, missing);
    // The environment starts empty rather than from the system, so the display of the machine
    // running the test cannot change the result.
    QProcessEnvironment env;
    // The name is the text before the first =, and the value is everything after it, further =
    // signs included: QT_QPA_PLATFORM=offscreen:configfile=/tmp/s.json gives the value
    // offscreen:configfile=/tmp/s.json.
    for (const QString& pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    // The program's name goes first, so the rows' arguments sit where a real command line would
    // have them.
    QCOMPARE(display_check::displayMissing(QStringList{QStringLiteral("duepost")} + arguments, env),
             missing);
}

void TestProgramStart::startWithoutDisplay_data()
{
    // An empty value leaves DISPLAY unset; any other value is set as DISPLAY.
    QTest::addColumn<QString>("display");  // DISPLAY, none when empty
    QTest::newRow("no display named") << QString();
    // A display that is named but that no server answers for.
    QTest::newRow("a display that is not there") << QStringLiteral(":4711");
}

void TestProgramStart::startWithoutDisplay()
{
    QFETCH(QString, display);
    // A fresh temporary folder serves as both the data folder and the runtime folder, and
    // QTemporaryDir removes it when the test ends.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcessEnvironment env = withoutDisplay();
    if (!display.isEmpty())
        env.insert(QStringLiteral("DISPLAY"), display);
    // Pointing the runtime folder into the temporary folder keeps whatever the child puts there
    // out of the test user's own runtime folder.
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    QProcess* program =
        startProgramProcess(this, {QStringLiteral("--data-folder"), dir.path()}, env);
    // The real executable runs here; thirty seconds bound the wait, so a program that hangs
    // without a display fails the test instead of blocking it.
    QVERIFY(program->waitForFinished(30000));
    QCOMPARE(program->exitStatus(), QProcess::NormalExit);
    // A normal exit with code 1, the exact message followed by one newline on standard error, and
    // nothing on standard output.
    QCOMPARE(program->exitCode(), 1);
    QCOMPARE(QString::fromLocal8Bit(program->readAllStandardError()),
             QString::fromLatin1(display_check::NoDisplayMessage) + QLatin1Char('\n'));
    QCOMPARE(program->readAllStandardOutput(), QByteArray());
}

void TestProgramStart::secondStartBringsTheFirstWindowForward()
{
    WindowFixture f;
    MainWindow& w = f.open();
    // The cashier has put the window away and works in another.
    w.showMinimized();
    // A second window is shown and activated while the first is minimized, so that a later return
    // of the first window to the front can be observed.
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }));
    QVERIFY(w.isMinimized());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The second program runs offscreen with its own empty runtime folder, but on the first
    // window's data folder, the folder that is already in use.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QTemporaryDir runtime;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess* second =
        startProgramProcess(this, {QStringLiteral("--data-folder"), f.folder()}, env);
    // The first answers while the second waits, so the test's own loop must run meanwhile.
    QVERIFY(QTest::qWaitFor([&] { return second->state() == QProcess::NotRunning; }, 20000));
    // The second start must end by itself, normally and with code 0, rather than opening a window
    // of its own.
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // The first window must no longer be minimized and must become the active window within two
    // seconds.
    QVERIFY(!w.isMinimized());
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }, 2000));
}

QTEST_MAIN(TestProgramStart)
#include "test_program_start.moc"
