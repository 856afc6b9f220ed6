#pragma once

// AVX-512 paths of the binary counts and the IEC data lines, taken when jocTriat() is Joc::Avx512;
// each gives the same bits as its plain counterpart in Rapid.h.

#include <cstddef>
#include <cstdint>

namespace formats::intern {

// Little-endian unsigned 32-bit words to doubles, eight at a time.
void paraulesADoublesAvx512(const unsigned char* font, double* out, std::size_t n);

// IEC data lines from `a`, `disponibles` bytes readable there, while each is taken whole: its line
// end within its first 64 bytes and within the `finestra` bytes from `a` (<= disponibles), the
// record code `codi` (4 bytes) first, then only blanks and 1 to 8 numbers of 1 to 8 digits, the first
// the channel due (k) and the rest counts as the plain reading takes them (past `canals` only zeros,
// on the last line), with room for them below `lloc`. The counts go to comptes[k++], `linies` counts
// the lines; gives the bytes of the lines taken with their ends. Where it stops the plain reading
// takes the line, or stops there with its message.
std::size_t liniesIecAvx512(const char* a, std::size_t disponibles, std::size_t finestra, const char* codi,
                            std::int64_t canals, double* comptes, std::size_t& k, std::size_t lloc,
                            std::size_t& linies);

// The numbers that start in the 64-byte block at `p` (bit i of `inicis` at each first digit, of
// `finals` at the byte after each last one, all within the block; at most 8 digits each), in
// order, to out[0], out[1] ... (room for 32); how many.
unsigned nombresBlocAvx512(const char* p, std::uint64_t inicis, std::uint64_t finals, std::uint32_t* out);

} // namespace formats::intern
