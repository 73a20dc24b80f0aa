#pragma once
#include "capture/WindowPicker.h"

namespace vimbra {

class DesktopWindows;

// Runs a fresh window picker modally for every pick.
class DwmWindowPicker final : public WindowPicker {
public:
    explicit DwmWindowPicker(DesktopWindows& desktop) : desktop_(desktop) {}
    NativeWindow pickWindow(QWidget* owner) override;

private:
    DesktopWindows& desktop_;
};

} // namespace vimbra
