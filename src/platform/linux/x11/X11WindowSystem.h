#pragma once
#include "platform/WindowSystem.h"

namespace vimbra {

// Window-system services on X11 (and harmless fallbacks on other Qt platforms).
class X11WindowSystem final : public WindowSystem {
public:
    bool windowPickerAvailable() const override;
    void startSystemMove(QWidget* window) override;
    void bringToFront(QWidget* window) override;
    void showHidden(QWidget* window) override;
};

} // namespace vimbra
