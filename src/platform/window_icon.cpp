#include "platform/window_icon.h"

#include <QPainter>

#include "platform/look.h"

QImage drawWindowIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal unit = size / 16.0;
    // A sheet of paper with three lines of figures and a red due mark in its corner.
    painter.setPen(QPen(look::Black, unit));
    painter.setBrush(look::White);
    painter.drawRect(QRectF(2.5 * unit, 1.5 * unit, 10 * unit, 13 * unit));
    for (int line = 0; line < 3; ++line)
        painter.drawLine(QPointF(4.5 * unit, (5 + 2.5 * line) * unit),
                         QPointF(10.5 * unit, (5 + 2.5 * line) * unit));
    painter.setPen(Qt::NoPen);
    painter.setBrush(look::Red);
    painter.drawEllipse(QPointF(12 * unit, 12 * unit), 3.5 * unit, 3.5 * unit);
    painter.end();
    return image;
}
