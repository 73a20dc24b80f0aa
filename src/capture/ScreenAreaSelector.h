#pragma once
#include "capture/AreaSelector.h"

namespace vimbra {

// The area selection where the desktop places every window itself (Wayland): one frameless
// full-screen window per screen, each showing that screen's part of the desktop's picture at the
// screen's own scale. The first window where a selection ends or is cancelled ends it for all.
class ScreenAreaSelector final : public AreaSelector {
public:
    QImage selectArea(const QImage& screenshot, const QRect& captureRect, bool primaryMonitorOnly,
                      QWidget* owner) override;
};

} // namespace vimbra
