#include "data/server_copy.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <vector>

#include "data/data_error.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/period_accounts.h"
#include "data/server_schema.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "platform/money.h"

namespace server_copy {

namespace {

enum class Kind { Whole, Text, Money };

struct Column {
    const char* name;
    Kind kind;
};

struct Table {
    const char* name;
    const char* words;  // what its rows are called in the figures; null: not compared
    // The server gives the table a key column of its own, which takes the file's rowid.
    bool keyed;
    // Every file of the program has it; a file made before the others were added lacks them.
    bool required;
    std::vector<Column> columns;
};

// Every table the program writes, bills before the journal that refers to them. The summary of
// billing periods is the server's to keep and is made from the copied bills.
const std::vector<Table>& tables()
{
    static const std::vector<Table> all = {
        {"StudentRecord",
         "Students",
         true,
         true,
         {{"IDNo", Kind::Text},
          {"LastName", Kind::Text},
          {"FirstName", Kind::Text},
          {"MiddleName", Kind::Text},
          {"ParentName", Kind::Text},
          {"ContactNo", Kind::Text},
          {"Gender", Kind::Text}}},
        {"TableOfBill",
         "Bills",
         true,
         true,
         {{"IDNo", Kind::Text},
          {"Months", Kind::Text},
          {"AmountFee", Kind::Money},
          {"SMSDate", Kind::Text},
          {"BalanceBill", Kind::Money},
          {"CurrentBill", Kind::Money},
          {"PaidAmount", Kind::Money},
          {"YearName", Kind::Text},
          {"GradeName", Kind::Text},
          {"SectionName", Kind::Text},
          {"SMSCount", Kind::Whole}}},
        {"PaymentJournal",
         "Receipts",
         false,
         false,
         {{"ReceiptNo", Kind::Whole},
          {"ReceivedAt", Kind::Text},
          {"IDNo", Kind::Text},
          {"BillId", Kind::Whole},
          {"YearName", Kind::Text},
          {"GradeName", Kind::Text},
          {"SectionName", Kind::Text},
          {"DueDate", Kind::Text},
          {"PaidBefore", Kind::Money},
          {"PaidAfter", Kind::Money},
          {"Received", Kind::Money},
          {"BillBalance", Kind::Money},
          {"PeriodBalance", Kind::Money}}},
        {"ReceiptCounter", nullptr, false, false, {{"Id", Kind::Whole}, {"LastNo", Kind::Whole}}},
        {"ReminderLog",
         "Reminders logged",
         true,
         false,
         {{"LoggedAt", Kind::Text},
          {"IDNo", Kind::Text},
          {"ContactNo", Kind::Text},
          {"YearName", Kind::Text},
          {"GradeName", Kind::Text},
          {"SectionName", Kind::Text},
          {"Months", Kind::Text},
          {"Message", Kind::Text},
          {"Reply", Kind::Text},
          {"Sent", Kind::Whole},
          {"Sender", Kind::Text}}},
    };
    return all;
}

// The money columns whose totals must come out the same on both sides, to the cent.
bool isChecked(const Table& table, const Column& column)
{
    const QLatin1String t(table.name);
    const QLatin1String c(column.name);
    return (t == QLatin1String("TableOfBill") &&
            (c == QLatin1String("AmountFee") || c == QLatin1String("PaidAmount"))) ||
           (t == QLatin1String("PaymentJournal") && c == QLatin1String("Received"));
}

// Rows per insert: enough that the statements' round trips cost little next to the rows, few
// enough that one statement's text stays within a megabyte.
constexpr int BatchRows = 2000;

// Lets a window that holds a table a moment finish, and a stuck one give a message.
const QString LockTimeout = QStringLiteral("SET LOCAL lock_timeout = '15s'");

QString connectionName(const char* purpose)
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("duepost-copy-%1-%2").arg(QLatin1String(purpose)).arg(++counter);
}

// The amount as the server reads a decimal: exact, whatever the double it came from.
QString decimalText(Money amount)
{
    const qint64 cents = amount.inCents();
    const quint64 magnitude = cents < 0 ? 0 - quint64(cents) : quint64(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// A value in the words of JSON: whole numbers bare, every other value a string.
void appendJson(QString& json, const QVariant& value)
{
    if (value.isNull()) {
        json += QStringLiteral("null");
        return;
    }
    if (value.typeId() == QMetaType::LongLong) {
        json += QString::number(value.toLongLong());
        return;
    }
    const QString text = value.toString();
    json += QLatin1Char('"');
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\')) {
            json += QLatin1Char('\\');
            json += c;
        } else if (c.unicode() < 0x20) {
            json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            json += c;
        }
    }
    json += QLatin1Char('"');
}

void execute(QSqlDatabase& db, const QString& statement)
{
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw DataError::from(query.lastError());
}

// The file, opened so that nothing can write to it, and read in one snapshot.
class FileSide {
public:
    explicit FileSide(const QString& path) : name_(connectionName("file"))
    {
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=ro"));
        db_.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db_.setConnectOptions(
            QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db_.open())
            throw DataError(QStringLiteral("cannot open the database file %1: %2")
                                .arg(path, engineText(db_.lastError())));
        // One read transaction: the counts and the rows are of the same moment even if the
        // program is writing to the file meanwhile.
        if (!db_.transaction())
            throw DataError::from(db_.lastError());
    }
    ~FileSide()
    {
        db_.rollback();
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
    }
    FileSide(const FileSide&) = delete;
    FileSide& operator=(const FileSide&) = delete;

