// The efficiency fit and the activity on any input. The first bytes choose the degree and a handful of
// raw doubles (any bit pattern: NaN, infinities, subnormals, huge values) for the measurement, the
// half-life, the lines and the background; the rest is read as a points text. Whatever comes in: no
// crash, no sanitizer report, a refusal always carries a message, and an accepted result is finite
// and positive where it must be.
#include "Activitat.h"
#include "AnalisiActivitat.h"
#include "Eficiencia.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void trenca(const char* que)
{
    std::fprintf(stderr, "activity: %s\n", que);
    __builtin_trap();
}

struct Lector {
    const uint8_t* p;
    std::size_t n;
    double doble()
    {
        double v = 0;
        if (n >= sizeof v) {
            std::memcpy(&v, p, sizeof v);
            p += sizeof v;
            n -= sizeof v;
        }
        return v;
    }
    uint8_t octet()
    {
        if (!n)
            return 0;
        --n;
        return *p++;
    }
};

void refusat(bool ok, const std::string& error)
{
    if (!ok && error.empty())
        trenca("refused without a message");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dades, std::size_t mida)
{
    Lector l{dades, mida};
    const int grau = l.octet() % 8; // 0 and 6, 7 must be refused
    Mesura m;
    m.tempsViu = l.doble();
    m.tempsReal = l.doble();
    m.inici = l.doble();
    m.referencia = l.doble();
    m.massa = (l.octet() & 1) ? l.doble() : 0;
    const double T = l.doble(), sT = l.doble();
    std::vector<LiniaMesurada> linies(l.octet() % 5);
    for (LiniaMesurada& x : linies)
        x = {l.doble(), l.doble(), l.doble(), l.doble(), l.doble()};
    const double fons = l.doble(), varFons = l.doble(), w = l.doble(), urel = l.doble();
    const std::string text(reinterpret_cast<const char*>(l.p), l.n);

    std::string error;
    std::vector<PuntEficiencia> punts;
    const bool llegits = CorbaEficiencia::llegeixPunts(text, punts, error);
    refusat(llegits, error);
    CorbaEficiencia corba;
    error.clear();
    const bool ajustada = corba.ajusta(punts, grau, error, std::fabs(urel) < 1 ? std::fabs(urel) : 0);
    refusat(ajustada, error);
    if (ajustada) {
        if (grau < CorbaEficiencia::kGrauMinim || grau > CorbaEficiencia::kGrauMaxim)
            trenca("a degree outside 1..5 accepted");
        for (const PuntEficiencia& q : punts) {
            const double e = corba.eficiencia(q.energia), s = corba.sigma(q.energia);
            if (!(e >= 0) || std::isnan(s))
                trenca("the curve gives a negative or NaN efficiency at a point");
        }
        (void)corba.text();
    }

    // The same points as two sources, alternately, with common uncertainties of any value.
    {
        std::vector<int> grups(punts.size());
        for (std::size_t i = 0; i < grups.size(); ++i)
            grups[i] = static_cast<int>(i % 2) - ((grau & 4) && i == 0 ? 2 : 0); // -2: a group that does not exist
        CorbaEficiencia c2;
        error.clear();
        const bool ok = c2.ajusta(punts, grau, error, grups, {std::fabs(urel), urel});
        refusat(ok, error);
        if (ok && (!std::isfinite(c2.chi2()) || c2.covariancia(0, 0) < 0))
            trenca("a fit of two sources with a chi2 that is not finite or a negative variance");
    }

    FactorDecaiment f;
    error.clear();
    refusat(factorDecaiment(m, T, f, error), error);

    ActivitatNuclid a;
    error.clear();
    const bool feta = calculaActivitat("X", linies, corba, m, T, sT, a, error);
    refusat(feta, error);
    if (feta && (!(a.activitat > 0) || !std::isfinite(a.activitat) || !(a.sigma >= 0) || !std::isfinite(a.chi2)))
        trenca("an accepted activity that is not positive and finite");

    PuntsDeFont pf;
    error.clear();
    refusat(puntsDeFont(linies, w, std::fabs(urel), m, T, sT, pf, error), error);

    LimitDeteccio lim;
    error.clear();
    const bool limit = limitDeteccio(fons, varFons, w, urel, lim, error);
    refusat(limit, error);
    if (limit && (std::isnan(lim.mdaCurrie) || (lim.teLimitIso && !(lim.limitIsoBq > 0))))
        trenca("a detection limit that is NaN or not positive");

    // The points' values as a small spectrum, a line looked for in it at the degree's energy.
    std::vector<double> comptes;
    for (const PuntEficiencia& q : punts)
        comptes.push_back(q.eficiencia);
    comptes.resize(std::min<std::size_t>(comptes.size(), 4096));
    FonsFinestra ff;
    error.clear();
    refusat(fonsFinestra(comptes, fons, w, ff, error), error);
    CalibratCanals cal;
    cal.canals = static_cast<int>(comptes.size());
    const double pendent = std::isfinite(T) ? T : 1;
    cal.energia = [pendent](double x) { return pendent * x; };
    LiniaGamma lg;
    lg.nuclid = "X";
    lg.energia = std::isfinite(sT) ? sT : 1;
    lg.intensitat = 50;
    lg.semiperiode = "1 a";
    const std::vector<PicDeLinia> pics = ajustaLinies(comptes, cal, {lg});
    if (pics.size() != 1)
        trenca("one line looked for, not one answer");
    if (corba.valida() && comprovaMesura(m, error)) {
        const ModelFwhm fw = ModelFwhm::dePics(pics, cal);
        (void)analitzaNuclid("X", {lg}, pics, comptes, cal, fw, corba, m);
    }
    return 0;
}
