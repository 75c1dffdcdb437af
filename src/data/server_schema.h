#pragma once

#include <QString>
#include <QStringList>

#include "data/schema_step.h"

// What only the server's schema has: the case-insensitive text type, the summary of billing
// periods kept by a trigger function, and the notices that tell the other windows of a change.
namespace server_schema {

// The channel the change notices travel on; the payload is the changed table's name and, after
// a blank, the application name of the connection that changed it (database::processTag()).
inline const QString ChangeChannel = QStringLiteral("duepost_changes");

// Run before the tables are made.
QStringList preamble();
// The summary of billing periods (the embedded engine's is in period_summary), after the bills.
SchemaSteps periodSummaryStatements();
// The students' indexes the other engine does without: the list in its order, the same-name
// check. After the students' table.
QStringList studentIndexes();
// After every table: the change notices.
QStringList changeNoticeStatements();

}  // namespace server_schema
