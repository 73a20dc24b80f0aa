#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vimbra {

// Largest picture any decoder accepts: a side of at most 32767 pixels and at most 100 megapixels.
inline constexpr int kMaxPictureSide = 32767;
inline constexpr std::int64_t kMaxPicturePixels = 100'000'000;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The shape of a picture's rows. Truecolour rows hold three bytes per pixel (red, green, blue).
// Indexed rows (fewer than 16 bits per pixel at the source) hold one palette index per pixel;
// bitsPerPixel (1, 2, 4 or 8) is the depth the picture is written back with.
struct PixelLayout {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 24;
    std::vector<Rgb> palette;

    bool indexed() const { return bitsPerPixel < 16; }
    std::size_t rowBytes() const { return static_cast<std::size_t>(width) * (indexed() ? 1u : 3u); }
};

// A decoded picture held whole.
struct Bitmap {
    PixelLayout layout;
    std::vector<std::uint8_t> pixels;

    int width() const { return layout.width; }
    int height() const { return layout.height; }
    std::size_t rowBytes() const { return layout.rowBytes(); }
    std::uint8_t* row(int y) { return pixels.data() + rowBytes() * static_cast<std::size_t>(y); }
    const std::uint8_t* row(int y) const {
        return pixels.data() + rowBytes() * static_cast<std::size_t>(y);
    }

    // A truecolour bitmap of the given size, all black.
    static Bitmap Rgb24(int width, int height);
    // The same picture as truecolour (a copy when it already is).
    Bitmap toRgb() const;
};

// Throws DecodeError (naming the file) when a picture of this size is beyond the limits above.
void CheckPictureSize(std::int64_t width, std::int64_t height, const std::string& fileName);

} // namespace vimbra
