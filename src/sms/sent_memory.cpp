#include "sms/sent_memory.h"

#include <QSqlError>
#include <QSqlQuery>

#include "data/data_error.h"
#include "data/dialect.h"
#include "data/transaction.h"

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
    if (counts_.isEmpty())
        return true;
    try {
        Transaction change(db);
        QSqlQuery query(db);
        if (!query.prepare(QStringLiteral("UPDATE TableOfBill SET SMSCount = ? WHERE %1 = ?")
                               .arg(Dialect::of(db).rowId())))
            throw DataError::from(query.lastError());
        for (auto it = counts_.cbegin(); it != counts_.cend(); ++it) {
            query.addBindValue(it.value());
            query.addBindValue(it.key());
            if (!query.exec())
                throw DataError::from(query.lastError());
        }
        change.commit();
    } catch (const DataError& error) {
        lastError_ = error.text();
        return false;
    }
    counts_.clear();
    lastError_.clear();
    return true;
}

}  // namespace sms
