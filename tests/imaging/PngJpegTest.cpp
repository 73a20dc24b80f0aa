/*
 * Checks the PNG and JPEG writers and readers against the file formats and against zlib itself,
 * not just against each other. Written files are taken apart by small parsers here, their
 * compressed data is inflated or deflated again with plain zlib, and the pictures are decoded back
 * and compared. Damaged and hand-made files then go through in-memory readers to see that they are
 * refused with the right message or decoded to the right pixels. Tests that need files on disk
 * share one fixture with a temporary directory.
 */
#include "Pictures.h"

#include "imaging/ByteReader.h"
#include "imaging/ImageError.h"
#include "imaging/JpegCodec.h"
#include "imaging/ParallelDeflate.h"
#include "imaging/PngCodec.h"
#include "imaging/SmoothFit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>

using namespace vimbra;
using namespace vimbra::test;

namespace {

struct Chunk {
    std::string type;
    Bytes data;
};

// Walks the chunks after the 8-byte signature. Checksums are stepped over, not verified, and
// lengths are taken at their word, so this is for well-formed files.
std::vector<Chunk> PngChunks(const Bytes& file) {
    std::vector<Chunk> chunks;
    std::size_t at = 8;
    // Length, type and checksum take 12 bytes, the size of a chunk without data such as IEND.
    while (at + 12 <= file.size()) {
        const std::uint32_t length = Get32BE(file, at);
        Chunk c;
        c.type.assign(file.begin() + static_cast<long>(at) + 4,
                      file.begin() + static_cast<long>(at) + 8);
        c.data.assign(file.begin() + static_cast<long>(at) + 8,
                      file.begin() + static_cast<long>(at + 8 + length));
        chunks.push_back(std::move(c));
        at += 12 + length;
    }
    return chunks;
}

// The output must fit in 64 MB. `size` goes in as the room available and comes back as the bytes
// written, which the buffer is then cut to.
Bytes Inflate(const Bytes& in) {
    Bytes out(64 << 20);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, in.data(), in.size()), Z_OK);
    out.resize(size);
    return out;
}

// Compresses in a single call with plain zlib, as the reference for byte-for-byte comparison. The
// result depends on each setting, including the memory level 8, which is zlib's default.
Bytes Deflate(const Bytes& in, int level, int windowBits, int strategy) {
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, windowBits, 8, strategy), Z_OK);
    // The bound depends on the settings, so it is asked for after the initialisation. It leaves
    // room for one Z_FINISH call to reach the end of the stream.
    Bytes out(deflateBound(&z, in.size()));
    // zlib declares the input pointer without const by default, though deflate only reads through
    // it.
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The source reads through the reader, so the reader is declared first and thereby destroyed last.
Bitmap DecodeFile(const std::string& path, bool jpeg) {
    const auto reader = OpenFileReader(path);
    const auto source = jpeg ? OpenJpeg(*reader) : OpenPng(*reader);
    return ReadAll(*source);
}

// googletest makes a new fixture for each test, so each gets its own empty directory, removed
// again with the object. The aliases further down give the tests other suite names on this same
// class.
class Files : public ::testing::Test {
protected:
    std::string path(const char* name) {
        return dir.filePath(QString::fromLatin1(name)).toStdString();
    }
    QTemporaryDir dir;
};

} // namespace

using PngWriterTest = Files;

