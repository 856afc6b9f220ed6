#include "AnalisiEspectre.h"

#include "AvaluacioRegio.h"
#include "Magatzem.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

constexpr double kMassaElectro = 510.999; // keV
// What a peak already explained is worth to the next nuclides.
constexpr double kCreditPres = 0.1;

// A rough relative efficiency: flat to 150 keV then E^-0.8, falling below 60 keV where windows and dead
// layers take over.
double eficiencia(double e)
{
    if (e >= 150)
        return std::pow(e / 150, -0.8);
    if (e >= 60)
        return 1;
    return std::max(e, 1.0) / 60;
}

double tolerancia(const PicIdentificat& p)
{
    return std::max({0.6 * p.fwhmEnergia, std::min(3 * p.sigmaEnergia, p.fwhmEnergia), 0.3});
}

// Counts within 1.25 FWHM of channel x.
double fonsA(std::span<const double> y, double x, double fwhm)
{
    const int a = std::max(0, int(std::floor(x - 1.25 * fwhm)));
    const int b = std::min(int(y.size()) - 1, int(std::ceil(x + 1.25 * fwhm)));
    double s = 0;
    for (int j = a; j <= b; ++j)
        s += std::max(y[std::size_t(j)], 0.0);
    return s;
}

struct Linia {
    const LiniaGamma* g;
    double w;     // sqrt(I / Imax)
    int pic = -1; // the nearest peak within tolerance
    double q = 0; // closeness
    double limit = 0;
    double fons = 0; // counts within 1.25 FWHM of its channel
};

struct Candidat {
    std::string nuclid;
    std::vector<Linia> linies;
};

// The nearest peak of the table within its tolerance of energy e, or -1. The table is by channel, so
// by energy when M > 0; searched whole to stay right for M < 0 too.
int picProper(const std::vector<PicIdentificat>& pics, double e, double& q)
{
    int millor = -1;
    double dm = 1e300;
    for (std::size_t k = 0; k < pics.size(); ++k) {
        const double d = std::abs(pics[k].energia - e);
        if (d <= tolerancia(pics[k]) && d < dm) {
            dm = d;
            millor = int(k);
        }
    }
    if (millor >= 0) {
        const double t = dm / tolerancia(pics[std::size_t(millor)]);
        q = std::exp(-t * t);
    }
    return millor;
}

struct Puntuacio {
    double s = 0;
    int trobades = 0, esperades = 0;
    std::vector<int> absents; // indices into linies
};

Puntuacio puntua(const Candidat& c, const std::vector<PicIdentificat>& pics, const std::vector<double>& credit)
{
    Puntuacio p;
    // The nuclide's size from its lines met.
    std::vector<std::pair<double, double>> mides; // N / (I eps), I
    for (const Linia& l : c.linies)
        if (l.pic >= 0) {
            const PicIdentificat& q = pics[std::size_t(l.pic)];
            if (q.pic.area > 0)
                mides.push_back({q.pic.area / (l.g->intensitat / 100 * eficiencia(l.g->energia)), l.g->intensitat});
        }
    double A = 0;
    if (!mides.empty()) {
        std::sort(mides.begin(), mides.end());
        double total = 0, acc = 0;
        for (const auto& m : mides)
            total += m.second;
        for (const auto& m : mides) {
            acc += m.second;
            if (acc >= total / 2) {
                A = m.first;
                break;
            }
        }
    }
    for (std::size_t k = 0; k < c.linies.size(); ++k) {
        const Linia& l = c.linies[k];
        if (l.pic >= 0) {
            const double z = std::max(pics[std::size_t(l.pic)].pic.senyal(), 0.0);
            p.s += l.q * credit[std::size_t(l.pic)] * z * z;
            ++p.trobades;
            ++p.esperades;
            continue;
        }
        const double esperat = A * l.g->intensitat / 100 * eficiencia(l.g->energia);
        if (esperat >= l.limit) {
            ++p.esperades;
            if (esperat >= 3 * l.limit) {
                // The evidence against: the z the line would have had.
                p.s -= esperat * esperat / (esperat + l.fons);
                p.absents.push_back(int(k));
            }
        }
    }
    return p;
}

} // namespace

