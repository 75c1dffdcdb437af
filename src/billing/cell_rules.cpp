#include "billing/cell_rules.h"

#include <cmath>

#include "platform/formats.h"

namespace billing {

std::optional<Money> acceptAmount(const QString& answer, double limit)
{
    // The limit is checked on the number as typed, so a fraction of a cent over it is refused.
    const auto amount = formats::parseNumber(answer);
    if (!amount || !std::isfinite(*amount) || *amount < 0 || *amount > limit)
        return std::nullopt;
    return Money::fromAmount(*amount);
}

std::optional<QDateTime> acceptDate(const QString& answer)
{
    return formats::parseDate(answer);
}

std::optional<QTime> acceptTime(const QString& answer)
{
    return formats::parseTime(answer);
}

QString deleteQuestion(const QString& dueText, const QString& amountDueText,
                       const QString& paymentText)
{
    return QStringLiteral("Do you really want to DELETE:\r\n\r\n    Recorded Due Date:") + dueText +
           QStringLiteral("\r\n    Amount Due:") + amountDueText +
           QStringLiteral("\r\n    Payment Received:") + paymentText + QLatin1Char('?');
}

}  // namespace billing
