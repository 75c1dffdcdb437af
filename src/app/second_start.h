#pragma once

#include <QString>

class QWidget;

// A second start on a data folder ends at once (one copy per folder); before it ends, it asks
// the copy at work to bring its window forward, so that the cashier who clicks the menu entry
// again sees the window come up rather than nothing. The two talk over a local socket named
// after the folder, which only the user's own processes may reach.
namespace second_start {

// The socket's name for a data folder: the same folder by any spelling gives the same name.
QString socketName(const QString& dataFolder);

// The copy at work listens for later starts for as long as the window lives (the listener is
// the window's child). False when the socket could not be made; the program runs on without.
bool listenForLaterStarts(const QString& dataFolder, QWidget* window);

// Asks the copy at work on the folder to bring its window forward, waiting at most the time
// given for its answer. True when it answered.
bool bringFirstForward(const QString& dataFolder, int waitMilliseconds = 3000);

// Out of the taskbar if minimised, above the other windows, and active.
void bringForward(QWidget* window);

}  // namespace second_start
