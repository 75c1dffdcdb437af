/*
 * Moves a class to the next school year by reading its year-period and grade texts with patterns
 * and writing each one number up.
 */
#include "billing/next_class.h"

#include <QRegularExpression>

namespace billing {

QString nextYearPeriod(const QString& year)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*YEAR\\s+(\\d{4})-(\\d{4})\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(year);
    if (!match.hasMatch())
        return {};
    const int first = match.captured(1).toInt();
    const int second = match.captured(2).toInt();
    // Only consecutive years move. The bound keeps second + 1 within four digits, and "YEAR
    // 2024-2026" gives empty.
    if (second != first + 1 || second >= 9999)
        return {};
    return QStringLiteral("YEAR %1-%2").arg(second).arg(second + 1);
}

QString nextGrade(const QString& grade)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*GRADE\\s+(\\d{1,2})\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(grade);
    if (!match.hasMatch())
        return {};
    // The grade is read as a number, so "GRADE 07" gives "GRADE 8", and "GRADE 12" gives "GRADE
    // 13".
    return QStringLiteral("GRADE %1").arg(match.captured(1).toInt() + 1);
}

SchoolClass nextClass(const SchoolClass& from)
{
    const QString year = nextYearPeriod(from.year);
    if (year.isEmpty())
        return from;
    // The grade comes back empty when its text is no grade, even though the year moves. The
    // section is trimmed.
    return {year, nextGrade(from.grade), from.section.trimmed()};
}

}  // namespace billing
