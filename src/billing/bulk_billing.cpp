/*
 * Bills many students in turn from one plan. planOf() turns a checked creator input into a
 * BillingPlan. billStudents() removes duplicate ID numbers, then calls billStudent() once per
 * student, each through a fresh BillingService in its own change, and collects a BulkOutcome.
 * bulkSummary() turns that outcome into the cashier's text.
 */
#include "billing/bulk_billing.h"

#include <QSet>

#include "data/data_error.h"

namespace billing {

BillingPlan planOf(const CreatorCheck& check, const QString& year, const QString& grade,
                   const QString& section, const QDate& firstDue)
{
    // billingDueDates() derives the due dates from the first due date and the checked month count.
    return {year.trimmed(), grade.trimmed(), section.trimmed(), check.fee,
            billingDueDates(firstDue, check.months)};
}

std::optional<BillingKey> billStudent(const QSqlDatabase& db, const BillingPlan& plan,
                                      const QString& idNo)
{
    // A fresh service has no shown bill, so no as-shown check applies here.
    return BillingService(db).createUnlessExisting(plan.keyFor(idNo), plan.fee, plan.dueDates);
}

BulkOutcome billStudents(const QSqlDatabase& db, const BillingPlan& plan, const QStringList& idNos,
                         const BulkProgress& progress)
{
    // Removes duplicates but keeps each number's first position: {A, B, A} becomes {A, B}, so
    // total is 2.
    QStringList students;
    QSet<QString> seen;
    for (const QString& idNo : idNos) {
        if (!seen.contains(idNo)) {
            seen.insert(idNo);
            students << idNo;
        }
    }
    BulkOutcome outcome;
    const int total = static_cast<int>(students.size());
    outcome.total = total;
    for (int i = 0; i < total; ++i) {
        // Progress is asked before each student. A false return stops with the students already
        // billed or skipped recorded, and the rest untouched.
        if (progress && !progress(i, total)) {
            outcome.cancelled = true;
            return outcome;
        }
        // Only DataError is caught; that student's change left nothing behind, and the run ends
        // there.
        try {
            if (const auto existing = billStudent(db, plan, students[i]))
                outcome.skipped << *existing;
            else
                outcome.billed << students[i];
        } catch (const DataError& error) {
            outcome.failure = error.text();
            outcome.failedStudent = students[i];
            return outcome;
        }
    }
    // The final call only reports completion; its return value is ignored.
    if (progress)
        progress(total, total);
    return outcome;
}

namespace {

// Past this many, the skipped students are counted rather than named.
constexpr int NamedSkipped = 15;

QString students(qsizetype n)
{
    return n == 1 ? QStringLiteral("1 student") : QStringLiteral("%1 students").arg(n);
}

}  // namespace

QString bulkSummary(const BulkOutcome& outcome, const BillingPlan& plan,
                    const std::function<QString(const QString& idNo)>& names)
{
    QStringList parts;
    const QString period =
        QStringList{plan.year, plan.grade, plan.section}.join(QStringLiteral(", "));
    // The bill count is billed students times due dates: 4 students and 10 dates give 40 bills.
    parts << QStringLiteral("%1 billed for %2: %3 bills.")
                 .arg(students(outcome.billed.size()), period)
                 .arg(outcome.billsWritten(plan));
    if (!outcome.skipped.isEmpty()) {
        QStringList lines;
        lines << QStringLiteral("%1 skipped, already billed for %2:")
                     .arg(students(outcome.skipped.size()), plan.year);
        // Lists at most NamedSkipped students. With 20 skipped, 15 are named and one line adds
        // "... and 5 more."
        for (int i = 0; i < outcome.skipped.size() && i < NamedSkipped; ++i) {
            const BillingKey& had = outcome.skipped[i];
            lines << QStringLiteral("%1 (%2): %3, %4")
                         .arg(names(had.idNo), had.idNo, had.grade, had.section);
        }
        if (outcome.skipped.size() > NamedSkipped)
            lines << QStringLiteral("... and %1 more.").arg(outcome.skipped.size() - NamedSkipped);
        parts << lines.join(QStringLiteral("\r\n"));
    }
    // Students neither billed nor skipped were not reached. With 10 asked, 3 billed and 2 skipped,
    // a cancel reports 5 of 10 not billed. On failure, the failed student counts among those not
    // billed.
    const qsizetype done = outcome.billed.size() + outcome.skipped.size();
    const int asked = outcome.total;
    if (outcome.cancelled)
        parts << QStringLiteral("Cancelled: %1 of %2 students not billed.")
                     .arg(asked - done)
                     .arg(asked);
    if (!outcome.failure.isEmpty())
        parts << QStringLiteral(
                     "The database refused the billing of %1 (%2); nothing of it was "
                     "saved, and the billing stopped there (%3 not billed):\r\n%4")
                     .arg(names(outcome.failedStudent), outcome.failedStudent,
                          students(asked - done), outcome.failure);
    // Parts are separated by a blank line and use CRLF line breaks.
    return parts.join(QStringLiteral("\r\n\r\n"));
}

}  // namespace billing
