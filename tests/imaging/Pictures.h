#pragma once
// Pictures made by the tests: noise and gradients, written with our own encoders, and BMP files
// assembled byte by byte.
#include "imaging/Bitmap.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vimbra::test {

using Bytes = std::vector<std::uint8_t>;

// Random colours (incompressible) from a fixed seed.
Bitmap NoiseBitmap(int width, int height, std::uint32_t seed = 1);
// Smooth colour gradients with a little noise, photo-like.
Bitmap PhotoBitmap(int width, int height, std::uint32_t seed = 1);

void WritePng(const Bitmap& bitmap, const std::string& path);
void WriteJpeg(const Bitmap& bitmap, int quality, const std::string& path);

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);

// Little-endian helpers for patching headers.
void Put16(Bytes& b, std::size_t at, std::uint16_t v);
void Put32(Bytes& b, std::size_t at, std::uint32_t v);
std::uint32_t Get32BE(const Bytes& b, std::size_t at);

// A BMP file with the given header fields. `pixels` is the raw pixel data (rows as stored);
// `palette` holds 4-byte entries; `masks` (red, green, blue) are written after a 40-byte header
// when compression is BI_BITFIELDS.
struct BmpSpec {
    std::int32_t width = 2;
    std::int32_t height = 2;
    std::uint16_t bitsPerPixel = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> palette;
    std::vector<std::uint32_t> masks;
    Bytes pixels;
};
Bytes MakeBmp(const BmpSpec& spec);

// A PNG assembled chunk by chunk: IHDR from the fields, then iCCP (when `iccProfile` is not
// empty), PLTE (3-byte entries), tRNS (raw chunk data) and one IDAT of the rows, each row given
// unfiltered at the file's depth.
struct PngSpec {
    int width = 2;
    int height = 2;
    int bitDepth = 8;
    int colourType = 2;
    bool interlaced = false; // rows then hold the Adam7 passes' rows, in order
    Bytes palette;
    Bytes transparency;
    Bytes iccProfile;
    std::vector<Bytes> rows;
};
Bytes MakePng(const PngSpec& spec);

// A made-up ICC profile of `size` bytes (a multiple of 4, at least 144) for the given data colour
// space ("RGB " or "GRAY"): a valid header, one tag, and filler from the seed.
Bytes MakeIccProfile(std::size_t size, const char* colourSpace = "RGB ", std::uint32_t seed = 1);

// The JPEG with an APPn marker (0xE0 + n) and its payload put right after the start marker.
Bytes WithJpegMarker(const Bytes& jpeg, std::uint8_t marker, const Bytes& payload);

} // namespace vimbra::test
