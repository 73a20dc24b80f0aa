#include "imaging/BitmapFilters.h"

#include <array>

namespace vimbra {

void LightenBitmap(Bitmap& bitmap, std::int32_t amount) {
    if (bitmap.layout.indexed())
        bitmap = bitmap.toRgb();
    // Every byte value maps to one result, so a table of 256 does the whole picture.
    std::array<std::uint8_t, 256> table{};
    for (std::int32_t c = 0; c < 256; ++c) {
        const std::int64_t wide = std::int64_t{amount} * (255 - c);
        // The product is formed in 32 bits; amounts large enough to overflow wrap as such.
        const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
        table[static_cast<std::size_t>(c)] = ClampByte(c + product / 255);
    }
    for (std::uint8_t& b : bitmap.pixels)
        b = table[b];
}

} // namespace vimbra
