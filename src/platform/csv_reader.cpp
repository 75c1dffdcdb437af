/*
 * Reads CSV bytes back into rows. read() first picks the encoding: a byte-order mark means UTF-8,
 * otherwise strict UTF-8 is tried, with a fall-back to Windows-1252 through fromWindows1252 when
 * decoding fails. It then guesses the separator from the first line that holds one. Finally it
 * walks the text one character at a time with a quote state, splitting fields at the separator and
 * rows at line breaks, and it drops rows whose fields are all empty. describe names the encoding
 * that was found.
 */
#include "platform/csv_reader.h"

#include <QStringDecoder>
#include <algorithm>

namespace csv {

namespace {

// 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The separator of the first line that holds anything: the one it uses more of, outside quotes.
QChar guessSeparator(const QString& text)
{
    int commas = 0;
    int semicolons = 0;
    bool quoted = false;
    // Counting runs past line ends until some separator has been seen, so leading lines without
    // one don't decide. A line break inside quotes doesn't end the line either.
    for (const QChar c : text) {
        // Every quote toggles the state. A doubled quote toggles twice and leaves it unchanged.
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u',')
            ++commas;
        else if (c == u';')
            ++semicolons;
        else if ((c == u'\n' || c == u'\r') && (commas > 0 || semicolons > 0))
            break;
    }
    // A tie, including a text with neither separator, goes to the comma.
    return semicolons > commas ? QLatin1Char(';') : QLatin1Char(',');
}

// A row with nothing in it: a blank line, or the separators alone of a spreadsheet's empty row.
bool blank(const QStringList& row)
{
    return std::all_of(row.begin(), row.end(), [](const QString& f) { return f.isEmpty(); });
}

}  // namespace

QString fromWindows1252(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // Only bytes 0x80 to 0x9F are looked up in the table. Every other byte becomes the code
        // point of the same value.
        text += QChar(u >= 0x80 && u < 0xA0 ? High[u - 0x80] : char16_t(u));
    }
    return text;
}

QString describe(Encoding encoding)
{
    switch (encoding) {
        case Encoding::Utf8WithByteOrderMark:
            return QStringLiteral("UTF-8 with a byte-order mark");
        case Encoding::Windows1252:
            return QStringLiteral("Windows-1252");
        case Encoding::Utf8:
            break;
    }
    return QStringLiteral("UTF-8");
}

Table read(const QByteArray& bytes)
{
    Table table;
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        table.encoding = Encoding::Utf8WithByteOrderMark;
        text = QString::fromUtf8(bytes.mid(3));
    } else {
        // Stateless decoding of the whole array lets hasError() say whether any sequence was
        // invalid. On error the whole file is read again as Windows-1252, not only the bad part.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(bytes);
        if (utf8.hasError()) {
            table.encoding = Encoding::Windows1252;
            text = fromWindows1252(bytes);
        }
    }
    table.separator = guessSeparator(text);

    QStringList row;
    QString field;
    bool quoted = false;
    // endRow() closes the pending field, so "a,b" gives two fields. A line of separators alone
    // gives only empty fields, which blank() rejects.
    const auto endRow = [&] {
        row << field;
        field.clear();
        if (!blank(row))
            table.rows << row;
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Inside quotes the separator and line breaks are ordinary characters of the field.
            if (c != u'"') {
                field += c;
            } else if (i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == u'"' && field.isEmpty()) {
            // A quote opens a quoted field only at its start; inside a field it is a quote.
            quoted = true;
        } else if (c == table.separator) {
            row << field;
            field.clear();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF ends one row, not two. A lone CR or a lone LF also ends a row.
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            endRow();
        } else {
            field += c;
        }
    }
    // A last line without a line break still becomes a row. Text that ends in a break leaves
    // nothing pending here.
    if (!field.isEmpty() || !row.isEmpty())
        endRow();
    return table;
}

}  // namespace csv
