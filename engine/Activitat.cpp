#include "Activitat.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

bool positiu(double v) { return std::isfinite(v) && v > 0; }
bool noNegatiu(double v) { return std::isfinite(v) && v >= 0; }

// 1 - exp(-x) without losing digits for small x.
double unMenysExp(double x) { return -std::expm1(-x); }

} // namespace

bool comprovaMesura(const Mesura& m, std::string& error)
{
    if (!positiu(m.tempsViu)) {
        error = "El temps viu ha de ser positiu.";
        return false;
    }
    if (!positiu(m.tempsReal)) {
        error = "El temps real ha de ser positiu.";
        return false;
    }
    if (m.tempsViu > m.tempsReal * (1 + 1e-12)) {
        error = "El temps viu no pot passar del temps real.";
        return false;
    }
    if (!std::isfinite(m.inici) || !std::isfinite(m.referencia)) {
        error = "Les dates de l'inici i de referència han de ser vàlides.";
        return false;
    }
    if (!noNegatiu(m.massa) || !noNegatiu(m.volum)) {
        error = "La massa i el volum no poden ser negatius.";
        return false;
    }
    if (m.massa > 0 && m.volum > 0) {
        error = "Cal donar la massa o el volum, no tots dos.";
        return false;
    }
    return true;
}

bool factorDecaiment(const Mesura& m, double semiperiode, FactorDecaiment& f, std::string& error)
{
    f = FactorDecaiment();
    if (!comprovaMesura(m, error))
        return false;
    if (!positiu(semiperiode)) {
        error = "El nuclid no té un període de semidesintegració conegut.";
        return false;
    }
    const double lambda = std::log(2.0) / semiperiode;
    const double x = lambda * m.tempsReal;
    const double dt = m.inici - m.referencia;
    const double exponent = lambda * dt;
    if (!std::isfinite(x) || !std::isfinite(exponent) || exponent > 700 || exponent < -700 || x > 700) {
        error = "La correcció per decaïment no es pot calcular: la data de referència és a massa períodes de "
                "la mesura, o la mesura dura massa períodes.";
        return false;
    }
    const double u = unMenysExp(x);
    f.duranteCompte = x > 0 ? x / u : 1;
    f.finsReferencia = std::exp(exponent);
    f.total = f.duranteCompte * f.finsReferencia;
    // d/dlambda [ln(lambda tR) - ln(1 - e^-lambda tR) + lambda dt] = 1/lambda - tR e^-x / (1 - e^-x) + dt
    //   = (1 - x e^-x / (1 - e^-x)) / lambda + dt = (1 - x / expm1(x)) / lambda + dt.
    const double q = x > 1e-8 ? 1 - x / std::expm1(x) : x / 2;
    f.derivadaLn = q / lambda + dt;
    if (!positiu(f.total) || !std::isfinite(f.derivadaLn)) {
        error = "La correcció per decaïment no és un nombre finit.";
        f = FactorDecaiment();
        return false;
    }
    return true;
}

namespace {

bool comprovaLinies(const std::vector<LiniaMesurada>& linies, std::string& error)
{
    if (linies.empty()) {
        error = "No hi ha cap línia amb pic.";
        return false;
    }
    for (const LiniaMesurada& l : linies) {
        char e[32];
        std::snprintf(e, sizeof e, "%.6g keV", l.energia);
        if (!positiu(l.energia)) {
            error = "Una línia té una energia que no és positiva.";
            return false;
        }
        if (!positiu(l.area)) {
            error = std::string("El pic de ") + e + " no té una àrea neta positiva.";
            return false;
        }
        if (!positiu(l.intensitat) || l.intensitat > 2.0) {
            error = std::string("La línia de ") + e + " no té una intensitat d'emissió vàlida.";
            return false;
        }
        if (!noNegatiu(l.sigmaArea) || !noNegatiu(l.sigmaIntensitat)) {
            error = std::string("La línia de ") + e + " té una incertesa negativa o no vàlida.";
            return false;
        }
    }
    return true;
}

} // namespace

