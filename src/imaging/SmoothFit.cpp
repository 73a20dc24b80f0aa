/*
 * Scales a picture by weighted sums of neighbouring pixels, producing output rows on demand.
 * MakeAxis works out the weights of both directions once, in the constructor. Each readRow then
 * pulls just enough source rows through filterNextSourceRow, which filters them across into a ring
 * of float rows, and blends the ring rows down into bytes. Rows are read strictly forward, so one
 * resampler serves one pass.
 */
#include "imaging/SmoothFit.h"

#include "imaging/ImageError.h"

#include <algorithm>
#include <cmath>

namespace vimbra {

FitSize SmoothFitSize(int sourceWidth, int sourceHeight, int maxWidth, int maxHeight) {
    std::int64_t width = maxWidth;
    std::int64_t height = maxWidth;
    // 64-bit products cannot overflow here. A 400x300 source with limits 200x100 first gets height
    // 200 * 300 / 400 = 150; that exceeds 100, so width becomes 200 * 100 / 150 = 133 and height
    // 100.
    if (sourceWidth != sourceHeight)
        height = std::int64_t{maxWidth} * sourceHeight / sourceWidth;
    if (height > maxHeight) {
        width = width * maxHeight / height;
        height = maxHeight;
    }
    return FitSize{static_cast<int>(std::max<std::int64_t>(width, 1)),
                   static_cast<int>(std::max<std::int64_t>(height, 1))};
}

double MitchellFilter(double x) {
    constexpr double B = 1.0 / 3.0;
    constexpr double C = 1.0 / 3.0;
    x = std::fabs(x);
    // The two cubic pieces meet at |x| = 1 with the value 1/18, and the outer one reaches 0 at |x|
    // = 2, so weights change without jumps. The outer piece dips below zero.
    if (x < 1.0)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) /
               6;
    if (x < 2.0)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                (8 * B + 24 * C)) /
               6;
    return 0.0;
}

namespace {

MitchellResampler::Axis MakeAxis(int sourceSize, int targetSize) {
    MitchellResampler::Axis axis;
    const double scale = static_cast<double>(targetSize) / sourceSize;
    // When shrinking, the filter is stretched by 1/scale so that every source pixel counts; when
    // enlarging it keeps its own width.
    const double filterScale = std::min(scale, 1.0);
    const double reach = kMitchellSupport / filterScale;
    std::vector<double> w;
    for (int i = 0; i < targetSize; ++i) {
        // Going from 4 to 2 pixels, scale is 0.5 and reach 4. Output 0 has its centre at 0.5 and
        // covers source positions -3 to 4, which clamp to first = 0 and last = 3.
        const double centre = (i + 0.5) / scale - 0.5;
        const int lo = static_cast<int>(std::ceil(centre - reach));
        const int hi = static_cast<int>(std::floor(centre + reach));
        const int first = std::clamp(lo, 0, sourceSize - 1);
        const int last = std::clamp(hi, 0, sourceSize - 1);
        w.assign(static_cast<std::size_t>(last - first + 1), 0.0);
        double total = 0;
        for (int j = lo; j <= hi; ++j) {
            const double v = MitchellFilter((centre - j) * filterScale);
            // Positions outside the picture add their weight to the edge pixel's entry, so several
            // j can land on one entry.
            w[static_cast<std::size_t>(std::clamp(j, 0, sourceSize - 1) - first)] += v;
            total += v;
        }
        axis.first.push_back(first);
        axis.count.push_back(last - first + 1);
        axis.offset.push_back(static_cast<int>(axis.weights.size()));
        // Dividing by the total makes the weights sum to 1, which keeps a flat area at its
        // brightness.
        for (double v : w)
            axis.weights.push_back(static_cast<float>(total != 0 ? v / total : 0));
        axis.maxCount = std::max(axis.maxCount, last - first + 1);
    }
    return axis;
}

std::uint8_t ToByte(float v) {
    // Negative weights can push a sum outside 0 to 255, so both ends are clamped before the cast.
    // The negated test also sends NaN to 0.
    if (!(v > 0.0f))
        return 0;
    if (v >= 254.5f)
        return 255;
    return static_cast<std::uint8_t>(static_cast<int>(v + 0.5f));
}

} // namespace

