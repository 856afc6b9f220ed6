#include "Linies.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZENTAVO_LINIES_X86 1
#include <immintrin.h>
#endif

namespace linies {

namespace {

// The classes of 64 bytes, one bit per byte (bit i for byte i).
struct Bloc {
    uint64_t lf, comes, xifres, blancs, signes, menys, cr, cometes;
};

// Eight digits at p (as many as n says, the first in the lowest byte) as a number; n from 1 to 8.
[[gnu::always_inline]] inline uint32_t xifres(const char* p, unsigned n)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    // Each digit's value moved to the top with zeros before it, then summed in pairs, fours, eights.
    uint64_t v = (w ^ 0x3030303030303030ull) << ((64 - 8 * n) & 63);
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    v = ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
    return uint32_t(v);
}

// Bit i set when an odd number of bits 0 to i are (the shifts where no carry-less product is at hand).
[[gnu::always_inline]] inline uint64_t xorPrefixPerDesplacaments(uint64_t x)
{
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The numbers of `linies` good lines of the 64 bytes at base, two a line: each from the first digit
// of its field (a bit of `inicis`) to its comma (a bit of `comes`), negative after a '-'.
struct NombresUnAUn {
    [[gnu::always_inline]] static inline void nombres(const char* base, uint64_t comes, uint64_t inicis, uint64_t menys,
                                                      int32_t* primers, int32_t* segons, int linies)
    {
        menys <<= 1;
        for (int k = 0; k < linies; ++k) {
            const unsigned c1 = unsigned(std::countr_zero(comes)), i1 = unsigned(std::countr_zero(inicis));
            comes &= comes - 1;
            inicis &= inicis - 1;
            const unsigned c2 = unsigned(std::countr_zero(comes)), i2 = unsigned(std::countr_zero(inicis));
            comes &= comes - 1;
            inicis &= inicis - 1;
            const uint32_t a = xifres(base + i1, c1 - i1), b = xifres(base + i2, c2 - i2);
            const uint32_t signe1 = 0 - uint32_t((menys >> i1) & 1), signe2 = 0 - uint32_t((menys >> i2) & 1);
            primers[k] = int32_t((a ^ signe1) - signe1);
            segons[k] = int32_t((b ^ signe2) - signe2);
        }
    }
};

// The lines from q on, 64 bytes at a time from the start of a line: the bytes up to the last line end
// of the 64 are checked at once, and the numbers of the lines before the first byte that breaks the
// shape are read. Within those lines, with exactly two commas in each, the number fields are the
// bytes before the second comma of their line: the commas counted from the first of the 64 bytes tell
// which comma is a second one, and the second commas against the line ends tell the text from the
// fields. Where a line has
// another count of commas, the counting holds up to it and the line is refused, at its line end or at
// its third comma.
template <class Classifica>
[[gnu::always_inline]] inline int lot(const char* q, const char* fi, int32_t* primers, int32_t* segons, int maxim,
                                      Galga& galga, const char*& despres)
{
    int fets = 0;
    const char* base = q;
    // 64 bytes are classified at base, and a number's 8 bytes read from its first digit inside them.
    while (fets < maxim && fi - base >= 72) {
        const Bloc m = Classifica::bloc(base);
        if (m.lf == 0)
            break;
        const uint64_t fins = ~uint64_t(0) >> std::countl_zero(m.lf); // up to the last line end
        const uint64_t paritat = Classifica::xorPrefix(m.comes);
        const uint64_t primera = m.comes & paritat, segona = m.comes & ~paritat;
        // From each second comma to its line end, both included: the second commas counted against
        // the line ends before each byte (one count, the counting being an exclusive or).
        const uint64_t cua = Classifica::xorPrefix(segona ^ (m.lf << 1));
        const uint64_t camps = ~cua & ~primera & fins;
        const uint64_t text = cua & ~segona & ~m.lf;
        uint64_t vuit = m.xifres & (m.xifres >> 1);
        vuit &= vuit >> 2;
        vuit &= vuit >> 4;
        const uint64_t signes = m.signes & camps;
        // Every byte that breaks the shape: a comma in the text, in the fields anything but blanks,
        // digits and signs (a line end with no second comma before it is one), a blank or sign after a
        // digit or sign, a comma not right after a digit, eight digits in a row, a quote, a CR not
        // before a LF. A sign is then right before a digit.
        const uint64_t dolents =
            ((m.comes & text) | (camps & ~(m.xifres | m.blancs | m.signes)) |
             (((m.blancs & camps) | signes) & ((m.xifres | m.signes) << 1)) | (m.comes & ~(m.xifres << 1)) |
             (camps & vuit) | m.cometes | (m.cr & ~(m.lf >> 1))) &
            fins;
        const unsigned ultimLf = 63 - unsigned(std::countl_zero(m.lf));
        const int totes = std::popcount(m.lf);
        // Where the line ending at bit 0 would end, counted as the gauge counts.
        const std::size_t des = galga.origen + std::size_t(base - q) + 1;
        // Most often every line is good, none is too many and none reaches finsA before the last:
        // then where the next 64 bytes start depends on the line ends alone, and does not wait for
        // the checks.
        if (dolents == 0 && totes <= maxim - fets && des + ultimLf < galga.finsA) {
            Classifica::nombres(base, m.comes & fins, m.xifres & ~(m.xifres << 1) & camps, m.menys, primers + fets,
                                segons + fets, totes);
            fets += totes;
            base += ultimLf + 1;
            continue;
        }
        // The lines before the first such byte, and only as many as are asked for.
        uint64_t preses = dolents ? m.lf & ((uint64_t(1) << std::countr_zero(dolents)) - 1) : m.lf;
        while (std::popcount(preses) > maxim - fets)
            preses &= ~(uint64_t(1) << (63 - std::countl_zero(preses)));
        const bool totesPreses = preses == m.lf;
        const uint64_t inicis = m.xifres & ~(m.xifres << 1) & camps;
        // From line to line up to each one that reaches finsA, the gauges told there.
        uint64_t fets64 = 0; // the bytes of the lines read so far
        while (preses) {
            uint64_t tram = preses;
            const std::size_t limit = galga.finsA > des ? galga.finsA - des : 0;
            bool arriba = false;
            if (limit < 64)
                if (const uint64_t mesEnlla = tram & (~uint64_t(0) << limit)) {
                    const unsigned primer = unsigned(std::countr_zero(mesEnlla));
                    tram &= primer == 63 ? ~uint64_t(0) : (uint64_t(2) << primer) - 1;
                    arriba = true;
                }
            const unsigned ultim = 63 - unsigned(std::countl_zero(tram));
            const uint64_t dins = (~uint64_t(0) >> (63 - ultim)) & ~fets64;
            const int linies = std::popcount(tram);
            Classifica::nombres(base, m.comes & dins, inicis & dins, m.menys, primers + fets, segons + fets, linies);
            fets += linies;
            fets64 |= dins;
            preses &= ~tram;
            if (arriba)
                galga.finsA = galga.avis(galga.context, des + ultim);
        }
        if (fets64 == 0)
            break;
        base += 64 - std::countl_zero(fets64);
        if (!totesPreses)
            break;
    }
    despres = base;
    return fets;
}

int cap(const char* q, const char*, int32_t*, int32_t*, int, Galga&, const char*& despres)
{
    despres = q;
    return 0;
}

#ifdef ZENTAVO_LINIES_X86

#define ZENTAVO_SSE2 __attribute__((target("sse2")))
#define ZENTAVO_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt,lzcnt,pclmul")))
#define ZENTAVO_AVX512                                                                                                 \
    __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512cd,avx512vbmi,avx512vbmi2,bmi,bmi2,popcnt,lzcnt,pclmul")))

struct Sse2 : NombresUnAUn {
    ZENTAVO_SSE2 static inline uint64_t iguals(__m128i x, char c)
    {
        return uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c)))));
    }
    ZENTAVO_SSE2 static inline Bloc bloc(const char* p)
    {
        Bloc m{};
        for (int k = 0; k < 4; ++k) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            // A digit is a byte from '0' to '9': moved so '0' is the lowest signed byte, below -118.
            const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(char('0' + 128)));
            const int o = 16 * k;
            m.xifres |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_cmplt_epi8(d, _mm_set1_epi8(-128 + 10))))) << o;
            m.lf |= iguals(x, '\n') << o;
            m.comes |= iguals(x, ',') << o;
            m.blancs |= (iguals(x, ' ') | iguals(x, '\t')) << o;
            const uint64_t menys = iguals(x, '-');
            m.menys |= menys << o;
            m.signes |= (menys | iguals(x, '+')) << o;
            m.cr |= iguals(x, '\r') << o;
            m.cometes |= iguals(x, '"') << o;
        }
        return m;
    }
    static uint64_t xorPrefix(uint64_t x) { return xorPrefixPerDesplacaments(x); }
};

