/*
 * Writes a Sheet to a spreadsheet file with libxlsxwriter: the header bold in row 0, each row
 * below written by its cells' types, columns sized to their widest text, and the header frozen in
 * view. save checks the row limit, reserves a hidden name beside the target, builds the workbook
 * under that name and renames it over the target only once workbook_close has written it. A scope
 * guard removes the aside file on every return; after a successful rename there is nothing left to
 * remove.
 */
#include "platform/xlsx.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QScopeGuard>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

#include "platform/sheet.h"

namespace xlsx {

namespace {

constexpr int MostRows = 1048576;  // a worksheet's rows, the header's included

QString failed(const QString& path, const QString& why)
{
    return QStringLiteral("The file %1 could not be written: %2")
        .arg(QDir::toNativeSeparators(path), why);
}

// A day alone is taken at midnight; milliseconds go into the seconds as a fraction, so
// 12:30:05.250 gives second 5.25.
lxw_datetime moment(const QDate& day, const QTime& time = QTime(0, 0))
{
    return {day.year(), day.month(), day.day(), time.hour(), time.minute(),
            time.second() + time.msec() / 1000.0};
}

// Writes the cells; gives the widest text of each column, in characters.
QList<int> writeCells(lxw_worksheet* sheet, const Sheet& table, lxw_format* bold,
                      lxw_format* amount, lxw_format* day, lxw_format* when)
{
    QList<int> widths;
    // The list grows as far as the column; each width is capped at 60 characters.
    const auto widen = [&widths](int column, qsizetype chars) {
        while (widths.size() <= column)
            widths << 0;
        widths[column] = std::max(widths[column], int(std::min<qsizetype>(chars, 60)));
    };
    for (int c = 0; c < table.header.size(); ++c) {
        worksheet_write_string(sheet, 0, lxw_col_t(c), table.header[c].toUtf8().constData(),
                               bold);
        widen(c, table.header[c].size());
    }
    for (int r = 0; r < table.rows.size(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        const QList<Sheet::Cell>& cells = table.rows[r];
        for (int c = 0; c < cells.size(); ++c) {
            const lxw_col_t column = lxw_col_t(c);
            if (const auto* text = std::get_if<QString>(&cells[c])) {
                // An empty text leaves the cell blank but still counts, as zero, toward its
                // column's width.
                if (!text->isEmpty())
                    worksheet_write_string(sheet, row, column, text->toUtf8().constData(),
                                           nullptr);
                widen(c, text->size());
            } else if (const auto* money = std::get_if<Money>(&cells[c])) {
                // Cents become units for the number: 123456 cents is 1234.56, shown as 1,234.56 by
                // the amount format.
                worksheet_write_number(sheet, row, column, double(money->inCents()) / 100,
                                       amount);
                // The width is that of the amount's own formatted text.
                widen(c, money->format().size());
            } else if (const auto* count = std::get_if<qint64>(&cells[c])) {
                worksheet_write_number(sheet, row, column, double(*count), nullptr);
                widen(c, QString::number(*count).size());
            } else if (const auto* date = std::get_if<QDate>(&cells[c])) {
                if (date->isValid()) {
                    lxw_datetime at = moment(*date);
                    worksheet_write_datetime(sheet, row, column, &at, day);
                }
                // Ten characters, the width of yyyy-mm-dd, whether or not the day is valid.
                widen(c, 10);
            } else if (const auto* time = std::get_if<QDateTime>(&cells[c])) {
                if (time->isValid()) {
                    lxw_datetime at = moment(time->date(), time->time());
                    worksheet_write_datetime(sheet, row, column, &at, when);
                }
                // Nineteen characters, the width of yyyy-mm-dd hh:mm:ss, valid or not.
                widen(c, 19);
            }
        }
    }
    return widths;
}

}  // namespace

QString save(const QString& path, const Sheet& table)
{
    // The header takes one row, so at most 1048575 rows of data fit.
    if (table.rows.size() + 1 > MostRows)
        return failed(path, QStringLiteral("a spreadsheet holds at most %1 rows; save the "
                                           "list as a CSV file instead.")
                                .arg(MostRows));
    const QFileInfo target(path);
    // Beside the file, so that it is renamed into place on the same disk. The name is taken and
    // let go again, so that the file is made as any other, with the user's usual permissions.
    QString asidePath;
    {
        // The name is the target's with a leading dot and six random characters in place of the
        // X's.
        QTemporaryFile reserved(target.absoluteDir().filePath(
            QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
        if (!reserved.open())
            return failed(path, reserved.errorString());
        // Leaving the block deletes the reserved file and keeps only its name, for the library to
        // create again.
        asidePath = reserved.fileName();
    }
    const QByteArray asideName = QFile::encodeName(asidePath);
    const auto gone = qScopeGuard([&asidePath] { QFile::remove(asidePath); });

    lxw_workbook* book = workbook_new(asideName.constData());
    if (!book)
        return failed(path, QStringLiteral("the spreadsheet could not be started."));
    // Tab names are cut to 31 characters; an empty name lets the library give its default one.
    const QByteArray name = table.name.left(31).toUtf8();
    lxw_worksheet* sheet = workbook_add_worksheet(book, name.isEmpty() ? nullptr : name.constData());
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* amount = workbook_add_format(book);
    format_set_num_format(amount, "#,##0.00");
    lxw_format* day = workbook_add_format(book);
    format_set_num_format(day, "yyyy-mm-dd");
    lxw_format* when = workbook_add_format(book);
    format_set_num_format(when, "yyyy-mm-dd hh:mm:ss");
    // The book is closed even here to free it; the guard then removes whatever it wrote.
    if (!sheet || !bold || !amount || !day || !when) {
        workbook_close(book);
        return failed(path, QStringLiteral("the spreadsheet could not be started."));
    }
    const QList<int> widths = writeCells(sheet, table, bold, amount, day, when);
    for (int c = 0; c < widths.size(); ++c)
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), widths[c] + 2, nullptr);
    // Rows from 1 on scroll; row 0, the header, stays in view.
    worksheet_freeze_panes(sheet, 1, 0);

    // The workbook is written out on closing, so its errors show here, told in the library's
    // words.
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
        return failed(path, QString::fromUtf8(lxw_strerror(closed)));
    // The finished file is moved into place; on failure the C library's text for errno is given.
    if (std::rename(asideName.constData(), QFile::encodeName(target.absoluteFilePath())) != 0)
        return failed(path, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

}  // namespace xlsx
