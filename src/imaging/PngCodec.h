#pragma once
#include "imaging/ByteReader.h"
#include "imaging/FileOutput.h"
#include "imaging/RowSource.h"

#include <functional>
#include <memory>
#include <span>

namespace vimbra {

// PNG over libpng. Palette pictures of 1, 2, 4 or 8 bits stay indexed; every other kind is read
// as 8-bit truecolour (grey widened, 16-bit samples scaled). Transparency is put onto white
// (Flatten.h): an alpha channel, and a tRNS chunk, which for palette pictures turns into the
// flattened colours of the palette. metadata() holds the iCCP chunk's profile when libpng
// accepts it.
// libpng reports errors with longjmp: every libpng call runs inside a small guard function
// that holds nothing with a destructor, and the error is rethrown as a DecodeError naming the
// file once the guard has returned.
//
// What a header may make us allocate is bounded by the file: a picture whose pixels need more
// bytes than the file's image data can inflate to (deflate gives at most 1032 bytes a byte) is
// refused before any buffer is made for it. Interlaced pictures are decoded whole while the
// source is opened; the rest row by row. sizeCheck, when given, is told the picture's size once
// the header is read, before any of that, and may throw to give the picture up.
using PictureSizeCheck = std::function<void(int width, int height)>;
std::unique_ptr<RowSource> OpenPng(const ByteReader& reader,
                                   const PictureSizeCheck& sizeCheck = {});

// Writes rows as a PNG the way the program always has: zlib level 7, row filter Sub on every row,
// no interlacing, IDAT chunks of at most 65535 bytes; 8-bit truecolour, or indexed colour of the
// layout's depth with its palette when the layout is indexed. Pictures above 1 MB of row data are
// deflated on several threads (ParallelDeflate): still one zlib stream at level 7. A non-empty
// iccProfile goes into an iCCP chunk unchanged, unless libpng finds it unfit for the picture
// (then the file has none).
class PngWriter final : public RowSink {
public:
    PngWriter(const PixelLayout& layout, FileOutput& out,
              std::span<const std::uint8_t> iccProfile = {});
    ~PngWriter() override;
    PngWriter(const PngWriter&) = delete;
    PngWriter& operator=(const PngWriter&) = delete;
    void writeRow(const std::uint8_t* row) override;
    // Writes the end of the file (after the last row).
    void finish();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace vimbra
