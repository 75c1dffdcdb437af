/*
 * Checks the text conversions in formats, and amountInWords, through Qt Test's data-driven slots.
 * Each X_data slot declares columns and named rows, and QTest runs slot X once per row; that slot
 * pulls the columns with QFETCH and compares them with what the formats functions return. The rows
 * cover money rounding and grouping, amounts spelled in words, date, time and number parsing, the
 * storage text for date-times, adding months and normalising typed text. initTestCase runs first
 * and switches both Qt's default locale and the C library locale to German, so any output that
 * picked up the locale would fail the English expectations. A metatype declaration and a toString
 * overload let optional date-times serve as a column and print readably on failure.
 */
#include "platform/formats.h"
#include "platform/amount_words.h"

#include <QLocale>
#include <QTest>

#include <clocale>
#include <cmath>
#include <limits>

using namespace formats;

// Registers std::optional<QDateTime> with Qt's metatype system so that QTest::addColumn and QFETCH
// can carry it in the storage and parseDate tables.
Q_DECLARE_METATYPE(std::optional<QDateTime>)

// Found by QCOMPARE for readable failures.
char* toString(const std::optional<QDateTime>& value)
{
    // A present value prints in the fixed storage text and an empty one as (none), so two
    // differing date-times can be read in the failure log.
    return QTest::toString(value ? toStorage(*value) : QStringLiteral("(none)"));
}

// QTest runs the private slots in declaration order. A slot named X_data supplies the rows for
// slot X, and initTestCase runs once before all of them.
class TestFormats : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void money_data();
    void money();
    void moneySigned_data();
    void moneySigned();
    void amountInWords_data();
    void amountInWords();
    void toCents_data();
    void toCents();
    void plainAndWholeNumbers_data();
    void plainAndWholeNumbers();
    void countAndStudentNumber();

    void dateForms_data();
    void dateForms();
    void dateTime12_data();
    void dateTime12();
    void monthNamesStayEnglish();

    void applyPattern_data();
    void applyPattern();

    void storage_data();
    void storage();
    void storageWriting();

    void parseDate_data();
    void parseDate();
    void parseTime_data();
    void parseTime();
    void parseNumber_data();
    void parseNumber();

    void addMonths_data();
    void addMonths();
    void addMonthsKeepsTime();

    void freeText_data();
    void freeText();
};

void TestFormats::initTestCase()
{
    // Month names and digits must not follow the user's language settings.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // The return value of setlocale is ignored, so where this locale is missing the C library
    // settings stay as they were and the tests still run.
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // where installed; the C library's own settings
}

// Most rows aim at rounding. 1.005 is stored as a double just below the half cent, yet it must
// still print as 1.01. 0.1 + 0.2 is stored as 0.30000000000000004 and prints as 0.30. A negative
// that rounds to zero, such as -0.004, prints with no minus sign.
void TestFormats::money_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0 << "0.00";
    QTest::newRow("below a thousand") << 999.0 << "999.00";
    QTest::newRow("thousands") << 1234.5 << "1,234.50";
    QTest::newRow("fee") << 12500.0 << "12,500.00";
    QTest::newRow("millions grouped twice") << 1234567.5 << "1,234,567.50";
    QTest::newRow("negative") << -1234.5 << "-1,234.50";
    QTest::newRow("binary leftover") << 0.1 + 0.2 << "0.30";
    QTest::newRow("half cent 1.005") << 1.005 << "1.01";
    QTest::newRow("half cent 2.675") << 2.675 << "2.68";
    QTest::newRow("half cent 99999.005") << 99999.005 << "99,999.01";
    QTest::newRow("negative half cent") << -0.005 << "-0.01";
    QTest::newRow("below half cent") << 0.0049 << "0.00";
    QTest::newRow("negative rounds to zero") << -0.004 << "0.00";
    // The rounding carry crosses a group boundary: 999.995 becomes 1000.00, which then needs its
    // first comma.
    QTest::newRow("carry into thousands") << 999.995 << "1,000.00";
    // 1e20 pesos is 1e22 cents, far above qint64's limit of about 9.22e18, yet every digit is
    // expected. This row therefore needs money to format large amounts without going through
    // 64-bit cents.
    QTest::newRow("beyond 64-bit cents") << 1e20 << "100,000,000,000,000,000,000.00";
}

void TestFormats::money()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    // The call is qualified because, inside the slot named money, the bare name would find the
    // member slot rather than the formats function. The same applies to the other slots that share
    // a function's name.
    QCOMPARE(formats::money(amount), text);
}

