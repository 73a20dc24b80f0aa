// Raw video frames as pictures (each byte order, the row stride) and the transparent margin
// around a shared window cut off.
#include "platform/linux/portal/VideoFrameImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vimbra {
namespace {

QRgb Raw(const QImage& image, int x, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

TEST(VideoFrameImageTest, EachByteOrderGivesTheSameColours) {
    // Two rows of two pixels, each row padded: (r, g, b, a) as premultiplied values.
    const std::uint8_t pixel[2][2][4] = {{{0x11, 0x22, 0x33, 0x80}, {0x00, 0x00, 0x00, 0x00}},
                                         {{0x40, 0x50, 0x60, 0xff}, {0x01, 0x02, 0x03, 0x04}}};
    const struct {
        FramePixels pixels;
        const char* order; // per byte in memory; 'x' carries nothing
    } cases[] = {
        {FramePixels::BGRx, "bgrx"}, {FramePixels::BGRA, "bgra"}, {FramePixels::RGBx, "rgbx"},
        {FramePixels::RGBA, "rgba"}, {FramePixels::xRGB, "xrgb"}, {FramePixels::ARGB, "argb"},
        {FramePixels::xBGR, "xbgr"}, {FramePixels::ABGR, "abgr"}, {FramePixels::RGB, "rgb"},
        {FramePixels::BGR, "bgr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        const int bytes = static_cast<int>(std::strlen(c.order));
        const bool alpha = std::strchr(c.order, 'a') != nullptr;
        const int stride = 2 * bytes + 5;
        std::vector<std::uint8_t> frame(static_cast<size_t>(stride) * 2, 0xee);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int i = 0; i < bytes; ++i) {
                    const char* at = std::strchr("rgba", c.order[i]);
                    frame[static_cast<size_t>(y * stride + x * bytes + i)] =
                        at != nullptr ? pixel[y][x][at - "rgba"] : 0x5a;
                }
        const QImage image = FrameImage(frame.data(), QSize(2, 2), stride, c.pixels);
        ASSERT_EQ(image.size(), QSize(2, 2));
        EXPECT_EQ(image.format(),
                  alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x) {
                const std::uint8_t* p = pixel[y][x];
                EXPECT_EQ(Raw(image, x, y),
                          alpha ? qRgba(p[0], p[1], p[2], p[3]) : qRgb(p[0], p[1], p[2]))
                    << x << "," << y;
            }
    }
}

TEST(VideoFrameImageTest, FramesThatCannotBeReadGiveNoPicture) {
    const std::uint8_t frame[16] = {};
    EXPECT_TRUE(FrameImage(frame, QSize(2, 2), 7, FramePixels::BGRx).isNull()); // stride < row
    EXPECT_TRUE(FrameImage(frame, QSize(0, 2), 8, FramePixels::BGRx).isNull());
    EXPECT_TRUE(FrameImage(nullptr, QSize(2, 2), 8, FramePixels::BGRx).isNull());
}

TEST(VideoFrameImageTest, AColourAboveItsAlphaIsHeldToIt) {
    const std::uint8_t frame[4] = {0x90, 0x20, 0x40, 0x30}; // B G R A, not premultiplied
    const QImage image = FrameImage(frame, QSize(1, 1), 4, FramePixels::BGRA);
    EXPECT_EQ(Raw(image, 0, 0), qRgba(0x30, 0x20, 0x30, 0x30));
}

QImage Transparent(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

TEST(VideoFrameImageTest, TheTransparentMarginIsCutOff) {
    // The window at the top left, as a compositor shares it, with a hole and a faint corner.
    QImage shared = Transparent(QSize(9, 6));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            shared.setPixel(x, y, qRgb(20 * x, 30 * y, 99));
    shared.setPixel(2, 1, 0);                 // transparent inside: kept
    shared.setPixel(0, 0, qRgba(0, 0, 0, 0)); // a round corner: kept
    QImage cropped = CropTransparentMargin(shared);
    EXPECT_EQ(cropped, shared.copy(0, 0, 5, 4));

    // Anywhere in the picture; one barely visible pixel counts.
    QImage inside = Transparent(QSize(10, 10));
    inside.setPixel(3, 2, qRgba(1, 0, 0, 1));
    inside.setPixel(6, 7, qRgb(255, 255, 255));
    EXPECT_EQ(CropTransparentMargin(inside), inside.copy(3, 2, 4, 6));

    EXPECT_TRUE(CropTransparentMargin(Transparent(QSize(4, 3))).isNull());

    // A picture without alpha is all window, whatever its unused byte holds.
    QImage opaque(3, 2, QImage::Format_RGB32);
    opaque.fill(0x00123456);
    EXPECT_EQ(CropTransparentMargin(opaque).size(), QSize(3, 2));
}

} // namespace
} // namespace vimbra
