#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Who may do what on a school's server. The server decides: the administrator's login prepares
// the database once (the tables, two group roles and their grants, and the guards that keep
// money from being taken back by a cashier), and each cashier signs in with a login of their own
// in one of the groups. The window only reads the rights, to refuse early with the same
// sentence the server's refusal is shown with.
//
// The groups are per database, so that two schools on one server keep their cashiers apart:
// "<database>_cashiers" read and write the rows that counter work needs (no DDL, no TRUNCATE,
// no delete of the payment journal); "<database>_supervisors" are cashiers who may also delete
// a bill, a billing or a student that carries payments, and make a payment smaller.
namespace server_rights {

// Two windows starting at once against one server make the schema and the grants one after
// the other, under this transaction-level advisory lock.
inline constexpr qint64 SchemaLockKey = 0x4475655363686d61;  // "DueSchma"

QString cashiersRole(const QString& databaseName);
QString supervisorsRole(const QString& databaseName);

// What a sign-in may do, read from the server's privileges at sign-in. On the file, all of it.
struct Rights {
    bool deleteBills = true;       // DELETE on the bills (what carries no payment)
    bool deleteStudents = true;    // DELETE on the students
    bool takeBackPayments = true;  // delete what carries payments; make a payment smaller
    QString standing;              // "owner", "supervisor", "cashier" or "file", for reports
};

enum class Deletion { Bill, Billing, Student };

// May this sign-in delete the thing, which carries payments or not.
bool mayDelete(const Rights& rights, Deletion what, bool carriesPayments);
// May this sign-in change a bill's paid amount from `before` to `after` (in cents).
bool mayChangePayment(const Rights& rights, qint64 before, qint64 after);

// Reads the rights of the connection's login. Throws DataError when the server refuses.
Rights read(const QSqlDatabase& db);
// The rights remembered for the database's address at sign-in (all of them until then).
void remember(const QString& address, const Rights& rights);
Rights of(const QString& address);

// The sentence a cashier is refused with, by the window or by the server (SQLSTATE 42501).
extern const QString SupervisorOnlyText;

// The login's standing on the server's database, read before the schema is touched.
struct Standing {
    bool hasTables = false;  // the program's bills are there
    bool owner = false;      // the login may make and change the schema
    bool prepared = false;   // the group roles exist
};
Standing standing(const QSqlDatabase& db);

// Grants the groups their rights on every table of the program and puts the guards in place;
// run by an owner's login after the schema, on a prepared database. An empty text, or the
// server's refusal.
QString applyGrants(QSqlDatabase& db);

// The rights a cashier's work needs that this login lacks, as "UPDATE on ReminderLog", for
// the tables that are there. Throws DataError.
QStringList missingRights(const QSqlDatabase& db);

// `duepost --prepare-server`: the schema, the two groups and their grants, made by an owner's
// login. Gives lines for the administrator, and an error's text (empty on success).
struct Outcome {
    QStringList lines;
    QString error;
};
Outcome prepare(const QString& address);

// `duepost --add-cashier NAME [--supervisor]`: a login in the database's cashiers or
// supervisors. The password reaches the server only as its SCRAM verifier, computed here.
Outcome addLogin(const QString& address, const QString& name, const QString& password,
                 bool supervisor);

}  // namespace server_rights
