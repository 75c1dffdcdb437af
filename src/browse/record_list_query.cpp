#include "browse/record_list_query.h"

#include <cmath>

#include "data/dialect.h"
#include "data/no_case.h"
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
QString studentGroups(const Dialect& d)
{
    return QStringLiteral(
               "StudentRecord.LastName, StudentRecord.FirstName, StudentRecord.MiddleName, "
               "StudentRecord.IDNo, StudentRecord.ParentName, StudentRecord.ContactNo, "
               "StudentRecord.Gender, %1, %2")
        .arg(d.exact(QStringLiteral("StudentRecord.LastName || StudentRecord.FirstName || "
                                    "StudentRecord.MiddleName || StudentRecord.Gender")),
             d.exact(QStringLiteral("StudentRecord.ParentName || StudentRecord.ContactNo")));
}

// The same for a student's billing period. Its first text shows all the student's fields;
// the second the period's three, and the button texts the year period's last nine
// characters, which still tell two spellings apart when the second text is null.
QString billingGroups(const Dialect& d)
{
    return QStringLiteral(
               "StudentRecord.LastName, StudentRecord.FirstName, StudentRecord.MiddleName, "
               "TableOfBill.YearName%1, TableOfBill.GradeName%1, TableOfBill.SectionName%1, "
               "StudentRecord.IDNo, StudentRecord.ParentName, StudentRecord.ContactNo, "
               "StudentRecord.Gender, %2, %3, %4")
        .arg(d.noCase(),
             d.exact(QStringLiteral(
                 "StudentRecord.LastName || StudentRecord.FirstName || StudentRecord.MiddleName "
                 "|| StudentRecord.Gender || StudentRecord.ParentName || StudentRecord.ContactNo")),
             d.exact(QStringLiteral(
                 "TableOfBill.YearName || TableOfBill.GradeName || TableOfBill.SectionName")),
             d.exact(d.lastCharacters(QStringLiteral("TableOfBill.YearName"), 9)));
}

// Equal as the case-blind columns compare; a null equals a null, as grouping takes them.
bool sameNoCase(const QVariant& a, const QVariant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return no_case::equal(a.toString(), b.toString());
}

// The last nine characters as the engine counts them: a character outside the basic plane
// is one.
QString lastNine(const QString& text)
{
    qsizetype start = text.size();
    for (int taken = 0; taken < 9 && start > 0; ++taken) {
        --start;
        if (start > 0 && text.at(start).isLowSurrogate() && text.at(start - 1).isHighSurrogate())
            --start;
    }
    return text.mid(start);
}

// Fields of a billing-view row, in the order the statement selects them.
enum BillingField { Id, Last, First, Middle, Parent, Contact, Gender, Year, Grade, Section };

// Whether the texts joined from the fields are alike: exactly equal, or both null (a null field
// makes the whole text null).
bool joinedAlike(const QVariantList& a, const QVariantList& b, std::initializer_list<int> fields)
{
    for (int field : fields) {
        if (a.at(field).isNull())
            return true;
    }
    for (int field : fields) {
        if (a.at(field).toString() != b.at(field).toString())
            return false;
    }
    return true;
}

// Whether two billing-view rows fall into one group of billingGroups(), term for term. The
// fields of a joined text already agree without regard to case, so they have the same
// lengths, and the text joined compares exactly when each field does; it is null, and equal
// to the other's null, when one of them is null.
bool sameBillingRow(const QVariantList& a, const QVariantList& b)
{
    if (a.size() <= Section || b.size() <= Section)
        return false;
    for (int field = Id; field <= Section; ++field) {
        if (!sameNoCase(a.at(field), b.at(field)))
            return false;
    }
    if (!joinedAlike(a, b, {Last, First, Middle, Gender, Parent, Contact}) ||
        !joinedAlike(a, b, {Year, Grade, Section}))
        return false;
    return a.at(Year).isNull() ||
           lastNine(a.at(Year).toString()) == lastNine(b.at(Year).toString());
}

// Fields of a student-view row, in the order the statement selects them.
enum StudentField { SId, SLast, SFirst, SMiddle, SParent, SContact, SGender };

