/*
 * Makes, lists, prunes and mirrors compressed backups of the data file, with each backup's time
 * kept only in its file name. makeBackup copies the live database into a .part file beside it,
 * then compresses that copy into a .part file in the backup folder while checkDatabase reads the
 * same copy on a second thread. Only after both succeed is the result renamed into place, the
 * folder pruned with rotate, and the backup mirrored with copyElsewhere when a second folder is
 * set. Listing, finding the latest and pruning all parse names through timeOfName, and names more
 * than a day ahead of now count as future and are left alone. A CopyProgress, when given, carries
 * the phase and counts out and a cancel request in.
 */
#include "backup/backup_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <filesystem>
#include <system_error>
#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "backup/backup_check.h"
#include "backup/compression.h"
#include "backup/online_copy.h"
#include "backup/sqlite_file.h"

namespace backup {

namespace {

const QString Group = QStringLiteral("Backup");
// The quoted literal is copied as is, followed by year-month-day-hhmmss with fixed-width fields,
// so names sort in time order.
const QString StemPattern = QStringLiteral("'MainData-'yyyy-MM-dd-HHmmss");
const QString Plain = QStringLiteral(".MDB");
const QString Compressed = QStringLiteral(".MDB.zst");

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Gives fallback when the key is missing, not a number, or below least; for example Keep=0 with
// least 1 gives DefaultKeep, not 0.
int setting(QSettings& ini, const QString& key, int fallback, int least)
{
    bool ok = false;
    const int value = ini.value(key).toInt(&ok);
    return ok && value >= least ? value : fallback;
}

// Replaces to with from in one step, as the file system does it.
QString renameOver(const QString& from, const QString& to)
{
    std::error_code error;
    // std::filesystem::rename replaces an existing target, and with an error_code it reports
    // failure through the code instead of throwing.
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    return error ? QString::fromStdString(error.message()) : QString();
}

// What the list of backups shows of a compressed one, read from the whole copy.
Description describeCopy(const QString& path)
{
    // Counts are read from the uncompressed copy before compression and stored in the compressed
    // file's description; a query that yields no value counts as 0 through toInt.
    Description d;
    SqliteFile file(path, SqliteFile::Mode::ReadOnly);
    d.students = file.scalar(QStringLiteral("SELECT count(*) FROM StudentRecord")).toInt();
    d.bills = file.scalar(QStringLiteral("SELECT count(*) FROM TableOfBill")).toInt();
    d.schemaVersion = file.scalar(QStringLiteral("PRAGMA user_version")).toInt();
    d.size = QFileInfo(path).size();
    return d;
}

}  // namespace

BackupSettings BackupSettings::load(const QString& dataFolder)
{
    BackupSettings settings;
    QSettings ini(QDir(dataFolder).filePath(QStringLiteral("Duepost.ini")), QSettings::IniFormat);
    ini.beginGroup(Group);
    const QString folder = ini.value(QStringLiteral("Folder")).toString().trimmed();
    // A blank Folder means the Backups subfolder of the data folder; relative paths in Folder and
    // CopyTo are resolved against the data folder.
    settings.namedFolder = !folder.isEmpty();
    settings.folder = QDir::cleanPath(
        QDir(dataFolder)
            .absoluteFilePath(settings.namedFolder ? folder : QStringLiteral("Backups")));
    const Keeping defaults;
    // Keep was the only rule once; 0 never meant "none", and the newest is always kept.
    settings.keeping.newest = setting(ini, QStringLiteral("Keep"), DefaultKeep, 1);
    // The daily, weekly and monthly counts may be 0, which turns that rule off.
    settings.keeping.daily = setting(ini, QStringLiteral("KeepDaily"), defaults.daily, 0);
    settings.keeping.weekly = setting(ini, QStringLiteral("KeepWeekly"), defaults.weekly, 0);
    settings.keeping.monthly = setting(ini, QStringLiteral("KeepMonthly"), defaults.monthly, 0);
    const QString copyTo = ini.value(QStringLiteral("CopyTo")).toString().trimmed();
    if (!copyTo.isEmpty())
        settings.copyTo = QDir::cleanPath(QDir(dataFolder).absoluteFilePath(copyTo));
    return settings;
}

QString fileNameFor(const QDateTime& madeAt)
{
    return madeAt.toString(StemPattern) + Compressed;
}

std::optional<QDateTime> timeOfName(const QString& fileName)
{
    // Accepts the compressed name and the plain .MDB one, capturing the stem only. The digits are
    // not range-checked here, so a stem such as month 13 is rejected by the parse below.
    static const QRegularExpression shape(
        QStringLiteral("^(MainData-\\d{4}-\\d{2}-\\d{2}-\\d{6})\\.MDB(\\.zst)?$"));
    const QRegularExpressionMatch match = shape.match(fileName);
    if (!match.hasMatch())
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(match.captured(1), StemPattern);
    if (!time.isValid())
        return std::nullopt;
    return time;
}

QStringList backupsIn(const QString& folder)
{
    QStringList found;
    // Reversed name order puts the newest first. With the same stem the .zst name sorts after the
    // plain one, so it comes first, and wildcard matches that fail timeOfName are dropped.
    const QDir dir(folder);
    // Names sort as times: the newest is last by name.
    const QStringList names =
        dir.entryList({QStringLiteral("MainData-*.MDB"), QStringLiteral("MainData-*.MDB.zst")},
                      QDir::Files, QDir::Name | QDir::Reversed);
    for (const QString& name : names)
        if (timeOfName(name))
            found << dir.filePath(name);
    return found;
}

bool isFuture(const QDateTime& time, const QDateTime& now)
{
    // Only times more than one day after now are future; lastGoodBackup and rotate skip them and
    // futureBackup reports them.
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
    // Only the newest name is tested: if it is not future, no older one can be.
    return isFuture(*newest, now) ? newest : std::nullopt;
}

QStringList removeLeftovers(const QString& databasePath, const QString& backupFolder)
{
    // Matches names ending in .part, and MainData.MDB.restoring or .creating- with one or two
    // numbers, each with an optional journal, WAL or shared-memory suffix. A finished backup ends
    // in .MDB or .MDB.zst and never matches.
    static const QRegularExpression passing(QStringLiteral(
        "^MainData[^/]*\\.part(-journal|-wal|-shm)?$|"
        "^MainData\\.MDB\\.(restoring|creating-\\d+(-\\d+)?)(-journal|-wal|-shm)?$"));
    QStringList removed;
    QStringList folders = {QFileInfo(databasePath).absolutePath()};
    // The backup folder is added only when it differs from the data file's folder, so a shared
    // folder is scanned once.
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

// Given times newest first, keeps the first keeping.newest (at least 1), plus for each rule the
// newest time of each of the first count distinct periods met. For example, take newest 1, daily
// 2, no weekly or monthly, and times Tue 18:00, Tue 09:00, Mon 12:00, Sun 08:00. This keeps Tue
// 18:00 and Mon 12:00.
QList<QDateTime> keptOf(const QList<QDateTime>& newestFirst, const Keeping& keeping)
{
    // One rule of periods: the newest backup of each of the `count` newest periods that have one.
    struct Rule {
        int count;
        qint64 (*period)(const QDateTime&);
        QSet<qint64> seen;
    };
    Rule rules[] = {
        {keeping.daily, [](const QDateTime& t) { return t.date().toJulianDay(); }, {}},
        {keeping.weekly,
         [](const QDateTime& t) {
             int year = 0;
             const int week = t.date().weekNumber(&year);
             // weekNumber gives the ISO week and that week's own year, which can differ from the
             // calendar year near the new year; year*100+week keeps weeks of different years
             // apart.
             return qint64(year) * 100 + week;
         },
         {}},
        {keeping.monthly,
         [](const QDateTime& t) { return qint64(t.date().year()) * 12 + t.date().month(); },
         {}},
    };
    QList<QDateTime> kept;
    for (int i = 0; i < newestFirst.size(); ++i) {
        const QDateTime& time = newestFirst.at(i);
        bool keep = i < qMax(keeping.newest, 1);
        for (Rule& rule : rules) {
            const qint64 period = rule.period(time);
            // Every rule is tried for every time even when keep is already true, so a period taken
            // by one backup is counted by all rules at once.
            if (!rule.seen.contains(period) && rule.seen.size() < rule.count) {
                rule.seen.insert(period);
                keep = true;
            }
        }
        if (keep)
            kept << time;
    }
    return kept;
}

QStringList rotate(const QString& folder, const Keeping& keeping, const QDateTime& now)
{
    QStringList real;
    QList<QDateTime> times;
    for (const QString& path : backupsIn(folder)) {
        const QDateTime time = *timeOfName(QFileInfo(path).fileName());
        // Future files are left out of both lists, so they are neither removed nor counted against
        // the limits.
        if (!isFuture(time, now)) {
            real << path;
            times << time;
        }
    }
    const QList<QDateTime> kept = keptOf(times, keeping);
    QStringList removed;
    // Two files of the same second (a whole copy of old beside a compressed one) share a time:
    // the first, the compressed, is the one kept.
    QSet<QDateTime> keptOnce;
    for (int i = 0; i < real.size(); ++i) {
        // kept holds times, not paths, so keptOnce lets only the first file of a time through.
        // Files that cannot be deleted stay and are not reported.
        if (kept.contains(times.at(i)) && !keptOnce.contains(times.at(i))) {
            keptOnce.insert(times.at(i));
            continue;
        }
        if (QFile::remove(real.at(i)))
            removed << real.at(i);
    }
    return removed;
}

QString copyElsewhere(const QString& backupPath, const QString& folder, QString* error,
                      CopyProgress* progress)
{
    const auto fail = [error](const QString& why) {
        *error = why;
        return QString();
    };
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("The second backup folder %1 does not exist or cannot be "
                                   "reached. Check the drive or the share, or [Backup] CopyTo "
                                   "in Duepost.ini.")
                        .arg(native(folder)));
    // A copy cut off by a quit's end of waiting or a kill is removed here, at the next backup:
    // the start does not wait for a share that may be slow to answer.
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("MainData-*.part")}, QDir::Files))
        if (timeOfName(name.chopped(5)))
            QFile::remove(dir.filePath(name));
    const QString target = dir.filePath(QFileInfo(backupPath).fileName());
    const QString part = target + QStringLiteral(".part");
    QFile source(backupPath);
    QFile copy(part);
    // A leftover part of the same name is removed first, since NewOnly refuses to open an existing
    // file.
    QFile::remove(part);
    QString why;
    if (!source.open(QIODevice::ReadOnly)) {
        why = source.errorString();
    } else if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        why = copy.errorString();
    } else {
        copy.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const qint64 total = source.size();
        qint64 done = 0;
        if (progress) {
            progress->bytesTotal = total;
            progress->bytesDone = 0;
        }
        while (why.isEmpty() && !source.atEnd()) {
            if (progress && progress->cancelled()) {
                why = cancelledText();
                break;
            }
            // Copies in 1 MiB blocks, testing for cancel before each one; a read error or short
            // write sets why and ends the loop.
            const QByteArray block = source.read(1 << 20);
            if (block.isEmpty() && source.error() != QFileDevice::NoError)
                why = source.errorString();
            else if (copy.write(block) != block.size())
                why = copy.errorString();
            done += block.size();
            if (progress)
                progress->bytesDone = done;
        }
        if (why.isEmpty() && !copy.flush())
            why = copy.errorString();
#ifdef Q_OS_UNIX
        // fsync makes the data durable before the rename gives the file its final name; on other
        // systems only the flush is done.
        if (why.isEmpty() && ::fsync(copy.handle()) != 0)
            why = QStringLiteral("the disk did not take the data");
#endif
        copy.close();
        if (why.isEmpty())
            why = renameOver(part, target);
    }
    if (!why.isEmpty()) {
        // Every failure, a cancel included, removes the part, so no partial file is left behind.
        QFile::remove(part);
        return fail(QStringLiteral("The backup could not be copied into the second backup "
                                   "folder %1: %2")
                        .arg(native(folder), why));
    }
    return target;
}

