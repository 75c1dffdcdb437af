/*
 * Turns student-number texts into numbers and picks the next free number. studentNumberValue first
 * strips spaces, tabs and newlines. It then reads &H hexadecimal or &O octal, or a decimal with an
 * optional sign, fraction and E or D exponent, stopping at the first character that does not fit.
 * allocateStudentNumber reads every stored IDNo, keeps the highest value, and nextStudentNumber
 * gives the one after it, or nothing once the limit is reached. countNameKey counts the students
 * whose joined names match a key without regard to case.
 */
#include "students/number_allocation.h"

#include "data/dialect.h"

#include <QSqlError>
#include <QSqlQuery>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "data/data_error.h"
#include "platform/formats.h"

namespace students {

namespace {

// Letters are digits only in base 16; in base 8, only 0 to 7 count.
bool isDigitOf(QChar ch, int radix)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0' < radix;
    if (radix == 16)
        return (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    return false;
}

// Only called on characters that isDigitOf accepted.
int digitValue(QChar ch)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return c - u'A' + 10;
}

// &H and &O numbers are whole numbers of 16 bits while they fit, else of 32 bits, read as
// signed: &HFFFF is -1, &H10000 is 65536. More than 32 bits cannot be read at all.
double radixValue(const QString& s, int pos, int radix)
{
    quint64 value = 0;
    // Reading stops at the first non-digit: "&H1G" reads as 1.
    for (; pos < s.size() && isDigitOf(s.at(pos), radix); ++pos) {
        value = value * radix + digitValue(s.at(pos));
        // Checked after every digit, so the accumulator cannot overflow; infinity is at or above
        // any limit, so nextStudentNumber then gives nothing.
        if (value > 0xFFFFFFFFull)
            return std::numeric_limits<double>::infinity();
    }
    // &H8000 is 32768, which fits in 16 bits, so it reads as -32768.
    if (value <= 0xFFFF)
        return static_cast<qint16>(static_cast<quint16>(value));
    return static_cast<qint32>(static_cast<quint32>(value));
}

// Reads the longest decimal prefix: "12abc" is 12 and "-.5" is -0.5.
double decimalValue(const QString& s)
{
    int pos = 0;
    std::string text;
    bool negative = false;
    if (pos < s.size() && (s.at(pos) == u'+' || s.at(pos) == u'-'))
        negative = s.at(pos++) == u'-';
    bool digits = false;
    for (; pos < s.size() && isDigitOf(s.at(pos), 10); ++pos, digits = true)
        text += static_cast<char>(s.at(pos).unicode());
    if (pos < s.size() && s.at(pos) == u'.') {
        text += '.';
        for (++pos; pos < s.size() && isDigitOf(s.at(pos), 10); ++pos, digits = true)
            text += static_cast<char>(s.at(pos).unicode());
    }
    // A text with no digits, such as "abc", "+" or ".", reads as 0.
    if (!digits)
        return 0;
    bool positiveExponent = true;
    // D is taken like E and written as 'e' for from_chars: "1D3" reads as 1000.
    if (pos < s.size() && QStringLiteral("EeDd").contains(s.at(pos))) {
        int p = pos + 1;
        std::string exponent = "e";
        if (p < s.size() && (s.at(p) == u'+' || s.at(p) == u'-')) {
            positiveExponent = s.at(p) == u'+';
            exponent += static_cast<char>(s.at(p++).unicode());
        }
        bool exponentDigits = false;
        for (; p < s.size() && isDigitOf(s.at(p), 10); ++p, exponentDigits = true)
            exponent += static_cast<char>(s.at(p).unicode());
        // An exponent letter without digits is ignored, so "5E" reads as 5.
        if (exponentDigits)
            text += exponent;
        else
            positiveExponent = true;
    }
    if (text.front() == '.')
        text.insert(text.begin(), '0');
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // "1e999" becomes infinity and "1e-999" becomes 0.
    if (ec == std::errc::result_out_of_range)
        value = positiveExponent ? std::numeric_limits<double>::infinity() : 0.0;
    // The sign is applied last, so "-1e999" is negative infinity.
    return negative ? -value : value;
}

}  // namespace

double studentNumberValue(const QString& idNo)
{
    QString s;
    s.reserve(idNo.size());
    for (QChar ch : idNo) {
        // Only these three characters are removed, anywhere in the text: "1 2" reads as 12.
        if (ch != u' ' && ch != u'\t' && ch != u'\n')
            s.append(ch);
    }
    if (s.startsWith(u'&')) {
        if (s.size() > 1 && (s.at(1) == u'H' || s.at(1) == u'h'))
            return radixValue(s, 2, 16);
        if (s.size() > 1 && (s.at(1) == u'O' || s.at(1) == u'o'))
            return radixValue(s, 2, 8);
        // An ampersand followed by a digit reads as octal: "&17" is 15.
        return radixValue(s, 1, 8);
    }
    return decimalValue(s);
}

std::optional<QString> nextStudentNumber(std::optional<double> highestOnRecord)
{
    // An empty register starts at 1.
    if (!highestOnRecord || std::isnan(*highestOnRecord))
        return formats::studentNumber(1);
    const double highest = *highestOnRecord;
    if (highest >= HighestStudentNumber)
        return std::nullopt;
    // Numbers start at 1: a record of "000000" or of a negative value does not lead below it.
    const int whole = highest < 0 ? 0 : static_cast<int>(std::floor(highest));
    return formats::studentNumber(whole + 1);
}

Allocation allocateStudentNumber(QSqlDatabase& db)
{
    // The numeric reading of a text is ours, not the engine's, so the numbers are compared
    // here; a school's register is small enough for one pass over its numbers.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    // A failed query gives no number, together with the engine's text.
    if (!query.exec(QStringLiteral("SELECT IDNo FROM StudentRecord WHERE IDNo IS NOT NULL")))
        return {std::nullopt, engineText(query.lastError())};
    std::optional<double> highest;
    while (query.next()) {
        // Any text reads as some number, and a text without digits counts as 0.
        const double value = studentNumberValue(query.value(0).toString());
        if (!highest || value > *highest)
            highest = value;
    }
    return {nextStudentNumber(highest), {}};
}

QString nameKeyQuery(const Dialect& dialect)
{
    // The key must be built as the three names joined in this order, since the dialect compares it
    // caselessly with that joined value.
    return QStringLiteral("SELECT COUNT(*) FROM StudentRecord WHERE %1 = ?")
        .arg(dialect.caseless(QStringLiteral("LastName || FirstName || MiddleName")));
}

NameKeyCheck countNameKey(QSqlDatabase& db, const QString& key)
{
    QSqlQuery query(db);
    query.prepare(nameKeyQuery(Dialect::of(db)));
    query.addBindValue(key);
    // A failed query, or one that returns no row, gives a count of 0 along with the engine's error
    // text.
    if (!query.exec() || !query.next())
        return {0, engineText(query.lastError())};
    return {query.value(0).toInt(), {}};
}

}  // namespace students
