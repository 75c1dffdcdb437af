#pragma once

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>

// A statement with its bound values. When `table` is set the rows are updatable: the
// statement then selects that table's rowid under the name "RowId".
struct Statement {
    QString sql;
    QVariantList params;
    QString table;
};

// The rows of one statement, loaded in the statement's order, with a current row; the
// stand-in for a bound data control. Rows are written back to the file by their rowid.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    ~DataSource() override;

    // Opens this source's own connection to the database file.
    bool bindDatabase(const QString& path);
    QSqlDatabase database() const;
    void close();

    void setRecordSource(const Statement& statement);
    const Statement& recordSource() const { return statement_; }
    // Runs the statement again; the first row becomes current (none when empty).
    bool refresh();

    int rowCount() const { return static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rows_.isEmpty(); }
    const QStringList& fieldNames() const { return fields_; }
    int fieldIndex(const QString& name) const;  // case-insensitive, -1 when absent

    int currentRow() const { return current_; }  // -1 when there is none
    void setCurrentRow(int row);
    bool atEnd() const { return current_ < 0 || current_ >= rowCount(); }
    void moveNext();
    void moveLast();

    QVariant value(int row, int field) const;
    QVariant value(int row, const QString& field) const;
    QVariant value(const QString& field) const;  // of the current row
    QVariantMap currentRecord() const;

    // Makes the first row that meets the predicate current; false (nothing moves) when none.
    using Predicate = std::function<bool(const DataSource&, int row)>;
    bool findFirst(const Predicate& predicate);
    int findFirstRow(const Predicate& predicate) const;

    // Writes fields of the current row to the file by its rowid and into the loaded row.
    bool writeCurrent(const QVariantMap& values);
    // Inserts a row into the updatable table; the loaded rows are not changed until refresh.
    bool addRow(const QVariantMap& values);
    // Deletes the current row from the file; the loaded rows are not changed until refresh.
    bool deleteCurrent();

    QString lastError() const { return lastError_; }

signals:
    void aboutToReload();
    void reloaded();
    void rowChanged(int row);
    void currentRowChanged(int row);

private:
    // The rowid of the current row, or null with lastError() saying why.
    QVariant currentRowId(const QString& action);
    // Runs one change with bound values; with a rowid, a change that finds no row fails.
    bool executeChange(const QString& sql, const QVariantList& values, bool onOneRow);

    QString connectionName_;
    Statement statement_;
    QStringList fields_;
    QHash<QString, int> fieldIndex_;
    QVector<QVariantList> rows_;
    int current_ = -1;
    QString lastError_;
};
