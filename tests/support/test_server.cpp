/*
 * Runs server tests against a database of their own on a throw-away PostgreSQL cluster whose
 * settings file is named by DUEPOST_TEST_SERVER. clusterAt reads that file's [Server] group into
 * settings for the cluster's maintenance database. ScratchDatabase copies those settings under a
 * fresh name, creates that database through onCluster when built and drops it when destroyed.
 * writeDatabaseSettings turns any settings into the [Database] group of a folder's Duepost.ini.
 */
#include "test_server.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>

#include "data/database.h"

namespace test_server {

namespace {

DatabaseSettings clusterSettings()
{
    // When the file gives no host, clusterAt ends the run with qFatal, so every caller here gets
    // settings with a host.
    return clusterAt(qEnvironmentVariable("DUEPOST_TEST_SERVER"));
}

// Runs one statement on the cluster's maintenance database.
void onCluster(const QString& statement)
{
    // A process-wide atomic counter gives each call a connection name no earlier call used:
    // test-cluster-1, test-cluster-2, and so on.
    static QAtomicInteger<int> counter;
    const QString name = QStringLiteral("test-cluster-%1").arg(++counter);
    {
        const DatabaseSettings admin = clusterSettings();
        QString error;
        QSqlDatabase db = database::openConnection(admin.addressIn(QString()), name, &error);
        // Failing to connect or to run the statement ends the whole test process, since no server
        // test can go on without the cluster.
        if (!db.isOpen())
            qFatal("cannot reach the test server: %s", qPrintable(error));
        QSqlQuery query(db);
        if (!query.exec(statement))
            qFatal("%s: %s", qPrintable(statement), qPrintable(query.lastError().text()));
    }
    database::closeConnection(name);
}

}  // namespace

bool active()
{
    // Only whether the variable is set and non-empty counts here. The file it names is read later,
    // through clusterSettings.
    return !qEnvironmentVariableIsEmpty("DUEPOST_TEST_SERVER");
}

ScratchDatabase::ScratchDatabase() : settings_(clusterSettings())
{
    static QAtomicInteger<int> counter;
    // The name joins three parts: the lower-cased application name reduced to a-z, 0-9 and _, the
    // process id, and a per-process counter. For example, application TestAppWindow, pid 4711,
    // first object gives duepost_testappwindow_4711_1. The pid keeps parallel test processes
    // apart, and the counter keeps databases within one process apart. An empty application name
    // becomes test.
    settings_.name = QStringLiteral("duepost_%1_%2_%3")
                         .arg(QCoreApplication::applicationName().isEmpty()
                                  ? QStringLiteral("test")
                                  : QCoreApplication::applicationName().toLower().remove(
                                        QRegularExpression(QStringLiteral("[^a-z0-9_]"))))
                         .arg(QCoreApplication::applicationPid())
                         .arg(++counter);
    onCluster(QStringLiteral("CREATE DATABASE %1").arg(settings_.name));
    // The address is taken after settings_.name has been changed, so it names the new database and
    // not postgres.
    address_ = settings_.addressIn(QString());
}

ScratchDatabase::~ScratchDatabase()
{
    // IF EXISTS keeps the drop from failing when the database is already gone. WITH (FORCE) ends
    // connections still open to it instead of refusing.
    onCluster(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(settings_.name));
}

void ScratchDatabase::writeSettingsInto(const QString& folder) const
{
    writeDatabaseSettings(settings_, folder);
}

DatabaseSettings clusterAt(const QString& serverIni)
{
    QSettings ini(serverIni, QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Server"));
    DatabaseSettings s;
    s.driver = QStringLiteral("QPSQL");
    s.host = ini.value(QStringLiteral("Host")).toString();
    // A missing Port reads as 0.
    s.port = ini.value(QStringLiteral("Port")).toInt();
    s.user = ini.value(QStringLiteral("User")).toString();
    s.password = ini.value(QStringLiteral("Password")).toString();
    // The maintenance database is the one onCluster connects to when creating and dropping scratch
    // databases.
    s.name = QStringLiteral("postgres");
    if (s.host.isEmpty())
        qFatal("no cluster settings in %s", qPrintable(serverIni));
    return s;
}

void writeDatabaseSettings(const DatabaseSettings& settings, const QString& folder)
{
    QSettings ini(QDir(folder).filePath(QStringLiteral("Duepost.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Database"));
    ini.setValue(QStringLiteral("Driver"), settings.driver);
    ini.setValue(QStringLiteral("Host"), settings.host);
    ini.setValue(QStringLiteral("Port"), settings.port);
    ini.setValue(QStringLiteral("Name"), settings.name);
    ini.setValue(QStringLiteral("User"), settings.user);
    ini.setValue(QStringLiteral("Password"), settings.password);
    ini.endGroup();
    // sync writes the file now, before anything reads the folder, rather than when ini goes out of
    // scope.
    ini.sync();
}

}  // namespace test_server
