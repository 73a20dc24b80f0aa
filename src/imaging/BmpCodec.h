#pragma once
#include "imaging/ByteReader.h"
#include "imaging/RowSource.h"

#include <memory>
#include <string>

namespace vimbra {

// Our own BMP reader: 1, 4, 8, 16, 24 and 32 bits per pixel, BI_RGB and BI_BITFIELDS, bottom-up
// and top-down, with the Windows 3 header and its later versions and the OS/2 core header.
// Every header field is checked against the file before anything is allocated; a lying header
// gives a DecodeError naming the file. (Written here rather than taken from a library: the
// format is small and we want those checks under our control.)
// A 32-bit picture's fourth byte (BI_RGB), or the alpha mask of a 16- or 32-bit BI_BITFIELDS
// picture whose header has one, is taken as alpha and put onto white (Flatten.h), unless every
// pixel's alpha is zero: most 32-bit BMPs (screenshots among them) leave that byte unused, and
// those are opaque.
// The reader keeps `reader` and reads rows from it on demand.
std::unique_ptr<RowSource> OpenBmp(const ByteReader& reader);

// Writes a 24-bit BI_RGB bottom-up BMP. Indexed bitmaps are written as truecolour.
// Throws ImageError naming the file when it cannot be written.
void WriteBmp(const Bitmap& bitmap, const std::string& path);

} // namespace vimbra
