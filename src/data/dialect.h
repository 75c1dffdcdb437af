#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// What the SQL of this program says differently from one engine to another. Services and
// queries ask this object instead of writing an engine's own words, so that a second engine
// is one more object here and no change to them.
class Dialect {
public:
    // The dialect of the engine behind a connection (SQLite is the only one so far).
    static const Dialect& of(const QSqlDatabase& db);
    static const Dialect& sqlite();

    // The column that identifies a row of any table, in a select list or a WHERE clause.
    QString rowId() const { return QStringLiteral("rowid"); }
    // A column named so by every statement that reads a row's identity.
    QString rowIdAlias() const { return QStringLiteral("RowId"); }
    // A text column that compares without regard to case.
    QString textColumn(const QString& name, int size) const;
    // A date column whose default is the day of insertion at midnight, in the stored text form.
    QString dateColumn(const QString& name) const;
    QString moneyColumn(const QString& name) const;
    QString smallIntColumn(const QString& name) const;
    // Makes a comparison or an order ignore case where the column itself does not.
    QString noCase() const { return QStringLiteral(" COLLATE NOCASE"); }
    // What every connection runs when it opens.
    QStringList connectionSettings() const;
};
