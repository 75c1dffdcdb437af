#include "backup/backup_service.h"

#include "backup/online_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

namespace backup {

namespace {

const QString Group = QStringLiteral("Backup");
const QString NamePattern = QStringLiteral("'MainData-'yyyy-MM-dd-HHmmss'.MDB'");

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

BackupSettings BackupSettings::load(const QString& dataFolder)
{
    BackupSettings settings;
    QSettings ini(QDir(dataFolder).filePath(QStringLiteral("Duepost.ini")), QSettings::IniFormat);
    ini.beginGroup(Group);
    const QString folder = ini.value(QStringLiteral("Folder")).toString().trimmed();
    settings.namedFolder = !folder.isEmpty();
    settings.folder = QDir::cleanPath(
        QDir(dataFolder)
            .absoluteFilePath(settings.namedFolder ? folder : QStringLiteral("Backups")));
    bool ok = false;
    const int keep = ini.value(QStringLiteral("Keep")).toInt(&ok);
    settings.keep = ok && keep > 0 ? keep : DefaultKeep;
    return settings;
}

QString fileNameFor(const QDateTime& madeAt)
{
    return madeAt.toString(NamePattern);
}

std::optional<QDateTime> timeOfName(const QString& fileName)
{
    static const QRegularExpression shape(
        QStringLiteral("^MainData-\\d{4}-\\d{2}-\\d{2}-\\d{6}\\.MDB$"));
    if (!shape.match(fileName).hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(fileName, NamePattern);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QStringList backupsIn(const QString& folder)
{
    QStringList found;
    const QDir dir(folder);
    // Names sort as times: the newest is last by name.
    const QStringList names =
        dir.entryList({QStringLiteral("MainData-*.MDB")}, QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString& name : names)
        if (timeOfName(name))
            found << dir.filePath(name);
    return found;
}

bool isFuture(const QDateTime& time, const QDateTime& now)
{
    return time > now.addDays(1);
}

std::optional<QDateTime> lastGoodBackup(const QString& folder, const QDateTime& now)
{
    for (const QString& path : backupsIn(folder))
        if (const auto made = timeOfName(QFileInfo(path).fileName()); !isFuture(*made, now))
            return made;
    return std::nullopt;
}

std::optional<QDateTime> futureBackup(const QString& folder, const QDateTime& now)
{
    const QStringList backups = backupsIn(folder);
    if (backups.isEmpty())
        return std::nullopt;
    const auto newest = timeOfName(QFileInfo(backups.first()).fileName());
    return isFuture(*newest, now) ? newest : std::nullopt;
}

QStringList removeLeftovers(const QString& databasePath, const QString& backupFolder)
{
    static const QRegularExpression passing(QStringLiteral(
        "^MainData[^/]*\\.part(-journal|-wal|-shm)?$|"
        "^MainData\\.MDB\\.(restoring|creating-\\d+(-\\d+)?)(-journal|-wal|-shm)?$"));
    QStringList removed;
    QStringList folders = {QFileInfo(databasePath).absolutePath()};
    if (!backupFolder.isEmpty() && !folders.contains(QFileInfo(backupFolder).absoluteFilePath()))
        folders << QFileInfo(backupFolder).absoluteFilePath();
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList({QStringLiteral("MainData*")}, QDir::Files))
            if (passing.match(name).hasMatch() && QFile::remove(dir.filePath(name)))
                removed << dir.filePath(name);
    }
    return removed;
}

QStringList rotate(const QString& folder, int keep, const QDateTime& now)
{
    QStringList removed;
    QStringList real;
    for (const QString& path : backupsIn(folder))
        if (!isFuture(*timeOfName(QFileInfo(path).fileName()), now))
            real << path;
    for (int i = qMax(keep, 1); i < real.size(); ++i)
        if (QFile::remove(real.at(i)))
            removed << real.at(i);
    return removed;
}

Outcome makeBackup(const QString& databasePath, const BackupSettings& settings,
                   const QDateTime& madeAt, CopyProgress* progress)
{
    Outcome outcome;
    const auto failed = [&](const QString& why) {
        outcome.error = QStringLiteral("The backup was not made.\r\n\r\n") + why;
        return outcome;
    };
    const QDir folder(settings.folder);
    if (!settings.namedFolder)
        QDir().mkpath(settings.folder);
    if (!QFileInfo(settings.folder).isDir())
        return failed(QStringLiteral("The backup folder %1 does not exist or cannot be reached. "
                                     "Check the drive, or [Backup] Folder in Duepost.ini.")
                          .arg(native(settings.folder)));
    removeLeftovers(databasePath, settings.folder);

    // Two backups in the same second get names of their own.
    QString name = fileNameFor(madeAt);
    for (int n = 2; QFileInfo::exists(folder.filePath(name)); ++n)
        name = fileNameFor(madeAt.addSecs(n - 1));
    const QString target = folder.filePath(name);
    // Written under a name no listing takes for a backup, renamed when checked.
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    {
        // The engine writes into an empty file made owner-only first, so no byte of the copy is
        // ever readable by others.
        QFile empty(part);
        if (empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const QString error = copyDatabase(databasePath, part, progress);
    if (!error.isEmpty()) {
        QFile::remove(part);
        return failed(
            QStringLiteral("Copying into %1 failed: %2").arg(native(settings.folder), error));
    }
    if (progress)
        progress->phase = CopyProgress::Checking;
    const QString problem = checkDatabase(part);
    if (!problem.isEmpty()) {
        QFile::remove(part);
        return failed(QStringLiteral("The copy failed its check: ") + problem);
    }
    QFile copy(part);
    if (!copy.rename(target)) {
        const QString why = copy.errorString();
        QFile::remove(part);
        return failed(
            QStringLiteral("The copy could not be named %1: %2").arg(native(target), why));
    }
    outcome.path = target;
    outcome.size = QFileInfo(target).size();
    rotate(settings.folder, settings.keep, madeAt);
    return outcome;
}

}  // namespace backup
