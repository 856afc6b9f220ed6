// Efficiency curve, activity, decay correction and detection limits: hand computations, the honesty of
// the uncertainties over many synthetic measurements of known truth (fixed seeds), a real Eu-152
// spectrum against itself, the gamma-line library's uncertainties, and refused input.
#include "ProvesActivitat.h"
#include "Activitat.h"
#include "Eficiencia.h"
#include "LiniesGamma.h"

#include <QFile>
#include <QtTest>

#include <cmath>
#include <functional>
#include <random>

namespace {

constexpr double kAny = 365.2422 * 86400;

// Mean and standard deviation of a sample.
struct Moments {
    double mitja = 0;
    double desviacio = 0;
};
Moments moments(const std::vector<double>& v)
{
    Moments m;
    for (double x : v)
        m.mitja += x;
    m.mitja /= static_cast<double>(v.size());
    double s = 0;
    for (double x : v)
        s += (x - m.mitja) * (x - m.mitja);
    m.desviacio = std::sqrt(s / static_cast<double>(v.size() - 1));
    return m;
}

// Half-life (s) and its sigma of a nuclide in the library.
bool semiperiode(const BibliotecaGamma& b, const std::string& nuclid, double& t, double& s)
{
    for (const LiniaGamma& l : b.linies())
        if (l.nuclid == nuclid)
            return l.semiperiodeSegons(t, s);
    return false;
}

} // namespace

class TstActivitat : public QObject {
    Q_OBJECT
private slots:
    void factorDecaiment_data();
    void factorDecaiment();
    void mitjanaPonderadaAMa();
    void partComunaNoCanviaElsPesos();
    void ajustExacte_data();
    void ajustExacte();
    void covarianciaGrauU_data();
    void covarianciaGrauU();
    void puntsDeFontAMa();
    void grupUnicComLaConstant();
    void pullsFontsBarrejades();
    void pullsEficiencia_data();
    void pullsEficiencia();
    void pullsActivitat();
    void mdaDetectadaEl95();
    void eu152ContraSiMateix();
    void llegeixPunts_data();
    void llegeixPunts();
    void semiperiodes_data();
    void semiperiodes();
    void bibliotecaSetCamps_data();
    void bibliotecaSetCamps();
    void bibliotecaIncerteses();
    void entradaDolenta_data();
    void entradaDolenta();
};

// The two factors and d ln C / d lambda against values worked by hand at 30 digits (mpmath) from
// C1 = x / (1 - e^-x), x = lambda t_real; C2 = e^(lambda (t_start - t_ref));
// dlnC/dlambda = 1/lambda - t_real e^-x / (1 - e^-x) + (t_start - t_ref).
void TstActivitat::factorDecaiment_data()
{
    QTest::addColumn<double>("T");
    QTest::addColumn<double>("tReal");
    QTest::addColumn<double>("dt"); // start minus reference
    QTest::addColumn<double>("c1");
    QTest::addColumn<double>("c2");
    QTest::addColumn<double>("d");
    QTest::newRow("Co-60, a day, certificate 3 a before")
        << 5.2711 * kAny << 86400.0 << 3 * kAny << 1.000180027694261 << 1.4836400991442893 << 94713975.647756752;
    QTest::newRow("I-131, 2 h, sampled 2 d before")
        << 8.0233 * 86400 << 7200.0 << 2 * 86400.0 << 1.0036039767372235 << 1.188608818330148 << 176395.68041465609;
    QTest::newRow("Ac-228, counted 4 half-lives, reference the start")
        << 6.15 * 3600 << 24 * 3600.0 << 0.0 << 2.8988162492819622 << 1.0 << 25749.400909137907;
    QTest::newRow("Cs-137, reference 100 d after the start")
        << 30.018 * kAny << 3600.0 << -100 * 86400.0 << 1.0000013171089808 << 0.99369782222204502 << -8638200.000790265;
    QTest::newRow("F-18, 4 h") << 1.82890 * 3600 << 4 * 3600.0 << 1800.0 << 1.9425553696925691 << 1.2086431680332381
                               << 7246.891006239957;
}

void TstActivitat::factorDecaiment()
{
    QFETCH(double, T);
    QFETCH(double, tReal);
    QFETCH(double, dt);
    QFETCH(double, c1);
    QFETCH(double, c2);
    QFETCH(double, d);
    Mesura m;
    m.tempsReal = tReal;
    m.tempsViu = 0.9 * tReal;
    m.inici = 1.7e9;
    m.referencia = m.inici - dt;
    FactorDecaiment f;
    std::string error;
    QVERIFY2(::factorDecaiment(m, T, f, error), error.c_str());
    QVERIFY(std::fabs(f.duranteCompte / c1 - 1) < 1e-9);
    QVERIFY(std::fabs(f.finsReferencia / c2 - 1) < 1e-9);
    QVERIFY(std::fabs(f.total / (c1 * c2) - 1) < 1e-9);
    QVERIFY2(std::fabs(f.derivadaLn / d - 1) < 1e-9, qPrintable(QString::number(f.derivadaLn, 'g', 17)));
}

// Three lines, a curve of no uncertainty, exact intensities and half-life: the mean is the plain
// inverse-variance mean, worked by hand at 30 digits: eps = 0.05 E^-0.5, t = 1000 s, T = 1e12 s.
void TstActivitat::mitjanaPonderadaAMa()
{
    CorbaEficiencia c;
    std::string error;
    QVERIFY2(c.fixa({std::log(0.05), -0.5}, {0, 0, 0, 0}, error), error.c_str());
    const std::vector<LiniaMesurada> l = {
        {100, 0.3, 0, 20000, 150}, {400, 0.6, 0, 9000, 100}, {900, 0.25, 0, 3100, 60}};
    Mesura m;
    m.tempsViu = m.tempsReal = 1000;
    m.inici = m.referencia = 0;
    ActivitatNuclid r;
    QVERIFY2(calculaActivitat("X", l, c, m, 1e12, 0, r, error), error.c_str());
    const double linia[] = {13333.333337954315, 6000.0000020794418, 7440.0000025785075};
    for (int i = 0; i < 3; ++i) {
        QVERIFY(std::fabs(r.linies[i].activitat / linia[i] - 1) < 1e-9);
        QVERIFY(std::fabs(r.linies[i].sigma / (linia[i] * l[i].sigmaArea / l[i].area) - 1) < 1e-9);
    }
    QVERIFY(std::fabs(r.activitat / 8150.9199945553053 - 1) < 1e-9);
    QVERIFY(std::fabs(r.sigma / 51.762406284471864 - 1) < 1e-9);
    QVERIFY(std::fabs(r.chi2 / 3751.067006638642 - 1) < 1e-9);
    QCOMPARE(r.graus, 2);
}

