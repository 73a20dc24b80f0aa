#include "Pictures.h"

#include "imaging/BitmapFilters.h"
#include "imaging/ImageError.h"
#include "imaging/SmoothFit.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vimbra;
using namespace vimbra::test;

TEST(SmoothFitSize, FollowsTheIntegerRules) {
    struct Case {
        int w, h, maxW, maxH;
        FitSize expected;
    };
    const Case cases[] = {
        // "Max Width 800" with the upload height limit (the caller shrinks only wider pictures).
        {1366, 768, 800, 9999, {800, 449}},
        {1920, 1080, 800, 9999, {800, 450}},
        {1000, 1000, 800, 9999, {800, 800}},
        {1000, 20000, 800, 9999, {499, 9999}},
        // The 428 x 306 preview, enlarging too.
        {100, 50, 428, 306, {428, 214}},
        {2000, 500, 428, 306, {428, 107}},
        {400, 600, 428, 306, {204, 306}},
        {1000, 1000, 428, 306, {306, 306}},
        // A side that would come out as nothing keeps one pixel.
        {30000, 1, 800, 9999, {800, 1}},
        {1, 30000, 800, 9999, {1, 9999}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SmoothFitSize(c.w, c.h, c.maxW, c.maxH), c.expected)
            << c.w << " x " << c.h << " into " << c.maxW << " x " << c.maxH;
}

namespace {

// The same filter written the plain way: every output pixel sums its whole neighbourhood in
// double precision, rows and columns weighted independently, edges repeated.
std::vector<double> Weights1D(int src, int dst, int i, int& first) {
    const double scale = double(dst) / src;
    const double stretch = scale < 1 ? scale : 1.0;
    const double centre = (i + 0.5) / scale - 0.5;
    const double reach = 2.0 / stretch;
    first = static_cast<int>(std::ceil(centre - reach));
    const int last = static_cast<int>(std::floor(centre + reach));
    std::vector<double> w;
    double total = 0;
    for (int j = first; j <= last; ++j) {
        const double x = std::fabs((centre - j) * stretch);
        const double B = 1.0 / 3, C = 1.0 / 3;
        double v = 0;
        if (x < 1)
            v = ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) /
                6;
        else if (x < 2)
            v = ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                 (8 * B + 24 * C)) /
                6;
        w.push_back(v);
        total += v;
    }
    for (double& v : w)
        v /= total;
    return w;
}

Bitmap ReferenceResample(const Bitmap& src, int dw, int dh) {
    Bitmap out = Bitmap::Rgb24(dw, dh);
    const int sw = src.width(), sh = src.height();
    for (int y = 0; y < dh; ++y) {
        int fy;
        const auto wy = Weights1D(sh, dh, y, fy);
        for (int x = 0; x < dw; ++x) {
            int fx;
            const auto wx = Weights1D(sw, dw, x, fx);
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (std::size_t j = 0; j < wy.size(); ++j) {
                    const int sy = std::clamp(fy + static_cast<int>(j), 0, sh - 1);
                    for (std::size_t i = 0; i < wx.size(); ++i) {
                        const int sx = std::clamp(fx + static_cast<int>(i), 0, sw - 1);
                        sum += wy[j] * wx[i] * src.row(sy)[3 * sx + c];
                    }
                }
                out.row(y)[3 * x + c] =
                    static_cast<std::uint8_t>(std::clamp(std::lround(sum), 0L, 255L));
            }
        }
    }
    return out;
}

} // namespace

TEST(SmoothFit, MatchesAPlainMitchellResamplerWithinOneStep) {
    struct Case {
        int w, h, maxW;
    };
    const Case cases[] = {{97, 61, 40}, {64, 64, 50}, {30, 20, 120},
                          {200, 9, 3},  {5, 300, 2},  {40, 30, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + " to " +
                     std::to_string(c.maxW));
        const Bitmap src = NoiseBitmap(c.w, c.h, static_cast<std::uint32_t>(c.w));
        const Bitmap got = SmoothFit(src, c.maxW, 9999);
        const FitSize size = SmoothFitSize(c.w, c.h, c.maxW, 9999);
        ASSERT_EQ(got.width(), size.width);
        ASSERT_EQ(got.height(), size.height);
        const Bitmap want = ReferenceResample(src, size.width, size.height);
        int worst = 0;
        for (std::size_t i = 0; i < got.pixels.size(); ++i)
            worst = std::max(worst, std::abs(int(got.pixels[i]) - int(want.pixels[i])));
        EXPECT_LE(worst, 1);
    }
}

TEST(SmoothFit, ExpandsIndexedPicturesAndRefusesEmptyOnes) {
    Bitmap indexed;
    indexed.layout = PixelLayout{4, 4, 8, {{10, 20, 30}, {200, 210, 220}}};
    indexed.pixels.assign(16, 1);
    const Bitmap out = SmoothFit(indexed, 2, 9999);
    EXPECT_EQ(out.layout.bitsPerPixel, 24);
    EXPECT_EQ(out.pixels, (std::vector<std::uint8_t>{200, 210, 220, 200, 210, 220, 200, 210, 220,
                                                     200, 210, 220}));

    try {
        SmoothFit(Bitmap{}, 100, 100);
        ADD_FAILURE() << "accepted";
    } catch (const ImageError& e) {
        EXPECT_STREQ(e.what(), "Source bitmap too small");
    }
}

TEST(LightenBitmap, MovesEveryByteTowardWhite) {
    Bitmap b = Bitmap::Rgb24(2, 1);
    b.pixels = {0, 50, 100, 128, 200, 255};
    LightenBitmap(b, 150);
    EXPECT_EQ(b.pixels, (std::vector<std::uint8_t>{150, 170, 191, 202, 232, 255}));

    Bitmap dark = Bitmap::Rgb24(1, 1);
    dark.pixels = {0, 100, 255};
    LightenBitmap(dark, -300); // 0 + (-300 * 255) / 255 = -300, clamped
    EXPECT_EQ(dark.pixels, (std::vector<std::uint8_t>{0, 0, 255}));

    // Every byte value for a range of amounts, against the rule itself.
    for (std::int32_t amount : {0, 1, 77, 150, 254, 255, 256, 1000, -5}) {
        Bitmap all = Bitmap::Rgb24(256, 1);
        for (int x = 0; x < 256 * 3; ++x)
            all.pixels[static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(x / 3);
        LightenBitmap(all, amount);
        for (int x = 0; x < 256 * 3; ++x)
            ASSERT_EQ(all.pixels[static_cast<std::size_t>(x)],
                      ClampByte(x / 3 + amount * (255 - x / 3) / 255))
                << "amount " << amount << ", byte " << x / 3;
    }

    EXPECT_EQ(ClampByte(256), 255);
    EXPECT_EQ(ClampByte(-1), 0);
    EXPECT_EQ(ClampByte(77), 77);
}
