#pragma once

#include <QString>

// The data file, its logs, the settings and the backups hold guardians' names and numbers (and
// the settings the school's keys): only their owner may read them.
namespace owner_only {

// Takes every right of the group and of others from the file; gives none to the owner.
void tighten(const QString& path);

// Tightens the data file and its logs, Duepost.ini, the copies kept aside by restores and every
// backup in the backup folder, as they are found at start.
void tightenDataFolder(const QString& dataFolder, const QString& backupFolder);

}  // namespace owner_only
