#pragma once

#include <QSqlDatabase>
#include <QString>

// Fixtures that say a thing differently on each engine, for the tests that run on both.
namespace engine_fixtures {

// Makes the database refuse a write, as a full disk or a broken file would: head is a trigger's
// head in the file's words, "BEFORE UPDATE OF SMSCount ON TableOfBill WHEN old.rowid = 5"
// (the condition may name old and new and hold a subquery). The refusal carries message.
void refuseWrites(const QSqlDatabase& db, const QString& name, const QString& head,
                  const QString& message);

// Takes a refusal away again.
void allowWrites(const QSqlDatabase& db, const QString& name);

// The statement that makes a connection give up on a write another connection holds back
// after the given time, rather than waiting.
QString lockWait(int milliseconds);

// Begins a transaction on the connection that holds back every other connection's writes
// (reads go on) until it is rolled back. Gives false, with a warning, when it cannot.
bool holdWrites(const QSqlDatabase& db);

// The values of a column in insertion order, joined by commas (null for no rows).
QString joined(const QSqlDatabase& db, const QString& column, const QString& table);

// Runs an insert and gives the new row's identity.
qint64 insertedRow(const QSqlDatabase& db, const QString& insert, const QVariantList& values);

// Runs a statement of the test's own; when the engine refuses it, says which and why.
bool exec(const QSqlDatabase& db, const QString& statement);

}  // namespace engine_fixtures
