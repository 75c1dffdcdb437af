#pragma once

#include <QSqlDatabase>
#include <QString>
#include <optional>

class Dialect;

// Student numbers and the name key: the rules that decide what a save may write.
namespace students {

// The highest number a student can get; beyond it the register is full.
inline constexpr int HighestStudentNumber = 999999;

// The numeric value of a student number's text, read as a leading number: blanks, tabs and
// line feeds are ignored wherever they stand, then the longest leading number is read (sign,
// digits, one decimal point, an exponent with E or D; or &H hexadecimal / &O or & octal,
// which wrap to a negative 16-bit or 32-bit value). Anything unreadable is 0, so "000041" is
// 41, "41A" is 41, "A41" is 0 and " 4 1" is 41.
double studentNumberValue(const QString& idNo);

// The number that follows the highest numeric value on record, as six digits; "000001" when
// nothing is on record (or only values below 1); no number once the highest value has
// reached 999999. A fractional highest value counts by its whole part.
std::optional<QString> nextStudentNumber(std::optional<double> highestOnRecord);

struct Allocation {
    std::optional<QString> number;  // empty when the limit is reached (and no error)
    QString error;                  // the engine's text when the numbers could not be read
    bool failed() const { return !error.isEmpty(); }
};

// Reads the highest numeric value of IDNo on record and gives the next number.
Allocation allocateStudentNumber(QSqlDatabase& db);

// Name key: last, first and middle name joined with nothing between them.
inline QString nameKey(const QString& last, const QString& first, const QString& middle)
{
    return last + first + middle;
}

// The statement that finds the students recorded under a name key (one bound value). Text
// compares without regard to case, as the name columns themselves do.
QString nameKeyQuery(const Dialect& dialect);

struct NameKeyCheck {
    int matches = 0;
    QString error;  // the engine's text when the check could not run
    bool failed() const { return !error.isEmpty(); }
};

// How many students are recorded under the name key.
NameKeyCheck countNameKey(QSqlDatabase& db, const QString& key);

}  // namespace students
