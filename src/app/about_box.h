#pragma once

#include <QString>

class Dialogs;
class QWidget;

// F1 on the window shows the program's version and the data folder it works on, so that a
// cashier (or whoever helps one on the telephone) can tell which MainData.MDB is in use.
void addAboutBox(QWidget* window, Dialogs& dialogs, const QString& dataFolder);

// The box's text, with when the last good backup was made.
QString aboutText(const QString& dataFolder);
QString lastBackupText(const QString& dataFolder);