// Rows give whole centavos, so 125050 means 1,250 pesos and 50 centavos. The singular forms appear
// only for a total of exactly one, tens and units are joined by a hyphen, and "and" appears only
// when both pesos and centavos are non-zero.
void TestFormats::amountInWords_data()
{
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<QString>("words");

    QTest::newRow("nothing") << qint64(0) << "Zero pesos";
    QTest::newRow("one peso") << qint64(100) << "One peso";
    QTest::newRow("one centavo") << qint64(1) << "One centavo";
    QTest::newRow("centavos alone") << qint64(50) << "Fifty centavos";
    QTest::newRow("teens") << qint64(1319) << "Thirteen pesos and nineteen centavos";
    QTest::newRow("tens joined") << qint64(2101) << "Twenty-one pesos and one centavo";
    QTest::newRow("hundreds") << qint64(50000) << "Five hundred pesos";
    QTest::newRow("fee with centavos")
        << qint64(125050) << "One thousand two hundred fifty pesos and fifty centavos";
    // 100000100 centavos is 1,000,001 pesos. The all-zero thousands group is left out, and "pesos"
    // stays plural because the whole amount is not one.
    QTest::newRow("empty group skipped") << qint64(100000100) << "One million one pesos";
    QTest::newRow("a thousand exactly") << qint64(100000) << "One thousand pesos";
    QTest::newRow("every group")
        << qint64(123456789012)
        << "One billion two hundred thirty-four million five hundred sixty-seven thousand "
           "eight hundred ninety pesos and twelve centavos";
    QTest::newRow("correction") << qint64(-50000) << "Minus five hundred pesos";
    // qint64's minimum has no positive counterpart in qint64. This row therefore requires its
    // magnitude, 9,223,372,036,854,775,808 centavos, to be spelled out without overflow as
    // 92,233,720,368,547,758 pesos and 8 centavos.
    QTest::newRow("smallest amount")
        << std::numeric_limits<qint64>::min()
        << "Minus ninety-two quadrillion two hundred thirty-three trillion seven hundred twenty "
           "billion three hundred sixty-eight million five hundred forty-seven thousand seven "
           "hundred fifty-eight pesos and eight centavos";
}

void TestFormats::amountInWords()
{
    QFETCH(qint64, cents);
    QFETCH(QString, words);
    // The centavo count from the row goes through Money::cents. The global qualifier reaches the
    // function from amount_words.h instead of this slot.
    QCOMPARE(::amountInWords(Money::cents(cents)), words);
}

// moneySigned puts negatives in parentheses instead of a minus sign. It returns empty text for any
// amount that rounds to zero cents, matching the three-section balance pattern in
// applyPattern_data.
void TestFormats::moneySigned_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");

    QTest::newRow("positive") << 1234.5 << "1,234.50";
    QTest::newRow("negative in parentheses") << -250.0 << "(250.00)";
    QTest::newRow("negative millions") << -1234567.5 << "(1,234,567.50)";
    QTest::newRow("zero is empty") << 0.0 << "";
    QTest::newRow("zero after rounding is empty") << -0.004 << "";
    // The subtraction leaves a positive remainder of about 2e-13. It rounds to zero cents, so it
    // must print as empty, not as 0.00.
    QTest::newRow("leftover of a payment is empty") << 1500.0 - 1499.9999999999998 << "";
    QTest::newRow("half cent up") << 0.005 << "0.01";
    QTest::newRow("negative half cent") << -0.005 << "(0.01)";
}

void TestFormats::moneySigned()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(formats::moneySigned(amount), text);
}

// toCents rounds half away from zero at the cent, even when the double lies just below the half:
// -2.675 gives -268, just as 2.675 gives 268. Not-a-number gives 0. Values out of range saturate,
// so negative infinity gives minus the qint64 maximum, not qint64's minimum.
void TestFormats::toCents_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<qint64>("cents");

    QTest::newRow("zero") << 0.0 << qint64(0);
    QTest::newRow("binary leftover") << 0.1 + 0.2 << qint64(30);
    QTest::newRow("1.005") << 1.005 << qint64(101);
    QTest::newRow("2.675") << 2.675 << qint64(268);
    QTest::newRow("-0.005") << -0.005 << qint64(-1);
    QTest::newRow("-2.675") << -2.675 << qint64(-268);
    // The product is computed in double and lands near 3.345 but not exactly on it. The expected
    // 335 requires it to round as the decimal 3.345.
    QTest::newRow("1.115 times 3") << 1.115 * 3 << qint64(335);
    QTest::newRow("payment limit") << 9999999.0 << qint64(999999900);
    QTest::newRow("99999.005") << 99999.005 << qint64(9999901);
    QTest::newRow("just below half") << 0.00499 << qint64(0);
    QTest::newRow("not a number") << std::nan("") << qint64(0);
    QTest::newRow("too large") << 1e300 << std::numeric_limits<qint64>::max();
    QTest::newRow("negative infinity")
        << -std::numeric_limits<double>::infinity() << -std::numeric_limits<qint64>::max();
}

void TestFormats::toCents()
{
    QFETCH(double, amount);
    QFETCH(qint64, cents);
    QCOMPARE(formats::toCents(amount), cents);
    // The second check is skipped for NaN, infinities and very large amounts, where toCents
    // returns 0 or a saturated count. For every other row, roundToCent must equal the cent count
    // divided by 100; for example, 2.675 gives 2.68.
    if (std::isfinite(amount) && std::fabs(amount) < 1e15)
        QCOMPARE(roundToCent(amount), double(cents) / 100.0);
}

