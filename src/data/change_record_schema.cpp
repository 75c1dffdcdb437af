#include "data/change_record_schema.h"

#include <QHash>

#include "data/dialect.h"

namespace change_record_schema {

namespace {

// A followed table: its name, the column that names its rows, its columns as the file's
// triggers copy them, and those whose change alone is not a change of the row.
struct Followed {
    const char* table;
    const char* key;
    QStringList columns;
    QStringList derived;
};

QList<Followed> followed()
{
    return {
        {"StudentRecord",
         "rowid",
         {"IDNo", "LastName", "FirstName", "MiddleName", "ParentName", "ContactNo", "Gender"},
         {}},
        {"TableOfBill",
         "rowid",
         {"IDNo", "Months", "AmountFee", "SMSDate", "BalanceBill", "CurrentBill", "PaidAmount",
          "YearName", "GradeName", "SectionName", "SMSCount"},
         {"BalanceBill", "CurrentBill"}},
        {"PaymentJournal",
         "ReceiptNo",
         {"ReceivedAt", "IDNo", "BillId", "YearName", "GradeName", "SectionName", "DueDate",
          "PaidBefore", "PaidAfter", "Received", "BillBalance", "PeriodBalance", "Cashier",
          "Method", "Reference", "Corrects"},
         {}},
    };
}

// The columns the tables have gained since older programs made them.
struct AddedColumn {
    const char* table;
    const char* name;
    QString definition;
};

QList<AddedColumn> added(const Dialect& d)
{
    return {
        {"PaymentJournal", "Cashier", d.textColumn(QStringLiteral("Cashier"), 100)},
        // Cash, cheque, bank transfer or e-wallet; empty where nobody said.
        {"PaymentJournal", "Method", d.textColumn(QStringLiteral("Method"), 20)},
        {"PaymentJournal", "Reference", d.textColumn(QStringLiteral("Reference"), 50)},
        // The receipt a correction or reversal takes back from; 0 for a payment.
        {"PaymentJournal", "Corrects", QStringLiteral("Corrects BIGINT DEFAULT 0")},
        {"ReminderLog", "Cashier", d.textColumn(QStringLiteral("Cashier"), 100)},
    };
}

const QString Insert = QStringLiteral(
    "INSERT INTO ChangeRecord(ChangedAt, ChangedBy, TableName, RowNo, IDNo, Action, OldValues, "
    "NewValues) ");

// The file: a JSON object of every column of the row.
QString wholeRow(const Followed& f, const char* row)
{
    QStringList pairs;
    for (const QString& c : f.columns)
        pairs << QStringLiteral("'%1', %2.%1").arg(c, QLatin1String(row));
    return QStringLiteral("json_object(%1)").arg(pairs.join(QStringLiteral(", ")));
}

// The file: whether a column differs, letter case included (the columns ignore it).
QString differs(const QString& column)
{
    return QStringLiteral("OLD.%1 IS NOT NEW.%1 COLLATE BINARY").arg(column);
}

// The file: a JSON object of the columns that changed, with their values in `row`.
QString changedColumns(const Followed& f, const char* row)
{
    QStringList parts;
    QStringList columns = f.columns;
    if (QLatin1String(f.key) == QLatin1String("rowid"))
        columns.prepend(QStringLiteral("rowid"));
    for (const QString& c : columns)
        parts << QStringLiteral("CASE WHEN %1 THEN ',\"%2\":' || json_quote(%3.%2) ELSE '' END")
                     .arg(differs(c), c, QLatin1String(row));
    return QStringLiteral("'{' || substr(%1, 2) || '}'").arg(parts.join(QStringLiteral(" || ")));
}

QStringList fileTriggers(const Dialect& d)
{
    QStringList statements;
    const QString common = QStringLiteral("%1, %2, '%3'").arg(d.now(), d.cashier());
    for (const Followed& f : followed()) {
        const QString table = QLatin1String(f.table);
        const QString key = QLatin1String(f.key);
        statements << QStringLiteral(
                          "CREATE TRIGGER IF NOT EXISTS ChangeRecord_%1_Insert AFTER INSERT ON %1 "
                          "BEGIN %2 VALUES (%3, NEW.%4, NEW.IDNo, 'insert', NULL, %5); END")
                          .arg(table, Insert, common.arg(table), key, wholeRow(f, "NEW"));
        statements << QStringLiteral(
                          "CREATE TRIGGER IF NOT EXISTS ChangeRecord_%1_Delete AFTER DELETE ON %1 "
                          "BEGIN %2 VALUES (%3, OLD.%4, OLD.IDNo, 'delete', %5, NULL); END")
                          .arg(table, Insert, common.arg(table), key, wholeRow(f, "OLD"));
        QStringList watched;
        if (key == QLatin1String("rowid"))
            watched << differs(key);
        for (const QString& c : f.columns)
            if (!f.derived.contains(c))
                watched << differs(c);
        statements << QStringLiteral(
                          "CREATE TRIGGER IF NOT EXISTS ChangeRecord_%1_Update AFTER UPDATE ON %1 "
                          "WHEN %2 BEGIN %3 VALUES (%4, NEW.%5, NEW.IDNo, 'update', %6, %7); END")
                          .arg(table, watched.join(QStringLiteral(" OR ")), Insert,
                               common.arg(table), key, changedColumns(f, "OLD"),
                               changedColumns(f, "NEW"));
    }
    // The record itself is only ever added to.
    statements << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS ChangeRecord_Kept BEFORE UPDATE ON ChangeRecord BEGIN "
        "SELECT RAISE(ABORT, 'The record of changes is never changed.'); END");
    statements << QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS ChangeRecord_KeptWhole BEFORE DELETE ON ChangeRecord BEGIN "
        "SELECT RAISE(ABORT, 'The record of changes is never changed.'); END");
    return statements;
}

