#include "DecodeFuzz.h"
#include "imaging/JpegCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Half the inputs also take the reduced-scale decoding path. Pictures beyond the decode cap
    // are given up before libjpeg sets up its buffers for them.
    const bool reduce = size > 0 && (data[size - 1] & 1) != 0;
    return vimbra::fuzz::DecodeAll(data, size, "fuzz.jpg", [reduce](const vimbra::ByteReader& r) {
        return vimbra::OpenJpeg(r, [reduce](int w, int h) {
            if (std::int64_t{w} * h > vimbra::fuzz::kDecodePixels)
                throw vimbra::ImageError("beyond the fuzzing cap");
            return reduce ? vimbra::FitSize{w / 3, h / 3} : vimbra::FitSize{};
        });
    });
}
