#pragma once

#include <QDialog>
#include <memory>

#include "platform/dialogs.h"

class PageView;
class PrintPages;
class QLabel;
class QPrinter;
class QSpinBox;
class QTimer;

// The print preview: the job's pages on the printer's paper, one under the other, each painted
// only when it comes into view (a whole school's list runs to thousands of pages, and the first
// shows at once). A long list's first pages are counted before it opens and the rest while it
// waits, without painting them. Zoom, going from page to
// page, Print and PDF; Esc closes it. Printing and the PDF write every page, with their progress
// and a Cancel.
class PrintPreview : public QDialog {
    Q_OBJECT
public:
    // The printer carries the job's paper and is the one printed on; it must outlast the preview.
    PrintPreview(const PrintJob& job, QPrinter& printer, QWidget* parent = nullptr);
    ~PrintPreview() override;

    // The pages counted so far; a long report's are counted while the preview is open.
    int pageCount() const;
    // Counts the pages not yet counted, at once.
    void countAll();
    // The page at the top of the view, from 0.
    int currentPage() const;
    void showPage(int index);
    // How many times a page was painted since the preview opened (a page painted again after it
    // left the few kept counts again).
    int pagesPainted() const;

    // The page's width on the screen as a share of its width on paper.
    double zoom() const;
    void setZoom(double zoom);
    void fitWidth();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void print();
    void savePdf();
    void showPosition();
    void pagesCounted();

    PrintJob job_;
    QPrinter& printer_;
    std::unique_ptr<PrintPages> pages_;
    PageView* view_ = nullptr;
    QSpinBox* page_ = nullptr;
    QLabel* of_ = nullptr;
    QTimer* counting_ = nullptr;
    bool fitted_ = false;
};
