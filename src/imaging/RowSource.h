#pragma once
#include "imaging/Bitmap.h"

#include <cstdint>

namespace vimbra {

// A picture read one row at a time, top to bottom, so that decoder, resampler and encoder can
// work on a few rows instead of whole pictures.
class RowSource {
public:
    virtual ~RowSource() = default;
    // Size, depth and palette; known once the source is open.
    virtual const PixelLayout& layout() const = 0;
    // Fills out (layout().rowBytes() bytes) with the next row. Throws DecodeError on bad data.
    virtual void readRow(std::uint8_t* out) = 0;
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
