#pragma once

#include <vector>

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "data/schema_step.h"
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
SchemaSteps schemaStatements(const Dialect& dialect);

// The engine's own names of the triggers, as its catalogue lists them.
QStringList triggerNames(const Dialect& dialect);

// Whether the schema step will fill the table from the bills of this database.
bool needsFilling(const QSqlDatabase& db);

// One bill of a period's schedule: its due day as "yyyy-MM-dd" (empty for a bill without a
// due date), its fee in cents, and the day as the number yyyymmdd when the text has that form
// (-1 otherwise): two such numbers are in the order of their texts.
struct ScheduledFee {
    QByteArrayView due;
    qint64 feeCents = 0;
    int day = -1;
};

// The schedule as the table keeps it (";due=cents;due=cents;"), in no particular order, in
// UTF-8; the due days point into the schedule given. A schedule that is not of that form gives
// false.
bool readSchedule(QByteArrayView schedule, std::vector<ScheduledFee>& fees);

}  // namespace period_accounts