// A relative uncertainty common to every line (the curve's constant term, the half-life) changes
// neither the mean nor chi2, and adds A^2 s^2 to the mean's variance; a correlation the method ignored
// would weight the lines differently.
void TstActivitat::partComunaNoCanviaElsPesos()
{
    const std::vector<LiniaMesurada> l = {{150, 0.2, 0, 12000, 120}, {600, 0.5, 0, 8000, 95}, {1200, 0.4, 0, 2500, 55}};
    Mesura m;
    m.tempsViu = 3000;
    m.tempsReal = 3100;
    m.inici = 5e6;
    m.referencia = 4e6;
    std::string error;
    CorbaEficiencia sense, amb;
    const double s = 0.03;
    QVERIFY(sense.fixa({-2, -0.7}, {0, 0, 0, 0}, error));
    QVERIFY(amb.fixa({-2, -0.7}, {s * s, 0, 0, 0}, error));
    ActivitatNuclid a, b, c;
    QVERIFY(calculaActivitat("X", l, sense, m, 1e7, 0, a, error));
    QVERIFY(calculaActivitat("X", l, amb, m, 1e7, 0, b, error));
    QVERIFY(std::fabs(b.activitat / a.activitat - 1) < 1e-9);
    QVERIFY(std::fabs(b.chi2 / a.chi2 - 1) < 1e-9);
    QVERIFY(std::fabs(b.sigma * b.sigma / (a.sigma * a.sigma + a.activitat * a.activitat * s * s) - 1) < 1e-9);
    // The half-life's share, d ln C/d lambda sigma_lambda, added the same way.
    const double sigmaT = 2e5;
    QVERIFY(calculaActivitat("X", l, sense, m, 1e7, sigmaT, c, error));
    FactorDecaiment f;
    QVERIFY(::factorDecaiment(m, 1e7, f, error));
    const double urel = std::fabs(f.derivadaLn) * std::log(2.0) / 1e7 * sigmaT / 1e7;
    QVERIFY(std::fabs(c.activitat / a.activitat - 1) < 1e-9);
    QVERIFY(std::fabs(c.sigma * c.sigma / (a.sigma * a.sigma + a.activitat * a.activitat * urel * urel) - 1) < 1e-9);
}

// Noise-free points on a known curve of each degree give its parameters back.
void TstActivitat::ajustExacte_data()
{
    QTest::addColumn<std::vector<double>>("a");
    QTest::newRow("grau 1") << std::vector<double>{-0.5, -0.8};
    QTest::newRow("grau 2") << std::vector<double>{-8, 2.2, -0.25};
    QTest::newRow("grau 3") << std::vector<double>{-30, 14, -2.2, 0.11};
    QTest::newRow("grau 4") << std::vector<double>{-60, 35, -7.6, 0.72, -0.025};
    QTest::newRow("grau 5") << std::vector<double>{-100, 70, -19, 2.5, -0.16, 0.004};
}

void TstActivitat::ajustExacte()
{
    QFETCH(std::vector<double>, a);
    std::vector<PuntEficiencia> p;
    for (double e : {50.0, 80.0, 122.0, 245.0, 344.0, 444.0, 779.0, 964.0, 1112.0, 1408.0, 2000.0}) {
        double s = 0, pot = 1;
        for (double ai : a) {
            s += ai * pot;
            pot *= std::log(e);
        }
        p.push_back({e, std::exp(s), 0.02 * std::exp(s)});
    }
    CorbaEficiencia c;
    std::string error;
    QVERIFY2(c.ajusta(p, int(a.size()) - 1, error), error.c_str());
    for (std::size_t i = 0; i < a.size(); ++i)
        QVERIFY2(std::fabs(c.parametres()[i] - a[i]) < 1e-6 * (1 + std::fabs(a[i])) * std::pow(10.0, double(i) / 2),
                 qPrintable(QString::number(c.parametres()[i], 'g', 15)));
    QVERIFY(c.chi2() < 1e-12);
    QCOMPARE(c.graus(), int(p.size() - a.size()));
    for (const PuntEficiencia& q : p)
        QVERIFY(std::fabs(c.eficiencia(q.energia) / q.eficiencia - 1) < 1e-9);
}

// Degree 1 is a weighted straight line in (ln E, ln eps), whose covariance is known in closed form:
// Var a1 = 1/S_xx, Var a0 = 1/S + xbar^2/S_xx, Cov = -xbar/S_xx, S = sum w, xbar = sum w x / S,
// S_xx = sum w (x - xbar)^2, w = (eps/sigma)^2.
void TstActivitat::covarianciaGrauU_data()
{
    QTest::addColumn<std::vector<double>>("E");
    QTest::addColumn<std::vector<double>>("urel");
    QTest::newRow("dos punts") << std::vector<double>{100, 1000} << std::vector<double>{0.01, 0.03};
    QTest::newRow("cinc punts") << std::vector<double>{60, 122, 344, 779, 1408}
                                << std::vector<double>{0.05, 0.01, 0.02, 0.02, 0.04};
    QTest::newRow("punts a la mateixa energia")
        << std::vector<double>{200, 200, 900, 900} << std::vector<double>{0.02, 0.03, 0.01, 0.05};
}

