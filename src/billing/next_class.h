#pragma once

#include <QString>

// Where a class goes at the start of a new school year.
namespace billing {

// A class by its texts as the bills hold them ("YEAR 2024-2025", "GRADE 3", "SECTION 1"); a
// text is empty when it is not chosen.
struct SchoolClass {
    QString year;
    QString grade;
    QString section;
};

// "YEAR 2024-2025" gives "YEAR 2025-2026"; empty for a text that is no year period.
QString nextYearPeriod(const QString& year);
// "GRADE 2" gives "GRADE 3"; empty for a text that is no grade.
QString nextGrade(const QString& grade);

// The class a year's class moves up to: the next year period, the next grade, the same
// section. Without a year period there is nothing to move up from, and the class is given back
// as it is; a grade is moved only with its year period.
SchoolClass nextClass(const SchoolClass& from);

}  // namespace billing
