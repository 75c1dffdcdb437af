#pragma once

#include <QString>

// What `duepost --check-database` reports: which engine keeps the data, whether the tables are
// all there, and how many rows they hold. Looks without changing anything.
namespace database_check {

struct Report {
    bool reached = false;   // the database could be opened
    bool complete = false;  // every table and trigger of the program is there
    QString text;           // lines for the cashier or the school's administrator
};

Report check(const QString& address);

}  // namespace database_check
