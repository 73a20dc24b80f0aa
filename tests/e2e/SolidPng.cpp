// Large pictures of one colour, written and checked row by row with the program's own PNG codec,
// so that neither side holds the whole picture (a toolkit image of that size would be refused).
//   solid_png write OUT.png WIDTH HEIGHT RRGGBB
//   solid_png check PICTURE.png WIDTH HEIGHT RRGGBB
//       exits 0 when the picture has that size and every pixel that colour
#include "imaging/ByteReader.h"
#include "imaging/FileOutput.h"
#include "imaging/PngCodec.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

using vimbra::Rgb;

bool ParseColour(const char* text, Rgb& colour) {
    char* end = nullptr;
    const unsigned long value = std::strtoul(text, &end, 16);
    if (end == text || *end != '\0' || value > 0xffffff)
        return false;
    colour = Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                 static_cast<std::uint8_t>(value)};
    return true;
}

int Write(const std::string& path, int width, int height, Rgb colour) {
    vimbra::PixelLayout layout;
    layout.width = width;
    layout.height = height;
    std::vector<std::uint8_t> row(layout.rowBytes());
    for (int x = 0; x < width; ++x) {
        row[3 * static_cast<std::size_t>(x)] = colour.r;
        row[3 * static_cast<std::size_t>(x) + 1] = colour.g;
        row[3 * static_cast<std::size_t>(x) + 2] = colour.b;
    }
    vimbra::FileOutput out(path);
    vimbra::PngWriter writer(layout, out);
    for (int y = 0; y < height; ++y)
        writer.writeRow(row.data());
    writer.finish();
    out.commit();
    return 0;
}

int Check(const std::string& path, int width, int height, Rgb colour) {
    const auto reader = vimbra::OpenFileReader(path);
    const auto rows = vimbra::OpenPng(*reader);
    const vimbra::PixelLayout& layout = rows->layout();
    if (layout.width != width || layout.height != height) {
        std::fprintf(stderr, "%s is %dx%d\n", path.c_str(), layout.width, layout.height);
        return 1;
    }
    std::vector<std::uint8_t> row(layout.rowBytes());
    for (int y = 0; y < height; ++y) {
        rows->readRow(row.data());
        for (int x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(x);
            const Rgb pixel = layout.indexed() ? layout.palette[row[at]]
                                               : Rgb{row[3 * at], row[3 * at + 1], row[3 * at + 2]};
            if (!(pixel == colour)) {
                std::fprintf(stderr, "%s differs at %d,%d\n", path.c_str(), x, y);
                return 1;
            }
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    Rgb colour;
    if (argc != 6 || !ParseColour(argv[5], colour)) {
        std::fputs("usage: see the comment at the top of SolidPng.cpp\n", stderr);
        return 2;
    }
    const std::string command = argv[1];
    const int width = std::atoi(argv[3]);
    const int height = std::atoi(argv[4]);
    try {
        if (command == "write")
            return Write(argv[2], width, height, colour);
        if (command == "check")
            return Check(argv[2], width, height, colour);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 2;
}
