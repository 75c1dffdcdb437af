/*
 * Chooses the program's mode from the parsed command line. Help, version and usage errors print
 * their text and exit. Restore, the database check, the copy to a server, server preparation and
 * adding a cashier run headless under a QCoreApplication. Otherwise main checks that a display can
 * be reached, builds the QApplication, makes the data folder and hands over to runProgram with a
 * clock and the dialogs.
 */
#include <QApplication>
#include <QDir>
#include <QProcessEnvironment>
#include <cstdio>
#include <optional>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/database_commands.h"
#include "app/display_check.h"
#include "app/main_window.h"
#include "app/restore_command.h"
#include "app/startup.h"
#include "platform/clock.h"
#include "platform/qt_dialogs.h"

int main(int argc, char* argv[])
{
    // Before the application object, which needs a display: --help works without one.
    const command_line::Request request = command_line::parse(command_line::fromArgv(argc, argv));
    switch (request.action) {
        case command_line::Action::Run:
            break;
        case command_line::Action::Help:
        case command_line::Action::Version:
            // Help and version text go to standard output, and the program exits with 0.
            std::fputs(request.text.toLocal8Bit().constData(), stdout);
            return 0;
        case command_line::Action::Error:
            std::fputs(request.text.toLocal8Bit().constData(), stderr);
            // A command line that cannot be read exits with its own code, separate from the 1 of a
            // failed start.
            return command_line::UsageErrorExitCode;
        case command_line::Action::Restore:
        case command_line::Action::CheckDatabase:
        case command_line::Action::CopyToServer:
        case command_line::Action::PrepareServer:
        case command_line::Action::AddCashier: {
            // A core application needs no display, so these commands also work on a machine
            // without one.
            QCoreApplication core(argc, argv);
            // The user's data folder is named after the application, as for the window.
            QCoreApplication::setApplicationName(QStringLiteral("Duepost"));
            if (request.action == command_line::Action::Restore)
                return runRestoreCommand(request);
            if (request.action == command_line::Action::CheckDatabase)
                return runCheckDatabase(request);
            if (request.action == command_line::Action::PrepareServer)
                return runPrepareServer(request);
            if (request.action == command_line::Action::AddCashier)
                return runAddCashier(request);
            // The one case left in this group is CopyToServer.
            return runCopyToServer(request);
        }
    }

    // Checked before QApplication is made, which would otherwise fail without a display. It prints
    // the fixed message instead.
    if (display_check::displayMissing(command_line::fromArgv(argc, argv),
                                      QProcessEnvironment::systemEnvironment())) {
        std::fprintf(stderr, "%s\n", display_check::NoDisplayMessage);
        return display_check::NoDisplayExitCode;
    }
    // The WindowSystemStart object exists only while QApplication is built: it is made just before
    // and reset just after.
    std::optional<display_check::WindowSystemStart> reachingDisplay(std::in_place);
    QApplication app(argc, argv);
    reachingDisplay.reset();
    // The window's class on X11 is the application's name, and the menu entry's StartupWMClass
    // names it, so that a dock matches the window to its entry; Wayland matches by the entry.
    QApplication::setApplicationName(QStringLiteral("Duepost"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.brenwick.duepost"));

    SystemClock clock;
    QtDialogs dialogs(nullptr);
    // The folder comes from the candidates gathered, with the one given on the command line among
    // them.
    const QString folder = data_folder::choose(data_folder::gather(request.dataFolder)).folder;
    if (!QDir().mkpath(folder)) {
        // The message's line breaks are written as \r\n.
        dialogs.warn(QStringLiteral("The data folder cannot be made:\r\n\r\n") +
                     QDir::toNativeSeparators(folder));
        return 1;
    }
    // The callback lets runProgram give the dialogs their parent once the main window exists. It
    // captures dialogs by reference, and dialogs outlives this call.
    return runProgram(folder, dialogs, clock, QGuiApplication::primaryScreen(),
                      [&dialogs](QWidget* window) { dialogs.setParent(window); });
}
