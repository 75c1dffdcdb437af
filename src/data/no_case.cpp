#include "data/no_case.h"

#include <algorithm>

namespace no_case {

namespace {

template <class Char>
Char folded(Char c)
{
    return c >= Char('A') && c <= Char('Z') ? Char(c + (Char('a') - Char('A'))) : c;
}

}  // namespace

int compare(const QString& a, const QString& b)
{
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = folded(a[i].unicode());
        const char16_t y = folded(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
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
