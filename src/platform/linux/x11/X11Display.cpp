#include "platform/linux/x11/X11Display.h"

#include <QGuiApplication>

#include <X11/Xlib.h>

namespace vimbra::x11 {

namespace {

// The first error caught by the innermost living trap (on the user-interface thread).
int g_trappedError = 0;

int TrapHandler(::Display* /*display*/, XErrorEvent* event) {
    if (g_trappedError == 0)
        g_trappedError = event->error_code;
    return 0;
}

} // namespace

Display* QtDisplay() {
    if (qGuiApp == nullptr)
        return nullptr;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

std::string QtDisplayName() {
    Display* display = QtDisplay();
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    return name != nullptr ? std::string(name) : std::string();
}

Xid RootOf(Display* display) {
    return DefaultRootWindow(display);
}

ErrorTrap::ErrorTrap(Display* display) : display_(display) {
    XSync(display_, False); // errors of earlier requests are not ours
    outerError_ = g_trappedError;
    g_trappedError = 0;
    previous_ = reinterpret_cast<AnyHandler>(XSetErrorHandler(TrapHandler));
}

ErrorTrap::~ErrorTrap() {
    XSync(display_, False);
    XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_));
    g_trappedError = outerError_;
}

int ErrorTrap::sync() {
    XSync(display_, False);
    return g_trappedError;
}

void XFreeDeleter::operator()(void* p) const {
    if (p != nullptr)
        XFree(p);
}

} // namespace vimbra::x11
