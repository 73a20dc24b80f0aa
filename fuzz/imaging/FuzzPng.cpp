#include "DecodeFuzz.h"
#include "imaging/PngCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Pictures beyond the decode cap are given up before an interlaced one is decoded whole.
    return vimbra::fuzz::DecodeAll(data, size, "fuzz.png", [](const vimbra::ByteReader& r) {
        return vimbra::OpenPng(r, [](int w, int h) {
            if (std::int64_t{w} * h > vimbra::fuzz::kDecodePixels)
                throw vimbra::ImageError("beyond the fuzzing cap");
        });
    });
}
