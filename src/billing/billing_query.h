#pragma once

#include "platform/data_source.h"

// The billing grid's statements. Each selects the bills' rowid so that the grid can write
// its cells back.
namespace billing {

// Bound to the bills' columns while it holds no rows.
Statement emptyBillingStatement();
// One student's bills of one year period, grade and section, by due date then reminder time
// (then by insertion, for two bills alike in both).
Statement billingGridStatement(const QString& idNo, const QString& yearName,
                               const QString& gradeName, const QString& sectionName);

}  // namespace billing