// plainMoney keeps two decimals with no grouping. wholeNumber rounds to an integer half away from
// zero: 2.5 gives 3, -2.5 gives -3, and -0.4 gives 0 with no minus sign.
void TestFormats::plainAndWholeNumbers_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("whole");

    QTest::newRow("zero") << 0.0 << "0.00"
                          << "0";
    QTest::newRow("no separators") << 1234567.5 << "1234567.50"
                                   << "1234568";
    QTest::newRow("half up") << 2.5 << "2.50"
                             << "3";
    QTest::newRow("half away from zero") << -2.5 << "-2.50"
                                         << "-3";
    QTest::newRow("small negative") << -0.4 << "-0.40"
                                    << "0";
    QTest::newRow("half cent") << 2.675 << "2.68"
                               << "3";
    QTest::newRow("months") << 11.0 << "11.00"
                            << "11";
}

void TestFormats::plainAndWholeNumbers()
{
    QFETCH(double, amount);
    QFETCH(QString, plain);
    QFETCH(QString, whole);
    QCOMPARE(plainMoney(amount), plain);
    QCOMPARE(wholeNumber(amount), whole);
}

// count groups thousands with commas, including for qint64's minimum, whose magnitude no positive
// qint64 can hold. studentNumber pads to at least six digits and writes longer numbers in full
// rather than cutting them.
void TestFormats::countAndStudentNumber()
{
    QCOMPARE(count(0), QStringLiteral("0"));
    QCOMPARE(count(1), QStringLiteral("1"));
    QCOMPARE(count(999), QStringLiteral("999"));
    QCOMPARE(count(1234), QStringLiteral("1,234"));
    QCOMPARE(count(1234567), QStringLiteral("1,234,567"));
    QCOMPARE(count(-1234), QStringLiteral("-1,234"));
    QCOMPARE(count(std::numeric_limits<qint64>::min()),
             QStringLiteral("-9,223,372,036,854,775,808"));

    QCOMPARE(studentNumber(42), QStringLiteral("000042"));
    QCOMPARE(studentNumber(1), QStringLiteral("000001"));
    QCOMPARE(studentNumber(999999), QStringLiteral("999999"));
    QCOMPARE(studentNumber(1000000), QStringLiteral("1000000"));
}

// Each row gives one date in the three display forms: the spelled month, zero-padded mm/dd/yyyy,
// and the short month with hyphens. The year always has four digits, so year 100 shows as 0100,
// and an invalid date gives empty text in every form.
void TestFormats::dateForms_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("spelled");
    QTest::addColumn<QString>("numeric");
    QTest::addColumn<QString>("hyphened");

    QTest::newRow("one-digit day") << QDate(2019, 7, 9) << "July 9, 2019"
                                   << "07/09/2019"
                                   << "Jul-09-2019";
    QTest::newRow("February") << QDate(2020, 2, 1) << "February 1, 2020"
                              << "02/01/2020"
                              << "Feb-01-2020";
    QTest::newRow("two-digit day") << QDate(2024, 12, 25) << "December 25, 2024"
                                   << "12/25/2024"
                                   << "Dec-25-2024";
    QTest::newRow("small year padded") << QDate(100, 3, 15) << "March 15, 0100"
                                       << "03/15/0100"
                                       << "Mar-15-0100";
    QTest::newRow("invalid") << QDate() << ""
                             << ""
                             << "";
}

void TestFormats::dateForms()
{
    QFETCH(QDate, date);
    QFETCH(QString, spelled);
    QFETCH(QString, numeric);
    QFETCH(QString, hyphened);
    QCOMPARE(longDate(date), spelled);
    QCOMPARE(mdy(date), numeric);
    QCOMPARE(mmmDdYyyy(date), hyphened);
}

// dateTime12 writes a 12-hour clock with a two-digit hour. Hour 0 shows as 12 AM and hour 12 as 12
// PM, so 13:05 becomes 01:05:00 PM.
void TestFormats::dateTime12_data()
{
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<QString>("text");

    QTest::newRow("morning") << QDateTime(QDate(2019, 7, 9), QTime(9, 0))
                             << "07/09/2019 09:00:00 AM";
    QTest::newRow("afternoon") << QDateTime(QDate(2020, 2, 1), QTime(13, 5))
                               << "02/01/2020 01:05:00 PM";
    QTest::newRow("after midnight")
        << QDateTime(QDate(2020, 2, 1), QTime(0, 30)) << "02/01/2020 12:30:00 AM";
    QTest::newRow("noon") << QDateTime(QDate(2020, 2, 1), QTime(12, 0)) << "02/01/2020 12:00:00 PM";
    QTest::newRow("last second") << QDateTime(QDate(2020, 2, 1), QTime(23, 59, 59))
                                 << "02/01/2020 11:59:59 PM";
}

void TestFormats::dateTime12()
{
    QFETCH(QDateTime, at);
    QFETCH(QString, text);
    QCOMPARE(formats::dateTime12(at), text);
    // parseDate must read the 12-hour text back to the same moment, which keeps the display form
    // and the parser in step.
    QCOMPARE(formats::parseDate(text), std::optional(at));
}

