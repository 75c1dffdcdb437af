#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

// Comma- or semicolon-separated files as spreadsheets save them, read back: fields quoted or
// not, quotes doubled inside quotes, separators and line breaks inside quotes, any line ending.
namespace csv {

enum class Encoding { Utf8, Utf8WithByteOrderMark, Windows1252 };

struct Table {
    QList<QStringList> rows;  // rows with nothing in them left out
    Encoding encoding = Encoding::Utf8;
    QChar separator = QLatin1Char(',');
};

// The file's bytes as text and rows: UTF-8 when they read as UTF-8 (a byte-order mark is
// dropped), else Windows-1252, as older spreadsheets save. The separator is the semicolon when
// the first line holds more semicolons than commas outside quotes, else the comma.
Table read(const QByteArray& bytes);

// How the file was read, for the cashier: "UTF-8", "UTF-8 with a byte-order mark",
// "Windows-1252".
QString describe(Encoding encoding);

// Windows-1252 bytes as text; the five bytes it leaves undefined stand for themselves.
QString fromWindows1252(const QByteArray& bytes);

}  // namespace csv
