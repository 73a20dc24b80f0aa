// How long a screen-capture tool takes from the user's action to its full-screen selection window
// being mapped, as the X server sees it.
//   first_frame_probe click X Y     clicks at X,Y (root coordinates) with XTest
//   first_frame_probe run PROGRAM [ARG...]   starts the program
// Prints the milliseconds until a window at least as wide as nine tenths of the screen is mapped;
// exits 1 when none is within 10 seconds.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace {
struct CloseDisplay {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

bool WideEnough(Display* d, Window w, int screenWidth) {
    XWindowAttributes a;
    std::memset(&a, 0, sizeof a);
    return XGetWindowAttributes(d, w, &a) != 0 && a.width * 10 >= screenWidth * 9;
}
} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "click") == 0 && argc != 4)) {
        std::fprintf(stderr, "usage: first_frame_probe click X Y | run PROGRAM [ARG...]\n");
        return 2;
    }
    const std::unique_ptr<Display, CloseDisplay> owner(XOpenDisplay(nullptr));
    Display* d = owner.get();
    if (d == nullptr) {
        std::fprintf(stderr, "first_frame_probe: no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(d);
    const int width = DisplayWidth(d, DefaultScreen(d));
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (std::strcmp(argv[1], "click") == 0) {
        XTestFakeMotionEvent(d, -1, std::atoi(argv[2]), std::atoi(argv[3]), CurrentTime);
        XTestFakeButtonEvent(d, 1, True, CurrentTime);
        XTestFakeButtonEvent(d, 1, False, CurrentTime);
        XFlush(d);
    } else {
        // Its output goes nowhere: a caller reading ours through $(...) must not wait for it.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int failed = posix_spawnp(&child, argv[2], &actions, nullptr, argv + 2, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) {
            std::fprintf(stderr, "first_frame_probe: cannot start %s\n", argv[2]);
            return 2;
        }
    }
    const auto deadline = start + std::chrono::seconds(10);
    const int fd = ConnectionNumber(d);
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && WideEnough(d, e.xmap.window, width)) {
                const auto ms = std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start)
                                    .count();
                std::printf("%.1f\n", ms);
                if (child > 0)
                    waitpid(child, nullptr, WNOHANG);
                return 0;
            }
        }
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 20);
    }
    std::fprintf(stderr, "first_frame_probe: no full-screen window was mapped\n");
    return 1;
}
