#pragma once

// The readers' inner loops: 32-bit words to doubles, and blocks of 64 bytes classified at once (SSE2 where
// the compiler targets it, a plain loop otherwise; both give the same bits).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace formats::intern {

// Little-endian unsigned 32-bit words at `font` (any alignment) to doubles, exactly.
void paraulesADoubles(const unsigned char* font, double* out, std::size_t n);
void paraulesADoublesPortable(const unsigned char* font, double* out, std::size_t n);

// Of 64 bytes: bit i set when byte i is a digit, a blank (space, tab, CR, LF), a line feed.
struct Mascares {
    std::uint64_t digits = 0;
    std::uint64_t blancs = 0;
    std::uint64_t salts = 0;
};
Mascares classificaPortable(const char* p);
inline Mascares classifica(const char* p)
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


// Bits set in a word (the instruction is not in every x86-64, and the compiler's fallback is a call).
inline unsigned bitsUn(std::uint64_t x)
{
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return unsigned((x * 0x0101010101010101ULL) >> 56);
}

// The value of 1 to 8 digits at p (bytes after them may be anything but must be readable up to p + 8).
inline std::uint64_t vuitDigits(const char* p, unsigned n)
{
    std::uint64_t w;
    std::memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    // The n digits moved to the top bytes (the rest shifted out), leading zeros below them.
    w = (w & 0x0F0F0F0F0F0F0F0FULL) << (8 * (8 - n));
    w = w * 10 + (w >> 8);
    w = (((w & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
         (((w >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
        32;
    return w;
}

// The value of 1 to 16 digits at p, bytes readable up to p + max(n, 8).
inline std::uint64_t digits(const char* p, unsigned n)
{
    if (n <= 8)
        return vuitDigits(p, n);
    return vuitDigits(p, n - 8) * 100000000ULL + vuitDigits(p + n - 8, 8);
}

// Whole numbers between blanks from `p` on, a 64-byte block at a time, each to out[k++], while a block
// holds only digits and blanks and no number of 16 digits or more, at least 80 bytes are left before
// `fi` and k stays within `maxim`. Where it stopped: always between numbers, at the start of the first
// block it did not take. The byte before `p` must not be a digit.
inline const char* blocsEnters(const char* p, const char* fi, double* out, std::size_t& k, std::size_t maxim)
{
    while (fi - p >= 80) {
        const Mascares m = classifica(p);
        if ((m.digits | m.blancs) != ~std::uint64_t(0))
            break;
        std::uint64_t llarg = m.digits & (m.digits >> 1);
        llarg &= llarg >> 2;
        llarg &= llarg >> 4;
        llarg &= llarg >> 8; // bit i: bytes i to i + 15 are all digits
        if (llarg)
            break;
        std::uint64_t inicis = m.digits & ~(m.digits << 1);
        std::uint64_t finals = ~m.digits & (m.digits << 1); // the byte after each number
        unsigned fet = 64;
        if (m.digits >> 63) {
            // The last number runs on into the next block: left for it.
            fet = 63u - unsigned(__builtin_clzll(inicis));
            if (fet == 0)
                break;
            inicis &= ~(std::uint64_t(1) << fet);
        }
        if (k + bitsUn(inicis) > maxim)
            break;
        while (inicis) {
            const unsigned i = unsigned(__builtin_ctzll(inicis));
            const unsigned j = unsigned(__builtin_ctzll(finals));
            inicis &= inicis - 1;
            finals &= finals - 1;
            out[k++] = double(digits(p + i, j - i));
        }
        p += fet;
    }
    return p;
}

// Count records of a fixed width, as ORTEC ("%8d\n", "%8d\r\n") and other programs ("%6d\n") write
// them, from `p`: a field of 1 to 8 bytes, blanks then at least one digit, and right after it the
// line end; the width and the line end are the first record's. Taken eight records at a time, each
// value to out[k++], while a group of eight is all such records, at least 80 bytes are left before
// `fi` and k + 8 stays within `maxim`. Where it stopped (the start of the first group not taken);
// `linies` gets the records taken. Every other case is left to blocsEnters, which reads the same
// records to the same values.
const char* registresFixos(const char* p, const char* fi, double* out, std::size_t& k, std::size_t maxim,
                           std::size_t& linies);
// The same one record at a time in plain code, for the machines without the vector instructions and
// as the reference the vector path is tested against.
const char* registresFixosPortable(const char* p, const char* fi, double* out, std::size_t& k, std::size_t maxim,
                                   std::size_t& linies);

// The instruction sets registresFixos can use: none (plain code) or AVX-512 (with VBMI and VBMI2).
enum class Joc { Cap, Avx512 };
// Those this build and this machine can run, Cap first and the fastest last.
const std::vector<Joc>& jocsDisponibles();
// The set in use: the fastest unless a test picked another one of jocsDisponibles().
Joc jocTriat();
void triaJoc(Joc joc);
const char* nomJoc(Joc joc);

// blocsEnters with the set in use (AVX-512: eight numbers of a block converted at a time): the same
// stops and values.
const char* blocsEntersJoc(const char* p, const char* fi, double* out, std::size_t& k, std::size_t maxim);

// How many bytes of [a, b) are `c`.
inline std::size_t compta(const char* a, const char* b, char c)
{
    std::size_t n = 0;
#if defined(__SSE2__)
    // Per byte lane a count of up to 255 matches (each match adds -1, then negated), summed every
    // 255 blocks.
    const __m128i x = _mm_set1_epi8(c), zero = _mm_setzero_si128();
    while (b - a >= 16) {
        __m128i acc = zero;
        for (int r = 0; r < 255 && b - a >= 16; ++r, a += 16)
            acc = _mm_sub_epi8(acc, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)), x));
        const __m128i s = _mm_sad_epu8(acc, zero);
        n += std::size_t(_mm_cvtsi128_si32(s)) + std::size_t(_mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
    }
#endif
    for (; a < b; ++a)
        n += *a == c;
    return n;
}

} // namespace formats::intern
