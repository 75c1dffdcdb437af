#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <optional>

// An amount of money in whole cents, from the file to the screen. The file stores doubles;
// they are turned into cents where they are read and back where they are written, and no
// arithmetic is ever done on the doubles.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money cents(qint64 cents) { return Money(cents); }
    // An amount given as a double (a stored column, a typed number): half a cent away from zero.
    static Money fromAmount(double amount);
    static Money fromStored(const QVariant& stored);
    // A typed amount: a plain number with optional comma thousands separators.
    static std::optional<Money> parse(const QString& typed);

    constexpr qint64 inCents() const { return cents_; }
    // The double the file's money columns hold, exact to the cent.
    double toStored() const;
    QVariant toVariant() const { return toStored(); }

    QString format() const;        // "#,###,##0.00"
    QString formatSigned() const;  // "#,###,##0.00;(#,###,##0.00);": negative in brackets, 0 empty
    QString plain() const;         // "0.00", for editing

    constexpr Money operator+(Money other) const { return Money(cents_ + other.cents_); }
    constexpr Money operator-(Money other) const { return Money(cents_ - other.cents_); }
    constexpr Money& operator+=(Money other)
    {
        cents_ += other.cents_;
        return *this;
    }
    constexpr Money& operator-=(Money other)
    {
        cents_ -= other.cents_;
        return *this;
    }
    constexpr auto operator<=>(const Money&) const = default;

private:
    constexpr explicit Money(qint64 cents) : cents_(cents) {}
    qint64 cents_ = 0;
};
