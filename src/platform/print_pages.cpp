/*
 * Copies a rich-text document and lays the copy out once, as one tall strip. The copy is laid out
 * either on its own page size, then drawn stretched over the printer's page, or on the printer's
 * printable area with 2 cm margins and a number at each page's foot. count reads that layout, and
 * paint draws one page-high slice of it for each page.
 */
#include "platform/print_pages.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>
#include <climits>

namespace {

class DocumentPages final : public PrintPages {
public:
    DocumentPages(const QTextDocument& source, QPrinter& printer)
    {
        const QSizeF own = source.pageSize();
        // An invalid or empty size, or one INT_MAX high, counts as no page of the document's own.
        ownPage_ = own.isValid() && !own.isNull() && own.height() != INT_MAX;
        const QMarginsF margins = printer.pageLayout().margins(QPageLayout::Millimeter);
        // A page without margins of its own gets the narrow ones a printer needs at its edge.
        if (!ownPage_ && margins.isNull())
            printer.setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
        document_.reset(source.clone());
        const QSizeF printable(printer.width(), printer.height());
        if (ownPage_) {
            // Laid out as it was, on its own paper at the screen's resolution; drawn scaled to
            // the printer's page.
            (void)document_->documentLayout();
            document_->setPageSize(own);
            page_ = own;
            // Each axis is scaled apart: own paper of 300 by 600 on a printable area of 3000 by
            // 9000 scales 10 across and 15 down.
            scale_ = QSizeF(printable.width() / own.width(), printable.height() / own.height());
            return;
        }
        QAbstractTextDocumentLayout* layout = document_->documentLayout();
        // Measured with the printer's fonts, so the lines break as they will print.
        layout->setPaintDevice(&printer);
        // 2 cm on every side, given at the screen's resolution as a document's margins are, and
        // scaled by the layout to the printer's.
        const double screenDpi = 96.0;
        const int margin = int((2 / 2.54) * screenDpi);
        QTextFrameFormat frame = document_->rootFrame()->frameFormat();
        frame.setLeftMargin(margin);
        frame.setRightMargin(margin);
        frame.setTopMargin(margin);
        frame.setBottomMargin(margin);
        document_->rootFrame()->setFrameFormat(frame);
        document_->setPageSize(printable);
        page_ = printable;
        scale_ = QSizeF(1, 1);
        const double toDevice = printer.logicalDpiY() / screenDpi;
        const QFontMetricsF metrics(document_->defaultFont(), &printer);
        numberFont_ = document_->defaultFont();
        // At 1200 dpi the 75-pixel margin is 75 * 1200 / 96 = 937.5 device pixels in from the
        // printable area's right edge.
        numberRight_ = printable.width() - margin * printer.logicalDpiX() / screenDpi;
        // One ascent plus 5 points (72 to the inch) below where the bottom margin begins, so the
        // number sits in that margin.
        numberBaseline_ = printable.height() - margin * toDevice + metrics.ascent() +
                          5.0 * printer.logicalDpiY() / 72.0;
        numbered_ = true;
    }

    int count() const override { return document_->pageCount(); }

    void paint(QPainter& painter, int index) const override
    {
        painter.save();
        painter.scale(scale_.width(), scale_.height());
        // Page index's slice of the tall layout: page 1's slice runs from one page height to two.
        const QRectF view(0, index * page_.height(), page_.width(), page_.height());
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        // Black on the paper, whatever the desktop's colours.
        context.palette.setColor(QPalette::Text, Qt::black);
        document_->documentLayout()->draw(&painter, context);
        if (numbered_) {
            painter.setClipping(false);
            painter.setFont(numberFont_);
            painter.setPen(Qt::black);
            const QString number = QString::number(index + 1);
            const double width = QFontMetricsF(numberFont_, painter.device()).horizontalAdvance(number);
            // The baseline is measured within a page, so view.top() is added back against the
            // translation above.
            painter.drawText(QPointF(numberRight_ - width, numberBaseline_ + view.top()), number);
        }
        painter.restore();
    }

private:
    std::unique_ptr<QTextDocument> document_;
    bool ownPage_ = false;
    QSizeF page_;
    QSizeF scale_;
    bool numbered_ = false;
    QFont numberFont_;
    double numberRight_ = 0;
    double numberBaseline_ = 0;
};

}  // namespace

std::unique_ptr<PrintPages> documentPages(const QTextDocument& document, QPrinter& printer)
{
    return std::make_unique<DocumentPages>(document, printer);
}
