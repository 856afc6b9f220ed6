#pragma once

// AVX-512 paths of the binary counts and the IEC data lines, taken when jocTriat() is Joc::Avx512;
// each gives the same bits as its plain counterpart in Rapid.h.

#include <cstddef>
#include <cstdint>

namespace formats::intern {

// Little-endian unsigned 32-bit words to doubles, eight at a time.
void paraulesADoublesAvx512(const unsigned char* font, double* out, std::size_t n);

// One IEC data line at `a`, `disponibles` bytes readable there, taken whole when its line end is
// within its first 64 bytes and within `finestra` (<= disponibles), it starts with the record code `codi` (4 bytes) and holds
// only blanks and 1 to 8 numbers of 1 to 8 digits, the first the channel due (k) and the rest counts
// as the plain reading takes them (past `canals` only zeros, on the last line). The counts go to
// comptes[k++], which must have room up to `lloc`; gives the bytes of the line with its end, or 0
// without a change where the line is not such (the plain reading then takes it or stops there).
std::size_t liniaIecAvx512(const char* a, std::size_t disponibles, std::size_t finestra, const char* codi,
                           std::int64_t canals, double* comptes, std::size_t& k, std::size_t lloc);

} // namespace formats::intern
