#include "browse/record_list_query.h"

#include <cmath>

#include "platform/formats.h"

namespace browse {

namespace {

// A cell's lines break at a line feed followed by a carriage return.
const QString NL = QStringLiteral(" || char(10) || char(13) || ");

const QString StudentColumns = QStringLiteral(
    "StudentRecord.IDNo, StudentRecord.LastName, StudentRecord.FirstName, "
    "StudentRecord.MiddleName, StudentRecord.ParentName, StudentRecord.ContactNo, "
    "StudentRecord.Gender");

const QString NameOrder =
    QStringLiteral("StudentRecord.LastName, StudentRecord.FirstName, StudentRecord.MiddleName");

QString genderValue(GenderFilter gender)
{
    return gender == GenderFilter::Male ? QStringLiteral("MALE") : QStringLiteral("FEMALE");
}

Statement studentStatement(const ListFilter& filter)
{
    const QStringList cells = cellExpressions(ListView::Students);
    Statement s;
    s.sql = QStringLiteral(
                "SELECT DISTINCT %1 AS DataField1, %2 AS DataField2, %3 AS BillButton, "
                "%4 AS EditButton, %5 AS DeleteButton, %6 FROM StudentRecord")
                .arg(cells[0], cells[1], cells[2], cells[3], cells[4], StudentColumns);
    if (filter.gender != GenderFilter::Both) {
        s.sql += QStringLiteral(" WHERE StudentRecord.Gender = ?");
        s.params << genderValue(filter.gender);
    }
    // The student number settles the order of two students of the same name.
    s.sql += QStringLiteral(" ORDER BY ") + NameOrder + QStringLiteral(", StudentRecord.IDNo");
    return s;
}

// One row per student and billing period. The periods are the distinct (IDNo, YearName,
// GradeName, SectionName) of the bills, read from the bills' index, then joined to the
// students: joining every student to every bill and collapsing the month rows afterwards
// costs seconds at a school's size, and the list is rebuilt on every click. Students without
// a bill and bills without a student drop out either way. The period texts are kept apart
// by their exact spelling, as the cells that show them are, while the filters compare them
// without regard to case, as the columns do.
Statement billingStatement(const ListFilter& filter)
{
    const QStringList cells = cellExpressions(ListView::Billing);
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
                "SELECT %1 AS DataField1, %2 AS DataField2, %3, "
                "TableOfBill.YearName, TableOfBill.GradeName, TableOfBill.SectionName, "
                "%4 AS BillButton, %5 AS EditButton, %6 AS DeleteButton "
                "FROM (%7) AS TableOfBill "
                "JOIN StudentRecord ON TableOfBill.IDNo = StudentRecord.IDNo")
                .arg(cells[0], cells[1], StudentColumns, cells[2], cells[3], cells[4], periods);
    if (filter.gender != GenderFilter::Both) {
        s.sql += QStringLiteral(" WHERE StudentRecord.Gender = ?");
        s.params << genderValue(filter.gender);
    }
    s.sql += QStringLiteral(
                 " ORDER BY %1, TableOfBill.YearName COLLATE NOCASE, "
                 "TableOfBill.GradeName COLLATE NOCASE, TableOfBill.SectionName COLLATE NOCASE, "
                 "StudentRecord.IDNo, TableOfBill.YearName, TableOfBill.GradeName, "
                 "TableOfBill.SectionName, StudentRecord.LastName COLLATE BINARY, "
                 "StudentRecord.FirstName COLLATE BINARY, StudentRecord.MiddleName COLLATE BINARY, "
                 "StudentRecord.ParentName COLLATE BINARY, StudentRecord.ContactNo COLLATE BINARY, "
                 "StudentRecord.Gender COLLATE BINARY, StudentRecord.IDNo COLLATE BINARY")
                 .arg(NameOrder);
    // Rows alike in every column are collapsed as they are loaded: the order above puts them
    // next to each other, and a DISTINCT over the long cell texts would cost more than the
    // whole rest of the statement.
    s.collapseRepeatedRows = true;
    return s;
}

}  // namespace

QStringList cellExpressions(ListView view)
{
    if (view == ListView::Students) {
        return {
            QStringLiteral(
                "' ' || StudentRecord.LastName || ', ' || StudentRecord.FirstName || ' (' "
                "|| StudentRecord.MiddleName || ')'") +
                NL + QStringLiteral("'   Gender: ' || StudentRecord.Gender"),
            QStringLiteral("' ' || StudentRecord.ParentName") + NL +
                QStringLiteral("'   Cell No.: ' || StudentRecord.ContactNo"),
            QStringLiteral("'<CREATE>'") + NL + QStringLiteral("'NEW'") + NL +
                QStringLiteral("'BILLING'"),
            QStringLiteral("'<EDIT>'") + NL + QStringLiteral("'THIS'") + NL +
                QStringLiteral("'RECORD'"),
            QStringLiteral("'<DELETE>'") + NL + QStringLiteral("'THIS'") + NL +
                QStringLiteral("'RECORD'"),
        };
    }
    return {
        QStringLiteral("' ' || StudentRecord.LastName || ', ' || StudentRecord.FirstName || ' (' "
                       "|| StudentRecord.MiddleName || ')  -  ' || StudentRecord.Gender") +
            NL + QStringLiteral("' Guardian: ' || StudentRecord.ParentName") + NL +
            QStringLiteral("' Cell No.: ' || StudentRecord.ContactNo"),
        QStringLiteral("' ' || TableOfBill.YearName") + NL +
            QStringLiteral("' ' || TableOfBill.GradeName") + NL +
            QStringLiteral("' ' || TableOfBill.SectionName"),
        QStringLiteral("'<SHOW>'") + NL + QStringLiteral("substr(TableOfBill.YearName, -9)") + NL +
            QStringLiteral("'BILLING'"),
        QStringLiteral("'<EDIT>'") + NL + QStringLiteral("'STUDENT'") + NL +
            QStringLiteral("'RECORD'"),
        QStringLiteral("'<DELETE>'") + NL + QStringLiteral("substr(TableOfBill.YearName, -9)") +
            NL + QStringLiteral("'BILLING'"),
    };
}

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
