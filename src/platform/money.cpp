/*
 * Converts Money between whole cents, the doubles the file stores, and the text shown or typed,
 * with all rounding and formatting done by the formats helpers.
 */
#include "platform/money.h"

#include "platform/formats.h"

Money Money::fromAmount(double amount)
{
    return Money(formats::toCents(amount));
}

Money Money::fromStored(const QVariant& stored)
{
    // A null column reads as zero cents.
    return stored.isNull() ? Money() : fromAmount(stored.toDouble());
}

std::optional<Money> Money::parse(const QString& typed)
{
    const std::optional<double> amount = formats::parseNumber(typed);
    // Text that is not a plain number gives no amount, not zero.
    if (!amount)
        return std::nullopt;
    return fromAmount(*amount);
}

double Money::toStored() const
{
    return formats::fromCents(cents_);
}

QString Money::format() const
{
    return formats::money(toStored());
}

QString Money::formatSigned() const
{
    return formats::moneySigned(toStored());
}

QString Money::plain() const
{
    return formats::plainMoney(toStored());
}
