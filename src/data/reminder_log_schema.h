#pragma once

#include <QStringList>

class Dialect;

// The reminder log's table and its indexes (the log itself is written and read by
// sms/reminder_log): run at every start, so a file without them gets them.
namespace reminder_log_schema {

QStringList statements(const Dialect& dialect);

}  // namespace reminder_log_schema
