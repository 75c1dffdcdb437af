/*
 * Compares and keys text as case-blind columns do: only ASCII A to Z fold to lower case, and every
 * other UTF-16 unit or byte counts as it is. compare and both equal overloads work unit by unit on
 * folded values. compareNumbered reads digit runs as numbers and falls back to compare on a tie.
 * key folds UTF-8 bytes, so texts equal() accepts give equal byte strings.
 */
#include "data/no_case.h"

#include <algorithm>

namespace no_case {

namespace {

// Only 'A' to 'Z' move; a byte of a multibyte UTF-8 character lies outside that range and stays.
template <class Char>
Char folded(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? Char(c + (Char('a') - Char('A'))) : c;
}

}  // namespace

int compare(const QString& a, const QString& b)
{
    // A null against a text gives 0 - 1 = -1; two nulls give 0. An empty non-null text is not
    // null.
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = folded(a[i].unicode());
        const char16_t y = folded(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    // A text that is a prefix of the other, ignoring case, comes first: "ab" before "AB_".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareNumbered(const QString& a, const QString& b)
{
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // Each text has its own index, since skipped zeros and runs of different lengths move them
    // apart.
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            // Each number without its leading zeros: the longer is the larger, else digit by
            // digit.
            while (i < a.size() - 1 && a[i] == u'0' && digit(a[i + 1]))
                ++i;
            while (j < b.size() - 1 && b[j] == u'0' && digit(b[j + 1]))
                ++j;
            qsizetype endA = i, endB = j;
            while (endA < a.size() && digit(a[endA]))
                ++endA;
            while (endB < b.size() && digit(b[endB]))
                ++endB;
            // "9" against "010": the zero is skipped, leaving lengths 1 and 2, so "9" comes first.
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            for (; i < endA; ++i, ++j)
                if (a[i] != b[j])
                    return a[i] < b[j] ? -1 : 1;
            continue;
        }
        const char16_t x = folded(a[i].unicode());
        const char16_t y = folded(b[j].unicode());
        if (x != y)
            return x < y ? -1 : 1;
        ++i, ++j;
    }
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Tied texts such as "a07" and "A7" fall to compare, which meets '0' against '7' and gives -1.
    return compare(a, b);
}

bool equal(QStringView a, QStringView b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](QChar x, QChar y) {
               return folded(x.unicode()) == folded(y.unicode());
           });
}

bool equal(QByteArrayView a, QByteArrayView b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded(x) == folded(y);
           });
}

QByteArray key(QByteArrayView utf8)
{
    QByteArray key(utf8.data(), utf8.size());
    for (char& c : key)
        c = folded(c);
    return key;
}

}  // namespace no_case