MitchellResampler::MitchellResampler(RowSource& source, int width, int height) : source_(source) {
    const PixelLayout& in = source.layout();
    // Checked before MakeAxis, which divides by these sizes.
    if (in.width <= 0 || in.height <= 0)
        throw ImageError("Source bitmap too small");
    if (width <= 0 || height <= 0)
        throw ImageError("Target bitmap too small");
    layout_.width = width;
    layout_.height = height;
    layout_.bitsPerPixel = 24;
    across_ = MakeAxis(in.width, width);
    down_ = MakeAxis(in.height, height);
    sourceRow_.resize(static_cast<std::size_t>(in.width) * 3);
    // Sized for the tallest vertical window, so all rows that one output row needs fit at once.
    ring_.resize(static_cast<std::size_t>(down_.maxCount) * static_cast<std::size_t>(width) * 3);
    sum_.resize(static_cast<std::size_t>(width) * 3);
}

MitchellResampler::~MitchellResampler() = default;

void MitchellResampler::filterNextSourceRow() {
    source_.readRow(sourceRow_.data());
    const std::size_t stride = static_cast<std::size_t>(layout_.width) * 3;
    // Source row r goes to slot r % maxCount, overwriting the row maxCount earlier, which no later
    // output row needs because windows only move down.
    float* out = ring_.data() + static_cast<std::size_t>(rowsRead_ % down_.maxCount) * stride;
    const std::uint8_t* in = sourceRow_.data();
    for (int x = 0; x < layout_.width; ++x) {
        const float* w = across_.weights.data() + across_.offset[static_cast<std::size_t>(x)];
        const std::uint8_t* p =
            in + static_cast<std::size_t>(across_.first[static_cast<std::size_t>(x)]) * 3;
        const int n = across_.count[static_cast<std::size_t>(x)];
        float r = 0, g = 0, b = 0;
        for (int k = 0; k < n; ++k) {
            r += w[k] * p[3 * k];
            g += w[k] * p[3 * k + 1];
            b += w[k] * p[3 * k + 2];
        }
        out[3 * x] = r;
        out[3 * x + 1] = g;
        out[3 * x + 2] = b;
    }
    ++rowsRead_;
}

void MitchellResampler::readRow(std::uint8_t* out) {
    if (next_ >= layout_.height)
        throw ImageError("Read past the last row of the scaled picture");
    const auto y = static_cast<std::size_t>(next_++);
    const int first = down_.first[y];
    const int n = down_.count[y];
    // Neighbouring windows overlap, so only rows not yet filtered are read; when enlarging there
    // may be none.
    while (rowsRead_ < first + n)
        filterNextSourceRow();
    const std::size_t stride = static_cast<std::size_t>(layout_.width) * 3;
    const float* w = down_.weights.data() + down_.offset[y];
    float* sum = sum_.data();
    std::fill(sum_.begin(), sum_.end(), 0.0f);
    for (int k = 0; k < n; ++k) {
        // With maxCount 4, a window of rows 2 to 5 lies in slots 2, 3, 0, 1.
        const float* row =
            ring_.data() + static_cast<std::size_t>((first + k) % down_.maxCount) * stride;
        const float wk = w[k];
        for (std::size_t i = 0; i < stride; ++i)
            sum[i] += wk * row[i];
    }
    for (std::size_t i = 0; i < stride; ++i)
        out[i] = ToByte(sum[i]);
}

Bitmap SmoothFit(const Bitmap& source, int maxWidth, int maxHeight) {
    if (source.width() <= 0 || source.height() <= 0)
        throw ImageError("Source bitmap too small");
    const FitSize size = SmoothFitSize(source.width(), source.height(), maxWidth, maxHeight);
    BitmapRows rows(source);
    MitchellResampler resampler(rows, size.width, size.height);
    return ReadAll(resampler);
}

} // namespace vimbra
