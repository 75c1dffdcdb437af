#include "server_school.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <cmath>
#include <cstdio>

#include "data/database.h"

namespace server_school {

namespace {

// The summary is made from the bills once they are all in: kept row by row by its trigger,
// it would cost a trigger call for each of 1.2 million bills.
const QStringList Derived = {QStringLiteral("periodsummary"), QStringLiteral("periodspellings")};

// Each statement carries at most this many values; the server takes up to 65,535.
const int ValuesPerStatement = 12000;

QSqlQuery must(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    const bool ok = params.isEmpty() ? query.exec(sql) : [&] {
        if (!query.prepare(sql))
            return false;
        for (const QVariant& value : params)
            query.addBindValue(value);
        return query.exec();
    }();
    if (!ok)
        qFatal("%s: %s", qPrintable(sql.left(300)), qPrintable(query.lastError().text()));
    return query;
}

QStringList column(QSqlQuery query, int index = 0)
{
    QStringList values;
    while (query.next())
        values << query.value(index).toString();
    return values;
}

DatabaseSettings named(DatabaseSettings settings, const QString& name)
{
    settings.name = name;
    return settings;
}

bool exists(const DatabaseSettings& cluster, const QString& name)
{
    const QString connection = QStringLiteral("bench-cluster-look");
    bool found = false;
    {
        QSqlDatabase db = database::openConnection(cluster.addressIn(QString()), connection);
        if (!db.isOpen())
            qFatal("cannot reach the cluster at %s:%d", qPrintable(cluster.host), cluster.port);
        QSqlQuery q =
            must(db, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name});
        found = q.next();
    }
    database::closeConnection(connection);
    return found;
}

struct Table {
    QString name;         // as the file spells it
    QStringList columns;  // the columns both have, the file's rowid first where the server keeps it
    QStringList money;    // the numeric columns, whose sums are compared after the copy
    bool keepsRowId = false;
};

// The tables of the file that the server's schema has too, each with the columns both have.
QVector<Table> sharedTables(QSqlDatabase& file, QSqlDatabase& server)
{
    QVector<Table> tables;
    const QStringList names =
        column(must(file, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "AND name NOT LIKE 'sqlite_%' ORDER BY name")));
    for (const QString& name : names) {
        if (Derived.contains(name.toLower()))
            continue;
        QSqlQuery serverColumns = must(server,
                                       QStringLiteral("SELECT column_name, data_type FROM "
                                                      "information_schema.columns WHERE "
                                                      "table_schema = 'public' AND table_name = ?"),
                                       {name.toLower()});
        QSet<QString> onServer;
        QSet<QString> numeric;
        while (serverColumns.next()) {
            onServer.insert(serverColumns.value(0).toString());
            if (serverColumns.value(1).toString() == QLatin1String("numeric"))
                numeric.insert(serverColumns.value(0).toString());
        }
        if (onServer.isEmpty())
            continue;
        Table table;
        table.name = name;
        table.keepsRowId = onServer.contains(QStringLiteral("rowid"));
        if (table.keepsRowId)
            table.columns << QStringLiteral("rowid");
        for (const QString& c :
             column(must(file, QStringLiteral("PRAGMA table_info(\"%1\")").arg(name)), 1)) {
            if (!onServer.contains(c.toLower()) || c.toLower() == QLatin1String("rowid"))
                continue;
            table.columns << c;
            if (numeric.contains(c.toLower()))
                table.money << c;
        }
        tables << table;
    }
    return tables;
}

// The indexes of the tables to fill that no constraint owns: the program's schema step makes
// each of them when it is missing.
QStringList droppableIndexes(QSqlDatabase& server, const QVector<Table>& tables)
{
    QStringList names;
    for (const Table& t : tables)
        names << t.name.toLower();
    QStringList indexes;
    QSqlQuery q = must(server, QStringLiteral("SELECT i.indexname, i.tablename FROM pg_indexes i "
                                              "WHERE i.schemaname = 'public' AND NOT EXISTS "
                                              "(SELECT 1 FROM pg_constraint c "
                                              "WHERE c.conname = i.indexname)"));
    while (q.next()) {
        if (names.contains(q.value(1).toString()))
            indexes << q.value(0).toString();
    }
    return indexes;
}

QString insertOf(const Table& t, int rows)
{
    const QString one = QLatin1Char('(') +
                        QStringList(t.columns.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                        QLatin1Char(')');
    // The server's identity columns take the file's rowids as they are.
    return QStringLiteral("INSERT INTO %1(%2) OVERRIDING SYSTEM VALUE VALUES %3")
        .arg(t.name, t.columns.join(QLatin1Char(',')),
             QStringList(rows, one).join(QLatin1Char(',')));
}

void copyRows(const Table& t, QSqlDatabase& file, QSqlDatabase& server)
{
    const int perStatement = qMax(1, ValuesPerStatement / static_cast<int>(t.columns.size()));
    QSqlQuery full(server);
    if (!full.prepare(insertOf(t, perStatement)))
        qFatal("%s: %s", qPrintable(t.name), qPrintable(full.lastError().text()));
    QSqlQuery read = must(file, QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY rowid")
                                    .arg(t.columns.join(QLatin1Char(',')), t.name));
    QVariantList pending;
    const int width = static_cast<int>(t.columns.size());
    const auto flush = [&](QSqlQuery& insert) {
        for (const QVariant& value : pending)
            insert.addBindValue(value);
        if (!insert.exec())
            qFatal("%s: %s", qPrintable(t.name), qPrintable(insert.lastError().text()));
        pending.clear();
    };
    while (read.next()) {
        for (int i = 0; i < width; ++i)
            pending << read.value(i);
        if (pending.size() == perStatement * width)
            flush(full);
    }
    if (!pending.isEmpty()) {
        QSqlQuery rest(server);
        if (!rest.prepare(insertOf(t, static_cast<int>(pending.size()) / width)))
            qFatal("%s: %s", qPrintable(t.name), qPrintable(rest.lastError().text()));
        flush(rest);
    }
    if (t.keepsRowId) {
        // New rows of the runs continue after the file's highest rowid.
        must(server, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', 'rowid'), "
                                    "coalesce(max(rowid), 0) + 1, false) FROM %1")
                         .arg(t.name.toLower()));
    }
}