// Months 1 to 12 must give English names and their first three letters, and 0 or 13 must give a
// null string. Because initTestCase set German locales, a lookup that went through the locale
// would fail here.
void TestFormats::monthNamesStayEnglish()
{
    const QStringList expected = {"January",   "February", "March",    "April",
                                  "May",       "June",     "July",     "August",
                                  "September", "October",  "November", "December"};
    for (int m = 1; m <= 12; ++m) {
        QCOMPARE(monthName(m), expected[m - 1]);
        QCOMPARE(monthShortName(m), expected[m - 1].left(3));
    }
    QCOMPARE(monthName(0), QString());
    QCOMPARE(monthName(13), QString());
    // The months whose German names differ.
    QCOMPARE(longDate(QDate(2024, 3, 1)), QStringLiteral("March 1, 2024"));
    QCOMPARE(mmmDdYyyy(QDate(2024, 10, 1)), QStringLiteral("Oct-01-2024"));
    // applyPattern reads the storage text itself before formatting, so the short month name must
    // also come out in English.
    QCOMPARE(
        formats::applyPattern(QStringLiteral("2024-05-01 00:00:00"), QStringLiteral("MMM-dd-yyyy")),
        QStringLiteral("May-01-2024"));
    // The decimal point stays a full stop, whatever the language.
    QCOMPARE(formats::parseNumber(QStringLiteral("1,500.25")), std::optional(1500.25));
}

// applyPattern picks its conversion from the pattern. Date patterns read storage text, typed US
// dates, QDate and QDateTime; number patterns read numbers and numeric text. Text it cannot read
// comes back unchanged, null or empty values give empty text, and a pattern it does not know gives
// the value's plain text, as 1.5 with 0.0 shows.
void TestFormats::applyPattern_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("text");

    const QVariant stored = QStringLiteral("2020-02-01 13:05:00");
    QTest::newRow("due date from storage") << stored << "MMM-dd-yyyy"
                                           << "Feb-01-2020";
    QTest::newRow("reminder from storage") << stored << "mm/dd/yyyy hh:mm:ss AM/PM"
                                           << "02/01/2020 01:05:00 PM";
    QTest::newRow("numeric date") << stored << "mm/dd/yyyy"
                                  << "02/01/2020";
    QTest::newRow("long date") << stored << "mmmm d, yyyy"
                               << "February 1, 2020";
    QTest::newRow("date-only storage") << QVariant(QStringLiteral("2019-07-09")) << "MMM-dd-yyyy"
                                       << "Jul-09-2019";
    QTest::newRow("typed date") << QVariant(QStringLiteral("07/15/2024")) << "mmmm d, yyyy"
                                << "July 15, 2024";
    // A QDate has no time part, so the AM/PM pattern shows it at midnight, 12:00:00 AM.
    QTest::newRow("date value") << QVariant(QDate(2019, 7, 9)) << "mm/dd/yyyy hh:mm:ss AM/PM"
                                << "07/09/2019 12:00:00 AM";
    QTest::newRow("date-time value")
        << QVariant(QDateTime(QDate(2019, 7, 9), QTime(9, 0))) << "mm/dd/yyyy hh:mm:ss AM/PM"
        << "07/09/2019 09:00:00 AM";
    QTest::newRow("unreadable date as it is") << QVariant(QStringLiteral("soon")) << "mm/dd/yyyy"
                                              << "soon";

    QTest::newRow("fee") << QVariant(1234.5) << "#,###,##0.00"
                         << "1,234.50";
    QTest::newRow("zero fee") << QVariant(0.0) << "#,###,##0.00"
                              << "0.00";
    QTest::newRow("integer fee") << QVariant(qlonglong(12500)) << "#,###,##0.00"
                                 << "12,500.00";
    QTest::newRow("fee stored as text") << QVariant(QStringLiteral("1500")) << "#,###,##0.00"
                                        << "1,500.00";
    // The semicolons split the pattern into three sections: positive, negative in parentheses, and
    // an empty zero section. Zero therefore gives empty text, as moneySigned does.
    QTest::newRow("balance") << QVariant(1234.5) << "#,###,##0.00;(#,###,##0.00);"
                             << "1,234.50";
    QTest::newRow("negative balance") << QVariant(-500.0) << "#,###,##0.00;(#,###,##0.00);"
                                      << "(500.00)";
    QTest::newRow("zero balance") << QVariant(0.0) << "#,###,##0.00;(#,###,##0.00);"
                                  << "";
    QTest::newRow("reminders sent") << QVariant(qlonglong(1)) << "#,##0"
                                    << "1";
    QTest::newRow("many sent") << QVariant(1234) << "#,##0"
                               << "1,234";
    QTest::newRow("grouped count, long form") << QVariant(1234567) << "###,###,##0"
                                              << "1,234,567";
    // The integer pattern rounds 2.5 up to 3, matching wholeNumber.
    QTest::newRow("count rounds") << QVariant(2.5) << "#,##0"
                                  << "3";
    QTest::newRow("student number") << QVariant(42) << "000000"
                                    << "000042";
    // Numeric text works with the padded pattern: 000042 is read as 42 and padded back to six
    // digits.
    QTest::newRow("student number from text") << QVariant(QStringLiteral("000042")) << "000000"
                                              << "000042";
    QTest::newRow("whole number") << QVariant(QStringLiteral("11.5")) << "0"
                                  << "12";
    // The grouping comma is accepted when reading, so the text becomes 1234.5, and the plain
    // pattern writes it back without grouping.
    QTest::newRow("plain money") << QVariant(QStringLiteral("1,234.5")) << "0.00"
                                 << "1234.50";
    QTest::newRow("unreadable number as it is") << QVariant(QStringLiteral("n/a")) << "#,##0"
                                                << "n/a";

    QTest::newRow("null") << QVariant() << "#,###,##0.00"
                          << "";
    // A QVariant built from a metatype alone is null but typed, as the row name's database null
    // is. It must print as empty rather than 0.00.
    QTest::newRow("database null") << QVariant(QMetaType(QMetaType::Double)) << "#,###,##0.00"
                                   << "";
    QTest::newRow("null date") << QVariant(QMetaType(QMetaType::QString)) << "MMM-dd-yyyy"
                               << "";
    QTest::newRow("empty text") << QVariant(QString()) << "#,###,##0.00"
                                << "";
    // An empty pattern returns the value's text unchanged.
    QTest::newRow("no pattern") << QVariant(QStringLiteral("<DELETE>")) << ""
                                << "<DELETE>";
    QTest::newRow("unknown pattern") << QVariant(1.5) << "0.0"
                                     << "1.5";
}

