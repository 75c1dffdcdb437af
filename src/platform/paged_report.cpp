#include "platform/paged_report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QElapsedTimer>
#include <QHash>
#include <QPainter>
#include <QPrinter>
#include <algorithm>
#include <limits>
#include <map>
#include <numeric>

#include "platform/print_pages.h"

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

// The report laid out on one printer's paper. The layout walks every part and row once,
// measuring them, and keeps where each page begins; a page is painted by walking again from
// its beginning to its end, so any page is painted without the pages before it.
class ReportPages final : public PrintPages {
public:
    ReportPages(const PagedReport& report, const QPrinter& printer) : report_(report)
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
        plainMetrics_ = std::make_unique<Metrics>(plain_, printer);
        boldMetrics_ = std::make_unique<Metrics>(bold_, printer);
        titleMetrics_ = std::make_unique<Metrics>(title_, printer);
        // A cell's inner space, as a rich-text table's padding of 3 pixels on a screen.
        padding_ = 3.0 * printer.resolution() / 96.0;
        starts_.push_back({0, 0});
        // The first screenful at once; the rest when asked.
        countMore(0, FirstPages);
    }

    int count() const override { return int(starts_.size()); }
    bool counted() const override { return counted_; }
    bool countMore(int milliseconds) override { return countMore(milliseconds, 0); }

    // Walks on from the last page counted until the time is up (and at least `pages` more are
    // counted), or to the end. Any page's beginning is a place to go on from.
    bool countMore(int milliseconds, int pages)
    {
        if (counted_)
            return true;
        QElapsedTimer clock;
        clock.start();
        const size_t least = starts_.size() + size_t(pages);
        Walk walk(*this, starts_.back(), nullptr);
        walk.starts = &starts_;
        walk.enough = [&] {
            return starts_.size() >= least && clock.elapsed() >= milliseconds;
        };
        walk.run();
        counted_ = !walk.ended;
        return counted_;
    }

    void paint(QPainter& painter, int index) const override { paint(painter, index, {}); }

    // eachRow hears of every table row before it is painted; false stops the page there.
    bool paint(QPainter& painter, int index, const std::function<bool()>& eachRow) const
    {
        if (index < 0 || index >= count())
            return true;
        Walk walk(*this, starts_[size_t(index)], &painter);
        walk.page = index;
        walk.eachRow = eachRow;
        return walk.run();
    }

