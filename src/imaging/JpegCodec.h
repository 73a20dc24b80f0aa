#pragma once
#include "imaging/ByteReader.h"
#include "imaging/FileOutput.h"
#include "imaging/RowSource.h"

#include <functional>
#include <memory>

namespace vimbra {

// JPEG over libjpeg, always read as 8-bit truecolour (grey and CMYK converted).
// libjpeg reports errors through its error manager, which longjmps back into small guard
// functions that hold nothing with a destructor; the error is then thrown as a DecodeError
// naming the file. Warnings about corrupt data (a cut-short file among them) count as errors.
//
// minWidthFor, when given, is told the picture's full size once the header is read and answers
// the width the caller will shrink the picture to (0: no shrinking). When that is at most half
// the full width, libjpeg decodes at a reduced DCT scale (1/2, 1/4 or 1/8), the smallest that
// still gives at least that width, and layout() tells the reduced size. The caller then
// resamples the smaller picture; the result stays close to resampling the full picture.
using JpegScaleHint = std::function<int(int fullWidth, int fullHeight)>;
std::unique_ptr<RowSource> OpenJpeg(const ByteReader& reader,
                                    const JpegScaleHint& minWidthFor = {});

// Writes rows (truecolour) as a baseline, sequential JPEG of the given quality with libjpeg's
// standard tables scaled to it.
class JpegWriter final : public RowSink {
public:
    JpegWriter(const PixelLayout& layout, int quality, FileOutput& out);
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
