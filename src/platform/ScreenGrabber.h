#pragma once
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>

class QWidget;

namespace vimbra {

// A top-level window of the desktop as the window system names it; 0 is no window.
using NativeWindow = std::uint64_t;

// Why a grab gave no picture: the user cancelled it (nothing to tell), or a reason to show.
struct GrabFailure {
    bool cancelled = false;
    QString reason; // empty: none known
};

// What the captures read from the screen and do to windows around a capture.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;
    // False where the session gives no access to other programs' pixels (not X11); the capture
    // buttons are then disabled, and unavailableReason() says why.
    virtual bool available() const = 0;
    virtual QString unavailableReason() const = 0;
    // The whole virtual desktop and the primary monitor, in screen coordinates.
    virtual QRect virtualDesktop() const = 0;
    virtual QRect primaryMonitor() const = 0;
    // The pixels of a screen rectangle as the screen shows them now; a null image on failure.
    virtual QImage grabScreen(const QRect& rect) = 0;
    // The window the user works in; 0 when there is none.
    virtual NativeWindow activeWindow() const = 0;
    // The whole desktop as a window (what the picker's desktop cell stands for).
    virtual NativeWindow desktopWindow() const = 0;
    // Brings a window to the front, restoring it when minimised.
    virtual void activateWindow(NativeWindow window) = 0;
    // The window's title (the UTF-8 name where set), at most 254 characters; empty when none.
    virtual QString windowTitle(NativeWindow window) const = 0;
    // The pixels of the window with its window-manager frame, taken from the screen; a null image
    // when the window is gone or has no area. The desktop window gives the whole screen.
    virtual QImage grabWindow(NativeWindow window) = 0;
    // Takes one of our own windows off the screen for a capture and returns once the screen no
    // longer shows it; unpark() puts it back where it was.
    virtual void park(QWidget* window) = 0;
    virtual void unpark(QWidget* window) = 0;
    // Why the last grab (or choice of a window) gave nothing.
    virtual GrabFailure lastFailure() const { return {}; }
    // Where the desktop lists windows to the user itself and lets no program see them (Wayland):
    // asks the user to choose a window in the desktop's own dialog and takes its picture at once.
    // The window returned stands for that picture (grabWindow gives it); 0 when nothing was chosen.
    virtual bool choosesWindowsItself() const { return false; }
    virtual NativeWindow chooseWindow() { return 0; }
    // Ends a grab or a choice that waits for the desktop (its dialog, its answer); that call then
    // returns as cancelled. Nothing where nothing waits.
    virtual void cancel() {}
};

} // namespace vimbra
