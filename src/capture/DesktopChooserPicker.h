#pragma once
#include "capture/WindowPicker.h"

namespace vimbra {

// The window picker where the desktop shows its own dialog to choose a window (Wayland): the
// screen grabber asks, and keeps the chosen window's picture.
class DesktopChooserPicker final : public WindowPicker {
public:
    explicit DesktopChooserPicker(ScreenGrabber& screen) : screen_(screen) {}
    NativeWindow pickWindow(QWidget* /*owner*/) override { return screen_.chooseWindow(); }

private:
    ScreenGrabber& screen_;
};

} // namespace vimbra
