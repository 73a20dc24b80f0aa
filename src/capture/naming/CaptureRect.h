#pragma once
#include "platform/DevicePixels.h"

#include <QPointF>
#include <QRect>
#include <QtMath>

#include <vector>

namespace vimbra {

// The part of the screen a full-screen capture takes, in device pixels: the primary monitor, at
// its own place, when only that is used, else the whole desktop (the box around every monitor).
inline QRect CaptureRectangle(const QRect& virtualDesktop, const QRect& primaryMonitor,
                              bool primaryOnly) {
    return primaryOnly ? primaryMonitor : virtualDesktop;
}

// A monitor as the toolkit places it. On a scaled desktop the toolkit counts in points: each
// monitor keeps its top-left corner where its device pixels put it, and distances from there
// shrink by its scale (device pixels per point). Points of different monitors therefore do not
// line up; a place is converted with the monitor it lies on.
struct MonitorPlace {
    QRect points;
    qreal scale = 1;
};

// The monitor's rectangle in device pixels.
inline QRect MonitorPixels(const MonitorPlace& m) {
    return QRect(m.points.topLeft(), DevicePixelSize(m.points.size(), m.scale));
}

// A device pixel of the screen in the monitor's points.
inline QPointF PointOfPixel(QPoint pixel, const MonitorPlace& m) {
    const QPointF origin(m.points.topLeft());
    return origin + (QPointF(pixel) - origin) / m.scale;
}

// The fewest points that the toolkit turns into at least `pixels` device pixels (it multiplies
// by the scale and rounds).
inline int PointsCovering(int pixels, qreal scale) {
    int points = qFloor(pixels / scale);
    while (qRound(points * scale) < pixels)
        ++points;
    return points;
}

// Where a window goes, in points, to cover `pixels`, and the monitor (index) whose scale it is
// drawn at; monitor -1 when there are no monitors. At a fractional scale not every device pixel
// starts a whole point: the window then starts up to a pixel before the first one, `offset`
// device pixels up and left of it.
struct WindowPlace {
    QRect points;
    int monitor = -1;
    qreal scale = 1;
    QPoint offset;
};

// The toolkit converts a window's place with the monitor it counts the window on: the one under
// the window's centre, else (when the centre lies on no monitor) the one it was on before if it
// is the only monitor the window overlaps; the origin stays, distances are multiplied by the
// scale and rounded. The place is worked out with each monitor in turn until the toolkit would
// take that same monitor, best one on which the window starts on the very first pixel. The
// window covers every pixel even where the scale does not divide its size, by a pixel more at
// most. The window is to be put on the returned monitor before it is placed.
inline WindowPlace PlaceOverPixels(const QRect& pixels, const std::vector<MonitorPlace>& monitors) {
    const int count = static_cast<int>(monitors.size());
    const auto at = [&](int i) -> const MonitorPlace& {
        return monitors[static_cast<std::size_t>(i)];
    };
    const auto placeWith = [&](int i) {
        const MonitorPlace& m = at(i);
        const QPoint origin = m.points.topLeft();
        const QPointF first = PointOfPixel(pixels.topLeft(), m);
        // Rounded down, so the window never starts after the first pixel.
        const QPoint topLeft(qFloor(first.x() + 1e-6), qFloor(first.y() + 1e-6));
        const QPoint landsOn = (topLeft - origin) * m.scale + origin;
        const QPoint offset = pixels.topLeft() - landsOn;
        const QSize size(PointsCovering(pixels.width() + offset.x(), m.scale),
                         PointsCovering(pixels.height() + offset.y(), m.scale));
        return WindowPlace{QRect(topLeft, size), i, m.scale, offset};
    };
    const auto takenFrom = [&](const WindowPlace& place) {
        for (int j = 0; j < count; ++j)
            if (at(j).points.contains(place.points.center()))
                return j;
        for (int j = 0; j < count; ++j)
            if (j != place.monitor && at(j).points.intersects(place.points))
                return -1; // the toolkit's choice among those is its own
        return place.monitor;
    };
    int taken = -1;
    for (int i = 0; i < count; ++i) {
        const WindowPlace place = placeWith(i);
        if (takenFrom(place) != i)
            continue;
        if (place.offset.isNull())
            return place;
        if (taken < 0)
            taken = i;
    }
    if (taken >= 0)
        return placeWith(taken);
    // No monitor gives a certain answer: the one holding the first pixel, else the first.
    for (int i = 0; i < count; ++i)
        if (MonitorPixels(at(i)).contains(pixels.topLeft()))
            return placeWith(i);
    if (count > 0)
        return placeWith(0);
    return WindowPlace{pixels, -1, 1, QPoint()};
}

} // namespace vimbra
