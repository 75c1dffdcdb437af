#pragma once

#include <QStringList>

#include "data/schema_step.h"

class Dialect;

// The payment journal's table, its receipt counter and their indexes (the journal itself is
// written by paperwork/payment_journal): run at every start, so a file without them gets them
// and a file with them is left as it is.
namespace payment_journal_schema {

SchemaSteps statements(const Dialect& dialect);

}  // namespace payment_journal_schema
