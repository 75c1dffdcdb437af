#include "platform/data_source.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>

#include "data/data_error.h"
#include "data/database.h"
#include "data/dialect.h"

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("DataSource-%1").arg(++counter);
}

// Table and column names reach the SQL text, so they must be plain identifiers from the
// program's own lists; a value never travels this way.
bool isPlainIdentifier(const QString& name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}

}  // namespace

DataSource::DataSource(QObject* parent) : QObject(parent), connectionName_(nextConnectionName()) {}

DataSource::~DataSource()
{
    close();
}

bool DataSource::bindDatabase(const QString& path)
{
    close();
    lastError_.clear();
    QString error;
    QSqlDatabase db = database::openConnection(path, connectionName_, &error);
    if (!db.isOpen()) {
        lastError_ = error.isEmpty() ? engineText(db.lastError()) : error;
        if (lastError_.isEmpty())
            lastError_ = QStringLiteral("The database file could not be opened: %1").arg(path);
        return false;
    }
    return true;
}

QSqlDatabase DataSource::database() const
{
    return QSqlDatabase::database(connectionName_, false);
}

void DataSource::close()
{
    if (QSqlDatabase::contains(connectionName_))
        database::closeConnection(connectionName_);
}

void DataSource::setRecordSource(const Statement& statement)
{
    statement_ = statement;
}

bool DataSource::refresh()
{
    emit aboutToReload();
    const int oldCurrent = current_;
    rows_.clear();
    fields_.clear();
    fieldIndex_.clear();
    current_ = -1;
    lastError_.clear();

    bool ok = false;
    QSqlDatabase db = database();
    if (!db.isOpen()) {
        lastError_ = QStringLiteral("No database is bound to this data source.");
    } else {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        ok = query.prepare(statement_.sql);
        if (ok) {
            for (const QVariant& param : statement_.params)
                query.addBindValue(param);
            ok = query.exec();
        }
        if (!ok) {
            lastError_ = engineText(query.lastError());
        } else {
            const QSqlRecord record = query.record();
            const int fieldCount = record.count();
            fields_.reserve(fieldCount);
            for (int i = 0; i < fieldCount; ++i) {
                fields_.append(record.fieldName(i));
                // The first of two like-named fields wins, as a lookup by name would find it.
                const QString key = record.fieldName(i).toLower();
                if (!fieldIndex_.contains(key))
                    fieldIndex_.insert(key, i);
            }
            while (query.next()) {
                QVariantList row;
                row.reserve(fieldCount);
                for (int i = 0; i < fieldCount; ++i)
                    row.append(query.value(i));
                rows_.append(std::move(row));
            }
            if (query.lastError().isValid()) {
                lastError_ = engineText(query.lastError());
                ok = false;
            }
        }
    }
    if (!rows_.isEmpty())
        current_ = 0;
    emit reloaded();
    if (current_ != oldCurrent)
        emit currentRowChanged(current_);
    return ok;
}

int DataSource::fieldIndex(const QString& name) const
{
    return fieldIndex_.value(name.toLower(), -1);
}

void DataSource::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount())
        row = -1;
    if (row == current_)
        return;
    current_ = row;
    emit currentRowChanged(current_);
}

void DataSource::moveNext()
{
    if (current_ < 0 || current_ >= rowCount())
        return;
    ++current_;  // one past the last row is the end
    emit currentRowChanged(current_);
}

void DataSource::moveLast()
{
    setCurrentRow(rowCount() - 1);
}

QVariant DataSource::value(int row, int field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const QVariantList& values = rows_.at(row);
    if (field < 0 || field >= values.size())
        return {};
    return values.at(field);
}

QVariant DataSource::value(int row, const QString& field) const
{
    return value(row, fieldIndex(field));
}

QVariant DataSource::value(const QString& field) const
{
    return value(current_, fieldIndex(field));
}

