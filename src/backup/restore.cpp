/*
 * Restores a backup over the data file in steps that leave the file in use untouched until the
 * final rename. The backup is decompressed or copied to a .restoring file beside the data file and
 * checked. The live file's log is checkpointed empty, reminders sent since the backup are carried
 * into the incoming copy, and the live file is kept aside under a before-restore name. Only then
 * does the incoming file replace it. Each failure removes what that attempt wrote and reports that
 * the data in use is unchanged.
 */
#include "backup/restore.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

#include "backup/backup_check.h"
#include "backup/backup_service.h"
#include "backup/compression.h"
#include "backup/reminder_facts.h"
#include "data/data_error.h"

namespace backup {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Qt registers connections by name in one process-wide table; the atomic counter gives each call
// its own name, so concurrent firstRow calls on different threads never share a connection.
QString newConnectionName()
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("duepost-restore-%1").arg(++counter);
}

// Runs statements on a connection of its own; gives the first result row's values, or the
// engine's error through error.
QVariantList firstRow(const QString& path, const QString& mode, const QStringList& statements,
                      QString* error)
{
    // The row is cleared before each statement that succeeds, so the result is the first row of
    // the last statement run; when a statement fails the loop stops and error is set.
    QVariantList row;
    const QString name = newConnectionName();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        // Opening through a file URI lets mode=ro or mode=rw reach the engine.
        QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=") + mode);
        db.setDatabaseName(url.toString(QUrl::FullyEncoded));
        // A statement waits up to 5000 ms for another connection's locks before it fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            *error = engineText(db.lastError());
        } else {
            QSqlQuery query(db);
            for (const QString& statement : statements) {
                if (!query.exec(statement)) {
                    *error = engineText(query.lastError());
                    break;
                }
                row.clear();
                if (query.next())
                    for (int i = 0; i < query.record().count(); ++i)
                        row << query.value(i);
            }
            // Finished and closed inside the block so the QSqlDatabase copy is gone before
            // removeDatabase drops the connection by name.
            query.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return row;
}

// Copies a file and flushes it to the disk before it counts as written.
QString copyFlushed(const QString& from, const QString& to, CopyProgress* progress = nullptr)
{
    // A leftover at to is removed so that NewOnly can create the file.
    QFile::remove(to);
    QFile source(from);
    QFile target(to);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    if (!target.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return target.errorString();
    // The data of guardians: for the owner's eyes only, from the first byte.
    target.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (progress) {
        progress->bytesTotal = source.size();
        progress->bytesDone = 0;
    }
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        // An empty block without an error is the end of the file; with an error, the copy stops.
        if (block.isEmpty() && source.error() != QFileDevice::NoError)
            return source.errorString();
        if (target.write(block) != block.size())
            return target.errorString();
        if (progress)
            progress->bytesDone += block.size();
    }
    if (!target.flush())
        return target.errorString();
        // flush empties Qt's buffer only; the data is on the disk when the system says so.
#ifdef Q_OS_UNIX
    if (::fsync(target.handle()) != 0)
        return QStringLiteral("the disk did not take the data");
#endif
    target.close();
    return {};
}

// Gives the file a second name (a hard link): the file in use is kept aside without a copy.
bool secondName(const QString& existing, const QString& name)
{
#ifdef Q_OS_UNIX
    // Fails when the name exists or the file system has no hard links; the caller then writes a
    // copy instead.
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(name).constData()) ==
           0;
#else
    Q_UNUSED(existing);
    Q_UNUSED(name);
    return false;
#endif
}

// Replaces to with from in one step, as the file system does it.
QString replaceWith(const QString& from, const QString& to)
{
    // rename replaces an existing target; the UTF-16 path carries names outside Latin-1.
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(from.toStdU16String()),
                            std::filesystem::path(to.toStdU16String()), error);
    return error ? QString::fromStdString(error.message()) : QString();
}

}  // namespace

