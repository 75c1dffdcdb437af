#pragma once

class QSqlDatabase;
// libpq's own name of a connection, as its header declares it.
typedef struct pg_conn PGconn;

// The server's connection as libpq knows it, or null for any other driver.
PGconn* serverHandle(const QSqlDatabase& db);
