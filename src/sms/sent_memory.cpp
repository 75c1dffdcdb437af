#include "sms/sent_memory.h"

#include "data/data_error.h"
#include "sms/reminder_service.h"

namespace sms {

int SentMemory::countOf(qint64 rowId, int storedCount) const
{
    return counts_.value(rowId, storedCount);
}

void SentMemory::remember(qint64 rowId, int count)
{
    counts_.insert(rowId, count);
}

void SentMemory::forget(qint64 rowId)
{
    counts_.remove(rowId);
}

bool SentMemory::store(const QSqlDatabase& db)
{
    if (isEmpty())
        return true;
    try {
        ReminderService(db).storeCounts(counts_, logs_);
    } catch (const DataError& error) {
        lastError_ = error.text();
        return false;
    }
    counts_.clear();
    logs_.clear();
    lastError_.clear();
    return true;
}

}  // namespace sms
