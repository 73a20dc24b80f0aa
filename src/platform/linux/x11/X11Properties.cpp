#include "platform/linux/x11/X11Properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>

namespace vimbra::x11 {

namespace {

// The raw property: its data (freed with XFree), format and item count.
struct RawProperty {
    XPtr<unsigned char> data;
    int format = 0;
    unsigned long items = 0;
};

RawProperty ReadProperty(Display* display, Xid window, const char* name, Xid type) {
    RawProperty result;
    if (window == 0)
        return result;
    ErrorTrap trap(display);
    ::Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // At most 64 KiB of 32-bit items: more than any title or list here needs.
    const int status = XGetWindowProperty(display, window, InternAtom(display, name), 0, 16384,
                                          False, type, &actualType, &format, &items, &after, &data);
    result.data.reset(data);
    if (trap.sync() != 0 || status != Success || actualType != type || data == nullptr)
        return {};
    result.format = format;
    result.items = items;
    return result;
}

} // namespace

Xid InternAtom(Display* display, const char* name) {
    return XInternAtom(display, name, False);
}

std::vector<long> Property32(Display* display, Xid window, const char* name, Xid type) {
    const RawProperty raw = ReadProperty(display, window, name, type);
    if (raw.format != 32)
        return {};
    // Xlib hands 32-bit items as longs.
    const auto* items = reinterpret_cast<const long*>(raw.data.get());
    return std::vector<long>(items, items + raw.items);
}

QByteArray Property8(Display* display, Xid window, const char* name, Xid type) {
    const RawProperty raw = ReadProperty(display, window, name, type);
    if (raw.format != 8)
        return {};
    return QByteArray(reinterpret_cast<const char*>(raw.data.get()),
                      static_cast<qsizetype>(raw.items));
}

Xid WindowProperty(Display* display, Xid window, const char* name) {
    const std::vector<long> items = Property32(display, window, name, XA_WINDOW);
    return items.empty() ? 0 : static_cast<Xid>(items.front());
}

bool WindowManagerRuns(Display* display) {
    const Xid check = WindowProperty(display, RootOf(display), "_NET_SUPPORTING_WM_CHECK");
    // The check window names itself while the manager lives.
    return check != 0 && WindowProperty(display, check, "_NET_SUPPORTING_WM_CHECK") == check;
}

Xid TopLevelOf(Display* display, Xid window) {
    const Xid root = RootOf(display);
    ErrorTrap trap(display);
    while (window != 0 && window != root) {
        ::Window rootReturn = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        const Status ok = XQueryTree(display, window, &rootReturn, &parent, &children, &count);
        XPtr<::Window> freeChildren(children);
        if (ok == 0 || trap.sync() != 0)
            return 0;
        if (parent == root)
            return window;
        window = parent;
    }
    return window == root ? root : 0;
}

QRect RootGeometry(Display* display, Xid window) {
    ErrorTrap trap(display);
    XWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    if (XGetWindowAttributes(display, window, &attributes) == 0 || trap.sync() != 0)
        return {};
    int x = 0;
    int y = 0;
    ::Window child = 0;
    if (XTranslateCoordinates(display, window, RootOf(display), 0, 0, &x, &y, &child) == 0 ||
        trap.sync() != 0)
        return {};
    return QRect(x, y, attributes.width, attributes.height);
}

bool IsShown(Display* display, Xid window) {
    ErrorTrap trap(display);
    XWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    return XGetWindowAttributes(display, window, &attributes) != 0 && trap.sync() == 0 &&
           attributes.map_state == IsViewable;
}

} // namespace vimbra::x11
