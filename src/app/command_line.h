#pragma once

#include <QString>
#include <QStringList>

// The program's command line. It is read before the window system is reached, so that --help,
// --version and a mistyped option work on a machine without a display.
namespace command_line {

enum class Action {
    Run,            // start the program
    Help,           // print text to standard output and end with exit code 0
    Version,        // the same, with the version line as text
    Error,          // print text to standard error and end with exit code 2
    Restore,        // put the backup restoreFile in the place of the database file, and end
    CheckDatabase,  // report the engine, the schema and the counts, and end
    CopyToServer,   // copy the folder's file into the server named in its settings, and end
    PrepareServer,  // make the server's schema, its groups of cashiers and their rights, and end
    AddCashier,     // add the login loginName to the cashiers (or supervisors), and end
};

struct Request {
    Action action = Action::Run;
    QString dataFolder;       // --data-folder, empty when not given
    QString restoreFile;      // --restore
    QString loginName;        // --add-cashier
    bool supervisor = false;  // --supervisor, with --add-cashier
    QString text;             // what Help, Version and Error print
};

// The exit code of a request that ends before the program starts: 0, or 2 for a mistake.
inline constexpr int UsageErrorExitCode = 2;

// arguments[0] is the program as it was started. The window system's own options (-platform,
// -style, -display and the like) are let through for the application object, which reads them.
Request parse(const QStringList& arguments);

QStringList fromArgv(int argc, char* argv[]);

}  // namespace command_line
