#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

class Clock;
class Dialogs;
class MainWindow;
class QScreen;

enum class StartupOutcome {
    Shown,            // the window is up and running
    SecondInstance,   // this user's other copy works on this folder: ended without a word
    InUseElsewhere,   // another user's or computer's copy works on this folder: said so
    CreationFailed,   // the database file could not be made: its error was shown
    FileUnusable,     // the file is missing or unreadable: the failure was shown
    SignInCancelled,  // the cashier cancelled the sign-in to the server
};

struct Startup {
    StartupOutcome outcome = StartupOutcome::FileUnusable;
    std::unique_ptr<QLockFile> instanceLock;
    std::unique_ptr<MainWindow> window;
};

// The program's start, from fixing the database path to the shown window. programFolder
// holds the database file and the single-instance lock; heldLock is that lock when the caller
// kept it from an earlier start (a restore between two starts), so that it is never let go.
// A start that does not show the window holds no lock.
Startup startProgram(const QString& programFolder, Dialogs& dialogs, Clock& clock, QScreen* screen,
                     std::unique_ptr<QLockFile> heldLock = {});

// True while the shown window still waits for a window manager's frame, after which its outer
// rectangle is sized and centred once more. Gives up a few seconds after the show.
bool awaitingWindowFrame(const MainWindow& window);
