#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Where the data lives, its tables, and the connections that reach it.
//
// Every part of the program names the database by one text, its address: the path of the file
// for the embedded engine, or "postgresql://user@host:port/name" for a server. An address never
// holds a password; the server's is registered apart, for this process only.
namespace database {

inline const QString FileName = QStringLiteral("MainData.MDB");

// The file's schema version (the engine's user_version), raised when the tables change in a way
// an older program would misread. A file of a newer version is not restored by an older program.
inline constexpr int SchemaVersion = 1;

QString pathIn(const QString& folder);

struct ServerAddress {
    QString host;
    int port = 5432;
    QString name;
    QString user;
    QString sslMode;
};
// Remembers the password for the server's connections; gives the server's address.
QString registerServer(const ServerAddress& server, const QString& password);
bool isServerAddress(const QString& address);
ServerAddress serverOf(const QString& address);
// What this process calls itself to the server (its connections' application name), so that
// it can tell its own changes from the other windows'.
QString processTag();
// The database in words, for messages: the file's path, or the database and its server.
QString describe(const QString& address);

// Creates the file with both tables, completely or not at all: it is built under a temporary
// name and renamed into place. Gives the error's text, or an empty text on success.
QString CreateMainDatabase(const QString& path);

// Adds whatever table or index an existing file (or a server's database, empty or not) lacks.
// Gives the error's text or empty.
QString ensureSchema(const QString& address);

// Opens a named connection on the database with the settings every connection shares.
// Gives an invalid (closed) database on failure; lastError() of it tells why, and errorText,
// when given, gets a sentence for the user (empty on success). A missing file is not created.
QSqlDatabase openConnection(const QString& address, const QString& connectionName,
                            QString* errorText = nullptr);
void closeConnection(const QString& connectionName);

// For tests: statements that every connection opened from now on runs after the shared
// settings, such as a page limit that stands for a full disk. Empty by default.
void setConnectionStatementsForTests(const QStringList& statements);

// A short-lived connection for one user action, closed when it goes out of scope.
class WorkConnection {
public:
    explicit WorkConnection(const QString& address);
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
