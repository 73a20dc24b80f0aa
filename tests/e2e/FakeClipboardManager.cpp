// A clipboard manager for tests: owns CLIPBOARD_MANAGER and prints "ready". Asked to save the
// clipboard (SAVE_TARGETS), it fetches the clipboard's UTF8_STRING from its owner, prints
// "saved TEXT", answers, then owns the clipboard itself and serves the text.
#include <X11/Xlib.h>

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

Display* g_display = nullptr;
Window g_window = 0;
Atom g_stamp = 0;

Time ServerTime() {
    XChangeProperty(g_display, g_window, g_stamp, g_stamp, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(g_display, g_window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

Bool IsNotifyFor(Display*, XEvent* event, XPointer window) {
    return event->type == SelectionNotify &&
           event->xselection.requestor == *reinterpret_cast<Window*>(window);
}

std::string FetchText(Atom selection, Atom target, Atom property, Time time) {
    XConvertSelection(g_display, selection, target, property, g_window, time);
    XEvent event;
    XIfEvent(g_display, &event, IsNotifyFor, reinterpret_cast<XPointer>(&g_window));
    if (event.xselection.property == None)
        return {};
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(g_display, g_window, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type,
                       &format, &count, &after, &data);
    std::string text = data != nullptr ? std::string(reinterpret_cast<char*>(data), count) : "";
    if (data != nullptr)
        XFree(data);
    return text;
}

} // namespace

int main() {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return 1;
    g_display = display.get();
    g_window = XCreateSimpleWindow(g_display, XDefaultRootWindow(g_display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(g_display, g_window, PropertyChangeMask);
    const auto atom = [](const char* name) { return XInternAtom(g_display, name, False); };
    g_stamp = atom("VIMBRA_FAKE_MANAGER");
    const Atom manager = atom("CLIPBOARD_MANAGER");
    const Atom saveTargets = atom("SAVE_TARGETS");
    const Atom clipboard = atom("CLIPBOARD");
    const Atom targets = atom("TARGETS");
    const Atom utf8 = atom("UTF8_STRING");
    const Atom atomType = atom("ATOM");

    XSetSelectionOwner(g_display, manager, g_window, ServerTime());
    if (XGetSelectionOwner(g_display, manager) != g_window)
        return 1;
    std::puts("ready");
    std::fflush(stdout);

    std::string saved;
    for (;;) {
        XEvent event;
        XNextEvent(g_display, &event);
        if (event.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent& req = event.xselectionrequest;
        const Atom property = req.property != None ? req.property : req.target;
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.requestor = req.requestor;
        reply.xselection.selection = req.selection;
        reply.xselection.target = req.target;
        reply.xselection.time = req.time;
        reply.xselection.property = None;
        bool takeClipboard = false;
        if (req.selection == manager && req.target == saveTargets) {
            saved = FetchText(clipboard, utf8, g_stamp, req.time);
            std::printf("saved %s\n", saved.c_str());
            std::fflush(stdout);
            reply.xselection.property = property;
            takeClipboard = !saved.empty();
        } else if (req.selection == clipboard && !saved.empty() && req.target == targets) {
            const long list[] = {static_cast<long>(targets), static_cast<long>(utf8)};
            XChangeProperty(g_display, req.requestor, property, atomType, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list), 2);
            reply.xselection.property = property;
        } else if (req.selection == clipboard && !saved.empty() && req.target == utf8) {
            XChangeProperty(g_display, req.requestor, property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(saved.data()),
                            static_cast<int>(saved.size()));
            reply.xselection.property = property;
        }
        XSendEvent(g_display, req.requestor, False, NoEventMask, &reply);
        if (takeClipboard)
            XSetSelectionOwner(g_display, clipboard, g_window, ServerTime());
        XFlush(g_display);
    }
}
