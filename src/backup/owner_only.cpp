/*
 * Takes group and other permissions off data files found at start. tightenDataFolder selects files
 * by name pattern in the data folder and the backup folder and passes each to tighten, which
 * writes permissions only when some group or other bit is set.
 */
#include "backup/owner_only.h"

#include <QDir>
#include <QFile>

namespace owner_only {

void tighten(const QString& path)
{
    const QFile::Permissions now = QFile::permissions(path);
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    // For example, 0644 becomes 0600, while a file already at 0600 is left without a write.
    if (now & others)
        QFile::setPermissions(path, now & ~others);
}

void tightenDataFolder(const QString& dataFolder, const QString& backupFolder)
{
    const QDir data(dataFolder);
    // The MainData* pattern also matches the -wal and -shm logs and the MainData-before-restore
    // copies that asideNameFor names.
    for (const QString& name :
         data.entryList({QStringLiteral("MainData*"), QStringLiteral("Duepost.ini")}, QDir::Files))
        tighten(data.filePath(name));
    const QDir backups(backupFolder);
    for (const QString& name : backups.entryList({QStringLiteral("MainData*")}, QDir::Files))
        tighten(backups.filePath(name));
}

}  // namespace owner_only
