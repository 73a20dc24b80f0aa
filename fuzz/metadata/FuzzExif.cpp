// The EXIF orientation reader on any block: it answers 1 to 8 and reads nothing outside it (the
// bytes are copied into a buffer of their own size, so ASan sees every stray read).
#include "imaging/ExifOrientation.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> block(data, data + size);
    const int orientation = vimbra::ExifOrientation(block.data(), block.size());
    if (orientation < 1 || orientation > 8)
        std::abort();
    return 0;
}
