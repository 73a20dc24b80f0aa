// A requestor that misbehaves in an incremental transfer, for tests. It asks the clipboard's owner
// for UTF8_STRING; when the answer comes in chunks (type INCR) it prints "incr", then
//   incr_requestor stall    never takes a chunk, and runs until stopped
//   incr_requestor vanish   asks for the first chunk, destroys its window at once, prints "gone"
// Ends with 1 when the answer is not announced as INCR.
#include <X11/Xlib.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

Bool IsSelectionNotify(Display*, XEvent* event, XPointer) {
    return event->type == SelectionNotify;
}

} // namespace

int main(int argc, char** argv) {
    const bool stall = argc == 2 && std::strcmp(argv[1], "stall") == 0;
    if (argc != 2 || (!stall && std::strcmp(argv[1], "vanish") != 0)) {
        std::fputs("usage: incr_requestor stall|vanish\n", stderr);
        return 2;
    }
    const std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display)
        return 1;
    Display* d = display.get();
    const Window window = XCreateSimpleWindow(d, XDefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    const Atom incr = XInternAtom(d, "INCR", False);
    const Atom property = XInternAtom(d, "INCR_REQUESTOR_TEXT", False);
    XConvertSelection(d, clipboard, utf8, property, window, CurrentTime);
    XEvent event;
    XIfEvent(d, &event, IsSelectionNotify, nullptr);
    if (event.xselection.property == None)
        return 1;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, window, property, 0, 1, False, AnyPropertyType, &type, &format, &count,
                       &after, &data);
    if (data != nullptr)
        XFree(data);
    if (type != incr)
        return 1;
    std::puts("incr");
    std::fflush(stdout);
    if (stall) {
        for (;;)
            pause();
    }
    XDeleteProperty(d, window, property);
    XDestroyWindow(d, window);
    XSync(d, False);
    std::puts("gone");
    return 0;
}
