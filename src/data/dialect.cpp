#include "data/dialect.h"

const Dialect& Dialect::sqlite()
{
    static const Dialect dialect;
    return dialect;
}

const Dialect& Dialect::of(const QSqlDatabase&)
{
    return sqlite();
}

QString Dialect::textColumn(const QString& name, int size) const
{
    return QStringLiteral("%1 TEXT(%2) COLLATE NOCASE DEFAULT ''").arg(name).arg(size);
}

QString Dialect::dateColumn(const QString& name) const
{
    return name +
           QStringLiteral(" DATETIME DEFAULT (strftime('%Y-%m-%d 00:00:00','now','localtime'))");
}

QString Dialect::moneyColumn(const QString& name) const
{
    return name + QStringLiteral(" DOUBLE DEFAULT 0");
}

QString Dialect::smallIntColumn(const QString& name) const
{
    return name + QStringLiteral(" SMALLINT DEFAULT 0");
}

QStringList Dialect::connectionSettings() const
{
    // journal_mode=WAL: the data sources and the automatic sender keep their connections open
    // for the whole run; with a write-ahead log their reads never block the cashier's writes,
    // nor the other way round.
    // synchronous=FULL: the log is flushed to the disk at every commit, so a payment that the
    // cashier has seen confirmed survives a power cut or a killed process. A commit costs a
    // flush, which one cashier's pace never notices.
    // foreign_keys=OFF: the tables have no keys; IDNo is their only link.
    // case_sensitive_like=OFF: LIKE ignores case as the other text comparisons do.
    return {
        QStringLiteral("PRAGMA foreign_keys=OFF"),
        QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("PRAGMA synchronous=FULL"),
        QStringLiteral("PRAGMA case_sensitive_like=OFF"),
    };
}
