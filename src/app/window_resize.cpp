#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "app/form1.h"
#include "app/layout.h"
#include "platform/data_grid.h"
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

void Form1::Form_Resize()
{
    if (isMinimized() || !DBGrid1 || !Frame3 || Option1.isEmpty())
        return;
    const DepthCount depth;

    // The window may not become smaller than at start-up; one side is restored per pass, and
    // the resize event of that change runs the nested pass that restores the other. A size the
    // window system leaves as it was raises no event, and this pass lays out what there is.
    QSizeF outer = outerSize(this);
    if (resizeDepth <= RestoringDepth) {
        if (outer.width() < StartWidth)
            setOuterSize(this, StartWidth, outer.height());
        else if (outer.height() < StartHeight)
            setOuterSize(this, outer.width(), StartHeight);
    }
    outer = outerSize(this);

    // The grids stand beside the left column, whatever place the billing creator was given
    // over the record list.
    LayoutInput in;
    in.windowWidth = outer.width();
    in.windowHeight = outer.height();
    in.margin = Margin;
    in.leftColumnLeft = Margin;
    in.leftColumnWidth = twips::width(Option1[0]);
    double fixedBilling = 0;
    for (int c = 0; c < DBGrid2->columnCount(); ++c)
        if (c != 5)
            fixedBilling += DBGrid2->columnWidth(c);
    in.billingFixedColumnsWidth = fixedBilling;
    const LayoutResult r = layoutPass(in);

    const auto place = [](QWidget* w, const QRectF& rect, bool widthValid, bool heightValid) {
        const QRectF now = twips::geometry(w);
        twips::setGeometry(w, rect.left(), rect.top(), widthValid ? rect.width() : now.width(),
                           heightValid ? rect.height() : now.height());
    };
    place(Command1[0], r.command0, r.command0.width() >= 0, true);
    place(DBGrid1, r.recordList, r.recordListWidthValid, r.recordListHeightValid);
    for (int c = 2; c <= 4; ++c)
        DBGrid1->setColumnWidth(c, in.recordButtonColumnWidth);
    if (r.recordColumn0 >= 0) {
        DBGrid1->setColumnWidth(0, r.recordColumn0);
        DBGrid1->setColumnWidth(1, r.recordColumn1);
    }
    DBGrid1->setRowHeight(720);
    if (Command1.size() > 1) {
        place(Command1[1], r.command1, r.command1.width() >= 0, true);
        place(Command1[2], r.command2, r.command2.width() >= 0, true);
    }
    twips::setGeometry(DBGrid2, twips::left(DBGrid1), twips::top(DBGrid1), twips::width(DBGrid1),
                       twips::height(DBGrid1));
    if (r.billingColumn5)
        DBGrid2->setColumnWidth(5, *r.billingColumn5);
    if (Text3) {
        place(Text3, r.searchBox, r.searchBox.width() >= 0, true);
        Text3->raise();
        DBGrid1->setCaptionInset(twips::width(Text3));
        DBGrid2->setCaptionInset(twips::width(Text3));
    }
}
