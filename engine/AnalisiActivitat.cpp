#include "AnalisiActivitat.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <cstdlib>

namespace {

bool positiu(double v) { return std::isfinite(v) && v > 0; }

std::string keV(double e)
{
    char b[32];
    std::snprintf(b, sizeof b, "%.6g keV", e);
    return b;
}

// The share of a Gaussian of that centre and FWHM inside channels primer..darrer.
double fraccioGaussiana(double centre, double fwhm, int primer, int darrer)
{
    const double s = fwhm / (2 * std::sqrt(2 * std::log(2.0)));
    const auto phi = [&](double x) { return 0.5 * std::erfc(-(x - centre) / (s * std::sqrt(2.0))); };
    return phi(darrer + 0.5) - phi(primer - 0.5);
}

constexpr double kAniquilacio = 510.999;

} // namespace

bool CalibratCanals::valid() const
{
    if (!energia || canals < 8)
        return false;
    const double a = energia(0), b = energia(canals - 1);
    return std::isfinite(a) && std::isfinite(b) && b > a;
}

bool CalibratCanals::canalDe(double e, double& canal) const
{
    if (!valid() || !std::isfinite(e))
        return false;
    double lo = 0, hi = canals - 1;
    if (e < energia(lo) || e > energia(hi))
        return false;
    for (int k = 0; k < 60; ++k) {
        const double mig = 0.5 * (lo + hi);
        const double em = energia(mig);
        if (!std::isfinite(em))
            return false;
        (em < e ? lo : hi) = mig;
    }
    canal = 0.5 * (lo + hi);
    return true;
}

namespace {

// One line's region fitted: peaks started at the line, the other lines of the list inside the region
// and the peaks found there. A start peak the fit carries away from its start (more than a width,
// or to no area) is dropped and the region fitted again, at most three times. Gives the last fit and
// whether the line's own start peak stayed on the line (then its index in the result's peaks).
struct AjustRegio {
    ResultatAjust a;
    int pic = -1;
};

AjustRegio ajustaRegio(std::span<const double> dades, const CalibratCanals& cal, const std::vector<LiniaGamma>& linies,
                       std::span<const double> picsCerca, const LiniaGamma& l, double x0, int primer, int darrer)
{
    AjustRegio r;
    const PicsInicials ini = trobaPicsInicials(dades, primer, darrer);
    const double aprop = std::max(1.0, 1.2 * ini.sigma);
    std::vector<double> llavors;
    const auto afegeix = [&](double c) {
        if (llavors.size() >= static_cast<std::size_t>(kMaximPicsAjust) || c < primer || c > darrer)
            return;
        for (double d : llavors)
            if (std::fabs(c - d) <= aprop)
                return;
        llavors.push_back(c);
    };
    afegeix(x0);
    for (const LiniaGamma& altra : linies) {
        double xa = 0;
        if (&altra != &l && cal.canalDe(altra.energia, xa))
            afegeix(xa);
    }
    for (double c : picsCerca)
        if (std::isfinite(c))
            afegeix(c);
    for (double c : ini.centroides)
        afegeix(c);
    bool propia = true; // the line's own start peak is still among the starts
    for (int intent = 0; intent < 4; ++intent) {
        OpcionsAjust o;
        o.sigmaInicial = ini.sigma;
        o.centroidesInicials = llavors;
        r.a = ajustaPics(dades, primer, darrer, o);
        r.pic = -1;
        if (!r.a.convergit || r.a.pics.size() != llavors.size())
            return r;
        // Starts and fitted peaks both in order of channel: the k-th start became the k-th peak.
        std::vector<std::size_t> ordre(llavors.size());
        for (std::size_t k = 0; k < ordre.size(); ++k)
            ordre[k] = k;
        std::sort(ordre.begin(), ordre.end(), [&](std::size_t i, std::size_t j) { return llavors[i] < llavors[j]; });
        double areaMax = 0;
        for (const PicAjustat& q : r.a.pics)
            areaMax = std::max(areaMax, q.area);
        int perdut = -1; // index into llavors of a start carried away
        for (std::size_t k = 0; k < ordre.size(); ++k) {
            const PicAjustat& q = r.a.pics[k];
            const double s = llavors[ordre[k]];
            const bool fora = !(std::fabs(q.centroide - s) <= std::max(1.0, q.fwhm)) || !(q.area > 1e-6 * areaMax);
            if (fora && (perdut < 0 || ordre[k] != 0))
                perdut = static_cast<int>(ordre[k]);
            if (propia && ordre[k] == 0 && !fora)
                r.pic = static_cast<int>(k);
        }
        if (perdut < 0)
            return r;
        if (perdut == 0)
            propia = false;
        llavors.erase(llavors.begin() + perdut);
        if (llavors.empty()) {
            r.a = ResultatAjust();
            r.a.convergit = false;
            r.a.motiu = "cap pic";
            return r;
        }
    }
    r.pic = -1;
    return r;
}

} // namespace

