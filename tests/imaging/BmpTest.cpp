#include "Pictures.h"

#include "imaging/BmpCodec.h"
#include "imaging/ByteReader.h"
#include "imaging/ImageError.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vimbra;
using namespace vimbra::test;

namespace {

Bitmap Decode(const Bytes& bytes, const std::string& name = "pic.bmp") {
    const auto reader = MemoryReader(bytes.data(), bytes.size(), name);
    const auto source = OpenBmp(*reader);
    return ReadAll(*source);
}

std::vector<Rgb> Colours(const Bitmap& b) {
    std::vector<Rgb> out;
    const Bitmap rgb = b.toRgb();
    for (std::size_t i = 0; i + 2 < rgb.pixels.size(); i += 3)
        out.push_back(Rgb{rgb.pixels[i], rgb.pixels[i + 1], rgb.pixels[i + 2]});
    return out;
}

const Rgb kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};

// Every 2 x 2 picture below shows, top to bottom: red green / blue white.
struct GoodBmp {
    const char* name;
    BmpSpec spec;
    int expectedDepth;
    std::vector<Rgb> expected = {kRed, kGreen, kBlue, kWhite};
};

std::vector<GoodBmp> GoodBmps() {
    const std::vector<std::uint32_t> pal = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    std::vector<GoodBmp> v;
    // Bottom-up: the last row of the picture comes first.
    v.push_back({"1 bpp",
                 {2, 2, 1, 0, 2, {0x0000FF, 0xFFFFFF}, {}, {0x40, 0, 0, 0, 0x80, 0, 0, 0}},
                 1,
                 {kWhite, kBlue, kBlue, kWhite}});
    v.push_back({"4 bpp", {2, 2, 4, 0, 4, pal, {}, {0x23, 0, 0, 0, 0x01, 0, 0, 0}}, 4});
    v.push_back({"8 bpp", {2, 2, 8, 0, 4, pal, {}, {2, 3, 0, 0, 0, 1, 0, 0}}, 8});
    v.push_back({"8 bpp top-down", {2, -2, 8, 0, 4, pal, {}, {0, 1, 0, 0, 2, 3, 0, 0}}, 8});
    v.push_back(
        {"16 bpp 5-5-5", {2, 2, 16, 0, 0, {}, {}, {0x1F, 0, 0xFF, 0x7F, 0, 0x7C, 0xE0, 0x03}}, 24});
    v.push_back(
        {"16 bpp bit fields 5-6-5",
         {2, 2, 16, 3, 0, {}, {0xF800, 0x07E0, 0x001F}, {0x1F, 0, 0xFF, 0xFF, 0, 0xF8, 0xE0, 0x07}},
         24});
    v.push_back(
        {"24 bpp",
         {2, 2, 24, 0, 0, {}, {}, {255, 0, 0, 255, 255, 255, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}},
         24});
    v.push_back(
        {"32 bpp",
         {2, 2, 32, 0, 0, {}, {}, {255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 255, 0, 0, 255, 0, 0}},
         24});
    v.push_back({"32 bpp bit fields, top-down",
                 {2,
                  -2,
                  32,
                  3,
                  0,
                  {},
                  {0x000000FF, 0x0000FF00, 0x00FF0000},
                  {255, 0, 0, 0, 0, 255, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0}},
                 24});
    return v;
}

} // namespace

TEST(BmpReader, ReadsEveryDepthAndOrientation) {
    for (const GoodBmp& c : GoodBmps()) {
        SCOPED_TRACE(c.name);
        const Bitmap b = Decode(MakeBmp(c.spec));
        ASSERT_EQ(b.width(), 2);
        ASSERT_EQ(b.height(), 2);
        EXPECT_EQ(b.layout.bitsPerPixel, c.expectedDepth);
        EXPECT_EQ(Colours(b), c.expected);
    }
}

TEST(BmpWriter, WritesA24BitFileThatReadsBack) {
    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("out.bmp")).toStdString();
    const Bitmap in = NoiseBitmap(5, 3); // 15-byte rows padded to 16
    WriteBmp(in, path);
    const Bytes bytes = ReadBytes(path);
    ASSERT_EQ(bytes.size(), 54u + 16u * 3u);
    EXPECT_EQ(bytes[28], 24);
    EXPECT_EQ(Decode(bytes).pixels, in.pixels);
}

