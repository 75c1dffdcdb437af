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
// How long the server lets a connection of this program wait for a lock or sit idle inside a
// transaction, and how soon either end of a connection gives up on a silent other end (TCP
// keepalives: a first probe after the idle time, then one every interval, given up after
// count unanswered ones). A hung or vanished computer so frees its locks within a minute.
struct ServerTimeouts {
    int lockWaitSeconds = 5;
    int idleInTransactionSeconds = 30;
    int keepaliveIdleSeconds = 15;
    int keepaliveIntervalSeconds = 5;
    int keepaliveCount = 3;
};
// What a connection's error says when the server turned the user name or password away.
inline const QString SignInRefusedText =
    QStringLiteral("the server refused the user name or password");
// Remembers the password and the timeouts for the server's connections; gives the server's
// address.
QString registerServer(const ServerAddress& server, const QString& password,
                       const ServerTimeouts& timeouts = {});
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
// Opens the named connection again on the database it was opened on, with the same settings,
// for a connection that was lost (the server restarted, the network dropped it). The
// connection belongs to the calling thread, as when it was first opened; no query of it may
// be held while it is reopened. Gives false, with the reason in errorText when given, when the
// database still cannot be reached or the name was never opened.
bool reopenConnection(const QString& connectionName, QString* errorText = nullptr);
// The database's address a connection was opened on, or an empty text.
QString addressOf(const QSqlDatabase& db);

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
