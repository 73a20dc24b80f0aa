#include "imaging/BmpCodec.h"

#include "imaging/FileOutput.h"
#include "imaging/Flatten.h"
#include "imaging/ImageError.h"

#include <array>
#include <bit>
#include <cstring>

namespace vimbra {
namespace {

constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiBitfields = 3;

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void Put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// One colour channel of a BI_BITFIELDS picture: where its bits are and how to widen them to 8.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    std::uint8_t extract(std::uint32_t v) const {
        const std::uint32_t x = (v & mask) >> shift;
        if (bits >= 8)
            return static_cast<std::uint8_t>(x >> (bits - 8));
        // Widen by repeating the bits, so that the largest value gives 255.
        std::uint32_t out = 0;
        int have = 0;
        while (have < 8) {
            out = (out << bits) | x;
            have += bits;
        }
        return static_cast<std::uint8_t>(out >> (have - 8));
    }
};

class BmpSource final : public RowSource {
public:
    BmpSource(const ByteReader& reader) : reader_(reader) { parse(); }
    const PixelLayout& layout() const override { return layout_; }
    void readRow(std::uint8_t* out) override;

private:
    [[noreturn]] void fail(const std::string& why) const {
        throw DecodeError(reader_.name() + ": not a valid BMP picture (" + why + ")");
    }
    void parse();
    void takeAlphaMask(std::uint32_t mask, std::uint32_t colourBits);
    bool anyAlpha() const;

    const ByteReader& reader_;
    PixelLayout layout_;
    int depth_ = 0;
    bool topDown_ = false;
    std::uint64_t dataOffset_ = 0;
    std::size_t stride_ = 0;
    std::array<Channel, 3> channels_{}; // red, green, blue
    Channel alpha_;                     // mask 0: opaque
    std::vector<std::uint8_t> raw_;
    int next_ = 0;
};

