#include "app/instance_lock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSysInfo>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace instance_lock {

namespace {

bool ownedByThisUser(const QFileInfo& file)
{
#ifdef Q_OS_UNIX
    return file.ownerId() == ::getuid();
#else
    Q_UNUSED(file);
    return true;
#endif
}

}  // namespace

Taken take(const QString& dataFolder)
{
    Taken taken;
    const QString lockPath = QDir(dataFolder).filePath(FileName);
    auto lock = std::make_unique<QLockFile>(lockPath);
    lock->setStaleLockTime(0);  // a lock left by a dead process is recognised by its process id
    if (lock->tryLock(0)) {
        taken.lock = std::move(lock);
        return taken;
    }
    if (lock->error() != QLockFile::LockFailedError) {
        taken.unwritableFolder = true;
        taken.refusal = QStringLiteral(
                            "The lock file %1 cannot be made: the data folder is not "
                            "writable.")
                            .arg(QDir::toNativeSeparators(lockPath));
        return taken;
    }
    // A program killed between creating the lock file and writing its process id into it
    // leaves a file that names no process, which would keep every later start out for good.
    // Past a moment's grace (another copy may be writing it right now) such a file is stale.
    qint64 pid = 0;
    QString host;
    QString application;
    const QFileInfo file(lockPath);
    const bool namesNoProcess = !lock->getLockInfo(&pid, &host, &application);
    if (namesNoProcess && file.lastModified().secsTo(QDateTime::currentDateTime()) >= 2 &&
        lock->removeStaleLockFile() && lock->tryLock(0)) {
        taken.lock = std::move(lock);
        return taken;
    }
    if (namesNoProcess || (host == QSysInfo::machineHostName() && ownedByThisUser(file)))
        return taken;
    taken.refusal = QStringLiteral(
                        "Duepost is open on this data folder by another user or on "
                        "another computer (%1, process %2):\r\n\r\n%3\r\n\r\n"
                        "Close it there first.")
                        .arg(host, QString::number(pid), QDir::toNativeSeparators(dataFolder));
    return taken;
}

}  // namespace instance_lock
