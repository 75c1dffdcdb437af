#include "data/bulk_rows.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <vector>

#include "data/data_error.h"
#include "data/sql.h"

class BulkRows::Source {
public:
    virtual ~Source() = default;
    virtual bool next() = 0;
    virtual bool isNull(int column) const = 0;
    virtual qint64 integer(int column) const = 0;
    virtual QByteArrayView bytes(int column) const = 0;
    virtual QString text(int column) const = 0;
};

namespace {

// The file's connection as the engine knows it, or null for any other driver.
sqlite3* fileHandle(const QSqlDatabase& db)
{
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
        return {data, sqlite3_column_bytes(statement_, column)};
    }

    QString text(int column) const override
    {
        if (isNull(column))
            return {};
        const QByteArrayView utf8 = bytes(column);
        return utf8.isEmpty() ? QStringLiteral("") : QString::fromUtf8(utf8);
    }

private:
    void bind(int at, const QVariant& value)
    {
        int done = SQLITE_OK;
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

class DriverSource final : public BulkRows::Source {
public:
    DriverSource(const QSqlDatabase& db, const QString& statement, const QVariantList& values)
        : query_(db)
    {
        // Given as text, the server's rows stream: they are read while it still finds the next.
        query_.setForwardOnly(true);
        if (!query_.exec(values.isEmpty() ? statement
                                          : sql::withValuesWritten(db, statement, values)))
            throw DataError::from(query_.lastError());
        held_.resize(size_t(query_.record().count()));
    }

    bool next() override { return query_.next(); }
    bool isNull(int column) const override { return query_.isNull(column); }
    qint64 integer(int column) const override { return query_.value(column).toLongLong(); }

    QByteArrayView bytes(int column) const override
    {
        const QVariant value = query_.value(column);
        held_[size_t(column)] = value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                        : value.toString().toUtf8();
        return held_[size_t(column)];
    }

    QString text(int column) const override
    {
        const QVariant value = query_.value(column);
        if (value.isNull())
            return {};
        const QString text = value.toString();
        return text.isNull() ? QStringLiteral("") : text;
    }

private:
    QSqlQuery query_;
    mutable std::vector<QByteArray> held_;
};

}  // namespace

BulkRows::BulkRows(const QSqlDatabase& db, const QString& statement, const QVariantList& values)
{
    if (sqlite3* file = fileHandle(db))
        source_ = std::make_unique<FileSource>(file, statement, values);
    else
        source_ = std::make_unique<DriverSource>(db, statement, values);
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
    return source_->text(column);
}
