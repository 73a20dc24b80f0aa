#pragma once
// Window-system services on a Wayland desktop: our own windows are handled as everywhere, and
// the window picker is the desktop's own dialog, offered where its screencast portal can share
// a window.
#include "platform/WindowSystem.h"
#include "platform/linux/x11/X11WindowSystem.h"

#include <functional>

namespace vimbra {

class PortalWindowSystem final : public WindowSystem {
public:
    explicit PortalWindowSystem(std::function<bool()> desktopChoosesWindows)
        : choosesWindows_(std::move(desktopChoosesWindows)) {}
    bool windowPickerAvailable() const override { return choosesWindows_ && choosesWindows_(); }
    void startSystemMove(QWidget* window) override { own_.startSystemMove(window); }
    void bringToFront(QWidget* window) override { own_.bringToFront(window); }
    void showHidden(QWidget* window) override { own_.showHidden(window); }

private:
    std::function<bool()> choosesWindows_;
    X11WindowSystem own_; // what it does to our own windows holds on any platform
};

} // namespace vimbra
