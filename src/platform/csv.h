#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/money.h"

class QDate;
class QDateTime;

struct Sheet;

// Comma-separated files as spreadsheets read them: UTF-8 that says so by its byte-order mark
// (without it, a spreadsheet reads "PEÑA" as "PEÃ‘A"), one header row, every line ended by
// CR LF, a field quoted when it holds a comma, a quote or a line break, its quotes doubled.
namespace csv {

QString field(const QString& text);
QString amount(Money money);            // plain number with two decimals: -1234.50
QString date(const QDate& day);         // ISO date: 2024-07-15
QString dateTime(const QDateTime& at);  // ISO date and time: 2024-07-15 14:30:00

// The file's bytes: the byte-order mark, the header row and the rows, amounts, days and moments
// written as above and counts as plain numbers.
QByteArray document(const Sheet& table);

// Writes the bytes to the file; gives an empty text, or what kept it from being written.
QString save(const QString& path, const QByteArray& bytes);

// A name for a file from what it shows: letters, digits, blanks and hyphens kept, the rest
// dropped, blanks turned into one underscore.
QString fileName(const QStringList& parts, const QString& ending);

}  // namespace csv
