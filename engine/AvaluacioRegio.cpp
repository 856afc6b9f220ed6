#include "AvaluacioRegio.h"

#include "Nombres.h"

#include <cmath>
#include <limits>

namespace {

// S1 / S0; a region whose net counts sum to 0 (or an empty one) has neither centroid nor variance.
bool quocient(double s1, double s0, double& q)
{
    q = s0 != 0 ? s1 / s0 : 0;
    if (s0 != 0 && std::isfinite(q))
        return true;
    q = 0;
    return false;
}

// A whole double into 64 bits: beyond the range it saturates, NaN gives 0.
int64_t enter64(double v)
{
    if (std::isnan(v))
        return 0;
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (v >= limit)
        return std::numeric_limits<int64_t>::max();
    if (v < -limit)
        return std::numeric_limits<int64_t>::min();
    return int64_t(v);
}

} // namespace

double fonsDe(const RegioAvaluada& r, double x)
{
    return r.fonsA * (x * x * x) + r.fonsB * (x * x) + r.fonsC * x + r.fonsD;
}

ResultatRegio avaluaRegio(const Magatzem& m, const RegioAvaluada& r)
{
    ResultatRegio res;
    res.regio = r;
    const int s = r.espectre;
    if (s < 0 || s >= kSlots)
        return res;
    const int primer = std::max<int>(r.roiInici, 0);
    const int darrer = std::min<int>(r.roiFinal, kPunts - 1);

    double neta = 0, s0 = 0, s1 = 0;
    for (int j = primer; j <= darrer; ++j) {
        const int32_t y = m.comptes(j, s);
        const double b = fonsDe(r, double(m.canals(j, s)));
        const double net = double(y) - b;
        res.bruta += y;
        res.fons += b;
        neta = arrodoneix(neta + net);
        s0 += net;
        s1 += j * net;
    }
    res.neta = enter64(neta);

    res.teCentroide = quocient(s1, s0, res.centroide);
    double s2 = 0;
    for (int j = primer; j <= darrer; ++j) {
        const double d = j - res.centroide;
        s2 += d * d * (double(m.comptes(j, s)) - fonsDe(r, double(m.canals(j, s))));
    }
    // Without a centroid the variance is formed about 0 and still refused: S0 is 0 or the moments
    // are not finite.
    double variancia = 0;
    if (res.teCentroide && quocient(s2, s0, variancia))
        res.variancia = variancia;
    if (res.variancia > 0) {
        res.teFwhm = true;
        res.fwhm = 2.35 * std::sqrt(res.variancia);
    }
    return res;
}
