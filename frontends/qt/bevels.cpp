/*
 * Draws each bevel as one-device-pixel frames stacked inward from the outermost device pixels the
 * widget wholly covers, mapping every device rectangle back through the inverted device transform.
 * Optionally clears a ring first.
 */
#include "frontends/qt/bevels.h"

#include <QPainter>
#include <QRegion>
#include <QtMath>

#include <algorithm>

namespace wenlo {

void DrawBevels(QWidget* widget, std::initializer_list<Bevel> bevels, const QColor& fill) {
    QPainter painter(widget);
    const QTransform toDevice = painter.deviceTransform();
    const QTransform toLogical = toDevice.inverted();
    const QRectF device = toDevice.mapRect(QRectF(widget->rect()));
    // Rounds inward, with 0.01 of slack against rounding noise, so that only whole device pixels
    // are used: at 1.25 a left edge of 12.5 gives pixel 13 and a right edge of 112.5 gives 111; at
    // 1.0 a rect from 0 to 100 gives pixels 0 to 99.
    QRect r(QPoint(qCeil(device.left() - 0.01), qCeil(device.top() - 0.01)),
            QPoint(qFloor(device.right() + 0.01) - 1, qFloor(device.bottom() + 0.01) - 1));
    // Fills whole device pixels, given in device coordinates.
    auto fillDevice = [&](const QRect& pixels, const QColor& colour) {
        painter.fillRect(toLogical.mapRect(QRectF(pixels)), colour);
    };
    // Device pixels per bevel: 1 at 1.25 or 1.5, 2 at 2.0 (1.99 also rounds to 2 through the
    // slack).
    const int step = std::max(1, qFloor(widget->devicePixelRatioF() + 0.01));
    if (fill.isValid()) {
        // The band the style's frame took, cleared first.
        const int band = qCeil(static_cast<qreal>(bevels.size()) * widget->devicePixelRatioF());
        // The ring is the band along the outer edge, one band per bevel scaled and rounded up: two
        // bevels at 1.25 clear 3 device pixels.
        QRegion ring(r);
        ring -= r.adjusted(band, band, -band, -band);
        for (const QRect& part : ring)
            fillDevice(part, fill);
    }
    for (const Bevel& b : bevels) {
        // Stops once the rect is one pixel wide or high. The top and left lines stop one pixel
        // short so that the bottom and right lines own the far corners.
        for (int i = 0; i < step && r.width() > 1 && r.height() > 1; ++i) {
            fillDevice(QRect(r.left(), r.top(), r.width() - 1, 1), b.topLeft);
            fillDevice(QRect(r.left(), r.top(), 1, r.height() - 1), b.topLeft);
            fillDevice(QRect(r.left(), r.bottom(), r.width(), 1), b.bottomRight);
            fillDevice(QRect(r.right(), r.top(), 1, r.height()), b.bottomRight);
            r.adjust(1, 1, -1, -1);
        }
    }
}

} // namespace wenlo
