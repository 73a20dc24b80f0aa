#include "imaging/BitmapFilters.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vimbra {
namespace {

// Any amount: every byte value maps to one result, so a table of 256 does the whole picture.
void LightenByTable(std::uint8_t* p, std::size_t n, std::int32_t amount) {
    std::array<std::uint8_t, 256> table{};
    for (std::int32_t c = 0; c < 256; ++c) {
        const std::int64_t wide = std::int64_t{amount} * (255 - c);
        // The product is formed in 32 bits; amounts large enough to overflow wrap as such.
        const auto product = static_cast<std::int32_t>(static_cast<std::uint32_t>(wide));
        table[static_cast<std::size_t>(c)] = ClampByte(c + product / 255);
    }
    for (std::size_t i = 0; i < n; ++i)
        p[i] = table[p[i]];
}

#if defined(__SSE2__)
// Amounts 0..255, sixteen bytes at a time: amount * (255 - c) fits 16 bits, and for such x,
// x / 255 == (x + 1 + (x >> 8)) >> 8 exactly; the sum stays at most 255, so no clamping.
void LightenBySse2(std::uint8_t* p, std::size_t n, std::int32_t amount) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i all = _mm_set1_epi16(255);
    const __m128i one = _mm_set1_epi16(1);
    const __m128i a = _mm_set1_epi16(static_cast<short>(amount));
    auto half = [&](__m128i c) {
        const __m128i x = _mm_mullo_epi16(_mm_sub_epi16(all, c), a);
        const __m128i q =
            _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8);
        return _mm_add_epi16(c, q);
    };
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i lo = half(_mm_unpacklo_epi8(v, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(v, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(lo, hi));
    }
    LightenByTable(p + i, n - i, amount);
}
#endif

} // namespace

void LightenBitmap(Bitmap& bitmap, std::int32_t amount) {
    if (bitmap.layout.indexed())
        bitmap = bitmap.toRgb();
#if defined(__SSE2__)
    if (amount >= 0 && amount <= 255) {
        LightenBySse2(bitmap.pixels.data(), bitmap.pixels.size(), amount);
        return;
    }
#endif
    LightenByTable(bitmap.pixels.data(), bitmap.pixels.size(), amount);
}

} // namespace vimbra
