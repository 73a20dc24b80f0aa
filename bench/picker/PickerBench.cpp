// The window picker's speed on the display it runs on, side by side with one full grab of the
// screen (xcb_get_image of the root) in the same run: the time from Start to the first complete
// frame, the cost of one hover update, and the picker's own CPU while nothing changes.
// Run it through run_picker_bench.sh (a private 1920 x 1080 Xvfb with 16 client windows).
#include "capture/DwmWindowsModel.h"
#include "platform/ThumbnailRenderer.h"
#include "platform/linux/x11/X11DesktopWindows.h"
#include "platform/linux/x11/X11Thumbnails.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>
#include <vector>

#include <xcb/xcb.h>

namespace {

using namespace vimbra;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void spin(int msToRun) {
    QEventLoop loop;
    QTimer::singleShot(msToRun, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    auto desktop = MakeX11DesktopWindows();

    // One full grab of the screen.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    std::vector<double> grabs;
    for (int i = 0; i < 30; ++i) {
        const auto t0 = Clock::now();
        auto* image =
            xcb_get_image_reply(c,
                                xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, 0, 0,
                                              root->width_in_pixels, root->height_in_pixels, ~0u),
                                nullptr);
        grabs.push_back(ms(Clock::now() - t0));
        std::free(image);
    }
    xcb_disconnect(c);

    QWidget target(nullptr, Qt::Window | Qt::FramelessWindowHint);
    target.setGeometry(0, 0, screen.width(), screen.height());
    target.show();
    spin(300);

    // Start to the first complete frame, with a fresh renderer each time.
    std::vector<double> starts, creates, lists, registers, paints;
    std::size_t windows = 0;
    for (int i = 0; i < 15; ++i) {
        const auto t0 = Clock::now();
        auto renderer = desktop->createThumbnails(&target);
        const auto t1 = Clock::now();
        if (!renderer) {
            std::fprintf(stderr, "no live pictures on this display\n");
            return 1;
        }
        DwmWindowsModel model(*desktop, *renderer);
        const auto list = desktop->taskbarWindows(static_cast<NativeWindow>(target.winId()));
        const auto t2 = Clock::now();
        model.Start(screen, list);
        const auto t3 = Clock::now();
        PaintX11ThumbnailsNow(*renderer);
        const auto t4 = Clock::now();
        starts.push_back(ms(t4 - t0));
        creates.push_back(ms(t1 - t0));
        lists.push_back(ms(t2 - t1));
        registers.push_back(ms(t3 - t2));
        paints.push_back(ms(t4 - t3));
        windows = list.size();
        model.FormClose();
        renderer.reset();
        // The next start begins from a settled screen, as a user's would: the server has undone
        // this picker's redirections and the clients have drawn their windows again.
        spin(150);
    }

    // One hover update (every cell updated, the changed ones drawn), and the idle CPU.
    auto renderer = desktop->createThumbnails(&target);
    DwmWindowsModel model(*desktop, *renderer);
    model.Start(screen, desktop->taskbarWindows(static_cast<NativeWindow>(target.winId())));
    PaintX11ThumbnailsNow(*renderer);
    const CellRect a = model.Thumbs().front().Cell;
    const CellRect b = model.Thumbs().back().Cell;
    std::vector<double> hovers;
    for (int i = 0; i < 200; ++i) {
        const CellRect& r = (i % 2 == 0) ? a : b;
        const auto t0 = Clock::now();
        model.FormMouseMove((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PaintX11ThumbnailsNow(*renderer);
        hovers.push_back(ms(Clock::now() - t0));
    }
    spin(200);
    const int framesBefore = X11ThumbnailFrames(*renderer);
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    spin(3000);
    const double idleCpu =
        100.0 * (cpuSeconds() - cpu0) / (static_cast<double>(wall.elapsed()) / 1000.0);
    model.FormClose();

    const double grab = median(grabs);
    const double start = median(starts);
    std::printf("screen %dx%d, %zu listed windows\n", screen.width(), screen.height(), windows);
    std::printf("full screen grab (xcb_get_image)   median %8.2f ms\n", grab);
    std::printf("Start to first complete frame       median %8.2f ms  = %.2f grabs (goal <= 3)\n",
                start, start / grab);
    std::printf(
        "  of which: renderer %.2f ms, window list %.2f ms, layout %.2f ms, first paint %.2f ms\n",
        median(creates), median(lists), median(registers), median(paints));
    std::printf("hover update (move + redraw)        median %8.3f ms  (goal < 2 ms)\n",
                median(hovers));
    std::printf("idle CPU over 3 s                   %8.2f %% of one core, %d frames drawn (goal < "
                "10 %%)\n",
                idleCpu, X11ThumbnailFrames(*renderer) - framesBefore);
    return 0;
}
