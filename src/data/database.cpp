#include "data/database.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUrl>

#include "data/dialect.h"

#include "data/data_error.h"
#include "data/payment_journal_schema.h"
#include "data/period_summary.h"
#include "data/reminder_log_schema.h"

namespace database {

namespace {

// Both tables, column for column. Text compares without regard to case, and the dates are text
// "yyyy-MM-dd HH:mm:ss" whose default is the day of insertion at midnight, so that text order is
// time order. No keys: the two tables meet on IDNo alone.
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
    return QStringLiteral("CREATE TABLE IF NOT EXISTS StudentRecord (%1)")
        .arg(columns.join(QStringLiteral(", ")));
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
    return QStringLiteral("CREATE TABLE IF NOT EXISTS TableOfBill (%1)")
        .arg(columns.join(QStringLiteral(", ")));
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

QStringList schemaStatements()
{
    const Dialect& dialect = Dialect::sqlite();
    QStringList statements = {createStudentRecord(dialect), createTableOfBill(dialect)};
    for (const char* index : IndexStatements)
        statements << QLatin1String(index);
    statements << period_summary::schemaStatements();
    statements << payment_journal_schema::statements(dialect);
    statements << reminder_log_schema::statements(dialect);
    return statements;
}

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

// Runs the statements in one transaction; gives the first failure's text, with nothing of
// them kept, or an empty text.
QString runInTransaction(QSqlDatabase& db, const QStringList& statements)
{
    if (!db.transaction())
        return engineText(db.lastError());
    QSqlQuery query(db);
    for (const QString& sql : statements) {
        if (!query.exec(sql)) {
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

// Opens the connection and applies the settings every connection shares. Gives the
// connection (closed on failure) and, through error, the reason of a failure.
QSqlDatabase openWithSettings(const QString& path, const QString& name, QString* error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(existingFileUri(path));
    // Read and write (never read-only); a writer that finds the file locked waits up to five
    // seconds for the other connection of this process to finish.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        *error = QFileInfo(path).isFile()
                     ? QStringLiteral("Cannot open the database file %1: %2")
                           .arg(nativePath(path), engineText(db.lastError()))
                     : QStringLiteral("The database file %1 does not exist.").arg(nativePath(path));
        return db;
    }
    QStringList statements = Dialect::of(db).connectionSettings();
    statements << statementsForTests();
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            *error = QStringLiteral("Cannot open the database file %1: %2")
                         .arg(nativePath(path), engineText(query.lastError()));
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

}  // namespace

QString pathIn(const QString& folder)
{
    return folder + QLatin1Char('/') + FileName;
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
            if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                break;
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
                error = runInTransaction(db, schemaStatements());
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

QString ensureSchema(const QString& path)
{
    QString error;
    if (!QFileInfo(path).isFile())
        return QStringLiteral("The database file %1 does not exist.").arg(nativePath(path));
    if (!looksLikeDatabase(path, &error))
        return error;

    const QString name = uniqueConnectionName("schema");
    {
        QSqlDatabase db = openWithSettings(path, name, &error);
        if (db.isOpen()) {
            period_summary::noticeLongFilling(db);
            error = runInTransaction(db, schemaStatements());
            if (!error.isEmpty())
                error = QStringLiteral("Cannot complete the tables of the database file %1: %2")
                            .arg(nativePath(path), error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return error;
}

QSqlDatabase openConnection(const QString& path, const QString& connectionName, QString* errorText)
{
    QString error;
    QSqlDatabase db = openWithSettings(path, connectionName, &error);
    if (errorText)
        *errorText = error;
    return db;
}

void setConnectionStatementsForTests(const QStringList& statements)
{
    statementsForTests() = statements;
}

void closeConnection(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

WorkConnection::WorkConnection(const QString& path) : name_(uniqueConnectionName("work"))
{
    db_ = openConnection(path, name_, &error_);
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
