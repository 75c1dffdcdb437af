#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class Dialect;

// The money of every billing period in short: one row per student number and period (year
// period, grade and section without regard to case, as the outstanding list merges spellings),
// with the number of bills, the sum of their fees and of their payments in cents, and the
// schedule of the fees by due day. The engine keeps it exact by triggers on the bills, so that
// the list of who owes what reads one row per period instead of every bill, for any day asked
// about, and the texts of each period once.
namespace period_accounts {

// IDNo, PeriodNo, Bills, Fees, Paid, Schedule.
inline const QString Table = QStringLiteral("PeriodAccounts");
// PeriodNo, YearName, GradeName, SectionName: every period ever billed, one row each without
// regard to case, in the spelling last written on a bill. Rows are never taken away: a period
// without bills is simply not in any account.
inline const QString PeriodsTable = QStringLiteral("BillingPeriods");

// The statements that make the table and its triggers, and fill it from the bills when it is
// new (or lost a trigger); run in the schema step's transaction, they change nothing on a
// database that already has it.
QStringList schemaStatements(const Dialect& dialect);

// The engine's own names of the triggers, as its catalogue lists them.
QStringList triggerNames(const Dialect& dialect);

// Whether the schema step will fill the table from the bills of this database.
bool needsFilling(const QSqlDatabase& db);

// One bill of a period's schedule: its due day as "yyyy-MM-dd" (empty for a bill without a
// due date) and its fee in cents.
struct ScheduledFee {
    QByteArrayView due;
    qint64 feeCents = 0;
};

// The schedule as the table keeps it (";due=cents;due=cents;"), in no particular order, in
// UTF-8; the due days point into the schedule given. A schedule that is not of that form gives
// false.
bool readSchedule(QByteArrayView schedule, QVector<ScheduledFee>& fees);

// The statement's expression that gives the schedule as the engine can hand it over fastest,
// and the schedule in UTF-8 from a value it gave.
QString scheduleColumn(const Dialect& dialect);
QByteArray scheduleOf(const QVariant& value);

}  // namespace period_accounts
