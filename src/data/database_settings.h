#pragma once

#include <QString>

#include "data/database.h"

// The [Database] group of Duepost.ini: which engine keeps the data, and for a server, how to
// reach it. The embedded file in the data folder is the default and needs nothing.
struct DatabaseSettings {
    QString driver = QStringLiteral("QSQLITE");  // or QPSQL
    QString host;
    int port = 5432;
    QString name;
    QString user;
    QString password;  // never shown, logged, nor part of an address
    QString sslMode;   // libpq's sslmode; empty leaves the library's default
    // LockWaitSeconds, IdleTransactionSeconds, KeepaliveIdleSeconds, KeepaliveIntervalSeconds,
    // KeepaliveCount; each left out keeps its default.
    database::ServerTimeouts timeouts;

    bool isServer() const { return driver == QLatin1String("QPSQL"); }

    // The settings in the folder's Duepost.ini; the file is made owner-only when it holds a
    // password. error gets a sentence when the group names an unknown driver, misses a field or
    // holds a timeout that is no whole number in its range.
    static DatabaseSettings load(const QString& folder, QString* error);

    // Where the data lives for these settings: the file in the folder, or the server's address
    // (its password registered for the connections of this process).
    QString addressIn(const QString& folder) const;
};
