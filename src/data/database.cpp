#include "data/database.h"

#include <QAtomicInteger>
#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>
#include <optional>

#include "data/dialect.h"

#include "data/cashier.h"
#include "data/change_record_schema.h"
#include "data/data_error.h"
#include "data/payment_journal_schema.h"
#include "data/period_accounts.h"
#include "data/period_summary.h"
#include "data/reminder_log_schema.h"
#include "data/server_rights.h"
#include "data/server_schema.h"
#include "data/sql.h"

namespace database {

namespace {

// Both tables, column for column. Text compares without regard to case, and the dates are text
// "yyyy-MM-dd HH:mm:ss" whose default is the day of insertion at midnight, so that text order is
// time order. No keys: the two tables meet on IDNo alone.
// The server's tables lead with their key column; the file's have the engine's rowid.
QString withKey(const Dialect& d, QStringList columns)
{
    if (!d.keyColumn().isEmpty())
        columns.prepend(d.keyColumn());
    return columns.join(QStringLiteral(", "));
}

QString createStudentRecord(const Dialect& d)
{
    const QStringList columns = {
        d.textColumn(QStringLiteral("IDNo"), 10),
        d.textColumn(QStringLiteral("LastName"), 50),
        d.textColumn(QStringLiteral("FirstName"), 50),
        d.textColumn(QStringLiteral("MiddleName"), 50),
        d.textColumn(QStringLiteral("ParentName"), 150),
        d.textColumn(QStringLiteral("ContactNo"), 50),
        d.textColumn(QStringLiteral("Gender"), 10),
    };
    return QStringLiteral("CREATE TABLE IF NOT EXISTS StudentRecord (%1)").arg(withKey(d, columns));
}

QString createTableOfBill(const Dialect& d)
{
    const QStringList columns = {
        d.textColumn(QStringLiteral("IDNo"), 10),
        d.dateColumn(QStringLiteral("Months")),
        d.moneyColumn(QStringLiteral("AmountFee")),
        d.dateColumn(QStringLiteral("SMSDate")),
        d.moneyColumn(QStringLiteral("BalanceBill")),
        d.moneyColumn(QStringLiteral("CurrentBill")),
        d.moneyColumn(QStringLiteral("PaidAmount")),
        d.textColumn(QStringLiteral("YearName"), 50),
        d.textColumn(QStringLiteral("GradeName"), 50),
        d.textColumn(QStringLiteral("SectionName"), 50),
        d.smallIntColumn(QStringLiteral("SMSCount")),
    };
    return QStringLiteral("CREATE TABLE IF NOT EXISTS TableOfBill (%1)").arg(withKey(d, columns));
}

// The indexes were chosen by the query plans of the statements that run most often:
// - one billing in due order (the billing grid), the duplicate-billing check and the deletes by
//   student or period search TableOfBill_Billing, and the billing view reads the distinct
//   periods of every student from it without touching the table;
// - the billing view filtered by year period, grade and section reads TableOfBill_Period;
// - the day's reminders are a range of SMSDate;
// - the students by number (the sender's lookup, the highest number, edits and deletes);
// - the student view in name order is read from StudentRecord_Name, without a sort.
// Collations follow the columns, so equality on a NOCASE column still uses its index.
const char* const IndexStatements[] = {
    "CREATE INDEX IF NOT EXISTS TableOfBill_Billing ON TableOfBill"
    "(IDNo, YearName, GradeName, SectionName, Months, SMSDate)",
    "CREATE INDEX IF NOT EXISTS TableOfBill_Period ON TableOfBill"
    "(YearName, GradeName, SectionName, IDNo)",
    "CREATE INDEX IF NOT EXISTS TableOfBill_SMSDate ON TableOfBill(SMSDate)",
    "CREATE INDEX IF NOT EXISTS StudentRecord_IDNo ON StudentRecord(IDNo)",
    "CREATE INDEX IF NOT EXISTS StudentRecord_Name ON StudentRecord"
    "(LastName, FirstName, MiddleName, IDNo)",
};

using server_rights::SchemaLockKey;

SchemaSteps schemaSteps(const Dialect& dialect)
{
    SchemaSteps steps;
    if (dialect.isServer()) {
        // Completing a large school's tables may take longer than a cashier's lock wait.
        steps << QStringLiteral("SET LOCAL lock_timeout = '120s'");
        steps << QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey);
        steps << server_schema::preamble();
    }
    steps << createStudentRecord(dialect) << createTableOfBill(dialect);
    for (const char* index : IndexStatements)
        steps << QString::fromLatin1(index);
    if (dialect.isServer())
        steps << server_schema::studentIndexes();
    steps << (dialect.isServer() ? server_schema::periodSummaryStatements()
                                 : period_summary::schemaStatements());
    steps << period_accounts::schemaStatements(dialect);
    steps << payment_journal_schema::statements(dialect);
    steps << reminder_log_schema::statements(dialect);
    if (dialect.isServer())
        steps << server_schema::changeNoticeStatements();
    steps << change_record_schema::statements(dialect);
    return steps;
}

// The name of the object a "CREATE ... IF NOT EXISTS <name>" statement makes, in lower case;
// empty for any other statement.
QString createdObject(const QString& statement)
{
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+(?:UNIQUE\\s+)?(?:TABLE|INDEX|TRIGGER|VIEW)\\s+IF\\s+NOT\\s+"
                       "EXISTS\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    return create.match(statement).captured(1).toLower();
}

// The names of the tables, indexes, triggers and views in the file, in lower case.
std::optional<QSet<QString>> existingObjects(const QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master")))
        return std::nullopt;
    QSet<QString> names;
    while (query.next())
        names.insert(query.value(0).toString().toLower());
    return names;
}

// Whether the step is to run: its condition holding (a condition that cannot be read runs the
// statement, which then tells what is wrong), or the object it makes missing. Without the
// names (the server, whose step makes its functions and triggers again each time, under a
// lock that orders the windows starting at once) every statement but a conditional one runs.
bool stepNeeded(const QSqlDatabase& db, const SchemaStep& step,
                const std::optional<QSet<QString>>& existing)
{
    if (!step.when.isEmpty()) {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        return !query.exec(QStringLiteral("SELECT ") + step.when) || !query.next() ||
               query.value(0).toBool();
    }
    const QString object = createdObject(step.statement);
    return !existing || object.isEmpty() || !existing->contains(object);
}

// Runs the steps that are needed, in one transaction; gives the first failure's text, with
// nothing of them kept, or an empty text. A file with everything in place is only read: no
// transaction is begun, so that a start neither writes nor waits for another writer.
QString runSchemaSteps(QSqlDatabase& db, const SchemaSteps& steps)
{
    const bool file = !Dialect::of(db).isServer();
    std::optional<QSet<QString>> existing;
    if (file) {
        existing = existingObjects(db);
        const bool any = std::any_of(steps.cbegin(), steps.cend(), [&](const SchemaStep& step) {
            return stepNeeded(db, step, existing);
        });
        if (!any)
            return {};
    }
    if (!db.transaction())
        return engineText(db.lastError());
    // Read again inside the transaction: another window may have made them meanwhile.
    if (file)
        existing = existingObjects(db);
    QSqlQuery query(db);
    for (const SchemaStep& step : steps) {
        if (!stepNeeded(db, step, existing))
            continue;
        if (!query.exec(step.statement)) {
            const QString error = engineText(query.lastError());
            query.finish();
            db.rollback();
            return error;
        }
    }
    query.finish();
    if (!db.commit()) {
        const QString error = engineText(db.lastError());
        db.rollback();
        return error;
    }
    return {};
}

// A file that an older program made, or that predates the version, gets this one's.
void stampSchemaVersion(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next() &&
        query.value(0).toInt() < SchemaVersion)
        query.exec(QStringLiteral("PRAGMA user_version = %1").arg(SchemaVersion));
}

