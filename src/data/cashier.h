#pragma once

#include <QSqlDatabase>
#include <QString>

struct sqlite3;

// Who works at the counter. On the file it is the operating-system user the program runs as;
// on a server the role the connection signed in with. The database itself names them, in the
// rows the program writes and in the change record its triggers write, through
// Dialect::cashier().
namespace cashier {

// The operating-system user of this process, as the system names them.
QString systemUser();

// The SQL function the file's triggers and statements call for the cashier's name. A
// connection of the program to the file has it (database::openConnection gives it); any
// other connection is refused the writes that the change record follows.
inline const QString FileFunction = QStringLiteral("Duepost_Cashier");

// Gives a connection to the file the function above; nothing on a server's connection, whose
// engine knows its signed-in role. False when the engine refused it.
bool provide(const QSqlDatabase& db);
// The same on a connection of the engine's own library.
bool provide(sqlite3* file);

// The name the database gives for the connection's cashier.
QString of(const QSqlDatabase& db);

}  // namespace cashier
