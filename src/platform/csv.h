#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "platform/money.h"

class QDate;
class QDateTime;

// Comma-separated files as spreadsheets read them: UTF-8, one header row, every line ended by
// CR LF, a field quoted when it holds a comma, a quote or a line break, its quotes doubled.
namespace csv {

QString field(const QString& text);
QString amount(Money money);            // plain number with two decimals: -1234.50
QString date(const QDate& day);         // ISO date: 2024-07-15
QString dateTime(const QDateTime& at);  // ISO date and time: 2024-07-15 14:30:00

// The file's bytes: the header row and the rows.
QByteArray document(const QStringList& header, const QList<QStringList>& rows);

// Writes the bytes to the file; gives an empty text, or what kept it from being written.
QString save(const QString& path, const QByteArray& bytes);

// A name for a file from what it shows: letters, digits, blanks and hyphens kept, the rest
// dropped, blanks turned into one underscore.
QString fileName(const QStringList& parts, const QString& ending);

}  // namespace csv
