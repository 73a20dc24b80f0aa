#pragma once
#include <QRect>

namespace vimbra {

// The part of the screen a full-screen capture takes: it starts at the virtual desktop's top-left
// corner and has the primary monitor's size when only that is used, else the whole desktop's.
inline QRect CaptureRectangle(const QRect& virtualDesktop, const QRect& primaryMonitor,
                              bool primaryOnly) {
    return QRect(virtualDesktop.topLeft(),
                 primaryOnly ? primaryMonitor.size() : virtualDesktop.size());
}

} // namespace vimbra
