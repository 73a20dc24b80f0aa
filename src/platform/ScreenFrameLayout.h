#pragma once
// Where each screen lies in one picture of the whole desktop, when the desktop hands over such a
// picture itself (Wayland's screenshot portal) instead of letting the program read the screen.
//
// The toolkit places screens in logical points, each at its own scale. How the desktop lays out
// the picture differs: some put each screen at its logical place with its own device pixels
// (screens at scale 2 take twice the room), others draw the logical layout at one scale for all.
// The picture's size tells which.
#include <QList>
#include <QRect>
#include <QSize>

namespace vimbra {

struct LogicalScreen {
    QRect geometry;           // in the toolkit's points
    qreal pixelsPerPoint = 1; // the screen's scale
};

// The rectangle of the picture (frameSize pixels) that shows each screen, in the order given.
// Screens at their logical places with their own pixels come first; then the logical layout at
// one scale; else each axis is stretched on its own.
QList<QRect> FramePlaces(const QList<LogicalScreen>& screens, QSize frameSize);

// The size of the picture when every screen sits at its logical place with its own pixels (the
// likeliest layout, before any picture has been seen), and the screens' rectangles in it.
QList<QRect> DevicePlaces(const QList<LogicalScreen>& screens);
QRect BoundingRect(const QList<QRect>& rects);

} // namespace vimbra
