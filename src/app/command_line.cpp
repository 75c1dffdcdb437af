/*
 * Turns the argument list into one Request without reaching the window system. parse registers the
 * program's own options and, hidden from help, the window system's options, so these are let
 * through instead of being reported as unknown. It then checks in a fixed order: a parse error,
 * help, version, stray arguments, the data folder, and then the actions, each refusing to combine
 * with one already chosen. The first problem found returns an Error request whose text names the
 * program and points to --help. fromArgv turns argv into the QStringList that parse takes.
 */
#include "app/command_line.h"

#include <QCommandLineParser>
#include <QFileInfo>

namespace command_line {

namespace {

// Options that QGuiApplication and QApplication read and take out of the arguments themselves.
const char* const WindowSystemOptionsWithValue[] = {
    "platform",      "platformpluginpath",
    "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry",
    "qwindowicon",   "qwindowtitle",
    "session",       "display",
    "geometry",      "style",
    "stylesheet",    "name",
    "title",         "visual",
    "ncols",         "cmap",
};
// These take no value, unlike the list above.
const char* const WindowSystemFlags[] = {"reverse", "widgetcount", "nograb",
                                         "dograb",  "sync",        "testability"};

// DUEPOST_VERSION must be defined at build time as a string literal, which QStringLiteral needs.
QString versionLine()
{
    return QStringLiteral("Duepost ") + QStringLiteral(DUEPOST_VERSION);
}

}  // namespace

Request parse(const QStringList& arguments)
{
    QCommandLineParser parser;
    // The window system's options begin with one dash (-platform offscreen).
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Duepost keeps a school's student register, bills and payments, and\n"
                       "reminds guardians of due bills by SMS."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and ends."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Shows the version and ends."));
    const QCommandLineOption dataFolder(
        QStringLiteral("data-folder"),
        QStringLiteral("Keeps MainData.MDB and Duepost.ini in <folder>, which is made when it "
                       "does not exist. Wins over the environment variable "
                       "DUEPOST_DATA_FOLDER; without either, the data lives beside a portable "
                       "copy of the program, or in the user's application data folder."),
        QStringLiteral("folder"));
    const QCommandLineOption restore(
        QStringLiteral("restore"),
        QStringLiteral("Puts the backup <file> in the place of MainData.MDB, keeping the file in "
                       "use aside under a dated name, and ends without opening the window."),
        QStringLiteral("file"));
    const QCommandLineOption checkDatabase(
        QStringLiteral("check-database"),
        QStringLiteral("Reports which engine keeps the data (the file, or the server named in "
                       "Duepost.ini under [Database]), whether its tables are complete, and "
                       "how many students, bills and receipts it holds; changes nothing."));
    const QCommandLineOption copyToServer(
        QStringLiteral("copy-to-server"),
        QStringLiteral("Copies MainData.MDB into the empty database on the server named in "
                       "Duepost.ini under [Database] (Driver=QPSQL), all of it or nothing, and "
                       "compares the counts and money totals of both sides; the file is only "
                       "read."));
    const QCommandLineOption prepareServer(
        QStringLiteral("prepare-server"),
        QStringLiteral("Run once by the school's administrator, with a login that owns the "
                       "database named in Duepost.ini: makes the tables, the groups "
                       "<database>_cashiers and <database>_supervisors, and their rights."));
    const QCommandLineOption addCashier(
        QStringLiteral("add-cashier"),
        QStringLiteral("Adds the login <name> to the database's cashiers (with --supervisor, to "
                       "its supervisors), asking for its password; run by the administrator "
                       "after --prepare-server."),
        QStringLiteral("name"));
    const QCommandLineOption supervisor(
        QStringLiteral("supervisor"),
        QStringLiteral("With --add-cashier: the login may also delete what carries payments and "
                       "make a payment smaller."));
    parser.addOptions({help, version, dataFolder, restore, checkDatabase, copyToServer,
                       prepareServer, addCashier, supervisor});
    // A window option is declared as taking a value, so in "-platform offscreen" the word
    // "offscreen" is eaten as its value and is not refused below as an unexpected argument.
    for (const char* name : WindowSystemOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : WindowSystemFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // Only the file name is kept, e.g. "/usr/bin/duepost" gives "duepost"; an empty list falls
    // back to "duepost".
    const QString program =
        arguments.isEmpty() ? QStringLiteral("duepost") : QFileInfo(arguments.first()).fileName();
    Request request;
    // Fills request as an Error and returns a copy, e.g. "duepost: Unexpected argument 'x'.\nTry
    // 'duepost --help'.\n".
    const auto mistake = [&](const QString& what) {
        request.action = Action::Error;
        request.text = program + QStringLiteral(": ") + what + QStringLiteral("\nTry '") + program +
                       QStringLiteral(" --help'.\n");
        return request;
    };
    // The parser takes the first entry as the program and reads none of it as an option, so an
    // empty list is given the program's name first.
    if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments))
        return mistake(parser.errorText());
    // Help is checked before version and before all later checks, so --help wins even over stray
    // arguments or clashing actions.
    if (parser.isSet(help)) {
        request.action = Action::Help;
        // The parser takes the program's name from an application object, which is not there
        // yet; the usage line names the program as it was started.
        const QString help = parser.helpText();
        // The parser's first line is its own usage line; mid() from the first newline drops it and
        // keeps the rest, starting with that newline.
        request.text = QStringLiteral("Usage: ") + program + QStringLiteral(" [options]") +
                       help.mid(help.indexOf(QLatin1Char('\n')));
        return request;
    }
    if (parser.isSet(version)) {
        request.action = Action::Version;
        request.text = versionLine() + QLatin1Char('\n');
        return request;
    }
    if (!parser.positionalArguments().isEmpty())
        return mistake(QStringLiteral("Unexpected argument '") +
                       parser.positionalArguments().first() + QStringLiteral("'."));
    // An empty value, as in "--data-folder=", is refused; the data folder itself goes with every
    // action.
    if (parser.isSet(dataFolder)) {
        request.dataFolder = parser.value(dataFolder);
        if (request.dataFolder.isEmpty())
            return mistake(QStringLiteral("--data-folder needs a folder."));
    }
    if (parser.isSet(restore)) {
        request.restoreFile = parser.value(restore);
        if (request.restoreFile.isEmpty())
            return mistake(QStringLiteral("--restore needs a file."));
        request.action = Action::Restore;
    }
    // Actions are taken in the order restore, check-database, copy-to-server, prepare-server,
    // add-cashier; each later one refuses once action is no longer Run (check-database only
    // refuses Restore).
    if (parser.isSet(checkDatabase)) {
        if (request.action == Action::Restore)
            return mistake(QStringLiteral("--check-database and --restore go one at a time."));
        request.action = Action::CheckDatabase;
    }
    if (parser.isSet(copyToServer)) {
        if (request.action != Action::Run)
            return mistake(
                QStringLiteral("--copy-to-server goes alone, without --restore or "
                               "--check-database."));
        request.action = Action::CopyToServer;
    }
    const auto alone = [&](const QString& option) {
        return mistake(option + QStringLiteral(" goes alone, without --restore, "
                                               "--check-database or --copy-to-server."));
    };
    if (parser.isSet(prepareServer)) {
        // Given together with --add-cashier, the error is raised here, naming --prepare-server.
        if (request.action != Action::Run || parser.isSet(addCashier))
            return alone(QStringLiteral("--prepare-server"));
        request.action = Action::PrepareServer;
    }
    if (parser.isSet(addCashier)) {
        if (request.action != Action::Run)
            return alone(QStringLiteral("--add-cashier"));
        request.loginName = parser.value(addCashier);
        if (request.loginName.isEmpty())
            return mistake(QStringLiteral("--add-cashier needs a login's name."));
        request.action = Action::AddCashier;
        // --supervisor is read only here; without --add-cashier it is an error.
        request.supervisor = parser.isSet(supervisor);
    } else if (parser.isSet(supervisor)) {
        return mistake(QStringLiteral("--supervisor goes with --add-cashier NAME."));
    }
    // With no action option this is Run, carrying at most a data folder.
    return request;
}

QStringList fromArgv(int argc, char* argv[])
{
    QStringList arguments;
    // Each argument is converted with the local 8-bit encoding, and argv[0] is kept as the
    // program.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

}  // namespace command_line
