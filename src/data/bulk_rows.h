#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>

// The rows of one read of many thousands of rows whose values are each looked at once: on the
// file the engine's own statement steps on the connection's handle and its values are read
// where the engine keeps them, without a QVariant for each; on the server the rows stream
// through the driver, so nothing else may run on the connection until the reading ends. The
// values are bound on the file and written into the statement by the driver on the server; a
// refusal throws DataError with the engine's text.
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
