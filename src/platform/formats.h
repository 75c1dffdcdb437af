#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// Dates, times and numbers as the cashier types and reads them. Month names are English
// whatever the system's locale.
namespace formats {

// Storage form of date columns: text order is time order.
inline const QString StoragePattern = QStringLiteral("yyyy-MM-dd HH:mm:ss");
QString toStorage(const QDateTime& dt);
QString toStorage(const QDate& d);  // at 00:00:00
std::optional<QDateTime> fromStorage(const QVariant& stored);

QString monthName(int month);       // "January"
QString monthShortName(int month);  // "Jan"

QString longDate(const QDate& d);         // "mmmm d, yyyy": July 9, 2019
QString mdy(const QDate& d);              // "mm/dd/yyyy": 07/09/2019
QString mmmDdYyyy(const QDate& d);        // "MMM-dd-yyyy": Jul-09-2019
QString hms24(const QTime& t);            // "hh:mm:ss": 14:30:00
QString dateTime12(const QDateTime& dt);  // "mm/dd/yyyy hh:mm:ss AM/PM": 07/09/2019 09:00:00 AM
QString money(double amount);             // "#,###,##0.00": 1,234.50
QString moneySigned(double amount);       // "#,###,##0.00;(#,###,##0.00);": (250.00), zero empty
QString plainMoney(double amount);        // "0.00": no separators, for editing
QString wholeNumber(double amount);       // "0": rounded half away from zero
QString count(qint64 n);                  // "#,##0" and "###,###,##0": 1,234
QString studentNumber(int n);             // "000000": 000042

// Writes a stored value with one of the patterns above, named as the grids name them.
// An unknown or empty pattern writes the value as plain text.
QString applyPattern(const QVariant& value, const QString& pattern);

// Reads a date, with an optional time of day: "mm/dd/yyyy" (one-digit month and day too),
// "mmmm d, yyyy", "MMM-dd-yyyy", "mmm d, yyyy", and the storage form. A typed two-digit year
// reads as 2000 to 2029 for 00 to 29 and as 1930 to 1999 for 30 to 99.
std::optional<QDateTime> parseDate(const QString& text);
// Reads a time of day: "hh:mm:ss", "hh:mm", either with AM/PM; a text that reads as a date
// reads as that date's time of day (00:00:00 for a plain date).
std::optional<QTime> parseTime(const QString& text);
// Reads a plain number: optional sign, digits with comma thousands separators, a full stop
// before the decimals, an optional exponent. Blanks around it are ignored.
std::optional<double> parseNumber(const QString& text);

// The same day n months later, or that month's last day when it has no such day.
QDate addMonths(const QDate& d, int months);
QDateTime addMonths(const QDateTime& dt, int months);

// Free-text rule: every apostrophe to a backtick, then upper case, then trimmed.
QString freeText(const QString& text);

// Money in whole cents, half a cent away from zero.
qint64 toCents(double amount);
inline double fromCents(qint64 cents)
{
    return static_cast<double>(cents) / 100.0;
}
inline double roundToCent(double amount)
{
    return fromCents(toCents(amount));
}

}  // namespace formats
