/*
 * Shows a job's pages in a scrollable dialog and sends them to a printer or a PDF file. The dialog
 * asks the job to lay its pages out on the printer, then hands them to PageView. The view works
 * out each page's place from the zoom, the screen's resolution and the scroll bars, and paints
 * only the pages in view. While the pages are not all counted, a timer counts a few more whenever
 * the event loop is idle, and pagesCounted widens the scroll range and the page box. Going to a
 * page, zoom and the page box all go through the view's scroll position, and scrolling reports
 * back through moved.
 */
#include "platform/print_preview.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <list>

#include "platform/print_pages.h"
#include "platform/progress_box.h"
#include "platform/qt_dialogs.h"

// The pages one under the other on a grey ground. Only the pages in view are painted, each
// into an image at the printer's resolution scaled to the screen, and the last few painted are
// kept for scrolling back and forth; the rest are never painted at all.
class PageView final : public QAbstractScrollArea {
public:
    PageView(const PrintPages& pages, const QPrinter& printer, QWidget* parent)
        : QAbstractScrollArea(parent), pages_(pages)
    {
        paper_ = printer.paperRect(QPrinter::DevicePixel);
        printable_ = printer.pageRect(QPrinter::DevicePixel);
        resolution_ = printer.resolution();
        setFocusPolicy(Qt::StrongFocus);
        viewport()->setAutoFillBackground(false);
        verticalScrollBar()->setSingleStep(40);
        horizontalScrollBar()->setSingleStep(40);
    }

    // Goes up by one for every page painted into an image; read by pagesPainted.
    int painted = 0;

    double zoom() const { return zoom_; }
    void setZoom(double zoom)
    {
        // Clamped to between a tenth and five; a zoom within 1e-6 of the current one changes
        // nothing and keeps the images.
        const double ratio = std::clamp(zoom, 0.1, 5.0);
        if (std::abs(ratio - zoom_) < 1e-6)
            return;
        // The top page is taken at the old zoom, and the scroll bars get their new range before
        // scrolling back to it, since a value beyond the old range would be cut short.
        const int page = topPage();
        zoom_ = ratio;
        // The kept images have the old zoom's size.
        kept_.clear();
        layoutScrollBars();
        scrollToPage(page);
        viewport()->update();
    }
    // The zoom at which a page fills the view's width.
    double widthZoom() const
    {
        // The paper's width in inches times the screen's dots per inch. For example, 9921 device
        // pixels at 1200 dpi is about 8.27 inches, or 794 pixels at 96 dpi, so a viewport 818 wide
        // gives (818 - 24) / 794 = 1.0.
        const double paperWidth = paper_.width() / resolution_ * screenDpi();
        return std::max(0.1, (viewport()->width() - 2.0 * Gap) / paperWidth);
    }

    int topPage() const
    {
        const int step = pageSize().height() + Gap;
        // A third of a step rounds up. With a step of 1000, a scroll value of 667 gives page 1 and
        // 666 gives page 0, so a page counts as on top once its top is within about a third of a
        // step below the view's top. With no pages the result is clamped to 0.
        return std::clamp((verticalScrollBar()->value() + step / 3) / step, 0,
                          std::max(0, pages_.count() - 1));
    }
    void scrollToPage(int index)
    {
        // Puts the gap above the page at the view's top; the scroll bar clamps a value beyond its
        // range, as for the last pages.
        verticalScrollBar()->setValue(index * (pageSize().height() + Gap));
    }

    // Called on every scroll, so the page box can follow.
    std::function<void()> moved;