// Whether two student-view rows fall into one group of studentGroups(), term for term, as
// sameBillingRow does for the billing view.
bool sameStudentRow(const QVariantList& a, const QVariantList& b)
{
    if (a.size() <= SGender || b.size() <= SGender)
        return false;
    for (int field = SId; field <= SGender; ++field) {
        if (!sameNoCase(a.at(field), b.at(field)))
            return false;
    }
    return joinedAlike(a, b, {SLast, SFirst, SMiddle, SGender}) &&
           joinedAlike(a, b, {SParent, SContact});
}

// The students in name order, read from their name index; the rest of the order is sorted
// one name at a time, so the first rows come before the last are read. Ordered by the
// grouping terms rather than grouped by them (grouping sorts every row first): rows of one
// group come side by side and the list keeps the first of them. The count groups only the
// students whose number is written more than once (or not at all): every other student is
// a row of their own.
Statement studentStatement(const ListFilter& filter, const Dialect& dialect)
{
    const QString groups = studentGroups(dialect);
    Statement s;
    QString where;
    if (filter.gender != GenderFilter::Both) {
        where = QStringLiteral(" AND StudentRecord.Gender = ?");
        s.params << genderValue(filter.gender);
    }
    s.sql = QStringLiteral("SELECT ") + StudentColumns + QStringLiteral(" FROM StudentRecord") +
            (where.isEmpty() ? QString() : QStringLiteral(" WHERE true") + where) +
            QStringLiteral(" ORDER BY ") + groups;
    s.sameRow = sameStudentRow;
    // Every row counted, less the rows that may merge, plus those counted as they merge: the
    // first count is a plain pass over the index, the other two read the few students found
    // through it.
    s.countSql =
        QStringLiteral(
            "WITH Twin(IDNo) AS (SELECT IDNo FROM StudentRecord WHERE IDNo IS NOT NULL "
            "GROUP BY IDNo HAVING count(*) > 1) "
            "SELECT (SELECT count(*) FROM StudentRecord WHERE true%1) - (SELECT count(*) FROM "
            "StudentRecord WHERE (StudentRecord.IDNo IS NULL OR StudentRecord.IDNo IN (SELECT "
            "IDNo FROM Twin))%1) + (SELECT count(*) FROM (SELECT 1 FROM StudentRecord "
            "WHERE (StudentRecord.IDNo IS NULL OR StudentRecord.IDNo IN (SELECT IDNo FROM Twin))"
            "%1 GROUP BY %2) AS Merged)")
            .arg(where, groups);
    s.countParams = s.params + s.params + s.params;
    return s;
}

