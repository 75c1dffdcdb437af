#include "platform/paged_report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <numeric>

void PagedReport::addCentred(const QString& text, Style style)
{
    parts_.push_back({text, style, true, -1});
}

void PagedReport::addLine(const QString& text, Style style)
{
    parts_.push_back({text, style, false, -1});
}

void PagedReport::addSpace()
{
    parts_.push_back({QString(), Style::Plain, false, -1, true});
}

void PagedReport::addTable(const QStringList& header, const QList<QStringList>& rows,
                           const QList<double>& widths, const QList<int>& right,
                           const QList<int>& boldRows)
{
    tables_.push_back({header, rows, widths, right, boldRows});
    parts_.push_back({QString(), Style::Plain, false, int(tables_.size() - 1)});
}

QString PagedReport::plainText() const
{
    QStringList lines;
    for (const Part& part : parts_) {
        if (part.table < 0) {
            if (!part.space)
                lines << part.text;
            continue;
        }
        const Table& t = tables_[size_t(part.table)];
        lines << t.header.join(QLatin1Char('\t'));
        for (const QStringList& row : t.rows)
            lines << row.join(QLatin1Char('\t'));
    }
    return lines.join(QLatin1Char('\n'));
}

namespace {

// Paints one part after another down the pages, and numbers each page as it is left.
class Pages {
public:
    explicit Pages(QPrinter& printer) : printer_(printer)
    {
        // The paper less 2 cm on every side, as a rich-text document is printed, in the
        // painter's coordinates, whose origin is the printable area's corner.
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        const QRectF printable = printer.pageRect(QPrinter::DevicePixel);
        const double margin = 2.0 / 2.54 * printer.resolution();
        area_ = paper.adjusted(margin, margin, -margin, -margin).translated(-printable.topLeft());
        plain_ = QFont(QStringLiteral("Verdana"));
        plain_.setPointSizeF(9);
        bold_ = plain_;
        bold_.setBold(true);
        title_ = bold_;
        title_.setPointSizeF(plain_.pointSizeF() * 1.2);
        y_ = area_.top();
    }

    bool begin() { return painter_.begin(&printer_); }

    void end()
    {
        numberPage();
        painter_.end();
    }

    const QRectF& area() const { return area_; }
    QPainter& painter() { return painter_; }
    double y() const { return y_; }
    void advance(double by) { y_ += by; }
    // A cell's inner space, as a rich-text table's padding of 3 pixels on a screen.
    double padding() const { return 3.0 * printer_.resolution() / 96.0; }

    const QFont& font(PagedReport::Style style) const
    {
        return style == PagedReport::Style::Title  ? title_
               : style == PagedReport::Style::Bold ? bold_
                                                   : plain_;
    }

    // Goes on to the next page unless `height` fits below what is painted (a page that has
    // nothing yet takes whatever comes).
    bool makeRoom(double height)
    {
        if (y_ + height <= area_.bottom() || y_ <= area_.top())
            return false;
        numberPage();
        printer_.newPage();
        y_ = area_.top();
        return true;
    }

private:
    void numberPage()
    {
        ++page_;
        painter_.setFont(plain_);
        const double line = QFontMetricsF(plain_, &printer_).height();
        painter_.drawText(QRectF(area_.left(), area_.bottom() + line, area_.width(), line),
                          Qt::AlignRight | Qt::AlignVCenter, QString::number(page_));
    }

    QPrinter& printer_;
    QPainter painter_;
    QRectF area_;
    QFont plain_, bold_, title_;
    double y_ = 0;
    int page_ = 0;
};

}  // namespace

