#pragma once
// Shared body of the decoder fuzz targets: open the bytes with one decoder, read every row, and
// shrink small pictures with the resampler and turn them as their metadata says. Refusals
// (ImageError) are the expected outcome for most inputs; anything else (a crash, a sanitizer
// report, a leak) is a finding.
#include "imaging/ByteReader.h"
#include "imaging/ImageError.h"
#include "imaging/Orientation.h"
#include "imaging/RowSource.h"
#include "imaging/SmoothFit.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace vimbra::fuzz {

// Larger pictures are not decoded: decoding them proves nothing more and would slow the fuzzer
// to a crawl. Each target gives them up as soon as the header is read (before a decoder sets up
// its buffers); the test after opening catches a decoder without such a hook.
inline constexpr std::int64_t kDecodePixels = std::int64_t{1} << 22;

template <class Open>
int DecodeAll(const std::uint8_t* data, std::size_t size, const char* name, Open open) {
    const auto reader = MemoryReader(data, size, name);
    try {
        std::unique_ptr<RowSource> source = open(*reader);
        const PixelLayout& layout = source->layout();
        if (std::int64_t{layout.width} * layout.height > kDecodePixels)
            return 0;
        if (layout.width * layout.height <= 1 << 16) {
            MitchellResampler shrink(*source, 1 + layout.width / 3, 1 + layout.height / 2);
            OrientedRows upright(shrink, source->metadata().orientation);
            std::vector<std::uint8_t> row(upright.layout().rowBytes());
            for (int y = 0; y < upright.layout().height; ++y)
                upright.readRow(row.data());
        } else {
            std::vector<std::uint8_t> row(layout.rowBytes());
            for (int y = 0; y < layout.height; ++y)
                source->readRow(row.data());
        }
    } catch (const ImageError&) {
    }
    return 0;
}

} // namespace vimbra::fuzz
