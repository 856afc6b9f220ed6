#include "Rapid.h"
#include "Vectorial.h"

#include <atomic>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include "Vuit.h"
#include <immintrin.h>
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
    if (jocTriat() == Joc::Avx512)
        return paraulesADoublesAvx512(font, out, n);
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

namespace formats::intern {

namespace {

// The shape of the records: a field of `amplada` bytes (1 to 8) and a line end of `fins` (1: LF, 2:
// CRLF), taken from the first record at p; amplada 0 where it is neither.
struct Forma {
    unsigned amplada = 0, fins = 0;
    constexpr unsigned mida() const { return amplada + fins; }
};
Forma forma(const char* p)
{
    for (unsigned j = 1; j <= 8; ++j) {
        if (p[j] == '\n')
            return {j, 1};
        if (p[j] == '\r')
            return p[j + 1] == '\n' ? Forma{j, 2} : Forma{};
    }
    return {};
}

// The record at q: blanks then 1 to `amplada` digits filling its field, then its line end. False if
// not such. The field checked and summed in one word, as eight bytes with blanks before it.
bool registre(const char* q, Forma f, std::uint32_t& v)
{
    if (q[f.mida() - 1] != '\n' || (f.fins == 2 && q[f.amplada] != '\r'))
        return false;
    std::uint64_t w;
    std::memcpy(&w, q, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    w = __builtin_bswap64(w);
#endif
    if (f.amplada < 8)
        w = (w << (8 * (8 - f.amplada))) | (0x2020202020202020ULL >> (8 * f.amplada));
    constexpr std::uint64_t alts = 0x8080808080808080ULL, baixos = 0x7F7F7F7F7F7F7F7FULL;
    const std::uint64_t x = w ^ 0x3030303030303030ULL, y = w ^ 0x2020202020202020ULL;
    // The top bit of each byte: set where the byte is not a digit, where it is not a blank.
    const std::uint64_t noDigit = (((x & baixos) + 0x7676767676767676ULL) | x) & alts;
    const std::uint64_t noBlanc = (((y & baixos) + baixos) | y) & alts;
    const std::uint64_t digit = ~noDigit & alts, blanc = ~noBlanc & alts;
    if ((noDigit & noBlanc) | (noDigit >> 63 << 63) | (blanc & (digit << 8)))
        return false;
    // Blanks as zeros; the first byte the most significant digit.
    std::uint64_t d = x & ((digit >> 7) * 0xFF);
    d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFULL;
    d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFULL;
    d = (d * 10000 + (d >> 32)) & 0xFFFFFFFFULL;
    v = std::uint32_t(d);
    return true;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZENTAVO_FORMATS_X86 1

#define ZENTAVO_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2")))

// Where the bytes of eight records go: a field to the top bytes of its 64-bit lane (the bytes before
// it in `mascaraCamps` clear, taken as blanks), the line ends to the lowest bytes of another vector.
struct Taules {
    alignas(64) std::uint8_t camps[64];
    alignas(64) std::uint8_t finals[64];
    alignas(64) std::uint8_t esperats[64];
    std::uint64_t mascaraCamps;
    std::uint64_t mascaraFinals;
};
constexpr Taules taules(Forma f)
{
    Taules t{};
    const unsigned m = f.mida(), buits = 8 - f.amplada;
    for (unsigned j = 0; j < 8; ++j)
        for (unsigned i = buits; i < 8; ++i) {
            t.camps[8 * j + i] = std::uint8_t(m * j + i - buits);
            t.mascaraCamps |= std::uint64_t(1) << (8 * j + i);
        }
    for (unsigned j = 0; j < 8; ++j)
        for (unsigned i = 0; i < f.fins; ++i) {
            t.finals[f.fins * j + i] = std::uint8_t(m * j + f.amplada + i);
            t.esperats[f.fins * j + i] = std::uint8_t(i + 1 == f.fins ? '\n' : '\r');
        }
    t.mascaraFinals = f.fins == 1 ? 0xFFu : 0xFFFFu;
    return t;
}
struct TotesTaules {
    Taules t[8][2]; // by field width less one, LF or CRLF
};
constexpr TotesTaules totesTaules()
{
    TotesTaules r{};
    for (unsigned a = 1; a <= 8; ++a)
        for (unsigned f = 1; f <= 2; ++f)
            r.t[a - 1][f - 1] = taules(Forma{a, f});
    return r;
}
constexpr TotesTaules kTaules = totesTaules();

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Eight records at a time from 80 bytes: their fields gathered into the tops of the eight 64-bit
// lanes (blanks before them) and their line ends into the low bytes of another vector by one byte
// permutation each, checked with masks, the digits (blanks as zeros) summed in pairs, fours, eights.
ZENTAVO_AVX512 const char* registresFixosAvx512(const char* p, const char* fi, double* out, std::size_t& k,
                                                std::size_t maxim, std::size_t& linies)
{
    if (fi - p < 80)
        return p;
    const Forma f = forma(p);
    if (f.amplada == 0)
        return p;
    const unsigned mida = f.mida();
    const Taules& t = kTaules.t[f.amplada - 1][f.fins - 1];
    const __m512i camps = _mm512_load_si512(t.camps), finals = _mm512_load_si512(t.finals),
                  esperats = _mm512_load_si512(t.esperats);
    const __m512i zero = _mm512_set1_epi8('0'), deu = _mm512_set1_epi8(10), espai = _mm512_set1_epi8(' ');
    const __m512i pesos2 = _mm512_set1_epi16(0x010A), pesos4 = _mm512_set1_epi32(0x00010064),
                  pesos8 = _mm512_set1_epi64(10000);
    const std::uint64_t darrers = 0x8080808080808080ULL; // the last byte of each field
    const std::uint64_t noPrimers = 0xFEFEFEFEFEFEFEFEULL;
    std::size_t n = 0;
    while (fi - p >= 80 && k + 8 <= maxim) {
        const __m512i a = _mm512_loadu_si512(p);
        const __m512i b = _mm512_zextsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 64)));
        const __m512i x = _mm512_mask_mov_epi8(espai, t.mascaraCamps, _mm512_permutex2var_epi8(a, camps, b));
        const std::uint64_t digit = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, zero), deu);
        const std::uint64_t blanc = _mm512_cmpeq_epi8_mask(x, espai);
        const std::uint64_t fins =
            _mm512_cmpeq_epi8_mask(_mm512_permutex2var_epi8(a, finals, b), esperats) & t.mascaraFinals;
        // Each field only blanks and digits, its last byte a digit, no blank after a digit.
        const std::uint64_t dolents = ~(digit | blanc) | (darrers & ~digit) | (blanc & (digit << 1) & noPrimers);
        if (dolents || fins != t.mascaraFinals)
            break;
        const __m512i xifres = _mm512_subs_epu8(x, zero); // blanks to 0
        const __m512i quatres = _mm512_madd_epi16(_mm512_maddubs_epi16(xifres, pesos2), pesos4);
        const __m512i vuits = _mm512_add_epi64(_mm512_mul_epu32(quatres, pesos8), _mm512_srli_epi64(quatres, 32));
        _mm512_storeu_pd(out + k, _mm512_cvtepi32_pd(_mm512_cvtepi64_epi32(vuits)));
        k += 8;
        n += 8;
        p += 8 * mida;
    }
    linies += n;
    return p;
}