    QSqlDatabase& db() { return db_; }

    bool has(const char* table)
    {
        return !sql::scalar(db_,
                            QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                                           "name = ? COLLATE NOCASE"),
                            {QLatin1String(table)})
                    .isNull();
    }

private:
    QString name_;
    QSqlDatabase db_;
};

// What one table holds in the file, counted before the copy and summed while reading.
struct Tally {
    qint64 rows = 0;
    std::vector<Money> totals;  // per column; only the checked columns' are compared
};

QString columnList(const Table& table, bool withKey)
{
    QStringList names;
    if (withKey)
        names << QStringLiteral("rowid");
    for (const Column& column : table.columns)
        names << QLatin1String(column.name);
    return names.join(QStringLiteral(", "));
}

// The file's value as the server's column takes it, added to the column's total.
QVariant forServer(const QVariant& stored, Kind kind, Money& total, const Table& table,
                   const Column& column, qint64 rowId)
{
    if (stored.isNull())
        return stored;
    switch (kind) {
        case Kind::Whole:
            return stored.toLongLong();
        case Kind::Money: {
            const Money amount = Money::fromStored(stored);
            total += amount;
            return decimalText(amount);
        }
        case Kind::Text: {
            const QString text = stored.toString();
            // The server's texts cannot hold the character of code 0; the row is named here,
            // where the engine would only refuse the batch.
            if (text.contains(QChar(0)))
                throw DataError(QStringLiteral("the file's %1 row %2 holds in %3 a character "
                                               "of code 0, which the server cannot keep.")
                                    .arg(QLatin1String(table.name))
                                    .arg(rowId)
                                    .arg(QLatin1String(column.name)));
            return text;
        }
    }
    return stored;
}

class Copier {
public:
    // Made before the transaction and ended after it, so that the server's prepared inserts
    // are let go when it is over, also after a failure.
    Copier(FileSide& file, QSqlDatabase& server, const Progress& progress)
        : file_(file), server_(server), progress_(progress), insert_(server)
    {
    }

