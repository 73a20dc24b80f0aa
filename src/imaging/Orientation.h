#pragma once
#include "imaging/RowSource.h"

#include <memory>

namespace vimbra {

// EXIF orientations: how the stored rows are turned to show the picture upright.
// 1 as stored, 2 mirrored left to right, 3 turned half round, 4 mirrored top to bottom,
// 5 mirrored along the main diagonal, 6 turned a quarter clockwise, 7 mirrored along the other
// diagonal, 8 turned a quarter anticlockwise. Anything else counts as 1.
inline bool SwapsSides(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// The rows of a source as shown upright. Orientations 1 and 2 stream row by row. The others need
// the whole source (the last stored row, or a stored column, is the first shown row): it is read
// in full when the first row is asked for, and rows are cut from it; turned pictures are
// transposed a band of rows at a time so that the stored picture is read in runs. In the
// preparation the source here is the resampler's output, so what is held is the picture at its
// final size, not the decoded one.
class OrientedRows final : public RowSource {
public:
    OrientedRows(RowSource& source, int orientation);
    const PixelLayout& layout() const override { return layout_; }
    const PictureMetadata& metadata() const override { return source_.metadata(); }
    void readRow(std::uint8_t* out) override;

private:
    void fillBand(int first);

    RowSource& source_;
    int orientation_;
    PixelLayout layout_;
    std::size_t pixelBytes_;
    Bitmap stored_;
    bool loaded_ = false;
    std::vector<std::uint8_t> band_; // turned pictures: kBand shown rows
    int bandFirst_ = -1;
    int next_ = 0;
};

// The picture as shown upright.
Bitmap Orient(const Bitmap& stored, int orientation);

} // namespace vimbra
