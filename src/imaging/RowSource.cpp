/*
 * Serves whole bitmaps and indexed pictures through the row-at-a-time interface and gathers rows
 * back into a bitmap; each readRow call moves its source on by one row.
 */
#include "imaging/RowSource.h"

#include <cstring>

namespace vimbra {

const PictureMetadata& RowSource::metadata() const {
    // One shared static default, because the caller gets a reference that must outlive this call.
    static const PictureMetadata kNothing;
    return kNothing;
}

void BitmapRows::readRow(std::uint8_t* out) {
    std::memcpy(out, bitmap_.row(next_++), bitmap_.rowBytes());
}

TruecolourRows::TruecolourRows(RowSource& source) : source_(source) {
    layout_.width = source.layout().width;
    layout_.height = source.layout().height;
    layout_.bitsPerPixel = 24;
    if (source.layout().indexed())
        indices_.resize(source.layout().rowBytes());
}

void TruecolourRows::readRow(std::uint8_t* out) {
    // The constructor sizes indices_ for an indexed source only, so empty means the source writes
    // its row straight into the caller's buffer.
    if (indices_.empty()) {
        source_.readRow(out);
        return;
    }
    source_.readRow(indices_.data());
    const auto& palette = source_.layout().palette;
    for (std::size_t x = 0; x < indices_.size(); ++x) {
        const Rgb c = palette[indices_[x]];
        out[3 * x] = c.r;
        out[3 * x + 1] = c.g;
        out[3 * x + 2] = c.b;
    }
}

Bitmap ReadAll(RowSource& source) {
    Bitmap b;
    b.layout = source.layout();
    // The bitmap grows as rows arrive: a header that claims a huge picture costs nothing until
    // its rows are really there.
    std::vector<std::uint8_t> row(b.rowBytes());
    for (int y = 0; y < b.height(); ++y) {
        source.readRow(row.data());
        b.pixels.insert(b.pixels.end(), row.begin(), row.end());
    }
    return b;
}

} // namespace vimbra
