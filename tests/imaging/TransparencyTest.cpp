// Transparent pixels are put onto white by the PNG and BMP readers.
#include "Pictures.h"

#include "imaging/BmpCodec.h"
#include "imaging/ByteReader.h"
#include "imaging/PngCodec.h"

#include <gtest/gtest.h>

// The tables name only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace vimbra;
using namespace vimbra::test;

namespace {

// Converts to RGB first, so indexed and direct-colour pictures can be compared with the same
// expected list. The bytes are read as one run of triples without any row stride, so padding bytes
// between rows would appear as extra pixels.
std::vector<Rgb> Pixels(const Bitmap& b) {
    std::vector<Rgb> out;
    const Bitmap rgb = b.toRgb();
    for (std::size_t i = 0; i + 2 < rgb.pixels.size(); i += 3)
        out.push_back(Rgb{rgb.pixels[i], rgb.pixels[i + 1], rgb.pixels[i + 2]});
    return out;
}

// The flag picks both the name given to the reader and the codec that opens it. The source works
// on the reader, so the reader is declared first and is destroyed last.
Bitmap Decode(const Bytes& file, bool png) {
    const auto reader = MemoryReader(file.data(), file.size(), png ? "t.png" : "t.bmp");
    const auto source = png ? OpenPng(*reader) : OpenBmp(*reader);
    return ReadAll(*source);
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};

// A BMP with the 56-byte header, whose bit masks (red, green, blue, alpha) lie in the header.
Bytes BitfieldsBmp(int width, std::uint16_t depth, const std::uint32_t (&masks)[4], Bytes pixels) {
    // 14 bytes of file header and 56 of info header. The vector starts zeroed, so header fields
    // not written below stay 0. Rows are not padded here: callers pass pixel bytes that already
    // fill a multiple of four.
    Bytes b(14 + 56);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size() + pixels.size()));
    // Pixel data starts right behind the headers, at offset 70.
    Put32(b, 10, static_cast<std::uint32_t>(b.size()));
    Put32(b, 14, 56);
    Put32(b, 18, static_cast<std::uint32_t>(width));
    Put32(b, 22, 1);
    Put16(b, 26, 1);
    Put16(b, 28, depth);
    Put32(b, 30, 3); // BI_BITFIELDS
    // The masks land at offsets 54, 58, 62 and 66, so the last one ends exactly at byte 70.
    for (int i = 0; i < 4; ++i)
        Put32(b, 14 + 40 + 4 * static_cast<std::size_t>(i), masks[i]);
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

} // namespace

