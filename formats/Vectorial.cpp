#include "Vectorial.h"
#include "Rapid.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "Vuit.h"
#include <immintrin.h>
#define ZENTAVO_VECTORIAL_X86 1
#define ZENTAVO_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2,bmi,bmi2")))
#endif

namespace formats::intern {

#ifdef ZENTAVO_VECTORIAL_X86

// GCC 12 takes the unset vectors inside its own AVX-512 intrinsics for variables used uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

ZENTAVO_AVX512 void paraulesADoublesAvx512(const unsigned char* font, double* out, std::size_t n)
{
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8)
        _mm512_storeu_pd(out + j,
                         _mm512_cvtepu32_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(font + 4 * j))));
    paraulesADoublesPortable(font + 4 * j, out + j, n - j);
}

namespace {

// One line of liniesIecAvx512: its bytes with its end, or 0 where it is not taken.
ZENTAVO_AVX512 inline __attribute__((always_inline)) std::size_t unaLinia(const char* a, std::size_t disponibles,
                                                                          std::size_t finestra, std::uint32_t codi,
                                                                          std::int64_t canals, double* comptes,
                                                                          std::size_t& k, std::size_t lloc)
{
    // Near the end of the input only the bytes there are loaded (the rest read as zeros).
    const __m512i x = disponibles >= 64 ? _mm512_loadu_si512(a)
                                        : _mm512_maskz_loadu_epi8((std::uint64_t(1) << disponibles) - 1, a);
    const std::uint64_t lf = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\n'));
    if (!lf)
        return 0;
    const unsigned llarg = unsigned(__builtin_ctzll(lf));
    const std::uint64_t cr = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\r'));
    if (llarg >= finestra || std::uint32_t(_mm_cvtsi128_si32(_mm512_castsi512_si128(x))) != codi)
        return 0;
    const unsigned fi = llarg > 0 && ((cr >> (llarg - 1)) & 1) ? llarg - 1 : llarg;
    if (fi < 4)
        return 0;
    // The bytes after the code, up to the line's end (fi <= 62).
    const std::uint64_t dins = ((std::uint64_t(1) << fi) - 1) & ~std::uint64_t(0xF);
    const std::uint64_t digits =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8('0')), _mm512_set1_epi8(10)) & dins;
    const std::uint64_t blancs =
        (_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(' ')) | _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\t')) | cr) &
        dins;
    if ((digits | blancs) != dins)
        return 0;
    std::uint64_t nou = digits & (digits >> 1);
    nou &= nou >> 2;
    nou &= nou >> 4;
    nou &= digits >> 8; // bit i: bytes i to i + 8 are all digits
    const std::uint64_t inicis = digits & ~(digits << 1);
    const std::uint64_t finals = ~digits & (digits << 1); // the byte after each number
    const unsigned n = unsigned(__builtin_popcountll(inicis));
    if (nou || n == 0 || n > 8)
        return 0;
    const __m512i fins = vuit::fins(finals);
    const __m512i vuits = vuit::grup(_mm512_sub_epi8(x, _mm512_set1_epi8('0')), fins, vuit::llargades(fins, inicis), 0);
    const __m256i valors = _mm512_cvtepi64_epi32(vuits);
    // The channel first, then the counts; past the last channel only zeros, and only on its line.
    if (std::int64_t(k) > canals || std::uint32_t(_mm256_cvtsi256_si32(valors)) != k)
        return 0;
    const std::size_t pres = std::min<std::size_t>(n - 1, std::size_t(canals) - k);
    if (pres < n - 1) {
        const unsigned sobren = ((1u << n) - 1) & ~((2u << pres) - 1);
        const unsigned zeros = _mm256_cmpeq_epi32_mask(valors, _mm256_setzero_si256());
        if ((zeros & sobren) != sobren || std::int64_t(k) + 5 <= canals)
            return 0;
    }
    if (k + pres > lloc)
        return 0;
    const __m512d c = _mm512_castsi512_pd(
        _mm512_alignr_epi64(_mm512_setzero_si512(), _mm512_castpd_si512(_mm512_cvtepi32_pd(valors)), 1));
    _mm512_mask_storeu_pd(comptes + k, __mmask8((1u << pres) - 1), c);
    k += pres;
    return llarg + 1;
}

} // namespace

ZENTAVO_AVX512 std::size_t liniesIecAvx512(const char* a, std::size_t disponibles, std::size_t finestra,
                                           const char* codi, std::int64_t canals, double* comptes, std::size_t& k,
                                           std::size_t lloc, std::size_t& linies)
{
    std::uint32_t c;
    std::memcpy(&c, codi, 4);
    // Counters of its own: the vector stores could otherwise alias them, reloaded at every line.
    std::size_t fet = 0, kk = k, nl = 0;
    while (fet < finestra) {
        const std::size_t b = unaLinia(a + fet, disponibles - fet, finestra - fet, c, canals, comptes, kk, lloc);
        if (b == 0)
            break;
        fet += b;
        ++nl;
    }
    k = kk;
    linies += nl;
    return fet;
}

ZENTAVO_AVX512 unsigned nombresBlocAvx512(const char* p, std::uint64_t inicis, std::uint64_t finals,
                                          std::uint32_t* out)
{
    const __m512i x = _mm512_sub_epi8(_mm512_loadu_si512(p), _mm512_set1_epi8('0'));
    const __m512i fins = vuit::fins(finals);
    const __m512i llargades = vuit::llargades(fins, inicis);
    const unsigned n = unsigned(__builtin_popcountll(inicis));
    for (unsigned g = 0; 8 * g < n; ++g)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * g),
                            _mm512_cvtepi64_epi32(vuit::grup(x, fins, llargades, g)));
    return n;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#else

void paraulesADoublesAvx512(const unsigned char* font, double* out, std::size_t n)
{
    paraulesADoublesPortable(font, out, n);
}

std::size_t liniesIecAvx512(const char*, std::size_t, std::size_t, const char*, std::int64_t, double*, std::size_t&,
                            std::size_t, std::size_t&)
{
    return 0;
}

unsigned nombresBlocAvx512(const char*, std::uint64_t, std::uint64_t, std::uint32_t*) { return 0; }

#endif

} // namespace formats::intern
