#pragma once
#include "imaging/RowSource.h"

#include <memory>
#include <vector>

namespace vimbra {

struct FitSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const FitSize&, const FitSize&) = default;
};

// The size SmoothFit gives a picture: width = maxWidth (height in proportion, truncated; a square
// stays square), then, when the height exceeds maxHeight, width in proportion and height =
// maxHeight. A side that would come out as 0 pixels is made 1.
FitSize SmoothFitSize(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight);

// The Mitchell-Netravali cubic (B = C = 1/3) at x; zero from |x| = 2 on.
double MitchellFilter(double x);
inline constexpr double kMitchellSupport = 2.0;

// Resamples a source to width x height with the Mitchell-Netravali filter, separably (rows first,
// then columns), reading source rows only as the output rows need them: a few filtered rows are
// held, never the whole picture. Indexed sources are expanded to truecolour; the output is
// truecolour. Sample positions are pixel centres; pixels beyond an edge repeat the edge pixel.
// Written here because no library at hand offers this filter with row streaming.
class MitchellResampler final : public RowSource {
public:
    MitchellResampler(RowSource& source, int width, int height);
    ~MitchellResampler() override;
    const PixelLayout& layout() const override { return layout_; }
    void readRow(std::uint8_t* out) override;

    // The weights of one axis: for each output index, the first source index and its weights.
    struct Axis {
        std::vector<int> first;
        std::vector<int> count;
        std::vector<int> offset;
        std::vector<float> weights;
        int maxCount = 0;
    };

private:
    void filterNextSourceRow();

    TruecolourRows source_;
    PixelLayout layout_;
    Axis across_;
    Axis down_;
    std::vector<std::uint8_t> sourceRow_;
    std::vector<float> ring_; // horizontally filtered rows, maxCount of them
    std::vector<float> sum_;
    int rowsRead_ = 0;
    int next_ = 0;
};

// Proportional scaling to maxWidth (up or down) with the Mitchell filter, into a new truecolour
// bitmap of the size SmoothFitSize gives. Throws ImageError "Source bitmap too small" for a source
// without pixels.
Bitmap SmoothFit(const Bitmap& source, int maxWidth, int maxHeight);

} // namespace vimbra