// The rows and the money of each table, in cents, on either engine.
QString totals(QSqlDatabase& db, const Table& t)
{
    QStringList parts = {QStringLiteral("count(*)")};
    for (const QString& m : t.money)
        parts << QStringLiteral("coalesce(sum(%1), 0)").arg(m);
    QSqlQuery q =
        must(db, QStringLiteral("SELECT %1 FROM %2").arg(parts.join(QLatin1Char(',')), t.name));
    q.next();
    QStringList values = {q.value(0).toString()};
    for (int i = 1; i < parts.size(); ++i)
        values << QString::number(std::llround(q.value(i).toDouble() * 100));
    return values.join(QLatin1Char(' '));
}

}  // namespace

void onCluster(const DatabaseSettings& cluster, const QString& statement)
{
    const QString connection = QStringLiteral("bench-cluster");
    {
        QString error;
        QSqlDatabase db =
            database::openConnection(cluster.addressIn(QString()), connection, &error);
        if (!db.isOpen())
            qFatal("cannot reach the cluster: %s", qPrintable(error));
        must(db, statement);
    }
    database::closeConnection(connection);
}

void ensureLoaded(const DatabaseSettings& cluster, const QString& file, const QString& name)
{
    if (exists(cluster, name))
        return;
    QElapsedTimer clock;
    clock.start();
    std::printf("copying %s into the database %s ...\n", qPrintable(file), qPrintable(name));
    std::fflush(stdout);
    // Filled under another name and renamed at the end, so that a copy cut short is never
    // taken for a whole one.
    const QString loading = name + QStringLiteral("_loading");
    onCluster(cluster, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(loading));
    onCluster(cluster, QStringLiteral("CREATE DATABASE %1").arg(loading));
    const QString address = named(cluster, loading).addressIn(QString());
    QString error = database::ensureSchema(address);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));

    QStringList indexes;
    const QString fileConnection = QStringLiteral("bench-copy-file");
    const QString serverConnection = QStringLiteral("bench-copy-server");
    {
        QSqlDatabase source = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), fileConnection);
        source.setDatabaseName(file);
        source.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!source.open())
            qFatal("cannot read %s: %s", qPrintable(file), qPrintable(source.lastError().text()));
        QSqlDatabase server = database::openConnection(address, serverConnection, &error);
        if (!server.isOpen())
            qFatal("%s", qPrintable(error));
        // Without its triggers the summary counts as not made yet: the program's schema step
        // below fills it from the bills in one statement and puts the triggers back.
        must(server, QStringLiteral("DROP TRIGGER IF EXISTS PeriodSummary_Change ON TableOfBill"));
        must(server,
             QStringLiteral("DROP TRIGGER IF EXISTS PeriodSummary_Spellings ON PeriodSummary"));
        must(server, QStringLiteral("DROP TRIGGER IF EXISTS PeriodAccounts_Change ON TableOfBill"));
        const QVector<Table> tables = sharedTables(source, server);
        // Each index is built once from the whole table, by the schema step below, instead of
        // being kept row by row through 1.2 million inserts of case-insensitive texts.
        indexes = droppableIndexes(server, tables);
        for (const QString& index : indexes)
            must(server, QStringLiteral("DROP INDEX %1").arg(index));
        server.transaction();
        for (const Table& t : tables)
            copyRows(t, source, server);
        if (!server.commit())
            qFatal("%s", qPrintable(server.lastError().text()));
        for (const Table& t : tables) {
            const QString inFile = totals(source, t), onServer = totals(server, t);
            if (inFile != onServer)
                qFatal("%s differs after the copy: rows and cents %s in the file, %s on the server",
                       qPrintable(t.name), qPrintable(inFile), qPrintable(onServer));
            std::printf("  %s: %s\n", qPrintable(t.name), qPrintable(onServer));
        }
    }
    database::closeConnection(serverConnection);
    QSqlDatabase::removeDatabase(fileConnection);
    error = database::ensureSchema(address);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    {
        QSqlDatabase server = database::openConnection(address, serverConnection, &error);
        const QStringList present = column(
            must(server,
                 QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = 'public'")));
        for (const QString& index : indexes) {
            if (!present.contains(index))
                qFatal("the schema step did not make the index %s again", qPrintable(index));
        }
        // The planner's statistics and the visibility map, as a school's server has them after
        // its routine vacuum.
        must(server, QStringLiteral("VACUUM ANALYZE"));
    }
    database::closeConnection(serverConnection);
    onCluster(cluster, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(loading, name));
    std::printf("copied in %.0f s\n", clock.elapsed() / 1000.0);
    std::fflush(stdout);
}

DatabaseSettings makeWorkingCopy(const DatabaseSettings& cluster, const QString& school,
                                 const QString& work)
{
    onCluster(cluster, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(work));
    onCluster(cluster, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(work, school));
    return named(cluster, work);
}

}  // namespace server_school