// blocsEnters with the numbers of a block converted eight at a time: their first digits and ends
// packed into bytes, each number's digits gathered into a 64-bit lane (the bytes before it clear),
// summed in pairs, fours and eights. A block with a number of 9 to 15 digits is read number by number,
// as blocsEnters does. Same stops and values.
ZENTAVO_AVX512 const char* blocsEntersAvx512(const char* p, const char* fi, double* out, std::size_t& k,
                                             std::size_t maxim)
{
    const __m512i zero = _mm512_set1_epi8('0'), deu = _mm512_set1_epi8(10);
    while (fi - p >= 80) {
        const __m512i c = _mm512_loadu_si512(p);
        const std::uint64_t digits = _mm512_cmplt_epu8_mask(_mm512_sub_epi8(c, zero), deu);
        const std::uint64_t blancs =
            _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8(' ')) | _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('\t')) |
            _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('\r')) | _mm512_cmpeq_epi8_mask(c, _mm512_set1_epi8('\n'));
        if ((digits | blancs) != ~std::uint64_t(0))
            break;
        std::uint64_t nou = digits & (digits >> 1);
        nou &= nou >> 2;
        nou &= nou >> 4; // bit i: bytes i to i + 7 are all digits
        const std::uint64_t llarg = nou & (nou >> 8); // ... and i to i + 15
        if (llarg)
            break;
        std::uint64_t inicis = digits & ~(digits << 1);
        std::uint64_t finals = ~digits & (digits << 1); // the byte after each number
        unsigned fet = 64;
        if (digits >> 63) {
            fet = 63u - unsigned(__builtin_clzll(inicis));
            if (fet == 0)
                break;
            inicis &= ~(std::uint64_t(1) << fet);
        }
        const unsigned n = unsigned(__builtin_popcountll(inicis));
        if (k + n > maxim)
            break;
        // Nine digits or more in a number that ends within the block: one at a time.
        const std::uint64_t abans = fet == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << fet) - 1;
        if (nou & (digits >> 8) & abans) {
            while (inicis) {
                const unsigned i = unsigned(__builtin_ctzll(inicis));
                const unsigned j = unsigned(__builtin_ctzll(finals));
                inicis &= inicis - 1;
                finals &= finals - 1;
                out[k++] = double(intern::digits(p + i, j - i));
            }
            p += fet;
            continue;
        }
        const __m512i x = _mm512_subs_epu8(c, zero);
        const __m512i fins = vuit::fins(finals);
        const __m512i llargades = vuit::llargades(fins, inicis);
        for (unsigned g = 0; g * 8 < n; ++g) {
            const unsigned quants = n - 8 * g < 8 ? n - 8 * g : 8;
            _mm512_mask_storeu_pd(out + k, __mmask8((1u << quants) - 1),
                                  _mm512_cvtepi32_pd(_mm512_cvtepi64_epi32(vuit::grup(x, fins, llargades, g))));
            k += quants;
        }
        p += fet;
    }
    return p;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#endif