// A small corpus of lying BMP files in the manner of the well-known BMP test suites. Each must be
// refused with a message that names the file and the fault, before anything large is allocated.
TEST(BmpReader, RefusesLyingHeaders) {
    const BmpSpec good8{2, 2, 8, 0, 2, {0xFF0000, 0x00FF00}, {}, {0, 1, 0, 0, 1, 0, 0, 0}};
    const BmpSpec good16{2, 2, 16, 3, 0, {}, {0xF800, 0x07E0, 0x001F}, Bytes(8, 0)};
    struct Case {
        const char* name;
        Bytes bytes;
        const char* says;
    };
    auto with = [](BmpSpec s, auto change) {
        change(s);
        return MakeBmp(s);
    };
    auto patched = [](Bytes b, std::size_t at, std::uint32_t v) {
        Put32(b, at, v);
        return b;
    };
    std::vector<Case> cases = {
        {"zero width", with(good8, [](BmpSpec& s) { s.width = 0; }), "size 0 x 2"},
        {"negative width", with(good8, [](BmpSpec& s) { s.width = -2; }), "size -2 x 2"},
        {"zero height", with(good8, [](BmpSpec& s) { s.height = 0; }), "size 2 x 0"},
        {"side above 32767", with(good8, [](BmpSpec& s) { s.width = 40000; }), "too large"},
        {"more than 100 megapixels", with(good8, [](BmpSpec& s) { s.width = s.height = 20000; }),
         "too large"},
        {"huge but cut short", with(good8, [](BmpSpec& s) { s.width = s.height = 9000; }),
         "pixel data lies outside the file"},
        {"depth 7", with(good8, [](BmpSpec& s) { s.bitsPerPixel = 7; }), "impossible bit depth 7"},
        {"depth 0", with(good8, [](BmpSpec& s) { s.bitsPerPixel = 0; }), "impossible bit depth 0"},
        {"run-length compression", with(good8, [](BmpSpec& s) { s.compression = 1; }),
         "unsupported compression 1"},
        {"bit fields at 24 bpp", with(good16, [](BmpSpec& s) { s.bitsPerPixel = 24; }),
         "bit fields need 16 or 32"},
        {"zero mask", with(good16, [](BmpSpec& s) { s.masks[1] = 0; }), "bit mask is zero"},
        {"overlapping masks", with(good16, [](BmpSpec& s) { s.masks[1] = 0x0FE0; }),
         "bit masks overlap"},
        {"mask beyond 16 bits", with(good16, [](BmpSpec& s) { s.masks[0] = 0x1F0000; }),
         "outside the pixel"},
        {"too many colours", with(good8, [](BmpSpec& s) { s.colorsUsed = 300; }),
         "palette of 300 colours"},
        {"palette beyond the file", with(good8, [](BmpSpec& s) { s.colorsUsed = 200; }),
         "palette lies outside the file"},
        {"palette index out of range", with(good8, [](BmpSpec& s) { s.pixels[1] = 5; }),
         "palette index 5 out of range"},
        {"pixel data cut short", with(good8, [](BmpSpec& s) { s.pixels.resize(6); }),
         "pixel data lies outside the file"},
        {"pixel offset beyond the file", patched(MakeBmp(good8), 10, 0x7FFFFFF0),
         "pixel data lies outside the file"},
        {"pixel offset inside the header", patched(MakeBmp(good16), 10, 20),
         "pixel data overlaps the header"},
        {"unknown header size", patched(MakeBmp(good8), 14, 99), "unknown header size 99"},
        {"planes 2",
         [&] {
             Bytes b = MakeBmp(good8);
             Put16(b, 26, 2);
             return b;
         }(),
         "plane count 2"},
        {"not a BMP",
         Bytes{'P', 'K', 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "no BMP file header"},
        {"ten bytes", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0}, "no BMP file header"},
        {"empty", Bytes{}, "no BMP file header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Decode(c.bytes, "/pictures/liar.bmp");
            ADD_FAILURE() << "accepted";
        } catch (const DecodeError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("/pictures/liar.bmp"), std::string::npos) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
}