// The server: one function for every followed table, given the table's name as the program
// writes it and its key column. It runs with its owner's rights, so a cashier's role needs no
// right on the record to have their changes written, and its names are looked up in the
// schema it was made in alone (not in a temporary table of the caller's).
QString serverFunction(const Dialect& d)
{
    const QString body = QStringLiteral(
        "DECLARE old_values jsonb; new_values jsonb; whole jsonb; "
        "BEGIN "
        "IF TG_OP <> 'INSERT' THEN old_values := to_jsonb(OLD); END IF; "
        "IF TG_OP <> 'DELETE' THEN new_values := to_jsonb(NEW); END IF; "
        "whole := COALESCE(new_values, old_values); "
        "IF TG_OP = 'UPDATE' THEN "
        "SELECT jsonb_object_agg(k, old_values -> k), jsonb_object_agg(k, new_values -> k) "
        "INTO old_values, new_values FROM jsonb_object_keys(whole) AS k "
        "WHERE (old_values -> k) IS DISTINCT FROM (new_values -> k); "
        "ELSE old_values := old_values - TG_ARGV[1]; new_values := new_values - TG_ARGV[1]; "
        "END IF; "
        "%1 VALUES (%2, %3, TG_ARGV[0], (whole ->> TG_ARGV[1])::bigint, whole ->> 'idno', "
        "lower(TG_OP), old_values::text, new_values::text); "
        "RETURN NULL; END")
                             .arg(Insert, d.now(), d.cashier());
    return QStringLiteral(
               "DO $do$ BEGIN EXECUTE format($f$CREATE OR REPLACE FUNCTION ChangeRecord_Write() "
               "RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = %I, pg_temp "
               "AS $body$ %1 $body$$f$, current_schema()); END $do$")
        .arg(body);
}