// Values by a name, shared by the threads of this process.
template <class Value>
struct SharedTable {
    QMutex mutex;
    QHash<QString, Value> byName;
};

// The servers' passwords and timeouts by address, for this process only.
struct ServerSecrets {
    QString password;
    ServerTimeouts timeouts;
};
SharedTable<ServerSecrets>& servers()
{
    static SharedTable<ServerSecrets> registry;
    return registry;
}

// The address each open connection was opened on, so that a lost one can be opened again.
SharedTable<QString>& opened()
{
    static SharedTable<QString> connections;
    return connections;
}

const QString ServerScheme = QStringLiteral("postgresql");

// The oldest server whose features the schema uses (unique indexes that take nulls as equal).
const int OldestServerVersion = 150000;

QStringList& statementsForTests()
{
    static QStringList statements;
    return statements;
}

QString uniqueConnectionName(const char* purpose)
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("duepost-%1-%2").arg(QLatin1String(purpose)).arg(++counter);
}

QString nativePath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString folderOf(const QString& path)
{
    return nativePath(QFileInfo(path).absolutePath());
}

// An SQLite URI that opens the file for reading and writing but never creates it, so that a
// missing file stays missing instead of turning into an empty database.
QString existingFileUri(const QString& path)
{
    QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=rw"));
    return url.toString(QUrl::FullyEncoded);
}

