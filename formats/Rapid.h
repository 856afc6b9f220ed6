#pragma once

// The readers' inner loops: 32-bit words to doubles, and blocks of 64 bytes classified at once (SSE2 where
// the compiler targets it, a plain loop otherwise; both give the same bits).

#include <cstddef>
#include <cstdint>
#include <cstring>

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
Mascares classifica(const char* p);
Mascares classificaPortable(const char* p);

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

} // namespace formats::intern
