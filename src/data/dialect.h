#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <initializer_list>

// What the SQL of this program says differently from one engine to another. Services and
// queries ask this object instead of writing an engine's own words, so that the engines differ
// here and nowhere else.
//
// The embedded engine keeps its implicit rowid. On the server every table gets a real key
// column of the same name, filled by the engine, so that a statement that reads or names a
// row's identity is the same text on both.
class Dialect {
public:
    enum class Engine { SQLite, PostgreSQL };

    // The dialect of the engine behind a connection.
    static const Dialect& of(const QSqlDatabase& db);
    static const Dialect& sqlite();
    static const Dialect& postgresql();

    bool isServer() const { return engine_ == Engine::PostgreSQL; }

    // The column that identifies a row of any table, in a select list or a WHERE clause.
    QString rowId() const { return QStringLiteral("rowid"); }
    // A column named so by every statement that reads a row's identity.
    QString rowIdAlias() const { return QStringLiteral("RowId"); }
    // The key column a table gets where the engine has no implicit one (first in the list),
    // or an empty text.
    QString keyColumn() const;
    // A text column that compares without regard to case.
    QString textColumn(const QString& name, int size) const;
    // A text column that compares exactly (stored times, messages' keys).
    QString exactTextColumn(const QString& name) const;
    // A date column whose default is the day of insertion at midnight, in the stored text form.
    QString dateColumn(const QString& name) const;
    QString moneyColumn(const QString& name) const;
    QString smallIntColumn(const QString& name) const;
    // A whole-number key given by the program (receipt numbers).
    QString integerKeyColumn(const QString& name) const;
    // Makes a comparison or an order ignore case where the column itself does not.
    QString noCase() const;
    // An expression compared without regard to case (texts joined together lose the columns'
    // own way of comparing).
    QString caseless(const QString& expression) const;
    // An expression compared and grouped exactly, letter case included.
    QString exact(const QString& expression) const;
    // The last characters of a text.
    QString lastCharacters(const QString& expression, int count) const;
    // Equal, with a null equal to a null.
    QString sameOrBothNull(const QString& left, const QString& right) const;
    // The join that keeps its tables in the order written, where the engine would otherwise
    // choose (the file's engine takes CROSS JOIN so).
    QString joinInThisOrder() const;
    // LIKE that ignores the case of ASCII letters, also on texts joined together.
    QString likeWithoutCase() const;
    // A text of the given character codes, as an expression.
    QString characters(std::initializer_list<int> codes) const;
    // A table's or column's name written so that the engine takes it as it is meant.
    QString quotedName(const QString& name) const;
    // An insert that gives the new row's identity as its one result column.
    QString insertGivingRowId(const QString& insert) const;
    // Whether a query may stream its rows (forward only) while other statements run on its
    // connection. The server's driver streams one query per connection and drops the rest of
    // an earlier one when another runs, so there every result is fetched whole at once.
    bool streamsBesideOthers() const { return !isServer(); }
    // What every connection runs when it opens.
    QStringList connectionSettings() const;
    // The cashier of the connection as an expression: the server's signed-in role, the
    // operating-system user on the file (see data/cashier.h).
    QString cashier() const;
    // Now, as the database's clock tells it, in the stored text form of times.
    QString now() const;

    // The work that windows on several computers must do one after another. The embedded
    // engine has one window per file and needs none of this.
    enum class Serialised : qint64 {
        StudentNumbers = 0x4475655374644e6f,  // "DueStdNo": checks and numbers of a new student
        Bills = 0x44756542696c6c73,           // "DueBills": every change of the bills
        AutomaticSender = 0x447565534d536572  // "DueSMSer": the one window that sends reminders
    };
    // Run first in a transaction: the rest of the transaction waits until no other one that ran
    // it for the same work is open, and then reads what that one stored. Empty where the
    // engine's own writer lock does that already.
    QString serialiseStatements(Serialised work) const;
    // Appended to a select of rows to be changed: nobody else changes them until the
    // transaction ends.
    QString lockedRead() const;
    // A statement giving true when this connection now holds the work's lock for as long as it
    // stays open (or until released), false when another connection holds it. Empty where no
    // other connection can do the work.
    QString holdStatement(Serialised work) const;
    QString releaseStatement(Serialised work) const;

private:
    explicit Dialect(Engine engine) : engine_(engine) {}
    Engine engine_;
};
