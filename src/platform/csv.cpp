/*
 * Writes Sheet tables as CSV bytes. document() starts the text with a byte-order mark and writes
 * the header row and then each row. Each cell is turned into a string by its kind in text(), and
 * every field goes through field() for quoting; the whole text is encoded as UTF-8. save writes
 * the bytes to a path and returns an empty text or the error. fileName builds a file name from
 * parts of what the file shows.
 */
#include "platform/csv.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QSaveFile>

#include "platform/sheet.h"

namespace csv {

QString field(const QString& text)
{
    // A field is quoted only when it holds a comma, a quote, a CR or an LF. For example, a"b
    // becomes "a""b", while plain text passes unchanged.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString amount(Money money)
{
    const qint64 cents = money.inCents();
    // The sign is written separately from the split magnitude. So -123450 cents gives "-1234.50"
    // and 5 cents gives "0.05", with the centavos always padded to two digits.
    const qint64 whole = (cents < 0 ? -cents : cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(whole / 100)
        .arg(whole % 100, 2, 10, QLatin1Char('0'));
}

QString date(const QDate& day)
{
    return day.isValid() ? day.toString(Qt::ISODate) : QString();
}

QString dateTime(const QDateTime& at)
{
    return at.isValid() ? at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

namespace {

QString text(const Sheet::Cell& cell)
{
    if (const auto* text = std::get_if<QString>(&cell))
        return *text;
    if (const auto* money = std::get_if<Money>(&cell))
        return amount(*money);
    if (const auto* count = std::get_if<qint64>(&cell))
        return QString::number(*count);
    if (const auto* day = std::get_if<QDate>(&cell))
        return date(*day);
    // A cell that is none of the kinds above is read as a QDateTime. An invalid day or moment
    // gives an empty field.
    return dateTime(std::get<QDateTime>(cell));
}

}  // namespace

QByteArray document(const Sheet& table)
{
    // Each line ends in CR LF, the last one included.
    QString text = QStringLiteral("\uFEFF");
    const auto line = [&text](const QStringList& fields) {
        QStringList quoted;
        quoted.reserve(fields.size());
        for (const QString& f : fields)
            quoted << field(f);
        text += quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    line(table.header);
    for (const QList<Sheet::Cell>& row : table.rows) {
        QStringList fields;
        fields.reserve(row.size());
        for (const Sheet::Cell& cell : row)
            fields << csv::text(cell);
        line(fields);
    }
    return text.toUtf8();
}

QString save(const QString& path, const QByteArray& bytes)
{
    // Written aside and renamed into place, so an old file is never left half overwritten.
    QSaveFile file(path);
    // A failure at any of the three steps gives the same message with QSaveFile's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("The file %1 could not be written: %2")
            .arg(QDir::toNativeSeparators(path), file.errorString());
    return {};
}

QString fileName(const QStringList& parts, const QString& ending)
{
    QStringList kept;
    for (const QString& part : parts) {
        QString clean;
        for (const QChar c : part)
            if (c.isLetterOrNumber() || c == QLatin1Char('-'))
                clean += c;
            else if (c.isSpace() || c == QLatin1Char('_') || c == QLatin1Char('/'))
                clean += QLatin1Char(' ');
        // simplified() trims the ends and collapses runs of blanks. For example, "Grade 5 / A"
        // becomes "Grade 5   A", then "Grade_5_A". A part that cleans to nothing is dropped, so no
        // doubled underscores appear.
        clean = clean.simplified().replace(QLatin1Char(' '), QLatin1Char('_'));
        if (!clean.isEmpty())
            kept << clean;
    }
    return kept.join(QLatin1Char('_')) + QLatin1Char('.') + ending;
}

}  // namespace csv