TEST_F(PngWriterTest, WritesLevel7SubFilteredRowsInChunksOfAtMost65535Bytes) {
    // Patterned enough that each zlib level compresses it differently.
    Bitmap in = PhotoBitmap(600, 400);
    // x counts bytes, not pixels: 600 pixels of 3 bytes make 1800. A third of the tiles, each 90
    // bytes by 40 rows, is overwritten with the pattern.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 1800; ++x)
            if ((x / 90 + y / 40) % 3 == 0)
                in.row(y)[x] = static_cast<std::uint8_t>((x ^ y) * 7 + (x * x + y * y) / 16);
    WritePng(in, path("photo.png"));
    const auto chunks = PngChunks(ReadBytes(path("photo.png")));
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.front().data[8], 8);  // bits per sample
    EXPECT_EQ(chunks.front().data[9], 2);  // truecolour
    EXPECT_EQ(chunks.front().data[12], 0); // no interlacing
    Bytes stream;
    int idats = 0;
    for (std::size_t i = 0; i < chunks.size(); ++i) {
        if (chunks[i].type != "IDAT")
            continue;
        ++idats;
        EXPECT_LE(chunks[i].data.size(), 65535u);
        // A data chunk followed by another one must be full; the last may be shorter.
        if (i + 1 < chunks.size() && chunks[i + 1].type == "IDAT") {
            EXPECT_EQ(chunks[i].data.size(), 65535u) << "only the last data chunk is short";
        }
        stream.insert(stream.end(), chunks[i].data.begin(), chunks[i].data.end());
    }
    EXPECT_GE(idats, 3);
    EXPECT_EQ(chunks.back().type, "IEND");

    // zlib header: FLEVEL 3 is what levels 7 to 9 write.
    EXPECT_EQ(stream[0] & 0x0F, 8);
    EXPECT_EQ(stream[1] >> 6, 3);
    const Bytes raw = Inflate(stream);
    // Each row is one filter byte and 1800 colour bytes, so 400 rows make 720400 bytes.
    ASSERT_EQ(raw.size(), 400u * (1 + 600 * 3));
    // Filter type 1 is Sub, which stores each byte as its difference from the same channel of the
    // pixel to the left.
    for (int y = 0; y < 400; ++y)
        ASSERT_EQ(raw[static_cast<std::size_t>(y) * (1 + 1800)], 1) << "filter of row " << y;
    // Compressing the same filtered rows at level 7 gives the very same stream.
    const int windowBits = (stream[0] >> 4) + 8;
    EXPECT_EQ(Deflate(raw, 7, windowBits, Z_FILTERED), stream);
    // Shows that this picture tells levels 6 and 7 apart; without that, the equality above would
    // say nothing about the level.
    EXPECT_NE(Deflate(raw, 6, windowBits, Z_FILTERED), stream);

    EXPECT_EQ(DecodeFile(path("photo.png"), false).pixels, in.pixels);
}

namespace {
// zlib's own inflate reads the whole stream: it must end exactly at the stream's end, with the
// checksum right.
Bytes InflateStream(const Bytes& in) {
    z_stream z{};
    EXPECT_EQ(inflateInit(&z), Z_OK);
    Bytes out;
    std::uint8_t buffer[1 << 16];
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    int rc = Z_OK;
    // inflate returns Z_OK while there is more to do. On a stream cut short it finds no further
    // progress possible and returns Z_BUF_ERROR, so the loop ends and the check below fails
    // instead of hanging.
    while (rc == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        // Appended before the return code is looked at, because the call that reports the end
        // usually delivers bytes too.
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
    }
    EXPECT_EQ(rc, Z_STREAM_END) << z.msg;
    EXPECT_EQ(z.avail_in, 0u) << "bytes after the end of the stream";
    inflateEnd(&z);
    return out;
}
} // namespace

// Large pictures are deflated in blocks on several threads and still make one zlib stream.
TEST_F(PngWriterTest, LargePicturesAreOneLevel7Stream) {
    const Bitmap in = PhotoBitmap(1200, 700); // 2.5 MB of rows: three blocks
    WritePng(in, path("big.png"));
    Bytes stream;
    for (const Chunk& c : PngChunks(ReadBytes(path("big.png"))))
        if (c.type == "IDAT") {
            EXPECT_LE(c.data.size(), 65535u);
            stream.insert(stream.end(), c.data.begin(), c.data.end());
        }
    // Deflate with a 32 KB window. The parallel route has to write this header itself or take it
    // from zlib, and either way readers depend on it.
    EXPECT_EQ(stream[0], 0x78);
    EXPECT_EQ(stream[1] >> 6, 3); // FLEVEL of levels 7 to 9
    // InflateStream, unlike Inflate, also fails on bytes left after the checksum, as a second
    // stream joined on would leave.
    const Bytes raw = InflateStream(stream);
    ASSERT_EQ(raw.size(), 700u * (1 + 3600));
    EXPECT_EQ(DecodeFile(path("big.png"), false).pixels, in.pixels);
}

