#pragma once

#include <QDateTime>
#include <QTemporaryDir>

#include "app/main_window.h"
#include "app/startup.h"
#include "platform/clock.h"
#include "scripted_dialogs.h"

class WindowFixture;

// Another cashier's window on the database of a fixture: a data folder of its own (another
// computer), the same [Database] settings, its own dialogs and clock.
class SecondWindow {
public:
    explicit SecondWindow(const WindowFixture& first,
                          const QDateTime& now = QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    ~SecondWindow();

    // Starts the program on its folder; the window is shown.
    MainWindow& open();
    MainWindow& window() { return *startup_.window; }

    template <class T>
    T* find(const QString& name)
    {
        return startup_.window->findChild<T*>(name);
    }

    ScriptedDialogs dialogs;
    SetClock clock;

private:
    QTemporaryDir dir_;
    Startup startup_;
};
