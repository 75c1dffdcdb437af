/*
 * Turns answers typed into the billing grid's input boxes into amounts, dates, times and ways of
 * paying, and builds the grid's delete question and payment-method prompt. The prompt numbers
 * paperwork::paymentMethods() from 1, and acceptPaymentMethod reads a typed number against that
 * same order.
 */
#include "billing/cell_rules.h"

#include <cmath>

#include "platform/formats.h"

namespace billing {

std::optional<Money> acceptAmount(const QString& answer, double limit)
{
    // The limit is checked on the number as typed, so a fraction of a cent over it is refused.
    const auto amount = formats::parseNumber(answer);
    // NaN and infinities are refused before the range check, because every comparison with NaN is
    // false and NaN would otherwise pass both bounds.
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

QString paymentMethodPrompt()
{
    QString prompt = QStringLiteral("How was it paid?\r\n");
    const QStringList& methods = paperwork::paymentMethods();
    for (int i = 0; i < methods.size(); ++i)
        prompt += QStringLiteral("\r\n%1  %2").arg(i + 1).arg(methods[i]);
    return prompt;
}

std::optional<QString> acceptPaymentMethod(const QString& answer)
{
    const QString typed = answer.trimmed();
    if (typed.isEmpty())
        return std::nullopt;
    const QStringList& methods = paperwork::paymentMethods();
    bool number = false;
    const int n = typed.toInt(&number);
    // A number picks by position, so with three methods 3 gives the third and 0 or 4 give nothing.
    // A text that reads as a number is never matched against the names.
    if (number)
        return n >= 1 && n <= methods.size() ? std::optional(methods[n - 1]) : std::nullopt;
    // "e wallet", "EWALLET" and "bank" name a way as well as its full name does.
    const auto bare = [](QString text) {
        return text.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).toCaseFolded();
    };
    std::optional<QString> found;
    for (const QString& method : methods) {
        // A text that is only hyphens, such as "-", becomes empty and is the start of every name,
        // so it gives nothing when there are two or more methods.
        if (!bare(method).startsWith(bare(typed)))
            continue;
        if (found)
            return std::nullopt;  // the start of two names
        found = method;
    }
    return found;
}

bool hasReference(const QString& method)
{
    // The first method in the list is the one without a reference. first() needs the list to hold
    // at least one method.
    return method != paperwork::paymentMethods().first();
}

}  // namespace billing
