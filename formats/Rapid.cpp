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

Mascares classifica(const char* p)
{
#if defined(__SSE2__)
    Mascares m;
    const __m128i zero = _mm_set1_epi8('0'), nou = _mm_set1_epi8(9), espai = _mm_set1_epi8(' '),
                  tab = _mm_set1_epi8('\t'), cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const __m128i d = _mm_sub_epi8(c, zero);
        const __m128i esDigit = _mm_cmpeq_epi8(_mm_min_epu8(d, nou), d);
        const __m128i esSalt = _mm_cmpeq_epi8(c, lf);
        const __m128i esBlanc = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, espai), _mm_cmpeq_epi8(c, tab)),
                                             _mm_or_si128(_mm_cmpeq_epi8(c, cr), esSalt));
        const unsigned sh = 16 * k;
        m.digits |= std::uint64_t(unsigned(_mm_movemask_epi8(esDigit))) << sh;
        m.blancs |= std::uint64_t(unsigned(_mm_movemask_epi8(esBlanc))) << sh;
        m.salts |= std::uint64_t(unsigned(_mm_movemask_epi8(esSalt))) << sh;
    }
    return m;
#else
    return classificaPortable(p);
#endif
}

} // namespace formats::intern
