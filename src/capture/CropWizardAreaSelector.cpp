#include "capture/CropWizardAreaSelector.h"

#include "capture/TCropWizardFS.h"

namespace vimbra {

QImage CropWizardAreaSelector::selectArea(const QImage& screenshot, const QRect& captureRect,
                                          bool primaryMonitorOnly, QWidget* owner) {
    if (screenshot.isNull())
        return {};
    TCropWizardFS window(screenshot, owner, pointer_);
    window.prepare(captureRect, primaryMonitorOnly);
    window.exec();
    return window.result();
}

} // namespace vimbra