// The sixteen bytes every SQLite database file begins with. An empty file is a database
// without tables as far as the engine is concerned.
bool looksLikeDatabase(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot read the database file %1: %2")
                     .arg(nativePath(path), file.errorString());
        return false;
    }
    const QByteArray head = file.read(16);
    if (head.isEmpty() && file.size() == 0)
        return true;
    if (head == QByteArray("SQLite format 3\0", 16))
        return true;
    *error = QStringLiteral("The file %1 is not a database that this program can read.")
                 .arg(nativePath(path));
    return false;
}

// The connection's options for the timeouts. This end's keepalives notice a server that is
// gone; the server's own (set for the session, as the lock wait and the idle limit are) let
// the server drop a computer that vanished, and with it the locks it held. The user timeout
// ends a connection whose sent data stays unanswered as long as the keepalives would take.
QStringList timeoutOptions(const ServerTimeouts& t)
{
    const int silentSeconds =
        t.keepaliveIdleSeconds + t.keepaliveIntervalSeconds * t.keepaliveCount;
    const QString keepalives = QStringLiteral(
                                   "keepalives_idle=%1 keepalives_interval=%2 "
                                   "keepalives_count=%3")
                                   .arg(t.keepaliveIdleSeconds)
                                   .arg(t.keepaliveIntervalSeconds)
                                   .arg(t.keepaliveCount);
    const QString serverSide = QStringLiteral(
                                   "-c lock_timeout=%1 -c idle_in_transaction_session_timeout=%2 "
                                   "-c tcp_keepalives_idle=%3 -c tcp_keepalives_interval=%4 "
                                   "-c tcp_keepalives_count=%5 -c tcp_user_timeout=%6")
                                   .arg(t.lockWaitSeconds * 1000)
                                   .arg(t.idleInTransactionSeconds * 1000)
                                   .arg(t.keepaliveIdleSeconds)
                                   .arg(t.keepaliveIntervalSeconds)
                                   .arg(t.keepaliveCount)
                                   .arg(silentSeconds * 1000);
    return {QStringLiteral("keepalives=1"), keepalives,
            QStringLiteral("tcp_user_timeout=%1").arg(silentSeconds * 1000),
            QStringLiteral("options='%1'").arg(serverSide)};
}

// The server answered, and turned the login away: a wrong or missing password, an unknown
// user. (A server that cannot be reached says something else.)
bool refusesSignIn(const QString& reason)
{
    static const QRegularExpression refusal(
        QStringLiteral("authentication failed|no password supplied|role \".*\" does not exist"),
        QRegularExpression::CaseInsensitiveOption);
    return refusal.match(reason).hasMatch();
}

