#pragma once

#include <QDateTime>
#include <QString>
#include <QVector>

#include "backup/online_copy.h"

// Putting a backup in the place of the database file.
namespace backup {

// One backup as the restore lists it.
struct BackupInfo {
    QString path;
    QDateTime madeAt;
    qint64 size = 0;
    int students = -1;  // -1 when the file cannot be read
    int bills = -1;
};

// The backups of the folder, newest first, with what each holds.
QVector<BackupInfo> listBackups(const QString& folder);

struct RestoreOutcome {
    QString error;          // empty on success
    QString asidePath;      // where the file that was in use now lies
    int remindersKept = 0;  // bills of the backup whose reminders were sent after it was made
};

// What a restore tells when it is done: where the file that was in use lies, and that the
// reminders sent since the backup stay sent. Lines end in CR LF.
QString restoredText(const RestoreOutcome& outcome);

// The name the file in use is kept under when a backup takes its place:
// "MainData-before-restore-2024-07-15-093000.MDB" beside it.
QString asideNameFor(const QString& databasePath, const QDateTime& now);

// Checks the backup, keeps the database file aside under a dated name, and puts a copy of the
// backup in its place with one rename. The copy keeps what the file in use knows was sent (its
// reminder log and reminder counts), so that no guardian is reminded twice. At every moment the
// database path holds either the old file or the new one, whole: a process killed in the middle
// loses nothing. No connection of this process may be open on the database file. A compressed
// backup is decompressed beside the file first; a whole copy of old is copied. progress, when
// given, follows the decompression or copy, then the check.
RestoreOutcome restoreBackup(const QString& databasePath, const QString& backupPath,
                             const QDateTime& now, CopyProgress* progress = nullptr);

}  // namespace backup

namespace backup {

// The restore asked for on the command line, when no window runs on the file: gives the exit
// code (0 restored, 1 not), and through message what to print.
int restoreFromCommandLine(const QString& databasePath, const QString& backupFile,
                           const QDateTime& now, QString* message);

}  // namespace backup
