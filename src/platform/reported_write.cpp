#include "platform/reported_write.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QThread>

#include "data/data_error.h"
#include "data/database.h"
#include "data/lost_connection.h"
#include "data/server_link.h"
#include "platform/dialogs.h"

const QString LostConnectionWriteText = QStringLiteral(
    "The connection to the database server is lost; nothing of this change was saved.\r\n\r\n"
    "The program connects again by itself: enter the change again once the notice at the "
    "foot of the window is gone.");

void reportDatabaseError(Dialogs& dialogs, const QString& engineText)
{
    dialogs.warn(
        QStringLiteral("The database refused the change; nothing of it was saved.\r\n\r\n") +
        engineText);
}

void reportFailedWrite(Dialogs& dialogs, const QSqlDatabase& db, const DataError& error)
{
    ServerLink* link = ServerLink::of(database::addressOf(db));
    if (link && link->lostOn(db))
        dialogs.warn(LostConnectionWriteText);
    else if (error.text() == HeldElsewhereText || error.text() == StudentsHeldElsewhereText)
        dialogs.warn(error.text());
    else
        reportDatabaseError(dialogs, error.text());
}

namespace {

// The window's writes to a server go through one connection per server, kept open between
// them: opening one costs the server's sign-in and a dozen round trips, more than most writes
// take. A file is opened for each write, which costs next to nothing.
QHash<QString, QString>& keptConnections()
{
    static QHash<QString, QString> names;
    return names;
}

void closeKeptConnections()
{
    for (const QString& name : std::as_const(keptConnections()))
        database::closeConnection(name);
    keptConnections().clear();
}

// The kept connection to the server, opened when there is none or when the one kept no longer
// answers (the server restarted, the network dropped it). Empty, with the reason, when the
// server cannot be reached.
QSqlDatabase keptConnection(const QString& address, QString* error)
{
    QHash<QString, QString>& kept = keptConnections();
    const auto found = kept.constFind(address);
    if (found != kept.constEnd()) {
        QSqlDatabase db = QSqlDatabase::database(*found, false);
        if (!database::isLost(db))
            return db;
        db = QSqlDatabase();
        database::closeConnection(*found);
        kept.remove(address);
    }
    static int opened = 0;
    if (opened == 0)
        qAddPostRoutine(closeKeptConnections);
    const QString name = QStringLiteral("duepost-kept-write-%1").arg(++opened);
    QSqlDatabase db = database::openConnection(address, name, error);
    if (!db.isOpen()) {
        db = QSqlDatabase();
        database::closeConnection(name);
        return {};
    }
    kept.insert(address, name);
    return db;
}

enum class Work { Read, Write };

// A read refused is told in the engine's words; a write, with what became of the change.
bool runOn(Dialogs& dialogs, const QSqlDatabase& db, Work work,
           const std::function<void(const QSqlDatabase&)>& run)
{
    try {
        run(db);
    } catch (const DataError& error) {
        if (work == Work::Write)
            reportFailedWrite(dialogs, db, error);
        else
            reportDatabaseError(dialogs, error.text());
        return false;
    }
    return true;
}

bool runReported(Dialogs& dialogs, const QString& databasePath, Work work,
                 const std::function<void(const QSqlDatabase&)>& run)
{
    const bool keep = work == Work::Write && database::isServerAddress(databasePath) &&
                      QCoreApplication::instance() &&
                      QThread::currentThread() == QCoreApplication::instance()->thread();
    if (keep) {
        // While the server is known to be gone a write is refused at once, without waiting
        // for a sign-in that cannot answer.
        ServerLink* link = ServerLink::of(databasePath);
        QString error;
        const QSqlDatabase db =
            link->isDown() ? QSqlDatabase() : keptConnection(databasePath, &error);
        if (!db.isOpen()) {
            link->unreachable();
            dialogs.warn(LostConnectionWriteText);
            return false;
        }
        return runOn(dialogs, db, work, run);
    }
    database::WorkConnection connection(databasePath);
    if (!connection.isOpen()) {
        reportDatabaseError(dialogs, connection.errorText());
        return false;
    }
    return runOn(dialogs, connection.db(), work, run);
}

}  // namespace

bool runReportedWrite(Dialogs& dialogs, const QString& databasePath,
                      const std::function<void(const QSqlDatabase&)>& write)
{
    return runReported(dialogs, databasePath, Work::Write, write);
}

bool runReportedRead(Dialogs& dialogs, const QString& databasePath,
                     const std::function<void(const QSqlDatabase&)>& read)
{
    return runReported(dialogs, databasePath, Work::Read, read);
}