void TestFormats::applyPattern()
{
    QFETCH(QVariant, value);
    QFETCH(QString, pattern);
    QFETCH(QString, text);
    QCOMPARE(formats::applyPattern(value, pattern), text);
}

// fromStorage accepts exactly yyyy-MM-dd HH:mm:ss, its date-only prefix (read as midnight), ISO
// text with a T, and QDate or QDateTime values. Every other row yields no value: one-digit fields,
// another separator, trailing text, a typed US date, a number, and days or hours that do not
// exist, such as 2019-02-29 or 24:00:00.
void TestFormats::storage_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<std::optional<QDateTime>>("read");

    const QDateTime at(QDate(2019, 7, 9), QTime(9, 0));
    const QDateTime midnight(QDate(2019, 7, 9), QTime(0, 0));
    QTest::newRow("storage text") << QVariant(QStringLiteral("2019-07-09 09:00:00"))
                                  << std::optional(at);
    QTest::newRow("date-only text")
        << QVariant(QStringLiteral("2019-07-09")) << std::optional(midnight);
    QTest::newRow("ISO text") << QVariant(QStringLiteral("2019-07-09T09:00:00"))
                              << std::optional(at);
    QTest::newRow("date-time value") << QVariant(at) << std::optional(at);
    QTest::newRow("date value") << QVariant(QDate(2019, 7, 9)) << std::optional(midnight);
    QTest::newRow("null") << QVariant() << std::optional<QDateTime>();
    QTest::newRow("database null")
        << QVariant(QMetaType(QMetaType::QString)) << std::optional<QDateTime>();
    QTest::newRow("empty text") << QVariant(QString()) << std::optional<QDateTime>();
    QTest::newRow("no such day") << QVariant(QStringLiteral("2019-02-29 00:00:00"))
                                 << std::optional<QDateTime>();
    QTest::newRow("no such hour") << QVariant(QStringLiteral("2019-07-09 24:00:00"))
                                  << std::optional<QDateTime>();
    QTest::newRow("typed form is not storage")
        << QVariant(QStringLiteral("07/09/2019")) << std::optional<QDateTime>();
    QTest::newRow("a number") << QVariant(43655.0) << std::optional<QDateTime>();
    QTest::newRow("one-digit month")
        << QVariant(QStringLiteral("2019-7-09 09:00:00")) << std::optional<QDateTime>();
    QTest::newRow("one-digit hour")
        << QVariant(QStringLiteral("2019-07-09 9:00:00")) << std::optional<QDateTime>();
    QTest::newRow("other separator")
        << QVariant(QStringLiteral("2019-07-09_09:00:00")) << std::optional<QDateTime>();
    QTest::newRow("text after the time")
        << QVariant(QStringLiteral("2019-07-09 09:00:00 AM")) << std::optional<QDateTime>();
}

void TestFormats::storage()
{
    QFETCH(QVariant, stored);
    QFETCH(std::optional<QDateTime>, read);
    QCOMPARE(fromStorage(stored), read);
}

