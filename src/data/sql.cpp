/*
 * Runs statements as prepared queries with positional values. run prepares, binds each value in
 * list order and executes, throwing DataError from the query's last error if either step fails.
 * scalar and changed are built on run. withPlaceholders rewrites the '?' marks found outside
 * quoted text into whatever the caller's function writes.
 */
#include "data/sql.h"

#include <QSqlError>

#include "data/data_error.h"
#include "data/dialect.h"

namespace sql {

QSqlQuery run(const QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    QSqlQuery query(db);
    // Whether results are read forward only is left to the connection's dialect.
    query.setForwardOnly(Dialect::of(db).streamsBesideOthers());
    if (!query.prepare(statement))
        throw DataError::from(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DataError::from(query.lastError());
    return query;
}

QVariant scalar(const QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    QSqlQuery query = run(db, statement, values);
    // A query that yields no row gives an invalid QVariant, not an exception.
    return query.next() ? query.value(0) : QVariant();
}

int changed(const QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    return run(db, statement, values).numRowsAffected();
}

QString withPlaceholders(const QString& statement, const std::function<QString(qsizetype)>& written)
{
    QString text;
    text.reserve(statement.size() + 16);
    qsizetype next = 0;
    QChar quote;
    for (const QChar c : statement) {
        // A doubled quote such as 'it''s' still comes out right: the second quote closes the text
        // and the third opens it again, so a '?' never counts inside.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?') {
            // With written(n) giving "$" and n + 1, the text "a = ? AND b = ?" becomes "a = $1 AND
            // b = $2".
            text += written(next++);
            continue;
        }
        text += c;
    }
    return text;
}

}  // namespace sql