// Gives one entry per backup in backupsIn's order. Counts come from a compressed file's
// description, or from a read-only count of StudentRecord and TableOfBill for an uncompressed
// copy. When that fails, the counts keep BackupInfo's starting values, but the entry still
// appears.
QVector<BackupInfo> listBackups(const QString& folder)
{
    QVector<BackupInfo> list;
    for (const QString& path : backupsIn(folder)) {
        BackupInfo info;
        info.path = path;
        // A name timeOfName does not accept gives an invalid QDateTime.
        info.madeAt = timeOfName(QFileInfo(path).fileName()).value_or(QDateTime());
        info.size = QFileInfo(path).size();
        if (isCompressed(path)) {
            // Its description tells; the contents are checked when it is restored.
            if (const std::optional<Description> d = descriptionOf(path)) {
                info.students = d->students;
                info.bills = d->bills;
            }
            list.append(info);
            continue;
        }
        QString error;
        const QVariantList counts =
            firstRow(path, QStringLiteral("ro"),
                     {QStringLiteral("SELECT (SELECT count(*) FROM StudentRecord), "
                                     "(SELECT count(*) FROM TableOfBill)")},
                     &error);
        if (error.isEmpty() && counts.size() == 2) {
            info.students = counts.at(0).toInt();
            info.bills = counts.at(1).toInt();
        }
        list.append(info);
    }
    return list;
}

// The name carries milliseconds; when that name or its .part already exists, -2, -3 and so on are
// added to the stem until both are free.
QString asideNameFor(const QString& databasePath, const QDateTime& now)
{
    const QDir dir = QFileInfo(databasePath).dir();
    const QString stem =
        now.toString(QStringLiteral("'MainData-before-restore-'yyyy-MM-dd-HHmmss-zzz"));
    QString name = stem + QStringLiteral(".MDB");
    for (int n = 2; QFileInfo::exists(dir.filePath(name)) ||
                    QFileInfo::exists(dir.filePath(name + QStringLiteral(".part")));
         ++n)
        name = stem + QStringLiteral("-%1.MDB").arg(n);
    return dir.filePath(name);
}

