#pragma once
#include "platform/ScreenGrabber.h"

#include <QSize>
#include <QString>
#include <memory>
#include <vector>

class QWidget;

namespace vimbra {

class ThumbnailRenderer;

// A window the taskbar shows, as the window list gives it.
struct TaskbarWindow {
    NativeWindow window = 0;
    QString title; // empty when the window has none or it could not be read
};

// The desktop's windows as the window picker needs them: the list a taskbar shows, the desktop
// itself, activation, keeping a window above the others, and live pictures of windows.
class DesktopWindows {
public:
    virtual ~DesktopWindows() = default;
    // The windows a taskbar shows, topmost first, minimised ones included; `exclude` (one of our
    // own windows) is left out.
    virtual std::vector<TaskbarWindow> taskbarWindows(NativeWindow exclude) = 0;
    // The whole desktop as a window; 0 when there is none.
    virtual NativeWindow desktopWindow() = 0;
    // Brings the window to the front, restoring it when minimised.
    virtual void activate(NativeWindow window) = 0;
    // Keeps one of our own windows above all normal windows, or lets it go back among them.
    virtual void keepAbove(QWidget* window, bool above) = 0;
    // Puts one of our own windows over the primary monitor, at its place, to the device pixel;
    // the window's size in device pixels (what its live pictures and the mouse count in).
    virtual QSize coverPrimaryMonitor(QWidget* window) = 0;
    // Live pictures of other windows drawn into `target`, which covers the given size; null when
    // the session cannot draw them (the target then stays as it is).
    virtual std::unique_ptr<ThumbnailRenderer> createThumbnails(QWidget* target) = 0;
};

} // namespace vimbra
