#pragma once

#include <QString>

#include "data/database_settings.h"

// The generated school on a throw-away PostgreSQL cluster: copied once from the cached file
// into a database of its own, every row under the rowid it has in the file, and each run's
// writes made on a fresh copy of that database.
namespace server_school {

// Runs one statement on the cluster's maintenance database; a failure ends the program.
void onCluster(const DatabaseSettings& cluster, const QString& statement);

// Makes the database `name` on the cluster hold the school of the file, unless it holds it
// already: the program's schema, each table's rows of the file with their rowids, the
// billing periods' summary made from the bills, and the engine's statistics. The file is only
// read. The copy is checked against the file (rows and money of each table).
void ensureLoaded(const DatabaseSettings& cluster, const QString& file, const QString& name);

// A fresh database `work` made from `school`, with the settings that reach it.
DatabaseSettings makeWorkingCopy(const DatabaseSettings& cluster, const QString& school,
                                 const QString& work);

}  // namespace server_school