std::vector<PicDeLinia> ajustaLinies(std::span<const double> comptes, const CalibratCanals& cal,
                                     const std::vector<LiniaGamma>& linies, std::span<const double> picsCerca)
{
    std::vector<PicDeLinia> r;
    const int n =
        static_cast<int>(std::min<std::size_t>(comptes.size(), static_cast<std::size_t>(std::max(0, cal.canals))));
    const std::span<const double> dades = comptes.first(static_cast<std::size_t>(std::max(0, n)));
    std::vector<AjustRegio> ajusts;
    // First pass: every line's region fitted; the peaks that stay on their lines.
    for (const LiniaGamma& l : linies) {
        PicDeLinia p;
        p.linia = l;
        AjustRegio aj;
        double x0 = 0;
        if (!cal.canalDe(l.energia, x0) || x0 < 4 || x0 > n - 5) {
            p.motiu = "La línia de " + keV(l.energia) + " cau fora de l'espectre.";
        } else {
            p.canalEsperat = x0;
            // Half the region: 1.5 % of the energy in channels, at least 5; widened once when the
            // peak is broader than the region can hold.
            const double pendent = std::fabs(cal.energia(x0 + 0.5) - cal.energia(x0 - 0.5));
            int mitja = std::clamp(static_cast<int>(std::ceil(0.015 * l.energia / std::max(pendent, 1e-9))), 5, 200);
            for (int passada = 0; passada < 2; ++passada) {
                const int primer = std::max(0, static_cast<int>(std::floor(x0)) - mitja);
                const int darrer = std::min(n - 1, static_cast<int>(std::ceil(x0)) + mitja);
                aj = ajustaRegio(dades, cal, linies, picsCerca, l, x0, primer, darrer);
                if (passada == 0 && aj.pic >= 0 && 1.5 * aj.a.pics[aj.pic].fwhm > mitja && mitja < 200) {
                    mitja = std::min(200, static_cast<int>(std::ceil(2.5 * aj.a.pics[aj.pic].fwhm)));
                    continue;
                }
                break;
            }
            if (!aj.a.convergit) {
                p.motiu = "L'ajust del pic de " + keV(l.energia) + " no ha convergit: " + aj.a.motiu;
            } else if (aj.pic >= 0) {
                p.ajustat = true;
                p.pic = aj.a.pics[aj.pic];
            }
        }
        r.push_back(p);
        ajusts.push_back(std::move(aj));
    }
    // The widths the strong peaks show, for the lines whose peak the fit did not keep.
    std::vector<PicDeLinia> forts;
    for (const PicDeLinia& p : r) {
        if (p.ajustat && p.pic.senyal >= 5) {
            forts.push_back(p);
            forts.back().detectat = true;
        }
    }
    const ModelFwhm model = ModelFwhm::dePics(forts, cal);
    // Second pass, for a region whose fit dropped peaks of lines looked for (or the line's own): the
    // areas by weighted linear least squares over the region with the shapes held fixed: a straight
    // background, each kept peak's Gaussian at its fitted centroid and width, and a Gaussian at the
    // channel of each line of the list inside the region that has no kept peak, with the width of a
    // strong peak of the region or else of the model; weights 1 / the fitted model. A weak line thus
    // gets an area, small or negative, and its uncertainty, and its counts are not left to the
    // background or a neighbour.
    for (std::size_t i = 0; i < r.size(); ++i) {
        PicDeLinia& p = r[i];
        const AjustRegio& aj = ajusts[i];
        if (!aj.a.convergit || !(p.canalEsperat > 0))
            continue;
        double fw = model.valid ? model.fwhm(p.linia.energia) : 0;
        for (const PicAjustat& q : aj.a.pics)
            if (q.senyal >= 5 && positiu(q.fwhm))
                fw = q.fwhm;
        if (!positiu(fw))
            continue;
        struct Columna {
            double centre, fwhm;
        };
        std::vector<Columna> pics;
        for (const PicAjustat& q : aj.a.pics)
            pics.push_back({q.centroide, q.fwhm});
        const std::size_t mantinguts = pics.size();
        for (const LiniaGamma& l : linies) {
            double xl = 0;
            if (!cal.canalDe(l.energia, xl) || xl < aj.a.primerCanal || xl > aj.a.darrerCanal)
                continue;
            bool tePic = false;
            for (const Columna& c : pics)
                tePic = tePic || std::fabs(c.centre - xl) <= std::max(1.0, 0.5 * c.fwhm);
            if (!tePic)
                pics.push_back({xl, fw});
        }
        if (pics.size() == mantinguts && p.ajustat)
            continue;
        const auto gauss = [](double c, double f, int k) {
            const double s = f / (2 * std::sqrt(2 * std::log(2.0)));
            const auto phi = [&](double x) { return 0.5 * std::erfc(-(x - c) / (s * std::sqrt(2.0))); };
            return phi(k + 0.5) - phi(k - 0.5);
        };
        const int np = static_cast<int>(pics.size());
        const int m = 2 + np;
        Eigen::MatrixXd A = Eigen::MatrixXd::Zero(m, m);
        Eigen::VectorXd v = Eigen::VectorXd::Zero(m);
        const double mig = 0.5 * (aj.a.primerCanal + aj.a.darrerCanal);
        const double mitjaAmple = std::max(1.0, 0.5 * (aj.a.darrerCanal - aj.a.primerCanal));
        Eigen::VectorXd g(m);
        for (int k = aj.a.primerCanal; k <= aj.a.darrerCanal; ++k) {
            g(0) = 1;
            g(1) = (k - mig) / mitjaAmple;
            for (int j = 0; j < np; ++j)
                g(2 + j) = gauss(pics[j].centre, pics[j].fwhm, k);
            const double w = 1 / std::max(aj.a.model(k), 1.0);
            A += w * g * g.transpose();
            v += w * dades[static_cast<std::size_t>(k)] * g;
        }
        const Eigen::LDLT<Eigen::MatrixXd> ldlt(A);
        if (ldlt.info() != Eigen::Success || !ldlt.isPositive())
            continue;
        const Eigen::VectorXd x = ldlt.solve(v);
        int propi = -1;
        for (int j = 0; j < np; ++j)
            if (propi < 0 ||
                std::fabs(pics[j].centre - p.canalEsperat) < std::fabs(pics[propi].centre - p.canalEsperat))
                propi = j;
        if (propi < 0 || !(std::fabs(pics[propi].centre - p.canalEsperat) <= std::max(1.0, 0.5 * pics[propi].fwhm)))
            continue;
        Eigen::VectorXd e = Eigen::VectorXd::Zero(m);
        e(2 + propi) = 1;
        const double var = ldlt.solve(e)(2 + propi);
        if (!std::isfinite(x(2 + propi)) || !positiu(var))
            continue;
        const double sigmaAjust = p.ajustat ? p.pic.sigmaArea : 0;
        p.ajustat = true;
        p.motiu.clear();
        p.pic.area = x(2 + propi);
        // The fit's own sigma carries its shape's uncertainty too; the larger of the two is kept.
        p.pic.sigmaArea = std::max(std::sqrt(var), sigmaAjust);
        p.pic.centroide = pics[propi].centre;
        p.pic.fwhm = pics[propi].fwhm;
        p.pic.senyal = p.pic.area / p.pic.sigmaArea;
    }
    for (std::size_t i = 0; i < r.size(); ++i) {
        PicDeLinia& p = r[i];
        const AjustRegio& aj = ajusts[i];
        if (!p.ajustat) {
            if (p.motiu.empty())
                p.motiu = "No hi ha cap pic a " + keV(p.linia.energia) + ".";
            continue;
        }
        const long w = std::max(1L, std::lround(p.pic.fwhm));
        const int f0 = static_cast<int>(std::lround(p.pic.centroide - 0.5 * static_cast<double>(w) + 0.5));
        const int f1 = f0 + static_cast<int>(w) - 1;
        double b = 0;
        for (int k = f0; k <= f1; ++k)
            b += std::max(0.0, aj.a.fons(k));
        p.fonsFinestra = b;
        p.fraccio = fraccioGaussiana(p.pic.centroide, p.pic.fwhm, f0, f1);
        p.detectat = positiu(p.pic.area) && detectat(p.pic.area * p.fraccio, b, b);
    }
    return r;
}

