// Another client that holds F11 (no modifiers) on the root window until its input ends; prints
// "held" once the server has granted the grab.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>

namespace {
bool g_failed = false;
int NoteError(Display* /*display*/, XErrorEvent* /*event*/) {
    g_failed = true;
    return 0;
}
} // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fputs("no display\n", stderr);
        return 1;
    }
    XSetErrorHandler(NoteError);
    XGrabKey(display, XKeysymToKeycode(display, XK_F11), 0, DefaultRootWindow(display), False,
             GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    if (g_failed) {
        std::fputs("grab refused\n", stderr);
        XCloseDisplay(display);
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
    XCloseDisplay(display);
    return 0;
}