// Whatever the number of threads and wherever the input ends against the block boundaries,
// zlib's inflate reads one stream that gives the input back, and the bytes do not depend on the
// thread count. Input that fits one block gives exactly what zlib's deflate() gives; larger input
// must still find matches across block boundaries (each block sees the 32 KB before it).
TEST(ParallelDeflateTest, IsOneZlibStreamForEveryThreadCountAndBlockBoundary) {
    const std::size_t mb = ParallelDeflate::kBlockSize;
    // A 20100-byte random segment over and over: compressed once, then matched.
    const Bytes segment = NoiseBitmap(100, 67).pixels;
    // 100 x 67 pixels of 3 bytes. The segment must stay shorter than deflate's 32 KB window, or
    // its previous copy would be out of reach and the size limit below would mean nothing.
    ASSERT_EQ(segment.size(), 20100u);
    Bytes all(2 * mb + 1);
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = segment[i % segment.size()];
    // The compressed size of the first full block at the same settings, used as the yardstick for
    // the size limit.
    const std::size_t oneBlock =
        Deflate(Bytes(all.begin(), all.begin() + static_cast<long>(mb)), 7, 15, Z_FILTERED).size();

    // One byte below, at and above each block boundary. Size 0 never calls write(), so finish()
    // alone must produce a valid empty stream.
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, mb - 1, mb, mb + 1, 2 * mb - 1, 2 * mb, 2 * mb + 1}) {
        SCOPED_TRACE(testing::Message() << "size " << size);
        const Bytes input(all.begin(), all.begin() + static_cast<long>(size));
        Bytes first;
        // One thread has to come first: its stream is what the runs with 2 and 4 threads are
        // compared with.
        for (const unsigned threads : {1u, 2u, 4u}) {
            SCOPED_TRACE(testing::Message() << "threads " << threads);
            // Declared before the deflater because the callback appends to it by reference for as
            // long as the deflater lives.
            Bytes stream;
            ParallelDeflate deflater(7, Z_FILTERED, threads,
                                     [&stream](const std::uint8_t* data, std::size_t n) {
                                         stream.insert(stream.end(), data, data + n);
                                     });
            // Odd pieces, so that writes straddle the block boundaries.
            for (std::size_t at = 0; at < size; at += 77777)
                deflater.write(input.data() + at, std::min<std::size_t>(77777, size - at));
            // The stream may be judged only after this: finish() is what brings out the end of the
            // data and the checksum.
            deflater.finish();

            EXPECT_EQ(InflateStream(stream), input);
            if (threads == 1) {
                first = stream;
            } else {
                EXPECT_EQ(stream, first);
            }
            // Strictly below one block. From a full block upwards, the round trip and the size
            // limit are the checks.
            if (size < mb) {
                EXPECT_EQ(stream, Deflate(input, 7, 15, Z_FILTERED));
            }
            // Later blocks are matched against the bytes before them, not compressed afresh
            // (which would cost about another oneBlock each).
            const std::size_t blocks = std::max<std::size_t>(1, (size + mb - 1) / mb);
            // Each block after the first may add half of oneBlock. Three blocks get 2 * oneBlock +
            // 64, where blocks compressed without sight of each other would need about 3 *
            // oneBlock if full.
            EXPECT_LT(stream.size(), oneBlock + 64 + (blocks - 1) * oneBlock / 2);
        }
    }
}

TEST_F(PngWriterTest, KeepsIndexedPicturesIndexedAtTheirDepth) {
    Bitmap in;
    // At 4 bits a pixel, an odd width leaves half a byte over in each packed row: 9 pixels take
    // 4.5 bytes, stored as 5.
    in.layout.width = 9;
    in.layout.height = 2;
    in.layout.bitsPerPixel = 4;
    in.layout.palette = {{1, 2, 3}, {200, 100, 0}, {9, 9, 9}};
    // The bitmap holds one index per byte, 9 x 2 = 18 of them, whatever the depth in the file.
    in.pixels = {0, 1, 2, 0, 1, 2, 0, 1, 2, 2, 2, 2, 1, 1, 1, 0, 0, 0};
    WritePng(in, path("pal.png"));
    const auto chunks = PngChunks(ReadBytes(path("pal.png")));
    EXPECT_EQ(chunks[0].data[8], 4); // depth
    EXPECT_EQ(chunks[0].data[9], 3); // palette
    EXPECT_EQ(chunks[1].type, "PLTE");
    // Three entries of 3 bytes: the palette keeps its length and is not filled up to the 16
    // colours that 4 bits could address.
    EXPECT_EQ(chunks[1].data.size(), 9u);
    const Bitmap back = DecodeFile(path("pal.png"), false);
    EXPECT_EQ(back.layout.bitsPerPixel, 4);
    EXPECT_EQ(back.layout.palette, in.layout.palette);
    EXPECT_EQ(back.pixels, in.pixels);
}