QSqlDatabase openServer(const QString& address, const QString& name, QString* error)
{
    const ServerAddress server = serverOf(address);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    if (!db.isValid()) {
        *error = QStringLiteral(
            "This computer lacks the program's driver for the database server "
            "(QPSQL) named in Duepost.ini, [Database] Driver.");
        return db;
    }
    db.setHostName(server.host);
    db.setPort(server.port);
    db.setDatabaseName(server.name);
    db.setUserName(server.user);
    ServerSecrets secrets;
    {
        QMutexLocker lock(&servers().mutex);
        secrets = servers().byName.value(address);
    }
    db.setPassword(secrets.password);
    QStringList options = {QStringLiteral("connect_timeout=10"),
                           QStringLiteral("application_name=") + processTag()};
    options << timeoutOptions(secrets.timeouts);
    if (!server.sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + server.sslMode;
    db.setConnectOptions(options.join(QLatin1Char(';')));
    if (!db.open()) {
        const QString reason = engineText(db.lastError());
        if (refusesSignIn(reason)) {
            *error = QStringLiteral("Cannot sign in to %1: %2 (%3).")
                         .arg(describe(address), SignInRefusedText, reason.trimmed());
            return db;
        }
        *error = QStringLiteral(
                     "Cannot reach the database server %1 (port %2), set in Duepost.ini "
                     "under [Database] Host: %3")
                     .arg(server.host)
                     .arg(server.port)
                     .arg(engineText(db.lastError()));
        return db;
    }
    QSqlQuery version(db);
    if (!version.exec(QStringLiteral("SELECT current_setting('server_version_num')::int, "
                                     "current_setting('server_version')")) ||
        !version.next() || version.value(0).toInt() < OldestServerVersion) {
        *error = QStringLiteral(
                     "The database server %1 runs PostgreSQL %2; this program needs "
                     "version 15 or later.")
                     .arg(server.host, version.value(1).toString());
        version = QSqlQuery();
        db.close();
    }
    return db;
}

QSqlDatabase openFile(const QString& path, const QString& name, QString* error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(existingFileUri(path));
    // Read and write (never read-only); a writer that finds the file locked waits up to five
    // seconds for the other connection of this process to finish.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (db.open() && !cashier::provide(db)) {
        *error = QStringLiteral("Cannot open the database file %1: the engine refused the "
                                "cashier's name.")
                     .arg(nativePath(path));
        db.close();
        return db;
    }
    if (!db.isOpen()) {
        *error = QFileInfo(path).isFile()
                     ? QStringLiteral("Cannot open the database file %1: %2")
                           .arg(nativePath(path), engineText(db.lastError()))
                     : QStringLiteral("The database file %1 does not exist.").arg(nativePath(path));
    }
    return db;
}

// Opens the connection and applies the settings every connection shares. Gives the
// connection (closed on failure) and, through error, the reason of a failure.
QSqlDatabase openWithSettings(const QString& address, const QString& name, QString* error)
{
    QSqlDatabase db = isServerAddress(address) ? openServer(address, name, error)
                                               : openFile(address, name, error);
    if (!db.isOpen())
        return db;
    QStringList statements = Dialect::of(db).connectionSettings();
    statements << statementsForTests();
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            *error = QStringLiteral("Cannot open the database %1: %2")
                         .arg(describe(address), engineText(query.lastError()));
            query.finish();
            query = QSqlQuery();
            db.close();
            return db;
        }
    }
    query.finish();
    error->clear();
    return db;
}

