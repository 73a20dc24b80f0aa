#include "Pictures.h"

#include "imaging/FileOutput.h"
#include "imaging/JpegCodec.h"
#include "imaging/PngCodec.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

namespace vimbra::test {

Bitmap NoiseBitmap(int width, int height, std::uint32_t seed) {
    Bitmap b = Bitmap::Rgb24(width, height);
    std::mt19937 rng(seed);
    for (auto& p : b.pixels)
        p = static_cast<std::uint8_t>(rng());
    return b;
}

Bitmap PhotoBitmap(int width, int height, std::uint32_t seed) {
    Bitmap b = Bitmap::Rgb24(width, height);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = b.row(y) + 3 * x;
            const int r = 255 * x / width;
            const int g = 255 * y / height;
            const int c = 128 + ((x / 37 + y / 53) % 2 ? 40 : -40);
            const int vals[3] = {r, g, c};
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(std::clamp(vals[k] + noise(rng), 0, 255));
        }
    return b;
}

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

Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t Get32BE(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 |
           std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

Bytes MakeBmp(const BmpSpec& s) {
    const std::size_t extra = s.masks.size() * 4 + s.palette.size() * 4;
    Bytes b(54 + extra);
    b[0] = 'B';
    b[1] = 'M';
    const std::size_t offset = 54 + extra;
    Put32(b, 2, static_cast<std::uint32_t>(offset + s.pixels.size()));
    Put32(b, 10, static_cast<std::uint32_t>(offset));
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(s.width));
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

} // namespace vimbra::test
