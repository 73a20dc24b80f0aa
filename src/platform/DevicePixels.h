#pragma once
// How the toolkit's points (logical units) and the screen's device pixels meet on a scaled
// desktop, for code that works in device pixels (grabs, thumbnails drawn by the X server).
#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QtMath>

namespace vimbra {

// A size in points as the toolkit makes the native window: times the scale, rounded.
inline QSize DevicePixelSize(const QSize& points, qreal scale) {
    return QSize(qRound(points.width() * scale), qRound(points.height() * scale));
}

// The device pixel under a position in points. The toolkit gives a pixel's position divided by
// the scale; multiplied back it may fall a hair short of the pixel it came from.
inline QPoint DevicePixelAt(QPointF point, qreal scale) {
    constexpr qreal kSlack = 1e-6;
    return QPoint(qFloor(point.x() * scale + kSlack), qFloor(point.y() * scale + kSlack));
}

} // namespace vimbra
