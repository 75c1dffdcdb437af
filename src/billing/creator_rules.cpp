/*
 * Holds the billing creator's box rules and checks without a window. While a box is edited its
 * text is shown plainly. When the box is left, the text is rewritten to a formatted text or to a
 * fallback. Only digits, separators and backspace reach the months and fee boxes.
 * checkCreatorInput checks the three lists and then the two boxes, and returns the first failure
 * together with where focus should go. billingDueDates and reminderOf give the dates of the bills
 * that are written.
 */
#include "billing/creator_rules.h"

#include <algorithm>
#include <cmath>

#include "platform/formats.h"

namespace billing {

QString creatorEditText(int box, const QString& text)
{
    switch (box) {
        // An unreadable text falls through the switch and is kept as typed, so the user can
        // correct it.
        case FirstDueBox:
            if (const auto date = formats::parseDate(text))
                return formats::mdy(date->date());
            break;
        case MonthsBox:
            if (const auto n = formats::parseNumber(text))
                return formats::wholeNumber(*n);
            break;
        case FeeBox:
            if (const auto n = formats::parseNumber(text))
                return formats::plainMoney(*n);
            break;
        default:
            break;
    }
    return text;
}

QString creatorLeaveText(int box, const QString& text, const QDate& today)
{
    const QString t = formats::freeText(text);
    switch (box) {
        case FirstDueBox: {
            const auto date = formats::parseDate(t);
            // An empty or unreadable date falls back to today, so the box always shows a date once
            // it is left.
            return formats::longDate(date ? date->date() : today);
        }
        case MonthsBox: {
            const auto n = formats::parseNumber(t);
            return n ? formats::wholeNumber(*n) : QStringLiteral("0");
        }
        case FeeBox: {
            const auto n = formats::parseNumber(t);
            return n ? formats::money(*n) : QStringLiteral("0.00");
        }
        default:
            return t;
    }
}

bool creatorAcceptsChar(int box, QChar ch)
{
    if (box != MonthsBox && box != FeeBox)
        return true;
    // Digits, comma, period and backspace are taken. A minus sign is refused, so no negative month
    // count or fee can be typed.
    return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char(',') ||
           ch == QLatin1Char('.') || ch == QChar(0x08);
}

CreatorCheck checkCreatorInput(const CreatorInput& input)
{
    CreatorCheck check;
    // Index 0 is "ALL", so each list needs a real choice. The lists are checked before the boxes,
    // so focus goes to the first list still missing.
    if (input.yearIndex <= 0)
        return {QStringLiteral("Please Select a Year Period."), CreatorFocus::YearList};
    if (input.gradeIndex <= 0)
        return {QStringLiteral("Please Select a Grade."), CreatorFocus::GradeList};
    if (input.sectionIndex <= 0)
        return {QStringLiteral("Please Select a Section."), CreatorFocus::SectionList};

    const auto months = formats::parseNumber(input.monthsText);
    // The range test is negated so that a NaN fails as well. For example, 0 and 13 are refused,
    // and 12 is accepted.
    if (!months || !(*months >= 1 && *months <= 12))
        return {QStringLiteral("Only NUMERIC values [1 to 12] are allowed here."),
                CreatorFocus::MonthsBox};
    const auto fee = formats::parseNumber(input.feeText);
    if (!fee || !(*fee >= 0 && *fee <= 99999))
        return {QStringLiteral("Only NUMERIC values [0 to 99,999.00] are allowed here."),
                CreatorFocus::FeeBox};

    // A count such as 11.6 is read as the whole number the box would show for it.
    check.months = static_cast<int>(std::lround(*months));
    check.months = std::clamp(check.months, 1, 12);
    check.fee = Money::fromAmount(*fee);
    return check;
}

QString alreadyExistedNotice(const QString& yearText, const QString& studentText)
{
    // The parts are joined with blank lines between them. The year text is trimmed, but the
    // student text is used as given.
    return QStringList{QStringLiteral("Notice!!!"), yearText.trimmed(),
                       QStringLiteral("Billing Record of"), studentText,
                       QStringLiteral("...already existed. Do you want to Display?")}
        .join(QStringLiteral("\r\n\r\n"));
}

QVector<QDate> billingDueDates(const QDate& first, int months)
{
    QVector<QDate> dates;
    // A month count of 0 or less gives an empty list.
    for (int k = 0; k < months; ++k)
        dates.append(formats::addMonths(first, k));
    return dates;
}

QDateTime reminderOf(const QDate& due)
{
    return QDateTime(due, QTime(9, 0));
}

}  // namespace billing
