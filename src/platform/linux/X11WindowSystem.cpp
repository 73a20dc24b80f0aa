#include "platform/linux/X11WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>

namespace vimbra {

bool X11WindowSystem::windowPickerAvailable() const {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr)
        return false; // Wayland, offscreen and others: no window picker
    int eventBase = 0;
    int errorBase = 0;
    return XCompositeQueryExtension(x11->display(), &eventBase, &errorBase) != 0;
}

void X11WindowSystem::startSystemMove(QWidget* window) {
    if (window == nullptr || window->windowHandle() == nullptr)
        return;
    window->windowHandle()->startSystemMove();
}

void X11WindowSystem::bringToFront(QWidget* window) {
    if (window == nullptr)
        return;
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->raise();
    window->activateWindow();
}

} // namespace vimbra
