/*
 * Writes real picture files into a temporary folder, loads each with LoadPic for a 428 x 306 box
 * and checks what comes back. A result has a kind, a picture to show and a full-size picture for
 * the clipboard, and the tests check these separately because the scaled one says nothing about
 * the other. Pictures come from the shared helpers, except the GIF, which is built here byte by
 * byte. Each test has its own folder, which goes when the test ends.
 */
#include "Pictures.h"

#include "imaging/BmpCodec.h"
#include "imaging/ImageError.h"
#include "imaging/Preview.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The tables name only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

using namespace vimbra;
using namespace vimbra::test;

TEST(LoadPic, ScalesToTheBoxAndKeepsTheWholePictureForTheClipboard) {
    QTemporaryDir dir;
    struct Case {
        int w, h, ew, eh;
        const char* ext;
    };
    // The smaller of the two ratios decides, and small pictures are enlarged too: 100 x 50 grows
    // by 428 / 100 to 428 x 214, while 400 x 600 is held by its height, 306 / 600, and becomes 204
    // x 306.
    const Case cases[] = {{100, 50, 428, 214, ".bmp"},
                          {2000, 500, 428, 107, ".jpg"},
                          {400, 600, 204, 306, ".png"},
                          {1000, 1000, 306, 306, ".bmp"}};
    for (const Case& c : cases) {
        // Only the ending is put in upper case, so the files are named like "pic.BMP" and the type
        // must be found without regard to case.
        const QString path =
            dir.filePath(QStringLiteral("pic") + QString::fromLatin1(c.ext).toUpper());
        const std::string native = QFile::encodeName(path).toStdString();
        const Bitmap b = PhotoBitmap(c.w, c.h);
        if (std::string(c.ext) == ".bmp")
            WriteBmp(b, native);
        else if (std::string(c.ext) == ".png")
            WritePng(b, native);
        else
            WriteJpeg(b, 90, native);
        const PreviewPicture p = LoadPic(path, QSize(428, 306));
        EXPECT_EQ(p.kind, PreviewPicture::Kind::Scaled);
        EXPECT_EQ(p.shown.size(), QSize(c.ew, c.eh));
        EXPECT_EQ(p.clipboard.size(), QSize(c.w, c.h));
    }
}

namespace {
// A one-colour GIF written by hand: 2-bit LZW codes with a clear code after every two pixels, so
// the code size never grows.
Bytes SolidGif(int width, int height) {
    Bytes g = {'G', 'I', 'F', '8', '9', 'a'};
    // GIF stores its numbers low byte first: 600 is 0x0258 and goes out as 0x58, 0x02.
    auto put16 = [&](int v) {
        g.push_back(static_cast<std::uint8_t>(v));
        g.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    put16(width);
    put16(height);
    g.insert(g.end(), {0x81, 0, 0});                               // 4-colour global table
    g.insert(g.end(), {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}); // black, red, green, blue
    g.push_back(0x2C);
    put16(0);
    put16(0);
    put16(width);
    put16(height);
    g.push_back(0);
    g.push_back(2); // minimum code size
    Bytes data;
    std::uint32_t bits = 0;
    int count = 0;
    auto code = [&](std::uint32_t c) {
        // Codes are packed from the lowest bit up. At most 7 bits wait from the call before, so 3
        // more always fit.
        bits |= c << count;
        count += 3;
        while (count >= 8) {
            data.push_back(static_cast<std::uint8_t>(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    const long pixels = long{width} * height;
    // Code 4 clears the table and code 1 is a red pixel. An odd number of pixels ends with a
    // single code 1, since one more would overrun the picture.
    for (long i = 0; i < pixels; i += 2) {
        code(4);
        code(1);
        if (i + 1 < pixels)
            code(1);
    }
    code(5);
    if (count > 0)
        data.push_back(static_cast<std::uint8_t>(bits));
    // Picture data goes out in blocks with a one-byte length, hence 255 at most. For 600 x 20 the
    // codes take 54,003 bits, or 6,751 bytes: 26 full blocks and one of 121. The zero byte after
    // the loop ends the chain.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - at);
        g.push_back(static_cast<std::uint8_t>(n));
        g.insert(g.end(), data.begin() + static_cast<long>(at),
                 data.begin() + static_cast<long>(at + n));
    }
    g.push_back(0);
    g.push_back(0x3B);
    return g;
}
} // namespace

TEST(LoadPic, ShowsGifsUnscaledAndIgnoresOtherTypes) {
    QTemporaryDir dir;
    const QString gif = dir.filePath(QStringLiteral("a.GIF"));
    WriteBytes(QFile::encodeName(gif).toStdString(), SolidGif(600, 20));
    const PreviewPicture p = LoadPic(gif, QSize(428, 306));
    EXPECT_EQ(p.kind, PreviewPicture::Kind::Gif);
    EXPECT_EQ(p.shown.size(), QSize(600, 20));
    // The last pixel is red only if the whole data stream was decoded.
    EXPECT_EQ(p.shown.pixel(599, 19), qRgb(255, 0, 0));
    EXPECT_TRUE(p.clipboard.isNull());

    // No such file is written, so the answer must come from the name alone; the known types below
    // do throw when the file is missing.
    EXPECT_EQ(LoadPic(dir.filePath(QStringLiteral("a.tif")), QSize(428, 306)).kind,
              PreviewPicture::Kind::None);
    EXPECT_THROW(LoadPic(dir.filePath(QStringLiteral("missing.png")), QSize(428, 306)), ImageError);
    EXPECT_THROW(LoadPic(dir.filePath(QStringLiteral("missing.gif")), QSize(428, 306)), ImageError);
}

// The preview shows what the prepared file will: a camera picture upright (the tag of a phone
// held upright, 6), a transparent background white.
TEST(LoadPic, ShowsCameraPicturesUprightAndTransparencyOnWhite) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("phone.jpg"));
    const std::string native = QFile::encodeName(path).toStdString();
    Bitmap stored = Bitmap::Rgb24(400, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            (x < 50 && y < 50 ? stored.row(y)[3 * x] : stored.row(y)[3 * x + 2]) = 255;
    WriteJpeg(stored, 95, native);
    const Bytes exif = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                        0x12, 0x01, 3,   0,   1, 0, 0,   0,   6,  0, 0, 0, 0, 0, 0, 0};
    WriteBytes(native, WithJpegMarker(ReadBytes(native), 0xE1, exif));
    const PreviewPicture p = LoadPic(path, QSize(428, 306));
    // Turned upright the picture is 200 x 400, and 306 / 400 of that is 153 x 306. Stored pixel
    // (25, 24) lands at (199 - 24, 25), the red point probed below.
    EXPECT_EQ(p.shown.size(), QSize(153, 306));
    ASSERT_EQ(p.clipboard.size(), QSize(200, 400));
    EXPECT_GT(qRed(p.clipboard.pixel(175, 25)), 200) << "the marked corner is top right";
    EXPECT_LT(qRed(p.clipboard.pixel(25, 25)), 60);

    const QString logo = dir.filePath(QStringLiteral("logo.png"));
    // Both pixels hold black and differ only in alpha, 0 and 255, so a loader that just dropped
    // the alpha would give two black pixels.
    WriteBytes(
        QFile::encodeName(logo).toStdString(),
        MakePng({.width = 2, .height = 1, .colourType = 6, .rows = {{0, 0, 0, 0, 0, 0, 0, 255}}}));
    const PreviewPicture l = LoadPic(logo, QSize(428, 306));
    EXPECT_EQ(l.clipboard.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(l.clipboard.pixel(1, 0), qRgb(0, 0, 0));
}
