/*
 * Supplies the imaging tests with pictures and file bytes, by two routes. Bitmaps are generated
 * from a seed and passed row by row through the PNG and JPEG writers, while BMP, PNG and ICC data
 * is put together field by field, so that a test controls the header values and chunks directly.
 * The helpers differ in byte order and in manner: Put16 and Put32 overwrite little-endian fields
 * in place, as BMP needs, and PutBE32 appends big-endian ones, as PNG needs. AddChunk builds on
 * PutBE32, and MakePng on AddChunk and Compress.
 */
#include "Pictures.h"

#include "imaging/FileOutput.h"
#include "imaging/JpegCodec.h"
#include "imaging/PngCodec.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>

namespace vimbra::test {

// Each colour byte is the low byte of one generator draw. The C++ standard fixes the mt19937
// sequence, so a seed gives the same picture with any standard library.
Bitmap NoiseBitmap(int width, int height, std::uint32_t seed) {
    Bitmap b = Bitmap::Rgb24(width, height);
    std::mt19937 rng(seed);
    for (auto& p : b.pixels)
        p = static_cast<std::uint8_t>(rng());
    return b;
}

// Red grows from left to right, green from top to bottom, and blue is a checkerboard. The standard
// leaves the algorithm of uniform_int_distribution open, so exact pixels may differ between
// standard libraries; tests should not hard-code them.
Bitmap PhotoBitmap(int width, int height, std::uint32_t seed) {
    Bitmap b = Bitmap::Rgb24(width, height);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = b.row(y) + 3 * x;
            const int r = 255 * x / width;
            const int g = 255 * y / height;
            // Tiles of 37 by 53 pixels alternate between 168 and 88, giving hard edges that do not
            // line up with JPEG's 8 by 8 blocks.
            const int c = 128 + ((x / 37 + y / 53) % 2 ? 40 : -40);
            const int vals[3] = {r, g, c};
            // The noise can push a value out of range, such as red 0 - 6 at the left edge, and the
            // cast would wrap that to 250 without the clamp.
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(std::clamp(vals[k] + noise(rng), 0, 255));
        }
    return b;
}

// Rows go in from top to bottom. The writer sends its output through `out`, so it is finished
// before `out` is committed.
void WritePng(const Bitmap& bitmap, const std::string& path) {
    FileOutput out(path);
    PngWriter writer(bitmap.layout, out);
    for (int y = 0; y < bitmap.height(); ++y)
        writer.writeRow(bitmap.row(y));
    writer.finish();
    out.commit();
}

void WriteJpeg(const Bitmap& bitmap, int quality, const std::string& path) {
    FileOutput out(path);
    JpegWriter writer(bitmap.layout, quality, out);
    for (int y = 0; y < bitmap.height(); ++y)
        writer.writeRow(bitmap.row(y));
    writer.finish();
    out.commit();
}

