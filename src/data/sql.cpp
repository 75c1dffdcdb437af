#include "data/sql.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>

#include "data/data_error.h"
#include "data/dialect.h"

namespace sql {

QSqlQuery run(const QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    QSqlQuery query(db);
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
    return query.next() ? query.value(0) : QVariant();
}

int changed(const QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    return run(db, statement, values).numRowsAffected();
}

QString withValuesWritten(const QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    QString text;
    text.reserve(sql.size() + 16 * params.size());
    qsizetype next = 0;
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'?' && next < params.size()) {
            const QVariant& value = params.at(next++);
            QSqlField field(QString(), value.metaType());
            field.setValue(value);
            text += db.driver()->formatValue(field);
            continue;
        }
        text += c;
    }
    return text;
}

}  // namespace sql