void TstActivitat::covarianciaGrauU()
{
    QFETCH(std::vector<double>, E);
    QFETCH(std::vector<double>, urel);
    std::vector<PuntEficiencia> p;
    double S = 0, Sx = 0;
    for (std::size_t i = 0; i < E.size(); ++i) {
        const double eps = 0.3 * std::pow(E[i], -0.7) * (1 + 0.01 * double(i % 3));
        p.push_back({E[i], eps, urel[i] * eps});
        const double w = 1 / (urel[i] * urel[i]);
        S += w;
        Sx += w * std::log(E[i]);
    }
    const double xb = Sx / S;
    double Sxx = 0;
    for (std::size_t i = 0; i < E.size(); ++i)
        Sxx += (std::log(E[i]) - xb) * (std::log(E[i]) - xb) / (urel[i] * urel[i]);
    CorbaEficiencia c;
    std::string error;
    QVERIFY2(c.ajusta(p, 1, error), error.c_str());
    QVERIFY(std::fabs(c.covariancia(1, 1) * Sxx - 1) < 1e-9);
    QVERIFY(std::fabs(c.covariancia(0, 0) / (1 / S + xb * xb / Sxx) - 1) < 1e-9);
    QVERIFY(std::fabs(c.covariancia(0, 1) / (-xb / Sxx) - 1) < 1e-9);
    QCOMPARE(c.covariancia(1, 0), c.covariancia(0, 1));
    // sigma of eps at E from the same closed form, and the covariance between two energies.
    for (double e : {80.0, 500.0, 2500.0}) {
        const double x = std::log(e);
        const double v = 1 / S + (x - xb) * (x - xb) / Sxx;
        QVERIFY(std::fabs(c.sigma(e) / (c.eficiencia(e) * std::sqrt(v)) - 1) < 1e-9);
        const double x2 = std::log(700.0);
        const double cv = 1 / S + (x - xb) * (x2 - xb) / Sxx;
        QVERIFY(std::fabs(c.covariancia(e, 700.0) / (c.eficiencia(e) * c.eficiencia(700.0) * cv) - 1) < 1e-9);
    }
}

// eps_i = N_i C / (A I_i t_live) with its independent and common uncertainties.
void TstActivitat::puntsDeFontAMa()
{
    Mesura m;
    m.tempsViu = 1800;
    m.tempsReal = 2000;
    m.inici = 1e9 + 3 * kAny;
    m.referencia = 1e9;
    const double T = 13.522 * kAny, sT = 0.016 * kAny;
    FactorDecaiment f;
    std::string error;
    QVERIFY(::factorDecaiment(m, T, f, error));
    const std::vector<LiniaMesurada> l = {{121.78, 0.2841, 0.0013, 50000, 300}, {1408.01, 0.2085, 0.0008, 6000, 90}};
    PuntsDeFont r;
    QVERIFY2(puntsDeFont(l, 4000, 40, m, T, sT, r, error), error.c_str());
    QCOMPARE(r.punts.size(), std::size_t(2));
    for (std::size_t i = 0; i < 2; ++i) {
        const double eps = l[i].area * f.total / (4000 * l[i].intensitat * 1800);
        QVERIFY(std::fabs(r.punts[i].eficiencia / eps - 1) < 1e-12);
        const double u = std::hypot(l[i].sigmaArea / l[i].area, l[i].sigmaIntensitat / l[i].intensitat);
        QVERIFY(std::fabs(r.punts[i].sigma / (eps * u) - 1) < 1e-12);
    }
    const double uT = std::fabs(f.derivadaLn) * std::log(2.0) / T * sT / T;
    QVERIFY(std::fabs(r.sigmaRelativaComuna / std::hypot(0.01, uT) - 1) < 1e-12);
}

// One group holding every point with common relative sigma s is a shift of ln eps common to all,
// which the constant term takes whole: the same parameters as without it, Var a0 larger by s^2, the
// rest of the covariance and chi2 unchanged.
void TstActivitat::grupUnicComLaConstant()
{
    std::vector<PuntEficiencia> p;
    int k = 0;
    for (double e : {60.0, 122.0, 245.0, 344.0, 779.0, 964.0, 1408.0}) {
        const double eps = eficienciaVertadera(e) * (1 + 0.01 * ((k * 7) % 5 - 2));
        p.push_back({e, eps, (0.01 + 0.003 * (k++ % 3)) * eps});
    }
    CorbaEficiencia sense, amb;
    std::string error;
    const double s = 0.025;
    QVERIFY(sense.ajusta(p, 3, error));
    QVERIFY(amb.ajusta(p, 3, error, std::vector<int>(p.size(), 0), {s}));
    for (int i = 0; i < 4; ++i) {
        QVERIFY(std::fabs(amb.parametres()[i] - sense.parametres()[i]) < 1e-9 * (1 + std::fabs(sense.parametres()[i])));
        for (int j = 0; j < 4; ++j) {
            const double esperat = sense.covariancia(i, j) + (i == 0 && j == 0 ? s * s : 0);
            QVERIFY(std::fabs(amb.covariancia(i, j) - esperat) < 1e-9 * (std::fabs(esperat) + 1e-6));
        }
    }
    QVERIFY(std::fabs(amb.chi2() - sense.chi2()) < 1e-9 * (1 + sense.chi2()));
    // Groups that do not fit the points are refused.
    QVERIFY(!amb.ajusta(p, 3, error, std::vector<int>(p.size() - 1, 0), {s}));
    QVERIFY(!amb.ajusta(p, 3, error, std::vector<int>(p.size(), 1), {s}));
    QVERIFY(!amb.ajusta(p, 3, error, std::vector<int>(p.size(), 0), {std::nan("")}));
    QVERIFY(!error.empty());
}