double ModelFwhm::fwhm(double e) const
{
    if (!valid || !positiu(e))
        return 0;
    const double q = a + b * e;
    return q > 0 ? std::sqrt(q) : 0;
}

ModelFwhm ModelFwhm::dePics(const std::vector<PicDeLinia>& pics, const CalibratCanals&)
{
    ModelFwhm m;
    std::vector<std::pair<double, double>> p; // (E, FWHM^2)
    for (const PicDeLinia& q : pics)
        if (q.ajustat && q.detectat && positiu(q.pic.fwhm) && q.pic.senyal >= 5)
            p.emplace_back(q.linia.energia, q.pic.fwhm * q.pic.fwhm);
    if (p.empty())
        return m;
    std::set<double> energies;
    for (const auto& [e, f2] : p)
        energies.insert(e);
    if (energies.size() >= 2) {
        double s = 0, se = 0, sf = 0, see = 0, sef = 0;
        for (const auto& [e, f2] : p) {
            s += 1;
            se += e;
            sf += f2;
            see += e * e;
            sef += e * f2;
        }
        const double d = s * see - se * se;
        if (d > 0) {
            m.b = (s * sef - se * sf) / d;
            m.a = (sf - m.b * se) / s;
        }
        // A model that would go to zero or below inside the peaks' energies is replaced by the
        // proportional one.
        if (!(m.b >= 0) || !(m.a + m.b * *energies.begin() > 0)) {
            m.a = 0;
            m.b = sf / se;
        }
    } else {
        m.a = 0;
        m.b = p[0].second / p[0].first;
    }
    m.valid = std::isfinite(m.a) && std::isfinite(m.b);
    return m;
}

