#pragma once
#include "imaging/Bitmap.h"

#include <cstdint>

namespace vimbra {

// Transparency is put onto white, as a viewer shows the picture on a light page: the colour
// weighted by its opacity plus white weighted by the rest, in the stored (gamma-encoded) values.
inline std::uint8_t OverWhite(std::uint8_t value, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((value * alpha + 255 * (255 - alpha) + 127) / 255);
}

inline Rgb OverWhite(Rgb c, std::uint8_t alpha) {
    return Rgb{OverWhite(c.r, alpha), OverWhite(c.g, alpha), OverWhite(c.b, alpha)};
}

// One row of red, green, blue, alpha onto white, as red, green, blue.
void FlattenRow(const std::uint8_t* rgba, std::uint8_t* rgb, int width);

} // namespace vimbra