private:
    using Style = PagedReport::Style;
    using Table = PagedReport::Table;
    using Part = PagedReport::Part;

    // A font's measures on the printer, with each character's advance kept once measured.
    struct Metrics {
        Metrics(const QFont& font, const QPrinter& printer) : metrics(font, &printer) {}
        QFontMetricsF metrics;
        mutable std::vector<float> advances = std::vector<float>(0x10000, -1.0f);

        // Whether the text is wider than the room. The sum of its characters' advances
        // decides at once unless it comes within a few hundredths of the room (kerning and
        // ligatures move a line's width by less); then the text is measured as painted, once.
        bool exceeds(const QString& text, double room) const
        {
            double sum = 0;
            for (const QChar ch : text) {
                float& advance = advances[ch.unicode()];
                if (advance < 0)
                    advance = float(metrics.horizontalAdvance(ch));
                sum += advance;
            }
            if (sum <= room * 0.97)
                return false;
            if (sum > room * 1.03)
                return true;
            QHash<QString, double>& known = measured[room];
            auto found = known.constFind(text);
            if (found == known.cend())
                found = known.insert(text, metrics.horizontalAdvance(text));
            return *found > room;
        }
        mutable std::map<double, QHash<QString, double>> measured;

        // The height of the text broken into lines within the room. A list names a student or
        // a guardian on every period they owe on: each text is laid out once.
        double wrappedHeight(const QString& text, double room, int flags) const
        {
            QHash<QString, double>& known = wrapped[room];
            const auto found = known.constFind(text);
            if (found != known.cend())
                return *found;
            const double height = metrics.boundingRect(QRectF(0, 0, room, 1e9), flags, text).height();
            known.insert(text, height);
            return height;
        }
        mutable std::map<double, QHash<QString, double>> wrapped;
    };

    // Where a page begins: a part, and for a table the row (its header is painted first when
    // the row is not the table's first).
    struct Place {
        size_t part;
        qsizetype row;
    };

    // One walk down the parts from a place at the top of a page: without a painter it notes
    // where every later page begins; with one it paints the page and stops at its end.
    struct Walk {
        Walk(const ReportPages& pages, Place from, QPainter* painter)
            : pages(pages), from(from), painter(painter), y(pages.area_.top())
        {
        }

        const ReportPages& pages;
        Place from;
        QPainter* painter;
        double y;
        int page = 0;
        std::function<bool()> eachRow;
        std::vector<Place>* starts = nullptr;  // of the pages, noted by the layout
        std::function<bool()> enough;  // the layout stops at a page's beginning once true
        bool ended = false;  // the painted page is full

        const QRectF& area() const { return pages.area_; }

        const QFont& font(Style style) const
        {
            return style == Style::Title  ? pages.title_
                   : style == Style::Bold ? pages.bold_
                                          : pages.plain_;
        }
        const Metrics& metrics(Style style) const
        {
            return style == Style::Title  ? *pages.titleMetrics_
                   : style == Style::Bold ? *pages.boldMetrics_
                                          : *pages.plainMetrics_;
        }

        // Goes on to the next page unless `height` fits below what is placed (a page that has
        // nothing yet takes whatever comes); the next page begins at `next`. True when the
        // page ended here.
        bool makeRoom(double height, Place next)
        {
            if (y + height <= area().bottom() || y <= area().top())
                return false;
            if (painter) {
                numberPage();
                ended = true;
            } else {
                starts->push_back(next);
                if (enough && enough())
                    ended = true;
            }
            y = area().top();
            return true;
        }

        void numberPage()
        {
            painter->setFont(pages.plain_);
            painter->setPen(Qt::black);
            const double line = pages.plainMetrics_->metrics.height();
            painter->drawText(QRectF(area().left(), area().bottom() + line, area().width(), line),
                              Qt::AlignRight | Qt::AlignVCenter, QString::number(page + 1));
        }

        // False when eachRow stopped the painting.
        bool run()
        {
            const auto& parts = pages.report_.parts_;
            const double lineHeight = pages.plainMetrics_->metrics.height();
            for (size_t at = from.part; at < parts.size(); ++at) {
                const Part& part = parts[at];
                if (part.space) {
                    y += lineHeight * 0.6;
                    continue;
                }
                if (part.table < 0) {
                    const QFont& f = font(part.style);
                    const int flags =
                        (part.centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::TextWordWrap;
                    const double height =
                        metrics(part.style)
                            .metrics.boundingRect(QRectF(0, 0, area().width(), 1e9), flags, part.text)
                            .height();
                    // A line that heads a table stays with the table's header and first row.
                    const bool headsTable = at + 1 < parts.size() && parts[at + 1].table >= 0;
                    makeRoom(height + (headsTable ? 3 * (lineHeight + 2 * pages.padding_) : 0),
                             {at, 0});
                    if (ended)
                        return true;
                    if (painter) {
                        painter->setFont(f);
                        painter->setPen(Qt::black);
                        painter->drawText(QRectF(area().left(), y, area().width(), height), flags,
                                          part.text);
                    }
                    y += height;
                    continue;
                }
                const qsizetype firstRow = at == from.part ? from.row : 0;
                if (!table(at, pages.report_.tables_[size_t(part.table)], firstRow))
                    return false;
                if (ended)
                    return true;
            }
            if (painter)
                numberPage();
            return true;
        }

        // False when eachRow stopped the painting.
        bool table(size_t at, const Table& t, qsizetype firstRow)
        {
            const double whole = std::accumulate(t.widths.cbegin(), t.widths.cend(), 0.0);
            QList<double> left, width;
            double x = area().left();
            for (double share : t.widths) {
                left << x;
                width << area().width() * share / whole;
                x += width.last();
            }
            const double pad = pages.padding_;
            std::vector<bool> right(size_t(width.size()), false);
            for (int c : t.right)
                if (c >= 0 && c < width.size())
                    right[size_t(c)] = true;
            // A column aligned to the right holds amounts, which are never broken over two
            // lines.
            const auto flagsOf = [&right](int column) {
                return right[size_t(column)] ? Qt::AlignRight | Qt::AlignTop
                                             : Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
            };
            // A row's height: one line, unless a cell's text is wider than its column.
            const auto heightOf = [&](const QStringList& cells, const Metrics& m) {
                double lines = m.metrics.height();
                for (int c = 0; c < cells.size() && c < width.size(); ++c) {
                    const double room = width[c] - 2 * pad;
                    if (!right[size_t(c)] && m.exceeds(cells[c], room))
                        lines = std::max(lines, m.wrappedHeight(cells[c], room, flagsOf(c)));
                }
                return lines + 2 * pad;
            };
            const auto paintRow = [&](const QStringList& cells, Style style, double height) {
                if (painter) {
                    painter->setFont(font(style));
                    painter->setPen(QPen(QColor(160, 160, 160), 0));
                    for (int c = 0; c < width.size(); ++c)
                        painter->drawRect(QRectF(left[c], y, width[c], height));
                    painter->setPen(Qt::black);
                    for (int c = 0; c < cells.size() && c < width.size(); ++c)
                        painter->drawText(
                            QRectF(left[c] + pad, y + pad, width[c] - 2 * pad, height - 2 * pad),
                            flagsOf(c), cells[c]);
                }
                y += height;
            };
            const Metrics& plain = *pages.plainMetrics_;
            const Metrics& bold = *pages.boldMetrics_;
            const double headerHeight = heightOf(t.header, bold);
            // A page that begins inside the table begins with its header, and its first row
            // follows whatever room is left, as after any page break.
            if (firstRow > 0)
                paintRow(t.header, Style::Bold, headerHeight);
            for (qsizetype r = firstRow; r < t.rows.size(); ++r) {
                const bool isBold = t.boldRows.contains(int(r));
                const double height = heightOf(t.rows[r], isBold ? bold : plain);
                // The header goes with the first row, and again at the top of each later page.
                if (r == 0) {
                    makeRoom(headerHeight + height, {at, 0});
                    if (ended)
                        return true;
                    paintRow(t.header, Style::Bold, headerHeight);
                } else if (r != firstRow && makeRoom(height, {at, r})) {
                    if (ended)
                        return true;
                    paintRow(t.header, Style::Bold, headerHeight);
                }
                if (eachRow && !eachRow())
                    return false;
                paintRow(t.rows[r], isBold ? Style::Bold : Style::Plain, height);
            }
            return true;
        }
    };

    static constexpr int FirstPages = 4;

    const PagedReport& report_;
    bool counted_ = false;
    QRectF area_;
    QFont plain_, bold_, title_;
    std::unique_ptr<Metrics> plainMetrics_, boldMetrics_, titleMetrics_;
    double padding_ = 0;
    std::vector<Place> starts_;
};

std::unique_ptr<PrintPages> PagedReport::layOut(const QPrinter& printer) const
{
    return std::make_unique<ReportPages>(*this, printer);
}

bool PagedReport::print(QPrinter& printer,
                        const std::function<bool(int done, int total)>& goOn) const
{
    constexpr int AskEvery = 256;  // rows painted between two questions to goOn
    int total = 0;
    for (const Table& t : tables_)
        total += int(t.rows.size());
    int done = 0;
    ReportPages pages(*this, printer);
    pages.countMore(std::numeric_limits<int>::max());
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const auto eachRow = [&]() { return !goOn || done++ % AskEvery != 0 || goOn(done - 1, total); };
    for (int page = 0; page < pages.count(); ++page) {
        if (page > 0)
            printer.newPage();
        if (!pages.paint(painter, page, eachRow)) {
            painter.end();
            return false;
        }
    }
    painter.end();
    if (goOn)
        goOn(done, total);
    return true;
}