TEST(Transparency, PngAlphaAndTransparentColoursArePutOntoWhite) {
    struct Case {
        const char* name;
        PngSpec spec;
        std::vector<Rgb> expected;
    };
    // Each channel becomes (colour * alpha + 255 * (255 - alpha)) / 255, cut to a whole number.
    // Black at alpha 128 gives 127; grey 200 at alpha 128 gives 57985 / 255 = 227. Transparent
    // colours are stored as 16-bit samples, so {0, 0, 0, 255, 0, 0} means pure green. The
    // neighbours, green 254 and grey 51, miss the transparent value by one and must stay as they
    // are.
    const Case cases[] = {
        {"RGBA",
         {.width = 3,
          .height = 1,
          .colourType = 6,
          .rows = {{255, 0, 0, 0, 255, 0, 0, 255, 0, 0, 0, 128}}},
         {kWhite, kRed, {127, 127, 127}}},
        {"16-bit RGBA",
         {.width = 2,
          .height = 1,
          .bitDepth = 16,
          .colourType = 6,
          .rows = {{0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}}},
         {kWhite, {255, 0, 0}}},
        {"grey and alpha",
         {.width = 3, .height = 1, .colourType = 4, .rows = {{0, 0, 0, 255, 200, 128}}},
         {kWhite, {0, 0, 0}, {227, 227, 227}}},
        {"RGB with a transparent colour",
         {.width = 2,
          .height = 1,
          .colourType = 2,
          .transparency = {0, 0, 0, 255, 0, 0},
          .rows = {{0, 255, 0, 0, 254, 0}}},
         {kWhite, {0, 254, 0}}},
        {"grey with a transparent grey",
         {.width = 2, .height = 1, .colourType = 0, .transparency = {0, 50}, .rows = {{50, 51}}},
         {kWhite, {51, 51, 51}}},
        {"interlaced RGBA",
         {.width = 1, .height = 1, .colourType = 6, .interlaced = true, .rows = {{9, 9, 9, 0}}},
         {kWhite}},
        {"opaque RGB stays as it is",
         {.width = 2, .height = 1, .colourType = 2, .rows = {{1, 2, 3, 4, 5, 6}}},
         {{1, 2, 3}, {4, 5, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bitmap b = Decode(MakePng(c.spec), true);
        EXPECT_FALSE(b.layout.indexed());
        EXPECT_EQ(Pixels(b), c.expected);
    }
}

// A palette picture stays indexed: its palette is flattened by the tRNS alphas (entries beyond
// them are opaque).
TEST(Transparency, PaletteWithTrnsKeepsItsIndicesAndFlattensItsColours) {
    // Entry 0 has alpha 0 and turns white, entry 1 is red at alpha 128 and becomes {255, 127,
    // 127}, and entry 2 has no alpha of its own and stays blue.
    const Bytes png = MakePng({.width = 3,
                               .height = 1,
                               .colourType = 3,
                               .palette = {0, 0, 0, 255, 0, 0, 0, 0, 255},
                               .transparency = {0, 128},
                               .rows = {{0, 1, 2}}});
    const Bitmap b = Decode(png, true);
    ASSERT_TRUE(b.layout.indexed());
    EXPECT_EQ(b.layout.palette, (std::vector<Rgb>{kWhite, {255, 127, 127}, {0, 0, 255}}));
    // The indices must come through untouched, since only the palette carries the change.
    EXPECT_EQ(b.pixels, (Bytes{0, 1, 2}));
}

TEST(Transparency, BmpAlphaCountsOnlyWhenSomePixelHasIt) {
    struct Case {
        const char* name;
        Bytes file;
        std::vector<Rgb> expected;
    };
    // Blue, green, red, alpha: red fully transparent, red opaque, black half transparent.
    const Bytes withAlpha = {0, 0, 255, 0, 0, 0, 255, 255, 0, 0, 0, 128};
    // The same colours with no alpha set anywhere. Taken literally, this would make the whole
    // picture white, so the readers must treat such a channel as unused.
    const Bytes zeroAlpha = {0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0};
    // In the overlap case the alpha mask equals the red mask. If it counted as alpha, the last
    // pixel, black with red 0, would turn white; the expected black shows that the mask is
    // ignored. In the 16-bit case the pixels are little-endian 0x7C00 and 0xFC00, and a single set
    // alpha bit has to mean fully opaque.
    const Case cases[] = {
        {"32-bit with an alpha channel",
         MakeBmp({.width = 3, .height = 1, .bitsPerPixel = 32, .pixels = withAlpha}),
         {kWhite, kRed, {127, 127, 127}}},
        {"32-bit, every alpha zero: opaque",
         MakeBmp({.width = 3, .height = 1, .bitsPerPixel = 32, .pixels = zeroAlpha}),
         {kRed, kRed, {0, 0, 0}}},
        {"32-bit bit fields with an alpha mask",
         BitfieldsBmp(3, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, withAlpha),
         {kWhite, kRed, {127, 127, 127}}},
        {"32-bit bit fields, every alpha zero: opaque",
         BitfieldsBmp(3, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}, zeroAlpha),
         {kRed, kRed, {0, 0, 0}}},
        {"32-bit bit fields, alpha mask overlapping red: no alpha",
         BitfieldsBmp(3, 32, {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FF0000}, withAlpha),
         {kRed, kRed, {0, 0, 0}}},
        // 1-5-5-5: the top bit is alpha; red with it clear, red with it set (and padding).
        {"16-bit bit fields with a one-bit alpha",
         BitfieldsBmp(2, 16, {0x7C00, 0x03E0, 0x001F, 0x8000}, {0x00, 0x7C, 0x00, 0xFC}),
         {kWhite, kRed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Pixels(Decode(c.file, false)), c.expected);
    }
}
