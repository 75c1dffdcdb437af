#include "second_window.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>

#include "window_fixture.h"

// Copies the first fixture's Duepost.ini into its own temporary folder, so the program started
// there uses the same database settings with its own dialogs and clock.
SecondWindow::SecondWindow(const WindowFixture& first, const QDateTime& now) : clock(now)
{
    const QString settings = QStringLiteral("Duepost.ini");
    if (!QFile::copy(QDir(first.folder()).filePath(settings), dir_.filePath(settings)))
        qFatal("the first window's folder has no database settings to share");
}

SecondWindow::~SecondWindow()
{
    // The window is released before the instance lock, so it closes while the lock is still held.
    startup_.window.reset();
    startup_.instanceLock.reset();
}

MainWindow& SecondWindow::open()
{
    startup_ = startProgram(dir_.path(), dialogs, clock, QGuiApplication::primaryScreen());
    if (startup_.outcome != StartupOutcome::Shown)
        qFatal("the second window did not open");
    // A failed exposure only warns, but a startup that does not end Shown stops the run.
    if (!QTest::qWaitForWindowExposed(startup_.window.get()))
        qWarning("the second window was not shown");
    return *startup_.window;
}
