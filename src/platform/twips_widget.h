#pragma once

#include <QRectF>

class QWidget;

// A widget's place in twips. The exact twips figures are kept beside the widget, because
// 15 twips to the pixel would lose them on the way back from the pixel geometry.
namespace twips {

void setGeometry(QWidget* w, double left, double top, double width, double height);
void setLeft(QWidget* w, double left);
void setTop(QWidget* w, double top);
void setWidth(QWidget* w, double width);
void setHeight(QWidget* w, double height);
void move(QWidget* w, double left, double top);
void resize(QWidget* w, double width, double height);

// The geometry last set in twips, or the pixel geometry in twips when none was set.
QRectF geometry(const QWidget* w);
inline double left(const QWidget* w)
{
    return geometry(w).left();
}
inline double top(const QWidget* w)
{
    return geometry(w).top();
}
inline double width(const QWidget* w)
{
    return geometry(w).width();
}
inline double height(const QWidget* w)
{
    return geometry(w).height();
}
inline double bottom(const QWidget* w)
{
    return top(w) + height(w);
}

// Sizes a label to its caption, or a drop-down list to its font, and records the result.
void fitToContents(QWidget* w);

}  // namespace twips