// toStorage pads every field to a fixed width, so year 100 becomes 0100. A QDate is written at
// midnight, and an invalid date-time gives an empty string. The fixed width is what makes text
// comparison follow time order; for example, 09:00 sorts before 13:00 only because of the leading
// zero.
void TestFormats::storageWriting()
{
    const QDateTime at(QDate(2020, 2, 1), QTime(13, 5, 7));
    QCOMPARE(toStorage(at), QStringLiteral("2020-02-01 13:05:07"));
    QCOMPARE(toStorage(QDate(2020, 2, 1)), QStringLiteral("2020-02-01 00:00:00"));
    QCOMPARE(toStorage(QDate(100, 1, 2)), QStringLiteral("0100-01-02 00:00:00"));
    QCOMPARE(toStorage(QDateTime()), QString());
    // Writing and then reading must return the same moment, seconds included.
    QCOMPARE(fromStorage(toStorage(at)), std::optional(at));
    // Text order is time order, which the queries rely on.
    QVERIFY(toStorage(QDateTime(QDate(2020, 2, 1), QTime(9, 0))) <
            toStorage(QDateTime(QDate(2020, 2, 1), QTime(13, 0))));
    QVERIFY(toStorage(QDate(2019, 12, 31)) < toStorage(QDate(2020, 1, 1)));
}

// parseDate trims surrounding blanks. It accepts US month/day/year with an optional 24-hour or
// AM/PM time, English month names (full or short, in any case, with or without a comma), the
// hyphenated grid form and storage text. Years must have two or four digits and be at least 100,
// and impossible dates or leftover words are refused.
void TestFormats::parseDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QDateTime>>("read");

    // Builds the expected optional, defaulting to midnight, since a date alone parses to the start
    // of the day.
    const auto on = [](int y, int m, int d, QTime t = QTime(0, 0)) {
        return std::optional(QDateTime(QDate(y, m, d), t));
    };
    const std::optional<QDateTime> none;

    QTest::newRow("mm/dd/yyyy") << "07/15/2024" << on(2024, 7, 15);
    QTest::newRow("m/d/yyyy") << "7/5/2024" << on(2024, 7, 5);
    QTest::newRow("blanks around") << "  07/15/2024 " << on(2024, 7, 15);
    QTest::newRow("with 24-hour time") << "07/15/2024 14:30" << on(2024, 7, 15, QTime(14, 30));
    QTest::newRow("with seconds") << "07/15/2024 14:30:15" << on(2024, 7, 15, QTime(14, 30, 15));
    QTest::newRow("with PM") << "07/15/2024 2:30 PM" << on(2024, 7, 15, QTime(14, 30));
    QTest::newRow("with AM seconds") << "07/15/2024 12:00:05 AM" << on(2024, 7, 15, QTime(0, 0, 5));
    QTest::newRow("long date") << "July 15, 2024" << on(2024, 7, 15);
    QTest::newRow("long date upper case") << "JULY 15, 2024" << on(2024, 7, 15);
    QTest::newRow("long date without comma") << "july 15 2024" << on(2024, 7, 15);
    QTest::newRow("short month") << "Jul 15, 2024" << on(2024, 7, 15);
    QTest::newRow("grid due date") << "Jul-09-2019" << on(2019, 7, 9);
    QTest::newRow("grid due date upper case") << "JUL-09-2019" << on(2019, 7, 9);
    QTest::newRow("storage") << "2019-07-09 09:00:00" << on(2019, 7, 9, QTime(9, 0));
    QTest::newRow("storage date only") << "2019-07-09" << on(2019, 7, 9);
    QTest::newRow("leap day") << "02/29/2020" << on(2020, 2, 29);
    QTest::newRow("smallest year") << "01/01/0100" << on(100, 1, 1);
    // Two-digit years: 00 to 29 in this century, 30 to 99 in the last.
    QTest::newRow("two-digit year 27") << "1/31/27" << on(2027, 1, 31);
    // The day is checked only after the century is chosen. 02/29/00 is valid because 2000 is a
    // leap year, while 02/29/27 is refused because 2027 is not.
    QTest::newRow("two-digit year 00") << "02/29/00" << on(2000, 2, 29);
    QTest::newRow("two-digit year 29") << "12/31/29" << on(2029, 12, 31);
    QTest::newRow("two-digit year 30") << "1/1/30" << on(1930, 1, 1);
    QTest::newRow("two-digit year 99") << "07/15/99" << on(1999, 7, 15);
    QTest::newRow("two-digit year with time") << "7/15/24 14:30" << on(2024, 7, 15, QTime(14, 30));
    QTest::newRow("long date, two-digit year") << "July 15, 24" << on(2024, 7, 15);
    QTest::newRow("grid date, two-digit year") << "Jul-09-19" << on(2019, 7, 9);

    QTest::newRow("empty") << "" << none;
    QTest::newRow("blanks") << "   " << none;
    QTest::newRow("garbage") << "tomorrow" << none;
    QTest::newRow("no such day") << "02/30/2020" << none;
    QTest::newRow("not a leap year") << "02/29/2019" << none;
    QTest::newRow("month 13") << "13/01/2020" << none;
    QTest::newRow("day 0") << "07/00/2020" << none;
    QTest::newRow("one-digit year") << "7/15/4" << none;
    QTest::newRow("three-digit year") << "7/15/024" << none;
    QTest::newRow("two-digit year, no such day") << "02/29/27" << none;
    // 0099 has four digits but falls below the year-100 minimum, so it is refused rather than read
    // as a two-digit year.
    QTest::newRow("year before 100") << "01/01/0099" << none;
    QTest::newRow("five-digit year") << "01/01/20240" << none;
    QTest::newRow("bad time") << "07/15/2024 25:00" << none;
    QTest::newRow("trailing words") << "07/15/2024 soon" << none;
    QTest::newRow("unknown month") << "Juli 15, 2024" << none;
    QTest::newRow("no such short day") << "Jul-32-2019" << none;
    QTest::newRow("storage, no such day") << "2020-02-30" << none;
    QTest::newRow("number") << "15" << none;
}

