/*
 * Picks, at construction, one of two row sources by the driver's own handle: a prepared file
 * statement stepped as it is read, or a server query read in single-row mode. BulkRows passes each
 * call on to that source, and text() adds the null and empty cases on top of bytes(). Both sources
 * send values apart from the statement and throw DataError when the engine refuses. A ServerSource
 * keeps its connection busy from construction until the last result is taken or it is destroyed.
 */
#include "data/bulk_rows.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlError>
#include <vector>

#include "data/data_error.h"
#include "data/server_handle.h"
#include "data/sql.h"

// next() must return true before any column is read, and each column read describes the current
// row only.
class BulkRows::Source {
public:
    virtual ~Source() = default;
    virtual bool next() = 0;
    virtual bool isNull(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual QByteArrayView bytes(int column) const = 0;
};

namespace {

// The file's connection as the engine knows it, or null for any other driver.
sqlite3* fileHandle(const QSqlDatabase& db)
{
    // Any other driver gives a handle of another type name, so this yields null and BulkRows tries
    // the server next.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(handle.constData());
}

class FileSource final : public BulkRows::Source {
public:
    FileSource(sqlite3* db, const QString& statement, const QVariantList& values) : db_(db)
    {
        const QByteArray sql = statement.toUtf8();
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &statement_, nullptr) !=
            SQLITE_OK)
            refused();
        // The engine numbers parameters from 1, so value 0 binds to the first placeholder.
        for (int i = 0; i < values.size(); ++i)
            bind(i + 1, values[i]);
    }

    ~FileSource() override { sqlite3_finalize(statement_); }

    bool next() override
    {
        switch (sqlite3_step(statement_)) {
            case SQLITE_ROW:
                return true;
            case SQLITE_DONE:
                return false;
            default:
                refused();
        }
    }

    bool isNull(int column) const override
    {
        return sqlite3_column_type(statement_, column) == SQLITE_NULL;
    }

    qint64 integer(int column) const override { return sqlite3_column_int64(statement_, column); }

    QByteArrayView bytes(int column) const override
    {
        // Asked for as text, so that a number stored in a text column reads as its digits.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // The byte count is asked for after the text, so it measures the UTF-8 form just made; the
        // view lasts only until the next step.
        return {data, sqlite3_column_bytes(statement_, column)};
    }

private:
    void bind(int at, const QVariant& value)
    {
        int done = SQLITE_OK;
        // Integers and booleans bind as 64-bit integers and doubles as reals; anything else binds
        // as its string's UTF-8 text, which the engine copies because the buffer ends with this
        // call.
        if (value.isNull()) {
            done = sqlite3_bind_null(statement_, at);
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                   value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Bool) {
            done = sqlite3_bind_int64(statement_, at, value.toLongLong());
        } else if (value.typeId() == QMetaType::Double) {
            done = sqlite3_bind_double(statement_, at, value.toDouble());
        } else {
            const QByteArray utf8 = value.toString().toUtf8();
            done = sqlite3_bind_text(statement_, at, utf8.constData(), int(utf8.size()),
                                     SQLITE_TRANSIENT);
        }
        if (done != SQLITE_OK)
            refused();
    }

    [[noreturn]] void refused() const { throw DataError(QString::fromUtf8(sqlite3_errmsg(db_))); }

    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
};

// The rows one at a time as the server sends them, read while it still finds the next ones.
// The values are sent apart from the statement, as text.
class ServerSource final : public BulkRows::Source {
public:
    ServerSource(PGconn* db, const QString& statement, const QVariantList& values) : db_(db)
    {
        // The lambda turns placeholder index n into $(n+1), so index 0 becomes $1.
        const QByteArray sql = sql::withPlaceholders(statement, [](qsizetype n) {
                                   return QStringLiteral("$%1").arg(n + 1);
                               }).toUtf8();
        // texts owns the UTF-8 copies; reserving its full size keeps earlier elements in place, so
        // the pointers in given stay valid until the send.
        std::vector<QByteArray> texts;
        texts.reserve(size_t(values.size()));
        std::vector<const char*> given;
        for (const QVariant& value : values) {
            // A null pointer is the server's SQL NULL, unlike an empty text.
            if (value.isNull()) {
                given.push_back(nullptr);
                continue;
            }
            texts.push_back(value.typeId() == QMetaType::Bool
                                ? QByteArray(value.toBool() ? "true" : "false")
                                : value.toString().toUtf8());
            given.push_back(texts.back().constData());
        }
        // With no types, lengths or formats given, the server takes every value as text and infers
        // its type; the final 0 asks for text results.
        if (!PQsendQueryParams(db_, sql.constData(), int(given.size()), nullptr, given.data(),
                               nullptr, nullptr, 0))
            throw DataError(QString::fromUtf8(PQerrorMessage(db_)).trimmed());
        running_ = true;
        // Single-row mode is set right after the send and before any result is fetched; each
        // result then holds one row.
        PQsetSingleRowMode(db_);
    }

