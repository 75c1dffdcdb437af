#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <variant>

#include "platform/money.h"

// A table as an export writes it, to a comma-separated file or to a spreadsheet file. Each cell
// says what it holds, so that a spreadsheet keeps it as it is: a text (names, and the numbers
// that name something, as students, cellphones and receipts, whose leading zeros count), an
// amount, a count, a day or a moment. An invalid day or moment is an empty cell.
struct Sheet {
    using Cell = std::variant<QString, Money, qint64, QDate, QDateTime>;

    QString name;  // the spreadsheet's tab: at most 31 characters, none of []:*?/\ .
    QStringList header;
    QList<QList<Cell>> rows;
};

namespace sheet {

// The save dialog's file types for a table, CSV first.
QString fileTypes();

// Writes the table to the file: a spreadsheet file when its name ends in ".xlsx", a CSV file
// otherwise. Gives an empty text, or what kept the file from being written.
QString save(const QString& path, const Sheet& table);

}  // namespace sheet