struct Avx2 : NombresUnAUn {
    ZENTAVO_AVX2 static inline uint64_t iguals(__m256i x, char c)
    {
        return uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(c)))));
    }
    ZENTAVO_AVX2 static inline Bloc bloc(const char* p)
    {
        Bloc m{};
        for (int k = 0; k < 2; ++k) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
            const __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8(char('0' + 128)));
            const int o = 32 * k;
            m.xifres |= uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-128 + 10), d))))
                        << o;
            m.lf |= iguals(x, '\n') << o;
            m.comes |= iguals(x, ',') << o;
            m.blancs |= (iguals(x, ' ') | iguals(x, '\t')) << o;
            const uint64_t menys = iguals(x, '-');
            m.menys |= menys << o;
            m.signes |= (menys | iguals(x, '+')) << o;
            m.cr |= iguals(x, '\r') << o;
            m.cometes |= iguals(x, '"') << o;
        }
        return m;
    }
    ZENTAVO_AVX2 static inline uint64_t xorPrefix(uint64_t x)
    {
        // The carry-less product by all ones.
        return uint64_t(
            _mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_cvtsi64_si128(int64_t(x)), _mm_set1_epi8(char(0xFF)), 0)));
    }
};

// GCC 12 takes the unset vectors inside its own AVX-512 intrinsics for variables used uninitialized.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// With AVX-512 the bytes are taken in fixed blocks of 64, not from line start to line start: each
// block is checked with what the block before left (whether the commas so far are odd, whether a
// text is running, the classes of its last bytes), so no block waits for where the lines of the one
// before end. The checks are those of `lot`, each fault marked at a byte of its own line. A number is
// the run of digits right before its comma: the 8 bytes before each comma are gathered from this
// block and the one before, and the bytes up to the last one that is no digit are cleared. Two blocks
// whose lines are all good and whose numbers all have up to 4 digits are read at once, their numbers
// from the 4 bytes before each comma in 32-bit lanes: half the conversions, each a little shorter.
struct Avx512 {
    ZENTAVO_AVX512 static inline uint64_t iguals(__m512i x, char c)
    {
        return _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(c));
    }
    ZENTAVO_AVX512 static inline uint64_t xorPrefix(uint64_t x)
    {
        return uint64_t(
            _mm_cvtsi128_si64(_mm_clmulepi64_si128(_mm_cvtsi64_si128(int64_t(x)), _mm_set1_epi8(char(0xFF)), 0)));
    }
    // x's bits one byte later, bit 0 from bit 63 of the block before.
    static inline uint64_t unDespres(uint64_t x, uint64_t abans) { return x << 1 | abans >> 63; }

    // The classes of the 64 bytes at p that the checks and the numbers need, with what the block
    // before left.
    struct Classes {
        __m512i xs;
        uint64_t xifres, lf, comes, cr, signes, paritat, cua, dolents;
    };
    [[gnu::always_inline]] ZENTAVO_AVX512 static inline Classes classifica(const char* p, uint64_t aXifres,
                                                                           uint64_t aSignes, uint64_t aCr, uint64_t aLf,
                                                                           uint64_t aParitat, uint64_t aCua)
    {
        const __m512i x = _mm512_loadu_si512(p);
        const __m512i xs = _mm512_sub_epi8(x, _mm512_set1_epi8('0'));
        const uint64_t xifres = _mm512_cmplt_epu8_mask(xs, _mm512_set1_epi8(10));
        const uint64_t lf = iguals(x, '\n'), comes = iguals(x, ','), cr = iguals(x, '\r');
        const uint64_t blancs = iguals(x, ' ') | iguals(x, '\t');
        const uint64_t signes = iguals(x, '-') | iguals(x, '+');
        const uint64_t cometes = iguals(x, '"');
        const uint64_t paritat = xorPrefix(comes) ^ aParitat;
        const uint64_t primera = comes & paritat, segona = comes & ~paritat;
        const uint64_t cua = xorPrefix(segona ^ unDespres(lf, aLf)) ^ aCua;
        const uint64_t camps = ~(cua | primera);
        const uint64_t text = cua & ~(segona | lf);
        const uint64_t xifraAbans = unDespres(xifres, aXifres);
        // As in `lot`, but for the length of the numbers, looked at where they are converted; a CR
        // not before a LF is marked at the byte after.
        const uint64_t dolents = (comes & text) | (camps & ~(xifres | blancs | signes)) |
                                 ((blancs | signes) & camps & (xifraAbans | unDespres(signes, aSignes))) |
                                 (comes & ~xifraAbans) | cometes | (unDespres(cr, aCr) & ~lf);
        return {xs, xifres, lf, comes, cr, signes, paritat, cua, dolents};
    }

    ZENTAVO_AVX512 static int llegeix(const char* q, const char* fi, int32_t* primers, int32_t* segons, int maxim,
                                      Galga& galga, const char*& despres)
    {
        alignas(64) static constexpr uint8_t kOrdre[64] = {
            0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
            22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43,
            44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63};
        const __m512i ordre = _mm512_load_si512(kOrdre);
        // Byte 8 j + k of a lane pattern: j (which number), and where byte k of the 8 before a comma
        // at 0 lies in the block before and this one (bytes 0-63 and 64-127).
        const __m512i quin = _mm512_srli_epi16(_mm512_and_si512(ordre, _mm512_set1_epi8(0x38)), 3);
        const __m512i desDeComa = _mm512_add_epi8(_mm512_and_si512(ordre, _mm512_set1_epi8(7)), _mm512_set1_epi8(56));
        const __m512i deu = _mm512_set1_epi8(10);
        // The block before, less '0' (before the first line: no digits), and its classes.
        __m512i abans = _mm512_set1_epi8(' ' - '0');
        uint64_t aXifres = 0, aSignes = 0, aCr = 0, aLf = 0;
        uint64_t aParitat = 0, aCua = 0; // all ones where the block before ended odd, in a text
        int resta = maxim, nombres = 0;  // lines still asked for; numbers stored (of those and the line after)
        const char* p = q;
        const char* despresLinia = q;
        // The gauges are looked at from the block (counted from q) whose lines may reach finsA on.
        const auto llindar = [&galga] {
            return galga.finsA > galga.origen + 64 ? galga.finsA - galga.origen - 64 : std::size_t(0);
        };
        std::size_t mirarDes = llindar();
        // Four bytes before each comma: byte 4 j + k of a lane pattern is j (which number) and, less
        // 4, where byte k lies from the comma.
        const __m512i quin4 = _mm512_srli_epi16(_mm512_and_si512(ordre, _mm512_set1_epi8(0x3C)), 2);
        const __m512i desDeComa4 = _mm512_sub_epi8(_mm512_and_si512(ordre, _mm512_set1_epi8(3)), _mm512_set1_epi8(4));
        const __m512i ordre64 = _mm512_add_epi8(ordre, _mm512_set1_epi8(64));
        // The gauges told after each line of the block at b that reaches finsA: at the position after its LF.
        const auto mira = [&](const char* b, uint64_t preses) {
            if (std::size_t(b - q) >= mirarDes) {
                const std::size_t des = galga.origen + std::size_t(b - q) + 1;
                for (uint64_t resta = preses; resta;) {
                    const std::size_t limit = galga.finsA > des ? galga.finsA - des : 0;
                    const uint64_t mesEnlla = limit < 64 ? resta & (~uint64_t(0) << limit) : 0;
                    if (!mesEnlla)
                        break;
                    galga.finsA = galga.avis(galga.context, des + unsigned(std::countr_zero(mesEnlla)));
                    resta = mesEnlla & (mesEnlla - 1);
                }
                mirarDes = llindar();
            }
        };
        // Blocks to take one by one before two again, after two had a number of 5 digits or more or
        // more than 16 numbers.
        int solsUn = 0;
        while (fi - p >= 72) {
            // Two blocks at once while all their lines are good and all their numbers have at most 4
            // digits: up to 16 numbers in 32-bit lanes, their values from two multiply-adds.
            if (solsUn == 0 && fi - p >= 136) {
                const Classes a = classifica(p, aXifres, aSignes, aCr, aLf, aParitat, aCua);
                const Classes b =
                    classifica(p + 64, a.xifres, a.signes, a.cr, a.lf, 0 - (a.paritat >> 63), 0 - (a.cua >> 63));
                const int liniesA = std::popcount(a.lf), linies2 = liniesA + std::popcount(b.lf);
                const int quantsA = std::popcount(a.comes), quants = quantsA + std::popcount(b.comes);
                if ((a.dolents | b.dolents) == 0 && linies2 < resta && quants <= 16) {
                    // The commas' places counted from p, of this block and the next one.
                    const __m512i finalsA = _mm512_maskz_compress_epi8(a.comes, ordre);
                    const __m512i finalsB = _mm512_maskz_compress_epi8(b.comes, ordre64);
                    const __m512i finals =
                        _mm512_mask_permutexvar_epi8(finalsA, ~_bzhi_u64(~uint64_t(0), unsigned(quantsA)),
                                                     _mm512_sub_epi8(ordre, _mm512_set1_epi8(char(quantsA))), finalsB);
                    // The numbers of the first block from it and the one before (the index's bit 6 turned),
                    // those of the second from the two.
                    const __mmask64 deA = _bzhi_u64(~uint64_t(0), unsigned(4 * quantsA));
                    const __m512i on = _mm512_add_epi8(_mm512_permutexvar_epi8(quin4, finals), desDeComa4);
                    const __m512i on5 = _mm512_sub_epi8(on, _mm512_set1_epi8(1));
                    const __m512i bit6 = _mm512_set1_epi8(0x40);
                    const __m512i bytes =
                        _mm512_mask_blend_epi8(deA, _mm512_permutex2var_epi8(a.xs, on, b.xs),
                                               _mm512_permutex2var_epi8(abans, _mm512_xor_si512(on, bit6), a.xs));
                    // One byte earlier: the byte before a number of 4 digits is in its lane there.
                    const __m512i bytes5 =
                        _mm512_mask_blend_epi8(deA, _mm512_permutex2var_epi8(a.xs, on5, b.xs),
                                               _mm512_permutex2var_epi8(abans, _mm512_xor_si512(on5, bit6), a.xs));
                    const __m512i noXifres = _mm512_movm_epi8(_mm512_cmpge_epu8_mask(bytes, deu));
                    const __m512i zeros = _mm512_lzcnt_epi32(noXifres); // 8 per digit before the comma, 8 to 32
                    const __m512i xifres4 = _mm512_andnot_si512(_mm512_srlv_epi32(_mm512_set1_epi32(-1), zeros), bytes);
                    // The byte before the digits moved to the top: a digit there is a fifth one; 0xFD a '-'
                    // (only a '.' or '/' is more, which no line taken has before a number).
                    const __m512i abansXifres =
                        _mm512_sllv_epi32(bytes5, _mm512_sub_epi32(zeros, _mm512_set1_epi32(8)));
                    const __mmask16 valids = __mmask16(_bzhi_u32(0xFFFF, unsigned(quants)));
                    if (_mm512_mask_cmplt_epu32_mask(valids, abansXifres, _mm512_set1_epi32(0x0A000000)) == 0)
                        [[likely]] {
                        const __m512i valors = _mm512_madd_epi16(
                            _mm512_maddubs_epi16(xifres4, _mm512_set1_epi16(0x010A)), _mm512_set1_epi32(0x00010064));
                        const __mmask16 negatius =
                            _mm512_cmpge_epu32_mask(abansXifres, _mm512_set1_epi32(int32_t(0xFD000000)));
                        const __m512i signats = _mm512_mask_sub_epi32(valors, negatius, _mm512_setzero_si512(), valors);
                        // Numbers t, t + 2, ... then t + 1, t + 3, ...: the first ones of lines if t is even.
                        const __m512i r = _mm512_permutexvar_epi32(
                            _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 1, 3, 5, 7, 9, 11, 13, 15), signats);
                        const int t = nombres;
                        int32_t* const parells32 = (t & 1) ? segons : primers;
                        int32_t* const senars32 = (t & 1) ? primers : segons;
                        _mm256_mask_storeu_epi32(parells32 + (t >> 1),
                                                 __mmask8(_bzhi_u32(0xFF, unsigned((quants + 1) >> 1))),
                                                 _mm512_castsi512_si256(r));
                        _mm256_mask_storeu_epi32(senars32 + ((t + 1) >> 1),
                                                 __mmask8(_bzhi_u32(0xFF, unsigned(quants >> 1))),
                                                 _mm512_extracti64x4_epi64(r, 1));
                        nombres += quants;
                        resta -= linies2;
                        mira(p, a.lf);
                        mira(p + 64, b.lf);
                        if (b.lf)
                            despresLinia = p + 64 + (64 - std::countl_zero(b.lf));
                        else if (a.lf)
                            despresLinia = p + (64 - std::countl_zero(a.lf));
                        abans = b.xs;
                        aXifres = b.xifres, aSignes = b.signes, aCr = b.cr, aLf = b.lf;
                        aParitat = 0 - (b.paritat >> 63);
                        aCua = 0 - (b.cua >> 63);
                        p += 128;
                        continue;
                    }
                    solsUn = 8;
                } else if ((a.dolents | b.dolents) == 0 && linies2 < resta) {
                    solsUn = 8; // more than 16 numbers: short lines, one block at a time does as well
                }
            }
            if (solsUn > 0)
                --solsUn;
            const Classes c = classifica(p, aXifres, aSignes, aCr, aLf, aParitat, aCua);
            const __m512i xs = c.xs;
            const uint64_t xifres = c.xifres, lf = c.lf, comes = c.comes, cr = c.cr, signes = c.signes;
            const uint64_t paritat = c.paritat, cua = c.cua, dolents = c.dolents;
            // The lines before the first such byte, as many as are asked for; the numbers of those and,
            // when the reading goes on, of the line the block ends in (read again as the same numbers
            // by whatever reads that line, if these stop before it).
            uint64_t preses = lf, presesComes = comes;
            bool atura = false;
            if (dolents) {
                preses &= (dolents & (0 - dolents)) - 1;
                atura = true;
            }
            int linies = std::popcount(preses);
            if (linies >= resta) {
                if (linies > resta) {
                    preses = _pdep_u64((uint64_t(1) << resta) - 1, preses);
                    linies = resta;
                }
                atura = true;
            }
            if (atura)
                presesComes = preses ? comes & (~uint64_t(0) >> std::countl_zero(preses)) : 0;
            const int quants = std::popcount(presesComes);
            if (quants > 0) {
                const __m512i finals = _mm512_maskz_compress_epi8(presesComes, ordre);
                unsigned llarg = 64; // the first number of eight digits or more, among the quants
                for (int g = 0; g * 8 < quants; ++g) {
                    const __m512i on = _mm512_add_epi8(
                        _mm512_permutexvar_epi8(_mm512_add_epi8(quin, _mm512_set1_epi8(char(8 * g))), finals),
                        desDeComa);
                    const __m512i bytes = _mm512_permutex2var_epi8(abans, on, xs);
                    const __m512i noXifres = _mm512_movm_epi8(_mm512_cmpge_epu8_mask(bytes, deu));
                    const __m512i zeros = _mm512_lzcnt_epi64(noXifres); // 8 per digit before the comma
                    const __m512i xifres8 =
                        _mm512_andnot_si512(_mm512_srlv_epi64(_mm512_set1_epi64(-1), zeros), bytes);
                    int n = std::min(8, quants - 8 * g);
                    // A number of eight digits or more is neither stored nor anything after it.
                    if (const unsigned llargs =
                            _mm512_mask_cmpeq_epi64_mask(__mmask8(_bzhi_u32(0xFF, unsigned(n))), zeros,
                                                         _mm512_set1_epi64(64))) [[unlikely]] {
                        n = std::countr_zero(llargs);
                        llarg = unsigned(8 * g + n);
                    }
                    const __m512i parells = _mm512_maddubs_epi16(xifres8, _mm512_set1_epi16(0x010A));
                    const __m512i quatres = _mm512_madd_epi16(parells, _mm512_set1_epi32(0x00010064));
                    const __m512i vuits = _mm512_add_epi64(_mm512_mul_epu32(quatres, _mm512_set1_epi64(10000)),
                                                           _mm512_srli_epi64(quatres, 32));
                    // Negative where the byte before the digits is a '-': moved to the top, it is 0xFD
                    // there, and only a '.' or '/' is more, which no line taken has before a number.
                    const __mmask8 negatius = _mm512_cmpge_epu64_mask(_mm512_sllv_epi64(bytes, zeros),
                                                                      _mm512_set1_epi64(int64_t(0xFD00000000000000)));
                    const __m512i signats = _mm512_mask_sub_epi64(vuits, negatius, _mm512_setzero_si512(), vuits);
                    // Numbers t, t + 2, ... then t + 1, t + 3, ...: the first ones of lines if t is even.
                    const __m256i r = _mm512_castsi512_si256(_mm512_permutexvar_epi32(
                        _mm512_setr_epi32(0, 4, 8, 12, 2, 6, 10, 14, 0, 0, 0, 0, 0, 0, 0, 0), signats));
                    const int t = nombres + 8 * g;
                    int32_t* const parells32 = (t & 1) ? segons : primers;
                    int32_t* const senars32 = (t & 1) ? primers : segons;
                    _mm_mask_storeu_epi32(parells32 + (t >> 1), __mmask8((1u << ((n + 1) >> 1)) - 1),
                                          _mm256_castsi256_si128(r));
                    _mm_mask_storeu_epi32(senars32 + ((t + 1) >> 1), __mmask8((1u << (n >> 1)) - 1),
                                          _mm256_extracti128_si256(r, 1));
                    if (llarg < 64) [[unlikely]]
                        break;
                }
                nombres += quants;
                // Its line and those after it are left to the field-by-field reading, which writes the
                // first number of that line again if only the second one is that long.
                if (llarg < 64) [[unlikely]] {
                    const uint64_t coma = _pdep_u64(uint64_t(1) << llarg, presesComes);
                    preses &= coma - 1;
                    linies = std::popcount(preses);
                    atura = true;
                }
            }
            mira(p, preses);
            resta -= linies;
            if (preses)
                despresLinia = p + (64 - std::countl_zero(preses));
            if (atura)
                break;
            abans = xs;
            aXifres = xifres, aSignes = signes, aCr = cr, aLf = lf;
            aParitat = 0 - (paritat >> 63);
            aCua = 0 - (cua >> 63);
            p += 64;
        }
        despres = despresLinia;
        return maxim - resta;
    }
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

