#pragma once

// The readers' AVX-512 conversion of whole numbers, eight at a time: the ends and lengths of a
// 64-byte block's numbers packed into bytes, each number's last eight bytes gathered into a 64-bit
// lane with the bytes before its first digit cleared, then summed in pairs, fours and eights.
// Only for functions compiled for AVX-512 (VBMI, VBMI2) on x86-64 with GCC or Clang.

#include <cstdint>

#include <immintrin.h>

#define ZENTAVO_VUIT __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2"), always_inline))

namespace formats::intern::vuit {

alignas(64) inline constexpr std::uint8_t kOrdre[64] = {
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
    22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
    44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};

ZENTAVO_VUIT inline __m512i ordre() { return _mm512_load_si512(kOrdre); }

// Byte j: the position after the last digit of number j (a bit of `finals`).
ZENTAVO_VUIT inline __m512i fins(std::uint64_t finals) { return _mm512_maskz_compress_epi8(finals, ordre()); }

// Byte j: the digits of number j, from its first digit (a bit of `inicis`) to its end in `fins`.
ZENTAVO_VUIT inline __m512i llargades(__m512i fins, std::uint64_t inicis)
{
    return _mm512_sub_epi8(fins, _mm512_maskz_compress_epi8(inicis, ordre()));
}

// Numbers 8 g to 8 g + 7 as 64-bit lanes, from `x`, the block's bytes less '0' (only the digits of
// each number, at most 8 of them, are gathered).
ZENTAVO_VUIT inline __m512i grup(__m512i x, __m512i fins, __m512i llargades, unsigned g)
{
    // Byte 8 j + i of a lane pattern: j (which number), i (which byte of it).
    const __m512i cada = _mm512_add_epi8(_mm512_srli_epi16(_mm512_and_si512(ordre(), _mm512_set1_epi8(0x38)), 3),
                                         _mm512_set1_epi8(char(8 * g)));
    const __m512i byte = _mm512_and_si512(ordre(), _mm512_set1_epi8(7));
    const __m512i fi = _mm512_permutexvar_epi8(cada, fins);
    const __m512i n = _mm512_permutexvar_epi8(cada, llargades);
    // Byte i of a lane: the digit 8 - i places before the number's end, where it has so many.
    const __mmask64 pren = _mm512_cmpge_epu8_mask(_mm512_add_epi8(byte, n), _mm512_set1_epi8(8));
    const __m512i on = _mm512_add_epi8(fi, _mm512_sub_epi8(byte, _mm512_set1_epi8(8)));
    const __m512i xifres = _mm512_maskz_permutexvar_epi8(pren, on, x);
    const __m512i quatres =
        _mm512_madd_epi16(_mm512_maddubs_epi16(xifres, _mm512_set1_epi16(0x010A)), _mm512_set1_epi32(0x00010064));
    return _mm512_add_epi64(_mm512_mul_epu32(quatres, _mm512_set1_epi64(10000)), _mm512_srli_epi64(quatres, 32));
}

} // namespace formats::intern::vuit
