#pragma once

#include <QSqlDatabase>
#include <QString>

// One change of the file: everything written between construction and commit() is stored
// together, or nothing of it when the guard leaves its scope uncommitted (an error thrown, an
// early return). A guard opened inside another one on the same connection becomes a savepoint
// of it, so that a service can be part of a larger change. Begin and commit throw DataError.
class Transaction {
public:
    explicit Transaction(const QSqlDatabase& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    void rollback() noexcept;

    QSqlDatabase db_;
    QString savepoint_;  // empty for the outermost guard
    bool open_ = true;
};
