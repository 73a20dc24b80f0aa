/*
 * Finds the orientation in an EXIF block by walking the TIFF structure inside it: signature, byte
 * order, first directory, then its 12-byte entries until the tag turns up. Tiff's u16 and u32 do
 * not check bounds themselves, so their reads rely on a has() call or on the size check at the
 * start.
 */
#include "imaging/ExifOrientation.h"

#include <cstring>

namespace vimbra {
namespace {

constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;

// The TIFF structure after the "Exif\0\0" header, read in its own byte order.
class Tiff {
public:
    Tiff(const std::uint8_t* data, std::size_t size, bool little)
        : data_(data), size_(size), little_(little) {}
    // Subtracts instead of adding, so a huge offset cannot wrap round: with size 20, at 18 and n
    // 12, the test 12 <= 2 fails.
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= size_ && n <= size_ - at; }
    std::uint32_t u16(std::uint64_t at) const {
        const std::uint8_t* p = data_ + at;
        return little_ ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]);
    }
    std::uint32_t u32(std::uint64_t at) const {
        const std::uint8_t* p = data_ + at;
        return little_ ? (std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
                          std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24)
                       : (std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                          std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    bool little_;
};

} // namespace

int ExifOrientation(const std::uint8_t* data, std::size_t size) {
    static const std::uint8_t kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    // The 8 bytes after the signature are the TIFF header: byte order, 42 and the directory
    // offset. Requiring them keeps u16(2) and u32(4) below in range.
    if (data == nullptr || size < sizeof kHeader + 8 ||
        std::memcmp(data, kHeader, sizeof kHeader) != 0)
        return 1;
    const std::uint8_t* tiffData = data + sizeof kHeader;
    const std::size_t tiffSize = size - sizeof kHeader;
    bool little;
    if (tiffData[0] == 'I' && tiffData[1] == 'I')
        little = true;
    else if (tiffData[0] == 'M' && tiffData[1] == 'M')
        little = false;
    else
        return 1;
    const Tiff tiff(tiffData, tiffSize, little);
    if (tiff.u16(2) != 42)
        return 1;
    // Offsets count from the TIFF header.
    const std::uint64_t directory = tiff.u32(4);
    if (!tiff.has(directory, 2))
        return 1;
    const std::uint32_t entries = tiff.u16(directory);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Entries follow the two-byte count: with the directory at 8, entry 1 starts at 8 + 2 + 12
        // = 22.
        const std::uint64_t entry = directory + 2 + 12 * std::uint64_t{i};
        if (!tiff.has(entry, 12))
            return 1;
        if (tiff.u16(entry) != kOrientationTag)
            continue;
        // A single SHORT sits at the start of the value field.
        if (tiff.u16(entry + 2) != kShort || tiff.u32(entry + 4) < 1)
            return 1;
        // Tag (2 bytes), type (2) and count (4) come first, hence byte 8.
        const std::uint32_t value = tiff.u16(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

} // namespace vimbra
