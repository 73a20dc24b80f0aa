// Another client's window that repaints late: an override-redirect window, lowest of all and
// without a background
// (what was on the screen stays until it draws) at X Y W H, which fills itself with one colour
// DELAY milliseconds after each exposure. Prints "painted" after its first fill; ends when its
// input ends.
//   slow_painter X Y W H RRGGBB DELAY
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <poll.h>
#include <unistd.h>

namespace {
struct CloseDisplay {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using Clock = std::chrono::steady_clock;
} // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fputs("usage: slow_painter X Y W H RRGGBB DELAY\n", stderr);
        return 2;
    }
    const std::unique_ptr<Display, CloseDisplay> owner(XOpenDisplay(nullptr));
    Display* d = owner.get();
    if (d == nullptr)
        return 1;
    const int w = std::atoi(argv[3]);
    const int h = std::atoi(argv[4]);
    const unsigned long colour = std::strtoul(argv[5], nullptr, 16);
    const auto delay = std::chrono::milliseconds(std::atoi(argv[6]));
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = None;
    a.event_mask = ExposureMask;
    const Window win = XCreateWindow(
        d, DefaultRootWindow(d), std::atoi(argv[1]), std::atoi(argv[2]), static_cast<unsigned>(w),
        static_cast<unsigned>(h), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWOverrideRedirect | CWBackPixmap | CWEventMask, &a);
    const GC gc = XCreateGC(d, win, 0, nullptr);
    XSetForeground(d, gc, colour);
    XMapWindow(d, win);
    XLowerWindow(d, win); // below the managed windows, which go over it
    XFlush(d);

    bool due = false;
    bool told = false;
    Clock::time_point paintAt;
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == Expose && !due) {
                due = true;
                paintAt = Clock::now() + delay;
            }
        }
        if (due && Clock::now() >= paintAt) {
            XFillRectangle(d, win, gc, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
            XSync(d, False);
            due = false;
            if (!told) {
                std::puts("painted");
                std::fflush(stdout);
                told = true;
            }
        }
        if (poll(fds, 2, 5) > 0 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
    }
    XFreeGC(d, gc);
    XDestroyWindow(d, win);
    return 0;
}