using JpegWriterTest = Files;

TEST_F(JpegWriterTest, WritesBaselineFilesWithTheStandardTablesAtTheQuality) {
    // libjpeg's standard tables in natural order, and the zigzag order DQT stores them in.
    const int luminance[64] = {16,  11,  10,  16,  24, 40, 51,  61,  12,  12,  14,  19,  26,
                               58,  60,  55,  14,  13, 16, 24,  40,  57,  69,  56,  14,  17,
                               22,  29,  51,  87,  80, 62, 18,  22,  37,  56,  68,  109, 103,
                               77,  24,  35,  55,  64, 81, 104, 113, 92,  49,  64,  78,  87,
                               103, 121, 120, 101, 72, 92, 95,  98,  112, 100, 103, 99};
    int chrominance[64];
    // The chrominance table is 99 except for its top left 4 x 4 corner, which the loop below
    // copies in.
    for (int i = 0; i < 64; ++i)
        chrominance[i] = 99;
    const int early[16] = {17, 18, 24, 47, 18, 21, 26, 66, 24, 26, 56, 99, 47, 66, 99, 99};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            chrominance[r * 8 + c] = early[r * 4 + c];
    // Entry k is the natural position, row * 8 + column, of the k-th stored value: zigzag[2] = 8
    // is row 1, column 0.
    const int zigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    const Bitmap in = PhotoBitmap(64, 48);
    for (int quality : {100, 85}) {
        SCOPED_TRACE(quality);
        WriteJpeg(in, quality, path("q.jpg"));
        const Bytes f = ReadBytes(path("q.jpg"));
        ASSERT_GE(f.size(), 4u);
        EXPECT_EQ(f[0], 0xFF);
        EXPECT_EQ(f[1], 0xD8);
        // libjpeg's percentage for qualities of 50 and up: 85 gives 200 - 170 = 30, and 100 gives
        // 0. Lower qualities follow another formula, so adding one to the list needs a change
        // here.
        const int scale = quality == 100 ? 0 : 200 - quality * 2;
        std::vector<std::vector<int>> tables;
        bool baseline = false, progressive = false;
        // Steps from marker to marker by their lengths, starting behind the two-byte start marker,
        // which has none.
        for (std::size_t at = 2; at + 4 <= f.size() && f[at] == 0xFF;) {
            const int marker = f[at + 1];
            const std::size_t length = std::size_t{f[at + 2]} << 8 | f[at + 3];
            if (marker == 0xDB) {
                // A DQT marker may hold several tables, each one byte of precision and number
                // followed by 64 one-byte values. With a single table the length is 2 + 65 = 67
                // and the loop runs once.
                for (std::size_t p = at + 4; p < at + 2 + length; p += 65) {
                    EXPECT_EQ(f[p] >> 4, 0) << "8-bit table";
                    tables.emplace_back(f.begin() + static_cast<long>(p) + 1,
                                        f.begin() + static_cast<long>(p) + 65);
                }
            }
            baseline |= marker == 0xC0;
            progressive |= marker == 0xC2;
            // Compressed picture data follows the scan header without a length of its own, so the
            // walk cannot go further.
            if (marker == 0xDA)
                break;
            // The length counts its own two bytes but not the two of the marker.
            at += 2 + length;
        }
        EXPECT_TRUE(baseline);
        EXPECT_FALSE(progressive);
        // The tables are compared by their order in the file, luminance first, not by the number
        // each carries.
        ASSERT_EQ(tables.size(), 2u);
        for (int k = 0; k < 64; ++k) {
            const int pos = zigzag[k];
            // At quality 85 the first value is (16 * 30 + 50) / 100 = 5. At 100 the division gives
            // 0 throughout, which the lower limit raises to 1, since a divisor of 0 is not
            // allowed.
            EXPECT_EQ(tables[0][static_cast<std::size_t>(k)],
                      std::clamp((luminance[pos] * scale + 50) / 100, 1, 255));
            EXPECT_EQ(tables[1][static_cast<std::size_t>(k)],
                      std::clamp((chrominance[pos] * scale + 50) / 100, 1, 255));
        }
        // The pixels are not compared, because JPEG does not keep them exactly.
        const Bitmap back = DecodeFile(path("q.jpg"), true);
        EXPECT_EQ(back.width(), 64);
        EXPECT_EQ(back.height(), 48);
    }
}