QVariantMap DataSource::currentRecord() const
{
    QVariantMap record;
    if (atEnd())
        return record;
    const QVariantList& values = rows_.at(current_);
    for (int i = 0; i < fields_.size(); ++i) {
        if (!record.contains(fields_.at(i)))
            record.insert(fields_.at(i), values.at(i));
    }
    return record;
}

int DataSource::findFirstRow(const Predicate& predicate) const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (predicate(*this, row))
            return row;
    }
    return -1;
}

bool DataSource::findFirst(const Predicate& predicate)
{
    const int row = findFirstRow(predicate);
    if (row < 0)
        return false;
    setCurrentRow(row);
    return true;
}

namespace {

// Checks the names that a write-back puts into its SQL text; empty when they are fine.
QString checkNames(const QString& table, const QStringList& columns)
{
    if (table.isEmpty())
        return QStringLiteral("The rows of this data source are not updatable.");
    if (!isPlainIdentifier(table))
        return QStringLiteral("Not a plain table name: %1").arg(table);
    for (const QString& column : columns) {
        if (!isPlainIdentifier(column))
            return QStringLiteral("Not a plain column name: %1").arg(column);
    }
    return {};
}

}  // namespace

bool DataSource::writeCurrent(const QVariantMap& values)
{
    lastError_ = checkNames(statement_.table, values.keys());
    if (!lastError_.isEmpty())
        return false;
    if (values.isEmpty() && !atEnd())
        return true;
    const QVariant rowId = currentRowId(QStringLiteral("write"));
    if (rowId.isNull())
        return false;

    QStringList assignments;
    QVariantList bound;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        assignments.append(quoted(it.key()) + QStringLiteral("=?"));
        bound.append(it.value());
    }
    bound.append(rowId);
    if (!executeChange(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                           .arg(quoted(statement_.table), assignments.join(QLatin1Char(','))),
                       bound, true))
        return false;

    QVariantList& row = rows_[current_];
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int field = fieldIndex(it.key());
        if (field >= 0)
            row[field] = it.value();
    }
    emit rowChanged(current_);
    return true;
}

bool DataSource::addRow(const QVariantMap& values)
{
    lastError_ = checkNames(statement_.table, values.keys());
    if (!lastError_.isEmpty())
        return false;

    QString sql;
    if (values.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(statement_.table));
    } else {
        QStringList columns;
        QStringList marks;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            columns.append(quoted(it.key()));
            marks.append(QStringLiteral("?"));
        }
        sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                  .arg(quoted(statement_.table), columns.join(QLatin1Char(',')),
                       marks.join(QLatin1Char(',')));
    }
    return executeChange(sql, values.values(), false);
}

bool DataSource::deleteCurrent()
{
    lastError_ = checkNames(statement_.table, {});
    if (!lastError_.isEmpty())
        return false;
    const QVariant rowId = currentRowId(QStringLiteral("delete"));
    if (rowId.isNull())
        return false;
    return executeChange(
        QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoted(statement_.table)), {rowId},
        true);
}

QVariant DataSource::currentRowId(const QString& action)
{
    if (atEnd()) {
        lastError_ = QStringLiteral("There is no current row to %1.").arg(action);
        return {};
    }
    const QVariant rowId = value(current_, fieldIndex(Dialect::of(database()).rowIdAlias()));
    if (rowId.isNull())
        lastError_ = QStringLiteral("The current row carries no RowId.");
    return rowId;
}

bool DataSource::executeChange(const QString& sql, const QVariantList& values, bool onOneRow)
{
    QSqlQuery query(database());
    if (!query.prepare(sql)) {
        lastError_ = engineText(query.lastError());
        return false;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec()) {
        lastError_ = engineText(query.lastError());
        return false;
    }
    // A row deleted behind our back must not pass for a row written.
    if (onOneRow && query.numRowsAffected() == 0) {
        lastError_ = QStringLiteral("The row is no longer in the file.");
        return false;
    }
    return true;
}
