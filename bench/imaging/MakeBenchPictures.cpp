// Writes the synthetic pictures of the preparation comparisons into a folder:
//   photo.jpg         4000 x 3000 camera-like JPEG (gradient and noise, quality 92)
//   photo-turned.jpg  the same with an EXIF block that turns it a quarter clockwise (tag 6)
//   photo-upright.jpg 3000 x 4000, stored upright: the turned one's size as shown, untagged
//   screen.bmp        3840 x 2160 24-bit BMP
//   logo.png          3840 x 2160 RGBA PNG, a quarter of it transparent
#include "imaging/Bitmap.h"
#include "imaging/BmpCodec.h"
#include "imaging/FileOutput.h"
#include "imaging/JpegCodec.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

vimbra::Bitmap Gradient(int width, int height, std::uint32_t seed) {
    vimbra::Bitmap b = vimbra::Bitmap::Rgb24(width, height);
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0, 16);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double t = (x + y) / double(width + height);
            const double c[3] = {20 + 235 * t, 20 + 140 * t, 128 - 128 * t};
            for (int k = 0; k < 3; ++k)
                b.row(y)[3 * x + k] =
                    static_cast<std::uint8_t>(std::clamp(c[k] + noise(rng), 0.0, 255.0));
        }
    return b;
}

void WriteJpeg(const vimbra::Bitmap& b, const std::string& path) {
    vimbra::FileOutput out(path);
    vimbra::JpegWriter writer(b.layout, 92, out);
    for (int y = 0; y < b.height(); ++y)
        writer.writeRow(b.row(y));
    writer.finish();
    out.commit();
}

// The JPEG with a big-endian EXIF block (orientation 6) right after its start marker.
void AddTurnTag(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    std::vector<char> jpeg{std::istreambuf_iterator<char>(in), {}};
    const std::vector<char> app1 = {'\xFF', '\xE1', 0, 34, 'E', 'x', 'i', 'f', 0, 0,    'M', 'M',
                                    0,      42,     0, 0,  0,   8,   0,   1,   1, 0x12, 0,   3,
                                    0,      0,      0, 1,  0,   6,   0,   0,   0, 0,    0,   0};
    jpeg.insert(jpeg.begin() + 2, app1.begin(), app1.end());
    std::ofstream(to, std::ios::binary)
        .write(jpeg.data(), static_cast<std::streamsize>(jpeg.size()));
}

void WriteLogo(int width, int height, const std::string& path) {
    const vimbra::Bitmap b = Gradient(width, height, 3);
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x);
            std::copy_n(b.row(y) + 3 * x, 3, p);
            p[3] = x < width / 2 && y < height / 2 ? 0 : 255;
        }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr))
        std::fprintf(stderr, "%s: %s\n", path.c_str(), image.message);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    WriteJpeg(Gradient(4000, 3000, 1), dir + "photo.jpg");
    AddTurnTag(dir + "photo.jpg", dir + "photo-turned.jpg");
    WriteJpeg(Gradient(3000, 4000, 1), dir + "photo-upright.jpg");
    vimbra::WriteBmp(Gradient(3840, 2160, 2), dir + "screen.bmp");
    WriteLogo(3840, 2160, dir + "logo.png");
    return 0;
}