    // More pages were counted.
    void pagesChanged()
    {
        layoutScrollBars();
        viewport()->update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), QColor(128, 128, 128));
        const QSize size = pageSize();
        const int step = size.height() + Gap;
        const int top = verticalScrollBar()->value();
        // Centred, but never nearer the left edge than Gap; the horizontal scroll shifts the page
        // when it is wider than the view.
        const int x = std::max(Gap, (viewport()->width() - size.width()) / 2) -
                      horizontalScrollBar()->value();
        // Starts at the first page whose gap or body may reach the view's top, then walks down
        // until a page begins below the view.
        for (int index = std::max(0, (top - Gap) / step); index < pages_.count(); ++index) {
            const int y = Gap + index * step - top;
            if (y >= viewport()->height())
                break;
            if (y + size.height() <= 0)
                continue;
            // A dark shadow 3 pixels down and to the right, painted first so the page covers all
            // but its edge.
            painter.fillRect(QRect(x + 3, y + 3, size.width(), size.height()), QColor(64, 64, 64));
            // image may paint the page now; this loop asks only for pages in view, so the others
            // are never painted.
            painter.drawImage(QRect(QPoint(x, y), size), image(index));
        }
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractScrollArea::resizeEvent(event);
        // The scroll ranges depend on the viewport's size.
        layoutScrollBars();
    }

    // Nothing is shifted here: paintEvent places each page from the scroll values, so the whole
    // viewport is painted again.
    void scrollContentsBy(int, int) override
    {
        viewport()->update();
        if (moved)
            moved();
    }

