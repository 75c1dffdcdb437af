#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>

// The rows of one read of many thousands of rows whose values are each looked at once: the
// engine's own statement runs on the handle of Qt's connection and each value is read where the
// engine's library keeps it, without a QVariant and its copies. On the file the statement steps
// as it is read; the server sends the rows one at a time, read while it still finds the next
// ones, so nothing else may run on that connection until the reading ends (or the BulkRows is
// destroyed, which stops the server and leaves the connection free). Values are bound, never
// written into the statement; a refusal throws DataError with the engine's text.
class BulkRows {
public:
    BulkRows(const QSqlDatabase& db, const QString& statement, const QVariantList& values = {});
    ~BulkRows();
    BulkRows(const BulkRows&) = delete;
    BulkRows& operator=(const BulkRows&) = delete;

    // Moves to the next row; false after the last.
    bool next();

    bool isNull(int column) const;
    qint64 integer(int column) const;
    // The value's text in UTF-8 (a blob's bytes as they are), valid until the next row.
    QByteArrayView bytes(int column) const;
    // The value's text; a null gives a null text.
    QString text(int column) const;

    class Source;

private:
    std::unique_ptr<Source> source_;
};