void TestFormats::parseDate()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QDateTime>, read);
    QCOMPARE(formats::parseDate(text), read);
}

// parseTime takes hours 0 to 23 without a suffix, or 1 to 12 with AM or PM in any case, and needs
// two-digit minutes and seconds. Text that starts with a date is accepted too, giving the time
// after the date or midnight when there is none.
void TestFormats::parseTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QTime>("read");  // invalid: refused

    QTest::newRow("hh:mm:ss") << "14:30:15" << QTime(14, 30, 15);
    QTest::newRow("hh:mm") << "14:30" << QTime(14, 30);
    QTest::newRow("one-digit hour") << "9:05" << QTime(9, 5);
    QTest::newRow("midnight") << "00:00:00" << QTime(0, 0);
    QTest::newRow("last second") << "23:59:59" << QTime(23, 59, 59);
    QTest::newRow("PM") << "2:30 PM" << QTime(14, 30);
    QTest::newRow("pm with seconds") << "02:30:45 pm" << QTime(14, 30, 45);
    QTest::newRow("12 AM") << "12:15 AM" << QTime(0, 15);
    QTest::newRow("12 PM") << "12:15 PM" << QTime(12, 15);
    QTest::newRow("hour with AM") << "9 AM" << QTime(9, 0);
    QTest::newRow("blanks around") << " 14:30 " << QTime(14, 30);
    QTest::newRow("a date") << "07/15/2024" << QTime(0, 0);
    QTest::newRow("a date with time") << "07/15/2024 2:30 PM" << QTime(14, 30);

    QTest::newRow("empty") << "" << QTime();
    QTest::newRow("24:00") << "24:00" << QTime();
    QTest::newRow("minute 60") << "12:60" << QTime();
    QTest::newRow("second 60") << "12:00:60" << QTime();
    // With AM or PM the hour must be 1 to 12, so 13 PM and 0 AM are both refused even though each
    // hour is valid on a 24-hour clock.
    QTest::newRow("13 PM") << "13:00 PM" << QTime();
    QTest::newRow("0 AM") << "0:30 AM" << QTime();
    QTest::newRow("bare number") << "14" << QTime();
    QTest::newRow("one-digit minute") << "14:3" << QTime();
    QTest::newRow("garbage") << "noon" << QTime();
}

void TestFormats::parseTime()
{
    QFETCH(QString, text);
    QFETCH(QTime, read);
    const std::optional<QTime> got = formats::parseTime(text);
    // Presence is compared first, and the value only when one was returned.
    QCOMPARE(got.has_value(), read.isValid());
    if (got)
        QCOMPARE(*got, read);
}

// parseNumber reads decimal text with a full stop as the point, an optional sign and exponent, and
// commas only between digits of the integer part. Hexadecimal, infinity, NaN, overflow, inner
// blanks and any stray characters are refused.
void TestFormats::parseNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<double>("value");

    QTest::newRow("integer") << "1500" << true << 1500.0;
    QTest::newRow("thousands with decimals") << "1,500.00" << true << 1500.0;
    QTest::newRow("millions") << "9,999,999" << true << 9999999.0;
    // Commas are not checked against groups of three, so 1,2,3 reads as 123.
    QTest::newRow("commas anywhere between digits") << "1,2,3" << true << 123.0;
    QTest::newRow("half cent") << "99999.005" << true << 99999.005;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("exponent") << "1e5" << true << 100000.0;
    QTest::newRow("exponent with sign") << "2.5E-2" << true << 0.025;
    QTest::newRow("plus sign") << "+7" << true << 7.0;
    QTest::newRow("negative") << "-1,234.5" << true << -1234.5;
    QTest::newRow("minus zero") << "-0" << true << 0.0;
    QTest::newRow("blanks around") << "  42 " << true << 42.0;

    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks") << "  " << false << 0.0;
    QTest::newRow("hexadecimal") << "0x10" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("trailing letters") << "12abc" << false << 0.0;
    QTest::newRow("two signs") << "--1" << false << 0.0;
    QTest::newRow("sign only") << "+" << false << 0.0;
    QTest::newRow("point only") << "." << false << 0.0;
    QTest::newRow("leading comma") << ",5" << false << 0.0;
    QTest::newRow("trailing comma") << "5," << false << 0.0;
    QTest::newRow("comma before point") << "5,.5" << false << 0.0;
    QTest::newRow("double comma") << "1,,000" << false << 0.0;
    QTest::newRow("comma in decimals") << "1.000,5" << false << 0.0;
    QTest::newRow("blank inside") << "1 000" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("infinity") << "inf" << false << 0.0;
    QTest::newRow("not a number") << "nan" << false << 0.0;
    // 1e999 is beyond the range of double, and it is refused rather than turned into infinity.
    QTest::newRow("overflow") << "1e999" << false << 0.0;
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("\u0661\u0662") << false << 0.0;
}