bool calculaActivitat(const std::string& nuclid, const std::vector<LiniaMesurada>& linies, const CorbaEficiencia& corba,
                      const Mesura& mesura, double semiperiode, double sigmaSemiperiode, ActivitatNuclid& r,
                      std::string& error)
{
    r = ActivitatNuclid();
    r.nuclid = nuclid;
    if (!corba.valida()) {
        error = "No hi ha cap corba d'eficiència ajustada.";
        return false;
    }
    if (!comprovaLinies(linies, error))
        return false;
    if (!noNegatiu(sigmaSemiperiode)) {
        error = "La incertesa del període de semidesintegració no és vàlida.";
        return false;
    }
    FactorDecaiment f;
    if (!factorDecaiment(mesura, semiperiode, f, error))
        return false;
    const double lambda = std::log(2.0) / semiperiode;
    // Relative uncertainty of the decay factor through the half-life: |d ln C/d lambda| sigma_lambda.
    const double urelT = std::fabs(f.derivadaLn) * lambda * sigmaSemiperiode / semiperiode;

    const int n = static_cast<int>(linies.size());
    std::vector<double> a(n), urelN(n), urelI(n);
    for (int i = 0; i < n; ++i) {
        const LiniaMesurada& l = linies[i];
        const double eps = corba.eficiencia(l.energia);
        if (!positiu(eps)) {
            error = "L'eficiència a " + std::to_string(l.energia) + " keV no és positiva.";
            return false;
        }
        a[i] = l.area * f.total / (eps * l.intensitat * mesura.tempsViu);
        if (!positiu(a[i])) {
            error = "L'activitat d'una línia no és un nombre finit.";
            return false;
        }
        urelN[i] = l.sigmaArea / l.area;
        urelI[i] = l.sigmaIntensitat / l.intensitat;
        ActivitatLinia al;
        al.energia = l.energia;
        al.activitat = a[i];
        al.sigmaComptatge = a[i] * urelN[i];
        al.sigmaEficiencia = a[i] * std::sqrt(std::max(0.0, corba.covarianciaRelativa(l.energia, l.energia)));
        al.sigmaIntensitat = a[i] * urelI[i];
        al.sigmaSemiperiode = a[i] * urelT;
        al.sigma = std::sqrt(al.sigmaComptatge * al.sigmaComptatge + al.sigmaEficiencia * al.sigmaEficiencia +
                             al.sigmaIntensitat * al.sigmaIntensitat + al.sigmaSemiperiode * al.sigmaSemiperiode);
        r.linies.push_back(al);
    }

    // Generalised least-squares mean. The relative parts (efficiency, emission probability) are scaled
    // by the mean itself rather than by each line's value, which would pull the mean low when the
    // correlated part is large; the mean is found by iterating that.
    double mitja = 0;
    for (double v : a)
        mitja += v / n;
    Eigen::MatrixXd V(n, n);
    Eigen::VectorXd res(n);
    Eigen::VectorXd u = Eigen::VectorXd::Ones(n);
    double var = 0;
    for (int iter = 0; iter < 50; ++iter) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                double v = mitja * mitja * corba.covarianciaRelativa(linies[i].energia, linies[j].energia);
                if (i == j)
                    v += a[i] * a[i] * urelN[i] * urelN[i] + mitja * mitja * urelI[i] * urelI[i];
                V(i, j) = v;
            }
        }
        const Eigen::LDLT<Eigen::MatrixXd> ldlt(V);
        if (ldlt.info() != Eigen::Success || !ldlt.isPositive()) {
            error = "La covariància de les línies no és definida positiva.";
            return false;
        }
        const Eigen::VectorXd Vu = ldlt.solve(u);
        const double s = u.dot(Vu);
        if (!positiu(s)) {
            error = "La covariància de les línies no és definida positiva.";
            return false;
        }
        double nova = 0;
        for (int i = 0; i < n; ++i)
            nova += Vu(i) * a[i];
        nova /= s;
        var = 1 / s;
        for (int i = 0; i < n; ++i)
            res(i) = a[i] - nova;
        r.chi2 = res.dot(ldlt.solve(res));
        const bool quiet = std::fabs(nova - mitja) <= 1e-13 * std::fabs(nova);
        mitja = nova;
        if (quiet)
            break;
    }
    if (!positiu(mitja) || !std::isfinite(var)) {
        error = "La mitjana de les línies no és un nombre finit.";
        return false;
    }
    r.activitat = mitja;
    r.sigma = std::sqrt(var + mitja * mitja * urelT * urelT);
    r.graus = n - 1;
    return true;
}