    ~ServerSource() override
    {
        PQclear(row_);
        if (!running_)
            return;
        // Left before the last row: the server is asked to stop, and what it still sends is
        // taken, so that the connection is free for the driver's next statement.
        if (PGcancel* cancel = PQgetCancel(db_)) {
            char error[256];
            PQcancel(cancel, error, int(sizeof error));
            PQfreeCancel(cancel);
        }
        finish();
    }

    bool next() override
    {
        // The previous row's result is freed here, which is why views from bytes() last only until
        // the next call.
        PQclear(row_);
        row_ = nullptr;
        if (!running_)
            return false;
        PGresult* result = PQgetResult(db_);
        if (result && PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
            row_ = result;
            return true;
        }
        // A result that is neither a row, tuples nor command done is a refusal; a null result
        // means the server sent nothing more.
        const bool refused = result && PQresultStatus(result) != PGRES_TUPLES_OK &&
                             PQresultStatus(result) != PGRES_COMMAND_OK;
        const char* primary =
            result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        // The message is copied before PQclear, since the primary field points into the result.
        const QString error = !refused  ? QString()
                              : primary ? QString::fromUtf8(primary)
                                        : QString::fromUtf8(PQerrorMessage(db_)).trimmed();
        PQclear(result);
        // The connection is drained before the throw, so it is free even after a refusal.
        finish();
        if (refused)
            throw DataError(error);
        return false;
    }

    bool isNull(int column) const override { return PQgetisnull(row_, 0, column) != 0; }

    qint64 integer(int column) const override
    {
        // The server sends integers as decimal text; a text that is not a number gives 0.
        return QByteArrayView(PQgetvalue(row_, 0, column), PQgetlength(row_, 0, column))
            .toLongLong();
    }

    QByteArrayView bytes(int column) const override
    {
        return {PQgetvalue(row_, 0, column), PQgetlength(row_, 0, column)};
    }

private:
    void finish()
    {
        while (PGresult* rest = PQgetResult(db_))
            PQclear(rest);
        running_ = false;
    }

    PGconn* db_;
    PGresult* row_ = nullptr;
    bool running_ = false;
};

}  // namespace

BulkRows::BulkRows(const QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    // The file handle is tried first; serverHandle is asked only when the driver is not the file
    // engine's.
    if (sqlite3* file = fileHandle(db))
        source_ = std::make_unique<FileSource>(file, statement, values);
    else if (PGconn* server = serverHandle(db))
        source_ = std::make_unique<ServerSource>(server, statement, values);
    else
        throw DataError(QStringLiteral("The database's driver (%1) is none of the two this program "
                                       "reads.")
                            .arg(db.driverName()));
}

BulkRows::~BulkRows() = default;

bool BulkRows::next()
{
    return source_->next();
}

bool BulkRows::isNull(int column) const
{
    return source_->isNull(column);
}

qint64 BulkRows::integer(int column) const
{
    return source_->integer(column);
}

QByteArrayView BulkRows::bytes(int column) const
{
    return source_->bytes(column);
}

QString BulkRows::text(int column) const
{
    if (isNull(column))
        return {};
    const QByteArrayView utf8 = bytes(column);
    // An empty non-null value gives an empty but non-null string, kept apart from a null.
    return utf8.isEmpty() ? QStringLiteral("") : QString::fromUtf8(utf8);
}
