#include <QApplication>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/clock.h"
#include "platform/qt_dialogs.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Duepost"));

    SystemClock clock;
    QtDialogs dialogs(nullptr);
    Startup startup = startProgram(QCoreApplication::applicationDirPath(), defaultLockFolder(),
                                   dialogs, clock, QGuiApplication::primaryScreen());
    switch (startup.outcome) {
        case StartupOutcome::Shown:
            break;
        case StartupOutcome::SecondInstance:
            return 0;
        case StartupOutcome::CreationFailed:
        case StartupOutcome::FileUnusable:
            return 1;
    }
    dialogs.setParent(startup.window.get());
    return app.exec();
}
