#pragma once
#include "capture/WindowPicker.h"

namespace vimbra {

class DesktopWindows;
class PointerPixels;

// Runs a fresh window picker modally for every pick.
class DwmWindowPicker final : public WindowPicker {
public:
    // `pointer`, where given, names the device pixel of each mouse event; both must outlive this.
    explicit DwmWindowPicker(DesktopWindows& desktop, PointerPixels* pointer = nullptr)
        : desktop_(desktop), pointer_(pointer) {}
    NativeWindow pickWindow(QWidget* owner) override;

private:
    DesktopWindows& desktop_;
    PointerPixels* pointer_;
};

} // namespace vimbra
