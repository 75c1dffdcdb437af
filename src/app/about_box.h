#pragma once

#include <QDateTime>
#include <QString>

class Clock;
class MainWindow;

// F1 on the window shows the program's version and the data folder it works on, so that a
// cashier (or whoever helps one on the telephone) can tell which MainData.MDB is in use, above
// every key of the window (app/help_window.h).
void addAboutBox(MainWindow* window, Clock& clock, const QString& dataFolder,
                 const QString& databaseAddress);

// The box's text, with when the last good backup was made and, when a backup or a log row is
// dated in the future, that the clock looks wrong.
QString aboutText(const QString& dataFolder, const QString& databaseAddress, const QDateTime& now);
