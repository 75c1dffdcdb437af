#include "sms/sent_memory.h"

#include <QMutexLocker>
#include <mutex>

#include "sms/reminder_service.h"

namespace sms {

bool SentMemory::isEmpty() const
{
    const QMutexLocker lock(&mutex_);
    return counts_.isEmpty() && logs_.isEmpty();
}

qsizetype SentMemory::size() const
{
    const QMutexLocker lock(&mutex_);
    return counts_.size();
}

int SentMemory::countOf(qint64 rowId, int storedCount) const
{
    const QMutexLocker lock(&mutex_);
    return counts_.value(rowId, storedCount);
}

void SentMemory::remember(qint64 rowId, int count)
{
    const QMutexLocker lock(&mutex_);
    counts_.insert(rowId, count);
}

void SentMemory::rememberLog(const LogEntry& entry)
{
    const QMutexLocker lock(&mutex_);
    logs_.append(entry);
}

void SentMemory::forget(qint64 rowId)
{
    const QMutexLocker lock(&mutex_);
    counts_.remove(rowId);
}

bool SentMemory::store(const QSqlDatabase& db)
{
    const std::unique_lock<QMutex> storing(storing_, std::try_to_lock);
    if (!storing.owns_lock())
        return false;
    QHash<qint64, int> counts;
    QVector<LogEntry> logs;
    {
        const QMutexLocker lock(&mutex_);
        if (counts_.isEmpty() && logs_.isEmpty())
            return true;
        counts = counts_;
        logs = logs_;
    }
    // Written outside the lock: the file may keep the writer waiting, and the other sender
    // must not wait with it. A refusal leaves everything remembered and reaches the caller.
    ReminderService(db).storeCounts(counts, logs);
    const QMutexLocker lock(&mutex_);
    // What was remembered meanwhile stays for the next time.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (counts_.value(it.key(), -1) == it.value())
            counts_.remove(it.key());
    }
    logs_.remove(0, logs.size());
    return counts_.isEmpty() && logs_.isEmpty();
}

}  // namespace sms