// A mixed set: the points of two sources, each source's activity known to its own 3 % and 2 %
// (common to that source's points), the points' own noise beside it. Over 2000 draws the fitted
// eps(E) pulls have mean 0 and standard deviation 1, between and beyond the two sources' energies,
// and chi2/ndf has mean 1: the groups' covariance is what the fit assumes.
void TstActivitat::pullsFontsBarrejades()
{
    std::mt19937_64 rng(4242);
    std::normal_distribution<double> z;
    const std::vector<double> e1 = {122, 245, 344, 779, 964, 1112, 1408};
    const std::vector<double> e2 = {88, 662, 1173, 1332, 1836};
    const double s1 = 0.03, s2 = 0.02;
    const std::vector<double> prova = {100, 300, 662, 1200, 1700};
    std::vector<std::vector<double>> pulls(prova.size());
    std::vector<double> chi2;
    for (int k = 0; k < 2000; ++k) {
        std::vector<PuntEficiencia> p;
        std::vector<int> g;
        const double c1 = s1 * z(rng), c2 = s2 * z(rng);
        for (double e : e1) {
            const double t = eficienciaVertadera(e);
            p.push_back({e, t * std::exp(c1 + 0.01 * z(rng)), 0.01 * t});
            g.push_back(0);
        }
        for (double e : e2) {
            const double t = eficienciaVertadera(e);
            p.push_back({e, t * std::exp(c2 + 0.015 * z(rng)), 0.015 * t});
            g.push_back(1);
        }
        for (PuntEficiencia& q : p)
            q.sigma *= q.eficiencia / eficienciaVertadera(q.energia);
        CorbaEficiencia c;
        std::string error;
        QVERIFY2(c.ajusta(p, 3, error, g, {s1, s2}), error.c_str());
        for (std::size_t j = 0; j < prova.size(); ++j)
            pulls[j].push_back((c.eficiencia(prova[j]) - eficienciaVertadera(prova[j])) / c.sigma(prova[j]));
        chi2.push_back(c.chi2() / c.graus());
    }
    for (std::size_t j = 0; j < prova.size(); ++j) {
        const Moments m = moments(pulls[j]);
        QVERIFY2(std::fabs(m.mitja) < 0.1 && std::fabs(m.desviacio - 1) < 0.1,
                 qPrintable(QStringLiteral("E %1: mean %2, sd %3").arg(prova[j]).arg(m.mitja).arg(m.desviacio)));
    }
    QVERIFY(std::fabs(moments(chi2).mitja - 1) < 0.1);
}

// Points drawn from a known curve with Gaussian noise of their stated sigma: (eps_fit - eps_true) /
// sigma_fit over 2000 draws has mean 0 and standard deviation 1 at energies inside the points, for
// each degree that can follow the true curve.
void TstActivitat::pullsEficiencia_data()
{
    QTest::addColumn<int>("grau");
    QTest::addColumn<unsigned>("llavor");
    QTest::newRow("grau 3") << 3 << 11u;
    QTest::newRow("grau 4") << 4 << 12u;
    QTest::newRow("grau 5") << 5 << 13u;
}

void TstActivitat::pullsEficiencia()
{
    QFETCH(int, grau);
    QFETCH(unsigned, llavor);
    std::mt19937_64 rng(llavor);
    std::normal_distribution<double> z;
    const std::vector<double> energies = {60, 100, 160, 250, 400, 600, 900, 1300, 1800, 2500};
    const std::vector<double> prova = {80, 200, 661.7, 1500, 2200};
    std::vector<std::vector<double>> pulls(prova.size());
    std::vector<double> chi2;
    for (int k = 0; k < 2000; ++k) {
        std::vector<PuntEficiencia> p;
        for (std::size_t i = 0; i < energies.size(); ++i) {
            const double u = 0.01 + 0.004 * double(i % 4);
            const double t = eficienciaVertadera(energies[i]);
            p.push_back({energies[i], t * (1 + u * z(rng)), t * u});
        }
        CorbaEficiencia c;
        std::string error;
        QVERIFY2(c.ajusta(p, grau, error), error.c_str());
        for (std::size_t j = 0; j < prova.size(); ++j)
            pulls[j].push_back((c.eficiencia(prova[j]) - eficienciaVertadera(prova[j])) / c.sigma(prova[j]));
        chi2.push_back(c.chi2() / c.graus());
    }
    for (std::size_t j = 0; j < prova.size(); ++j) {
        const Moments m = moments(pulls[j]);
        QVERIFY2(std::fabs(m.mitja) < 0.1 && std::fabs(m.desviacio - 1) < 0.1,
                 qPrintable(QStringLiteral("E %1: mean %2, sd %3").arg(prova[j]).arg(m.mitja).arg(m.desviacio)));
    }
    QVERIFY(std::fabs(moments(chi2).mitja - 1) < 0.1);
}

