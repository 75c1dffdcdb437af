#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class PrintPages;
class QPrinter;

// A document of centred headings, lines and ruled tables that paints its own pages, row by row.
// A rich-text table lays out about a millisecond a row, so a list of a whole school (tens of
// thousands of rows) would hold the window for minutes; this one paints such a list in seconds.
// A table that runs over a page goes on with its header row repeated; a cell's text wraps within
// its column, but for the columns aligned to the right, whose amounts stay on one line.
class PagedReport {
public:
    enum class Style { Plain, Bold, Title };

    void addCentred(const QString& text, Style style = Style::Plain);
    void addLine(const QString& text, Style style = Style::Plain);
    // Half a line's space, as between two paragraphs.
    void addSpace();
    // widths: each column's share of the page's width, in any unit; right: the columns aligned
    // to the right; boldRows: the rows (not counting the header) in bold.
    void addTable(const QStringList& header, const QList<QStringList>& rows,
                  const QList<double>& widths, const QList<int>& right,
                  const QList<int>& boldRows = {});

    // Every text in order, a table's cells apart by tabs and its rows by lines.
    QString plainText() const;
    // The pages on the printer's paper, in the font the other documents use: where each page
    // begins is found by measuring the rows, without painting them. The report must outlast
    // the pages.
    std::unique_ptr<PrintPages> layOut(const QPrinter& printer) const;
    // Paints every page on the printer. goOn, when given, hears now and then how many of the
    // tables' rows are painted, of how many; false stops the painting, and print gives false.
    bool print(QPrinter& printer, const std::function<bool(int done, int total)>& goOn = {}) const;

private:
    friend class ReportPages;
    struct Table {
        QStringList header;
        QList<QStringList> rows;
        QList<double> widths;
        QList<int> right;
        QList<int> boldRows;
    };
    struct Part {
        QString text;  // a line's
        Style style = Style::Plain;
        bool centred = false;
        int table = -1;  // in tables_, for a table
        bool space = false;
    };

    std::vector<Part> parts_;
    std::vector<Table> tables_;
};
