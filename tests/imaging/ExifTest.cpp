// The EXIF orientation reader, and turning pictures upright in the row pipeline.
#include "Pictures.h"

#include "imaging/ByteReader.h"
#include "imaging/ExifOrientation.h"
#include "imaging/JpegCodec.h"
#include "imaging/Orientation.h"
#include "imaging/SmoothFit.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>

// The tables name only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace vimbra;
using namespace vimbra::test;

namespace {

// An EXIF block: a Make entry, then the orientation entry (type and count as given).
struct ExifSpec {
    bool little = true;
    std::uint16_t value = 6;
    std::uint16_t type = 3;
    std::uint32_t count = 1;
    std::uint16_t magic = 42;
    std::uint32_t directory = 8;
    bool withOrientation = true;
};

Bytes ExifBlock(const ExifSpec& s) {
    Bytes b = {'E', 'x', 'i', 'f', 0, 0};
    b.reserve(64);
    const auto u16 = [&](std::uint16_t v) {
        if (s.little)
            b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
        else
            b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    };
    const auto u32 = [&](std::uint32_t v) {
        if (s.little) {
            u16(static_cast<std::uint16_t>(v));
            u16(static_cast<std::uint16_t>(v >> 16));
        } else {
            u16(static_cast<std::uint16_t>(v >> 16));
            u16(static_cast<std::uint16_t>(v));
        }
    };
    const std::uint8_t order = s.little ? 'I' : 'M';
    b.push_back(order);
    b.push_back(order);
    u16(s.magic);
    u32(s.directory);
    u16(s.withOrientation ? 2 : 1);
    u16(0x010F); // Make, ASCII, 4 bytes inline
    u16(2);
    u32(4);
    b.insert(b.end(), {'c', 'a', 'm', 0});
    if (s.withOrientation) {
        u16(0x0112);
        u16(s.type);
        u32(s.count);
        u16(s.value);
        u16(0);
    }
    u32(0); // no next directory
    return b;
}

int Read(const Bytes& b) {
    return ExifOrientation(b.data(), b.size());
}

} // namespace

TEST(ExifOrientation, ReadsTheTagInEitherByteOrderAndIgnoresBrokenBlocks) {
    struct Case {
        const char* name;
        ExifSpec spec;
        int expected;
    };
    const Case cases[] = {
        {"little-endian 6", {}, 6},
        {"big-endian 8", {.little = false, .value = 8}, 8},
        {"big-endian 3", {.little = false, .value = 3}, 3},
        {"value 0", {.value = 0}, 1},
        {"value 9", {.little = false, .value = 9}, 1},
        {"a LONG, not a SHORT", {.type = 4}, 1},
        {"count 0", {.count = 0}, 1},
        {"wrong magic number", {.magic = 43}, 1},
        {"directory beyond the block", {.directory = 4000}, 1},
        {"directory at the largest offset", {.directory = 0xFFFFFFFF}, 1},
        {"no orientation tag", {.withOrientation = false}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Read(ExifBlock(c.spec)), c.expected);
    }

    Bytes badOrder = ExifBlock({});
    badOrder[7] = 'M'; // "IM"
    EXPECT_EQ(Read(badOrder), 1);
    Bytes notExif = ExifBlock({});
    notExif[0] = 'X';
    EXPECT_EQ(Read(notExif), 1);
    EXPECT_EQ(ExifOrientation(nullptr, 0), 1);
    // An entry count that runs past the end: the entries that are there are read, no further.
    Bytes manyEntries = ExifBlock({.withOrientation = false});
    manyEntries[14] = 0xFF;
    EXPECT_EQ(Read(manyEntries), 1);

    // Every cut of a good block: the tag counts only while its entry is whole.
    for (const bool little : {true, false}) {
        const Bytes whole = ExifBlock({.little = little});
        const std::size_t entryEnd = 6 + 8 + 2 + 12 + 12;
        for (std::size_t n = 0; n <= whole.size(); ++n) {
            const Bytes cut(whole.begin(), whole.begin() + static_cast<long>(n));
            EXPECT_EQ(Read(cut), n >= entryEnd ? 6 : 1) << n << " bytes";
        }
    }
}

// Resampling the stored rows and turning the result gives the same picture as turning first
// and resampling after: the preparation relies on it to hold only the final picture.
TEST(OrientedRows, TurningAfterResamplingMatchesTurningBefore) {
    const Bitmap stored = PhotoBitmap(90, 61, 3);
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        const Bitmap shown = Orient(stored, o);
        ASSERT_EQ(shown.width(), SwapsSides(o) ? 61 : 90);
        const FitSize target = SmoothFitSize(shown.width(), shown.height(), 40, 9999);
        const Bitmap before = SmoothFit(shown, 40, 9999);

        BitmapRows rows(stored);
        MitchellResampler scaled(rows, SwapsSides(o) ? target.height : target.width,
                                 SwapsSides(o) ? target.width : target.height);
        OrientedRows turned(scaled, o);
        const Bitmap after = ReadAll(turned);
        ASSERT_EQ(after.width(), target.width);
        ASSERT_EQ(after.height(), target.height);
        int worst = 0;
        for (std::size_t i = 0; i < after.pixels.size(); ++i)
            worst = std::max(worst, std::abs(after.pixels[i] - before.pixels[i]));
        EXPECT_LE(worst, 1);
    }
    // Bands of turned rows end where the picture does (height not a multiple of the band).
    const Bitmap tall = Orient(PhotoBitmap(150, 5), 6);
    EXPECT_EQ(tall.width(), 5);
    EXPECT_EQ(tall.height(), 150);
    EXPECT_EQ(Orient(tall, 8).pixels, PhotoBitmap(150, 5).pixels);
}

TEST(OpenJpeg, TellsTheOrientationAndPicksTheDctScaleForTheTurnedSize) {
    QTemporaryDir dir;
    const std::string path = QFile::encodeName(dir.filePath(QStringLiteral("p.jpg"))).toStdString();
    WriteJpeg(PhotoBitmap(4000, 3000), 80, path);
    const Bytes plain = ReadBytes(path);
    WriteBytes(path, WithJpegMarker(plain, 0xE1, ExifBlock({.little = false, .value = 6})));
    const auto reader = OpenFileReader(path);
    int toldWidth = 0, toldHeight = 0;
    const auto source = OpenJpeg(*reader, [&](int w, int h) {
        toldWidth = w;
        toldHeight = h;
        return SmoothFitSize(w, h, 800, 9999);
    });
    EXPECT_EQ(source->metadata().orientation, 6);
    EXPECT_EQ(toldWidth, 3000);
    EXPECT_EQ(toldHeight, 4000);
    // 800 x 1066 as shown needs 1066 x 800 as stored: half scale, not a quarter (1000 x 750).
    EXPECT_EQ(source->layout().width, 2000);
    EXPECT_EQ(source->layout().height, 1500);

    // A broken EXIF block (its directory lies outside) is no reason to refuse the picture.
    WriteBytes(path, WithJpegMarker(plain, 0xE1, ExifBlock({.directory = 60000})));
    const auto again = OpenFileReader(path);
    const auto broken = OpenJpeg(*again);
    EXPECT_EQ(broken->metadata().orientation, 1);
    EXPECT_EQ(broken->layout().width, 4000);
}
