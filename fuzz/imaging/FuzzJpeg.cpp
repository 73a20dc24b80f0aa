#include "DecodeFuzz.h"
#include "imaging/JpegCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Half the inputs also take the reduced-scale decoding path.
    const bool reduce = size > 0 && (data[size - 1] & 1) != 0;
    return vimbra::fuzz::DecodeAll(data, size, "fuzz.jpg", [reduce](const vimbra::ByteReader& r) {
        return vimbra::OpenJpeg(r, [reduce](int w, int) { return reduce ? w / 3 : 0; });
    });
}
