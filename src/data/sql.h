#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <functional>

// Statements with bound values only: no value is ever spliced into SQL text. Every call throws
// DataError with the engine's text when the engine refuses.
namespace sql {

// Prepares, binds in order and runs; the query is positioned before its first row.
QSqlQuery run(const QSqlDatabase& db, const QString& statement, const QVariantList& values = {});

// The first column of the first row, or a null value when there is no row.
QVariant scalar(const QSqlDatabase& db, const QString& statement, const QVariantList& values = {});

// Rows changed by a statement that changes rows.
int changed(const QSqlDatabase& db, const QString& statement, const QVariantList& values = {});

// The statement with each placeholder outside a quoted text or name replaced by written(n), n
// counting the placeholders from 0: the server's own calls number their placeholders.
QString withPlaceholders(const QString& statement,
                         const std::function<QString(qsizetype)>& written);

}  // namespace sql
