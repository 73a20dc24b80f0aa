// startup-probe: starts a program and reports how long it took until its first top-level window
// was mapped, and its resident memory once it has then been idle for a while.
// Usage: startup-probe IDLE_MS PROGRAM [ARG...]
// Prints "<milliseconds to mapped> <resident KiB when idle> <width> <height> <CPU milliseconds
// to mapped>". Run it on an X
// server without a window manager, where a top-level window's map shows on the root window.
#include <X11/Xlib.h>

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

extern char** environ;

namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// CPU time the process has had so far, all its threads, in milliseconds (the scheduler's own
// nanosecond count): unlike the wall time it does not grow while the process waits for a core
// on a busy machine.
double CpuMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(tasks.c_str()), &closedir);
    if (!dir)
        return -1;
    double ns = 0;
    while (const dirent* entry = readdir(dir.get())) {
        if (entry->d_name[0] == '.')
            continue;
        std::ifstream stat(tasks + "/" + entry->d_name + "/schedstat");
        double run = 0;
        if (stat >> run)
            ns += run;
    }
    return ns / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "Usage: startup-probe IDLE_MS PROGRAM [ARG...]\n");
        return 2;
    }
    const int idleMs = std::atoi(argv[1]);
    // A server started a moment ago may still refuse its first clients: ask again for a while.
    std::unique_ptr<Display, DisplayCloser> display;
    for (int attempt = 0; attempt < 50 && !display; ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        display.reset(XOpenDisplay(nullptr));
    }
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        std::fprintf(stderr, "startup-probe: cannot open X display \"%s\"\n", name ? name : "");
        return 1;
    }
    Display* d = display.get();
    // Selected before the program starts, so no map can be missed.
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0) {
        std::perror("startup-probe: spawn");
        return 1;
    }
    Window mapped = 0;
    while (mapped == 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == MapNotify && e.xmap.event == DefaultRootWindow(d) &&
            !e.xmap.override_redirect)
            mapped = e.xmap.window;
    }
    const auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double cpu = CpuMs(pid);
    XWindowAttributes attributes{};
    XGetWindowAttributes(d, mapped, &attributes);

    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    const long rss = ResidentKiB(pid);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    std::printf("%.1f %ld %d %d %.1f\n", elapsed, rss, attributes.width, attributes.height, cpu);
    return 0;
}
