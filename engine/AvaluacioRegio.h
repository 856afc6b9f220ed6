#pragma once

#include "Magatzem.h"

#include <algorithm>
#include <cstdint>

// The least-squares background's windows: this many channels beyond each edge of the region, the edge
// included.
inline constexpr int kFinestraFons = 75;

// Hands f every table index of the two least-squares windows of the region roiInici..roiFinal, the
// lower window first, each kept inside the table.
template <typename F> void perCanalFinestresFons(int roiInici, int roiFinal, F f)
{
    auto finestra = [&f](int desDe, int finsA) {
        for (int j = std::max(desDe, 0); j <= std::min(finsA, kPunts - 1); ++j)
            f(j);
    };
    finestra(roiInici - kFinestraFons, roiInici);
    finestra(roiFinal, roiFinal + kFinestraFons);
}

// The figures of one evaluated region. Gross and net areas are exact in 64 bits (2050 channels of
// 32-bit counts cannot overflow them); a figure whose "te..." flag is false could not be formed and
// reads 0.
struct ResultatRegio {
    RegioAvaluada regio;      // what was evaluated: bounds, slot, background method and polynomial
    int64_t bruta = 0;        // G, the plain sum of the counts
    double fons = 0;          // B, the sum of the polynomial at the stored channel numbers
    int64_t neta = 0;         // N = G - B, rounded after every channel, halves to even
    bool teCentroide = false; // the net counts sum to something other than 0
    double centroide = 0;     // first moment of the net counts by table index
    double variancia = 0;     // second moment about the centroid
    bool teFwhm = false;      // the variance is positive
    double fwhm = 0;          // 2.35 sqrt(variance)
};

// Evaluates region r (bounds, slot and polynomial as it gives them) on the store's tables: the sums
// run over the region's channels that exist in the table; a slot outside the tables gives an empty
// result. Nothing is written and nothing shown.
ResultatRegio avaluaRegio(const Magatzem& m, const RegioAvaluada& r);

// The background polynomial of r at x, a x^3 + b x^2 + c x + d.
double fonsDe(const RegioAvaluada& r, double x);
