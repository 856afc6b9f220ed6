// The whole-spectrum analysis on any counts: the first byte chooses the threshold, whether groups go
// through the peak fit and whether a calibration is in force; the rest are counts, two bytes each, or
// (mode bit 3) four bytes each taken as signed 32-bit values, so negative and 2^31 - 1 counts come too.
// Checks: every peak finite, inside the spectrum, in channel order and in the group that names it; the
// groups' regions inside the spectrum; scores and energies finite; a calibration from nothing, when
// found, finite with its matches' residuals its own.
#include "AjustCerca.h"
#include "AnalisiEspectre.h"
#include "CalibratPics.h"
#include "LiniesGamma.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

[[noreturn]] void trenca(const char* que, double v)
{
    std::fprintf(stderr, "peak search: %s (%.17g)\n", que, v);
    __builtin_trap();
}

const BibliotecaGamma& biblioteca()
{
    static const BibliotecaGamma b = BibliotecaGamma::llegeix("Eu-152 ; 121.7817 ; 28.41 ; 13.517 a ; DDEP\n"
                                                              "Eu-152 ; 344.2785 ; 26.59 ; 13.517 a ; DDEP\n"
                                                              "Eu-152 ; 1408.013 ; 20.85 ; 13.517 a ; DDEP\n"
                                                              "K-40 ; 1460.82 ; 10.66 ; 1.248E9 a ; DDEP\n"
                                                              "Cs-137 ; 661.657 ; 85.1 ; 30.08 a ; DDEP\n"
                                                              "Bi-214 ; 609.312 ; 45.49 ; 19.9 min ; DDEP\n"
                                                              "Bi-214 ; 1120.287 ; 14.91 ; 19.9 min ; DDEP\n"
                                                              "Aniquilació ; 510.999 ; - ; - ; -\n");
    return b;
}

void comprova(bool condicio, const char* que, double v)
{
    if (!condicio)
        trenca(que, v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dades, std::size_t mida)
{
    if (mida < 1)
        return 0;
    const uint8_t mode = dades[0];
    const bool amples = mode & 8;
    std::vector<double> y;
    for (std::size_t i = 1; i + (amples ? 4 : 2) <= mida && y.size() < 2050; i += amples ? 4 : 2) {
        if (amples) {
            int32_t v;
            std::memcpy(&v, dades + i, 4);
            y.push_back(double(v));
        } else {
            y.push_back(double(dades[i] | (dades[i + 1] << 8)));
        }
    }
    const AjustCerca ajust;
    OpcionsCerca o;
    o.llindar = 1.5 + (mode & 3);
    o.ajust = (mode & 4) ? &ajust : nullptr;
    const double M = (mode & 16) ? 0.5 + (mode >> 5) * 0.25 : 0;
    const AnalisiEspectre a = analitzaEspectre(y, M, 10, 1, o, biblioteca());
    const double n = double(y.size());
    double anterior = -1;
    for (std::size_t k = 0; k < a.pics.size(); ++k) {
        const PicIdentificat& p = a.pics[k];
        comprova(std::isfinite(p.pic.canal) && p.pic.canal >= 0 && p.pic.canal < n, "peak outside", p.pic.canal);
        comprova(p.pic.canal >= anterior, "peaks out of order", p.pic.canal);
        anterior = p.pic.canal;
        comprova(std::isfinite(p.pic.area) && std::isfinite(p.pic.sigmaArea) && std::isfinite(p.pic.sigmaCanal) &&
                     std::isfinite(p.pic.fwhm) && p.pic.fwhm > 0,
                 "peak figure not finite", p.pic.area);
        comprova(std::isfinite(p.energia) && std::isfinite(p.diferencia), "energy not finite", p.energia);
        comprova(p.pic.grup >= 0 && p.pic.grup < int(a.cerca.grups.size()), "group index", p.pic.grup);
        bool hiEs = false;
        for (int q : a.cerca.grups[std::size_t(p.pic.grup)].pics)
            hiEs = hiEs || q == int(k);
        comprova(hiEs, "peak not in its group", double(k));
    }
    for (const GrupPics& g : a.cerca.grups)
        comprova(g.primer >= 0 && g.darrer < int(n) && g.primer <= g.darrer && !g.pics.empty(), "group region",
                 g.primer);
    for (const NuclidTrobat& t : a.nuclids)
        comprova(std::isfinite(t.puntuacio) && t.trobades >= 1 && t.trobades <= t.esperades, "nuclide score",
                 t.puntuacio);
    for (double c : {0.0, n / 2, n})
        comprova(std::isfinite(a.cerca.fwhmCanal(c)) && a.cerca.fwhmCanal(c) > 0, "width model", c);

    std::vector<PicTrobat> pics;
    for (const PicIdentificat& p : a.pics)
        pics.push_back(p.pic);
    std::vector<LiniaGamma> linies;
    for (const LiniaGamma& l : biblioteca().linies())
        if (l.teIntensitat())
            linies.push_back(l);
    const CalibratAutomatic c = calibraAutomaticament(pics, linies);
    if (c.trobat) {
        comprova(std::isfinite(c.recta.M) && std::isfinite(c.recta.N) && c.recta.M > 0, "calibration", c.recta.M);
        for (const Aparellament& x : c.aparellats) {
            comprova(x.pic >= 0 && x.pic < int(pics.size()), "match index", x.pic);
            const double r = x.linia.energia - (c.recta.M * pics[std::size_t(x.pic)].canal + c.recta.N);
            comprova(std::abs(r - x.residu) <= 1e-6 * std::max(1.0, std::abs(x.linia.energia)), "residual", r);
        }
    }
    return 0;
}
