#include "imaging/Bitmap.h"

#include "imaging/ImageError.h"

namespace vimbra {

Bitmap Bitmap::Rgb24(int width, int height) {
    Bitmap b;
    b.layout.width = width;
    b.layout.height = height;
    b.pixels.resize(b.rowBytes() * static_cast<std::size_t>(height));
    return b;
}

Bitmap Bitmap::toRgb() const {
    if (!layout.indexed())
        return *this;
    Bitmap out = Rgb24(width(), height());
    const std::size_t count =
        static_cast<std::size_t>(width()) * static_cast<std::size_t>(height());
    for (std::size_t i = 0; i < count; ++i) {
        const Rgb c = layout.palette[pixels[i]];
        out.pixels[3 * i] = c.r;
        out.pixels[3 * i + 1] = c.g;
        out.pixels[3 * i + 2] = c.b;
    }
    return out;
}

void CheckPictureSize(std::int64_t width, std::int64_t height, const std::string& fileName) {
    if (width <= 0 || height <= 0)
        throw DecodeError(fileName + ": the picture has no pixels (" + std::to_string(width) +
                          " x " + std::to_string(height) + ")");
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
        throw DecodeError(fileName + ": the picture is too large (" + std::to_string(width) +
                          " x " + std::to_string(height) + " pixels)");
}

} // namespace vimbra
