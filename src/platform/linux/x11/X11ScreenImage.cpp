#include "platform/linux/x11/X11ScreenImage.h"

#include "platform/DevicePixels.h"
#include "platform/linux/x11/X11Monitors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QtMath>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace vimbra::x11 {

namespace {

struct ImageDeleter {
    void operator()(XImage* image) const { XDestroyImage(image); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDeleter>;

// One colour channel of a pixel value scaled to 8 bits.
struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(unsigned long mask) {
        if (mask == 0)
            return;
        shift = std::countr_zero(mask);
        bits = std::popcount(mask);
    }
    unsigned value(unsigned long pixel) const {
        if (bits == 0)
            return 0;
        const unsigned long v = (pixel >> shift) & ((1ul << bits) - 1);
        return bits >= 8 ? static_cast<unsigned>(v >> (bits - 8))
                         : static_cast<unsigned>(v * 255 / ((1ul << bits) - 1));
    }
};

// The common case: 32 bits per pixel in the machine's byte order, 8-bit channels as QImage keeps
// them; each row is one copy.
bool IsNativeRgb32(const XImage& image) {
    const int hostOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    return image.bits_per_pixel == 32 && image.byte_order == hostOrder &&
           image.red_mask == 0xff0000 && image.green_mask == 0xff00 && image.blue_mask == 0xff;
}

QImage ToQImage(XImage& image) {
    QImage result(image.width, image.height, QImage::Format_RGB32);
    if (result.isNull())
        return {};
    if (IsNativeRgb32(image)) {
        for (int y = 0; y < image.height; ++y)
            std::memcpy(result.scanLine(y),
                        image.data + static_cast<qsizetype>(y) * image.bytes_per_line,
                        static_cast<std::size_t>(image.width) * 4);
        return result;
    }
    const Channel red(image.red_mask);
    const Channel green(image.green_mask);
    const Channel blue(image.blue_mask);
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < image.width; ++x) {
            const unsigned long pixel = XGetPixel(&image, x, y);
            row[x] = qRgb(static_cast<int>(red.value(pixel)), static_cast<int>(green.value(pixel)),
                          static_cast<int>(blue.value(pixel)));
        }
    }
    return result;
}

// The root window's pixels that some monitor shows, in device pixels; empty when there is one
// monitor or none (the root is then all shown). The server lists the monitors to the pixel;
// where it does not, Qt keeps each monitor's corner in device pixels and its size in points: at a
// fractional scale the size in pixels is known to a pixel, so a far edge that close to another
// monitor's near edge or to the root's edge is taken to meet it.
QRegion ShownByMonitors(const QSize& root) {
    if (const std::vector<Monitor> listed = Monitors(); !listed.empty()) {
        QRegion shown;
        for (const Monitor& m : listed)
            shown += m.pixels;
        return listed.size() < 2 ? QRegion() : shown;
    }
    const QList<QScreen*> screens =
        qGuiApp != nullptr ? QGuiApplication::screens() : QList<QScreen*>();
    if (screens.size() < 2)
        return {};
    std::vector<int> lefts{root.width()};
    std::vector<int> tops{root.height()};
    for (const QScreen* screen : screens) {
        lefts.push_back(screen->geometry().left());
        tops.push_back(screen->geometry().top());
    }
    const auto snapped = [](int edge, const std::vector<int>& edges, int slack) {
        for (int e : edges)
            if (std::abs(edge - e) <= slack)
                return e;
        return edge;
    };
    QRegion shown;
    for (const QScreen* screen : screens) {
        const QRect points = screen->geometry();
        const qreal scale = screen->devicePixelRatio();
        const int slack = qCeil(scale / 2);
        const QSize pixels = DevicePixelSize(points.size(), scale);
        const int right = snapped(points.left() + pixels.width(), lefts, slack);
        const int bottom = snapped(points.top() + pixels.height(), tops, slack);
        shown += QRect(points.topLeft(), QPoint(right - 1, bottom - 1));
    }
    return shown;
}

// Where no monitor shows the root, the screen shows nothing: black, whatever the root holds.
void BlackenUnshown(QImage& image, const QRect& rect, const QSize& root) {
    const QRegion shown = ShownByMonitors(root);
    if (shown.isEmpty())
        return;
    const QRegion unshown = QRegion(rect).subtracted(shown);
    if (unshown.isEmpty())
        return;
    QPainter painter(&image);
    for (const QRect& r : unshown)
        painter.fillRect(r.translated(-rect.topLeft()), Qt::black);
}

} // namespace

QImage GrabRootArea(Display* display, const QRect& rect) {
    if (display == nullptr || rect.isEmpty())
        return {};
    const Xid root = RootOf(display);
    const QRect screen(0, 0, DisplayWidth(display, DefaultScreen(display)),
                       DisplayHeight(display, DefaultScreen(display)));
    const QRect visible = rect.intersected(screen);
    QImage result(rect.size(), QImage::Format_RGB32);
    if (result.isNull())
        return {};
    result.fill(Qt::black);
    if (visible.isEmpty())
        return result;
    ImagePtr image;
    {
        ErrorTrap trap(display);
        image.reset(XGetImage(display, root, visible.x(), visible.y(),
                              static_cast<unsigned>(visible.width()),
                              static_cast<unsigned>(visible.height()), AllPlanes, ZPixmap));
        if (trap.sync() != 0 || !image)
            return {};
    }
    QImage pixels = ToQImage(*image);
    if (pixels.isNull())
        return {};
    if (visible == rect) {
        BlackenUnshown(pixels, rect, screen.size());
        return pixels;
    }
    {
        QPainter painter(&result);
        painter.drawImage(visible.topLeft() - rect.topLeft(), pixels);
    }
    BlackenUnshown(result, rect, screen.size());
    return result;
}

} // namespace vimbra::x11
