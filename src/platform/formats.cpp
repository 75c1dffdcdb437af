#include "platform/formats.h"

#include <QLocale>

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace formats {

namespace {

const char* const MonthNames[12] = {"January",   "February", "March",    "April",
                                    "May",       "June",     "July",     "August",
                                    "September", "October",  "November", "December"};

// Amounts are first read back with this many significant digits: any decimal text of up to 15
// digits comes back from a double unchanged. So 2.675, which a double holds as 2.67499999...,
// and 0.1 + 0.2, held as 0.30000000000000004, round as the decimals the cashier sees. Cents
// stay exact up to a trillion, far beyond any fee or payment.
constexpr int SignificantDigits = 15;

// |amount| times 10^decimals, rounded half away from zero, as decimal digits without leading
// zeros ("0" for zero). Decimal digits rather than an integer, so no amount can overflow.
struct Rounded {
    bool negative = false;
    QByteArray digits;
};

std::optional<Rounded> roundDecimal(double amount, int decimals)
{
    if (!std::isfinite(amount))
        return std::nullopt;
    char buf[64];
    const auto written = std::to_chars(buf, buf + sizeof buf, std::fabs(amount),
                                       std::chars_format::scientific, SignificantDigits - 1);
    // buf holds "d.dddddddddddddde+xx".
    const char* end = written.ptr;
    const char* e = std::find(static_cast<const char*>(buf), end, 'e');
    QByteArray mantissa(1, buf[0]);
    mantissa.append(buf + 2, e - (buf + 2));
    const char* expStart = e + 1;
    if (expStart < end && *expStart == '+')
        ++expStart;
    int exponent = 0;
    std::from_chars(expStart, end, exponent);

    // The mantissa's digits, times 10^shift, count units of the last decimal asked for.
    const int shift = exponent - (SignificantDigits - 1) + decimals;
    Rounded r;
    if (shift >= 0) {
        r.digits = mantissa + QByteArray(shift, '0');
    } else {
        const int keep = int(mantissa.size()) + shift;
        if (keep >= 0) {
            r.digits = mantissa.left(keep);
            // Half or more of the last kept unit rounds the magnitude up: away from zero.
            if (mantissa.at(keep) >= '5') {
                int i = int(r.digits.size()) - 1;
                while (i >= 0 && r.digits[i] == '9') {
                    r.digits[i] = '0';
                    --i;
                }
                if (i >= 0)
                    r.digits[i] = char(r.digits[i] + 1);
                else
                    r.digits.prepend('1');
            }
        }
    }
    qsizetype leading = 0;
    while (leading < r.digits.size() && r.digits[leading] == '0')
        ++leading;
    r.digits.remove(0, leading);
    if (r.digits.isEmpty())
        r.digits = "0";
    r.negative = amount < 0 && r.digits != "0";
    return r;
}

QString grouped(const QByteArray& digits)
{
    QString out;
    out.reserve(digits.size() + digits.size() / 3);
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += QLatin1Char(',');
        out += QLatin1Char(digits[i]);
    }
    return out;
}

QString padded(const QByteArray& digits, int width)
{
    return QString(std::max<qsizetype>(0, width - digits.size()), QLatin1Char('0')) +
           QString::fromLatin1(digits);
}

QString sign(const Rounded& r)
{
    return r.negative ? QStringLiteral("-") : QString();
}

// Two decimals; `groups` puts commas between the thousands.
QString fixed2(const Rounded& r, bool groups)
{
    const QByteArray digits = padded(r.digits, 3).toLatin1();
    const QByteArray whole = digits.left(digits.size() - 2);
    return sign(r) + (groups ? grouped(whole) : QString::fromLatin1(whole)) + QLatin1Char('.') +
           QString::fromLatin1(digits.right(2));
}

// The date and time patterns of the C locale: English month names whatever the system's
// language, and the year in four digits.
QString cFormat(const QDate& d, const QString& pattern)
{
    return d.isValid() ? QLocale::c().toString(d, pattern) : QString();
}

// 1 to 12 for an English month name or its three-letter short form, any case; 0 otherwise.
int monthFromName(const QString& name)
{
    for (int m = 1; m <= 12; ++m) {
        if (name.compare(monthName(m), Qt::CaseInsensitive) == 0 ||
            name.compare(monthShortName(m), Qt::CaseInsensitive) == 0)
            return m;
    }
    return 0;
}

// A time of day on the 24-hour clock ("14:30", "14:30:05") or with AM/PM ("2:30 PM",
// "2:30:05 pm", "9 AM").
std::optional<QTime> parseClock(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^(\d{1,2})(?::(\d{2})(?::(\d{2}))?)?(?:\s*([AP])\.?M\.?)?$)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const bool hasMinutes = m.capturedLength(2) > 0;
    const QString meridiem = m.captured(4).toUpper();
    if (!hasMinutes && meridiem.isEmpty())
        return std::nullopt;  // a bare number is not a time
    int hour = m.captured(1).toInt();
    const int minute = hasMinutes ? m.captured(2).toInt() : 0;
    const int second = m.capturedLength(3) > 0 ? m.captured(3).toInt() : 0;
    if (!meridiem.isEmpty()) {
        if (hour < 1 || hour > 12)
            return std::nullopt;
        hour = hour % 12 + (meridiem == QLatin1String("P") ? 12 : 0);
    }
    if (hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    return QTime(hour, minute, second);
}

// The year as typed: four digits as they stand, two digits in the century window the cashiers
// have always used, where 00 to 29 are 2000 to 2029 and 30 to 99 are 1930 to 1999.
int typedYear(const QString& digits)
{
    const int year = digits.toInt();
    if (digits.size() != 2)
        return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

// A four-digit year before 100 is refused: the storage form and the grids write years with
// four digits, and no school year lies that far back.
std::optional<QDateTime> dateAndTime(int year, int month, int day, const QString& timeText)
{
    if (year < 100)
        return std::nullopt;
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0, 0);
    if (!timeText.isEmpty()) {
        const auto t = parseClock(timeText);
        if (!t)
            return std::nullopt;
        time = *t;
    }
    return QDateTime(date, time);
}

bool isNumericType(const QVariant& value)
{
    switch (value.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return true;
        default:
            return false;
    }
}

bool isTextType(const QVariant& value)
{
    const int id = value.metaType().id();
    return id == QMetaType::QString || id == QMetaType::QByteArray;
}

std::optional<double> toNumber(const QVariant& value)
{
    if (isNumericType(value))
        return value.toDouble();
    if (isTextType(value))
        return parseNumber(value.toString());
    return std::nullopt;
}

std::optional<QDateTime> toDateTime(const QVariant& value)
{
    if (auto stored = fromStorage(value))
        return stored;
    if (isTextType(value))
        return parseDate(value.toString());
    return std::nullopt;
}

QString plainText(const QVariant& value)
{
    const int id = value.metaType().id();
    if (id == QMetaType::QDateTime)
        return toStorage(value.toDateTime());
    if (id == QMetaType::QDate)
        return toStorage(value.toDate());
    return value.toString();
}

QString wholeGrouped(double amount)
{
    const auto r = roundDecimal(amount, 0);
    return r ? sign(*r) + grouped(r->digits) : QString();
}

QString zeroPadded(double amount)
{
    const auto r = roundDecimal(amount, 0);
    return r ? sign(*r) + padded(r->digits, 6) : QString();
}

}  // namespace

