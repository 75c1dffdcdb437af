#include "platform/reported_write.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include "data/data_error.h"
#include "data/database.h"
#include "platform/dialogs.h"

void reportDatabaseError(Dialogs& dialogs, const QString& engineText)
{
    dialogs.warn(
        QStringLiteral("The database refused the change; nothing of it was saved.\r\n\r\n") +
        engineText);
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
        if (db.isOpen() && QSqlQuery(db).exec(QStringLiteral("SELECT 1")))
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

bool runOn(Dialogs& dialogs, const QSqlDatabase& db,
           const std::function<void(const QSqlDatabase&)>& write)
{
    try {
        write(db);
    } catch (const DataError& error) {
        reportDatabaseError(dialogs, error.text());
        return false;
    }
    return true;
}

}  // namespace

bool runReportedWrite(Dialogs& dialogs, const QString& databasePath,
                      const std::function<void(const QSqlDatabase&)>& write)
{
    const bool keep = database::isServerAddress(databasePath) && QCoreApplication::instance() &&
                      QThread::currentThread() == QCoreApplication::instance()->thread();
    if (keep) {
        QString error;
        const QSqlDatabase db = keptConnection(databasePath, &error);
        if (!db.isOpen()) {
            reportDatabaseError(dialogs, error);
            return false;
        }
        return runOn(dialogs, db, write);
    }
    database::WorkConnection work(databasePath);
    if (!work.isOpen()) {
        reportDatabaseError(dialogs, work.errorText());
        return false;
    }
    return runOn(dialogs, work.db(), write);
}