private:
    static constexpr int Gap = 12;
    static constexpr size_t Kept = 6;

    double screenDpi() const
    {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // Falls back to 96 when no screen is known.
        return screen ? screen->logicalDotsPerInchX() : 96.0;
    }

    QSize pageSize() const
    {
        // Converts printer pixels to screen pixels. At zoom 1, 96 dpi on screen and 1200 dpi on
        // the printer the scale is 0.08, so paper 9921 pixels wide shows 793 wide; neither side is
        // ever below 1 pixel.
        const double scale = zoom_ * screenDpi() / resolution_;
        return QSize(std::max(1, int(paper_.width() * scale)),
                     std::max(1, int(paper_.height() * scale)));
    }

    void layoutScrollBars()
    {
        const QSize size = pageSize();
        // One gap above each page and one under the last.
        const int height = pages_.count() * (size.height() + Gap) + Gap;
        verticalScrollBar()->setRange(0, std::max(0, height - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        horizontalScrollBar()->setRange(0,
                                        std::max(0, size.width() + 2 * Gap - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
    }

    // The page's image, painted when it is not among those kept.
    const QImage& image(int index)
    {
        // kept_ runs from the most recently used image to the least; a hit is moved to the front.
        for (auto it = kept_.begin(); it != kept_.end(); ++it) {
            if (it->first == index) {
                kept_.splice(kept_.begin(), kept_, it);
                return kept_.front().second;
            }
        }
        const qreal ratio = devicePixelRatioF();
        // The image has the screen's physical pixels, so it stays sharp on a high-density screen.
        const QSize size = pageSize() * ratio;
        QImage image(size, QImage::Format_RGB32);
        // The printer's resolution, so that the fonts come out as large as on paper.
        const int dotsPerMeter = qRound(resolution_ / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                   QPainter::SmoothPixmapTransform);
            // Scales from paper pixels to image pixels, then moves to the printable area's corner,
            // where PrintPages::paint puts its origin.
            painter.scale(size.width() / paper_.width(), size.height() / paper_.height());
            painter.translate(printable_.topLeft() - paper_.topLeft());
            pages_.paint(painter, index);
        }
        // The painter ended at the brace above, before the image is moved into kept_.
        image.setDevicePixelRatio(ratio);
        ++painted;
        kept_.emplace_front(index, std::move(image));
        // With more than Kept images, the least recently used one goes.
        if (kept_.size() > Kept)
            kept_.pop_back();
        // The reference lasts until kept_ changes again; paintEvent draws it at once.
        return kept_.front().second;
    }

    const PrintPages& pages_;
    QRectF paper_, printable_;
    double resolution_ = 1200;
    double zoom_ = 1.0;
    std::list<std::pair<int, QImage>> kept_;
};

PrintPreview::PrintPreview(const PrintJob& job, QPrinter& printer, QWidget* parent)
    : QDialog(parent), job_(job), printer_(printer)
{
    setObjectName(QStringLiteral("PrintPreview"));
    setWindowTitle(job.title);
    // Laid out before the page box and the view, which both read the count.
    pages_ = job_.layOut(printer_);

    auto* bar = new QHBoxLayout;
    // A button whose caption is a sign is named for a screen reader and its tip.
    const auto button = [this, bar](const QString& text, const QString& name,
                                    const QString& spoken = {}) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        if (!spoken.isEmpty()) {
            b->setAccessibleName(spoken);
            b->setToolTip(spoken);
        }
        // Not made default on focus, so pressing Enter in the page box presses no button.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    QPushButton* print = button(QStringLiteral("Print..."), QStringLiteral("print"));
    QPushButton* pdf = button(QStringLiteral("PDF..."), QStringLiteral("pdf"));
    bar->addSpacing(16);
    QPushButton* previous = button(QStringLiteral("<"), QStringLiteral("previousPage"),
                                     QStringLiteral("Previous page"));
    page_ = new QSpinBox(this);
    page_->setObjectName(QStringLiteral("page"));
    page_->setAccessibleName(QStringLiteral("Page"));
    // At least 1, so an empty job still gives a valid range.
    page_->setRange(1, std::max(1, pages_->count()));
    bar->addWidget(page_);
    of_ = new QLabel(this);
    bar->addWidget(of_);
    QPushButton* next = button(QStringLiteral(">"), QStringLiteral("nextPage"),
                                 QStringLiteral("Next page"));
    bar->addSpacing(16);
    QPushButton* smaller = button(QStringLiteral("-"), QStringLiteral("zoomOut"),
                                    QStringLiteral("Zoom out"));
    QPushButton* larger = button(QStringLiteral("+"), QStringLiteral("zoomIn"),
                                   QStringLiteral("Zoom in"));
    QPushButton* width = button(QStringLiteral("Fit Width"), QStringLiteral("fitWidth"));
    bar->addStretch();
    QPushButton* close = button(QStringLiteral("Close"), QStringLiteral("close"));

    view_ = new PageView(*pages_, printer_, this);
    // The count so far, in the label and the page box.
    of_->setText(QStringLiteral("of %1").arg(pages_->count()));
    // Scrolling writes the top page into the page box.
    view_->moved = [this] { showPosition(); };
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(view_, 1);

    connect(print, &QPushButton::clicked, this, &PrintPreview::print);
    connect(pdf, &QPushButton::clicked, this, &PrintPreview::savePdf);
    connect(previous, &QPushButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(next, &QPushButton::clicked, this, [this] { showPage(currentPage() + 1); });
    // The box counts from 1 and the pages from 0.
    connect(page_, &QSpinBox::editingFinished, this, [this] { showPage(page_->value() - 1); });
    // Each step is a quarter larger, or the inverse: zoom 1 becomes 1.25, then 1.5625.
    connect(smaller, &QPushButton::clicked, this, [this] { setZoom(zoom() / 1.25); });
    connect(larger, &QPushButton::clicked, this, [this] { setZoom(zoom() * 1.25); });
    connect(width, &QPushButton::clicked, this, &PrintPreview::fitWidth);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    const auto key = [this](const QKeySequence& keys, const std::function<void()>& act) {
        connect(new QShortcut(keys, this), &QShortcut::activated, this, act);
    };
    key(QKeySequence::Print, [this] { this->print(); });
    key(QKeySequence::ZoomIn, [this] { setZoom(zoom() * 1.25); });
    key(QKeySequence::ZoomOut, [this] { setZoom(zoom() / 1.25); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Home), [this] { showPage(0); });
    key(QKeySequence(Qt::CTRL | Qt::Key_End), [this] { showPage(pageCount() - 1); });

    // Most of the screen's height, a page wide.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // At most 900 pixels wide and nine tenths of the screen's free height; 1024 by 768 when no
    // screen is known.
    resize(std::min(room.width(), 900), room.height() * 9 / 10);
    view_->setFocus();

    // The rest of a long report's pages are counted while the preview waits for the cashier.
    if (!pages_->counted()) {
        counting_ = new QTimer(this);
        // An interval of 0 fires whenever the event loop is idle; each tick counts for about 15
        // ms, so input and painting go on between ticks.
        counting_->setInterval(0);
        connect(counting_, &QTimer::timeout, this, [this] {
            pages_->countMore(15);
            pagesCounted();
        });
        counting_->start();
    }
}

void PrintPreview::pagesCounted()
{
    // counting_ exists only when counting was still needed when the preview opened.
    if (pages_->counted() && counting_)
        counting_->stop();
    page_->setRange(1, std::max(1, pageCount()));
    // Trailing dots show while more pages may follow.
    of_->setText(pages_->counted() ? QStringLiteral("of %1").arg(pageCount())
                                   : QStringLiteral("of %1...").arg(pageCount()));
    view_->pagesChanged();
}

void PrintPreview::countAll()
{
    if (pages_->counted())
        return;
    // No time limit, so every page is counted before this returns.
    pages_->countMore(std::numeric_limits<int>::max());
    pagesCounted();
}

PrintPreview::~PrintPreview() = default;

void PrintPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The page as wide as the view once the view has its size, no larger than half again its
    // size on paper.
    if (!fitted_) {
        fitted_ = true;
        setZoom(std::min(1.5, view_->widthZoom()));
    }
}

int PrintPreview::pageCount() const
{
    return pages_->count();
}

int PrintPreview::currentPage() const
{
    return view_->topPage();
}

void PrintPreview::showPage(int index)
{
    // A page not counted yet: the pages up to it are counted first.
    if (index >= pageCount() && !pages_->counted()) {
        // Counts 50 ms at a time until the page exists or no pages remain; the body is empty
        // because countMore does the work. A page past the last is counted to the end and then
        // clamped to the last page.
        while (index >= pageCount() && !pages_->countMore(50)) {
        }
        pagesCounted();
    }
    view_->scrollToPage(std::clamp(index, 0, std::max(0, pageCount() - 1)));
    showPosition();
}

int PrintPreview::pagesPainted() const
{
    return view_->painted;
}

double PrintPreview::zoom() const
{
    return view_->zoom();
}

void PrintPreview::setZoom(double zoom)
{
    view_->setZoom(zoom);
}

void PrintPreview::fitWidth()
{
    setZoom(view_->widthZoom());
}

void PrintPreview::showPosition()
{
    // The box follows the scroll with its signals blocked, so nothing connected to it hears the
    // change.
    const QSignalBlocker quiet(page_);
    page_->setValue(currentPage() + 1);
}

void PrintPreview::print()
{
    // The dialog works on the preview's own printer, so the choices made there are the ones the
    // job prints with.
    QPrintDialog dialog(&printer_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    bool whole = false;
    {
        ProgressBox pages(QStringLiteral("Printing the pages..."), this);
        // whole is false when the progress box is cancelled; the box closes at the brace, before
        // the dialog is accepted.
        whole = job_.printOn(printer_, [&pages](int done, int total) {
            return pages.tell(done, total);
        });
    }
    // A print cancelled part of the way leaves the preview open, to print again.
    if (whole)
        accept();
}

void PrintPreview::savePdf()
{
    QtDialogs dialogs(this);
    // The title is a file's name here, not a folder's path.
    QString name = job_.title;
    // Both kinds of slash become dashes.
    name.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    const QString path = dialogs.chooseSaveFile(QStringLiteral("Save as PDF"),
                                                name + QStringLiteral(".pdf"),
                                                QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    {
        ProgressBox pages(QStringLiteral("Writing the pages..."), this);
        error = printToPdf(job_, path,
                           [&pages](int done, int total) { return pages.tell(done, total); });
        // When cancelled, no warning is shown, even if an error came back.
        if (pages.cancelled())
            return;
    }
    // The progress box is gone before any warning shows.
    if (!error.isEmpty())
        dialogs.warn(error);
}
