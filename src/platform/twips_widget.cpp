#include "platform/twips_widget.h"

#include <QComboBox>
#include <QVariant>
#include <QWidget>

#include "platform/twips.h"

namespace twips {

namespace {

const char* const GeometryProperty = "twipsGeometry";

QRect pixelRect(const QRectF& tw)
{
    return QRect(toPixels(tw.left()), toPixels(tw.top()), toPixels(tw.width()),
                 toPixels(tw.height()));
}

QRectF twipsOf(const QRect& px)
{
    return QRectF(fromPixels(px.x()), fromPixels(px.y()), fromPixels(px.width()),
                  fromPixels(px.height()));
}

void apply(QWidget* w, const QRectF& tw)
{
    // A negative size is not a place; the widget stays where it was, as the layout rules
    // expect of a size that a small window pushes below zero.
    if (tw.width() < 0 || tw.height() < 0)
        return;
    w->setProperty(GeometryProperty, tw);
    w->setGeometry(pixelRect(tw));
}

}  // namespace

QRectF geometry(const QWidget* w)
{
    const QVariant stored = w->property(GeometryProperty);
    if (stored.isValid()) {
        const QRectF tw = stored.toRectF();
        // Kept only while the widget still stands where those twips put it; once it was
        // moved or sized in pixels the pixels tell the truth.
        if (pixelRect(tw) == w->geometry())
            return tw;
    }
    return twipsOf(w->geometry());
}

void setGeometry(QWidget* w, double left, double top, double width, double height)
{
    apply(w, QRectF(left, top, width, height));
}

void setLeft(QWidget* w, double left)
{
    QRectF tw = geometry(w);
    tw.moveLeft(left);
    apply(w, tw);
}

void setTop(QWidget* w, double top)
{
    QRectF tw = geometry(w);
    tw.moveTop(top);
    apply(w, tw);
}

void setWidth(QWidget* w, double width)
{
    QRectF tw = geometry(w);
    tw.setWidth(width);
    apply(w, tw);
}

void setHeight(QWidget* w, double height)
{
    QRectF tw = geometry(w);
    tw.setHeight(height);
    apply(w, tw);
}

void move(QWidget* w, double left, double top)
{
    QRectF tw = geometry(w);
    tw.moveTo(left, top);
    apply(w, tw);
}

void resize(QWidget* w, double width, double height)
{
    QRectF tw = geometry(w);
    tw.setSize(QSizeF(width, height));
    apply(w, tw);
}

void fitToContents(QWidget* w)
{
    const QRectF before = geometry(w);
    QRectF after = before;
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        // A drop-down list keeps its width; only its height follows the font.
        combo->resize(combo->width(), combo->sizeHint().height());
    } else {
        w->adjustSize();
        after.setWidth(fromPixels(w->width()));
    }
    after.setHeight(fromPixels(w->height()));
    w->setProperty(GeometryProperty, after);
}

}  // namespace twips