    // Counts the file's rows, so that the progress knows the whole.
    void countFile()
    {
        for (const Table& table : tables()) {
            Tally tally;
            tally.totals.resize(table.columns.size());
            if (file_.has(table.name))
                tally.rows =
                    sql::scalar(
                        file_.db(),
                        QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table.name)))
                        .toLongLong();
            else if (table.required)
                throw DataError(QStringLiteral("the file lacks the table %1; it is not this "
                                               "program's database.")
                                    .arg(QLatin1String(table.name)));
            total_ += tally.rows;
            tallies_.push_back(tally);
        }
    }

    void refuseUnlessEmpty()
    {
        QStringList held;
        for (const Table& table : tables()) {
            if (!table.words)
                continue;
            const qint64 rows =
                sql::scalar(
                    server_,
                    QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table.name)))
                    .toLongLong();
            if (rows > 0)
                held << QStringLiteral("%1: %2").arg(QLatin1String(table.words)).arg(rows);
        }
        if (!held.isEmpty())
            throw DataError(QStringLiteral("it already holds data (%1); a school is copied only "
                                           "into an empty database.")
                                .arg(held.join(QStringLiteral(", "))));
    }

    void copyAll()
    {
        // The counter the empty database was given makes way for the file's.
        execute(server_, QStringLiteral("DELETE FROM ReceiptCounter"));
        report();
        for (size_t i = 0; i < tables().size(); ++i)
            copyTable(tables()[i], tallies_[i]);
        // A file whose journal came before its counter gets the counter the schema gives it.
        execute(server_, QStringLiteral("INSERT INTO ReceiptCounter(Id, LastNo) SELECT 1, "
                                        "COALESCE(MAX(ReceiptNo), 0) FROM PaymentJournal WHERE "
                                        "true ON CONFLICT DO NOTHING"));
        // New rows continue after the highest copied identity.
        for (const Table& table : tables()) {
            if (!table.keyed)
                continue;
            sql::scalar(server_,
                        QStringLiteral("SELECT setval(pg_get_serial_sequence(?, "
                                       "'rowid'), COALESCE(MAX(rowid), 0) + 1, false) "
                                       "FROM %1")
                            .arg(QLatin1String(table.name)),
                        {QString::fromLatin1(table.name).toLower()});
        }
    }

    // The counts and totals of both sides.
    QList<Figure> figures()
    {
        QList<Figure> figures;
        for (size_t i = 0; i < tables().size(); ++i) {
            const Table& table = tables()[i];
            const Tally& tally = tallies_[i];
            // The counter is one row, made by the schema where the file had none.
            if (!table.words)
                continue;
            QStringList select = {QStringLiteral("count(*)")};
            std::vector<size_t> checked;
            for (size_t c = 0; c < table.columns.size(); ++c) {
                if (!isChecked(table, table.columns[c]))
                    continue;
                checked.push_back(c);
                select << QStringLiteral("(COALESCE(SUM(%1), 0) * 100)::bigint")
                              .arg(QLatin1String(table.columns[c].name));
            }
            QSqlQuery q = sql::run(
                server_, QStringLiteral("SELECT %1 FROM %2")
                             .arg(select.join(QStringLiteral(", ")), QLatin1String(table.name)));
            q.next();
            figures << Figure{QLatin1String(table.words), QString::number(tally.rows),
                              QString::number(q.value(0).toLongLong())};
            for (size_t k = 0; k < checked.size(); ++k) {
                const Column& column = table.columns[checked[k]];
                figures << Figure{QStringLiteral("%1: %2 total")
                                      .arg(QLatin1String(table.words), QLatin1String(column.name)),
                                  tally.totals[checked[k]].format(),
                                  Money::cents(q.value(int(k) + 1).toLongLong()).format()};
            }
        }
        // The summary made on the server counts every copied bill once.
        figures << Figure{
            QStringLiteral("Bills in the billing periods' summary"), QString::number(billsInFile()),
            QString::number(sql::scalar(server_, QStringLiteral("SELECT COALESCE(SUM(Bills), "
                                                                "0) FROM PeriodSummary"))
                                .toLongLong())};
        return figures;
    }

