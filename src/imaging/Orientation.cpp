#include "imaging/Orientation.h"

#include "imaging/ImageError.h"

#include <algorithm>
#include <cstring>

namespace vimbra {
namespace {

constexpr int kBand = 64;

void Mirror(std::uint8_t* row, int width, std::size_t bytes) {
    for (int a = 0, b = width - 1; a < b; ++a, --b)
        std::swap_ranges(row + bytes * static_cast<std::size_t>(a),
                         row + bytes * static_cast<std::size_t>(a + 1),
                         row + bytes * static_cast<std::size_t>(b));
}

} // namespace

OrientedRows::OrientedRows(RowSource& source, int orientation)
    : source_(source), orientation_(orientation >= 1 && orientation <= 8 ? orientation : 1),
      layout_(source.layout()), pixelBytes_(source.layout().indexed() ? 1 : 3) {
    if (SwapsSides(orientation_))
        std::swap(layout_.width, layout_.height);
}

void OrientedRows::readRow(std::uint8_t* out) {
    if (next_ >= layout_.height)
        throw ImageError("Read past the last row of the turned picture");
    const int y = next_++;
    if (orientation_ <= 2) {
        source_.readRow(out);
        if (orientation_ == 2)
            Mirror(out, layout_.width, pixelBytes_);
        return;
    }
    if (!loaded_) {
        stored_ = ReadAll(source_);
        loaded_ = true;
    }
    const std::size_t rowBytes = layout_.rowBytes();
    if (!SwapsSides(orientation_)) {
        const int from = layout_.height - 1 - y; // 3 and 4 run bottom to top
        std::memcpy(out, stored_.row(from), rowBytes);
        if (orientation_ == 3)
            Mirror(out, layout_.width, pixelBytes_);
        return;
    }
    if (bandFirst_ < 0 || y >= bandFirst_ + kBand)
        fillBand(y);
    std::memcpy(out, band_.data() + rowBytes * static_cast<std::size_t>(y - bandFirst_), rowBytes);
}

// Shown rows first.. of a turned picture. Shown row y is stored column y (5, 6) or the mirrored
// one (7, 8); shown column x is stored row x (5, 8) or the mirrored one (6, 7). Each stored row
// gives a run of pixels, one to each shown row of the band.
void OrientedRows::fillBand(int first) {
    const int rows = std::min(kBand, layout_.height - first);
    const std::size_t rowBytes = layout_.rowBytes();
    band_.resize(rowBytes * kBand);
    const int storedHeight = stored_.height();
    const bool columnsForward = orientation_ == 5 || orientation_ == 6;
    const bool rowsForward = orientation_ == 5 || orientation_ == 8;
    const std::size_t bytes = pixelBytes_;
    // The run of the stored row that this band takes, first pixel of the band's first row.
    const int firstColumn = columnsForward ? first : stored_.width() - 1 - first;
    const std::ptrdiff_t step =
        columnsForward ? static_cast<std::ptrdiff_t>(bytes) : -static_cast<std::ptrdiff_t>(bytes);
    for (int x = 0; x < layout_.width; ++x) {
        const std::uint8_t* from = stored_.row(rowsForward ? x : storedHeight - 1 - x) +
                                   bytes * static_cast<std::size_t>(firstColumn);
        std::uint8_t* to = band_.data() + bytes * static_cast<std::size_t>(x);
        if (bytes == 3) {
            for (int k = 0; k < rows; ++k, from += step, to += rowBytes) {
                to[0] = from[0];
                to[1] = from[1];
                to[2] = from[2];
            }
        } else {
            for (int k = 0; k < rows; ++k, from += step, to += rowBytes)
                *to = *from;
        }
    }
    bandFirst_ = first;
}

Bitmap Orient(const Bitmap& stored, int orientation) {
    BitmapRows rows(stored);
    OrientedRows shown(rows, orientation);
    return ReadAll(shown);
}

} // namespace vimbra
