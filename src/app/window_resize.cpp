#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/layout.h"
#include "app/main_window.h"
#include "billing/billing_grid.h"
#include "browse/record_list.h"
#include "browse/search_box.h"
#include "browse/view_options.h"
#include "platform/data_grid.h"
#include "platform/look.h"
#include "platform/twips.h"
#include "platform/twips_widget.h"

namespace {

// The window's outer size in twips, frame and title bar included.
QSizeF outerSize(const QWidget* window)
{
    const QSize frame = window->frameGeometry().size();
    return {twips::fromPixels(frame.width()), twips::fromPixels(frame.height())};
}

void setOuterSize(QWidget* window, double width, double height)
{
    const QSize frameExtra = window->frameGeometry().size() - window->geometry().size();
    window->resize(twips::toPixels(width) - frameExtra.width(),
                   twips::toPixels(height) - frameExtra.height());
}

// Passes of the layout running now, the outermost included.
int resizeDepth = 0;

// A pass restores the smallest size and the pass that this raises restores the other side; a
// pass nested deeper only lays out, whatever the window system made of the sizes asked for.
constexpr int RestoringDepth = 2;

struct DepthCount {
    DepthCount() { ++resizeDepth; }
    ~DepthCount() { --resizeDepth; }
    DepthCount(const DepthCount&) = delete;
    DepthCount& operator=(const DepthCount&) = delete;
};

}  // namespace

void MainWindow::Form_Resize()
{
    if (isMinimized() || !searchBox_)
        return;  // minimised, or not built yet
    const DepthCount depth;

    // The window may not become smaller than at start-up; one side is restored per pass, and
    // the resize event of that change runs the nested pass that restores the other. A size the
    // window system leaves as it was raises no event, and this pass lays out what there is.
    QSizeF outer = outerSize(this);
    if (resizeDepth <= RestoringDepth) {
        if (outer.width() < startSize_.width())
            setOuterSize(this, startSize_.width(), outer.height());
        else if (outer.height() < startSize_.height())
            setOuterSize(this, outer.width(), startSize_.height());
    }
    outer = outerSize(this);

    // The grids stand beside the left column, whatever place the billing creator was given
    // over the record list.
    DataGrid* records = recordList_->grid();
    DataGrid* bills = billingGrid_->grid();
    QLineEdit* search = searchBox_->box();
    LayoutInput in;
    in.windowWidth = outer.width();
    in.windowHeight = outer.height();
    in.margin = look::Margin;
    in.leftColumnLeft = look::Margin;
    in.leftColumnWidth = twips::width(viewOptions_->option(ViewOptions::Students));
    double fixedBilling = 0;
    for (int c = 0; c < bills->columnCount(); ++c)
        if (c != BillingGrid::ReminderColumn)
            fixedBilling += bills->columnWidth(c);
    in.billingFixedColumnsWidth = fixedBilling;
    const LayoutResult r = layoutPass(in);

    const auto place = [](QWidget* w, const QRectF& rect, bool widthValid, bool heightValid) {
        const QRectF now = twips::geometry(w);
        twips::setGeometry(w, rect.left(), rect.top(), widthValid ? rect.width() : now.width(),
                           heightValid ? rect.height() : now.height());
    };
    place(addStudentButton_, r.command0, r.command0.width() >= 0, true);
    place(records, r.recordList, r.recordListWidthValid, r.recordListHeightValid);
    for (int c = 2; c <= 4; ++c)
        records->setColumnWidth(c, in.recordButtonColumnWidth);
    if (r.recordColumn0 >= 0) {
        records->setColumnWidth(0, r.recordColumn0);
        records->setColumnWidth(1, r.recordColumn1);
    }
    records->setRowHeight(720);
    place(billingGrid_->addDueDateButton(), r.command1, r.command1.width() >= 0, true);
    place(billingGrid_->hideButton(), r.command2, r.command2.width() >= 0, true);
    twips::setGeometry(bills, twips::left(records), twips::top(records), twips::width(records),
                       twips::height(records));
    if (r.billingColumn5)
        bills->setColumnWidth(5, *r.billingColumn5);
    place(search, r.searchBox, r.searchBox.width() >= 0, true);
    search->raise();
    const double searchWidth = twips::width(search);
    records->setCaptionInset(searchWidth);
    bills->setCaptionInset(searchWidth);
    recordList_->setSearchBoxWidth(searchWidth);
}