// A file that cannot be opened reads as an empty vector, without an error.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Overwrites in place and never grows the vector: the bytes at `at` and `at + 1` must exist
// already.
void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The widening to 32 bits comes before the shifts; a plain byte would become a signed int, and a
// high byte of 0x80 or more shifted by 24 does not fit one.
std::uint32_t Get32BE(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

// Fields are written as given and not checked against each other. Rows in `pixels` must already
// carry BMP's padding to 4 bytes.
Bytes MakeBmp(const BmpSpec& s) {
    // The file header takes 14 bytes and the info header 40, so pixels start at 54 plus the
    // tables: three masks and no palette give 54 + 12 = 66.
    const std::size_t extra = s.masks.size() * 4 + s.palette.size() * 4;
    Bytes b(54 + extra);
    b[0] = 'B';
    b[1] = 'M';
    const std::size_t offset = 54 + extra;
    Put32(b, 2, static_cast<std::uint32_t>(offset + s.pixels.size()));
    Put32(b, 10, static_cast<std::uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(s.width));
    // The cast keeps the two's complement bits, so a negative height, BMP's sign for rows stored
    // top-down, survives.
    Put32(b, 22, static_cast<std::uint32_t>(s.height));
    Put16(b, 26, 1);
    Put16(b, 28, s.bitsPerPixel);
    Put32(b, 30, s.compression);
    Put32(b, 34, static_cast<std::uint32_t>(s.pixels.size()));
    Put32(b, 46, s.colorsUsed);
    std::size_t at = 54;
    for (std::uint32_t m : s.masks) {
        Put32(b, at, m);
        at += 4;
    }
    for (std::uint32_t c : s.palette) {
        Put32(b, at, c);
        at += 4;
    }
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

namespace {
void PutBE32(Bytes& b, std::uint32_t v) {
    for (int i = 3; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// `type` must have four characters. The checksum covers type and data but not the length, hence
// `start` is taken after the length is written.
void AddChunk(Bytes& file, const char* type, const Bytes& data) {
    PutBE32(file, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    PutBE32(file, static_cast<std::uint32_t>(
                      crc32(0, file.data() + start, static_cast<uInt>(file.size() - start))));
}

Bytes Compress(const Bytes& in) {
    Bytes out(compressBound(in.size()));
    uLongf size = out.size();
    compress(out.data(), &size, in.data(), in.size());
    out.resize(size);
    return out;
}
} // namespace

Bytes MakePng(const PngSpec& s) {
    Bytes file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    PutBE32(ihdr, static_cast<std::uint32_t>(s.width));
    PutBE32(ihdr, static_cast<std::uint32_t>(s.height));
    ihdr.push_back(static_cast<std::uint8_t>(s.bitDepth));
    ihdr.push_back(static_cast<std::uint8_t>(s.colourType));
    ihdr.insert(ihdr.end(), {0, 0, static_cast<std::uint8_t>(s.interlaced ? 1 : 0)});
    AddChunk(file, "IHDR", ihdr);
    if (!s.iccProfile.empty()) {
        // The profile name "icc", its closing zero, and compression method 0, which is zlib.
        Bytes iccp = {'i', 'c', 'c', 0, 0};
        const Bytes packed = Compress(s.iccProfile);
        iccp.insert(iccp.end(), packed.begin(), packed.end());
        AddChunk(file, "iCCP", iccp);
    }
    if (!s.palette.empty())
        AddChunk(file, "PLTE", s.palette);
    if (!s.transparency.empty())
        AddChunk(file, "tRNS", s.transparency);
    Bytes raw;
    for (const Bytes& row : s.rows) {
        // Filter type 0 in front of the row: its bytes stand as they are.
        raw.push_back(0);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    AddChunk(file, "IDAT", Compress(raw));
    AddChunk(file, "IEND", {});
    return file;
}

// The fixed part is a 128-byte header, a 4-byte tag count and one 12-byte tag entry, 144 bytes
// together. A smaller size would make the writes run past the vector.
Bytes MakeIccProfile(std::size_t size, const char* colourSpace, std::uint32_t seed) {
    Bytes p(size, 0);
    const auto be32 = [&p](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            p[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    be32(0, static_cast<std::uint32_t>(size));
    std::memcpy(&p[4], "none", 4);
    be32(8, 0x04300000); // version 4.3
    std::memcpy(&p[12], "mntr", 4);
    std::memcpy(&p[16], colourSpace, 4);
    std::memcpy(&p[20], "XYZ ", 4);
    std::memcpy(&p[36], "acsp", 4);
    be32(68, 0x0000F6D6); // D50 illuminant
    be32(72, 0x00010000);
    be32(76, 0x0000D32D);
    be32(128, 1); // one tag: the rest of the profile
    std::memcpy(&p[132], "desc", 4);
    be32(136, 144);
    be32(140, static_cast<std::uint32_t>(size - 144));
    std::mt19937 rng(seed);
    for (std::size_t i = 144; i < size; ++i)
        p[i] = static_cast<std::uint8_t>(rng());
    return p;
}

// The marker goes in after the two bytes of the start marker. The length counts its own two bytes
// but not the marker code, so a 14-byte payload is written as 00 10, and a payload may have at
// most 65533 bytes.
Bytes WithJpegMarker(const Bytes& jpeg, std::uint8_t marker, const Bytes& payload) {
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.push_back(0xFF);
    out.push_back(marker);
    const std::size_t length = payload.size() + 2;
    out.push_back(static_cast<std::uint8_t>(length >> 8));
    out.push_back(static_cast<std::uint8_t>(length));
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

} // namespace vimbra::test
