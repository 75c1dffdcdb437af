#pragma once

#include <QProcessEnvironment>
#include <QStringList>

// A start without a display ends with one sentence and exit code 1, instead of the window
// system's abort.
namespace display_check {

inline constexpr char NoDisplayMessage[] =
    "no display: set DISPLAY, or run with -platform offscreen for tests";
inline constexpr int NoDisplayExitCode = 1;

// True when the window system the program would start on needs a display and none is named:
// the X11 platform (Qt's default here) without DISPLAY or -display. A platform that needs no
// display (offscreen, vnc, ...) or one whose display cannot be told from here (Wayland, which
// has a default socket) is never missing one.
bool displayMissing(const QStringList& arguments, const QProcessEnvironment& environment);

// Held while the application object is made: a display that is named but cannot be reached
// (a stopped X server) ends the program with the same sentence and exit code, and the window
// system's own lines about it are not shown. Other messages are passed on when it goes.
class WindowSystemStart {
public:
    WindowSystemStart();
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;
};

}  // namespace display_check
