#pragma once

#include <QHash>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

class QSqlQuery;
class QTimer;

// A statement with its bound values. When `table` is set the rows are updatable: the
// statement then selects that table's rowid under the name "RowId".
struct Statement {
    Statement() = default;
    // The statement of a list: its text, its bound values and the table its rows are of.
    Statement(QString sql, QVariantList params, QString table)
        : sql(std::move(sql)), params(std::move(params)), table(std::move(table))
    {
    }

    QString sql;
    QVariantList params;
    QString table;
    // Optional: a statement giving the exact number of rows the list will hold, with its own
    // bound values. With it the first rows are shown at once and the rest are loaded while
    // the window is idle.
    QString countSql;
    QVariantList countParams;
    // Optional: rows for which this holds, with the row before them, are one row and only
    // the first of them is kept. The statement orders such rows side by side.
    std::function<bool(const QVariantList& before, const QVariantList& row)> sameRow;
};

// Lets go of a large value on a worker thread, so that freeing a list of a hundred thousand
// rows costs the click that replaces it nothing.
template <typename T>
void letGoInBackground(T&& value)
{
    auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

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
    // The connection, opened again first when the server or the network dropped it (unless
    // the server is known to be down: then the call made on it fails at once). For a write
    // through this source's connection.
    QSqlDatabase liveDatabase();
    void close();

    void setRecordSource(const Statement& statement);
    const Statement& recordSource() const { return statement_; }
    // Runs the statement again; the first row becomes current (none when empty). A statement
    // with a count statement gives its first rows and its count at once and loads the rest
    // while the event loop is idle; every row is there all the same whenever it is asked
    // for, since asking loads the rows up to it first.
    bool refresh();
    // Loads whatever rows are still to come.
    void finishLoading();
    bool isLoading() const { return pending_ != nullptr; }
    // Told true before a load the caller waits for that may take a while, false after it.
    void setBusyNotice(std::function<void(bool busy)> notice) { busyNotice_ = std::move(notice); }

    // The number of rows of the whole list, also of those still to be loaded.
    int rowCount() const { return pending_ ? expectedRows_ : static_cast<int>(rows_.size()); }
    bool isEmpty() const { return rowCount() == 0; }
    const QStringList& fieldNames() const { return fields_; }
    int fieldIndex(const QString& name) const;  // case-insensitive, -1 when absent

    int currentRow() const { return current_; }  // -1 when there is none
    void setCurrentRow(int row);
    bool atEnd() const { return current_ < 0 || current_ >= rowCount(); }
    void moveNext();
    void moveLast();

    QVariant value(int row, int field) const;
    // The loaded values of a row (empty past the end); loads the rows up to it first.
    const QVariantList& rowValues(int row) const;
    QVariant value(int row, const QString& field) const;
    QVariant value(const QString& field) const;  // of the current row
    QVariantMap currentRecord() const;

    // Makes the first row that meets the predicate current; false (nothing moves) when none.
    using Predicate = std::function<bool(const DataSource&, int row)>;
    bool findFirst(const Predicate& predicate);
    int findFirstRow(const Predicate& predicate) const;
    // The same among the rows loaded so far, which lead the list; -1 when none of them does.
    int findFirstLoadedRow(const Predicate& predicate) const;
    // Whether the statement gives a row, read as the list is: while the rest of the list is
    // still to come, in the state of the file that its count was taken in. True when the
    // statement fails, so that a caller falls back on looking at every row.
    bool anyRow(const Statement& statement) const;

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
    // Loads up to `limit` more rows of the pending statement; false once it has none left.
    bool fetch(int limit);
    // Ends the pending statement and its read transaction. Rows given up on purpose (the
    // list is about to be replaced) need no word to the grids.
    void endLoading(bool givingUp = false);
    // Makes sure the row is loaded, when it belongs to the list at all.
    void loadThrough(int row) const;
    void loadIdleBatch();

    // The rowid of the current row, or null with lastError() saying why.
    QVariant currentRowId(const QString& action);
    // Runs one change with bound values; with a rowid, a change that finds no row fails.
    bool executeChange(const QString& sql, const QVariantList& values, bool onOneRow);

    QString connectionName_;
    QString address_;  // of the bound database
    Statement statement_;
    QStringList fields_;
    QHash<QString, int> fieldIndex_;
    QVector<QVariantList> rows_;
    // While the rest of the list is still to come: its statement, open in a read transaction
    // that began with the count, and that count.
    std::unique_ptr<QSqlQuery> pending_;
    int expectedRows_ = 0;
    bool staged_ = false;
    std::function<bool(const QVariantList&, const QVariantList&)> sameRow_;
    QTimer* idle_ = nullptr;
    std::function<void(bool)> busyNotice_;
    int current_ = -1;
    QString lastError_;
};
