#pragma once

#include <QStringList>

#include "data/schema_step.h"

class Dialect;

// The change record: every insert, update and delete of a student, a bill and a journal row,
// written by the database itself (triggers), so that no path of any program can leave it out.
// A row says when, who, which table and row, and the old and new values of the columns that
// changed, as JSON objects keyed by column name (a new row has no old values, a deleted row
// no new ones). The balances a bill is given by the recomputation of its billing follow from
// the bills' other columns: an update that changes them alone is not recorded.
namespace change_record_schema {

// After every table it follows: first the columns the journal and the reminder log have gained
// since older programs made them, each added while it is missing; then the record, its
// triggers, and the count of each receipt's prints.
SchemaSteps statements(const Dialect& d);

// The column names as the program writes them, for the server's engine, which gives them in
// lower case.
QString columnName(const QString& stored);

}  // namespace change_record_schema