namespace {
// Peak signal-to-noise ratio in decibels over the colour bytes; both pictures must have the same
// size. A mean squared error of about 2.06 gives 45 dB. Equal pictures would divide by zero, so
// they get 99.
double Psnr(const Bitmap& a, const Bitmap& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
        const double d = double(a.pixels[i]) - double(b.pixels[i]);
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.pixels.size());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}
} // namespace

using JpegScaling = Files;

// Decoding at half the DCT scale before shrinking must stay within 45 dB of shrinking the full
// picture, or it may not be used.
TEST_F(JpegScaling, ReducedDecodeStaysWithin45DbOfTheFullDecode) {
    WriteJpeg(PhotoBitmap(1600, 1200), 92, path("photo.jpg"));
    const auto reader = OpenFileReader(path("photo.jpg"));
    // The height limit of 9999 is far out of reach, so the width decides: 1600 to 640 is a
    // reduction by 2.5.
    const FitSize size = SmoothFitSize(1600, 1200, 640, 9999);

    auto full = OpenJpeg(*reader);
    MitchellResampler fromFull(*full, size.width, size.height);
    const Bitmap a = ReadAll(fromFull);

    // Opened a second time on the same reader, now with a callback that names the size wanted,
    // which lets the decoder choose a reduced scale.
    auto reduced = OpenJpeg(*reader, [&](int, int) { return size; });
    // Half scale is still wider than the 640 wanted, while a quarter, 400, would have to be
    // enlarged. This also makes sure that the comparison below is not between two full decodes.
    EXPECT_EQ(reduced->layout().width, 800);
    MitchellResampler fromReduced(*reduced, size.width, size.height);
    const Bitmap b = ReadAll(fromReduced);
    EXPECT_GE(Psnr(a, b), 45.0);
}

