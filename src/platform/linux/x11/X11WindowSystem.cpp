#include "platform/linux/x11/X11WindowSystem.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <vector>

#include "platform/linux/x11/X11Display.h"
#include "platform/linux/x11/X11Properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace vimbra {

bool X11WindowSystem::windowPickerAvailable() const {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->display() == nullptr)
        return false; // Wayland, offscreen and others: no window picker
    // The live pictures need all three: window pixmaps, change events and scaled blending.
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    for (const char* extension : {"Composite", "DAMAGE", "RENDER"})
        if (XQueryExtension(x11->display(), extension, &opcode, &eventBase, &errorBase) == 0)
            return false;
    return true;
}

void X11WindowSystem::startSystemMove(QWidget* window) {
    if (window == nullptr || window->windowHandle() == nullptr)
        return;
    window->windowHandle()->startSystemMove();
}

void X11WindowSystem::showHidden(QWidget* window) {
    if (window == nullptr)
        return;
    // A window manager that iconified the window marks it hidden in _NET_WM_STATE and may leave
    // the mark when the window is withdrawn into the tray; mapped again with it, the window would
    // be managed as iconic and stay out of sight. A withdrawn window's state is its own to set.
    x11::Display* display = x11::QtDisplay();
    if (display != nullptr && window->internalWinId() != 0) {
        const x11::Xid id = window->internalWinId();
        x11::ErrorTrap trap(display);
        const x11::Xid stateAtom = x11::InternAtom(display, "_NET_WM_STATE");
        const long hidden = static_cast<long>(x11::InternAtom(display, "_NET_WM_STATE_HIDDEN"));
        std::vector<long> states = x11::Property32(display, id, "_NET_WM_STATE", XA_ATOM);
        if (std::erase(states, hidden) > 0)
            XChangeProperty(display, id, stateAtom, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(states.data()),
                            static_cast<int>(states.size()));
        // Qt asks for the iconic state in WM_HINTS as it minimises and leaves it there; the
        // window manager maps a window iconic when that is the initial state.
        const x11::XPtr<XWMHints> hints(XGetWMHints(display, id));
        if (hints && (hints->flags & StateHint) != 0 && hints->initial_state != NormalState) {
            hints->initial_state = NormalState;
            XSetWMHints(display, id, hints.get());
        }
        trap.sync(); // before Qt asks for the window to be mapped
    }
    // Qt maps a window it still counts as minimised in the iconic state, and the widget and its
    // native window may disagree after the window manager's changes while it was hidden.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    if (QWindow* handle = window->windowHandle())
        handle->setWindowStates(handle->windowStates() & ~Qt::WindowMinimized);
    window->show();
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
