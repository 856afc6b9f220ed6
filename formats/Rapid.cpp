#include "Rapid.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace formats::intern {

void paraulesADoublesPortable(const unsigned char* font, double* out, std::size_t n)
{
    for (std::size_t j = 0; j < n; ++j) {
        const unsigned char* b = font + 4 * j;
        out[j] = double(std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 |
                        std::uint32_t(b[3]) << 24);
    }
}

void paraulesADoubles(const unsigned char* font, double* out, std::size_t n)
{
#if defined(__SSE2__) && !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__)
    // Each word as the low half of the double 2^52 + word, then 2^52 taken away: exact, two words per
    // instruction, where the compiler's own conversion of unsigned words costs several.
    const __m128i alt = _mm_set1_epi32(0x43300000);
    const __m128d dos52 = _mm_set1_pd(4503599627370496.0);
    std::size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(font + 4 * j));
        _mm_storeu_pd(out + j, _mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi32(w, alt)), dos52));
        _mm_storeu_pd(out + j + 2, _mm_sub_pd(_mm_castsi128_pd(_mm_unpackhi_epi32(w, alt)), dos52));
    }
    paraulesADoublesPortable(font + 4 * j, out + j, n - j);
#else
    paraulesADoublesPortable(font, out, n);
#endif
}

Mascares classificaPortable(const char* p)
{
    Mascares m;
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        const std::uint64_t b = std::uint64_t(1) << i;
        if (c >= '0' && c <= '9')
            m.digits |= b;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            m.blancs |= b;
        if (c == '\n')
            m.salts |= b;
    }
    return m;
}

} // namespace formats::intern
