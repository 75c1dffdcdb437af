/*
 * Sets up a PostgreSQL database for a counter's logins and reads back what a login may do there.
 * prepare checks the tables first, then makes the cashiers' and supervisors' groups in one
 * transaction, then calls applyGrants, which resets every table's rights and installs the triggers
 * that refuse taking back payments. addLogin needs those groups, so it only works after prepare.
 * read asks the server what the current login may do; remember and of keep that answer per address
 * in a map that a mutex guards.
 */
#include "data/server_rights.h"

#include <libpq-fe.h>

#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "data/data_error.h"
#include "data/database.h"
#include "data/dialect.h"
#include "data/server_handle.h"
#include "data/sql.h"
#include "data/transaction.h"

namespace server_rights {

// The guard triggers raise this text as their message, so a refusal from the server reads the same
// wherever it is shown.
const QString SupervisorOnlyText = QStringLiteral(
    "Only a supervisor may do this: deleting a bill, a billing or a student that carries "
    "payments, or making a payment smaller. The server refused it to this sign-in.");

namespace {

// The rights a cashier's work needs on each table of the program. Deletes are granted where
// counter work deletes (the guards below keep what carries payments a supervisor's); the
// summaries are kept by triggers that run with the cashier's rights. The payment journal is
// added to, never changed.
struct TableRights {
    // The program's spelling of the table, matched without regard to case against the server's
    // lower-case names.
    const char* table;
    // Privileges as GRANT takes them; missingRights splits them on ", ", so entries must keep that
    // separator.
    const char* cashier;
};
const char* const AllRows = "SELECT, INSERT, UPDATE, DELETE";
const TableRights Tables[] = {
    {"StudentRecord", AllRows},
    {"TableOfBill", AllRows},
    {"PeriodSummary", AllRows},
    {"PeriodSpellings", AllRows},
    {"PeriodAccounts", AllRows},
    {"BillingPeriods", AllRows},
    {"PaymentJournal", "SELECT, INSERT"},
    {"ReceiptCounter", "SELECT, UPDATE"},
    {"ReminderLog", "SELECT, INSERT, UPDATE"},
    // How many times each receipt was printed, counted up by every print.
    {"ReceiptPrints", "SELECT, INSERT, UPDATE"},
    // The record of changes, written by triggers with the writer's rights: added to only.
    {"ChangeRecord", "SELECT, INSERT"},
};
// A table of the program this list does not name yet is a record: read and added to.
const char* const RecordRows = "SELECT, INSERT";

// Compared with a name's UTF-8 length, not its count of characters: 40 two-byte characters are 80
// bytes and are refused.
const int LongestName = 63;  // the server's identifiers, in bytes

// Roles, grants and functions cannot be prepared: they run as they are written, from names
// and texts quoted here.
void execute(const QSqlDatabase& db, const QString& statement)
{
    // A failure throws, so a caller inside a Transaction skips its commit.
    QSqlQuery query(db);
    if (!query.exec(statement))
        throw DataError::from(query.lastError());
}

QString quotedName(QString name)
{
    // Quoting keeps the name's case exactly as given, and a quote inside is doubled: a"b becomes
    // "a""b".
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString quotedText(QString text)
{
    // Doubles each single quote: O'Brien becomes 'O''Brien'.
    return QLatin1Char('\'') + text.replace(QLatin1Char('\''), QStringLiteral("''")) +
           QLatin1Char('\'');
}

// supervisorsRole, the server function and read's query all add this same suffix, so they find the
// same role.
const QString SupervisorsSuffix = QStringLiteral("_supervisors");

// The login may take back payments: the tables' owner (the administrator, a superuser) or a
// member of the database's supervisors. The bills' table is named with its schema, so that a
// temporary table of the login's own cannot stand in for it.
const QString MayTakeBackFunction =
    QStringLiteral(
        "CREATE OR REPLACE FUNCTION public.Duepost_MayTakeBack() RETURNS boolean LANGUAGE sql "
        "STABLE AS $$ SELECT pg_has_role(current_user, (SELECT relowner FROM pg_catalog.pg_class "
        "WHERE oid = 'public.tableofbill'::regclass), 'MEMBER') OR COALESCE((SELECT "
        "pg_has_role(current_user, oid, 'MEMBER') FROM pg_catalog.pg_roles WHERE rolname = "
        "current_database() || '%1'), false) $$")
        .arg(SupervisorsSuffix);

QString refusal()
{
    // The plpgsql statement each guard runs to refuse. It carries SupervisorOnlyText as the
    // message, along with a fixed error code.
    return QStringLiteral("RAISE EXCEPTION USING ERRCODE = '42501', MESSAGE = %1;")
        .arg(quotedText(SupervisorOnlyText));
}

QStringList guardStatements()
{
    // The order matters: the permission function comes first because both trigger functions call
    // it, and each trigger function is made before its trigger. CREATE OR REPLACE lets every later
    // applyGrants run these statements again. The bill guard treats a null paid amount as 0 and
    // refuses, without the right, deleting a bill with a nonzero paid amount or lowering one. For
    // example, 500 to 300 is refused, while 300 to 500 and null to 0 pass. Its trigger fires only
    // on deletes and on updates naming PaidAmount.
    return {
        MayTakeBackFunction,
        QStringLiteral("CREATE OR REPLACE FUNCTION public.Duepost_GuardBill() RETURNS trigger "
                       "LANGUAGE plpgsql AS $$ BEGIN "
                       "IF TG_OP = 'DELETE' THEN "
                       "IF COALESCE(OLD.PaidAmount, 0) <> 0 AND NOT public.Duepost_MayTakeBack() "
                       "THEN %1 END IF; RETURN OLD; END IF; "
                       "IF COALESCE(NEW.PaidAmount, 0) < COALESCE(OLD.PaidAmount, 0) AND NOT "
                       "public.Duepost_MayTakeBack() THEN %1 END IF; RETURN NEW; END $$")
            .arg(refusal()),
        QStringLiteral("CREATE OR REPLACE TRIGGER TableOfBill_Guard BEFORE DELETE OR UPDATE OF "
                       "PaidAmount ON TableOfBill FOR EACH ROW EXECUTE FUNCTION "
                       "public.Duepost_GuardBill()"),
        // A student whose bills carry payments: their bills are deleted first and refused
        // there; this keeps a delete of the student alone from leaving the money behind.
        QStringLiteral("CREATE OR REPLACE FUNCTION public.Duepost_GuardStudent() RETURNS trigger "
                       "LANGUAGE plpgsql AS $$ BEGIN "
                       "IF EXISTS (SELECT 1 FROM public.TableOfBill WHERE IDNo = OLD.IDNo AND "
                       "COALESCE(PaidAmount, 0) <> 0) AND NOT public.Duepost_MayTakeBack() THEN "
                       "%1 END IF; RETURN OLD; END $$")
            .arg(refusal()),
        QStringLiteral("CREATE OR REPLACE TRIGGER StudentRecord_Guard BEFORE DELETE ON "
                       "StudentRecord FOR EACH ROW EXECUTE FUNCTION "
                       "public.Duepost_GuardStudent()"),
    };
}

const char* rightsOf(const QString& table)
{
    // For example, "paymentjournal" gives "SELECT, INSERT", and a table not in the list gets
    // RecordRows.
    for (const TableRights& t : Tables)
        if (table.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            return t.cashier;
    return RecordRows;
}

// The program's tables on the server, as the server names them (lower case).
QStringList serverTables(const QSqlDatabase& db)
{
    QStringList tables;
    // Every table of schema public is taken, whatever made it; each then gets its rights from
    // rightsOf.
    QSqlQuery query = sql::run(db, QStringLiteral("SELECT tablename FROM pg_catalog.pg_tables "
                                                  "WHERE schemaname = 'public' ORDER BY 1"));
    while (query.next())
        tables << query.value(0).toString();
    return tables;
}

QString databaseName(const QSqlDatabase& db)
{
    return sql::scalar(db, QStringLiteral("SELECT current_database()")).toString();
}

bool roleExists(const QSqlDatabase& db, const QString& role)
{
    // No matching row gives a null value, which means the role does not exist.
    return !sql::scalar(db, QStringLiteral("SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?"),
                        {role})
                .isNull();
}

// The program's own name of a table of the server's, as its list writes it.
QString shownName(const QString& serverName)
{
    // For example, "tableofbill" becomes "TableOfBill"; a name not in the list comes back as the
    // server wrote it.
    for (const TableRights& t : Tables)
        if (serverName.compare(QLatin1String(t.table), Qt::CaseInsensitive) == 0)
            return QLatin1String(t.table);
    return serverName;
}

// The last words of an Outcome that failed.
Outcome failed(Outcome outcome, const QString& error)
{
    // Keeps the lines gathered so far, so the caller sees how far the work got before the error.
    outcome.error = error;
    return outcome;
}

// Maps each address to the Rights last remembered for it; it is touched only while rememberedMutex
// is held.
QHash<QString, Rights>& remembered()
{
    static QHash<QString, Rights> rights;
    return rights;
}
QMutex& rememberedMutex()
{
    static QMutex mutex;
    return mutex;
}

}  // namespace

QString cashiersRole(const QString& databaseName)
{
    return databaseName + QStringLiteral("_cashiers");
}

QString supervisorsRole(const QString& databaseName)
{
    return databaseName + SupervisorsSuffix;
}

bool mayDelete(const Rights& rights, Deletion what, bool carriesPayments)
{
    // Without the right to take back payments, anything carrying payments is refused outright. A
    // cashier with both delete rights may delete a student without payments, but not one with
    // payments.
    if (carriesPayments && !rights.takeBackPayments)
        return false;
    // A student goes with their bills.
    return what == Deletion::Student ? rights.deleteStudents && rights.deleteBills
                                     : rights.deleteBills;
}

bool mayChangePayment(const Rights& rights, qint64 before, qint64 after)
{
    // Raising or keeping a payment is open to anyone: 300 to 500 passes, but 500 to 300 needs
    // takeBackPayments.
    return after >= before || rights.takeBackPayments;
}

Rights read(const QSqlDatabase& db)
{
    Rights rights;
    // A file has no server rights to read, so only its standing is set and the other fields keep
    // their defaults.
    if (!Dialect::of(db).isServer()) {
        rights.standing = QStringLiteral("file");
        return rights;
    }
    const Standing s = standing(db);
    // Before the tables exist, owner means the login may create in schema public; the other rights
    // keep their defaults.
    if (!s.hasTables) {
        rights.standing = s.owner ? QStringLiteral("owner") : QStringLiteral("cashier");
        return rights;
    }
    // Reads four things at once: the delete rights on bills and on students, whether the guard
    // function is installed, and whether the login belongs to this database's supervisors.
    QSqlQuery query =
        sql::run(db,
                 QStringLiteral("SELECT has_table_privilege('public.tableofbill', 'DELETE'), "
                                "has_table_privilege('public.studentrecord', 'DELETE'), "
                                "to_regprocedure('public.duepost_maytakeback()') IS NOT NULL, "
                                "COALESCE((SELECT pg_has_role(current_user, oid, 'MEMBER') FROM "
                                "pg_catalog.pg_roles WHERE rolname = current_database() || ?), "
                                "false)"),
                 {SupervisorsSuffix});
    // A query of constants like this one yields exactly one row.
    query.next();
    rights.deleteBills = query.value(0).toBool();
    rights.deleteStudents = query.value(1).toBool();
    const bool guarded = query.value(2).toBool();
    const bool supervisor = query.value(3).toBool();
    // Ends this result before the next query runs on the same connection.
    query.finish();
    // With no guard function installed, nothing on the server stops taking back, so the right is
    // held. Otherwise the answer comes from the same function the triggers ask, so the program and
    // the server agree.
    rights.takeBackPayments =
        !guarded || sql::scalar(db, QStringLiteral("SELECT public.Duepost_MayTakeBack()")).toBool();
    // Owner comes before supervisor: an owner who is also in the supervisors' group still reads as
    // owner.
    rights.standing = s.owner      ? QStringLiteral("owner")
                      : supervisor ? QStringLiteral("supervisor")
                                   : QStringLiteral("cashier");
    return rights;
}

void remember(const QString& address, const Rights& rights)
{
    QMutexLocker lock(&rememberedMutex());
    remembered().insert(address, rights);
}

Rights of(const QString& address)
{
    QMutexLocker lock(&rememberedMutex());
    // An address never remembered gives a default Rights.
    return remembered().value(address);
}

Standing standing(const QSqlDatabase& db)
{
    // The first column tells whether the tables exist. The second is the owner test: before the
    // tables exist it is the right to create in public; afterwards it is membership in the role
    // that owns the bills' table. The third tells whether the cashiers' group has been made, which
    // counts as prepared.
    QSqlQuery query = sql::run(
        db, QStringLiteral(
                "SELECT to_regclass('public.tableofbill') IS NOT NULL, "
                "CASE WHEN to_regclass('public.tableofbill') IS NULL THEN "
                "has_schema_privilege('public', 'CREATE') ELSE pg_has_role((SELECT relowner "
                "FROM pg_catalog.pg_class WHERE oid = to_regclass('public.tableofbill')), "
                "'MEMBER') END, "
                "EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = current_database() "
                "|| '_cashiers')"));
    query.next();
    Standing s;
    s.hasTables = query.value(0).toBool();
    s.owner = query.value(1).toBool();
    s.prepared = query.value(2).toBool();
    return s;
}

QString applyGrants(QSqlDatabase& db)
{
    try {
        // Every grant, revoke and guard runs in this one transaction, so a DataError from any
        // statement skips the commit.
        Transaction transaction(db);
        const QString name = databaseName(db);
        const QString cashiers = quotedName(cashiersRole(name));
        const QString supervisors = quotedName(supervisorsRole(name));
        // The advisory lock lasts until this transaction ends, and it makes others taking the same
        // key wait. Putting cashiers into supervisors gives supervisors the cashiers' table rights
        // through that membership.
        QStringList statements = {
            QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey),
            QStringLiteral("GRANT %1 TO %2").arg(cashiers, supervisors),
            QStringLiteral("GRANT CONNECT ON DATABASE %1 TO %2").arg(quotedName(name), cashiers),
            QStringLiteral("GRANT USAGE ON SCHEMA public TO %1").arg(cashiers),
            QStringLiteral("GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA public TO %1")
                .arg(cashiers),
        };
        // Each table's rights are set anew, so that what an earlier grant gave and the list no
        // longer names is taken back.
        for (const QString& table : serverTables(db)) {
            // Rights are revoked from both groups and granted to cashiers only, so supervisors
            // hold table rights solely through the cashiers' group.
            statements << QStringLiteral("REVOKE ALL ON public.%1 FROM %2, %3")
                              .arg(quotedName(table), cashiers, supervisors)
                       << QStringLiteral("GRANT %1 ON public.%2 TO %3")
                              .arg(QLatin1String(rightsOf(table)), quotedName(table), cashiers);
        }
        // The guards are installed after the grants, within the same transaction.
        statements << guardStatements();
        for (const QString& statement : statements)
            execute(db, statement);
        transaction.commit();
    } catch (const DataError& error) {
        // The error's text is returned; an empty string means everything was committed.
        return error.text();
    }
    return {};
}

QStringList missingRights(const QSqlDatabase& db)
{
    QStringList missing;
    // Checks each listed right of each table for the current login. A right it lacks is reported
    // as, for example, "DELETE on TableOfBill".
    for (const QString& table : serverTables(db)) {
        const QStringList wanted = QString::fromLatin1(rightsOf(table)).split(QStringLiteral(", "));
        for (const QString& right : wanted) {
            if (!sql::scalar(db, QStringLiteral("SELECT has_table_privilege(?, ?)"),
                             {QStringLiteral("public.") + quotedName(table), right})
                     .toBool())
                missing << QStringLiteral("%1 on %2").arg(right, shownName(table));
        }
    }
    return missing;
}

Outcome prepare(const QString& address)
{
    Outcome outcome;
    // The tables must be complete before the groups are made, because applyGrants works from the
    // tables that exist.
    const QString schemaError = database::ensureSchema(address);
    if (!schemaError.isEmpty())
        return failed(outcome, schemaError);
    outcome.lines << QStringLiteral("Tables of %1: complete").arg(database::describe(address));
    database::WorkConnection connection(address);
    if (!connection.isOpen())
        return failed(outcome, connection.errorText());
    QSqlDatabase& db = connection.db();
    try {
        const QString name = databaseName(db);
        const QString cashiers = cashiersRole(name);
        const QString supervisors = supervisorsRole(name);
        // Only the supervisors' name is checked, because its suffix is longer than the cashiers'.
        // A 52-byte database name gives 64 bytes and is refused; a 51-byte name gives 63 and
        // passes.
        if (supervisors.toUtf8().size() > LongestName)
            return failed(outcome,
                          QStringLiteral("The database's name %1 is too long for the names of "
                                         "its groups (%2): the server keeps %3 bytes of a name.")
                              .arg(name, supervisors)
                              .arg(LongestName));
        // The groups are committed in a transaction of their own before applyGrants opens its own.
        Transaction transaction(db);
        for (const QString& role : {cashiers, supervisors}) {
            // A group that already exists is kept, so running prepare again only resets the
            // rights.
            if (roleExists(db, role)) {
                outcome.lines << QStringLiteral("Group %1: there already").arg(role);
                continue;
            }
            execute(db, QStringLiteral("CREATE ROLE %1 NOLOGIN").arg(quotedName(role)));
            outcome.lines << QStringLiteral("Group %1: made").arg(role);
        }
        transaction.commit();
    } catch (const DataError& error) {
        return failed(outcome,
                      QStringLiteral("Cannot make the groups of cashiers: ") + error.text());
    }
    // The grants run even when both groups were already there, which sets every table's rights
    // anew.
    const QString grantError = applyGrants(db);
    if (!grantError.isEmpty())
        return failed(outcome,
                      QStringLiteral("Cannot grant the groups their rights: ") + grantError);
    outcome.lines << QStringLiteral(
        "Rights: granted. Add each cashier's login with --add-cashier NAME, a supervisor's "
        "with --add-cashier NAME --supervisor.");
    return outcome;
}

Outcome addLogin(const QString& address, const QString& name, const QString& password,
                 bool supervisor)
{
    Outcome outcome;
    // Refuses a blank name, a name over the byte limit and any character that cannot be printed.
    if (name.trimmed().isEmpty() || name.toUtf8().size() > LongestName ||
        std::any_of(name.begin(), name.end(), [](QChar c) { return !c.isPrint(); }))
        return failed(outcome, QStringLiteral("A login's name is 1 to %1 bytes of printable "
                                              "characters.")
                                   .arg(LongestName));
    if (password.isEmpty())
        return failed(outcome, QStringLiteral("A login needs a password."));
    database::WorkConnection connection(address);
    if (!connection.isOpen())
        return failed(outcome, connection.errorText());
    QSqlDatabase& db = connection.db();
    // Null here means the connection is not libpq's, that is, a file rather than a server.
    PGconn* handle = serverHandle(db);
    if (!handle)
        return failed(outcome, QStringLiteral("Logins are added on a database server; Duepost.ini "
                                              "names none under [Database]."));
    try {
        const QString database = databaseName(db);
        const QString group = supervisor ? supervisorsRole(database) : cashiersRole(database);
        if (!roleExists(db, group))
            return failed(outcome, QStringLiteral("The database %1 has no group %2 yet: run "
                                                  "--prepare-server first.")
                                       .arg(database, group));
        // The name is checked against every role on the server, groups included, not only logins.
        if (roleExists(db, name))
            return failed(outcome,
                          QStringLiteral("A login named %1 is on the server already.").arg(name));
        // The server stores a verifier, never the password: it is computed here, so that the
        // password is in no statement the server may log.
        char* verifier = PQencryptPasswordConn(handle, password.toUtf8().constData(),
                                               name.toUtf8().constData(), nullptr);
        // libpq gives null when it cannot compute the verifier, and its connection's message tells
        // why.
        if (!verifier)
            return failed(outcome, QString::fromUtf8(PQerrorMessage(handle)).trimmed());
        const QString stored = QString::fromLatin1(verifier);
        // libpq's memory is freed before anything below can throw.
        PQfreemem(verifier);
        Transaction transaction(db);
        // IN ROLE makes the new login a member of its group as it is created.
        execute(db, QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD %2 IN ROLE %3")
                        .arg(quotedName(name), quotedText(stored), quotedName(group)));
        transaction.commit();
        outcome.lines << QStringLiteral("Login %1 added to %2.").arg(name, group);
    } catch (const DataError& error) {
        return failed(outcome,
                      QStringLiteral("Cannot add the login %1: ").arg(name) + error.text());
    }
    return outcome;
}

}  // namespace server_rights
