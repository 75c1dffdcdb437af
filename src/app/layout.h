#pragma once

#include <QRectF>
#include <optional>

// The window's size-dependent places, in twips, computed without touching a widget.

struct StartGeometry {
    double left, top, width, height;
};
// 85% by 80% of the screen, centred; screen size in pixels.
StartGeometry startGeometry(int screenWidthPx, int screenHeightPx);

struct LayoutInput {
    double windowWidth = 0;   // outer, frame included
    double windowHeight = 0;  // outer, frame included
    double margin = 180;
    double leftColumnLeft = 180;  // the view options, the gender filter and the filter panel
    double leftColumnWidth = 3400;
    double recordButtonColumnWidth = 1500;
    double billingFixedColumnsWidth = 9550;  // billing columns 0-4, 6 and 7
};

struct LayoutResult {
    QRectF command0;    // Command1(0)
    QRectF recordList;  // DBGrid1, and DBGrid2 over it
    QRectF command1;    // Command1(1)
    QRectF command2;    // Command1(2)
    QRectF searchBox;   // Text3
    double recordColumn0 = 0;
    double recordColumn1 = 0;
    // A computed size that comes out negative is not applied: the control keeps what it had.
    bool recordListHeightValid = true;
    bool recordListWidthValid = true;
    std::optional<double> billingColumn5;
};

// Spare width beside the columns of both grids.
inline constexpr double GridSlack = 300;

LayoutResult layoutPass(const LayoutInput& in);