QStringList serverTriggers(const Dialect& d)
{
    QStringList statements = {serverFunction(d)};
    for (const Followed& f : followed()) {
        const QString table = QLatin1String(f.table);
        const QString key = QString::fromLatin1(f.key).toLower();
        QString row = QStringLiteral("to_jsonb(%1)");
        for (const QString& c : f.derived)
            row += QStringLiteral(" - '%1'").arg(c.toLower());
        statements << QStringLiteral(
                          "CREATE OR REPLACE TRIGGER ChangeRecord_%1_Write AFTER INSERT OR DELETE "
                          "ON %1 FOR EACH ROW EXECUTE FUNCTION ChangeRecord_Write('%1', '%2')")
                          .arg(table, key);
        statements << QStringLiteral(
                          "CREATE OR REPLACE TRIGGER ChangeRecord_%1_Update AFTER UPDATE ON %1 "
                          "FOR EACH ROW WHEN ((%2) IS DISTINCT FROM (%3)) EXECUTE FUNCTION "
                          "ChangeRecord_Write('%1', '%4')")
                          .arg(table, row.arg(QStringLiteral("OLD")),
                               row.arg(QStringLiteral("NEW")), key);
    }
    return statements;
}

// Whether a table lacks a column, as the schema step asks it just before adding it.
QString lacks(const Dialect& d, const QString& table, const QString& column)
{
    if (d.isServer())
        return QStringLiteral("NOT EXISTS (SELECT 1 FROM information_schema.columns WHERE "
                              "table_schema = current_schema() AND table_name = '%1' AND "
                              "column_name = '%2')")
            .arg(table.toLower(), column.toLower());
    return QStringLiteral("NOT EXISTS (SELECT 1 FROM pragma_table_info('%1') WHERE name = '%2' "
                          "COLLATE NOCASE)")
        .arg(table, column);
}

}  // namespace

SchemaSteps statements(const Dialect& d)
{
    SchemaSteps steps;
    for (const AddedColumn& c : added(d)) {
        const QString table = QLatin1String(c.table);
        steps << SchemaStep(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, c.definition),
                            lacks(d, table, QLatin1String(c.name)));
    }
    const QString key = d.isServer()
                            ? QStringLiteral("ChangeNo BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY")
                            : QStringLiteral("ChangeNo INTEGER PRIMARY KEY");
    const QStringList columns = {
        key,
        d.exactTextColumn(QStringLiteral("ChangedAt")) + QStringLiteral(" NOT NULL"),
        d.textColumn(QStringLiteral("ChangedBy"), 100),
        d.exactTextColumn(QStringLiteral("TableName")),
        QStringLiteral("RowNo BIGINT"),
        d.textColumn(QStringLiteral("IDNo"), 10),
        d.exactTextColumn(QStringLiteral("Action")),
        d.exactTextColumn(QStringLiteral("OldValues")),
        d.exactTextColumn(QStringLiteral("NewValues")),
    };
    steps << QStringList{
        QStringLiteral("CREATE TABLE IF NOT EXISTS ChangeRecord (%1)")
            .arg(columns.join(QStringLiteral(", "))),
        // The view is of a day, or of a student's changes over time.
        QStringLiteral("CREATE INDEX IF NOT EXISTS ChangeRecord_Time ON ChangeRecord(ChangedAt)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS ChangeRecord_Student ON ChangeRecord(IDNo, ChangedAt)"),
        // How often each receipt was printed: the second print of one says so.
        QStringLiteral("CREATE TABLE IF NOT EXISTS ReceiptPrints (%1, Prints INTEGER NOT NULL)")
            .arg(d.integerKeyColumn(QStringLiteral("ReceiptNo"))),
    };
    steps << (d.isServer() ? serverTriggers(d) : fileTriggers(d));
    return steps;
}

QString columnName(const QString& stored)
{
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> byLower;
        for (const Followed& f : followed()) {
            byLower.insert(QString::fromLatin1(f.key).toLower(), QString::fromLatin1(f.key));
            for (const QString& c : f.columns)
                byLower.insert(c.toLower(), c);
        }
        return byLower;
    }();
    return names.value(stored.toLower(), stored);
}

}  // namespace change_record_schema
