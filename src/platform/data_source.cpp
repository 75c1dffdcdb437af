#include "platform/data_source.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>
#include <atomic>

#include "data/data_error.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/lost_connection.h"
#include "data/server_link.h"
#include "data/sql.h"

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

// A table's or column's name as the connection's engine takes it.
QString quotedIn(const QSqlDatabase& db, const QString& identifier)
{
    return Dialect::of(db).quotedName(identifier);
}

// Rows read with the count: a screenful and some.
constexpr int FirstRows = 200;
// An idle batch stops after this long, so the window stays quick to answer.
constexpr qint64 BatchMilliseconds = 8;
// A caller that waits for more rows than this hears that it waits.
constexpr int BusyRows = 5000;
// The page cache of a source's connection: the indexes a list of 10,000 students reads.
constexpr int CacheKibibytes = 32 * 1024;

bool prepareAndRun(QSqlQuery& query, const QString& sql, const QVariantList& params)
{
    if (!query.prepare(sql))
        return false;
    for (const QVariant& param : params)
        query.addBindValue(param);
    return query.exec();
}

// The statement with each placeholder replaced by its value, written as the connection's driver
// writes a literal (quotes and backslashes escaped).
QString withValuesWritten(const QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    return sql::withPlaceholders(sql, [&](qsizetype n) {
        if (n >= params.size())
            return QStringLiteral("?");
        QSqlField field(QString(), params.at(n).metaType());
        field.setValue(params.at(n));
        return db.driver()->formatValue(field);
    });
}

// Runs the statement whose rows a list streams. The server's driver streams the rows of a
// statement it is given as text, but fetches every row of a prepared one before the first is
// read: there the values are written into the statement instead of being bound.
bool runStreamed(QSqlQuery& query, const QSqlDatabase& db, const QString& sql,
                 const QVariantList& params)
{
    if (!Dialect::of(db).isServer())
        return prepareAndRun(query, sql, params);
    return query.exec(params.isEmpty() ? sql : withValuesWritten(db, sql, params));
}

const QVariantList NoValues;

}  // namespace

DataSource::DataSource(QObject* parent)
    : QObject(parent), connectionName_(nextConnectionName()), idle_(new QTimer(this))
{
    idle_->setSingleShot(true);
    idle_->setInterval(0);
    connect(idle_, &QTimer::timeout, this, [this] { loadIdleBatch(); });
}

DataSource::~DataSource()
{
    close();
    letGoInBackground(std::move(rows_));
}

bool DataSource::bindDatabase(const QString& path)
{
    close();
    lastError_.clear();
    address_ = path;
    QString error;
    QSqlDatabase db = database::openConnection(path, connectionName_, &error);
    if (!db.isOpen()) {
        lastError_ = error.isEmpty() ? engineText(db.lastError()) : error;
        if (lastError_.isEmpty())
            lastError_ = QStringLiteral("The database file could not be opened: %1").arg(path);
        return false;
    }
    // A list's count and rows read the same indexes on every click; with room for them in
    // this connection's own cache they are read from the file once, not once a click.
    // A server keeps a school's tables in its memory, where an index is read in its order at
    // little more cost than the table end to end. Planned as if read from a disk, a list of
    // some thousands of students would rather be sorted (comparing its case-insensitive texts
    // all the way) than read from the index in the list's order, first rows first.
    QSqlQuery(db).exec(Dialect::of(db).isServer()
                           ? QStringLiteral("SET random_page_cost = 1.1")
                           : QStringLiteral("PRAGMA cache_size = -%1").arg(CacheKibibytes));
    return true;
}

QSqlDatabase DataSource::database() const
{
    return QSqlDatabase::database(connectionName_, false);
}

QSqlDatabase DataSource::liveDatabase()
{
    ServerLink* link = ServerLink::of(address_);
    if (link && !link->isDown() && database::isLost(database())) {
        endLoading(true);
        if (!bindDatabase(address_))
            link->unreachable();
    }
    return database();
}

