#include "platform/linux/portal/VideoFrameImage.h"

#include <algorithm>

namespace vimbra {

namespace {

struct Layout {
    int bytes; // per pixel
    int r, g, b;
    int a; // -1: no alpha
};

Layout LayoutOf(FramePixels pixels) {
    switch (pixels) {
    case FramePixels::BGRx:
        return {4, 2, 1, 0, -1};
    case FramePixels::BGRA:
        return {4, 2, 1, 0, 3};
    case FramePixels::RGBx:
        return {4, 0, 1, 2, -1};
    case FramePixels::RGBA:
        return {4, 0, 1, 2, 3};
    case FramePixels::xRGB:
        return {4, 1, 2, 3, -1};
    case FramePixels::ARGB:
        return {4, 1, 2, 3, 0};
    case FramePixels::xBGR:
        return {4, 3, 2, 1, -1};
    case FramePixels::ABGR:
        return {4, 3, 2, 1, 0};
    case FramePixels::RGB:
        return {3, 0, 1, 2, -1};
    case FramePixels::BGR:
        return {3, 2, 1, 0, -1};
    }
    return {4, 2, 1, 0, -1};
}

} // namespace

QImage FrameImage(const std::uint8_t* data, QSize size, int stride, FramePixels pixels) {
    const Layout l = LayoutOf(pixels);
    if (data == nullptr || size.isEmpty() || stride < size.width() * l.bytes)
        return {};
    QImage image(size, l.a < 0 ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    for (int y = 0; y < size.height(); ++y) {
        const std::uint8_t* in = data + static_cast<std::ptrdiff_t>(y) * stride;
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x, in += l.bytes) {
            if (l.a < 0) {
                out[x] = qRgb(in[l.r], in[l.g], in[l.b]);
                continue;
            }
            // A colour above its alpha is no premultiplied pixel: held to the alpha, it stays
            // one that the toolkit draws correctly.
            const int a = in[l.a];
            out[x] = qRgba(std::min<int>(in[l.r], a), std::min<int>(in[l.g], a),
                           std::min<int>(in[l.b], a), a);
        }
    }
    return image;
}

QImage CropTransparentMargin(const QImage& image) {
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    const QImage argb = image.format() == QImage::Format_ARGB32_Premultiplied ||
                                image.format() == QImage::Format_ARGB32
                            ? image
                            : image.convertToFormat(QImage::Format_ARGB32);
    int left = argb.width();
    int right = -1;
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int first = -1;
        int last = -1;
        for (int x = 0; x < argb.width(); ++x) {
            if (qAlpha(row[x]) == 0)
                continue;
            if (first < 0)
                first = x;
            last = x;
        }
        if (first < 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0)
        return {};
    return image.copy(left, top, right - left + 1, bottom - top + 1);
}

} // namespace vimbra