// End to end on synthetic measurements of known truth: an Eu-152-like source of certified activity
// (the truth drawn about the certificate), its Poisson peak areas, the efficiency made from them and
// fitted; then a sample of two nuclides of several lines each, its Poisson areas and the activities.
// The true emission probabilities and half-lives are drawn about the library's values by their
// uncertainties, as the library's own error would be. Pulls (A - A_true) / sigma_A over 1000
// measurements: mean within 0.1, standard deviation within 1 +- 0.1, for each nuclide.
void TstActivitat::pullsActivitat()
{
    std::mt19937_64 rng(2027);
    std::normal_distribution<double> z;
    struct L {
        double e, i, si;
    };
    const std::vector<L> font = {{121.78, 0.2841, 0.0013},  {244.70, 0.0755, 0.0004}, {344.28, 0.2659, 0.0012},
                                 {411.12, 0.02238, 0.0001}, {778.90, 0.1297, 0.0006}, {964.08, 0.1450, 0.0006},
                                 {1112.08, 0.1341, 0.0006}, {1408.01, 0.2085, 0.0008}};
    struct N {
        std::string nom;
        double A, T, sT;
        std::vector<L> linies;
    };
    const std::vector<N> mostra = {
        {"Cs-134",
         150,
         2.0644 * kAny,
         0.0014 * kAny,
         {{563.25, 0.08342, 0.00015},
          {569.33, 0.15368, 0.00021},
          {604.72, 0.9763, 0.0008},
          {795.86, 0.8547, 0.0009},
          {801.95, 0.08694, 0.00016},
          {1365.19, 0.03019, 0.00008}}},
        {"Ac-228",
         250,
         6.15 * 3600,
         0.03 * 3600,
         {{338.32, 0.114, 0.004}, {911.20, 0.262, 0.008}, {968.97, 0.159, 0.005}, {1588.19, 0.0306, 0.0012}}},
    };
    const double Afont = 3000, uAfont = 0.015, Tfont = 13.522 * kAny, sTfont = 0.016 * kAny;
    Mesura mf;
    mf.tempsViu = 3400;
    mf.tempsReal = 3600;
    mf.referencia = 1.0e9;
    mf.inici = mf.referencia + 2.5 * kAny;
    Mesura ms;
    ms.tempsViu = 20000;
    ms.tempsReal = 21000;
    ms.inici = 1.2e9;
    ms.referencia = ms.inici - 5 * 3600;

    std::vector<std::vector<double>> pulls(mostra.size());
    const auto comptes = [&](double mitja) { return double(std::poisson_distribution<long>(mitja)(rng)); };
    for (int k = 0; k < 1000; ++k) {
        // The source.
        const double Aver = Afont * (1 + uAfont * z(rng));
        const double Tver = Tfont + sTfont * z(rng);
        FactorDecaiment ff;
        std::string error;
        QVERIFY(::factorDecaiment(mf, Tver, ff, error));
        std::vector<LiniaMesurada> lf;
        for (const L& l : font) {
            const double iver = l.i + l.si * z(rng);
            const double n = comptes(Aver * iver * eficienciaVertadera(l.e) * mf.tempsViu / ff.total);
            lf.push_back({l.e, l.i, l.si, n, std::sqrt(n)});
        }
        PuntsDeFont pf;
        QVERIFY2(puntsDeFont(lf, Afont, Afont * uAfont, mf, Tfont, sTfont, pf, error), error.c_str());
        CorbaEficiencia c;
        QVERIFY2(c.ajusta(pf.punts, 3, error, pf.sigmaRelativaComuna), error.c_str());
        // The sample.
        for (std::size_t j = 0; j < mostra.size(); ++j) {
            const N& nu = mostra[j];
            const double tver = nu.T + nu.sT * z(rng);
            FactorDecaiment fs;
            QVERIFY(::factorDecaiment(ms, tver, fs, error));
            std::vector<LiniaMesurada> ls;
            for (const L& l : nu.linies) {
                const double iver = l.i + l.si * z(rng);
                const double n = comptes(nu.A * iver * eficienciaVertadera(l.e) * ms.tempsViu / fs.total);
                ls.push_back({l.e, l.i, l.si, n, std::sqrt(n)});
            }
            ActivitatNuclid r;
            QVERIFY2(calculaActivitat(nu.nom, ls, c, ms, nu.T, nu.sT, r, error), error.c_str());
            pulls[j].push_back((r.activitat - nu.A) / r.sigma);
        }
    }
    for (std::size_t j = 0; j < mostra.size(); ++j) {
        const Moments m = moments(pulls[j]);
        QVERIFY2(std::fabs(m.mitja) < 0.1 && std::fabs(m.desviacio - 1) < 0.1,
                 qPrintable(QStringLiteral("%1: mean %2, sd %3")
                                .arg(QString::fromStdString(mostra[j].nom))
                                .arg(m.mitja)
                                .arg(m.desviacio)));
    }
}

// Currie's detection limit means what it says: a line whose activity is the MDA found on the blank is
// detected (net window counts above L_C) in 95 % of spectra, and the blank itself in 5 %, over 4000
// Poisson spectra of a sloping continuum each, for peaks of several widths and continua.
void TstActivitat::mdaDetectadaEl95()
{
    struct Cas {
        double centre, fwhm, fons0, pendent;
    };
    const Cas casos[] = {{1000.3, 3.7, 120, -0.02}, {600.8, 6.2, 40, 0.01}, {1500.0, 2.4, 400, -0.1}};
    std::mt19937_64 rng(95);
    for (const Cas& cas : casos) {
        std::vector<double> blanc(2048);
        for (int i = 0; i < 2048; ++i)
            blanc[i] = cas.fons0 + cas.pendent * (i - cas.centre);
        FonsFinestra fb;
        std::string error;
        QVERIFY2(fonsFinestra(blanc, cas.centre, cas.fwhm, fb, error), error.c_str());
        const double eps = 0.02, ig = 0.85, t = 1000, w = 1 / (eps * ig * t * fb.fraccio);
        LimitDeteccio lim;
        QVERIFY(limitDeteccio(fb.fons, fb.varianciaFons, w, 0, lim, error));
        // The peak whose activity is the MDA: L_D / f counts in all.
        const double area = lim.mdaCurrie * eps * ig * t;
        const double s = cas.fwhm / (2 * std::sqrt(2 * std::log(2.0)));
        const auto phi = [&](double x) { return 0.5 * std::erfc(-(x - cas.centre) / (s * std::sqrt(2.0))); };
        int detectats = 0, falsos = 0;
        const int n = 4000;
        std::vector<double> amb(2048), sense(2048);
        for (int k = 0; k < n; ++k) {
            for (int i = fb.primer - 40; i <= fb.darrer + 40; ++i) {
                const double pic = area * (phi(i + 0.5) - phi(i - 0.5));
                amb[i] = double(std::poisson_distribution<long>(blanc[i] + pic)(rng));
                sense[i] = double(std::poisson_distribution<long>(blanc[i])(rng));
            }
            FonsFinestra fa, fs;
            QVERIFY(fonsFinestra(amb, cas.centre, cas.fwhm, fa, error));
            QVERIFY(fonsFinestra(sense, cas.centre, cas.fwhm, fs, error));
            detectats += detectat(fa.bruta - fa.fons, fa.fons, fa.varianciaFons);
            falsos += detectat(fs.bruta - fs.fons, fs.fons, fs.varianciaFons);
        }
        const double p = double(detectats) / n, q = double(falsos) / n;
        QVERIFY2(std::fabs(p - 0.95) < 0.03, qPrintable(QStringLiteral("detected %1").arg(p)));
        QVERIFY2(std::fabs(q - 0.05) < 0.02, qPrintable(QStringLiteral("false %1").arg(q)));
        // ISO 11929 beside it: with no uncertainty of w its decision threshold and limit are Currie's
        // to the rounding of Currie's constants (2.33 = 1.645 sqrt 2, 4.65 = 2 x 2.326).
        QVERIFY(std::fabs(lim.llindarIso / lim.lcCurrie - 1) < 0.003);
        QVERIFY(std::fabs(lim.limitIsoBq / lim.mdaCurrie - 1) < 0.01);
    }
    // A paired blank (varB = B): Currie's formulas as they stand; 10 counts of B, w = 0.5 Bq a count.
    for (double b : {0.0, 10.0, 400.0}) {
        LimitDeteccio lim;
        std::string error;
        QVERIFY(limitDeteccio(b, b, 0.5, 0, lim, error));
        QVERIFY(std::fabs(lim.lcCurrie - 2.33 * std::sqrt(b)) < 1e-12);
        QVERIFY(std::fabs(lim.ldCurrie - (2.71 + 4.65 * std::sqrt(b))) < 1e-12);
        QVERIFY(std::fabs(lim.mdaCurrie - 0.5 * lim.ldCurrie) < 1e-12);
        // ISO 11929 with a 20 % uncertainty of w: a# = (2 a* + k^2 w) / (1 - k^2 0.04); beyond k u = 1 none.
        QVERIFY(limitDeteccio(b, b, 0.5, 0.2, lim, error));
        const double k = 1.6448536269514722, ystar = k * std::sqrt(2 * b);
        QVERIFY(lim.teLimitIso);
        QVERIFY(std::fabs(lim.limitIsoBq - (2 * 0.5 * ystar + k * k * 0.5) / (1 - k * k * 0.04)) < 1e-9);
        QVERIFY(limitDeteccio(b, b, 0.5, 0.7, lim, error));
        QVERIFY(!lim.teLimitIso);
    }
}