std::vector<LiniaGamma> liniesUtils(const BibliotecaGamma& b, const std::string& nuclid, double eMin, double eMax)
{
    std::vector<LiniaGamma> r;
    for (const LiniaGamma& l : b.linies()) {
        if (l.nuclid == nuclid && l.teIntensitat() && l.intensitat > 0 && l.energia >= eMin && l.energia <= eMax &&
            std::fabs(l.energia - kAniquilacio) > 1.0)
            r.push_back(l);
    }
    return r;
}

std::vector<std::string> nuclidsAmbSemiperiode(const BibliotecaGamma& b)
{
    std::vector<std::string> r;
    for (const LiniaGamma& l : b.linies()) {
        double t = 0, s = 0;
        if (l.teIntensitat() && l.semiperiodeSegons(t, s) && std::find(r.begin(), r.end(), l.nuclid) == r.end())
            r.push_back(l.nuclid);
    }
    return r;
}

FilaActivitat analitzaNuclid(const std::string& nuclid, const std::vector<LiniaGamma>& linies,
                             const std::vector<PicDeLinia>& pics, std::span<const double> comptes,
                             const CalibratCanals& cal, const ModelFwhm& fwhm, const CorbaEficiencia& corba,
                             const Mesura& mesura)
{
    FilaActivitat f;
    f.nuclid = nuclid;
    f.pics = pics;
    if (linies.empty()) {
        f.missatge = "El nuclid no té cap línia dins de l'espectre i de la corba d'eficiència.";
        return f;
    }
    double T = 0, sT = 0;
    if (!linies.front().semiperiodeSegons(T, sT)) {
        f.missatge = "El nuclid " + nuclid + " no té un període de semidesintegració conegut.";
        return f;
    }
    if (!corba.valida()) {
        f.missatge = "No hi ha cap corba d'eficiència ajustada.";
        return f;
    }
    std::vector<LiniaMesurada> usades;
    for (const PicDeLinia& p : pics) {
        if (p.linia.nuclid == nuclid && p.ajustat && p.pic.area > 0 && p.pic.sigmaArea > 0) {
            const double si = p.linia.sigmaIntensitat > 0 ? p.linia.sigmaIntensitat : 0;
            usades.push_back({p.linia.energia, p.linia.intensitat / 100, si / 100, p.pic.area, p.pic.sigmaArea});
        }
    }
    // Detected when one of its lines is; then every line with a fitted peak counts, so that the
    // weaker lines are not taken only when they happen to fluctuate up.
    f.detectat = std::any_of(pics.begin(), pics.end(),
                             [&](const PicDeLinia& p) { return p.linia.nuclid == nuclid && p.ajustat && p.detectat; });
    std::string error;
    if (f.detectat) {
        f.teActivitat = calculaActivitat(nuclid, usades, corba, mesura, T, sT, f.activitat, error);
        if (!f.teActivitat)
            f.missatge = error;
    }
    // The detection limit of the most sensitive line.
    const LiniaGamma* millor = nullptr;
    for (const LiniaGamma& l : linies) {
        if (!millor ||
            l.intensitat * corba.eficiencia(l.energia) > millor->intensitat * corba.eficiencia(millor->energia))
            millor = &l;
    }
    double x0 = 0;
    FactorDecaiment fd;
    const double amplada = fwhm.fwhm(millor->energia);
    if (!fwhm.valid || !positiu(amplada)) {
        if (f.missatge.empty())
            f.missatge = "Sense cap pic detectat no es coneix l'amplada (FWHM) per al límit de detecció.";
        return f;
    }
    if (!cal.canalDe(millor->energia, x0)) {
        if (f.missatge.empty())
            f.missatge = "La línia de " + keV(millor->energia) + " cau fora de l'espectre.";
        return f;
    }
    if (!factorDecaiment(mesura, T, fd, error)) {
        if (f.missatge.empty())
            f.missatge = error;
        return f;
    }
    FonsFinestra ff;
    std::vector<double> c(comptes.begin(),
                          comptes.begin() + std::min<std::ptrdiff_t>(comptes.size(), std::max(0, cal.canals)));
    if (!fonsFinestra(c, x0, amplada, ff, error)) {
        if (f.missatge.empty())
            f.missatge = error;
        return f;
    }
    const double eps = corba.eficiencia(millor->energia);
    const double I = millor->intensitat / 100;
    if (!positiu(eps) || !positiu(I)) {
        if (f.missatge.empty())
            f.missatge = "L'eficiència o la intensitat de la línia no és positiva.";
        return f;
    }
    const double w = fd.total / (eps * I * mesura.tempsViu * ff.fraccio);
    const double lambda = std::log(2.0) / T;
    const double urelT = std::fabs(fd.derivadaLn) * lambda * sT / T;
    const double urelI = millor->sigmaIntensitat > 0 ? millor->sigmaIntensitat / millor->intensitat : 0;
    const double urelE = std::sqrt(std::max(0.0, corba.covarianciaRelativa(millor->energia, millor->energia)));
    const double urel = std::sqrt(urelT * urelT + urelI * urelI + urelE * urelE);
    f.teLimit = limitDeteccio(ff.fons, ff.varianciaFons, w, urel, f.limit, error);
    f.energiaLimit = millor->energia;
    if (!f.teLimit && f.missatge.empty())
        f.missatge = error;
    return f;
}

bool puntsDeFontEspectre(const std::vector<LiniaGamma>& linies, const std::vector<PicDeLinia>& pics, double activitat,
                         double sigmaActivitat, const Mesura& mesura, PuntsDeFont& punts, std::string& error)
{
    if (linies.empty()) {
        error = "La font no té cap línia dins de l'espectre.";
        return false;
    }
    double T = 0, sT = 0;
    if (!linies.front().semiperiodeSegons(T, sT)) {
        error = "El nuclid de la font no té un període de semidesintegració conegut.";
        return false;
    }
    std::vector<LiniaMesurada> usades;
    for (const PicDeLinia& p : pics) {
        if (p.ajustat && p.detectat && p.linia.nuclid == linies.front().nuclid) {
            const double si = p.linia.sigmaIntensitat > 0 ? p.linia.sigmaIntensitat : 0;
            usades.push_back({p.linia.energia, p.linia.intensitat / 100, si / 100, p.pic.area, p.pic.sigmaArea});
        }
    }
    if (usades.empty()) {
        error = "No s'ha detectat cap línia de la font a l'espectre.";
        return false;
    }
    return puntsDeFont(usades, activitat, sigmaActivitat, mesura, T, sT, punts, error);
}