void TestFormats::parseNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(double, value);
    const std::optional<double> got = formats::parseNumber(text);
    QCOMPARE(got.has_value(), ok);
    if (got) {
        QCOMPARE(*got, value);
        // QCOMPARE treats -0.0 and 0.0 as equal, so std::signbit is what proves that -0 comes back
        // as positive zero.
        QVERIFY2(!std::signbit(*got) || *got != 0, "zero carries no sign");
    }
}

// addMonths keeps the day of the month when the target month has it and otherwise clamps to that
// month's last day. It always counts from the original date, so Jan 31 plus 2 is Mar 31. Leap
// years follow the Gregorian rules: 2100 has no Feb 29, but 2000 does.
void TestFormats::addMonths_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<int>("months");
    QTest::addColumn<QDate>("to");

    QTest::newRow("same day") << QDate(2024, 1, 15) << 1 << QDate(2024, 2, 15);
    QTest::newRow("none") << QDate(2024, 1, 31) << 0 << QDate(2024, 1, 31);
    QTest::newRow("Jan 31 to Feb, common year") << QDate(2019, 1, 31) << 1 << QDate(2019, 2, 28);
    QTest::newRow("Jan 31 to Feb, leap year") << QDate(2020, 1, 31) << 1 << QDate(2020, 2, 29);
    QTest::newRow("Jan 31 to Mar from the start") << QDate(2019, 1, 31) << 2 << QDate(2019, 3, 31);
    QTest::newRow("Jan 31 to Apr") << QDate(2019, 1, 31) << 3 << QDate(2019, 4, 30);
    QTest::newRow("century not leap") << QDate(2100, 1, 31) << 1 << QDate(2100, 2, 28);
    QTest::newRow("400 years leap") << QDate(2000, 1, 30) << 1 << QDate(2000, 2, 29);
    // Aug 31, 2019 plus 6 lands in February 2020, a leap year, so the day clamps to the 29th.
    QTest::newRow("across the year") << QDate(2019, 8, 31) << 6 << QDate(2020, 2, 29);
    QTest::newRow("eleven months") << QDate(2019, 6, 30) << 11 << QDate(2020, 5, 30);
    QTest::newRow("a whole year") << QDate(2020, 2, 29) << 12 << QDate(2021, 2, 28);
    QTest::newRow("backwards") << QDate(2020, 3, 31) << -1 << QDate(2020, 2, 29);
    // Negative counts cross year boundaries too: January 2020 minus 13 months is December 2018.
    QTest::newRow("backwards across the year") << QDate(2020, 1, 15) << -13 << QDate(2018, 12, 15);
    QTest::newRow("invalid") << QDate() << 1 << QDate();
}

void TestFormats::addMonths()
{
    QFETCH(QDate, from);
    QFETCH(int, months);
    QFETCH(QDate, to);
    QCOMPARE(formats::addMonths(from, months), to);
}

// The QDateTime overload moves the date with the same clamping and keeps the time of day. An
// invalid QDateTime stays invalid.
void TestFormats::addMonthsKeepsTime()
{
    const QDateTime reminder(QDate(2020, 1, 31), QTime(9, 0));
    QCOMPARE(formats::addMonths(reminder, 1), QDateTime(QDate(2020, 2, 29), QTime(9, 0)));
    QCOMPARE(formats::addMonths(reminder, 2), QDateTime(QDate(2020, 3, 31), QTime(9, 0)));
    QCOMPARE(formats::addMonths(QDateTime(), 1), QDateTime());
}

// freeText trims blanks at both ends and keeps inner ones. It upper-cases letters, accented
// letters included, and replaces each apostrophe with a backquote.
void TestFormats::freeText_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    QTest::newRow("apostrophe and trailing blank") << "o'brien "
                                                   << "O`BRIEN";
    QTest::newRow("accented letters") << QString::fromUtf8("ñoño") << QString::fromUtf8("ÑOÑO");
    QTest::newRow("acute") << QString::fromUtf8("josé") << QString::fromUtf8("JOSÉ");
    QTest::newRow("blanks both ends") << "  dela cruz  "
                                      << "DELA CRUZ";
    QTest::newRow("inner blanks kept") << "a  b"
                                       << "A  B";
    QTest::newRow("several apostrophes") << "'x''"
                                         << "`X``";
    QTest::newRow("blank only") << "   "
                                << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFormats::freeText()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QCOMPARE(formats::freeText(typed), kept);
}

// Runs the slots without creating a GUI application object. The moc file included below supplies
// the meta-object through which QTest finds the slots.
QTEST_GUILESS_MAIN(TestFormats)
#include "test_formats.moc"
