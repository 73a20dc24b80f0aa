#pragma once
#include "imaging/Bitmap.h"
#include "imaging/IccProfile.h"

#include <cstdint>

namespace vimbra {

// What a picture file says about its pixels beyond their values.
struct PictureMetadata {
    // How the stored rows are to be turned to show the picture upright (an EXIF orientation, see
    // Orientation.h); decoders hand rows over as stored.
    int orientation = 1;
    // The colour profile the pixels are in, as the file carries it; empty when there is none.
    IccProfile iccProfile;
};

// A picture read one row at a time, top to bottom, so that decoder, resampler and encoder can
// work on a few rows instead of whole pictures.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Size, depth and palette; known once the source is open.
    virtual const PixelLayout& layout() const = 0;
    // Fills out (layout().rowBytes() bytes) with the next row. Throws DecodeError on bad data.
    virtual void readRow(std::uint8_t* out) = 0;
    // What the file says about the pixels; nothing unless a decoder found something.
    virtual const PictureMetadata& metadata() const;
};

// Where rows go, top to bottom.
class RowSink {
public:
    virtual ~RowSink() = default;
    virtual void writeRow(const std::uint8_t* row) = 0;
};

// A whole bitmap as a row source.
class BitmapRows final : public RowSource {
public:
    explicit BitmapRows(const Bitmap& bitmap) : bitmap_(bitmap) {}
    const PixelLayout& layout() const override { return bitmap_.layout; }
    void readRow(std::uint8_t* out) override;

private:
    const Bitmap& bitmap_;
    int next_ = 0;
};

// Expands an indexed source to truecolour rows.
class TruecolourRows final : public RowSource {
public:
    explicit TruecolourRows(RowSource& source);
    const PixelLayout& layout() const override { return layout_; }
    void readRow(std::uint8_t* out) override;

private:
    RowSource& source_;
    PixelLayout layout_;
    std::vector<std::uint8_t> indices_;
};

// Reads every remaining row of a source into a bitmap, which grows as the rows arrive.
Bitmap ReadAll(RowSource& source);

} // namespace vimbra