bool PagedReport::print(QPrinter& printer,
                        const std::function<bool(int done, int total)>& goOn) const
{
    constexpr int AskEvery = 256;  // rows painted between two questions to goOn
    int total = 0;
    for (const Table& t : tables_)
        total += int(t.rows.size());
    int done = 0;
    Pages pages(printer);
    if (!pages.begin())
        return false;
    QPainter& painter = pages.painter();
    const QRectF& area = pages.area();
    const QFontMetricsF plainMetrics(pages.font(Style::Plain), &printer);
    for (size_t at = 0; at < parts_.size(); ++at) {
        const Part& part = parts_[at];
        if (part.space) {
            pages.advance(plainMetrics.height() * 0.6);
            continue;
        }
        if (part.table < 0) {
            const QFont& font = pages.font(part.style);
            const int flags = (part.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::TextWordWrap;
            const double height =
                QFontMetricsF(font, &printer)
                    .boundingRect(QRectF(0, 0, area.width(), 1e9), flags, part.text)
                    .height();
            // A line that heads a table stays with the table's header and first row.
            const bool headsTable = at + 1 < parts_.size() && parts_[at + 1].table >= 0;
            pages.makeRoom(height +
                           (headsTable ? 3 * (plainMetrics.height() + 2 * pages.padding()) : 0));
            painter.setFont(font);
            painter.drawText(QRectF(area.left(), pages.y(), area.width(), height), flags,
                             part.text);
            pages.advance(height);
            continue;
        }

        const Table& t = tables_[size_t(part.table)];
        const double whole = std::accumulate(t.widths.cbegin(), t.widths.cend(), 0.0);
        QList<double> left, width;
        double x = area.left();
        for (double share : t.widths) {
            left << x;
            width << area.width() * share / whole;
            x += width.last();
        }
        const double pad = pages.padding();
        const QFontMetricsF bold(pages.font(Style::Bold), &printer);
        // A column aligned to the right holds amounts, which are never broken over two lines.
        const auto flagsOf = [&t](int column) {
            return t.right.contains(column) ? Qt::AlignRight | Qt::AlignTop
                                            : Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
        };
        // A row's height: one line, unless a cell's text is wider than its column.
        const auto heightOf = [&](const QStringList& cells, const QFontMetricsF& metrics) {
            double lines = metrics.height();
            for (int c = 0; c < cells.size() && c < width.size(); ++c) {
                const double room = width[c] - 2 * pad;
                if (!t.right.contains(c) && metrics.horizontalAdvance(cells[c]) > room)
                    lines = std::max(
                        lines, metrics.boundingRect(QRectF(0, 0, room, 1e9), flagsOf(c), cells[c])
                                   .height());
            }
            return lines + 2 * pad;
        };
        const auto paintRow = [&](const QStringList& cells, Style style, double height) {
            painter.setFont(pages.font(style));
            painter.setPen(QPen(QColor(160, 160, 160), 0));
            for (int c = 0; c < width.size(); ++c)
                painter.drawRect(QRectF(left[c], pages.y(), width[c], height));
            painter.setPen(Qt::black);
            for (int c = 0; c < cells.size() && c < width.size(); ++c)
                painter.drawText(
                    QRectF(left[c] + pad, pages.y() + pad, width[c] - 2 * pad, height - 2 * pad),
                    flagsOf(c), cells[c]);
            pages.advance(height);
        };
        const double headerHeight = heightOf(t.header, bold);
        for (qsizetype r = 0; r < t.rows.size(); ++r) {
            if (goOn && done++ % AskEvery == 0 && !goOn(done - 1, total)) {
                pages.end();
                return false;
            }
            const bool isBold = t.boldRows.contains(int(r));
            const double height = heightOf(t.rows[r], isBold ? bold : plainMetrics);
            // The header goes with the first row, and again at the top of each later page.
            if (r == 0) {
                pages.makeRoom(headerHeight + height);
                paintRow(t.header, Style::Bold, headerHeight);
            } else if (pages.makeRoom(height)) {
                paintRow(t.header, Style::Bold, headerHeight);
            }
            paintRow(t.rows[r], isBold ? Style::Bold : Style::Plain, height);
        }
    }
    pages.end();
    if (goOn)
        goOn(done, total);
    return true;
}
