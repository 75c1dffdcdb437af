#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include "data/schema_step.h"
#include <functional>

// The billing periods of every student in short: one row per student number, year period,
// grade and section as the bills spell them, with the number of bills. The engine keeps it
// exact by triggers on the bills, so the billing view reads ten times fewer rows than the
// bills hold and counts them without reading the bills at all.
namespace period_summary {

inline const QString Table = QStringLiteral("PeriodSummary");
// The student numbers (one row each, without regard to case) of the students who have a
// period in two spellings alike without regard to case: the only students whose summary rows
// the list may merge. Kept by triggers on the summary, so that the list's count finds them
// without grouping the whole summary.
inline const QString SpellingsTable = QStringLiteral("PeriodSpellings");

// The statements that make the summary, fill it from the bills when it is new (or when its
// triggers went missing) and keep it: run in the transaction of the schema step, they change
// nothing on a file that already has it.
SchemaSteps schemaStatements();

// Whether the schema step will have to fill the summary from the bills of this file.
bool needsFilling(const QSqlDatabase& db);

// A file made before the summary existed is filled once at its next start; with this many
// bills or more that takes about a second, and the person waiting is told.
constexpr qint64 NoticeBills = 300000;
// Told before a long filling starts; unset, nobody is told.
void setFillingNotice(std::function<void(const QString& text)> notice);
// Tells the notice when the file's bills are many enough; the schema step calls it.
void noticeLongFilling(const QSqlDatabase& db);

}  // namespace period_summary
