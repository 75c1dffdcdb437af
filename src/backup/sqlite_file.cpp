/*
 * Wraps one raw sqlite3 connection for the backup code. The constructor opens it with the flags of
 * the chosen mode; on failure it keeps the engine's message and leaves db_ null, and every later
 * call then fails with "not open". exec, rows and scalar each return success and leave the
 * engine's text of the last failure in error_; scalar is built on rows.
 */
#include "backup/sqlite_file.h"

#include <sqlite3.h>

#include "data/cashier.h"

namespace backup {

SqliteFile::SqliteFile(const QString& path, Mode mode)
{
    // NOMUTEX drops the engine's per-connection lock, which fits the one-thread-at-a-time use the
    // class asks for.
    int flags = SQLITE_OPEN_NOMUTEX;
    switch (mode) {
        case Mode::ReadOnly:
            flags |= SQLITE_OPEN_READONLY;
            break;
        case Mode::ReadWrite:
            flags |= SQLITE_OPEN_READWRITE;
            break;
        case Mode::Create:
            flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
            break;
    }
    const QByteArray name = path.toUtf8();
    // The engine may hand back a handle even when opening fails, so the message is read from it
    // before it is closed; a null handle means no memory was available for one.
    if (sqlite3_open_v2(name.constData(), &db_, flags, nullptr) != SQLITE_OK) {
        error_ = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // The window may be writing: wait for it rather than fail at once.
    sqlite3_busy_timeout(db_, 5000);
    // The change record's triggers name whoever writes to a copy of the school's file.
    cashier::provide(db_);
}

SqliteFile::~SqliteFile()
{
    // Closing a null handle is a harmless no-op in the engine, so a connection that never opened
    // is destroyed without a check.
    sqlite3_close_v2(db_);
}

// Always returns false, so callers can end with "return fail();".
bool SqliteFile::fail()
{
    error_ = db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QStringLiteral("not open");
    return false;
}

bool SqliteFile::exec(const QString& statements)
{
    if (!db_)
        return fail();
    char* message = nullptr;
    // sqlite3_exec runs every statement separated by semicolons and stops at the first error; its
    // message is allocated by the engine and must go back through sqlite3_free, which accepts
    // null.
    if (sqlite3_exec(db_, statements.toUtf8().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    error_ = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errmsg(db_));
    sqlite3_free(message);
    return false;
}

bool SqliteFile::rows(const QString& statement, QList<QVariantList>* out,
                      const QVariantList& values)
{
    if (!db_)
        return fail();
    const QByteArray text = statement.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &prepared, nullptr) !=
        SQLITE_OK)
        return fail();
    // Placeholders are numbered from 1, so values[0] binds to the first one. Int and LongLong
    // values are bound as integers, and any other non-null value as its text.
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        if (value.isNull()) {
            sqlite3_bind_null(prepared, i + 1);
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
            sqlite3_bind_int64(prepared, i + 1, value.toLongLong());
        } else {
            const QByteArray bytes = value.toString().toUtf8();
            // SQLITE_TRANSIENT makes the engine copy the text, because bytes is destroyed at the
            // end of each loop iteration.
            sqlite3_bind_text(prepared, i + 1, bytes.constData(), int(bytes.size()),
                              SQLITE_TRANSIENT);
        }
    }
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(prepared)) == SQLITE_ROW) {
        QVariantList row;
        // Types are read for each value, since a column may hold values of different types from
        // row to row; text and blobs both fall to the default branch and are read as UTF-8.
        for (int c = 0; c < sqlite3_column_count(prepared); ++c) {
            switch (sqlite3_column_type(prepared, c)) {
                case SQLITE_NULL:
                    row << QVariant();
                    break;
                case SQLITE_INTEGER:
                    row << QVariant(qint64(sqlite3_column_int64(prepared, c)));
                    break;
                case SQLITE_FLOAT:
                    row << QVariant(sqlite3_column_double(prepared, c));
                    break;
                default:
                    row << QVariant(QString::fromUtf8(
                        reinterpret_cast<const char*>(sqlite3_column_text(prepared, c)),
                        sqlite3_column_bytes(prepared, c)));
            }
        }
        // Rows are appended to what out already holds; out is not cleared first.
        out->append(row);
    }
    // Only SQLITE_DONE means every row was read; a busy file after the timeout or an error ends
    // the loop early, and the rows read before it stay in out.
    const bool ok = step == SQLITE_DONE;
    if (!ok)
        fail();
    sqlite3_finalize(prepared);
    return ok;
}

QVariant SqliteFile::scalar(const QString& statement, const QVariantList& values)
{
    QList<QVariantList> found;
    // A statement that returns no row, or a row with no column, also gives an invalid value; in
    // that case error() is not set by this call.
    if (!rows(statement, &found, values) || found.isEmpty() || found.first().isEmpty())
        return {};
    return found.first().first();
}

}  // namespace backup