void BmpSource::parse() {
    std::uint8_t head[14 + 124] = {};
    const std::uint64_t fileSize = reader_.size();
    const std::size_t got = reader_.readAt(0, head, sizeof head);
    if (got < 14 + 12 || head[0] != 'B' || head[1] != 'M')
        fail("no BMP file header");
    dataOffset_ = U32(head + 10);
    const std::uint32_t infoSize = U32(head + 14);
    const bool core = infoSize == 12;
    if (!core && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 &&
        infoSize != 124)
        fail("unknown header size " + std::to_string(infoSize));
    if (14 + infoSize > got)
        fail("the header is cut short");
    const std::uint8_t* info = head + 14;
    std::int64_t width, height;
    int planes;
    std::uint32_t compression = kBiRgb, colorsUsed = 0;
    if (core) {
        width = U16(info + 4);
        height = static_cast<std::int16_t>(U16(info + 6));
        planes = U16(info + 8);
        depth_ = U16(info + 10);
    } else {
        width = static_cast<std::int32_t>(U32(info + 4));
        height = static_cast<std::int32_t>(U32(info + 8));
        planes = U16(info + 12);
        depth_ = U16(info + 14);
        compression = U32(info + 16);
        colorsUsed = U32(info + 32);
    }
    if (planes != 1)
        fail("plane count " + std::to_string(planes));
    if (depth_ != 1 && depth_ != 4 && depth_ != 8 && depth_ != 16 && depth_ != 24 && depth_ != 32)
        fail("impossible bit depth " + std::to_string(depth_));
    if (height < 0) {
        if (core)
            fail("negative height");
        topDown_ = true;
        height = -height;
    }
    if (width <= 0 || height <= 0)
        fail("size " + std::to_string(width) + " x " + std::to_string(height));
    CheckPictureSize(width, height, reader_.name());
    layout_.width = static_cast<int>(width);
    layout_.height = static_cast<int>(height);
    const std::uint64_t headerEnd = 14 + infoSize;

    if (compression == kBiBitfields) {
        if (depth_ != 16 && depth_ != 32)
            fail("bit fields need 16 or 32 bits per pixel");
        std::uint8_t masks[12];
        if (infoSize >= 52) {
            std::memcpy(masks, info + 40, 12);
        } else if (reader_.readAt(headerEnd, masks, 12) != 12) {
            fail("the bit masks are cut short");
        }
        const std::uint32_t limit = depth_ == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        std::uint32_t seen = 0;
        for (int c = 0; c < 3; ++c) {
            const std::uint32_t m = U32(masks + 4 * c);
            if (m == 0)
                fail("a bit mask is zero");
            if (m > limit)
                fail("a bit mask lies outside the pixel");
            if (m & seen)
                fail("bit masks overlap");
            seen |= m;
            const int shift = std::countr_zero(m);
            const int bits = std::popcount(m);
            if ((m >> shift) != (bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1)))
                fail("a bit mask is not contiguous");
            channels_[c] = Channel{m, shift, bits};
        }
        // The alpha mask follows the colour masks in the headers of 56 bytes and more.
        if (infoSize >= 56) {
            const std::uint32_t a = U32(info + 52);
            takeAlphaMask(a <= limit ? a : 0, seen);
        }
    } else if (compression == kBiRgb) {
        if (depth_ == 16)
            channels_ = {Channel{0x7C00, 10, 5}, Channel{0x03E0, 5, 5}, Channel{0x001F, 0, 5}};
        if (depth_ == 32)
            takeAlphaMask(0xFF000000u, 0x00FFFFFFu);
    } else {
        fail("unsupported compression " + std::to_string(compression));
    }

    if (depth_ <= 8) {
        const std::uint32_t maxColors = 1u << depth_;
        if (colorsUsed > maxColors)
            fail("palette of " + std::to_string(colorsUsed) + " colours for " +
                 std::to_string(depth_) + " bits per pixel");
        const std::uint32_t count = colorsUsed == 0 ? maxColors : colorsUsed;
        const std::uint32_t entry = core ? 3 : 4;
        const std::uint64_t paletteEnd = headerEnd + std::uint64_t{count} * entry;
        if (paletteEnd > fileSize || paletteEnd > dataOffset_)
            fail("the palette lies outside the file");
        std::vector<std::uint8_t> pal(count * entry);
        reader_.readAt(headerEnd, pal.data(), pal.size());
        layout_.palette.resize(count);
        for (std::uint32_t i = 0; i < count; ++i)
            layout_.palette[i] = Rgb{pal[i * entry + 2], pal[i * entry + 1], pal[i * entry]};
        layout_.bitsPerPixel = depth_;
    } else {
        layout_.bitsPerPixel = 24;
    }

    stride_ = ((static_cast<std::size_t>(width) * static_cast<std::size_t>(depth_) + 31) / 32) * 4;
    if (dataOffset_ < headerEnd)
        fail("the pixel data overlaps the header");
    const std::uint64_t dataEnd =
        dataOffset_ + std::uint64_t{stride_} * static_cast<std::uint64_t>(height);
    if (dataEnd > fileSize)
        fail("the pixel data lies outside the file");
    raw_.resize(stride_);
    if (alpha_.mask != 0 && !anyAlpha())
        alpha_ = Channel{};
}

// An alpha mask that overlaps the colours or is not one run of bits is no alpha channel: such a
// picture is read as it always was, opaque.
void BmpSource::takeAlphaMask(std::uint32_t mask, std::uint32_t colourBits) {
    if (mask == 0 || (mask & colourBits) != 0)
        return;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    if ((mask >> shift) != (bits == 32 ? 0xFFFFFFFFu : ((1u << bits) - 1)))
        return;
    alpha_ = Channel{mask, shift, bits};
}

// Whether any pixel has a non-zero alpha; reads the pixel data up to the first that has.
bool BmpSource::anyAlpha() const {
    std::vector<std::uint8_t> row(stride_);
    const std::size_t pixelBytes = static_cast<std::size_t>(depth_) / 8;
    for (int y = 0; y < layout_.height; ++y) {
        const std::uint64_t at =
            dataOffset_ + std::uint64_t{stride_} * static_cast<std::uint64_t>(y);
        if (reader_.readAt(at, row.data(), stride_) != stride_)
            fail("the pixel data is cut short");
        for (int x = 0; x < layout_.width; ++x) {
            const std::uint8_t* p = row.data() + pixelBytes * static_cast<std::size_t>(x);
            const std::uint32_t v = pixelBytes == 4 ? U32(p) : U16(p);
            if ((v & alpha_.mask) != 0)
                return true;
        }
    }
    return false;
}

