#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

struct sqlite3;

// A connection of the engine's own on one file, outside Qt's connections and the program's
// shared settings: a backup is read with whatever journal it has, a copy is checked without
// making it a live file, and the engine's online backup needs the raw handle. Usable on any
// thread; one object on one thread at a time.
namespace backup {

class SqliteFile {
public:
    enum class Mode { ReadOnly, ReadWrite, Create };
    SqliteFile(const QString& path, Mode mode);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool isOpen() const { return db_ != nullptr; }
    // The engine's text of the last failure.
    QString error() const { return error_; }
    sqlite3* handle() const { return db_; }

    // Runs statements that return nothing; false with error() set at the first failure.
    bool exec(const QString& statements);
    // Every row of a statement, each row its columns' values, with values bound in order.
    // False with error() set on failure.
    bool rows(const QString& statement, QList<QVariantList>* out, const QVariantList& values = {});
    // The first column of the first row, or an invalid value (error() tells when it failed).
    QVariant scalar(const QString& statement, const QVariantList& values = {});

private:
    bool fail();
    sqlite3* db_ = nullptr;
    QString error_;
};

}  // namespace backup