void DataSource::close()
{
    endLoading(true);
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
    endLoading(true);
    const int oldCurrent = current_;
    // The rows shown before go on a worker thread: a long list takes a while to free.
    letGoInBackground(std::move(rows_));
    rows_ = {};
    fields_.clear();
    fieldIndex_.clear();
    current_ = -1;
    lastError_.clear();

    bool ok = false;
    QSqlDatabase db = liveDatabase();
    const bool staged = !statement_.countSql.isEmpty();
    staged_ = staged;
    sameRow_ = statement_.sameRow;
    expectedRows_ = 0;
    if (!db.isOpen()) {
        lastError_ = QStringLiteral("No database is bound to this data source.");
    } else {
        // The count and the rows are read in one read transaction, so that the rows still to
        // come are the ones counted whatever is written meanwhile.
        const bool inTransaction = staged && db.transaction();
        // The rows stream in as they are read, also from a server, whose driver would drop
        // the rest of a streamed result when another statement ran on the connection: this
        // connection is the list's own, its count runs before the rows, every write finishes
        // the loading first, and a question asked meanwhile goes through another connection.
        pending_ = std::make_unique<QSqlQuery>(db);
        pending_->setForwardOnly(true);
        if (staged) {
            QSqlQuery count(db);
            ok = prepareAndRun(count, statement_.countSql, statement_.countParams) && count.next();
            if (!ok)
                lastError_ = engineText(count.lastError());
            else
                expectedRows_ = count.value(0).toInt();
        }
        if (!staged || ok) {
            ok = runStreamed(*pending_, db, statement_.sql, statement_.params);
            if (!ok)
                lastError_ = engineText(pending_->lastError());
        }
        if (ok) {
            const QSqlRecord record = pending_->record();
            const int fieldCount = record.count();
            fields_.reserve(fieldCount);
            for (int i = 0; i < fieldCount; ++i) {
                fields_.append(record.fieldName(i));
                // The first of two like-named fields wins, as a lookup by name would find it.
                const QString key = record.fieldName(i).toLower();
                if (!fieldIndex_.contains(key))
                    fieldIndex_.insert(key, i);
            }
        }
        if (!ok) {
            pending_.reset();
            if (inTransaction)
                db.rollback();
            expectedRows_ = 0;
        } else if (!staged) {
            while (fetch(1 << 20)) {
            }
        } else if (fetch(FirstRows) && !pending_->lastError().isValid()) {
            idle_->start();
        }
        if (ok && !lastError_.isEmpty())
            ok = false;
        // A list that cannot be read because the server is gone is told once, by the link.
        if (!ok)
            if (ServerLink* link = ServerLink::of(address_))
                link->lostOn(db);
    }
    if (rowCount() > 0)
        current_ = 0;
    emit reloaded();
    if (current_ != oldCurrent)
        emit currentRowChanged(current_);
    return ok;
}

bool DataSource::fetch(int limit)
{
    if (!pending_)
        return false;
    QSqlQuery& query = *pending_;
    const int fieldCount = static_cast<int>(fields_.size());
    for (int fetched = 0; fetched < limit; ++fetched) {
        if (!query.next()) {
            if (query.lastError().isValid())
                lastError_ = engineText(query.lastError());
            endLoading();
            return false;
        }
        QVariantList row;
        row.reserve(fieldCount);
        for (int i = 0; i < fieldCount; ++i)
            row.append(query.value(i));
        if (sameRow_ && !rows_.isEmpty() && sameRow_(rows_.constLast(), row))
            continue;
        rows_.append(std::move(row));
    }
    return true;
}

void DataSource::endLoading(bool givingUp)
{
    if (!pending_)
        return;
    idle_->stop();
    pending_->finish();
    pending_.reset();
    QSqlDatabase db = database();
    if (staged_ && db.isOpen())
        db.commit();
    if (!staged_ || givingUp || expectedRows_ == rows_.size())
        return;
    // The count and the rows disagree (a row the engine could not read, say): the list is
    // the rows, and the grids hear of it once the caller that loaded them is done.
    expectedRows_ = static_cast<int>(rows_.size());
    QMetaObject::invokeMethod(
        this,
        [this] {
            emit aboutToReload();
            emit reloaded();
            if (current_ >= rowCount()) {
                current_ = rowCount() > 0 ? rowCount() - 1 : -1;
                emit currentRowChanged(current_);
            }
        },
        Qt::QueuedConnection);
}