bool puntsDeFont(const std::vector<LiniaMesurada>& linies, double activitat, double sigmaActivitat,
                 const Mesura& mesura, double semiperiode, double sigmaSemiperiode, PuntsDeFont& r, std::string& error)
{
    r = PuntsDeFont();
    if (!positiu(activitat)) {
        error = "L'activitat certificada de la font ha de ser positiva.";
        return false;
    }
    if (!noNegatiu(sigmaActivitat) || !noNegatiu(sigmaSemiperiode)) {
        error = "Les incerteses de l'activitat i del període no poden ser negatives.";
        return false;
    }
    if (!comprovaLinies(linies, error))
        return false;
    FactorDecaiment f;
    if (!factorDecaiment(mesura, semiperiode, f, error))
        return false;
    const double lambda = std::log(2.0) / semiperiode;
    const double urelT = std::fabs(f.derivadaLn) * lambda * sigmaSemiperiode / semiperiode;
    for (const LiniaMesurada& l : linies) {
        const double eps = l.area * f.total / (activitat * l.intensitat * mesura.tempsViu);
        const double ur = std::hypot(l.sigmaArea / l.area, l.sigmaIntensitat / l.intensitat);
        if (!positiu(eps)) {
            error = "L'eficiència d'una línia de la font no és un nombre finit.";
            return false;
        }
        r.punts.push_back({l.energia, eps, eps * ur});
    }
    r.sigmaRelativaComuna = std::hypot(sigmaActivitat / activitat, urelT);
    return true;
}

bool fonsFinestra(const std::vector<double>& comptes, double canalCentre, double fwhmCanals, FonsFinestra& f,
                  std::string& error)
{
    f = FonsFinestra();
    if (!std::isfinite(canalCentre) || !positiu(fwhmCanals) || fwhmCanals > 1e6 || std::fabs(canalCentre) > 1e9) {
        error = "La posició o l'amplada (FWHM) de la línia no és vàlida.";
        return false;
    }
    const long n = std::max(1L, std::lround(fwhmCanals));
    const long primer = std::lround(canalCentre - 0.5 * static_cast<double>(n) + 0.5);
    const long darrer = primer + n - 1;
    // The bands: n channels each, from 2 FWHM off the centre outwards.
    const long interior1 = static_cast<long>(std::floor(canalCentre - 2 * fwhmCanals));
    const long interior2 = static_cast<long>(std::ceil(canalCentre + 2 * fwhmCanals));
    const long b1 = std::min(interior1, primer - 1) - n + 1;
    const long b2 = std::max(interior2, darrer + 1);
    const long total = static_cast<long>(comptes.size());
    if (b1 < 0 || b2 + n - 1 >= total) {
        error = "La finestra de la línia i el fons del costat no caben dins de l'espectre.";
        return false;
    }
    const auto suma = [&](long a, long b) {
        double s = 0;
        for (long k = a; k <= b; ++k)
            s += std::isfinite(comptes[k]) && comptes[k] > 0 ? comptes[k] : 0;
        return s;
    };
    f.primer = static_cast<int>(primer);
    f.darrer = static_cast<int>(darrer);
    f.bruta = suma(primer, darrer);
    const double bandes = suma(b1, b1 + n - 1) + suma(b2, b2 + n - 1);
    f.fons = bandes / 2;
    f.varianciaFons = bandes / 4;
    // Channel k spans k - 1/2 to k + 1/2.
    const double s = fwhmCanals / (2 * std::sqrt(2 * std::log(2.0)));
    const auto phi = [&](double x) { return 0.5 * std::erfc(-(x - canalCentre) / (s * std::sqrt(2.0))); };
    f.fraccio = phi(static_cast<double>(darrer) + 0.5) - phi(static_cast<double>(primer) - 0.5);
    if (!positiu(f.fraccio)) {
        error = "La finestra no conté el pic.";
        return false;
    }
    return true;
}

double llindarCurrie(double fons, double varianciaFons)
{
    return 2.33 * std::sqrt(std::max(0.0, (fons + varianciaFons) / 2));
}

bool limitDeteccio(double fons, double varianciaFons, double w, double urelW, LimitDeteccio& l, std::string& error)
{
    l = LimitDeteccio();
    if (!noNegatiu(fons) || !noNegatiu(varianciaFons)) {
        error = "El fons de la finestra no és vàlid.";
        return false;
    }
    if (!positiu(w) || !noNegatiu(urelW)) {
        error = "El factor d'activitat per compte no és vàlid.";
        return false;
    }
    constexpr double k = 1.6448536269514722;
    l.fons = fons;
    l.lcCurrie = llindarCurrie(fons, varianciaFons);
    l.ldCurrie = 2.71 + 4.65 * std::sqrt((fons + varianciaFons) / 2);
    l.mdaCurrie = w * l.ldCurrie;
    l.llindarIso = k * std::sqrt(fons + varianciaFons);
    l.llindarIsoBq = w * l.llindarIso;
    const double d = 1 - k * k * urelW * urelW;
    l.teLimitIso = d > 0;
    if (l.teLimitIso)
        l.limitIsoBq = (2 * l.llindarIsoBq + k * k * w) / d;
    return true;
}

bool detectat(double neta, double fons, double varianciaFons)
{
    return std::isfinite(neta) && neta > llindarCurrie(fons, varianciaFons);
}