// One row per student and billing period: the students in name order, each joined to their
// periods in the period summary, which the engine keeps beside the bills (one row per period
// as the bills spell it). The students lead, read from their name index, so the engine sorts
// only the rows of one name at a time and the first rows come before the last are read.
// Students without a bill and periods without a student drop out of the join. The filters
// compare without regard to case, as the columns do.
//
// The rows are ordered by the grouping terms of the list rather than grouped by them:
// grouping would sort every row before giving the first. Rows of one group come side by
// side, and the list keeps the first of them (sameBillingRow). The count groups only the
// rows of students who can have such twins: a student number written twice, or a period
// written twice in spellings alike without regard to case (the summary keeps those students
// in PeriodSpellings); every other row is a row. The count of every row is a plain pass over
// the join, and the students who may have twins are found through their index.
Statement billingStatement(const ListFilter& filter, const Dialect& dialect)
{
    Statement s;
    const QString groups = billingGroups(dialect);
    QString from = QStringLiteral(
                       " FROM StudentRecord %1 PeriodSummary AS TableOfBill"
                       " ON TableOfBill.IDNo = StudentRecord.IDNo")
                       .arg(dialect.joinInThisOrder());
    QVariantList params;
    QString period;
    if (!filter.yearName.isEmpty()) {
        period += QStringLiteral(" AND TableOfBill.YearName = ?");
        params << filter.yearName;
        if (!filter.gradeName.isEmpty()) {
            period += QStringLiteral(" AND TableOfBill.GradeName = ?");
            params << filter.gradeName;
            if (!filter.sectionName.isEmpty()) {
                period += QStringLiteral(" AND TableOfBill.SectionName = ?");
                params << filter.sectionName;
            }
        }
    }
    from += period;
    // A year period (and a grade of it) holds much of the school: the server would rather
    // gather that period's rows and sort them all, which keeps the first rows until the last
    // case-insensitive comparison, than look up each student's period in the students' order.
    // A subquery it cannot merge into the join makes it look them up. A section is few enough
    // students to sort.
    QString rowsFrom = from;
    if (dialect.isServer() && !filter.yearName.isEmpty() && filter.sectionName.isEmpty()) {
        rowsFrom = QStringLiteral(
                       " FROM StudentRecord CROSS JOIN LATERAL (SELECT YearName, GradeName, "
                       "SectionName FROM PeriodSummary AS TableOfBill WHERE TableOfBill.IDNo = "
                       "StudentRecord.IDNo%1 OFFSET 0) AS TableOfBill")
                       .arg(period);
    }
    QString where = QStringLiteral(" WHERE true");
    if (filter.gender != GenderFilter::Both) {
        where = QStringLiteral(" WHERE StudentRecord.Gender = ?");
        params << genderValue(filter.gender);
    }
    s.sql =
        QStringLiteral("SELECT ") + StudentColumns +
        QStringLiteral(", TableOfBill.YearName, TableOfBill.GradeName, TableOfBill.SectionName") +
        rowsFrom + (filter.gender != GenderFilter::Both ? where : QString()) +
        QStringLiteral(" ORDER BY ") + groups;
    s.params = params;
    s.sameRow = sameBillingRow;

    s.countSql = QStringLiteral(
                     "WITH Twin(IDNo) AS ("
                     "SELECT IDNo FROM StudentRecord WHERE IDNo IS NOT NULL GROUP BY IDNo "
                     "HAVING count(*) > 1 UNION SELECT IDNo FROM PeriodSpellings) "
                     "SELECT (SELECT count(*)%1%2) - (SELECT count(*)%1%2 AND "
                     "StudentRecord.IDNo IN (SELECT IDNo FROM Twin)) + (SELECT count(*) FROM "
                     "(SELECT 1%1%2 AND StudentRecord.IDNo IN (SELECT IDNo FROM Twin) "
                     "GROUP BY %3) AS Merged)")
                     .arg(from, where, groups);
    s.countParams = params + params + params;
    return s;
}

}  // namespace

namespace {

// A LIKE pattern that every text containing the words matches, as the search compares them
// (case folded letter by letter, in UTF-16 units). LIKE ignores the case of the ASCII letters
// alone, so those stand for themselves; a character that folds to the same as another one
// (K and the Kelvin sign, S and the long s, every letter beyond ASCII) is any one character.
QString likePattern(const QString& wanted)
{
    QString pattern = QStringLiteral("%");
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const char16_t c = wanted.at(i).unicode();
        if (c == u'%' || c == u'_' || c == u'\\') {
            pattern += QLatin1Char('\\');
            pattern += QChar(c);
        } else if (c < 0x80 && c != u'k' && c != u'K' && c != u's' && c != u'S') {
            pattern += QChar(c);
        } else {
            pattern += QLatin1Char('_');
            // A character outside the basic plane is one character to LIKE.
            if (QChar::isHighSurrogate(c) && i + 1 < wanted.size() &&
                wanted.at(i + 1).isLowSurrogate())
                ++i;
        }
    }
    return pattern + QLatin1Char('%');
}

}  // namespace

