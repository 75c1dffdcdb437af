#pragma once

#include <QString>

// Reminders are facts of the outside world: a guardian who was reminded stays reminded, whatever
// backup takes the place of the data file.
namespace backup {

struct CarriedReminders {
    QString error;    // empty on success
    int logRows = 0;  // rows of the reminder log the backup lacked
    int bills = 0;    // bills whose reminder count was raised to what was sent
};

// Carries into the file at into (a backup's copy) what the file at from (the data file in use)
// knows was sent: the rows of its reminder log that into lacks, and for each bill of into the
// reminder count of the same bill (student, year period, grade, section, due date) in from when
// that is higher. Columns that only one of the two files has are left alone. No connection
// may be open on into.
CarriedReminders carryReminders(const QString& from, const QString& into);

}  // namespace backup