void BmpSource::readRow(std::uint8_t* out) {
    if (next_ >= layout_.height)
        fail("read past the last row");
    const int fileRow = topDown_ ? next_ : layout_.height - 1 - next_;
    ++next_;
    const std::uint64_t at =
        dataOffset_ + std::uint64_t{stride_} * static_cast<std::uint64_t>(fileRow);
    if (reader_.readAt(at, raw_.data(), stride_) != stride_)
        fail("the pixel data is cut short");
    const std::uint8_t* p = raw_.data();
    const int w = layout_.width;
    switch (depth_) {
    case 1:
    case 4:
    case 8: {
        const int perByte = 8 / depth_;
        const unsigned mask = (1u << depth_) - 1;
        const std::size_t colours = layout_.palette.size();
        for (int x = 0; x < w; ++x) {
            const int shift = 8 - depth_ * (x % perByte + 1);
            const std::uint8_t index = static_cast<std::uint8_t>((p[x / perByte] >> shift) & mask);
            if (index >= colours)
                fail("palette index " + std::to_string(index) + " out of range");
            out[x] = index;
        }
        break;
    }
    case 16:
        for (int x = 0; x < w; ++x) {
            const std::uint32_t v = U16(p + 2 * x);
            out[3 * x] = channels_[0].extract(v);
            out[3 * x + 1] = channels_[1].extract(v);
            out[3 * x + 2] = channels_[2].extract(v);
        }
        if (alpha_.mask != 0)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t a = alpha_.extract(U16(p + 2 * x));
                for (int c = 0; c < 3; ++c)
                    out[3 * x + c] = OverWhite(out[3 * x + c], a);
            }
        break;
    case 24:
        for (int x = 0; x < w; ++x) {
            out[3 * x] = p[3 * x + 2];
            out[3 * x + 1] = p[3 * x + 1];
            out[3 * x + 2] = p[3 * x];
        }
        break;
    case 32:
        if (channels_[0].mask == 0) {
            for (int x = 0; x < w; ++x) {
                out[3 * x] = p[4 * x + 2];
                out[3 * x + 1] = p[4 * x + 1];
                out[3 * x + 2] = p[4 * x];
            }
        } else {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t v = U32(p + 4 * x);
                out[3 * x] = channels_[0].extract(v);
                out[3 * x + 1] = channels_[1].extract(v);
                out[3 * x + 2] = channels_[2].extract(v);
            }
        }
        if (alpha_.mask != 0)
            for (int x = 0; x < w; ++x) {
                const std::uint8_t a = alpha_.extract(U32(p + 4 * x));
                for (int c = 0; c < 3; ++c)
                    out[3 * x + c] = OverWhite(out[3 * x + c], a);
            }
        break;
    default:
        fail("impossible bit depth");
    }
}

} // namespace

std::unique_ptr<RowSource> OpenBmp(const ByteReader& reader) {
    return std::make_unique<BmpSource>(reader);
}

void WriteBmp(const Bitmap& bitmap, const std::string& path) {
    const std::size_t stride = ((static_cast<std::size_t>(bitmap.width()) * 24 + 31) / 32) * 4;
    const std::uint64_t imageSize =
        std::uint64_t{stride} * static_cast<std::uint64_t>(bitmap.height());
    if (imageSize + 54 > 0xFFFFFFFFu)
        throw EncodeError(path + ": the picture is too large for a BMP file");
    std::uint8_t head[54] = {};
    head[0] = 'B';
    head[1] = 'M';
    Put32(head + 2, static_cast<std::uint32_t>(54 + imageSize));
    Put32(head + 10, 54);
    Put32(head + 14, 40);
    Put32(head + 18, static_cast<std::uint32_t>(bitmap.width()));
    Put32(head + 22, static_cast<std::uint32_t>(bitmap.height()));
    Put16(head + 26, 1);
    Put16(head + 28, 24);
    Put32(head + 34, static_cast<std::uint32_t>(imageSize));
    Put32(head + 38, 2835); // 72 dpi
    Put32(head + 42, 2835);

    FileOutput out(path);
    out.write(head, sizeof head);
    std::vector<std::uint8_t> row(stride, 0);
    for (int y = bitmap.height() - 1; y >= 0; --y) {
        const std::uint8_t* src = bitmap.row(y);
        for (int x = 0; x < bitmap.width(); ++x) {
            Rgb c;
            if (bitmap.layout.indexed())
                c = bitmap.layout.palette[src[x]];
            else
                c = Rgb{src[3 * x], src[3 * x + 1], src[3 * x + 2]};
            row[3 * x] = c.b;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.r;
        }
        out.write(row.data(), row.size());
    }
    out.commit();
}

} // namespace vimbra
