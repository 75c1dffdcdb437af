#pragma once

#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include "sms/reminder_log.h"

namespace sms {

// Reminders the gateway accepted whose count the file would not take yet (the file locked by
// another writer, the disk full). Both senders share it, the automatic one from its own thread:
// a bill in it counts as sent, so its reminder is never posted again, and its count is written
// as soon as the file takes it. It is kept in memory only.
class SentMemory {
public:
    bool isEmpty() const;
    qsizetype size() const;

    // The count the bill carries by what was sent: the one remembered for it, else the stored one.
    int countOf(qint64 rowId, int storedCount) const;
    // The bill's reminder was accepted and its count should now be this.
    void remember(qint64 rowId, int count);
    // A log row the file would not take; it goes in with the counts.
    void rememberLog(const LogEntry& entry);
    // The bill's count is in the file.
    void forget(qint64 rowId);

    // Writes every remembered count on the connection, all of them or none. True when nothing
    // is left to store; false while the other sender is storing them (at once) or when more
    // were remembered meanwhile. Throws DataError when the file refuses them: everything then
    // stays remembered. A bill deleted in the meantime needs no count and is forgotten.
    bool store(const QSqlDatabase& db);

private:
    mutable QMutex mutex_;
    QMutex storing_;  // one store at a time, so that no row is written twice
    QHash<qint64, int> counts_;
    QVector<LogEntry> logs_;
};

}  // namespace sms
