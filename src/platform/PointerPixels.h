#pragma once
// On a desktop scaled by a fraction the toolkit hands a window its mouse positions rounded to
// whole points, and a point spans more than one device pixel: some pixels no position names.
// The window system's own report of the event names the very device pixel.
#include <QPoint>

#include <optional>

class QMouseEvent;
class QWidget;

namespace vimbra {

class PointerPixels {
public:
    virtual ~PointerPixels() = default;
    // The device pixel under the pointer at this mouse event of `window` (one of our top-level
    // windows), counted from the window's top-left device pixel, as the window system reported
    // it; none where that is not known (the caller then maps the toolkit's position).
    virtual std::optional<QPoint> pixelOf(const QWidget& window, const QMouseEvent& event) = 0;
};

} // namespace vimbra
