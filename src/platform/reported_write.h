#pragma once

#include <QString>
#include <functional>

class DataError;
class Dialogs;
class QSqlDatabase;

// Tells the cashier that the file refused a change, in the engine's own words.
void reportDatabaseError(Dialogs& dialogs, const QString& engineText);

// What a change is refused with when the connection to the server is lost, before or during
// the write: the server keeps nothing of an unfinished transaction.
extern const QString LostConnectionWriteText;

// Tells the cashier in one box why a change made on the connection failed: the connection
// lost (the server's link then goes down, which the window shows and mends), a lock that
// another cashier's computer held too long, or the engine's refusal.
void reportFailedWrite(Dialogs& dialogs, const QSqlDatabase& db, const DataError& error);

// The one way a panel or a command of the window works on the file and tells the cashier when
// the file refused: true when the work went through; otherwise the cashier has been told why.
//
// Runs one write on a connection of its own: for a file, opened for it and closed after it; for
// a server, the window's write connection, kept open from one write to the next. Nothing of a
// refused write is kept.
bool runReportedWrite(Dialogs& dialogs, const QString& databasePath,
                      const std::function<void(const QSqlDatabase&)>& write);
// Runs one read on a connection opened for it and closed after it.
bool runReportedRead(Dialogs& dialogs, const QString& databasePath,
                     const std::function<void(const QSqlDatabase&)>& read);
