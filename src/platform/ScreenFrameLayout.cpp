#include "platform/ScreenFrameLayout.h"

#include "platform/DevicePixels.h"

#include <QtMath>

#include <cmath>

namespace vimbra {

namespace {

// Within a pixel of each other, as rounding of a fractional scale leaves them.
bool Near(int a, qreal b) {
    return std::abs(a - b) <= 1.0;
}

bool SizeMatches(QSize frame, QSize box) {
    return Near(frame.width(), box.width()) && Near(frame.height(), box.height());
}

QRect Scaled(const QRect& r, QPoint origin, qreal sx, qreal sy) {
    const qreal left = (r.x() - origin.x()) * sx;
    const qreal top = (r.y() - origin.y()) * sy;
    const qreal right = (r.x() + r.width() - origin.x()) * sx;
    const qreal bottom = (r.y() + r.height() - origin.y()) * sy;
    const int l = qRound(left);
    const int t = qRound(top);
    return QRect(l, t, qRound(right) - l, qRound(bottom) - t);
}

QList<QRect> Clipped(QList<QRect> places, QSize frame) {
    const QRect all(QPoint(0, 0), frame);
    for (QRect& r : places)
        r = r.intersected(all);
    return places;
}

} // namespace

QRect BoundingRect(const QList<QRect>& rects) {
    QRect box;
    for (const QRect& r : rects)
        box = box.united(r);
    return box;
}

QList<QRect> DevicePlaces(const QList<LogicalScreen>& screens) {
    QList<QRect> places;
    for (const LogicalScreen& s : screens)
        places << QRect(s.geometry.topLeft(), DevicePixelSize(s.geometry.size(), s.pixelsPerPoint));
    const QPoint origin = BoundingRect(places).topLeft();
    for (QRect& r : places)
        r.translate(-origin);
    return places;
}

QList<QRect> FramePlaces(const QList<LogicalScreen>& screens, QSize frameSize) {
    if (screens.isEmpty() || frameSize.isEmpty())
        return {};
    if (screens.size() == 1)
        return {QRect(QPoint(0, 0), frameSize)};

    // Each screen at its logical place with its own pixels.
    const QList<QRect> device = DevicePlaces(screens);
    if (SizeMatches(frameSize, BoundingRect(device).size()))
        return Clipped(device, frameSize);

    QList<QRect> logical;
    for (const LogicalScreen& s : screens)
        logical << s.geometry;
    const QRect box = BoundingRect(logical);
    // The logical layout drawn at one scale for every screen.
    const qreal scale = qreal(frameSize.width()) / box.width();
    if (Near(frameSize.height(), box.height() * scale)) {
        QList<QRect> places;
        for (const QRect& r : logical)
            places << Scaled(r, box.topLeft(), scale, scale);
        return Clipped(places, frameSize);
    }
    // Something else: stretched to fit.
    QList<QRect> places;
    const qreal sy = qreal(frameSize.height()) / box.height();
    for (const QRect& r : logical)
        places << Scaled(r, box.topLeft(), scale, sy);
    return Clipped(places, frameSize);
}

} // namespace vimbra