void DataSource::loadThrough(int row) const
{
    auto* self = const_cast<DataSource*>(this);
    if (!pending_ || row < rows_.size())
        return;
    const bool busy = row - rows_.size() > BusyRows && busyNotice_;
    if (busy)
        busyNotice_(true);
    while (row >= self->rows_.size() && self->fetch(1024)) {
    }
    if (busy)
        busyNotice_(false);
}

void DataSource::finishLoading()
{
    if (pending_)
        loadThrough(expectedRows_ + BusyRows);
}

void DataSource::loadIdleBatch()
{
    QElapsedTimer batch;
    batch.start();
    while (pending_ && batch.elapsed() < BatchMilliseconds)
        fetch(64);
    if (pending_)
        idle_->start();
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
    finishLoading();
    setCurrentRow(rowCount() - 1);
}

const QVariantList& DataSource::rowValues(int row) const
{
    if (row < 0 || row >= rowCount())
        return NoValues;
    loadThrough(row);
    return row < rows_.size() ? rows_.at(row) : NoValues;
}

QVariant DataSource::value(int row, int field) const
{
    const QVariantList& values = rowValues(row);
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
    const QVariantList& values = rowValues(current_);
    for (int i = 0; i < fields_.size(); ++i) {
        if (!record.contains(fields_.at(i)))
            record.insert(fields_.at(i), values.at(i));
    }
    return record;
}

int DataSource::findFirstRow(const Predicate& predicate) const
{
    // A search looks at every row, so the list is loaded whole before it starts.
    const_cast<DataSource*>(this)->finishLoading();
    for (int row = 0; row < rowCount(); ++row) {
        if (predicate(*this, row))
            return row;
    }
    return -1;
}

int DataSource::findFirstLoadedRow(const Predicate& predicate) const
{
    for (int row = 0; row < rows_.size(); ++row) {
        if (predicate(*this, row))
            return row;
    }
    return -1;
}

bool DataSource::anyRow(const Statement& statement) const
{
    const auto ask = [&statement](const QSqlDatabase& db) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!prepareAndRun(query, statement.sql, statement.params))
            return true;
        return query.next() || query.lastError().isValid();
    };
    if (!pending_ || Dialect::of(database()).streamsBesideOthers())
        return ask(database());
    database::WorkConnection other(address_);
    return !other.isOpen() || ask(other.db());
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
    // A write on this connection must not land in the read transaction of a load.
    finishLoading();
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
        assignments.append(quotedIn(database(), it.key()) + QStringLiteral("=?"));
        bound.append(it.value());
    }
    bound.append(rowId);
    // A field is written only over the value this list shows: what another window stored
    // meanwhile is not overwritten unseen.
    QString unchanged;
    const Dialect& dialect = Dialect::of(database());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int field = fieldIndex(it.key());
        if (field < 0)
            continue;
        unchanged += QStringLiteral(" AND ") +
                     dialect.sameOrBothNull(quotedIn(database(), it.key()), QStringLiteral("?"));
        bound.append(value(current_, field));
    }
    if (!executeChange(QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?%3")
                           .arg(quotedIn(database(), statement_.table),
                                assignments.join(QLatin1Char(',')), unchanged),
                       bound, true)) {
        if (!unchanged.isEmpty() &&
            lastError_ == QLatin1String("The row is no longer in the file."))
            lastError_ = QStringLiteral(
                "The row was changed or deleted meanwhile; nothing was written. Read it again.");
        return false;
    }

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
    finishLoading();
    lastError_ = checkNames(statement_.table, values.keys());
    if (!lastError_.isEmpty())
        return false;

    QString sql;
    if (values.isEmpty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES")
                  .arg(quotedIn(database(), statement_.table));
    } else {
        QStringList columns;
        QStringList marks;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            columns.append(quotedIn(database(), it.key()));
            marks.append(QStringLiteral("?"));
        }
        sql = QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                  .arg(quotedIn(database(), statement_.table), columns.join(QLatin1Char(',')),
                       marks.join(QLatin1Char(',')));
    }
    return executeChange(sql, values.values(), false);
}

bool DataSource::deleteCurrent()
{
    finishLoading();
    lastError_ = checkNames(statement_.table, {});
    if (!lastError_.isEmpty())
        return false;
    const QVariant rowId = currentRowId(QStringLiteral("delete"));
    if (rowId.isNull())
        return false;
    return executeChange(
        QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quotedIn(database(), statement_.table)),
        {rowId}, true);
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
