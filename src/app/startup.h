#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

class Clock;
class Dialogs;
class MainWindow;
class QScreen;

enum class StartupOutcome {
    Shown,           // the window is up and running
    SecondInstance,  // another copy works on this folder: ended without a word
    CreationFailed,  // the database file could not be made: its error was shown
    FileUnusable,    // the file is missing or unreadable: the failure was shown
};

struct Startup {
    StartupOutcome outcome = StartupOutcome::FileUnusable;
    std::unique_ptr<QLockFile> instanceLock;
    std::unique_ptr<MainWindow> window;
};

// The program's start, from fixing the database path to the shown window. programFolder
// holds the database file; lockFolder holds the single-instance lock.
Startup startProgram(const QString& programFolder, const QString& lockFolder, Dialogs& dialogs,
                     Clock& clock, QScreen* screen);

// True while the shown window still waits for a window manager's frame, after which its outer
// rectangle is sized and centred once more. Gives up a few seconds after the show.
bool awaitingWindowFrame(const MainWindow& window);

// The single-instance lock of a program folder, or nothing while another copy holds it.
std::unique_ptr<QLockFile> takeInstanceLock(const QString& programFolder,
                                            const QString& lockFolder);

// Where the single-instance lock of a program folder lives for this user.
QString defaultLockFolder();
