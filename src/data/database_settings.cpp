/*
 * Reads the [Database] group of Duepost.ini in a folder into DatabaseSettings and turns the
 * settings into the database's address. load checks the driver, port, password, timeouts, host and
 * name in that order and stops at the first wrong one, giving back the settings read so far with a
 * sentence in error. A folder without Duepost.ini gives the defaults, the embedded file, with no
 * error. addressIn gives either the file's path or a server address whose password and timeouts
 * are registered for this process.
 */
#include "data/database_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include "data/database.h"

namespace {

const QString Group = QStringLiteral("Database");

// One timeout key of the group: the ServerTimeouts member it sets and its inclusive range.
struct TimeoutKey {
    const char* key;
    int database::ServerTimeouts::*field;
    int lowest;
    int highest;
};
// A lock wait shorter than a second would refuse ordinary turns of two cashiers; an idle limit
// shorter than some seconds would end a list still being read.
const TimeoutKey TimeoutKeys[] = {
    {"LockWaitSeconds", &database::ServerTimeouts::lockWaitSeconds, 1, 600},
    {"IdleTransactionSeconds", &database::ServerTimeouts::idleInTransactionSeconds, 5, 3600},
    {"KeepaliveIdleSeconds", &database::ServerTimeouts::keepaliveIdleSeconds, 1, 3600},
    {"KeepaliveIntervalSeconds", &database::ServerTimeouts::keepaliveIntervalSeconds, 1, 600},
    {"KeepaliveCount", &database::ServerTimeouts::keepaliveCount, 1, 100},
};

// Reads the timeouts the group sets; an empty text, or the sentence of the first wrong one.
QString loadTimeouts(const QSettings& ini, database::ServerTimeouts* timeouts)
{
    // Keys are checked in the array's order; the first wrong one returns its sentence and leaves
    // the later ones unread.
    for (const TimeoutKey& t : TimeoutKeys) {
        const QString key = QLatin1String(t.key);
        const QString text = ini.value(key).toString().trimmed();
        // A key left out or blank keeps the member's default.
        if (text.isEmpty())
            continue;
        bool ok = false;
        const int value = text.toInt(&ok);
        // For example, LockWaitSeconds=0 is below its lowest of 1 and gives "... \"0\" is not a
        // whole number from 1 to 600."
        if (!ok || value < t.lowest || value > t.highest)
            return QStringLiteral(
                       "Duepost.ini, [Database] %1: \"%2\" is not a whole number from %3 to %4.")
                .arg(key, text)
                .arg(t.lowest)
                .arg(t.highest);
        // The pointer to member writes the value into the matching field of the caller's timeouts.
        timeouts->*t.field = value;
    }
    return {};
}

}  // namespace

DatabaseSettings DatabaseSettings::load(const QString& folder, QString* error)
{
    // error must not be null; it is cleared first so an empty text means success.
    error->clear();
    DatabaseSettings settings;
    const QString path = QDir(folder).filePath(QStringLiteral("Duepost.ini"));
    if (!QFile::exists(path))
        return settings;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(Group);
    // Upper-cased so that "qpsql" or "QSQLite" name an engine as well.
    const QString driver = ini.value(QStringLiteral("Driver")).toString().trimmed().toUpper();
    if (!driver.isEmpty())
        settings.driver = driver;
    if (settings.driver != QLatin1String("QSQLITE") && !settings.isServer()) {
        *error = QStringLiteral(
                     "Duepost.ini, [Database] Driver: \"%1\" is not an engine this "
                     "program uses (QSQLITE or QPSQL).")
                     .arg(driver);
        return settings;
    }
    settings.host = ini.value(QStringLiteral("Host")).toString().trimmed();
    bool ok = false;
    const QVariant port = ini.value(QStringLiteral("Port"));
    // A Port left out or blank keeps 5432.
    if (port.isValid() && !port.toString().trimmed().isEmpty()) {
        settings.port = port.toString().trimmed().toInt(&ok);
        // Only 1 to 65535 is accepted; text that is no number gives ok false.
        if (!ok || settings.port <= 0 || settings.port > 65535) {
            *error = QStringLiteral("Duepost.ini, [Database] Port: \"%1\" is not a port number.")
                         .arg(port.toString());
            return settings;
        }
    }
    settings.name = ini.value(QStringLiteral("Name")).toString().trimmed();
    settings.user = ini.value(QStringLiteral("User")).toString().trimmed();
    // Unquoted, a comma splits the value into a list and the blanks around it are lost: the
    // password would not be the one written.
    const QVariant password = ini.value(QStringLiteral("Password"));
    if (password.typeId() == QMetaType::QStringList) {
        *error = QStringLiteral(
            "Duepost.ini, [Database] Password: a password with a comma is written between "
            "double quotes, with \\\" for a double quote and \\\\ for a backslash.");
        return settings;
    }
    // The password is not trimmed, so blanks at either end are kept as part of it.
    settings.password = password.toString();
    settings.sslMode = ini.value(QStringLiteral("SslMode")).toString().trimmed();
    *error = loadTimeouts(ini, &settings.timeouts);
    ini.endGroup();
    if (!error->isEmpty())
        return settings;
    // Reached only when everything read was valid; a file holding a password is made readable and
    // writable by its owner alone.
    if (!settings.password.isEmpty())
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Only a server needs a host and a name; the host is checked first, and either error still
    // returns the settings.
    if (settings.isServer()) {
        if (settings.host.isEmpty())
            *error = QStringLiteral(
                "Duepost.ini, [Database] Host: the database server is not "
                "named.");
        else if (settings.name.isEmpty())
            *error = QStringLiteral(
                         "Duepost.ini, [Database] Name: the database on the server %1 "
                         "is not named.")
                         .arg(settings.host);
    }
    return settings;
}

// Settings that are not QPSQL ignore every server field and give the file's path in the folder.
QString DatabaseSettings::addressIn(const QString& folder) const
{
    if (!isServer())
        return database::pathIn(folder);
    database::ServerAddress server;
    server.host = host;
    server.port = port;
    server.name = name;
    server.user = user;
    server.sslMode = sslMode;
    return database::registerServer(server, password, timeouts);
}
