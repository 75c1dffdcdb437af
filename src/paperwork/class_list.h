#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include "browse/record_list_query.h"
#include "paperwork/reports.h"
#include "paperwork/school_settings.h"
#include "platform/dialogs.h"

// The class list: the students of one year period, grade and section, as a teacher asks the
// cashier for it, printed through the print preview (and from there to paper or PDF).
namespace paperwork {

struct ClassMember {
    StudentNames names;
    QString gender;  // as the file spells it: MALE, FEMALE, or blank
};

struct ClassList {
    QString yearName;
    QString gradeName;
    QString sectionName;
    // In the record list's order (by name), each student once.
    QVector<ClassMember> students;
};

// The students billed in the filter's year period, grade and section (compared as the billing
// view compares them, without regard to case), whatever the gender filter shows.
ClassList readClassList(const QSqlDatabase& db, const browse::ListFilter& filter);
PrintJob classListJob(const ClassList& list, const SchoolSettings& school);

// The class list command: the class the billing view's lists choose, read and shown in the
// print preview; the cashier is told when no section is chosen or the file refused.
void printClassList(Dialogs& dialogs, const QString& databasePath, const QString& dataFolder,
                    const browse::ListFilter& filter);

}  // namespace paperwork
