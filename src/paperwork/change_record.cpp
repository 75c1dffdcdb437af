/*
 * Reads the database's record of changes and shapes it for people. rows builds a SELECT from the
 * filter with bound values, newest first, and turns each row's OldValues and NewValues JSON into
 * before and after texts per column. changeSheet lays those entries out as the export's table, and
 * cashiers lists every distinct ChangedBy.
 */
#include "paperwork/change_record.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include "data/change_record_schema.h"
#include "data/data_error.h"
#include "data/sql.h"
#include "platform/formats.h"
#include "platform/money.h"

namespace paperwork {

namespace {

bool isMoney(const QString& column)
{
    // The columns whose numbers are shown as money amounts. Every other number is printed plainly.
    static const QSet<QString> money = {
        QStringLiteral("AmountFee"),  QStringLiteral("BalanceBill"), QStringLiteral("CurrentBill"),
        QStringLiteral("PaidAmount"), QStringLiteral("PaidBefore"),  QStringLiteral("PaidAfter"),
        QStringLiteral("Received"),   QStringLiteral("BillBalance"), QStringLiteral("PeriodBalance"),
    };
    return money.contains(column);
}

QString valueText(const QString& column, const QJsonValue& value)
{
    // A missing key gives an empty text, which is how a new row's before and a deleted row's after
    // come out empty.
    if (value.isNull() || value.isUndefined())
        return {};
    if (value.isDouble())
        return isMoney(column) ? Money::fromAmount(value.toDouble()).format()
                               : QString::number(value.toDouble(), 'g', 17);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // A string is shown as it is. An array or an object gives an empty text.
    return value.toString();
}

QJsonObject objectOf(const QVariant& stored)
{
    // A null or unreadable stored value parses to an empty object, which gives the entry no
    // columns.
    return QJsonDocument::fromJson(stored.toString().toUtf8()).object();
}

// The columns of the row's old and new values, in the order the old values (or the new, for
// a new row) name them.
QVector<ColumnChange> columnsOf(const QJsonObject& before, const QJsonObject& after)
{
    QVector<ColumnChange> columns;
    // Keys are taken from before first, then the ones only after has: before {a, b} and after {b,
    // c} give a, b, c.
    QStringList keys = before.keys();
    for (const QString& key : after.keys())
        if (!keys.contains(key))
            keys << key;
    for (const QString& key : keys) {
        // The stored key is mapped to a column name before valueText runs, so the money check sees
        // the mapped name.
        const QString column = change_record_schema::columnName(key);
        columns.append({column, valueText(column, before.value(key)),
                        valueText(column, after.value(key))});
    }
    return columns;
}

}  // namespace

QString ChangeEntry::tableText() const
{
    // Names are compared without regard to case. A table that matches none of the three is shown
    // as stored.
    if (table.compare(QStringLiteral("StudentRecord"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Student");
    if (table.compare(QStringLiteral("TableOfBill"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Bill");
    if (table.compare(QStringLiteral("PaymentJournal"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Payment");
    return table;
}

QString ChangeEntry::actionText() const
{
    if (action == QLatin1String("insert"))
        return QStringLiteral("Added");
    if (action == QLatin1String("delete"))
        return QStringLiteral("Deleted");
    // Any action other than insert or delete, update included, reads as Changed.
    return QStringLiteral("Changed");
}

QString ChangeEntry::changesText() const
{
    QStringList parts;
    for (const ColumnChange& c : columns) {
        // An update shows "column: before -> after". An insert shows the new value. A delete, or
        // any other action, shows the old value.
        if (action == QLatin1String("update"))
            parts << QStringLiteral("%1: %2 -> %3").arg(c.column, c.before, c.after);
        else
            parts << QStringLiteral("%1: %2").arg(
                c.column, action == QLatin1String("insert") ? c.after : c.before);
    }
    return parts.join(QStringLiteral("; "));
}

ChangeRecord::ChangeRecord(const QSqlDatabase& db) : db_(db) {}

QVector<ChangeEntry> ChangeRecord::rows(const ChangeFilter& filter)
{
    QStringList where;
    QVariantList values;
    // The day is a half-open range, from the day's stored form up to the next day's, excluding the
    // next day, so a change stamped exactly at the following midnight is left out.
    if (filter.day.isValid()) {
        where << QStringLiteral("ChangedAt >= ? AND ChangedAt < ?");
        values << formats::toStorage(filter.day) << formats::toStorage(filter.day.addDays(1));
    }
    // An ID of blanks alone means no filter. Otherwise the trimmed ID is matched.
    if (!filter.idNo.trimmed().isEmpty()) {
        where << QStringLiteral("IDNo = ?");
        values << filter.idNo.trimmed();
    }
    if (!filter.cashier.isEmpty()) {
        where << QStringLiteral("ChangedBy = ?");
        values << filter.cashier;
    }
    QString statement = QStringLiteral(
        "SELECT ChangeNo, ChangedAt, ChangedBy, TableName, RowNo, IDNo, Action, OldValues, "
        "NewValues FROM ChangeRecord");
    if (!where.isEmpty())
        statement += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    statement += QStringLiteral(" ORDER BY ChangeNo DESC");
    // A limit of 0 or less means no LIMIT clause at all.
    if (filter.limit > 0) {
        statement += QStringLiteral(" LIMIT ?");
        values << filter.limit;
    }
    QSqlQuery query = sql::run(db_, statement, values);
    QVector<ChangeEntry> rows;
    while (query.next()) {
        ChangeEntry e;
        e.changeNo = query.value(0).toLongLong();
        // A timestamp that cannot be read becomes an invalid QDateTime instead of failing the
        // whole read.
        e.changedAt = formats::fromStorage(query.value(1)).value_or(QDateTime());
        e.changedBy = query.value(2).toString();
        e.table = query.value(3).toString();
        e.rowNo = query.value(4).toLongLong();
        e.idNo = query.value(5).toString();
        e.action = query.value(6).toString();
        e.columns = columnsOf(objectOf(query.value(7)), objectOf(query.value(8)));
        rows.append(e);
    }
    // next() also returns false on an error, so the last error is what tells a failure apart from
    // the end of the rows.
    if (query.lastError().isValid())
        throw DataError::from(query.lastError());
    return rows;
}

QStringList ChangeRecord::cashiers()
{
    QStringList names;
    QSqlQuery query = sql::run(
        db_, QStringLiteral("SELECT DISTINCT ChangedBy FROM ChangeRecord ORDER BY ChangedBy"));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

Sheet changeSheet(const QVector<ChangeEntry>& rows)
{
    Sheet sheet{QStringLiteral("Record of Changes"),
                {QStringLiteral("Change"), QStringLiteral("Date and time"),
                 QStringLiteral("Changed by"), QStringLiteral("Of"), QStringLiteral("Row"),
                 QStringLiteral("Student No."), QStringLiteral("What"),
                 QStringLiteral("Changes")},
                {}};
    for (const ChangeEntry& e : rows)
        sheet.rows << QList<Sheet::Cell>{e.changeNo,   e.changedAt,    e.changedBy,
                                         e.tableText(), e.rowNo,       e.idNo,
                                         e.actionText(), e.changesText()};
    return sheet;
}

}  // namespace paperwork
