/*
 * Nests guards on each connection. A thread-local table counts the open guards under each
 * connection name. The first guard begins a real transaction, and every guard inside it opens a
 * numbered savepoint. Commit and rollback each lower the count, and the entry is dropped at zero.
 * Guards must be closed innermost first, which scoped use gives.
 */
#include "data/transaction.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include "data/data_error.h"

namespace {

// Open guards per connection. A connection belongs to the thread that opened it, and so do its
// guards.
QHash<QString, int>& depths()
{
    static thread_local QHash<QString, int> open;
    return open;
}

void runOrThrow(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw DataError::from(query.lastError());
}

}  // namespace

Transaction::Transaction(const QSqlDatabase& db) : db_(db)
{
    // operator[] adds a count of 0 the first time a connection name is seen.
    int& depth = depths()[db_.connectionName()];
    if (depth == 0) {
        if (!db_.transaction())
            throw DataError::from(db_.lastError());
    } else {
        // The depth before counting this guard names the savepoint: the second guard on a
        // connection makes change_1.
        savepoint_ = QStringLiteral("change_%1").arg(depth);
        runOrThrow(db_, QStringLiteral("SAVEPOINT ") + savepoint_);
    }
    ++depth;
}

Transaction::~Transaction()
{
    if (open_)
        rollback();
}

void Transaction::commit()
{
    if (!open_)
        return;
    if (savepoint_.isEmpty()) {
        if (!db_.commit()) {
            // The error is taken before rollback() runs, because the rollback may replace
            // lastError. rollback() also lowers the depth, so the decrement below must be skipped
            // by the throw.
            const DataError error = DataError::from(db_.lastError());
            rollback();
            throw error;
        }
    } else {
        // If RELEASE throws, open_ stays true and the destructor rolls back to the savepoint.
        runOrThrow(db_, QStringLiteral("RELEASE ") + savepoint_);
    }
    open_ = false;
    --depths()[db_.connectionName()];
}

void Transaction::rollback() noexcept
{
    open_ = false;
    if (savepoint_.isEmpty()) {
        db_.rollback();
    } else {
        QSqlQuery query(db_);
        query.exec(QStringLiteral("ROLLBACK TO ") + savepoint_);
        // Rolling back to a savepoint keeps it, so it is released afterwards. Failures are ignored
        // because this method must not throw.
        query.exec(QStringLiteral("RELEASE ") + savepoint_);
    }
    const QString name = db_.connectionName();
    if (--depths()[name] <= 0)
        depths().remove(name);
}