AnalisiEspectre analitzaEspectre(std::span<const double> comptes, double M, double N, double aKeV,
                                 const OpcionsCerca& opcions, const BibliotecaGamma& biblioteca)
{
    AnalisiEspectre a;
    a.cerca = cercaPics(comptes, opcions);
    a.calibrat = M != 0 && std::isfinite(M) && std::isfinite(N) && std::isfinite(aKeV) && aKeV > 0;
    for (const PicTrobat& p : a.cerca.pics) {
        PicIdentificat r;
        r.pic = p;
        if (a.calibrat) {
            r.teEnergia = true;
            r.energia = (M * p.canal + N) * aKeV;
            r.sigmaEnergia = std::abs(M) * p.sigmaCanal * aKeV;
            r.fwhmEnergia = std::abs(M) * p.fwhm * aKeV;
        }
        a.pics.push_back(r);
    }
    if (!a.calibrat || comptes.empty())
        return a;

    // The spectrum's energy range: its counting channels.
    int inici = 0, fi = int(comptes.size()) - 1;
    while (inici < fi && !(comptes[std::size_t(inici)] > 0))
        ++inici;
    while (fi > inici && !(comptes[std::size_t(fi)] > 0))
        --fi;
    const double e0 = (M * inici + N) * aKeV, e1 = (M * fi + N) * aKeV;
    a.energiaMinima = std::min(e0, e1);
    a.energiaMaxima = std::max(e0, e1);

    // Lines without an intensity (annihilation, X-rays) explain peaks first and score nothing.
    std::vector<double> credit(a.pics.size(), 1.0);
    for (const LiniaGamma& g : biblioteca.linies()) {
        if (g.teIntensitat())
            continue;
        double q;
        const int k = picProper(a.pics, g.energia, q);
        if (k >= 0) {
            credit[std::size_t(k)] = kCreditPres;
            PicIdentificat& p = a.pics[std::size_t(k)];
            if (!p.teCandidat || std::abs(g.energia - p.energia) < std::abs(p.diferencia)) {
                p.teCandidat = true;
                p.candidat = g;
                p.diferencia = g.energia - p.energia;
            }
        }
    }

    // The nuclides with their lines of >= 1 % in range.
    std::map<std::string, Candidat> perNom;
    for (const LiniaGamma& g : biblioteca.linies())
        if (g.teIntensitat() && g.intensitat >= 1 && g.energia >= a.energiaMinima && g.energia <= a.energiaMaxima)
            perNom[g.nuclid].linies.push_back({&g, 0});
    std::vector<Candidat> candidats;
    for (auto& [nom, c] : perNom) {
        c.nuclid = nom;
        double imax = 0;
        for (const Linia& l : c.linies)
            imax = std::max(imax, l.g->intensitat);
        bool algun = false;
        for (Linia& l : c.linies) {
            l.w = std::sqrt(l.g->intensitat / imax);
            l.pic = picProper(a.pics, l.g->energia, l.q);
            const double canal = (l.g->energia / aKeV - N) / M;
            const double fwhm = a.cerca.fwhmCanal(canal);
            l.fons = fonsA(comptes, canal, fwhm);
            l.limit = 2.71 + 4.65 * std::sqrt(l.fons);
            algun = algun || l.pic >= 0;
        }
        if (algun)
            candidats.push_back(std::move(c));
    }

    // Greedy: the best nuclide now, its peaks then count a third for the rest.
    std::vector<bool> pres(candidats.size(), false);
    // A nuclide is listed when its score is worth at least one line at the search's threshold.
    const double llindar = std::isfinite(opcions.llindar) && opcions.llindar > 0 ? opcions.llindar : 3.0;
    const double llista = llindar * llindar;
    for (;;) {
        int millor = -1;
        Puntuacio pm;
        for (std::size_t k = 0; k < candidats.size(); ++k) {
            if (pres[k])
                continue;
            Puntuacio p = puntua(candidats[k], a.pics, credit);
            bool nou = false;
            for (const Linia& l : candidats[k].linies)
                nou = nou || (l.pic >= 0 && credit[std::size_t(l.pic)] == 1.0);
            if (nou && p.s >= llista && (millor < 0 || p.s > pm.s)) {
                millor = int(k);
                pm = std::move(p);
            }
        }
        if (millor < 0)
            break;
        pres[std::size_t(millor)] = true;
        const Candidat& c = candidats[std::size_t(millor)];
        NuclidTrobat t;
        t.nuclid = c.nuclid;
        t.puntuacio = pm.s;
        t.trobades = pm.trobades;
        t.esperades = pm.esperades;
        for (const Linia& l : c.linies)
            if (l.pic >= 0) {
                t.liniesTrobades.push_back(*l.g);
                t.pics.push_back(l.pic);
                credit[std::size_t(l.pic)] = std::min(credit[std::size_t(l.pic)], kCreditPres);
            }
        for (int k : pm.absents)
            t.absents.push_back(*c.linies[std::size_t(k)].g);
        a.nuclids.push_back(std::move(t));
    }

    // Each peak's candidate: the line of the first nuclide listed that meets it; else the nearest
    // library line within tolerance; else the rules.
    std::vector<bool> deNuclid(a.pics.size(), false);
    for (const NuclidTrobat& t : a.nuclids)
        for (std::size_t k = 0; k < t.pics.size(); ++k) {
            PicIdentificat& p = a.pics[std::size_t(t.pics[k])];
            if (deNuclid[std::size_t(t.pics[k])])
                continue;
            deNuclid[std::size_t(t.pics[k])] = true;
            p.teCandidat = true;
            p.candidat = t.liniesTrobades[k];
            p.diferencia = p.candidat.energia - p.energia;
        }
    for (std::size_t k = 0; k < a.pics.size(); ++k) {
        PicIdentificat& p = a.pics[k];
        if (p.teCandidat)
            continue;
        double dm = 1e300;
        for (const LiniaGamma& g : biblioteca.linies()) {
            const double d = std::abs(g.energia - p.energia);
            if (d <= tolerancia(p) && d < dm) {
                dm = d;
                p.teCandidat = true;
                p.candidat = g;
                p.diferencia = g.energia - p.energia;
            }
        }
    }
    for (std::size_t k = 0; k < a.pics.size(); ++k) {
        PicIdentificat& p = a.pics[k];
        if (p.teCandidat)
            continue;
        const double t = tolerancia(p);
        for (std::size_t j = 0; j < a.pics.size() && p.regla.empty(); ++j) {
            const double e = a.pics[j].energia;
            if (j == k || !a.pics[j].teCandidat)
                continue;
            if (std::abs(e - kMassaElectro - p.energia) <= t)
                p.regla = "escapament simple";
            else if (std::abs(e - 2 * kMassaElectro - p.energia) <= t)
                p.regla = "escapament doble";
        }
        for (std::size_t i = 0; i < a.pics.size() && p.regla.empty(); ++i)
            for (std::size_t j = i; j < a.pics.size() && p.regla.empty(); ++j)
                if (i != k && j != k && a.pics[i].teCandidat && a.pics[j].teCandidat &&
                    std::abs(a.pics[i].energia + a.pics[j].energia - p.energia) <= t)
                    p.regla = "suma";
    }
    return a;
}

