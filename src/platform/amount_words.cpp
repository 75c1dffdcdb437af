/*
 * Spells a Money amount out in English words. The cents are split into a whole-peso count and a
 * centavo count. whole() spells each count by taking three digits at a time from the right,
 * spelling each group with hundreds() and adding that group's scale word, and counted() adds the
 * singular or plural unit. amountInWords joins the two parts with "and", puts "minus" before a
 * negative amount and capitalises the first letter.
 */
#include "platform/amount_words.h"

#include <QStringList>
#include <array>

namespace {

const std::array<const char*, 20> Ones = {
    "zero",    "one",     "two",       "three",    "four",     "five",    "six",
    "seven",   "eight",   "nine",      "ten",      "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen",  "seventeen", "eighteen", "nineteen"};
const std::array<const char*, 10> Tens = {"",      "",      "twenty",  "thirty", "forty",
                                          "fifty", "sixty", "seventy", "eighty", "ninety"};
// Each a thousand times the one before.
const std::array<const char*, 7> Scales = {"",          "thousand",    "million",    "billion",
                                           "trillion",  "quadrillion", "quintillion"};

// 1 to 999.
QString hundreds(int n)
{
    QStringList words;
    if (n >= 100) {
        words << QLatin1String(Ones[n / 100]) << QStringLiteral("hundred");
        n %= 100;
    }
    if (n >= 20) {
        QString tens = QLatin1String(Tens[n / 10]);
        if (n % 10)
            tens += QLatin1Char('-') + QLatin1String(Ones[n % 10]);
        words << tens;
    } else if (n > 0) {
        words << QLatin1String(Ones[n]);
    }
    return words.join(QLatin1Char(' '));
}

QString whole(quint64 n)
{
    if (n == 0)
        return QLatin1String(Ones[0]);
    QStringList groups;
    // Each pass takes the lowest three digits and moves up one scale. A zero group is skipped, so
    // 1000005 reads "one million five" with no "thousand". prepend puts the largest scale first.
    // The seven scale words reach the top of the quint64 range.
    for (size_t scale = 0; n > 0; ++scale, n /= 1000) {
        const int group = int(n % 1000);
        if (group == 0)
            continue;
        QString words = hundreds(group);
        if (scale > 0)
            words += QLatin1Char(' ') + QLatin1String(Scales[scale]);
        groups.prepend(words);
    }
    return groups.join(QLatin1Char(' '));
}

QString counted(quint64 n, const char* one, const char* many)
{
    return whole(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

}  // namespace

QString amountInWords(Money amount)
{
    const qint64 cents = amount.inCents();
    // The magnitude as unsigned, so that the smallest amount has one too.
    const quint64 size = cents < 0 ? quint64(0) - quint64(cents) : quint64(cents);
    // For 125050 cents this gives 1250 pesos and 50 centavos, which read "One thousand two hundred
    // fifty pesos and fifty centavos".
    const quint64 pesos = size / 100;
    const quint64 centavos = size % 100;
    QString words;
    // Pesos are written when there are any, or when there are no centavos either. So zero reads
    // "Zero pesos", and 0.50 reads "Fifty centavos" with no pesos before it.
    if (pesos > 0 || centavos == 0)
        words = counted(pesos, "peso", "pesos");
    if (centavos > 0) {
        if (!words.isEmpty())
            words += QStringLiteral(" and ");
        words += counted(centavos, "centavo", "centavos");
    }
    if (cents < 0)
        words = QStringLiteral("minus ") + words;
    // At least one counted() call has run by here, so words is never empty and its first character
    // exists.
    words[0] = words[0].toUpper();
    return words;
}
