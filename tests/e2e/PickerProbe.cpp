// Runs the window picker on the real display for end-to-end tests.
//   picker_probe list               the taskbar windows, topmost first: "0x... title"
//   picker_probe pick               shows the picker; prints "picker 0x...", one "cell" line per
//                                   cell, then "ready" once every window cell shows a picture;
//                                   "sample" on stdin prints each cell's colours again, "cells N"
//                                   follows a change of the grid, "picked 0x..." ends it
//   picker_probe colour X Y W H     the screen's main colour there and its share
#include "capture/TDwmWindows.h"
#include "platform/linux/x11/X11DesktopWindows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <map>
#include <unistd.h>

namespace {

using namespace vimbra;

QImage screenShot() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(
        QImage::Format_RGB32);
}

// The most common colour (by 32-step buckets) over a grid of points inside `r`, and its share.
void printColour(const char* what, const QImage& shot, const QRect& r) {
    std::map<QRgb, int> counts;
    std::map<QRgb, QRgb> example;
    int total = 0;
    for (int i = 1; i < 20; ++i)
        for (int j = 1; j < 20; ++j) {
            const QPoint p(r.x() + r.width() * i / 20, r.y() + r.height() * j / 20);
            if (!shot.rect().contains(p))
                continue;
            const QRgb c = shot.pixel(p);
            const QRgb bucket = qRgb(qRed(c) / 32, qGreen(c) / 32, qBlue(c) / 32);
            ++counts[bucket];
            example[bucket] = c;
            ++total;
        }
    QRgb best = 0;
    int bestCount = 0;
    for (const auto& [bucket, n] : counts)
        if (n > bestCount) {
            best = bucket;
            bestCount = n;
        }
    const QRgb c = example[best];
    std::printf("%s %d %d %d %.2f\n", what, qRed(c), qGreen(c), qBlue(c),
                total > 0 ? static_cast<double>(bestCount) / total : 0.0);
    std::fflush(stdout);
}

QRect rectOf(const CellRect& c) {
    return QRect(c.left, c.top, c.right - c.left, c.bottom - c.top);
}

void sample(const TDwmWindows& picker) {
    const QImage shot = screenShot();
    for (const thumb& t : picker.model()->Thumbs()) {
        const QByteArray what =
            "colour 0x" + QByteArray::number(static_cast<qulonglong>(t.Wnd), 16);
        printColour(what.constData(), shot, rectOf(t.Cell));
    }
    std::printf("sampled\n");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto desktop = MakeX11DesktopWindows();
    if (args.value(1) == QStringLiteral("list")) {
        for (const TaskbarWindow& w : desktop->taskbarWindows(0))
            std::printf("0x%llx %s\n", static_cast<unsigned long long>(w.window),
                        w.title.toUtf8().constData());
        return 0;
    }
    if (args.value(1) == QStringLiteral("colour") && args.size() == 6) {
        printColour("colour", screenShot(),
                    QRect(args[2].toInt(), args[3].toInt(), args[4].toInt(), args[5].toInt()));
        return 0;
    }
    if (args.value(1) != QStringLiteral("pick"))
        return 2;

    TDwmWindows picker(*desktop);
    picker.Start();
    std::printf("picker 0x%llx\n", static_cast<unsigned long long>(picker.winId()));
    for (const thumb& t : picker.model()->Thumbs())
        std::printf("cell 0x%llx %d %d %d %d\n", static_cast<unsigned long long>(t.Wnd),
                    t.Cell.left, t.Cell.top, t.Cell.right, t.Cell.bottom);
    std::fflush(stdout);
    QObject::connect(&picker, &TDwmWindows::closed, &app, [&] {
        std::printf("picked 0x%llx\n", static_cast<unsigned long long>(picker.PickedWindow()));
        std::fflush(stdout);
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    });
    picker.show();
    picker.raise();
    picker.activateWindow();

    // "ready" once no window cell is plain black any more (or after 10 s, to let the test fail).
    QElapsedTimer since;
    since.start();
    QTimer poll;
    std::size_t cells = picker.model()->Thumbs().size();
    bool ready = false;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (picker.model() == nullptr)
            return;
        if (!ready) {
            const QImage shot = screenShot();
            bool allDrawn = true;
            for (const thumb& t : picker.model()->Thumbs()) {
                const QPoint centre = rectOf(t.Cell).center();
                allDrawn = allDrawn && shot.rect().contains(centre) &&
                           (shot.pixel(centre) & 0xffffff) != 0;
            }
            if (allDrawn || since.elapsed() > 10000) {
                ready = true;
                sample(picker);
                std::printf("ready\n");
                std::fflush(stdout);
            }
        }
        if (picker.model()->Thumbs().size() != cells) {
            cells = picker.model()->Thumbs().size();
            std::printf("cells %zu\n", cells);
            std::fflush(stdout);
        }
    });
    poll.start(50);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        if (picker.model() != nullptr)
            sample(picker);
    });
    return app.exec();
}
