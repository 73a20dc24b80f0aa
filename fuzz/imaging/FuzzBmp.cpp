/*
 * Fuzzes the BMP decoder through DecodeAll, whose pixel cap applies only once OpenBmp has
 * returned.
 */
#include "DecodeFuzz.h"
#include "imaging/BmpCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return vimbra::fuzz::DecodeAll(data, size, "fuzz.bmp",
                                   [](const vimbra::ByteReader& r) { return vimbra::OpenBmp(r); });
}
