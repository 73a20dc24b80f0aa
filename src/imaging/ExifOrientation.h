#pragma once
#include <cstddef>
#include <cstdint>

namespace vimbra {

// The orientation tag (0x0112) of the first image directory of an EXIF block, as a JPEG's APP1
// marker carries it: "Exif\0\0" followed by a TIFF header in either byte order. Gives 1 (as
// stored) when the block holds no such tag, when the tag is not a SHORT between 1 and 8, and when
// the block is broken anywhere on the way to it; every read is checked against `size`.
int ExifOrientation(const std::uint8_t* data, std::size_t size);

} // namespace vimbra
