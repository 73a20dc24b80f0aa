#pragma once
#include "platform/ScreenGrabber.h"

class QWidget;

namespace vimbra {

// Shows every window of the desktop as a live thumbnail, modally, and returns the one the user
// clicked (already brought to the front), the desktop window for the desktop cell, or 0 when
// the user cancelled.
class WindowPicker {
public:
    virtual ~WindowPicker() = default;
    virtual NativeWindow pickWindow(QWidget* owner) = 0;
};

} // namespace vimbra
