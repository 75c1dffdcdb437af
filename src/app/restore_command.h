#pragma once

#include <QString>
#include <functional>

class Clock;
class Dialogs;
class QScreen;
class QWidget;

namespace command_line {
struct Request;
}

// duepost --restore FILE: the restore without the window, for a machine whose window will not
// start. Gives the program's exit code; needs an application object.
int runRestoreCommand(const command_line::Request& request);

// The window's event loop ends with this code when the cashier has chosen a backup to restore.
inline constexpr int RestartForRestoreExitCode = 75;

// Starts the program and runs the event loop; when a restore ends it, the window goes, the
// backup is put in place, and the program starts again on it. Gives the exit code.
// shown gets each window when it is up, and nothing when it goes.
int runProgram(const QString& folder, Dialogs& dialogs, Clock& clock, QScreen* screen,
               const std::function<void(QWidget*)>& shown);