ZENTAVO_SSE2 int ambSse2(const char* q, const char* fi, int32_t* p, int32_t* s, int maxim, Galga& galga,
                         const char*& despres)
{
    return lot<Sse2>(q, fi, p, s, maxim, galga, despres);
}

ZENTAVO_AVX2 int ambAvx2(const char* q, const char* fi, int32_t* p, int32_t* s, int maxim, Galga& galga,
                         const char*& despres)
{
    return lot<Avx2>(q, fi, p, s, maxim, galga, despres);
}

ZENTAVO_AVX512 int ambAvx512(const char* q, const char* fi, int32_t* p, int32_t* s, int maxim, Galga& galga,
                             const char*& despres)
{
    return Avx512::llegeix(q, fi, p, s, maxim, galga, despres);
}

#endif

using Funcio = int (*)(const char*, const char*, int32_t*, int32_t*, int, Galga&, const char*&);

Funcio funcio(Joc joc)
{
    switch (joc) {
#ifdef ZENTAVO_LINIES_X86
    case Joc::Sse2:
        return ambSse2;
    case Joc::Avx2:
        return ambAvx2;
    case Joc::Avx512:
        return ambAvx512;
#endif
    default:
        return cap;
    }
}

std::vector<Joc> busca()
{
    std::vector<Joc> r{Joc::Cap};
#ifdef ZENTAVO_LINIES_X86
    r.push_back(Joc::Sse2);
    __builtin_cpu_init();
    const bool bmi =
        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    if (bmi && __builtin_cpu_supports("avx2")) {
        r.push_back(Joc::Avx2);
        if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512cd") &&
            __builtin_cpu_supports("avx512vbmi") &&
            __builtin_cpu_supports("avx512vbmi2"))
            r.push_back(Joc::Avx512);
    }
#endif
    return r;
}

std::atomic<Joc>& enUs()
{
    static std::atomic<Joc> joc{disponibles().back()};
    return joc;
}

} // namespace

const std::vector<Joc>& disponibles()
{
    static const std::vector<Joc> jocs = busca();
    return jocs;
}

Joc triat() { return enUs().load(std::memory_order_relaxed); }

void tria(Joc joc)
{
    for (Joc j : disponibles())
        if (j == joc)
            enUs().store(joc, std::memory_order_relaxed);
}

const char* nom(Joc joc)
{
    switch (joc) {
    case Joc::Cap:
        return "none";
    case Joc::Sse2:
        return "SSE2";
    case Joc::Avx2:
        return "AVX2";
    case Joc::Avx512:
        return "AVX-512";
    }
    return "?";
}

int llegeix(const char* q, const char* fi, int32_t* primers, int32_t* segons, int maxim, Galga& galga,
            const char*& despres)
{
    return funcio(triat())(q, fi, primers, segons, maxim, galga, despres);
}

} // namespace linies
