#pragma once
#include "capture/AreaSelector.h"

namespace vimbra {

// The area selection as the captures use it: a fresh TCropWizardFS per selection, shown
// modally over the capture rectangle.
class CropWizardAreaSelector final : public AreaSelector {
public:
    QImage selectArea(const QImage& screenshot, const QRect& captureRect, bool primaryMonitorOnly,
                      QWidget* owner) override;
};

} // namespace vimbra