// The tables the program's schema makes that the server's database lacks, as the schema
// names them.
QStringList missingServerTables(const QSqlDatabase& db)
{
    static const QRegularExpression createTable(
        QStringLiteral("^\\s*CREATE\\s+TABLE\\s+IF\\s+NOT\\s+EXISTS\\s+(\\w+)"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList missing;
    for (const SchemaStep& step : schemaSteps(Dialect::of(db))) {
        const QString table = createTable.match(step.statement).captured(1);
        if (!table.isEmpty() &&
            sql::scalar(db, QStringLiteral("SELECT to_regclass(?)"),
                        {QStringLiteral("public.") + table.toLower()})
                .isNull())
            missing << table;
    }
    return missing;
}

// A cashier's login may not change the schema, and is not asked to: it finds the tables the
// administrator's made, or is told to ask for them. An owner's login completes them, and on a
// prepared database grants the groups their rights on whatever table this version added.
QString ensureServerSchema(QSqlDatabase& db, const QString& address)
{
    try {
        const server_rights::Standing standing = server_rights::standing(db);
        if (!standing.owner) {
            const QStringList missing = missingServerTables(db);
            if (missing.isEmpty())
                return {};
            return QStringLiteral(
                       "The database %1 lacks the tables %2, and the login %3 may not make "
                       "them: ask the administrator to run --prepare-server.")
                .arg(describe(address), missing.join(QStringLiteral(", ")),
                     sql::scalar(db, QStringLiteral("SELECT current_user")).toString());
        }
        QString error = runSchemaSteps(db, schemaSteps(Dialect::of(db)));
        if (error.isEmpty() && standing.prepared)
            error = server_rights::applyGrants(db);
        if (!error.isEmpty())
            error = QStringLiteral("Cannot complete the tables of the database %1: %2")
                        .arg(describe(address), error);
        return error;
    } catch (const DataError& error) {
        return QStringLiteral("Cannot read the tables of the database %1: %2")
            .arg(describe(address), error.text());
    }
}

}  // namespace

QString pathIn(const QString& folder)
{
    return folder + QLatin1Char('/') + FileName;
}

QString registerServer(const ServerAddress& server, const QString& password,
                       const ServerTimeouts& timeouts)
{
    QUrl url;
    url.setScheme(ServerScheme);
    url.setHost(server.host);
    url.setPort(server.port);
    url.setUserName(server.user);
    url.setPath(QLatin1Char('/') + server.name);
    if (!server.sslMode.isEmpty())
        url.setQuery(QStringLiteral("sslmode=") + server.sslMode);
    const QString address = url.toString();
    QMutexLocker lock(&servers().mutex);
    servers().byName.insert(address, {password, timeouts});
    return address;
}

QString processTag()
{
    // Host names may hold characters the connection string would take apart.
    static const QString tag =
        QStringLiteral("duepost-%1-%2")
            .arg(QString::fromLatin1(QSysInfo::machineHostName().toUtf8().toHex().left(16)))
            .arg(QCoreApplication::applicationPid());
    return tag;
}

bool isServerAddress(const QString& address)
{
    return address.startsWith(ServerScheme + QStringLiteral("://"));
}

ServerAddress serverOf(const QString& address)
{
    const QUrl url(address);
    ServerAddress server;
    server.host = url.host();
    server.port = url.port(5432);
    server.name = url.path().mid(1);
    server.user = url.userName();
    server.sslMode = QUrlQuery(url).queryItemValue(QStringLiteral("sslmode"));
    return server;
}

QString describe(const QString& address)
{
    if (!isServerAddress(address))
        return QStringLiteral("file ") + nativePath(address);
    const ServerAddress server = serverOf(address);
    return QStringLiteral("%1 on the server %2").arg(server.name, server.host);
}

QString CreateMainDatabase(const QString& path)
{
    const QFileInfo target(path);
    if (target.exists() || target.isSymLink())
        return QStringLiteral("Cannot create the database file %1: a file of that name exists.")
            .arg(nativePath(path));
    const auto cannotCreate = [&path](const QString& reason) {
        return QStringLiteral("Cannot create the database file in %1: %2")
            .arg(folderOf(path), reason);
    };

    // The file is built under a name of its own in the same folder and renamed into place only
    // when complete, so that no half-made file is ever found under the real name.
    QString temporary;
    {
        const QString stem =
            path + QStringLiteral(".creating-%1").arg(QCoreApplication::applicationPid());
        QFile file;
        for (int attempt = 0;; ++attempt) {
            temporary = attempt == 0 ? stem : stem + QStringLiteral("-%1").arg(attempt);
            file.setFileName(temporary);
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                // Guardians' names and numbers: readable by the file's owner only.
                file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
                break;
            }
            if (!QFileInfo::exists(temporary) || attempt >= 100)
                return cannotCreate(file.errorString());
        }
        file.close();
    }

    QString error;
    {
        const QString name = uniqueConnectionName("create");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(existingFileUri(temporary));
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
            if (!db.open()) {
                error = engineText(db.lastError());
            } else {
                // A rollback journal rather than a write-ahead log while building: the commit
                // lands in the file itself, so the file alone can be renamed afterwards.
                QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=FULL"));
                error = runSchemaSteps(db, schemaSteps(Dialect::sqlite()));
                if (error.isEmpty())
                    stampSchemaVersion(db);
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(name);
    }

    if (error.isEmpty()) {
        // QFile::rename refuses to replace an existing file, so a file that appeared at the
        // path meanwhile is kept and this one is given up.
        QFile file(temporary);
        if (!file.rename(path))
            error = file.errorString();
    }
    if (!error.isEmpty()) {
        QFile::remove(temporary);
        QFile::remove(temporary + QStringLiteral("-journal"));
        return cannotCreate(error);
    }
    return {};
}

QString ensureSchema(const QString& address)
{
    QString error;
    const bool server = isServerAddress(address);
    if (!server && !QFileInfo(address).isFile())
        return QStringLiteral("The database file %1 does not exist.").arg(nativePath(address));
    if (!server && !looksLikeDatabase(address, &error))
        return error;

    const QString name = uniqueConnectionName("schema");
    {
        QSqlDatabase db = openWithSettings(address, name, &error);
        if (db.isOpen()) {
            if (server)
                error = ensureServerSchema(db, address);
            else {
                period_summary::noticeLongFilling(db);
                error = runSchemaSteps(db, schemaSteps(Dialect::of(db)));
                if (error.isEmpty())
                    stampSchemaVersion(db);
                if (!error.isEmpty())
                    error = QStringLiteral("Cannot complete the tables of the database %1: %2")
                                .arg(describe(address), error);
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

QSqlDatabase openConnection(const QString& address, const QString& connectionName,
                            QString* errorText)
{
    QString error;
    QSqlDatabase db = openWithSettings(address, connectionName, &error);
    if (errorText)
        *errorText = error;
    QMutexLocker lock(&opened().mutex);
    opened().byName.insert(connectionName, address);
    return db;
}

bool reopenConnection(const QString& connectionName, QString* errorText)
{
    QString address;
    {
        QMutexLocker lock(&opened().mutex);
        address = opened().byName.value(connectionName);
    }
    if (address.isEmpty()) {
        if (errorText)
            *errorText = QStringLiteral("No connection named %1 was opened.").arg(connectionName);
        return false;
    }
    closeConnection(connectionName);
    return openConnection(address, connectionName, errorText).isOpen();
}

QString addressOf(const QSqlDatabase& db)
{
    QMutexLocker lock(&opened().mutex);
    return opened().byName.value(db.connectionName());
}

void setConnectionStatementsForTests(const QStringList& statements)
{
    statementsForTests() = statements;
}

void closeConnection(const QString& connectionName)
{
    {
        QMutexLocker lock(&opened().mutex);
        opened().byName.remove(connectionName);
    }
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

WorkConnection::WorkConnection(const QString& address) : name_(uniqueConnectionName("work"))
{
    db_ = openConnection(address, name_, &error_);
}

WorkConnection::~WorkConnection()
{
    db_ = QSqlDatabase();
    closeConnection(name_);
}

bool WorkConnection::isOpen() const
{
    return db_.isOpen();
}

QString WorkConnection::errorText() const
{
    return error_;
}

}  // namespace database
