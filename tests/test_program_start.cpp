// How the program is started: its command line, the choice of its data folder, and the box
// that tells which folder is in use.
#include <QtTest>

#include "app/about_box.h"
#include "app/command_line.h"
#include "app/data_folder.h"
#include "window_fixture.h"

using data_folder::Source;
using Action = command_line::Action;

class TestProgramStart : public QObject {
    Q_OBJECT
private slots:
    void dataFolderChoice_data();
    void dataFolderChoice();
    void commandLine_data();
    void commandLine();
    void aboutBoxNamesTheDataFolder();
};

void TestProgramStart::dataFolderChoice_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<bool>("writable");
    QTest::addColumn<QString>("userData");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<Source>("source");

    const QString user = QStringLiteral("/home/ann/.local/share/Duepost");
    const QString copy = QStringLiteral("/home/ann/Duepost");
    QTest::newRow("writable portable copy")
        << ""
        << "" << copy << true << user << copy << Source::BesideProgram;
    QTest::newRow("portable copy in a folder that only starts like bin")
        << ""
        << ""
        << "/home/ann/binaries" << true << user << "/home/ann/binaries" << Source::BesideProgram;
    QTest::newRow("portable copy in a folder that only starts like usr")
        << ""
        << ""
        << "/usrdata/duepost" << true << user << "/usrdata/duepost" << Source::BesideProgram;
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
    QTest::newRow("user's install prefix")
        << ""
        << ""
        << "/home/ann/.local/bin" << true << user << user << Source::UserData;
    QTest::newRow("staging root of a package")
        << ""
        << ""
        << "/tmp/stage/usr/bin" << true << user << user << Source::UserData;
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
    QTest::newRow("relative command-line folder is taken from the working folder")
        << "school/data"
        << "" << copy << true << user << "/work/here/school/data" << Source::CommandLine;
    QTest::newRow("relative environment folder, cleaned")
        << ""
        << "./env/../data/" << copy << true << user << "/work/here/data" << Source::Environment;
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

    data_folder::Facts facts;
    facts.commandLine = commandLine;
    facts.environment = environment;
    facts.programFolder = programFolder;
    facts.programFolderWritable = writable;
    facts.userDataFolder = userData;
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

    const QString tryHelp = QStringLiteral("Try 'duepost --help'.");
    QTest::newRow("nothing") << QStringList{} << Action::Run << ""
                             << "";
    QTest::newRow("data folder") << QStringList{"--data-folder", "/srv/school"} << Action::Run
                                 << "/srv/school"
                                 << "";
    QTest::newRow("data folder with =")
        << QStringList{"--data-folder=/srv/school"} << Action::Run << "/srv/school"
        << "";
    QTest::newRow("window system options pass")
        << QStringList{"-platform", "offscreen", "-style=fusion", "-reverse", "--data-folder", "d"}
        << Action::Run << "d"
        << "";
    QTest::newRow("help") << QStringList{"--help"} << Action::Help << ""
                          << "--data-folder <folder>";
    QTest::newRow("help, short") << QStringList{"-h"} << Action::Help << ""
                                 << "Usage: duepost [options]";
    QTest::newRow("help wins over a data folder")
        << QStringList{"--data-folder", "d", "--help"} << Action::Help << ""
        << "--version";
    QTest::newRow("version")
        << QStringList{"--version"} << Action::Version << ""
        << QStringLiteral("Duepost %1.%2.").arg(DUEPOST_VERSION_MAJOR).arg(DUEPOST_VERSION_MINOR);
    QTest::newRow("unknown option") << QStringList{"--repair"} << Action::Error << ""
                                    << "Unknown option 'repair'.\n" + tryHelp;
    QTest::newRow("unknown option among good ones")
        << QStringList{"--data-folder", "d", "-x"} << Action::Error << ""
        << "Unknown option 'x'.";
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

    arguments.prepend(QStringLiteral("/usr/bin/duepost"));
    const command_line::Request request = command_line::parse(arguments);
    QCOMPARE(request.action, action);
    QCOMPARE(request.dataFolder, dataFolder);
    if (textHas.isEmpty())
        QVERIFY(request.text.isEmpty());
    else
        QVERIFY2(request.text.contains(textHas), qPrintable(request.text));
    if (action == Action::Error)
        QVERIFY2(request.text.startsWith(QStringLiteral("duepost: ")), qPrintable(request.text));
}

void TestProgramStart::aboutBoxNamesTheDataFolder()
{
    WindowFixture f;
    MainWindow& w = f.open();
    // Wherever the focus is in the window, F1 answers.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus && w.isAncestorOf(focus));
    QTest::keyClick(focus, Qt::Key_F1);
    QCOMPARE(f.dialogs.calls.size(), 1);
    const ScriptedDialogs::Call& box = f.dialogs.calls.first();
    QCOMPARE(box.icon, Dialogs::Icon::Information);
    QCOMPARE(box.text, aboutText(f.folder(), f.databasePath(), f.clock.now()));
    QVERIFY2(box.text.contains(QStringLiteral("\r\n") + f.folder()), qPrintable(box.text));
    QVERIFY(box.text.startsWith(QStringLiteral("Brenwick Duepost System %1.%2.")
                                    .arg(DUEPOST_VERSION_MAJOR)
                                    .arg(DUEPOST_VERSION_MINOR)));
}

QTEST_MAIN(TestProgramStart)
#include "test_program_start.moc"