RestoreOutcome restoreBackup(const QString& databasePath, const QString& backupPath,
                             const QDateTime& now, CopyProgress* progress)
{
    RestoreOutcome outcome;
    // Every failure starts with the same sentence, because no step before the final rename writes
    // the file in use.
    const auto failed = [&](const QString& why) {
        outcome.error = QStringLiteral(
                            "The backup was not restored; the data in use is "
                            "unchanged.\r\n\r\n") +
                        why;
        return outcome;
    };
    // Clears what a killed earlier run left beside the database file before this run writes its
    // own .restoring file; no backup folder is given.
    removeLeftovers(databasePath, QString());
    // The backup's own shape is checked before anything is copied.
    if (const QString shape = checkBackupFile(backupPath); !shape.isEmpty())
        return failed(shape);

    const QString wal = databasePath + QStringLiteral("-wal");
    const QString shm = databasePath + QStringLiteral("-shm");
    const QString incoming = databasePath + QStringLiteral(".restoring");

    // The backup's copy is made whole and checked beside the file before anything else moves.
    const bool compressed = isCompressed(backupPath);
    // The Decompressing phase also covers the plain copy of an uncompressed backup.
    if (progress)
        progress->phase = CopyProgress::Decompressing;
    QString error = compressed ? decompressFile(backupPath, incoming, progress)
                               : copyFlushed(backupPath, incoming, progress);
    if (!error.isEmpty()) {
        QFile::remove(incoming);
        return failed(QStringLiteral("The backup %1 cannot be %2 beside %3: %4")
                          .arg(native(backupPath),
                               compressed ? QStringLiteral("decompressed")
                                          : QStringLiteral("copied"),
                               native(databasePath), error));
    }
    if (progress)
        progress->phase = CopyProgress::Checking;
    // The whole incoming copy must pass the check while the file in use is still untouched.
    if (const QString copied = checkDatabase(incoming); !copied.isEmpty()) {
        QFile::remove(incoming);
        return failed(copied);
    }

    // The file in use gets everything its log holds, so that the file alone is the whole of
    // it; the log is then empty and may go.
    if (QFileInfo::exists(databasePath)) {
        QString checkpointError;
        // A TRUNCATE checkpoint moves the whole log into the file and cuts the log to zero bytes;
        // the first value of its row is nonzero when the checkpoint could not get its locks.
        const QVariantList result =
            firstRow(databasePath, QStringLiteral("rw"),
                     {QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")}, &checkpointError);
        // A log that still holds bytes means another connection is writing; the restore stops
        // rather than drop what the log holds.
        const bool logEmpty = !QFileInfo::exists(wal) || QFileInfo(wal).size() == 0;
        if (!checkpointError.isEmpty() || !logEmpty ||
            (!result.isEmpty() && result.at(0).toInt() != 0)) {
            QFile::remove(incoming);
            return failed(QStringLiteral("The database file %1 is in use or cannot be read: %2")
                              .arg(native(databasePath), checkpointError.isEmpty()
                                                             ? QStringLiteral("busy")
                                                             : checkpointError));
        }
        // No connection is open on the .restoring file at this point, as carryReminders requires.
        const CarriedReminders carried = carryReminders(databasePath, incoming);
        if (!carried.error.isEmpty()) {
            QFile::remove(incoming);
            return failed(QStringLiteral("The reminders sent since the backup was made cannot be "
                                         "carried into it, so they would go out again: %1")
                              .arg(carried.error));
        }
        // Counts bills whose reminder count was raised, not log rows carried.
        outcome.remindersKept = carried.bills;
        // Kept aside whole: a second name for the same file, made in one step, where the file
        // system has them; else a copy written under a passing name, named when complete.
        outcome.asidePath = asideNameFor(databasePath, now);
        const QString asidePart = outcome.asidePath + QStringLiteral(".part");
        error.clear();
        // With a hard link, the aside name and the live name point to one file; the rename of
        // incoming later moves only the live name, so the aside keeps the old data.
        if (!secondName(databasePath, outcome.asidePath)) {
            error = copyFlushed(databasePath, asidePart);
            if (error.isEmpty())
                error = replaceWith(asidePart, outcome.asidePath);
        }
        if (!error.isEmpty()) {
            QFile::remove(asidePart);
            QFile::remove(incoming);
            return failed(QStringLiteral("The file in use cannot be kept aside as %1: %2")
                              .arg(native(outcome.asidePath), error));
        }
    }

    // An empty log and its index belong to the old file; the new one starts without them.
    QFile::remove(wal);
    QFile::remove(shm);
    // The one step that changes the data in use: a single rename of the checked copy over it.
    error = replaceWith(incoming, databasePath);
    if (!error.isEmpty()) {
        QFile::remove(incoming);
        return failed(QStringLiteral("The backup cannot take the place of %1: %2")
                          .arg(native(databasePath), error));
    }
    return outcome;
}

}  // namespace backup

namespace backup {

// Paragraphs are separated by CRLF; restoreFromCommandLine turns them into plain newlines.
QString restoredText(const RestoreOutcome& outcome)
{
    QString text = QStringLiteral("The backup was restored.");
    if (outcome.remindersKept > 0)
        text += QStringLiteral(
                    " The reminders sent since it was made (on %1 bills) stay marked as "
                    "sent, so none of them goes out again.")
                    .arg(outcome.remindersKept);
    if (!outcome.asidePath.isEmpty())
        text += QStringLiteral("\r\n\r\nThe data that was in use is kept as:\r\n") +
                native(outcome.asidePath);
    return text;
}

// Returns 0 on success and 1 on failure, with message always ending in a newline.
int restoreFromCommandLine(const QString& databasePath, const QString& backupFile,
                           const QDateTime& now, QString* message)
{
    // Made absolute so the message names the full path, and a relative argument is resolved
    // against the current directory.
    const QString source = QFileInfo(backupFile).absoluteFilePath();
    const RestoreOutcome outcome = restoreBackup(databasePath, source, now);
    if (!outcome.error.isEmpty()) {
        *message = outcome.error;
    } else {
        *message =
            QStringLiteral("Restored %1 as %2.\n").arg(native(source), native(databasePath)) +
            restoredText(outcome);
    }
    message->replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    *message += QLatin1Char('\n');
    return outcome.error.isEmpty() ? 0 : 1;
}

}  // namespace backup
