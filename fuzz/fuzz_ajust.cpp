// The peak fit on any region of any counts: it never crashes, hangs or reads past the loaded points,
// and its answer holds together. The input's first bytes choose the options and the region; the rest
// are the counts, two bytes each, with a byte of 0xFF before a pair making that count huge (up to
// about 2^31) and 0xFE making it negative or NaN.
#include "AjustPics.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

[[noreturn]] void trenca(const char* que, double v)
{
    std::fprintf(stderr, "peak fit: %s (%.17g)\n", que, v);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dades, size_t mida)
{
    if (mida < 6)
        return 0;
    OpcionsAjust o;
    o.nombrePics = dades[0] % 5;
    o.grauFons = (dades[0] / 5) % 3;
    o.esglao = dades[1] & 1;
    o.cua = dades[1] & 2;
    o.ampladaComuna = !(dades[1] & 4);
    if (dades[1] & 8)
        o.centroidesInicials = {double(dades[2]), double(dades[2]) + (dades[1] >> 4)};
    const int primer = int(int8_t(dades[3])) + dades[2];
    const int darrer = primer + int(int8_t(dades[4]));
    std::vector<double> y;
    for (size_t i = 5; i + 1 < mida && y.size() < 2050; i += 2) {
        if (dades[i] == 0xFF && i + 2 < mida) {
            y.push_back(2147483647.0 - dades[i + 1] * 1000.0);
            ++i;
        } else if (dades[i] == 0xFE && i + 2 < mida) {
            y.push_back(dades[i + 1] & 1 ? std::numeric_limits<double>::quiet_NaN() : -double(dades[i + 1]));
            ++i;
        } else {
            y.push_back(double(dades[i] | (dades[i + 1] << 8)) * (dades[1] & 0x80 ? 1 : 1.0 / 256));
        }
    }
    // Whole counts, as the tables hold them, except the deliberate NaN.
    for (double& v : y) {
        if (std::isfinite(v))
            v = std::floor(v);
    }

    const ResultatAjust r = ajustaPics(std::span<const double>(y), primer, darrer, o);
    if (!r.convergit) {
        if (r.motiu.empty())
            trenca("failed without a reason", 0);
        return 0;
    }
    if (r.primerCanal < 0 || r.darrerCanal >= int(y.size()) || r.primerCanal > r.darrerCanal)
        trenca("fit range outside the loaded points", r.darrerCanal);
    if (r.pics.empty() || r.pics.size() > std::size_t(kMaximPicsAjust))
        trenca("number of peaks", double(r.pics.size()));
    for (const PicAjustat& p : r.pics) {
        if (!std::isfinite(p.area) || p.area < 0 || !std::isfinite(p.sigmaArea) || p.sigmaArea < 0)
            trenca("area", p.area);
        if (!(p.centroide >= r.primerCanal && p.centroide <= r.darrerCanal) || !std::isfinite(p.sigmaCentroide))
            trenca("centroid", p.centroide);
        if (!(p.fwhm > 0) || !std::isfinite(p.fwhm) || !std::isfinite(p.sigmaFwhm))
            trenca("FWHM", p.fwhm);
    }
    if (!std::isfinite(r.chi2) || !std::isfinite(r.desviacio) || r.avaluacions <= 0)
        trenca("chi2", r.chi2);
    // The curves the plot draws are finite across the fit range.
    for (double x = r.primerCanal; x <= r.darrerCanal; x += 0.5) {
        if (!std::isfinite(r.model(x)) || !std::isfinite(r.fons(x)))
            trenca("curve", x);
    }
    return 0;
}