namespace {

// hpge_eu152.csv: counts per channel, from the tests' data folder.
std::vector<double> llegeixEu152()
{
    std::vector<double> c;
    QFile f(QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/hpge_eu152.csv"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return c;
    f.readLine();
    while (!f.atEnd()) {
        const QList<QByteArray> p = f.readLine().trimmed().split(',');
        if (p.size() == 2)
            c.push_back(p[1].toDouble());
    }
    return c;
}

} // namespace

// The real Eu-152 spectrum (65 s live, 70 s real): efficiency points made from its own lines with a
// given activity, fitted, then the activity of each line from that curve. The lines agree with the
// given activity within their uncertainties: chi2/ndf <= 2, and so does the mean.
void TstActivitat::eu152ContraSiMateix()
{
    const std::vector<double> c = llegeixEu152();
    QCOMPARE(c.size(), std::size_t(2048));
    const BibliotecaGamma bib = bibliotecaDelFitxer();
    double T = 0, sT = 0;
    QVERIFY(semiperiode(bib, "Eu-152", T, sT));
    Mesura m;
    m.tempsViu = 65;
    m.tempsReal = 70;
    m.inici = 1600257648; // 2020-09-16 12:00:48
    m.referencia = m.inici;
    // The file's calibration, per channel of the 8192 it was summed from by four.
    const auto canal = [](double e) {
        // E = 16.228 + 0.365531 x - 4.82e-8 x^2, solved for x, then to the summed channel.
        const double a = -4.82e-8, b = 0.365531, k = 16.228 - e;
        const double x = (-b + std::sqrt(b * b - 4 * a * k)) / (2 * a);
        return (x - 1.5) / 4;
    };
    std::vector<LiniaMesurada> linies;
    for (const LiniaGamma& l : bib.linies()) {
        // 1085.84 keV is left out: 1089.74 keV lies 2.7 channels from it, inside its window.
        if (l.nuclid != "Eu-152" || l.energia < 100 || l.intensitat < 5 || std::fabs(l.energia - 1085.837) < 0.01)
            continue;
        // Net area over 9 channels about the highest channel near the line (the FWHM is about 2),
        // the continuum a straight line through 3 channels on each side.
        int r = int(std::lround(canal(l.energia)));
        for (int k = r - 2; k <= r + 2; ++k)
            if (c[k] > c[r])
                r = k;
        double bruta = 0, bandes = 0;
        for (int k = r - 4; k <= r + 4; ++k)
            bruta += c[k];
        for (int k = 5; k <= 7; ++k)
            bandes += c[r - k] + c[r + k];
        const double fons = bandes * 9 / 6;
        const double n = bruta - fons;
        QVERIFY2(n > 0, qPrintable(QString::number(l.energia)));
        linies.push_back(
            {l.energia, l.intensitat / 100, l.sigmaIntensitat / 100, n, std::sqrt(bruta + bandes * 81 / 36)});
    }
    QVERIFY(linies.size() >= 7);
    const double A = 5000;
    PuntsDeFont pf;
    std::string error;
    QVERIFY2(puntsDeFont(linies, A, 50, m, T, sT, pf, error), error.c_str());
    CorbaEficiencia corba;
    QVERIFY2(corba.ajusta(pf.punts, 3, error, pf.sigmaRelativaComuna), error.c_str());
    ActivitatNuclid r;
    QVERIFY2(calculaActivitat("Eu-152", linies, corba, m, T, sT, r, error), error.c_str());
    double chi2 = 0;
    for (const ActivitatLinia& l : r.linies)
        chi2 += (l.activitat - A) * (l.activitat - A) / (l.sigma * l.sigma);
    const double perGrau = chi2 / double(r.linies.size());
    QVERIFY2(perGrau <= 2, qPrintable(QString::number(perGrau)));
    QVERIFY2(std::fabs(r.activitat - A) <= 2 * r.sigma, qPrintable(QString::number(r.activitat)));
    QVERIFY(r.chi2 / r.graus <= 2);
}

void TstActivitat::llegeixPunts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("punts");
    QTest::addColumn<double>("e2");
    QTest::newRow("blancs i capçalera") << "E eps sigma\n122 0.05 0.001\n344.3 0.031 0.0006\n" << 2 << 344.3;
    QTest::newRow("tabuladors, coma decimal") << "# punts\n122\t0,05\t0,001\r\n344,3\t0,031\t0,0006\r\n" << 2 << 344.3;
    QTest::newRow("comes com a separador") << "122,0.05,0.001\n\n779,0.012,0.0002\n" << 2 << 779.0;
    QTest::newRow("punt i coma") << "122;0.05;0.001\n1408;0.006;1e-4\n" << 2 << 1408.0;
    QTest::newRow("una línia dolenta") << "122 0.05 0.001\n344 x 0.1\n" << -1 << 0.0;
    QTest::newRow("dos números") << "122 0.05 0.001\n344 0.03\n" << -1 << 0.0;
    QTest::newRow("res") << "# res\n\n" << -1 << 0.0;
}

