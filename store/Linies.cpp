#include "Linies.h"

#include <atomic>
#include <bit>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZENTAVO_LINIES_X86 1
#include <immintrin.h>
#endif

namespace linies {

namespace {

// The classes of the 32 bytes of a line, one bit per byte (bit i for byte i).
struct Mascares {
    uint32_t xifres, blancs, comes, signes, menys, dolents, cr;
};

[[gnu::always_inline]] inline uint32_t senseMenor(uint32_t x) { return x & (x - 1); }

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

// The line at s of `llargada` bytes before its LF (under 32): its two numbers when it has the plain
// shape, false otherwise (then the values are meaningless).
template <class Classifica>
[[gnu::always_inline]] inline bool linia(const char* s, unsigned llargada, int32_t& primer, int32_t& segon)
{
    const Mascares m = Classifica::linia(s);
    const uint32_t lf = 1u << llargada;
    // The bytes before the line end (a CR right before the LF is part of it).
    const uint32_t cos = lf - 1 - (m.cr & (lf >> 1));
    const uint32_t comes = m.comes & cos;
    const uint32_t segona = senseMenor(comes);
    // Bit 31 is never inside the line: where a comma is missing its place is 31, and the line is refused.
    const unsigned k1 = unsigned(std::countr_zero(comes | 0x80000000u));
    const unsigned k2 = unsigned(std::countr_zero(segona | 0x80000000u));
    const uint32_t K1 = 1u << k1, K2 = 1u << k2;
    // The two number fields: before the first comma, and between the two.
    const uint32_t camp1 = K1 - 1, camps = K2 - 1 - K1;
    const uint32_t x1 = m.xifres & camp1, x2 = m.xifres & camps & ~camp1;
    const uint32_t inici1 = x1 & (0 - x1), inici2 = x2 & (0 - x2);
    // In those fields nothing but blanks, one run of digits ending at the comma, and a sign right
    // before the digits.
    const uint32_t altres = camps & ~(m.xifres | m.blancs) & ~(m.signes & ((inici1 | inici2) >> 1));
    const unsigned n1 = k1 - unsigned(std::countr_zero(x1 | K1)), n2 = k2 - unsigned(std::countr_zero(x2 | K2));
    const bool bona = ((m.dolents & cos) | senseMenor(segona) | altres) == 0 && segona != 0 && x1 + inici1 == K1 &&
                      x2 + inici2 == K2 && n1 - 1 < 8 && n2 - 1 < 8;
    const uint32_t a = xifres(s + k1 - n1, n1), b = xifres(s + k2 - n2, n2);
    const uint32_t signe1 = 0 - uint32_t((m.menys & (inici1 >> 1)) != 0);
    const uint32_t signe2 = 0 - uint32_t((m.menys & (inici2 >> 1)) != 0);
    primer = int32_t((a ^ signe1) - signe1);
    segon = int32_t((b ^ signe2) - signe2);
    return bona;
}

template <class Classifica>
[[gnu::always_inline]] inline int lot(const char* q, const char* fi, int32_t* primers, int32_t* segons, int maxim,
                                      std::size_t finsA, const char*& despres)
{
    // A line is looked at as 32 bytes from its start, and its numbers as 8 bytes from their first
    // digit, so none starts nearer the end than this.
    constexpr std::ptrdiff_t kMarge = 40;
    int fets = 0;
    const char* s = q;
    const char* bloc = q;
    uint32_t finals[4 * 64];
    bool segueix = true;
    while (segueix && fets < maxim) {
        // The line ends of up to four blocks of 64 bytes, then the lines that end there.
        int k = 0;
        const char* const base = bloc;
        for (int b = 0; b < 4 && fi - bloc >= 64; ++b, bloc += 64) {
            uint64_t m = Classifica::salts(bloc);
            const uint32_t o = uint32_t(bloc - base);
            while (m) {
                finals[k++] = o + uint32_t(std::countr_zero(m));
                m &= m - 1;
            }
        }
        if (k == 0)
            break;
        for (int j = 0; j < k; ++j) {
            const char* const e = base + finals[j];
            const std::size_t llargada = std::size_t(e - s);
            int32_t a, b;
            if (llargada >= 32 || fi - s < kMarge || fets >= maxim || !linia<Classifica>(s, unsigned(llargada), a, b)) {
                segueix = false;
                break;
            }
            primers[fets] = a;
            segons[fets] = b;
            ++fets;
            s = e + 1;
            if (std::size_t(s - q) >= finsA) {
                segueix = false;
                break;
            }
        }
    }
    despres = s;
    return fets;
}

int cap(const char* q, const char*, int32_t*, int32_t*, int, std::size_t, const char*& despres)
{
    despres = q;
    return 0;
}

#ifdef ZENTAVO_LINIES_X86

#define ZENTAVO_SSE2 __attribute__((target("sse2")))
#define ZENTAVO_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define ZENTAVO_AVX512 __attribute__((target("avx2,avx512f,avx512bw,avx512vl,bmi,bmi2,popcnt")))

struct Sse2 {
    ZENTAVO_SSE2 static inline uint32_t iguals(__m128i x, char c)
    {
        return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8(c))));
    }
    ZENTAVO_SSE2 static inline Mascares meitat(const char* p)
    {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A digit is a byte from '0' to '9': moved so '0' is the lowest signed byte, below -118.
        const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8(char('0' + 128)));
        Mascares m;
        m.xifres = uint32_t(_mm_movemask_epi8(_mm_cmplt_epi8(d, _mm_set1_epi8(-128 + 10))));
        m.blancs = iguals(x, ' ') | iguals(x, '\t');
        m.comes = iguals(x, ',');
        m.cr = iguals(x, '\r');
        m.dolents = m.cr | iguals(x, '"');
        m.menys = iguals(x, '-');
        m.signes = m.menys | iguals(x, '+');
        return m;
    }
    ZENTAVO_SSE2 static inline Mascares linia(const char* p)
    {
        const Mascares a = meitat(p), b = meitat(p + 16);
        return Mascares{a.xifres | b.xifres << 16, a.blancs | b.blancs << 16, a.comes | b.comes << 16,
                        a.signes | b.signes << 16, a.menys | b.menys << 16,   a.dolents | b.dolents << 16,
                        a.cr | b.cr << 16};
    }
    ZENTAVO_SSE2 static inline uint64_t salts(const char* p)
    {
        uint64_t m = 0;
        for (int k = 0; k < 4; ++k)
            m |= uint64_t(iguals(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)), '\n')) << (16 * k);
        return m;
    }
};

