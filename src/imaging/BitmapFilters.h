#pragma once
#include "imaging/Bitmap.h"

#include <cstdint>

namespace vimbra {

// 255 above 255, 0 below 0, else the value.
inline std::uint8_t ClampByte(std::int32_t value) {
    return static_cast<std::uint8_t>(value > 255 ? 255 : (value < 0 ? 0 : value));
}

// Moves every colour byte amount/255 of the way toward 255: c + amount * (255 - c) / 255 in
// 32-bit integers, the division truncating toward zero, clamped to a byte. An indexed bitmap is
// made truecolour first.
void LightenBitmap(Bitmap& bitmap, std::int32_t amount);

} // namespace vimbra
