#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The database file: its name, its two tables, and the connections that reach it.
namespace database {

inline const QString FileName = QStringLiteral("MainData.MDB");

QString pathIn(const QString& folder);

// Creates the file with both tables, completely or not at all: it is built under a temporary
// name and renamed into place. Gives the error's text, or an empty text on success.
QString CreateMainDatabase(const QString& path);

// Adds whatever table or index an existing file lacks. Gives the error's text or empty.
QString ensureSchema(const QString& path);

// Opens a named connection on the file with the settings every connection shares.
// Gives an invalid (closed) database on failure; lastError() of it tells why, and errorText,
// when given, gets a sentence for the user (empty on success). A missing file is not created.
QSqlDatabase openConnection(const QString& path, const QString& connectionName,
                            QString* errorText = nullptr);
void closeConnection(const QString& connectionName);

// For tests: statements that every connection opened from now on runs after the shared
// settings, such as a page limit that stands for a full disk. Empty by default.
void setConnectionStatementsForTests(const QStringList& statements);

// A short-lived connection for one user action, closed when it goes out of scope.
class WorkConnection {
public:
    explicit WorkConnection(const QString& path);
    ~WorkConnection();
    WorkConnection(const WorkConnection&) = delete;
    WorkConnection& operator=(const WorkConnection&) = delete;

    bool isOpen() const;
    QSqlDatabase& db() { return db_; }
    QString errorText() const;

private:
    QString name_;
    QSqlDatabase db_;
    QString error_;
};

}  // namespace database
