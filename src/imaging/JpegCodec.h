#pragma once
#include "imaging/ByteReader.h"
#include "imaging/FileOutput.h"
#include "imaging/RowSource.h"
#include "imaging/SmoothFit.h"

#include <functional>
#include <memory>
#include <span>

namespace vimbra {

// JPEG over libjpeg, always read as 8-bit truecolour (grey and CMYK converted).
// libjpeg reports errors through its error manager, which longjmps back into small guard
// functions that hold nothing with a destructor; the error is then thrown as a DecodeError
// naming the file. Warnings about corrupt data (a cut-short file among them) count as errors.
//
// Rows come as stored. metadata() tells the EXIF orientation (the first APP1 marker with an
// EXIF block; a broken block counts as none) and the ICC profile of the APP2 markers (a broken
// set counts as none); neither makes a picture fail.
//
// shrinkTo, when given, is told the picture's full size as shown (the sides swapped for the
// orientations that turn it a quarter) once the header is read, and answers the size, as shown,
// the caller will shrink the picture to (width 0: no shrinking). When both sides of that are at
// most half the full ones, libjpeg decodes at a reduced DCT scale (1/2, 1/4 or 1/8), the
// smallest that still gives at least that size, and layout() tells the reduced size (as stored).
// The caller then resamples the smaller picture; the result stays close to resampling the full
// picture.
using JpegScaleHint = std::function<FitSize(int shownWidth, int shownHeight)>;
std::unique_ptr<RowSource> OpenJpeg(const ByteReader& reader, const JpegScaleHint& shrinkTo = {});

// Writes rows (truecolour) as a baseline, sequential JPEG of the given quality with libjpeg's
// standard tables scaled to it. A non-empty iccProfile is written unchanged in APP2 markers after
// the JFIF marker (left out when it needs more than 255 markers).
class JpegWriter final : public RowSink {
public:
    JpegWriter(const PixelLayout& layout, int quality, FileOutput& out,
               std::span<const std::uint8_t> iccProfile = {});
    ~JpegWriter() override;
    JpegWriter(const JpegWriter&) = delete;
    JpegWriter& operator=(const JpegWriter&) = delete;
    void writeRow(const std::uint8_t* row) override;
    void finish();

    struct State;

private:
    std::unique_ptr<State> state_;
};

} // namespace vimbra
