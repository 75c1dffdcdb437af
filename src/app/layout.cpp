/*
 * Computes, in twips only, where the window's size-dependent controls go. startGeometry centres a
 * window of 85% by 80% of the screen. layoutPass places the button row, the record list and the
 * search box to the right of the fixed left column, and shares the spare width among grid columns.
 */
#include "app/layout.h"

#include "platform/twips.h"

StartGeometry startGeometry(int screenWidthPx, int screenHeightPx)
{
    const double screenW = twips::fromPixels(screenWidthPx);
    const double screenH = twips::fromPixels(screenHeightPx);
    StartGeometry g{};
    g.width = 0.85 * screenW;
    g.height = 0.8 * screenH;
    g.left = screenW / 2 - g.width / 2;
    g.top = screenH / 2 - g.height / 2;
    return g;
}

LayoutResult layoutPass(const LayoutInput& in)
{
    LayoutResult r;
    const double m = in.margin;

    const double cmdLeft = in.leftColumnLeft + in.leftColumnWidth + m;
    // For example, with a window 20000 wide and the defaults: 20000 − (3580 + 540 + 60) = 15820,
    // with the left edge at 3760. The record columns get 0.55 and 0.45 of 11020, and billing
    // column 5 gets 15820 − 9850 = 5970.
    const double cmdWidth = in.windowWidth - (in.leftColumnLeft + in.leftColumnWidth + 3 * m + 60);
    r.command0 = QRectF(cmdLeft, m, cmdWidth, 500);

    const double gridTop = r.command0.top() + r.command0.height();
    const double gridHeight = in.windowHeight - (gridTop + 4 * m);
    r.recordListWidthValid = cmdWidth >= 0;
    r.recordListHeightValid = gridHeight >= 0;
    r.recordList = QRectF(cmdLeft, gridTop, cmdWidth, gridHeight);

    const double free = cmdWidth - (3 * in.recordButtonColumnWidth + GridSlack);
    r.recordColumn0 = 0.55 * free;
    r.recordColumn1 = 0.45 * free;

    r.command1 = QRectF(r.recordList.left(), r.command0.top(), 0.7 * cmdWidth, 500);
    r.command2 =
        QRectF(r.command1.left() + r.command1.width(), r.command1.top(), 0.3 * cmdWidth, 500);

    const double column5 = cmdWidth - (in.billingFixedColumnsWidth + GridSlack);
    if (column5 >= 0)
        r.billingColumn5 = column5;

    r.searchBox = QRectF(r.recordList.left(), r.recordList.top(), r.recordColumn0, 260);
    return r;
}
