#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "backup/backup_check.h"
#include "backup/online_copy.h"

// Copies of the database file made by the engine itself while the file is in use, checked
// and compressed before they count, kept by age: every day for a week, every week for a month,
// every month for a year.
namespace backup {

// Which backups stay. A backup stays when any rule keeps it: it is one of the newest
// `newest`; or the newest of its day, among the `daily` newest days that have a backup; or of
// its week (Monday to Sunday) among the `weekly` newest such weeks; or of its month among the
// `monthly` newest such months. Counting days that have a backup, not calendar days, keeps a
// computer that was off for a month from losing its last backups to the calendar.
struct Keeping {
    int newest = 3;
    int daily = 7;
    int weekly = 4;
    int monthly = 12;
};

// [Backup] in Duepost.ini beside the database file.
struct BackupSettings {
    QString folder;            // absolute
    bool namedFolder = false;  // Folder was set: it must exist, it is never made
    Keeping keeping;           // Keep (the newest), KeepDaily, KeepWeekly, KeepMonthly
    QString copyTo;            // CopyTo: a second folder that gets each new backup, or empty

    static BackupSettings load(const QString& dataFolder);
};

inline constexpr int DefaultKeep = 3;

// "MainData-2024-07-15-093000.MDB.zst": the names sort as the times do.
QString fileNameFor(const QDateTime& madeAt);
// The time a backup's name tells, or nothing for a file that is no backup. Backups made before
// they were compressed ("MainData-2024-07-15-093000.MDB") are backups too.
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
    bool cancelled = false;  // ended at the window's word; nothing of it is left
    QString copyToPath;      // the copy in the second folder, when one was made
    QString copyToError;     // why the second folder did not get it
};

// Makes one backup of the database file into the settings' folder, under a name of madeAt,
// through a connection of its own (so it may run on any thread): a whole copy beside the data
// file, checked while it is compressed into the backup folder, then removed. Backups beyond
// the settings' keeping are removed, and the new one is copied to the second folder. A copy
// that fails its check is removed and counts for nothing. progress, when given, follows the
// work, and its cancel flag ends it.
Outcome makeBackup(const QString& databasePath, const BackupSettings& settings,
                   const QDateTime& madeAt, CopyProgress* progress = nullptr);

// Copies a backup into a second folder under its own name: written under a passing name,
// owner-only, flushed, then renamed. Gives the copy's path, or through error why not.
QString copyElsewhere(const QString& backupPath, const QString& folder, QString* error,
                      CopyProgress* progress = nullptr);

// Whether a problem of the second folder is to be said now: once a day, the day remembered
// in Duepost.ini ([Backup] CopyToProblemSaid), so that a drive left unplugged is not said at
// every start.
bool sayCopyToProblem(const QString& dataFolder, const QDate& today);

// Removes what a backup, restore or creation of the data file killed midway left behind: its
// passing files beside the database file and in the backup folder. Gives the paths removed.
// Only while this process holds the folder's lock, so that no other copy is writing them.
QStringList removeLeftovers(const QString& databasePath, const QString& backupFolder);

// The times of backups that stay, of times given newest first.
QList<QDateTime> keptOf(const QList<QDateTime>& newestFirst, const Keeping& keeping);

// Removes the backups in the folder that the keeping does not keep; gives the paths removed.
// Backups in the future count for nothing and are left alone: they neither take a place of the
// keeping nor push the newest real backup out.
QStringList rotate(const QString& folder, const Keeping& keeping, const QDateTime& now);

}  // namespace backup