QString toStorage(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    return cFormat(dt.date(), QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + hms24(dt.time());
}

QString toStorage(const QDate& d)
{
    // Written directly rather than through a QDateTime: a midnight that a daylight-saving
    // change skips must not move the stored day or time.
    return d.isValid() ? cFormat(d, QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00")
                       : QString();
}

std::optional<QDateTime> fromStorage(const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return std::nullopt;
    const int id = stored.metaType().id();
    if (id == QMetaType::QDateTime) {
        const QDateTime dt = stored.toDateTime();
        return dt.isValid() ? std::optional(dt) : std::nullopt;
    }
    if (id == QMetaType::QDate) {
        const QDate d = stored.toDate();
        return d.isValid() ? std::optional(QDateTime(d, QTime(0, 0))) : std::nullopt;
    }
    if (!isTextType(stored))
        return std::nullopt;
    // The time may follow a "T" as well: that is how a date-time value is written as text.
    // Date and time are read apart and put together as a local time, as they were written:
    // read whole, a time that a daylight-saving change skips would make the value invalid.
    const QString text = stored.toString().trimmed();
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    QTime time(0, 0, 0);
    if (text.size() > 10) {
        const QChar separator = text.at(10);
        if (separator != QLatin1Char(' ') && separator != QLatin1Char('T'))
            return std::nullopt;
        time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm:ss"));
    }
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

QString monthName(int month)
{
    return month >= 1 && month <= 12 ? QString::fromLatin1(MonthNames[month - 1]) : QString();
}

QString monthShortName(int month)
{
    return monthName(month).left(3);
}

QString longDate(const QDate& d)
{
    return cFormat(d, QStringLiteral("MMMM d, yyyy"));
}

QString mdy(const QDate& d)
{
    return cFormat(d, QStringLiteral("MM/dd/yyyy"));
}

QString mmmDdYyyy(const QDate& d)
{
    return cFormat(d, QStringLiteral("MMM-dd-yyyy"));
}

QString hms24(const QTime& t)
{
    return t.isValid() ? QLocale::c().toString(t, QStringLiteral("HH:mm:ss")) : QString();
}

QString dateTime12(const QDateTime& dt)
{
    return dt.isValid() ? QLocale::c().toString(dt, QStringLiteral("MM/dd/yyyy hh:mm:ss AP"))
                        : QString();
}

QString money(double amount)
{
    const auto r = roundDecimal(amount, 2);
    return r ? fixed2(*r, true) : QString();
}

QString moneySigned(double amount)
{
    auto r = roundDecimal(amount, 2);
    if (!r || r->digits == "0")
        return {};
    if (!r->negative)
        return fixed2(*r, true);
    r->negative = false;
    return QLatin1Char('(') + fixed2(*r, true) + QLatin1Char(')');
}

QString plainMoney(double amount)
{
    const auto r = roundDecimal(amount, 2);
    return r ? fixed2(*r, false) : QString();
}

QString wholeNumber(double amount)
{
    const auto r = roundDecimal(amount, 0);
    return r ? sign(*r) + QString::fromLatin1(r->digits) : QString();
}

QString count(qint64 n)
{
    // The magnitude as unsigned, so that the smallest qint64 has one too.
    const quint64 magnitude = n < 0 ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
    return (n < 0 ? QStringLiteral("-") : QString()) + grouped(QByteArray::number(magnitude));
}

QString studentNumber(int n)
{
    const quint64 magnitude = n < 0 ? 0 - static_cast<quint64>(n) : static_cast<quint64>(n);
    return (n < 0 ? QStringLiteral("-") : QString()) + padded(QByteArray::number(magnitude), 6);
}

QString applyPattern(const QVariant& value, const QString& pattern)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (isTextType(value) && value.toString().trimmed().isEmpty())
        return {};

    using DateWriter = QString (*)(const QDateTime&);
    static const QList<std::pair<QString, DateWriter>> dateWriters = {
        {QStringLiteral("MMM-dd-yyyy"), [](const QDateTime& dt) { return mmmDdYyyy(dt.date()); }},
        {QStringLiteral("mm/dd/yyyy"), [](const QDateTime& dt) { return mdy(dt.date()); }},
        {QStringLiteral("mmmm d, yyyy"), [](const QDateTime& dt) { return longDate(dt.date()); }},
        {QStringLiteral("mm/dd/yyyy hh:mm:ss AM/PM"), &dateTime12},
    };
    using NumberWriter = QString (*)(double);
    static const QList<std::pair<QString, NumberWriter>> numberWriters = {
        {QStringLiteral("#,###,##0.00"), &money},
        {QStringLiteral("#,###,##0.00;(#,###,##0.00);"), &moneySigned},
        {QStringLiteral("#,##0"), &wholeGrouped},
        {QStringLiteral("###,###,##0"), &wholeGrouped},
        {QStringLiteral("000000"), &zeroPadded},
        {QStringLiteral("0"), &wholeNumber},
        {QStringLiteral("0.00"), &plainMoney},
    };

    // A value that the pattern cannot read is written as it is, as text.
    for (const auto& [name, write] : dateWriters) {
        if (name == pattern) {
            const auto dt = toDateTime(value);
            return dt ? write(*dt) : plainText(value);
        }
    }
    for (const auto& [name, write] : numberWriters) {
        if (name == pattern) {
            const auto n = toNumber(value);
            return n && std::isfinite(*n) ? write(*n) : plainText(value);
        }
    }
    return plainText(value);
}

std::optional<QDateTime> parseDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;

    static const QRegularExpression slashed(
        QStringLiteral(R"(^(\d{1,2})/(\d{1,2})/(\d{4}|\d{2})(?:\s+(\S.*))?$)"));
    if (const auto m = slashed.match(t); m.hasMatch())
        return dateAndTime(typedYear(m.captured(3)), m.captured(1).toInt(), m.captured(2).toInt(),
                           m.captured(4));

    static const QRegularExpression stored(
        QStringLiteral(R"(^(\d{4})-(\d{1,2})-(\d{1,2})(?:(?:\s+|T)(\S.*))?$)"));
    if (const auto m = stored.match(t); m.hasMatch())
        return dateAndTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                           m.captured(4));

    // "July 15, 2024", "Jul 15, 2024", "JULY 15 2024", "July 15, 24"
    static const QRegularExpression spelled(
        QStringLiteral(R"(^([A-Z]+)\.?\s+(\d{1,2})(?:\s*,\s*|\s+)(\d{4}|\d{2})(?:\s+(\S.*))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    // "Jul-09-2019", "Jul-09-19"
    static const QRegularExpression hyphened(
        QStringLiteral(R"(^([A-Z]+)-(\d{1,2})-(\d{4}|\d{2})(?:\s+(\S.*))?$)"),
        QRegularExpression::CaseInsensitiveOption);
    for (const QRegularExpression* re : {&spelled, &hyphened}) {
        if (const auto m = re->match(t); m.hasMatch()) {
            const int month = monthFromName(m.captured(1));
            if (month == 0)
                return std::nullopt;
            return dateAndTime(typedYear(m.captured(3)), month, m.captured(2).toInt(),
                               m.captured(4));
        }
    }
    return std::nullopt;
}

std::optional<QTime> parseTime(const QString& text)
{
    const QString t = text.trimmed();
    if (auto clock = parseClock(t))
        return clock;
    if (const auto dt = parseDate(t))
        return dt->time();
    return std::nullopt;
}

std::optional<double> parseNumber(const QString& text)
{
    const QString t = text.trimmed();
    // The number as the C library reads it: sign, digits, full stop, exponent; no commas.
    std::string plain;
    plain.reserve(t.size());
    qsizetype i = 0;
    const auto isDigitAt = [&t](qsizetype at) {
        return at < t.size() && t[at] >= QLatin1Char('0') && t[at] <= QLatin1Char('9');
    };

    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        if (t[i] == QLatin1Char('-'))
            plain += '-';
        ++i;
    }
    // Whole part: commas only between two digits, wherever the cashier put them.
    int digits = 0;
    while (i < t.size()) {
        if (isDigitAt(i)) {
            plain += char(t[i].unicode());
            ++digits;
            ++i;
        } else if (t[i] == QLatin1Char(',') && digits > 0 && isDigitAt(i + 1)) {
            ++i;
        } else {
            break;
        }
    }
    if (i < t.size() && t[i] == QLatin1Char('.')) {
        plain += '.';
        ++i;
        while (isDigitAt(i)) {
            plain += char(t[i].unicode());
            ++digits;
            ++i;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (i < t.size() && (t[i] == QLatin1Char('e') || t[i] == QLatin1Char('E'))) {
        plain += 'e';
        ++i;
        if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
            plain += char(t[i].unicode());
            ++i;
        }
        if (!isDigitAt(i))
            return std::nullopt;
        while (isDigitAt(i)) {
            plain += char(t[i].unicode());
            ++i;
        }
    }
    if (i != t.size())
        return std::nullopt;

    double value = 0;
    const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value))
        return std::nullopt;
    return value == 0 ? 0.0 : value;  // no "-0"
}

QDate addMonths(const QDate& d, int months)
{
    // Qt already lands on the month's last day when the month has no such day, and always
    // counts from the given day (January 31 gives February 28, then March 31).
    return d.isValid() ? d.addMonths(months) : QDate();
}

QDateTime addMonths(const QDateTime& dt, int months)
{
    return dt.isValid() ? dt.addMonths(months) : QDateTime();
}

QString freeText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('\''), QLatin1Char('`'));
    return t.toUpper().trimmed();
}

qint64 toCents(double amount)
{
    if (std::isnan(amount))
        return 0;
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    const auto r = roundDecimal(amount, 2);
    // Beyond the range of qint64 (and for infinity) the nearest qint64 stands in.
    if (!r || r->digits.size() > 18)
        return amount < 0 ? -most : most;
    const qint64 cents = r->digits.toLongLong();
    return r->negative ? -cents : cents;
}

}  // namespace formats
