/*
 * Decides, before the application object exists, whether a start would fail for lack of a display.
 * It also catches the window system's fatal message while the object is made. Messages that arrive
 * during that time are held and replayed only after the previous handler is back.
 */
#include "app/display_check.h"

#include <QList>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace display_check {

namespace {

// The value of a window-system option, given as -name value or --name value; the last wins.
QString optionValue(const QStringList& arguments, const QString& name)
{
    QString value;
    // Starting at 1 skips the program's name, and stopping one short makes sure a value follows:
    // {"prog", "-platform", "offscreen"} gives "offscreen".
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i)
        if (arguments[i] == QLatin1Char('-') + name || arguments[i] == QStringLiteral("--") + name)
            value = arguments[i + 1];
    return value;
}

}  // namespace

bool displayMissing(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QString platform = optionValue(arguments, QStringLiteral("platform"));
    if (platform.isEmpty())
        platform = environment.value(QStringLiteral("QT_QPA_PLATFORM"));
    // "xcb;offscreen" tries each in turn; "offscreen:configfile=..." carries the plugin's options.
    platform = platform.section(QLatin1Char(';'), 0, 0).section(QLatin1Char(':'), 0, 0).trimmed();
    const bool x11Named = !environment.value(QStringLiteral("DISPLAY")).isEmpty() ||
                          !optionValue(arguments, QStringLiteral("display")).isEmpty();
    if (platform == QLatin1String("xcb"))
        return !x11Named;
    if (!platform.isEmpty())
        return false;
    // With no platform named, the program lacks a display only when neither an X11 nor a Wayland
    // display is set.
    return !x11Named && environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

namespace {

QtMessageHandler passedOn = nullptr;
QList<std::pair<QtMsgType, QString>> held;

void holdOrEnd(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s\n", NoDisplayMessage);
        std::fflush(stderr);
        // _Exit runs no destructors and flushes nothing, so the sentence is flushed first.
        std::_Exit(NoDisplayExitCode);
    }
    held.append({type, message});
}

}  // namespace

WindowSystemStart::WindowSystemStart()
{
    passedOn = qInstallMessageHandler(holdOrEnd);
}

WindowSystemStart::~WindowSystemStart()
{
    // The previous handler comes back before the held messages are replayed, so they go where they
    // would have gone, in their order.
    qInstallMessageHandler(passedOn);
    const QMessageLogContext none;
    for (const auto& [type, message] : std::as_const(held))
        qt_message_output(type, none, message);
    held.clear();
}

}  // namespace display_check