// Gives true at most once per day: it stores today's ISO date under the key when it returns true,
// so asking counts as having said it.
bool sayCopyToProblem(const QString& dataFolder, const QDate& today)
{
    QSettings ini(QDir(dataFolder).filePath(QStringLiteral("Duepost.ini")), QSettings::IniFormat);
    const QString key = Group + QStringLiteral("/CopyToProblemSaid");
    const QString day = today.toString(Qt::ISODate);
    if (ini.value(key).toString() == day)
        return false;
    ini.setValue(key, day);
    return true;
}

Outcome makeBackup(const QString& databasePath, const BackupSettings& settings,
                   const QDateTime& madeAt, CopyProgress* progress)
{
    Outcome outcome;
    // Every failure goes through here; cancelled records whether a cancel had been asked for when
    // the step failed.
    const auto failed = [&](const QString& why) {
        outcome.error = QStringLiteral("The backup was not made.\r\n\r\n") + why;
        outcome.cancelled = progress && progress->cancelled();
        return outcome;
    };
    const QDir folder(settings.folder);
    // Only the default folder is created; a named folder that is missing is reported by the test
    // below, not made.
    if (!settings.namedFolder)
        QDir().mkpath(settings.folder);
    if (!QFileInfo(settings.folder).isDir())
        return failed(QStringLiteral("The backup folder %1 does not exist or cannot be reached. "
                                     "Check the drive, or [Backup] Folder in Duepost.ini.")
                          .arg(native(settings.folder)));
    removeLeftovers(databasePath, settings.folder);

    // Two backups in the same second get names of their own, whole copies of old included.
    QDateTime at = madeAt;
    const auto taken = [&folder](const QDateTime& t) {
        const QString stem = t.toString(StemPattern);
        return QFileInfo::exists(folder.filePath(stem + Plain)) ||
               QFileInfo::exists(folder.filePath(stem + Compressed));
    };
    // Steps forward a second at a time until neither name exists; for example, if the 14:05:09
    // stem is taken, 14:05:10 is tried.
    while (taken(at))
        at = at.addSecs(1);
    const QString target = folder.filePath(fileNameFor(at));
    // Written under a name no listing takes for a backup, renamed when checked.
    const QString part = target + QStringLiteral(".part");
    // The whole copy lies beside the data file, on the disk the data is read from, while it is
    // checked and compressed; then it goes.
    const QString whole = QFileInfo(databasePath)
                              .dir()
                              .filePath(at.toString(StemPattern) + Plain + QStringLiteral(".part"));
    // A stale copy of the same name is removed first, so NewOnly below can make a fresh empty
    // file.
    QFile::remove(whole);
    {
        // The engine writes into an empty file made owner-only first, so no byte of the copy is
        // ever readable by others.
        QFile empty(whole);
        if (empty.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            empty.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    const auto removeWhole = [&whole] {
        for (const QString& suffix :
             {QString(), QStringLiteral("-journal"), QStringLiteral("-wal"), QStringLiteral("-shm")})
            QFile::remove(whole + suffix);
    };
    // On failure the copy and any journal files beside it are removed before returning.
    const QString error = copyDatabase(databasePath, whole, progress);
    if (!error.isEmpty()) {
        removeWhole();
        return failed(QStringLiteral("Copying %1 failed: %2").arg(native(databasePath), error));
    }

    // The check reads the copy on a second thread while this one compresses it: the two take
    // about as long as each other, and the file is in the system's cache for both.
    if (progress)
        progress->phase = CopyProgress::Compressing;
    QString problem;
    std::atomic<bool> compressFailed{false};
    // problem is written only by the checker and read only after join; compressFailed is atomic
    // because both threads use it while they run.
    std::thread checker([&] {
        problem = checkDatabase(whole, [&] {
            return compressFailed || (progress && progress->cancelled());
        });
    });
    // describeCopy reads the copy on this thread while the checker reads it too; both only read.
    const QString compressError = compressFile(whole, part, describeCopy(whole), progress);
    if (progress && compressError.isEmpty())
        progress->phase = CopyProgress::Checking;
    // A copy that cannot be compressed needs no check.
    compressFailed = !compressError.isEmpty();
    checker.join();
    // The whole copy is removed only after join, once neither thread uses it.
    removeWhole();
    // A compression error is reported ahead of the check's result, since the check was stopped and
    // its problem then only says so.
    if (!compressError.isEmpty()) {
        QFile::remove(part);
        return failed(QStringLiteral("Compressing the copy into %1 failed: %2")
                          .arg(native(settings.folder), compressError));
    }
    if (!problem.isEmpty()) {
        QFile::remove(part);
        return failed(QStringLiteral("The copy failed its check: ") + problem);
    }
    if (const QString why = renameOver(part, target); !why.isEmpty()) {
        QFile::remove(part);
        return failed(
            QStringLiteral("The copy could not be named %1: %2").arg(native(target), why));
    }
    outcome.path = target;
    outcome.size = QFileInfo(target).size();
    // Rotating with at as now keeps the new file from counting as future, and as the newest it is
    // always kept. Files rotate cannot remove are not reported.
    rotate(settings.folder, settings.keeping, at);

    if (!settings.copyTo.isEmpty()) {
        if (progress)
            progress->phase = CopyProgress::CopyingElsewhere;
        // A failure here leaves the main backup made: outcome.error stays empty and only
        // copyToError is set, and the second folder is pruned only after a good copy.
        outcome.copyToPath = copyElsewhere(target, settings.copyTo, &outcome.copyToError, progress);
        if (!outcome.copyToPath.isEmpty())
            rotate(settings.copyTo, settings.keeping, at);
    }
    if (progress)
        progress->phase = CopyProgress::Done;
    return outcome;
}

}  // namespace backup