void TstActivitat::llegeixPunts()
{
    QFETCH(QString, text);
    QFETCH(int, punts);
    QFETCH(double, e2);
    std::vector<PuntEficiencia> p;
    std::string error;
    const bool ok = CorbaEficiencia::llegeixPunts(text.toStdString(), p, error);
    if (punts < 0) {
        QVERIFY(!ok);
        QVERIFY(!error.empty());
        QVERIFY(p.empty());
        return;
    }
    QVERIFY2(ok, error.c_str());
    QCOMPARE(int(p.size()), punts);
    QCOMPARE(p[1].energia, e2);
}

void TstActivitat::semiperiodes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("segons");
    QTest::newRow("anys") << "5.2711 a" << 5.2711 * 365.2422 * 86400;
    QTest::newRow("exponent") << "1.2522E9 a" << 1.2522e9 * 365.2422 * 86400;
    QTest::newRow("dies") << "8.0233 d" << 8.0233 * 86400;
    QTest::newRow("hores") << "6.15 h" << 6.15 * 3600;
    QTest::newRow("minuts") << "19.8 min" << 19.8 * 60;
    QTest::newRow("segons") << "30.1 s" << 30.1;
    QTest::newRow("sense unitat") << "5.27" << -1.0;
    QTest::newRow("unitat desconeguda") << "5.27 y" << -1.0;
    QTest::newRow("zero") << "0 a" << -1.0;
    QTest::newRow("buit") << "" << -1.0;
    QTest::newRow("negatiu") << "-3 d" << -1.0;
}

void TstActivitat::semiperiodes()
{
    QFETCH(QString, text);
    QFETCH(double, segons);
    double s = 0;
    const bool ok = semiperiodeEnSegons(text.toStdString(), s);
    QCOMPARE(ok, segons > 0);
    if (ok)
        QVERIFY(std::fabs(s / segons - 1) < 1e-15);
}

void TstActivitat::bibliotecaSetCamps_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("linies");
    QTest::addColumn<double>("sigmaI");
    QTest::addColumn<double>("sigmaT");
    QTest::newRow("set camps") << "Co-60 ; 1173.228 ; 99.85 ; 0.03 ; 5.2711 a ; 0.0008 ; DDEP\n" << 1 << 0.03 << 0.0008;
    QTest::newRow("sense incertesa") << "Ru-103 ; 497.085 ; 91.0 ; - ; 39.247 d ; - ; ENSDF\n" << 1 << -1.0 << -1.0;
    QTest::newRow("cinc camps, com abans") << "K-40 ; 1460.820 ; 10.66 ; 1.248E9 a ; ENSDF\n" << 1 << -1.0 << -1.0;
    QTest::newRow("sense valor") << "Pb X-K ; 72.804 ; - ; - ; - ; - ; NIST\n" << 1 << -1.0 << -1.0;
    QTest::newRow("incertesa sense valor") << "X ; 72.8 ; - ; 0.1 ; - ; - ; NIST\n" << 0 << 0.0 << 0.0;
    QTest::newRow("incertesa negativa") << "X ; 72.8 ; 5 ; -0.1 ; 1 a ; 0.1 ; DDEP\n" << 0 << 0.0 << 0.0;
    QTest::newRow("incertesa no numèrica") << "X ; 72.8 ; 5 ; 0.1 ; 1 a ; abc ; DDEP\n" << 0 << 0.0 << 0.0;
}

void TstActivitat::bibliotecaSetCamps()
{
    QFETCH(QString, text);
    QFETCH(int, linies);
    QFETCH(double, sigmaI);
    QFETCH(double, sigmaT);
    const std::string t = text.toStdString();
    const BibliotecaGamma b = BibliotecaGamma::llegeix(t);
    QCOMPARE(int(b.linies().size()), linies);
    QCOMPARE(int(b.liniesRebutjades()), 1 - linies);
    if (linies == 1) {
        QCOMPARE(b.linies()[0].sigmaIntensitat, sigmaI);
        QCOMPARE(b.linies()[0].sigmaSemiperiode, sigmaT);
    }
}

