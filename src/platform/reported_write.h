#pragma once

#include <QString>
#include <functional>

class Dialogs;
class QSqlDatabase;

// Tells the cashier that the file refused a change, in the engine's own words.
void reportDatabaseError(Dialogs& dialogs, const QString& engineText);

// Runs one write on a connection of its own: for a file, opened for it and closed after it; for
// a server, the window's write connection, kept open from one write to the next. True when it
// went through; otherwise the cashier has been told why and nothing of it was kept.
bool runReportedWrite(Dialogs& dialogs, const QString& databasePath,
                      const std::function<void(const QSqlDatabase&)>& write);
