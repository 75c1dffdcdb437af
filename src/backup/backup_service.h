#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "backup/backup_check.h"
#include "backup/online_copy.h"

// Copies of the database file made by the engine itself while the file is in use, checked
// before they count, the newest few kept.
namespace backup {

// [Backup] in Duepost.ini beside the database file.
struct BackupSettings {
    QString folder;            // absolute
    bool namedFolder = false;  // Folder was set: it must exist, it is never made
    int keep = 30;

    static BackupSettings load(const QString& dataFolder);
};

inline constexpr int DefaultKeep = 30;

// "MainData-2024-07-15-093000.MDB": the names sort as the times do.
QString fileNameFor(const QDateTime& madeAt);
// The time a backup's name tells, or nothing for a file that is no backup.
std::optional<QDateTime> timeOfName(const QString& fileName);
// The backups in the folder, newest first by name, as full paths.
QStringList backupsIn(const QString& folder);

// A time more than a day after now: made while the computer's clock was wrong, or the clock is
// wrong now. Such a backup is neither the last good one nor a reason to remove a real one.
bool isFuture(const QDateTime& time, const QDateTime& now);

// When the newest backup in the folder that is not in the future was made: only a checked copy
// gets a backup's name.
std::optional<QDateTime> lastGoodBackup(const QString& folder, const QDateTime& now);
// The newest backup of the folder that is in the future, or nothing.
std::optional<QDateTime> futureBackup(const QString& folder, const QDateTime& now);

struct Outcome {
    QString path;   // the backup made, when error is empty
    QString error;  // what went wrong, a sentence for the cashier
    qint64 size = 0;
};

// Makes one backup of the database file into the settings' folder, under a name of madeAt,
// through a connection of its own (so it may run on any thread), checks it, and removes the
// oldest beyond the number kept. A copy that fails its check is removed and counts for
// nothing. progress, when given, follows the work.
Outcome makeBackup(const QString& databasePath, const BackupSettings& settings,
                   const QDateTime& madeAt, CopyProgress* progress = nullptr);

// Removes what a backup, restore or creation of the data file killed midway left behind: its
// passing files beside the database file and in the backup folder. Gives the paths removed.
// Only while this process holds the folder's lock, so that no other copy is writing them.
QStringList removeLeftovers(const QString& databasePath, const QString& backupFolder);

// Removes the oldest backups in the folder beyond keep; gives the paths removed. Backups in the
// future count for nothing and are left alone.
QStringList rotate(const QString& folder, int keep, const QDateTime& now);

}  // namespace backup