// The shipped library: every line of every nuclide but Ru-103 carries the uncertainty of its intensity
// and half-life, below 10 % of the value; a nuclide's lines share one half-life; the corrections of
// the Eu-152 doublet and of Ac-228 are there.
void TstActivitat::bibliotecaIncerteses()
{
    const BibliotecaGamma b = bibliotecaDelFitxer();
    QVERIFY(b.linies().size() > 200);
    QCOMPARE(b.liniesRebutjades(), std::size_t(0));
    std::map<std::string, std::string> semi;
    for (const LiniaGamma& l : b.linies()) {
        if (!l.teIntensitat())
            continue;
        const QByteArray nom = QByteArray::fromStdString(l.nuclid + " " + std::to_string(l.energia));
        if (l.nuclid == "Ru-103") {
            QCOMPARE(l.font, std::string("ENSDF"));
            continue;
        }
        QCOMPARE(l.font, std::string("DDEP"));
        QVERIFY2(l.sigmaIntensitat > 0 && l.sigmaIntensitat < 0.1 * l.intensitat, nom.constData());
        double t = 0, s = 0;
        QVERIFY2(l.semiperiodeSegons(t, s), nom.constData());
        QVERIFY2(s > 0 && s < 0.1 * t, nom.constData());
        const auto [it, nou] = semi.emplace(l.nuclid, l.semiperiode);
        QVERIFY2(nou || it->second == l.semiperiode, nom.constData());
    }
    const auto troba = [&](const std::string& n, double e) -> const LiniaGamma* {
        for (const LiniaGamma& l : b.linies())
            if (l.nuclid == n && std::fabs(l.energia - e) < 1e-6)
                return &l;
        return nullptr;
    };
    const LiniaGamma* d = troba("Eu-152", 443.965);
    QVERIFY(d);
    QCOMPARE(d->intensitat, 3.120);
    QVERIFY(!troba("Eu-152", 443.9606));
    const LiniaGamma* a = troba("Ac-228", 755.313);
    QVERIFY(a);
    QCOMPARE(a->intensitat, 1.03);
    QCOMPARE(troba("Ac-228", 835.710)->intensitat, 1.70);
    QCOMPARE(troba("Ac-228", 1588.19)->intensitat, 3.06);
}

// Bad input: refused with a message, never a crash (the sanitizer build runs this too).
void TstActivitat::entradaDolenta_data()
{
    QTest::addColumn<int>("cas");
    const char* noms[] = {"temps viu zero",
                          "temps viu negatiu",
                          "temps viu NaN",
                          "temps viu més que el real",
                          "temps real zero",
                          "data de referència a mil períodes",
                          "un punt",
                          "punts a una energia",
                          "eficiència zero",
                          "eficiència negativa",
                          "sigma zero",
                          "grau 0",
                          "grau 6",
                          "semiperíode desconegut",
                          "semiperíode NaN",
                          "cap línia",
                          "àrea negativa",
                          "intensitat zero",
                          "massa i volum",
                          "activitat certificada zero",
                          "finestra fora",
                          "FWHM zero",
                          "corba no ajustada",
                          "fons negatiu",
                          "covariància asimètrica"};
    for (int i = 0; i < int(std::size(noms)); ++i)
        QTest::newRow(noms[i]) << i;
}

void TstActivitat::entradaDolenta()
{
    QFETCH(int, cas);
    Mesura m;
    m.tempsViu = 100;
    m.tempsReal = 110;
    m.inici = 2e9;
    m.referencia = 1.9e9;
    std::vector<PuntEficiencia> p = {{122, 0.05, 0.001}, {344, 0.03, 0.0006}, {1408, 0.008, 0.0002}};
    std::vector<LiniaMesurada> l = {{661.66, 0.85, 0.002, 1000, 40}};
    double T = 30 * kAny;
    int grau = 1;
    CorbaEficiencia c;
    std::string error;
    QVERIFY(c.ajusta(p, 1, error));
    bool ok = true;
    switch (cas) {
    case 0:
        m.tempsViu = 0;
        break;
    case 1:
        m.tempsViu = -5;
        break;
    case 2:
        m.tempsViu = std::nan("");
        break;
    case 3:
        m.tempsViu = 200;
        break;
    case 4:
        m.tempsReal = 0;
        break;
    case 5:
        T = 1e3;
        m.referencia = m.inici - 1e6;
        break;
    case 6:
        p.resize(1);
        break;
    case 7:
        for (auto& q : p)
            q.energia = 500;
        break;
    case 8:
        p[1].eficiencia = 0;
        break;
    case 9:
        p[2].eficiencia = -0.01;
        break;
    case 10:
        p[0].sigma = 0;
        break;
    case 11:
        grau = 0;
        break;
    case 12:
        grau = 6;
        break;
    case 13:
        T = 0;
        break;
    case 14:
        T = std::nan("");
        break;
    case 15:
        l.clear();
        break;
    case 16:
        l[0].area = -3;
        break;
    case 17:
        l[0].intensitat = 0;
        break;
    case 18:
        m.massa = 1;
        m.volum = 1;
        break;
    case 19: {
        PuntsDeFont pf;
        ok = puntsDeFont(l, 0, 1, m, T, 0, pf, error);
        QVERIFY(!ok);
        QVERIFY(!error.empty());
        return;
    }
    case 20:
    case 21: {
        FonsFinestra f;
        ok = fonsFinestra(std::vector<double>(100, 5.0), cas == 20 ? 98.0 : 50.0, cas == 20 ? 4.0 : 0.0, f, error);
        QVERIFY(!ok);
        QVERIFY(!error.empty());
        return;
    }
    case 22:
        c = CorbaEficiencia();
        break;
    case 23: {
        LimitDeteccio lim;
        QVERIFY(!limitDeteccio(-1, 0, 1, 0, lim, error));
        QVERIFY(!error.empty());
        return;
    }
    case 24: {
        CorbaEficiencia d;
        QVERIFY(!d.fixa({1, 2}, {1, 0.5, 0.4, 1}, error));
        QVERIFY(!d.valida());
        QVERIFY(!error.empty());
        return;
    }
    }
    error.clear();
    CorbaEficiencia d;
    const bool fitOk = d.ajusta(p, grau, error);
    if (cas >= 6 && cas <= 12) {
        QVERIFY(!fitOk);
        QVERIFY(!d.valida());
        QVERIFY(!error.empty());
        return;
    }
    QVERIFY2(fitOk, error.c_str());
    ActivitatNuclid r;
    ok = calculaActivitat("X", l, c, m, T, 0, r, error);
    QVERIFY(!ok);
    QVERIFY(!error.empty());
}

QTEST_GUILESS_MAIN(TstActivitat)
#include "tst_activitat.moc"