struct Avx2 {
    ZENTAVO_AVX2 static inline uint32_t iguals(__m256i x, char c)
    {
        return uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, _mm256_set1_epi8(c))));
    }
    ZENTAVO_AVX2 static inline Mascares linia(const char* p)
    {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8(char('0' + 128)));
        Mascares m;
        m.xifres = uint32_t(_mm256_movemask_epi8(_mm256_cmpgt_epi8(_mm256_set1_epi8(-128 + 10), d)));
        m.blancs = iguals(x, ' ') | iguals(x, '\t');
        m.comes = iguals(x, ',');
        m.cr = iguals(x, '\r');
        m.dolents = m.cr | iguals(x, '"');
        m.menys = iguals(x, '-');
        m.signes = m.menys | iguals(x, '+');
        return m;
    }
    ZENTAVO_AVX2 static inline uint64_t salts(const char* p)
    {
        const uint64_t a = iguals(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), '\n');
        const uint64_t b = iguals(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32)), '\n');
        return a | b << 32;
    }
};

struct Avx512 {
    ZENTAVO_AVX512 static inline uint32_t iguals(__m256i x, char c)
    {
        return uint32_t(_mm256_cmpeq_epi8_mask(x, _mm256_set1_epi8(c)));
    }
    ZENTAVO_AVX512 static inline Mascares linia(const char* p)
    {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        Mascares m;
        m.xifres = uint32_t(_mm256_cmplt_epu8_mask(_mm256_sub_epi8(x, _mm256_set1_epi8('0')), _mm256_set1_epi8(10)));
        m.blancs = iguals(x, ' ') | iguals(x, '\t');
        m.comes = iguals(x, ',');
        m.cr = iguals(x, '\r');
        m.dolents = m.cr | iguals(x, '"');
        m.menys = iguals(x, '-');
        m.signes = m.menys | iguals(x, '+');
        return m;
    }
    ZENTAVO_AVX512 static inline uint64_t salts(const char* p)
    {
        return _mm512_cmpeq_epi8_mask(_mm512_loadu_si512(p), _mm512_set1_epi8('\n'));
    }
};

ZENTAVO_SSE2 int ambSse2(const char* q, const char* fi, int32_t* p, int32_t* s, int maxim, std::size_t finsA,
                         const char*& despres)
{
    return lot<Sse2>(q, fi, p, s, maxim, finsA, despres);
}

ZENTAVO_AVX2 int ambAvx2(const char* q, const char* fi, int32_t* p, int32_t* s, int maxim, std::size_t finsA,
                         const char*& despres)
{
    return lot<Avx2>(q, fi, p, s, maxim, finsA, despres);
}

ZENTAVO_AVX512 int ambAvx512(const char* q, const char* fi, int32_t* p, int32_t* s, int maxim, std::size_t finsA,
                             const char*& despres)
{
    return lot<Avx512>(q, fi, p, s, maxim, finsA, despres);
}

#endif

using Funcio = int (*)(const char*, const char*, int32_t*, int32_t*, int, std::size_t, const char*&);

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
            __builtin_cpu_supports("avx512vl"))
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

int llegeix(const char* q, const char* fi, int32_t* primers, int32_t* segons, int maxim, std::size_t finsA,
            const char*& despres)
{
    return funcio(triat())(q, fi, primers, segons, maxim, finsA, despres);
}

} // namespace linies