Statement searchProbe(ListView view, const QString& wanted, const Dialect& dialect)
{
    Statement s;
    if (wanted.isEmpty() || wanted.contains(QLatin1Char('\n')) ||
        wanted.contains(QLatin1Char('\r')))
        return s;
    const QString like = likePattern(wanted);
    const QString matches = dialect.likeWithoutCase() + QStringLiteral(" ? ESCAPE '\\'");
    const QString lineBreak = dialect.characters({10, 13});
    // The texts as record_list_cells.cpp makes them; a null field makes a text null, which
    // matches nothing.
    if (view == ListView::Students) {
        s.sql = QStringLiteral(
                    "SELECT 1 FROM StudentRecord WHERE (' ' || LastName || ', ' || FirstName || "
                    "' (' || MiddleName || ')' || %2 || '   Gender: ' || Gender)%1 "
                    "OR (' ' || ParentName || %2 || '   Cell No.: ' || ContactNo)%1 "
                    "LIMIT 1")
                    .arg(matches, lineBreak);
        s.params = {like, like};
        return s;
    }
    // Words without a line break lie within one line of a period's text: one of its fields.
    if (dialect.isServer()) {
        // The server's pass over every period of every student would test each field of a
        // hundred thousand rows; the periods' distinct spellings are a few hundred, walked
        // one by one through the summary's period index. Spellings alike without regard to
        // case are one step, which the words match alike. A period with a null field has no
        // text to search.
        s.sql = QStringLiteral(
                    "WITH RECURSIVE Period(YearName, GradeName, SectionName) AS ("
                    "(SELECT YearName, GradeName, SectionName FROM PeriodSummary WHERE %3 "
                    "ORDER BY YearName, GradeName, SectionName LIMIT 1) UNION ALL "
                    "SELECT Next.YearName, Next.GradeName, Next.SectionName FROM Period CROSS "
                    "JOIN LATERAL (SELECT YearName, GradeName, SectionName FROM PeriodSummary "
                    "AS S WHERE %3 AND (S.YearName, S.GradeName, S.SectionName) > "
                    "(Period.YearName, Period.GradeName, Period.SectionName) "
                    "ORDER BY YearName, GradeName, SectionName LIMIT 1) AS Next) "
                    "SELECT 1 FROM StudentRecord WHERE (' ' || LastName || ', ' || FirstName || "
                    "' (' || MiddleName || ')  -  ' || Gender || %2 || ' Guardian: ' || "
                    "ParentName || %2 || ' Cell No.: ' || ContactNo)%1 UNION ALL "
                    "SELECT 1 FROM Period WHERE (' ' || YearName)%1 OR (' ' || GradeName)%1 "
                    "OR (' ' || SectionName)%1 LIMIT 1")
                    .arg(matches, lineBreak,
                         QStringLiteral("YearName IS NOT NULL AND GradeName IS NOT NULL AND "
                                        "SectionName IS NOT NULL"));
        s.params = {like, like, like, like};
        return s;
    }
    s.sql = QStringLiteral(
                "SELECT 1 FROM StudentRecord WHERE (' ' || LastName || ', ' || FirstName || ' (' "
                "|| MiddleName || ')  -  ' || Gender || %2 || ' Guardian: ' || "
                "ParentName || %2 || ' Cell No.: ' || ContactNo)%1 UNION ALL "
                "SELECT 1 FROM PeriodSummary WHERE (' ' || YearName)%1 OR (' ' || GradeName)%1 "
                "OR (' ' || SectionName)%1 LIMIT 1")
                .arg(matches, lineBreak);
    s.params = {like, like, like, like};
    return s;
}

Statement recordListStatement(const ListFilter& filter, const Dialect& dialect)
{
    return filter.view == ListView::Students ? studentStatement(filter, dialect)
                                             : billingStatement(filter, dialect);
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

namespace {

// The caption's blanks that the search box standing over it covers.
QString captionLead(double searchBoxWidthTwips)
{
    const int blanks =
        searchBoxWidthTwips > 0 ? static_cast<int>(std::floor(searchBoxWidthTwips / 100.0)) : 0;
    return QString(blanks, QLatin1Char(' '));
}

}  // namespace

QString unreachableMessage(double searchBoxWidthTwips)
{
    return captionLead(searchBoxWidthTwips) +
           QStringLiteral(
               "The database server cannot be reached; the list is read again when "
               "it answers...");
}

QString countMessage(double searchBoxWidthTwips, qint64 rows)
{
    const QString lead = captionLead(searchBoxWidthTwips);
    if (rows >= 1)
        return lead + QStringLiteral("Found ") + formats::count(rows) +
               QStringLiteral(" Record(s) in the Database...");
    return lead + QStringLiteral("No Record is Found using the Current Filter...");
}

}  // namespace browse
