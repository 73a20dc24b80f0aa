#include "platform/linux/x11/X11ServerTime.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace vimbra::x11 {

namespace {

struct CloseDisplay {
    void operator()(::Display* display) const { XCloseDisplay(display); }
};

// A window of a connection, destroyed with it.
class OwnWindow {
public:
    OwnWindow(::Display* display, ::Window window) : display_(display), window_(window) {}
    ~OwnWindow() { XDestroyWindow(display_, window_); }
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;
    ::Window id() const { return window_; }

private:
    ::Display* display_;
    ::Window window_;
};

} // namespace

Xid ServerTime(Display* display) {
    // Qt's connection delivers its events to Qt; the time stamp of a property change is read on
    // a short-lived connection of our own, where the event can be awaited.
    const std::unique_ptr<::Display, CloseDisplay> own(XOpenDisplay(DisplayString(display)));
    if (!own)
        return CurrentTime;
    XSetWindowAttributes attributes;
    attributes.event_mask = PropertyChangeMask;
    const OwnWindow window(own.get(), XCreateWindow(own.get(), DefaultRootWindow(own.get()), -1, -1,
                                                    1, 1, 0, CopyFromParent, InputOnly,
                                                    CopyFromParent, CWEventMask, &attributes));
    const ::Atom name = XInternAtom(own.get(), "_VIMBRA_TIME", False);
    XChangeProperty(own.get(), window.id(), name, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(own.get(), window.id(), PropertyChangeMask, &event);
    return event.xproperty.time;
}

} // namespace vimbra::x11