private:
    qint64 billsInFile() const
    {
        for (size_t i = 0; i < tables().size(); ++i)
            if (QLatin1String(tables()[i].name) == QLatin1String("TableOfBill"))
                return tallies_[i].rows;
        return 0;
    }

    void report()
    {
        if (progress_ && !progress_(done_, total_))
            throw DataError(QStringLiteral("the copy was stopped."));
    }

    void copyTable(const Table& table, Tally& expected)
    {
        if (expected.rows == 0)
            return;
        QSqlQuery read(file_.db());
        read.setForwardOnly(true);
        if (!read.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                           .arg(columnList(table, true), QLatin1String(table.name))))
            throw DataError::from(read.lastError());

        // The server's names of the columns, as the rows' keys.
        QStringList keys;
        if (table.keyed)
            keys << QStringLiteral("\"rowid\":");
        for (const Column& column : table.columns)
            keys << QLatin1Char('"') + QString::fromLatin1(column.name).toLower() +
                        QStringLiteral("\":");
        if (!insert_.prepare(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM "
                                            "json_populate_recordset(NULL::%1, ?::json)")
                                 .arg(QLatin1String(table.name), columnList(table, table.keyed))))
            throw DataError::from(insert_.lastError());

        QString batch;
        int rowsInBatch = 0;
        const auto send = [&] {
            batch += QLatin1Char(']');
            insert_.bindValue(0, batch);
            if (!insert_.exec())
                throw DataError::from(insert_.lastError());
            done_ += rowsInBatch;
            rowsInBatch = 0;
            batch.clear();
            report();
        };

        Tally seen;
        seen.totals.resize(table.columns.size());
        while (read.next()) {
            const qint64 rowId = read.value(0).toLongLong();
            batch += rowsInBatch == 0 ? QStringLiteral("[{") : QStringLiteral(",{");
            int key = 0;
            if (table.keyed) {
                batch += keys[key++];
                batch += QString::number(rowId);
            }
            for (size_t c = 0; c < table.columns.size(); ++c) {
                const Column& column = table.columns[c];
                if (key > 0)
                    batch += QLatin1Char(',');
                batch += keys[key++];
                appendJson(batch, forServer(read.value(int(c) + 1), column.kind, seen.totals[c],
                                            table, column, rowId));
            }
            batch += QLatin1Char('}');
            ++seen.rows;
            if (++rowsInBatch == BatchRows)
                send();
        }
        if (read.lastError().isValid())
            throw DataError::from(read.lastError());
        if (rowsInBatch > 0)
            send();
        // The rows read are those counted; the totals are what the file's rows hold.
        expected.totals = seen.totals;
        if (seen.rows != expected.rows)
            throw DataError(QStringLiteral("the file's %1 gave %2 rows where it counts %3.")
                                .arg(QLatin1String(table.name))
                                .arg(seen.rows)
                                .arg(expected.rows));
    }

    FileSide& file_;
    QSqlDatabase& server_;
    const Progress& progress_;
    QSqlQuery insert_;
    std::vector<Tally> tallies_;
    qint64 total_ = 0;
    qint64 done_ = 0;
};

// What the server keeps up row by row, set aside while a whole school goes in at once: the
// summary's triggers (the summary is made once from the copied bills) and the tables' indexes
// (built once from the copied rows, many times faster than row by row). Only the tables' owner
// may do so; another user's copy keeps them, and is slower.
class SetAside {
public:
    explicit SetAside(QSqlDatabase& server) : server_(server)
    {
        execute(server_, QStringLiteral("SAVEPOINT set_aside"));
        try {
            QSqlQuery indexes = sql::run(
                server_,
                QStringLiteral("SELECT indexrelid::regclass::text, pg_get_indexdef(indexrelid) "
                               "FROM pg_index WHERE indrelid = ANY (ARRAY['studentrecord', "
                               "'tableofbill', 'paymentjournal', 'reminderlog']::regclass[]) "
                               "AND NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conindid = "
                               "indexrelid)"));
            QStringList names;
            while (indexes.next()) {
                names << indexes.value(0).toString();
                definitions_ << indexes.value(1).toString();
            }
            indexes = QSqlQuery();
            execute(server_, QStringLiteral("DROP TRIGGER PeriodSummary_Change ON TableOfBill"));
            execute(server_,
                    QStringLiteral("DROP TRIGGER PeriodSummary_Spellings ON PeriodSummary"));
            execute(server_, QStringLiteral("DROP TRIGGER PeriodAccounts_Change ON TableOfBill"));
            for (const QString& name : names)
                execute(server_, QStringLiteral("DROP INDEX ") + name);
            execute(server_, QStringLiteral("RELEASE SAVEPOINT set_aside"));
            active_ = true;
        } catch (const DataError&) {
            definitions_.clear();
            execute(server_, QStringLiteral("ROLLBACK TO SAVEPOINT set_aside"));
            execute(server_, QStringLiteral("RELEASE SAVEPOINT set_aside"));
        }
    }

