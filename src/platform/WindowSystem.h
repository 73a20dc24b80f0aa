#pragma once

class QWidget;

namespace vimbra {

// What the windowing system offers beyond Qt's own widgets.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;
    // True when the live-thumbnail window picker can work (X11 with the Composite extension).
    virtual bool windowPickerAvailable() const = 0;
    // Lets the window manager move the window as if its title bar were dragged.
    virtual void startSystemMove(QWidget* window) = 0;
    // Restores the window if minimised and brings it to the front.
    virtual void bringToFront(QWidget* window) = 0;
    // Shows a window that was hidden (into the tray) as a normal window again, whatever state a
    // window manager left on it while it was minimised.
    virtual void showHidden(QWidget* window) = 0;
};

} // namespace vimbra
