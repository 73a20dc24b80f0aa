#pragma once
#include "capture/AreaSelector.h"

namespace vimbra {

class PointerPixels;

// The area selection as the captures use it: a fresh TCropWizardFS per selection, shown
// modally over the capture rectangle.
class CropWizardAreaSelector final : public AreaSelector {
public:
    // `pointer`, where given, names the device pixel of each mouse event; it must outlive this.
    explicit CropWizardAreaSelector(PointerPixels* pointer = nullptr) : pointer_(pointer) {}
    QImage selectArea(const QImage& screenshot, const QRect& captureRect, bool primaryMonitorOnly,
                      QWidget* owner) override;

private:
    PointerPixels* pointer_;
};

} // namespace vimbra
