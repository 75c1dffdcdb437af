#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

#include "billing/billing_service.h"
#include "billing/creator_rules.h"
#include "platform/money.h"

// The billing of many students at once, each exactly as the billing creator bills one.
namespace billing {

// What the creator's fields ask for, checked: the period texts, the fee and the due dates.
struct BillingPlan {
    QString year;
    QString grade;
    QString section;
    Money fee;
    QVector<QDate> dueDates;

    BillingKey keyFor(const QString& idNo) const { return {idNo, year, grade, section}; }
};

// The plan of an accepted check; the period texts are trimmed of the lists' indent.
BillingPlan planOf(const CreatorCheck& check, const QString& year, const QString& grade,
                   const QString& section, const QDate& firstDue);

// One student's billing, as the creator writes it: one change of the file that writes nothing
// when the student has a billing of the year period already, and then gives that billing.
std::optional<BillingKey> billStudent(const QSqlDatabase& db, const BillingPlan& plan,
                                      const QString& idNo);

struct BulkOutcome {
    int total = 0;                // the students asked for, each counted once
    QStringList billed;           // in the order given
    QVector<BillingKey> skipped;  // the billing of the year period each already had
    bool cancelled = false;       // stopped by the progress; the students billed stay billed
    QString failure;              // the engine's text when a student's billing was refused
    QString failedStudent;        // ... and that student, whose billing left nothing behind
    int billsWritten(const BillingPlan& plan) const
    {
        return static_cast<int>(billed.size() * plan.dueDates.size());
    }
};

// Hears before each student how many of how many are done; false stops before the next one.
using BulkProgress = std::function<bool(int done, int total)>;

// Bills each student once (a number given twice counts once), each in a change of its own, so
// that a stop or a failure keeps the billings already written whole. A refusal by the file
// ends the run at that student.
BulkOutcome billStudents(const QSqlDatabase& db, const BillingPlan& plan, const QStringList& idNos,
                         const BulkProgress& progress = {});

// What the cashier is told at the end of a run; names gives a student's name from the number.
QString bulkSummary(const BulkOutcome& outcome, const BillingPlan& plan,
                    const std::function<QString(const QString& idNo)>& names);

}  // namespace billing
