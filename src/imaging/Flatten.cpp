/*
 * Drops the alpha channel of a row, four bytes in and three out, blending each colour through
 * OverWhite.
 */
#include "imaging/Flatten.h"

namespace vimbra {

void FlattenRow(const std::uint8_t* rgba, std::uint8_t* rgb, int width) {
    for (int x = 0; x < width; ++x, rgba += 4, rgb += 3) {
        const std::uint8_t a = rgba[3];
        rgb[0] = OverWhite(rgba[0], a);
        rgb[1] = OverWhite(rgba[1], a);
        rgb[2] = OverWhite(rgba[2], a);
    }
}

} // namespace vimbra
