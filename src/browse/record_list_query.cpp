#include "browse/record_list_query.h"

#include <cmath>

#include "platform/formats.h"

namespace browse {

namespace {

const QString StudentColumns = QStringLiteral(
    "StudentRecord.IDNo, StudentRecord.LastName, StudentRecord.FirstName, "
    "StudentRecord.MiddleName, StudentRecord.ParentName, StudentRecord.ContactNo, "
    "StudentRecord.Gender");

QString genderValue(GenderFilter gender)
{
    return gender == GenderFilter::Male ? QStringLiteral("MALE") : QStringLiteral("FEMALE");
}

// Rows are told apart as the cell texts and the columns together tell them apart. The columns
// compare without regard to case, the texts exactly; a text shows every field it is made of,
// unless one of them is null, which makes the whole text null. So two rows alike without
// regard to case are one row when a text of theirs is null or when they differ only in a field
// that no text shows (the student number), and two rows otherwise; of rows that are one, the
// list shows the fields of any of them. The fields joined, compared exactly, give the same
// answer as the texts do: the fields' lengths already agree.
const QString StudentGroups = QStringLiteral(
    "StudentRecord.LastName, StudentRecord.FirstName, StudentRecord.MiddleName, "
    "StudentRecord.IDNo, StudentRecord.ParentName, StudentRecord.ContactNo, "
    "StudentRecord.Gender, "
    "(StudentRecord.LastName || StudentRecord.FirstName || StudentRecord.MiddleName || "
    "StudentRecord.Gender) COLLATE BINARY, "
    "(StudentRecord.ParentName || StudentRecord.ContactNo) COLLATE BINARY");

// The same for a student's billing period. Its first text shows all the student's fields;
// the second the period's three, and the button texts the year period's last nine
// characters, which still tell two spellings apart when the second text is null.
const QString BillingGroups = QStringLiteral(
    "StudentRecord.LastName, StudentRecord.FirstName, StudentRecord.MiddleName, "
    "TableOfBill.YearName COLLATE NOCASE, TableOfBill.GradeName COLLATE NOCASE, "
    "TableOfBill.SectionName COLLATE NOCASE, "
    "StudentRecord.IDNo, StudentRecord.ParentName, StudentRecord.ContactNo, "
    "StudentRecord.Gender, "
    "(StudentRecord.LastName || StudentRecord.FirstName || StudentRecord.MiddleName || "
    "StudentRecord.Gender || StudentRecord.ParentName || StudentRecord.ContactNo) "
    "COLLATE BINARY, "
    "(TableOfBill.YearName || TableOfBill.GradeName || TableOfBill.SectionName) "
    "COLLATE BINARY, "
    "substr(TableOfBill.YearName, -9) COLLATE BINARY");

// Grouped and ordered by the same terms, which the engine sorts once for both. The names
// come first: that is the list's order.
Statement studentStatement(const ListFilter& filter)
{
    Statement s;
    s.sql = QStringLiteral("SELECT ") + StudentColumns + QStringLiteral(" FROM StudentRecord");
    if (filter.gender != GenderFilter::Both) {
        s.sql += QStringLiteral(" WHERE StudentRecord.Gender = ?");
        s.params << genderValue(filter.gender);
    }
    s.sql +=
        QStringLiteral(" GROUP BY ") + StudentGroups + QStringLiteral(" ORDER BY ") + StudentGroups;
    return s;
}

// One row per student and billing period. The periods are the distinct (IDNo, YearName,
// GradeName, SectionName) of the bills, read from the bills' index, then joined to the
// students: joining every student to every bill and collapsing the month rows afterwards
// costs seconds at a school's size, and the list is rebuilt on every click. Students without
// a bill and bills without a student drop out either way. The periods are kept apart here by
// their exact spelling, finer than the list tells them apart, and the grouping after the join
// settles which of them are one row. The filters compare without regard to case, as the
// columns do.
Statement billingStatement(const ListFilter& filter)
{
    Statement s;
    QString periods = QStringLiteral(
        "SELECT DISTINCT Bill.IDNo AS IDNo, Bill.YearName COLLATE BINARY AS YearName, "
        "Bill.GradeName COLLATE BINARY AS GradeName, Bill.SectionName COLLATE BINARY AS "
        "SectionName "
        "FROM TableOfBill AS Bill");
    if (!filter.yearName.isEmpty()) {
        periods += QStringLiteral(" WHERE Bill.YearName = ?");
        s.params << filter.yearName;
        if (!filter.gradeName.isEmpty()) {
            periods += QStringLiteral(" AND Bill.GradeName = ?");
            s.params << filter.gradeName;
            if (!filter.sectionName.isEmpty()) {
                periods += QStringLiteral(" AND Bill.SectionName = ?");
                s.params << filter.sectionName;
            }
        }
    }
    s.sql = QStringLiteral(
                "SELECT %1, TableOfBill.YearName, TableOfBill.GradeName, TableOfBill.SectionName "
                "FROM (%2) AS TableOfBill "
                "JOIN StudentRecord ON TableOfBill.IDNo = StudentRecord.IDNo")
                .arg(StudentColumns, periods);
    if (filter.gender != GenderFilter::Both) {
        s.sql += QStringLiteral(" WHERE StudentRecord.Gender = ?");
        s.params << genderValue(filter.gender);
    }
    s.sql +=
        QStringLiteral(" GROUP BY ") + BillingGroups + QStringLiteral(" ORDER BY ") + BillingGroups;
    return s;
}

}  // namespace

Statement recordListStatement(const ListFilter& filter)
{
    return filter.view == ListView::Students ? studentStatement(filter) : billingStatement(filter);
}

QString columnCaption(ListView view, int column)
{
    if (view == ListView::Students) {
        return column == 0 ? QStringLiteral(" List of Recorded STUDENTS\r\n   Name and Gender")
                           : QStringLiteral(" List of Recorded GUARDIANS\r\n   Name and Cell No.");
    }
    return column == 0 ? QStringLiteral(" STUDENT Information\r\n Name, Guardian and Cell No.")
                       : QStringLiteral(" BILLING Information\r\n Year Period, Grade and Section");
}

QString countMessage(double searchBoxWidthTwips, qint64 rows)
{
    const int blanks =
        searchBoxWidthTwips > 0 ? static_cast<int>(std::floor(searchBoxWidthTwips / 100.0)) : 0;
    const QString lead(blanks, QLatin1Char(' '));
    if (rows >= 1)
        return lead + QStringLiteral("Found ") + formats::count(rows) +
               QStringLiteral(" Record(s) in the Database...");
    return lead + QStringLiteral("No Record is Found using the Current Filter...");
}

}  // namespace browse
