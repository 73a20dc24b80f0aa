#include "DecodeFuzz.h"
#include "imaging/PngCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vimbra::fuzz::DecodeAll(data, size, "fuzz.png",
                                   [](const vimbra::ByteReader& r) { return vimbra::OpenPng(r); });
}