// Damaged PNG and JPEG files: each refused with libpng's or libjpeg's word and the file's name.
TEST_F(Files, DamagedPngAndJpegFilesAreRefused) {
    // Noise hardly compresses, so the 64 * 64 * 3 = 12288 colour bytes make up most of the file
    // and its middle lies in the picture data.
    WritePng(NoiseBitmap(64, 64), path("good.png"));
    WriteJpeg(PhotoBitmap(64, 64), 85, path("good.jpg"));
    const Bytes png = ReadBytes(path("good.png"));
    const Bytes jpg = ReadBytes(path("good.jpg"));
    struct Case {
        const char* name;
        bool jpeg;
        Bytes bytes;
        const char* says;
    };
    auto cut = [](const Bytes& b, std::size_t n) {
        return Bytes(b.begin(), b.begin() + static_cast<long>(n));
    };
    // Replaces one byte and leaves the checksums as they were, so a change inside a PNG chunk no
    // longer matches its checksum.
    auto poke = [](const Bytes& b, std::size_t at, std::uint8_t v) {
        Bytes out(b.begin(), b.begin() + static_cast<long>(at));
        out.push_back(v);
        out.insert(out.end(), b.begin() + static_cast<long>(at) + 1, b.end());
        return out;
    };
    // Width and height sit at bytes 16 and 20, after the 8-byte signature and the chunk's length
    // and type.
    auto pngSize = [&](std::uint32_t w, std::uint32_t h) {
        Bytes b = png;
        for (int i = 0; i < 4; ++i) {
            b[16 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(w >> (24 - 8 * i));
            b[20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(h >> (24 - 8 * i));
        }
        // The checksum is worked out again over the 4 type bytes and 13 data bytes and stored at
        // 12 + 17 = 29. Otherwise the file would be refused for its checksum before its size came
        // into question.
        const uLong crc = crc32(0, b.data() + 12, 17);
        for (int i = 0; i < 4; ++i)
            b[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
        return b;
    };
    // Finds the baseline frame header, whose position depends on the markers written before it.
    // The value 0 can stand for not found because the search starts at 2.
    std::size_t sof = 0;
    for (std::size_t i = 2; i + 1 < jpg.size(); ++i)
        if (jpg[i] == 0xFF && jpg[i + 1] == 0xC0) {
            sof = i;
            break;
        }
    ASSERT_NE(sof, 0u);
    auto jpegSize = [&](std::uint16_t w, std::uint16_t h) {
        Bytes b = jpg;
        // After the two marker bytes come the length (2) and the precision (1), then the height
        // before the width. JPEG has no checksum here to bring up to date.
        b[sof + 5] = static_cast<std::uint8_t>(h >> 8);
        b[sof + 6] = static_cast<std::uint8_t>(h);
        b[sof + 7] = static_cast<std::uint8_t>(w >> 8);
        b[sof + 8] = static_cast<std::uint8_t>(w);
        return b;
    };
    const std::vector<Case> cases = {
        {"PNG cut in half", false, cut(png, png.size() / 2), "not a valid PNG picture"},
        {"PNG cut after the header", false, cut(png, 40), "not a valid PNG picture"},
        {"PNG with a damaged data chunk", false,
         poke(png, png.size() / 2, png[png.size() / 2] ^ 0x55), "IDAT"},
        {"PNG text chunk claiming 1 GB", false,
         [&] {
             // The 8-byte signature and the header chunk of 12 + 13 = 25 bytes end at 33.
             Bytes b(png.begin(), png.begin() + 33); // signature and header
             // The length 0x40000000 is 1 GB, but three bytes of text data follow, so the claim
             // reaches far past the end of the file.
             const Bytes text = {0x40, 0, 0, 0, 't', 'E', 'X', 't', 'a', 0, 'b'};
             b.insert(b.end(), text.begin(), text.end());
             b.insert(b.end(), png.begin() + 33, png.end());
             return b;
         }(),
         "lies outside the file"},
        {"PNG signature", false, poke(png, 1, 'X'), "not a valid PNG picture"},
        {"PNG of width 0", false, pngSize(0, 64), "not a valid PNG picture"},
        {"PNG of 40000 pixels across", false, pngSize(40000, 64), "not a valid PNG picture"},
        {"PNG of 200 megapixels", false, pngSize(20000, 10000), "too large"},
        {"empty PNG", false, Bytes{}, "not a valid PNG picture"},
        {"JPEG cut in half", true, cut(jpg, jpg.size() / 2), "not a valid JPEG picture"},
        {"JPEG of two bytes", true, cut(jpg, 2), "not a valid JPEG picture"},
        {"JPEG without start marker", true, poke(jpg, 1, 0x00), "not a valid JPEG picture"},
        {"JPEG of width 0", true, jpegSize(0, 64), "not a valid JPEG picture"},
        {"JPEG of 40000 pixels across", true, jpegSize(40000, 64), "too large"},
        {"JPEG of 200 megapixels", true, jpegSize(20000, 10000), "too large"},
        {"empty JPEG", true, Bytes{}, "not a valid JPEG picture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("/pictures/damaged") + (c.jpeg ? ".jpg" : ".png");
        try {
            // Opening and reading both stand inside the try, since damage in the picture data may
            // come to light only when the rows are read.
            const auto reader = MemoryReader(c.bytes.data(), c.bytes.size(), name);
            const auto source = c.jpeg ? OpenJpeg(*reader) : OpenPng(*reader);
            ReadAll(*source);
            // Records a failure without throwing, so the remaining cases still run. An exception
            // of another type is not caught here and fails the test too.
            ADD_FAILURE() << "accepted";
        } catch (const DecodeError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(name), std::string::npos) << message;
            EXPECT_NE(message.find(c.says), std::string::npos) << message;
        }
    }
}

namespace {

// A PNG assembled by hand: header, one data chunk holding `raw` (filtered rows) deflated, end.
Bytes HandMadePng(std::uint32_t width, std::uint32_t height, std::uint8_t colourType,
                  bool interlaced, const Bytes& raw) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one chunk: big-endian length, type, data, and the checksum over type and data.
    auto chunk = [&file](const char* type, const Bytes& data) {
        const auto length = static_cast<std::uint32_t>(data.size());
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<std::uint8_t>(length >> (24 - 8 * i)));
        const std::size_t start = file.size();
        file.insert(file.end(), type, type + 4);
        file.insert(file.end(), data.begin(), data.end());
        const uLong crc = crc32(0, file.data() + start, static_cast<uInt>(file.size() - start));
        for (int i = 0; i < 4; ++i)
            file.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
    };
    // Bytes 10 and 11, the compression and filter methods, stay 0, the one value PNG defines for
    // each.
    Bytes header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(width >> (24 - 8 * i));
        header[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(height >> (24 - 8 * i));
    }
    header[8] = 8;
    header[9] = colourType;
    header[12] = interlaced ? 1 : 0;
    chunk("IHDR", header);
    // `raw` goes in unchecked against the header, so a test can claim a size that the data does
    // not fill.
    chunk("IDAT", Deflate(raw, 9, 15, Z_DEFAULT_STRATEGY));
    chunk("IEND", {});
    return file;
}

// The seven interlacing passes of a truecolour picture, each row unfiltered.
Bytes Adam7Rows(const Bitmap& b) {
    // Column first, then row, in both tables: the second pass starts at column 4 of row 0 and
    // takes every eighth column and row.
    static const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    Bytes raw;
    for (int p = 0; p < 7; ++p) {
        // A pass without pixels has no rows in the file, not even filter bytes: a picture 4 pixels
        // wide has no second pass.
        if (start[p][0] >= b.width() || start[p][1] >= b.height())
            continue;
        for (int y = start[p][1]; y < b.height(); y += step[p][1]) {
            // Filter type 0 for each row of the pass. In a 13 x 11 picture the first pass takes
            // columns 0 and 8 of rows 0 and 8, two rows of 1 + 6 bytes.
            raw.push_back(0);
            for (int x = start[p][0]; x < b.width(); x += step[p][0])
                raw.insert(raw.end(), b.row(y) + 3 * x, b.row(y) + 3 * x + 3);
        }
    }
    return raw;
}

} // namespace

// A header may claim a picture far beyond what its data can inflate to: such files are refused
// before anything is made for the picture, interlaced (decoded whole) or not.
TEST_F(Files, PngHeadersClaimingMoreThanTheDataHoldsAreRefused) {
    for (const bool interlaced : {true, false}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "not interlaced");
        // The header claims about 300 MB of rows, while the data inflates to 64 bytes.
        const Bytes tiny = HandMadePng(10000, 10000, 2, interlaced, Bytes(64, 0));
        // The signature, the header chunk and the framing of the other two take 8 + 25 + 12 + 12 =
        // 57 bytes, leaving at most 17 for the compressed data.
        EXPECT_LE(tiny.size(), 74u);
        const auto reader = MemoryReader(tiny.data(), tiny.size(), "/pictures/claim.png");
        // Set by the size callback, so it shows whether the refusal came before the caller was
        // asked.
        bool checked = false;
        try {
            OpenPng(*reader, [&checked](int, int) { checked = true; });
            ADD_FAILURE() << "accepted";
        } catch (const DecodeError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("/pictures/claim.png"), std::string::npos) << message;
            EXPECT_NE(message.find("10000 x 10000 pixels need more image data"), std::string::npos)
                << message;
        }
        EXPECT_FALSE(checked) << "refused before the caller's size check";
    }

    // Data as compressed as deflate makes it is still taken: all black at level 9, over 1000:1.
    const Bytes rows(1500 * (1 + 2000 * 3), 0);
    const Bytes black = HandMadePng(2000, 1500, 2, false, rows);
    // Subtracting the 57 bytes of framing leaves the compressed data alone, so this is deflate's
    // own ratio. It makes sure the file really tests the limit on how far data can inflate.
    EXPECT_GT(rows.size() / (black.size() - 57), 1000u);
    const auto reader = MemoryReader(black.data(), black.size(), "black.png");
    const auto source = OpenPng(*reader);
    EXPECT_EQ(ReadAll(*source).pixels, Bitmap::Rgb24(2000, 1500).pixels);
}

TEST_F(Files, InterlacedPngsDecodeWholeAfterTheSizeCheck) {
    // Neither side is a multiple of 8, so the passes stop at uneven edges, and noise makes a
    // misplaced pixel show.
    const Bitmap picture = NoiseBitmap(13, 11);
    const Bytes file = HandMadePng(13, 11, 2, true, Adam7Rows(picture));
    const auto reader = MemoryReader(file.data(), file.size(), "adam7.png");
    // Starts empty, so the comparison below fails both when the callback is not called and when
    // width and height are swapped.
    std::vector<int> told;
    const auto source = OpenPng(*reader, [&told](int w, int h) { told = {w, h}; });
    EXPECT_EQ(told, (std::vector<int>{13, 11}));
    EXPECT_EQ(ReadAll(*source).pixels, picture.pixels);

    // A check that gives the picture up stops the opening.
    EXPECT_THROW(OpenPng(*reader, [](int, int) { throw ImageError("too large for this caller"); }),
                 ImageError);
}