RegioAvaluada regioDelPic(const Magatzem& m, int slot, const PicTrobat& pic, int punts)
{
    RegioAvaluada r;
    if (slot < 0 || slot >= kSlots || punts <= 0 || !std::isfinite(pic.canal) || !std::isfinite(pic.fwhm))
        return r;
    const int ultim = std::min(punts, kPunts) - 1;
    const int a = std::clamp(int(std::floor(pic.canal - 1.5 * pic.fwhm)), 0, ultim);
    const int b = std::clamp(int(std::ceil(pic.canal + 1.5 * pic.fwhm)), 0, ultim);
    if (b <= a)
        return r;
    // The line as the least-squares background fits it: stored channel numbers against counts.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    int32_t xMinim = 0, xMaxim = 0;
    perCanalFinestresFons(a, b, [&](int j) {
        const int32_t k = m.canals(j, slot);
        const double x = k, y = m.comptes(j, slot);
        if (n == 0 || k < xMinim)
            xMinim = k;
        if (n == 0 || k > xMaxim)
            xMaxim = k;
        n += 1;
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    });
    const double d = sxx * n - sx * sx;
    if (!(n >= 2 && xMinim != xMaxim && d != 0))
        return r;
    const double c = (sxy * n - sy * sx) / d, e = (sxx * sy - sxy * sx) / d;
    if (!std::isfinite(c) || !std::isfinite(e))
        return r;
    r.avaluada = true;
    r.roiInici = int16_t(a);
    r.roiFinal = int16_t(b);
    r.espectre = int16_t(slot);
    r.metodeFons = MetodeFons::MinimsQuadrats;
    r.fonsA = r.fonsB = 0;
    r.fonsC = c;
    r.fonsD = e;
    return r;
}