std::vector<Joc> busca()
{
    std::vector<Joc> r{Joc::Cap};
#ifdef ZENTAVO_FORMATS_X86
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
        __builtin_cpu_supports("avx512vbmi2"))
        r.push_back(Joc::Avx512);
#endif
    return r;
}

std::atomic<Joc>& enUs()
{
    static std::atomic<Joc> joc{jocsDisponibles().back()};
    return joc;
}

} // namespace

const char* registresFixosPortable(const char* p, const char* fi, double* out, std::size_t& k, std::size_t maxim,
                                   std::size_t& linies)
{
    if (fi - p < 80)
        return p;
    const Forma f = forma(p);
    if (f.amplada == 0)
        return p;
    const unsigned mida = f.mida();
    while (fi - p >= 80 && k + 8 <= maxim) {
        std::uint32_t v[8];
        bool bons = true;
        for (unsigned j = 0; j < 8 && bons; ++j)
            bons = registre(p + mida * j, f, v[j]);
        if (!bons)
            break;
        for (unsigned j = 0; j < 8; ++j)
            out[k + j] = double(v[j]);
        k += 8;
        linies += 8;
        p += 8 * mida;
    }
    return p;
}

const char* registresFixos(const char* p, const char* fi, double* out, std::size_t& k, std::size_t maxim,
                           std::size_t& linies)
{
#ifdef ZENTAVO_FORMATS_X86
    if (jocTriat() == Joc::Avx512)
        return registresFixosAvx512(p, fi, out, k, maxim, linies);
#endif
    return registresFixosPortable(p, fi, out, k, maxim, linies);
}

const char* blocsEntersJoc(const char* p, const char* fi, double* out, std::size_t& k, std::size_t maxim)
{
#ifdef ZENTAVO_FORMATS_X86
    if (jocTriat() == Joc::Avx512)
        return blocsEntersAvx512(p, fi, out, k, maxim);
#endif
    return blocsEnters(p, fi, out, k, maxim);
}

const std::vector<Joc>& jocsDisponibles()
{
    static const std::vector<Joc> jocs = busca();
    return jocs;
}

Joc jocTriat() { return enUs().load(std::memory_order_relaxed); }

void triaJoc(Joc joc)
{
    for (Joc j : jocsDisponibles())
        if (j == joc)
            enUs().store(joc, std::memory_order_relaxed);
}

const char* nomJoc(Joc joc) { return joc == Joc::Avx512 ? "AVX-512" : "none"; }

} // namespace formats::intern