    // Puts back what was set aside, made from the rows now in the tables.
    void restore()
    {
        if (!active_)
            return;
        execute(server_, QStringLiteral("SET LOCAL maintenance_work_mem = '256MB'"));
        for (const QString& definition : definitions_)
            execute(server_, definition);
        // Without their triggers, the schema's statements fill the summary and the periods'
        // accounts from the bills and make the triggers again.
        for (const SchemaStep& step : server_schema::periodSummaryStatements() +
                                          period_accounts::schemaStatements(Dialect::of(server_)))
            execute(server_, step.statement);
    }

private:
    QSqlDatabase& server_;
    QStringList definitions_;
    bool active_ = false;
};

}  // namespace

Outcome copy(const QString& filePath, const QString& serverAddress, const Progress& progress)
{
    Outcome outcome;
    const QString target = database::describe(serverAddress);
    if (!database::isServerAddress(serverAddress)) {
        outcome.error =
            QStringLiteral("The copy goes to a database server, not to the %1.").arg(target);
        return outcome;
    }
    if (!QFileInfo(filePath).isFile()) {
        outcome.error = QStringLiteral("The database file %1 does not exist.").arg(filePath);
        return outcome;
    }
    outcome.error = database::ensureSchema(serverAddress);
    if (!outcome.error.isEmpty())
        return outcome;

    database::WorkConnection connection(serverAddress);
    if (!connection.isOpen()) {
        outcome.error = connection.errorText();
        return outcome;
    }
    QSqlDatabase& server = connection.db();
    try {
        FileSide file(filePath);
        Copier copier(file, server, progress);
        Transaction transaction(server);
        execute(server, LockTimeout);
        // No window writes to the tables while they are filled; reading them stays possible.
        execute(server, QStringLiteral("LOCK TABLE StudentRecord, TableOfBill, PaymentJournal, "
                                       "ReceiptCounter, ReminderLog IN EXCLUSIVE MODE"));
        copier.refuseUnlessEmpty();
        copier.countFile();
        SetAside setAside(server);
        copier.copyAll();
        setAside.restore();
        outcome.figures = copier.figures();
        QStringList differing;
        for (const Figure& figure : outcome.figures)
            if (!figure.equal())
                differing << QStringLiteral("%1: %2 in the file, %3 on the server")
                                 .arg(figure.what, figure.inFile, figure.onServer);
        if (!differing.isEmpty())
            throw DataError(QStringLiteral("after the copy the figures differ (%1).")
                                .arg(differing.join(QStringLiteral("; "))));
        transaction.commit();
        outcome.copied = true;
    } catch (const DataError& error) {
        outcome.copied = false;
        outcome.error =
            QStringLiteral("Nothing was copied into the database %1: %2").arg(target, error.text());
        return outcome;
    }
    try {
        // The planner knows nothing of tables filled in one go until they are analysed, and
        // the server's own analysis comes a while later: until then it chooses its plans for
        // empty tables. A failure here leaves that to the server, the copy stands.
        execute(server, QStringLiteral("ANALYZE StudentRecord, TableOfBill, PeriodSummary, "
                                       "PeriodSpellings, PaymentJournal, ReminderLog"));
    } catch (const DataError&) {
    }
    return outcome;
}

}  // namespace server_copy
