// The whole-spectrum analysis of the engine: peak search on synthetic spectra of known truth (many
// seeds, checked against the spread the uncertainties imply), on the five real spectra of tests/data
// against the lines their SOURCES.md lists, nuclide ranking, the weighted calibration line against a
// hand computation, FWHM(E), calibration from nothing, and bad input.

#include "AjustCerca.h"
#include "AnalisiEspectre.h"
#include "CalibratPics.h"
#include "CercaPics.h"
#include "Magatzem.h"

#include <QFile>
#include <QtTest>

#include <cmath>
#include <limits>
#include <random>
#include <set>

namespace {

std::vector<double> csv(const QString& nom)
{
    QFile f(QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/") + nom);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    f.readLine();
    std::vector<double> y;
    while (!f.atEnd()) {
        const QList<QByteArray> camps = f.readLine().trimmed().split(',');
        if (camps.size() >= 2)
            y.push_back(camps[1].toDouble());
    }
    return y;
}

const BibliotecaGamma& biblioteca()
{
    static const BibliotecaGamma b = [] {
        QFile f(QStringLiteral(ZENTAVO_LINIES_GAMMA));
        if (!f.open(QIODevice::ReadOnly))
            return BibliotecaGamma{};
        const QByteArray t = f.readAll();
        return BibliotecaGamma::llegeix(std::string_view(t.constData(), std::size_t(t.size())));
    }();
    return b;
}

struct PicVer {
    double canal, fwhm, area;
};

// Counts of a spectrum: background a + b x plus Gaussian peaks integrated over each channel, then
// Poisson noise from the seed (no noise when seed < 0).
std::vector<double> sintetic(int n, double a, double b, const std::vector<PicVer>& pics, int llavor)
{
    std::vector<double> mitjana(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        double v = a + b * j;
        for (const PicVer& p : pics) {
            const double s = p.fwhm / (2 * std::sqrt(2 * std::log(2.0)));
            v += p.area * 0.5 *
                 (std::erf((j + 0.5 - p.canal) / (s * std::sqrt(2.0))) -
                  std::erf((j - 0.5 - p.canal) / (s * std::sqrt(2.0))));
        }
        mitjana[std::size_t(j)] = std::max(v, 0.0);
    }
    if (llavor < 0)
        return mitjana;
    std::mt19937 g(static_cast<std::uint32_t>(llavor));
    std::vector<double> y(mitjana.size());
    for (std::size_t j = 0; j < y.size(); ++j)
        y[j] = mitjana[j] > 0 ? double(std::poisson_distribution<long>(mitjana[j])(g)) : 0.0;
    return y;
}

const PicTrobat* mesProper(const ResultatCerca& r, double canal)
{
    const PicTrobat* m = nullptr;
    for (const PicTrobat& p : r.pics)
        if (!m || std::abs(p.canal - canal) < std::abs(m->canal - canal))
            m = &p;
    return m;
}

// The lines SOURCES.md lists for each real spectrum, as channels of its CSV ("±1–2").
struct Real {
    const char* fitxer;
    double M, N; // its calibration, straightened over the summed channels (0: none)
    std::vector<double> canals;
};

const std::vector<Real>& reals()
{
    static const std::vector<Real> r = {
        {"hpge_eu152.csv", 1.462124, 16.776, {72, 155, 223, 270, 291, 521, 582, 648, 732, 749, 951, 986}},
        {"hpge_background.csv", 1.462124, 16.776, {39, 51, 152, 228, 338, 386, 404, 611, 755, 988, 1196, 1778}},
        {"hpge_kelp_k40.csv", 1.513776, 0.567666, {157, 231, 337, 403, 965, 1165, 1727}},
        // Its peaks (the hump at 56 is a continuum's shape, not a line); the calibration is the one
        // SOURCES.md infers from ch 303 = 356 keV and ch 546 = 661.7 keV.
        {"csi_d3s_ba133_cs137.csv", 0, 0, {252, 303, 546}},
        {"nai_digibase.csv", 0, 0, {71, 107, 145, 185, 210, 228, 274, 328, 400}},
    };
    return r;
}

} // namespace

class TstCercaPics : public QObject {
    Q_OBJECT

private slots:
    void picsSintetics_data();
    void picsSintetics();
    void estadisticaDelsPics_data();
    void estadisticaDelsPics();
    void fonsSolSenseFalsos();
    void ampladaDelCalibrat();
    void picsEncavalcatsAgrupats();
    void espectresReals_data();
    void espectresReals();
    void nuclidsPerOrdre_data();
    void nuclidsPerOrdre();
    void bi214NoRu103();
    void rectaPonderadaAMa_data();
    void rectaPonderadaAMa();
    void rectaRefusada_data();
    void rectaRefusada();
    void fwhmExacta_data();
    void fwhmExacta();
    void calibratAutomatic_data();
    void calibratAutomatic();
    void entradaDolenta_data();
    void entradaDolenta();
    void nomesElsPuntsCarregats();
};

// Peaks of widths from an undersampled HPGe to a scintillator, each found where it is, its width
// estimated from the spectrum itself within 15 %.
void TstCercaPics::picsSintetics_data()
{
    QTest::addColumn<double>("fwhm");
    QTest::addColumn<double>("fons");
    QTest::addColumn<double>("area");
    QTest::newRow("HPGe, 1.3 canals") << 1.3 << 20.0 << 3000.0;
    QTest::newRow("2 canals") << 2.0 << 50.0 << 4000.0;
    QTest::newRow("NaI, 9 canals") << 9.0 << 200.0 << 20000.0;
    QTest::newRow("CsI, 22 canals") << 22.0 << 100.0 << 30000.0;
}

void TstCercaPics::picsSintetics()
{
    QFETCH(double, fwhm);
    QFETCH(double, fons);
    QFETCH(double, area);
    const int n = 2050;
    std::vector<PicVer> veritat;
    for (double c = 150; c < n - 150; c += std::max(120.0, 8 * fwhm))
        veritat.push_back({c + 0.3, fwhm, area});
    const std::vector<double> y = sintetic(n, fons, -fons / (2 * n), veritat, 7);
    const ResultatCerca r = cercaPics(y, OpcionsCerca{});
    QVERIFY(r.avis.empty());
    QVERIFY(!r.ampladaDeCalibrat);
    QVERIFY(r.ampladesMesurades >= 3);
    for (const PicVer& v : veritat) {
        const PicTrobat* p = mesProper(r, v.canal);
        QVERIFY(p);
        QVERIFY2(std::abs(p->canal - v.canal) < 4 * p->sigmaCanal + 0.05,
                 qPrintable(QStringLiteral("%1 ± %2").arg(p->canal).arg(p->sigmaCanal)));
        QVERIFY2(std::abs(r.fwhmCanal(v.canal) / fwhm - 1) < 0.15, qPrintable(QString::number(r.fwhmCanal(v.canal))));
    }
    // Anything else is noise: weak (5 sigma is 3e-7 a channel).
    for (const PicTrobat& p : r.pics) {
        bool ver = false;
        for (const PicVer& v : veritat)
            ver = ver || std::abs(p.canal - v.canal) < fwhm;
        QVERIFY2(ver || p.significancia < 5, qPrintable(QString::number(p.canal)));
    }
}

// Over many seeds, the centroid and area of one peak scatter as their sigmas say: the pulls
// (found - true) / sigma have mean near 0 and spread near 1, and a 3-sigma peak is found most times.
void TstCercaPics::estadisticaDelsPics_data()
{
    QTest::addColumn<double>("fwhm");
    QTest::addColumn<double>("area");
    QTest::addColumn<double>("fons");
    QTest::newRow("estret i fort") << 2.0 << 2000.0 << 30.0;
    QTest::newRow("ample") << 8.0 << 5000.0 << 100.0;
    QTest::newRow("feble") << 3.0 << 400.0 << 20.0;
}

void TstCercaPics::estadisticaDelsPics()
{
    QFETCH(double, fwhm);
    QFETCH(double, area);
    QFETCH(double, fons);
    // The width given, so only the counting noise is tested.
    OpcionsCerca o;
    o.fwhmEnergia = {fwhm * fwhm, 0, 0, true};
    o.M = 1;
    o.N = 0;
    const int casos = 300;
    std::vector<double> pc, pa;
    for (int k = 0; k < casos; ++k) {
        const double c0 = 200 + 0.37 * k / casos;
        const std::vector<double> y = sintetic(400, fons, 0, {{c0, fwhm, area}}, 1000 + k);
        const ResultatCerca r = cercaPics(y, o);
        const PicTrobat* p = mesProper(r, c0);
        if (!p || std::abs(p->canal - c0) > fwhm)
            continue;
        pc.push_back((p->canal - c0) / p->sigmaCanal);
        pa.push_back((p->area - area) / p->sigmaArea);
    }
    QVERIFY2(pc.size() >= std::size_t(0.95 * casos), qPrintable(QString::number(pc.size())));
    auto mitjanaIDesviacio = [](const std::vector<double>& v, double& m, double& s) {
        m = 0;
        for (double x : v)
            m += x;
        m /= double(v.size());
        s = 0;
        for (double x : v)
            s += (x - m) * (x - m);
        s = std::sqrt(s / double(v.size() - 1));
    };
    double m, s;
    mitjanaIDesviacio(pa, m, s);
    // The mean of 300 pulls has a spread of 1/sqrt(300) = 0.06.
    QVERIFY2(std::abs(m) < 0.25 && s > 0.8 && s < 1.25, qPrintable(QStringLiteral("area %1 %2").arg(m).arg(s)));
    mitjanaIDesviacio(pc, m, s);
    QVERIFY2(std::abs(m) < 0.25 && s > 0.6 && s < 1.6, qPrintable(QStringLiteral("centre %1 %2").arg(m).arg(s)));
}

// Rice's count of up-crossings of level u by a smooth Gaussian process over n steps, from the filter's
// lag-one autocorrelation: n sqrt(2 (1 - rho)) / (2 pi) exp(-u^2 / 2). The filter is built here as the
// search describes it: a Gaussian of the FWHM integrated over each channel, less its mean, over
// +-ceil(1.5 FWHM) channels.
double rice(double fwhm, int n, double u)
{
    const double s = fwhm / (2 * std::sqrt(2 * std::log(2.0))), a = 1 / (s * std::sqrt(2.0));
    const int m = std::max(2, int(std::ceil(1.5 * fwhm)));
    std::vector<double> k;
    for (int j = -m; j <= m; ++j)
        k.push_back(0.5 * (std::erf((j + 0.5) * a) - std::erf((j - 0.5) * a)));
    double mitjana = 0;
    for (double v : k)
        mitjana += v / double(k.size());
    double r0 = 0, r1 = 0;
    for (std::size_t j = 0; j < k.size(); ++j) {
        r0 += (k[j] - mitjana) * (k[j] - mitjana);
        if (j + 1 < k.size())
            r1 += (k[j] - mitjana) * (k[j + 1] - mitjana);
    }
    return n * std::sqrt(2 * (1 - r1 / r0)) / (2 * M_PI) * std::exp(-u * u / 2);
}

// Pure background, flat or sloping, many seeds: the false peaks stay within what a Gaussian noise
// filtered at the model's width and at seven tenths of it (the two the search tries) would give by
// Rice's count, and fall with the threshold as the Gaussian tail does.
void TstCercaPics::fonsSolSenseFalsos()
{
    const double fwhm = 3;
    int falsos3 = 0, falsos4 = 0;
    const int casos = 100;
    for (int k = 0; k < casos; ++k) {
        OpcionsCerca o;
        o.fwhmEnergia = {fwhm * fwhm, 0, 0, true};
        o.M = 1;
        const std::vector<double> y = sintetic(2050, 100 + k, (k % 2 ? -0.02 : 0.0), {}, 50 + k);
        falsos3 += int(cercaPics(y, o).pics.size());
        o.llindar = 4;
        falsos4 += int(cercaPics(y, o).pics.size());
    }
    const double fins3 = casos * (rice(fwhm, 2050, 3) + rice(0.7 * fwhm, 2050, 3));
    const double fins4 = casos * (rice(fwhm, 2050, 4) + rice(0.7 * fwhm, 2050, 4));
    QVERIFY2(falsos3 <= fins3 && falsos3 >= 0.2 * casos * rice(fwhm, 2050, 3),
             qPrintable(QStringLiteral("%1, Rice %2").arg(falsos3).arg(fins3)));
    // Poisson spread of so few: three sigmas of the expected count above it.
    QVERIFY2(falsos4 <= fins4 + 3 * std::sqrt(fins4) + 1,
             qPrintable(QStringLiteral("%1, Rice %2").arg(falsos4).arg(fins4)));
}

// With a FWHM calibration the search takes its width from it through the energy calibration.
void TstCercaPics::ampladaDelCalibrat()
{
    OpcionsCerca o;
    // FWHM(E) = sqrt(1 + 0.002 E) keV with E = 0.5 x + 10: at channel 980 (500 keV), sqrt(2) keV = 2.83 channels.
    o.fwhmEnergia = {1, 0.002, 0, true};
    o.M = 0.5;
    o.N = 10;
    const ResultatCerca r = cercaPics(sintetic(2050, 10, 0, {{980, 2.83, 2000}}, 3), o);
    QVERIFY(r.ampladaDeCalibrat);
    QVERIFY(std::abs(r.fwhmCanal(980) - std::sqrt(2.0) / 0.5) < 1e-9);
    QCOMPARE(r.ampladesMesurades, 0);
    QVERIFY(mesProper(r, 980) && std::abs(mesProper(r, 980)->canal - 980) < 0.3);
}

// Two peaks 1.6 FWHM apart are both found and fall into one group whose region holds both.
void TstCercaPics::picsEncavalcatsAgrupats()
{
    OpcionsCerca o;
    o.fwhmEnergia = {16, 0, 0, true};
    o.M = 1;
    const ResultatCerca r = cercaPics(sintetic(600, 20, 0, {{300, 4, 5000}, {306.4, 4, 3000}}, -1), o);
    QCOMPARE(r.pics.size(), std::size_t(2));
    QCOMPARE(r.pics[0].grup, r.pics[1].grup);
    const GrupPics& g = r.grups[std::size_t(r.pics[0].grup)];
    QVERIFY(g.primer < 300 - 4 && g.darrer > 306 + 4);
    QCOMPARE(g.pics, (std::vector<int>{0, 1}));
}

void TstCercaPics::espectresReals_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<bool>("ajust");
    for (int i = 0; i < int(reals().size()); ++i) {
        QTest::newRow(reals()[std::size_t(i)].fitxer) << i << false;
        QTest::newRow((std::string(reals()[std::size_t(i)].fitxer) + ", ajustat").c_str()) << i << true;
    }
}

// At least 90 % of the listed lines found (within 3 channels, or a FWHM for broad peaks), and at most
// 10 % of the found peaks neither listed nor explained (a library line, an escape or sum rule).
void TstCercaPics::espectresReals()
{
    QFETCH(int, i);
    QFETCH(bool, ajust);
    const Real& e = reals()[std::size_t(i)];
    const std::vector<double> y = csv(QString::fromLatin1(e.fitxer));
    QVERIFY(y.size() >= 1024);
    const AjustCerca ajustCerca;
    OpcionsCerca o;
    o.ajust = ajust ? &ajustCerca : nullptr;
    double M = e.M, N = e.N;
    if (QByteArray(e.fitxer).startsWith("csi")) {
        M = (661.657 - 356.013) / (546 - 303);
        N = 356.013 - M * 303;
    }
    const AnalisiEspectre a = analitzaEspectre(y, M, N, 1, o, biblioteca());
    if (ajust) {
        // Most peaks fitted, the strong ones all.
        int ajustats = 0;
        for (const PicIdentificat& p : a.pics) {
            ajustats += p.pic.ajustat;
            if (p.pic.significancia > 30 && a.cerca.grups[std::size_t(p.pic.grup)].pics.size() == 1)
                QVERIFY2(p.pic.ajustat, qPrintable(QString::number(p.pic.canal)));
        }
        QVERIFY2(ajustats >= 0.6 * double(a.pics.size()),
                 qPrintable(QStringLiteral("%1 de %2").arg(ajustats).arg(a.pics.size())));
    }
    int trobades = 0;
    std::set<std::size_t> llistats;
    for (double c : e.canals) {
        bool hiEs = false;
        for (std::size_t k = 0; k < a.pics.size(); ++k)
            if (std::abs(a.pics[k].pic.canal - c) <= std::max(3.0, a.pics[k].pic.fwhm)) {
                hiEs = true;
                llistats.insert(k);
            }
        trobades += hiEs;
    }
    QVERIFY2(trobades >= 0.9 * double(e.canals.size()),
             qPrintable(QStringLiteral("%1 de %2").arg(trobades).arg(e.canals.size())));
    int sensa = 0;
    QStringList quins;
    for (std::size_t k = 0; k < a.pics.size(); ++k)
        if (!llistats.count(k) && !a.pics[k].explicat()) {
            ++sensa;
            quins << QString::number(a.pics[k].pic.canal, 'f', 1);
        }
    QVERIFY2(sensa <= 0.1 * double(a.pics.size()),
             qPrintable(QStringLiteral("%1 de %2: %3").arg(sensa).arg(a.pics.size()).arg(quins.join(' '))));
}

void TstCercaPics::nuclidsPerOrdre_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<QStringList>("primers"); // each of the first nuclides is one of these
    QTest::addColumn<int>("quants");
    QTest::addColumn<QString>("dins"); // and this one is among them
    QTest::addColumn<bool>("ajust");
    const QStringList naturals = {"K-40",  "Bi-214", "Pb-214", "Ra-226", "Th-234", "Pa-234m",
                                  "U-235", "Pb-210", "Ac-228", "Pb-212", "Bi-212", "Tl-208"};
    for (bool ajust : {false, true}) {
        const char* a = ajust ? ", ajustat" : "";
        QTest::newRow(qPrintable(QStringLiteral("Eu-152%1").arg(a)))
            << 0 << QStringList{"Eu-152"} << 1 << "Eu-152" << ajust;
        QTest::newRow(qPrintable(QStringLiteral("fons%1").arg(a))) << 1 << naturals << 5 << "K-40" << ajust;
        QTest::newRow(qPrintable(QStringLiteral("alga%1").arg(a))) << 2 << QStringList{"K-40"} << 1 << "K-40" << ajust;
    }
}

void TstCercaPics::nuclidsPerOrdre()
{
    QFETCH(int, i);
    QFETCH(QStringList, primers);
    QFETCH(int, quants);
    QFETCH(QString, dins);
    QFETCH(bool, ajust);
    const Real& e = reals()[std::size_t(i)];
    const AjustCerca ajustCerca;
    OpcionsCerca o;
    o.ajust = ajust ? &ajustCerca : nullptr;
    const AnalisiEspectre a = analitzaEspectre(csv(QString::fromLatin1(e.fitxer)), e.M, e.N, 1, o, biblioteca());
    QVERIFY(int(a.nuclids.size()) >= quants);
    QStringList cap;
    for (int k = 0; k < quants; ++k)
        cap << QString::fromStdString(a.nuclids[std::size_t(k)].nuclid);
    for (const QString& n : cap)
        QVERIFY2(primers.contains(n), qPrintable(cap.join(' ')));
    QVERIFY2(cap.contains(dins), qPrintable(cap.join(' ')));
    // Eu-152: most of its lines of at least 1 % found, none of its strong lines missing.
    if (i == 0) {
        QVERIFY(a.nuclids[0].trobades >= 10);
        QVERIFY(a.nuclids[0].absents.empty());
        for (std::size_t k = 1; k < a.nuclids.size(); ++k)
            QVERIFY(a.nuclids[k].puntuacio < a.nuclids[0].puntuacio / 10);
    }
}

// A single 609 keV peak with Bi-214's 1120 and 1764 keV beside it is Bi-214, not Ru-103 (whose
// 610 keV line comes with a far stronger 497 keV one that is not there).
void TstCercaPics::bi214NoRu103()
{
    // E = x keV: one keV a channel.
    const std::vector<double> y =
        sintetic(2050, 40, -0.01, {{609.3, 2.2, 6000}, {1120.3, 2.8, 1600}, {1764.5, 3.4, 1300}}, 11);
    const AnalisiEspectre a = analitzaEspectre(y, 1, 0, 1, OpcionsCerca{}, biblioteca());
    QVERIFY(!a.nuclids.empty());
    QCOMPARE(QString::fromStdString(a.nuclids[0].nuclid), QStringLiteral("Bi-214"));
    for (const NuclidTrobat& n : a.nuclids)
        QVERIFY(n.nuclid != "Ru-103");
    const PicIdentificat* p609 = nullptr;
    for (const PicIdentificat& p : a.pics)
        if (std::abs(p.energia - 609.3) < 2)
            p609 = &p;
    QVERIFY(p609 && p609->teCandidat);
    QCOMPARE(QString::fromStdString(p609->candidat.nuclid), QStringLiteral("Bi-214"));
    // And the same peak alone, with its 497 keV partner, is Ru-103.
    const AnalisiEspectre b = analitzaEspectre(sintetic(2050, 40, -0.01, {{497.1, 2.1, 20000}, {610.3, 2.2, 1300}}, 12),
                                               1, 0, 1, OpcionsCerca{}, biblioteca());
    QVERIFY(!b.nuclids.empty());
    QCOMPARE(QString::fromStdString(b.nuclids[0].nuclid), QStringLiteral("Ru-103"));
}

void TstCercaPics::rectaPonderadaAMa_data()
{
    QTest::addColumn<QList<double>>("canals");
    QTest::addColumn<QList<double>>("sigmes");
    QTest::addColumn<QList<double>>("energies");
    QTest::newRow("dos") << QList<double>{71.84, 951.98} << QList<double>{0.01, 0.03}
                         << QList<double>{121.7817, 1408.013};
    QTest::newRow("cinc, sigmes diferents")
        << QList<double>{71.84, 223.97, 521.29, 749.38, 951.98} << QList<double>{0.01, 0.012, 0.03, 0.03, 0.04}
        << QList<double>{121.7817, 344.2785, 778.9045, 1112.076, 1408.013};
    QTest::newRow("sense sigmes") << QList<double>{10, 20, 35} << QList<double>{0, 0, 0} << QList<double>{5, 9.5, 17.8};
    QTest::newRow("quadràtic fort") << QList<double>{100, 400, 800, 1200, 1600}
                                    << QList<double>{0.1, 0.1, 0.1, 0.1, 0.1}
                                    << QList<double>{100.5, 401.6, 806.4, 1214.4, 1625.6};
}

// The line and its sigmas, residuals and quadratic term against the closed formulas computed here:
// S = sum w, Sx, Sy, Sxx, Sxy; D = S Sxx - Sx^2; M = (S Sxy - Sx Sy) / D, N = (Sxx Sy - Sx Sxy) / D,
// var M = S / D, var N = Sxx / D, cov = -Sx / D (times chi^2/dof when the scatter exceeds the sigmas, or
// always when there are none); q from Cramer's rule on the 3 x 3 normal equations.
void TstCercaPics::rectaPonderadaAMa()
{
    QFETCH(QList<double>, canals);
    QFETCH(QList<double>, sigmes);
    QFETCH(QList<double>, energies);
    std::vector<PuntCalibrat> punts;
    for (qsizetype i = 0; i < canals.size(); ++i)
        punts.push_back({canals[i], sigmes[i], energies[i]});
    const RectaCalibrat r = rectaPonderada(punts);
    QVERIFY(r.valida);

    const qsizetype n = canals.size();
    // M0 unweighted.
    double s0 = double(n), sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (qsizetype i = 0; i < n; ++i) {
        sx += canals[i];
        sy += energies[i];
        sxx += canals[i] * canals[i];
        sxy += canals[i] * energies[i];
    }
    const double M0 = (s0 * sxy - sx * sy) / (s0 * sxx - sx * sx);
    const bool ambSigmes = std::all_of(sigmes.begin(), sigmes.end(), [](double s) { return s > 0; });
    std::vector<double> w(std::size_t(n), 1.0);
    if (ambSigmes)
        for (qsizetype i = 0; i < n; ++i)
            w[std::size_t(i)] = 1 / (M0 * sigmes[i] * M0 * sigmes[i]);
    double S = 0, Sx = 0, Sy = 0, Sxx = 0, Sxy = 0, Sx3 = 0, Sx4 = 0, Sx2y = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double x = canals[i], y = energies[i], wi = w[std::size_t(i)];
        S += wi;
        Sx += wi * x;
        Sy += wi * y;
        Sxx += wi * x * x;
        Sxy += wi * x * y;
        Sx3 += wi * x * x * x;
        Sx4 += wi * x * x * x * x;
        Sx2y += wi * x * x * y;
    }
    const double D = S * Sxx - Sx * Sx;
    const double M = (S * Sxy - Sx * Sy) / D, N = (Sxx * Sy - Sx * Sxy) / D;
    double chi2 = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const double d = energies[i] - (M * canals[i] + N);
        chi2 += w[std::size_t(i)] * d * d;
        QVERIFY(std::abs(r.residus[std::size_t(i)] - d) <= 1e-9 * std::max(1.0, std::abs(energies[i])));
    }
    const int graus = int(n) - 2;
    double f = 1;
    if (graus > 0 && (!ambSigmes || chi2 / graus > 1))
        f = chi2 / graus;
    QVERIFY(std::abs(r.M - M) <= 1e-9 * std::abs(M));
    QVERIFY(std::abs(r.N - N) <= 1e-9 * std::max(1.0, std::abs(N)));
    QVERIFY(std::abs(r.chi2 - chi2) <= 1e-9 * std::max(1.0, chi2));
    QVERIFY(std::abs(r.sigmaM - std::sqrt(S / D * f)) <= 1e-9 * std::sqrt(S / D * f));
    QVERIFY(std::abs(r.sigmaN - std::sqrt(Sxx / D * f)) <= 1e-9 * std::sqrt(Sxx / D * f));
    QVERIFY(std::abs(r.covMN - (-Sx / D * f)) <= 1e-9 * std::abs(Sx / D * f));
    QCOMPARE(r.teQuadratic, n >= 3);
    if (n >= 3) {
        auto det3 = [](double a, double b, double c, double d, double e, double f2, double g, double h, double i) {
            return a * (e * i - f2 * h) - b * (d * i - f2 * g) + c * (d * h - e * g);
        };
        const double d3 = det3(S, Sx, Sxx, Sx, Sxx, Sx3, Sxx, Sx3, Sx4);
        const double q = det3(S, Sx, Sy, Sx, Sxx, Sxy, Sxx, Sx3, Sx2y) / d3;
        QVERIFY2(std::abs(r.q - q) <= 1e-9 * std::max(std::abs(q), 1e-9),
                 qPrintable(QStringLiteral("%1 %2").arg(r.q, 0, 'g', 17).arg(q, 0, 'g', 17)));
    }
}

void TstCercaPics::rectaRefusada_data()
{
    QTest::addColumn<QList<double>>("canals");
    QTest::addColumn<QList<double>>("energies");
    QTest::newRow("cap") << QList<double>{} << QList<double>{};
    QTest::newRow("un") << QList<double>{10} << QList<double>{100};
    QTest::newRow("mateix canal") << QList<double>{10, 10} << QList<double>{100, 200};
    QTest::newRow("NaN") << QList<double>{10, std::nan("")} << QList<double>{100, 200};
    QTest::newRow("infinit") << QList<double>{10, 20} << QList<double>{100, std::numeric_limits<double>::infinity()};
}

void TstCercaPics::rectaRefusada()
{
    QFETCH(QList<double>, canals);
    QFETCH(QList<double>, energies);
    std::vector<PuntCalibrat> punts;
    for (qsizetype i = 0; i < canals.size(); ++i)
        punts.push_back({canals[i], 0.1, energies[i]});
    const RectaCalibrat r = rectaPonderada(punts);
    QVERIFY(!r.valida);
    QVERIFY(!r.motiu.empty());
}

void TstCercaPics::fwhmExacta_data()
{
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<double>("c");
    QTest::addColumn<int>("punts");
    QTest::newRow("HPGe, tres termes") << 0.8 << 0.0021 << 1.2e-7 << 6;
    QTest::newRow("escintil·lador, b sol") << 0.0 << 0.45 << 0.0 << 4;
    QTest::newRow("dos punts: a + bE") << 1.0 << 0.002 << 0.0 << 2;
    QTest::newRow("un punt: constant") << 4.0 << 0.0 << 0.0 << 1;
}

void TstCercaPics::fwhmExacta()
{
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(double, c);
    QFETCH(int, punts);
    std::vector<PuntFwhm> p;
    for (int i = 0; i < punts; ++i) {
        const double e = 120 + 300.0 * i;
        p.push_back({e, std::sqrt(a + b * e + c * e * e), 0.05});
    }
    const CalibratFwhm f = ajustaFwhm(p);
    QVERIFY(f.valid);
    for (double e : {150.0, 700.0, 1400.0})
        QVERIFY2(std::abs(f(e) - std::sqrt(a + b * e + c * e * e)) < 1e-6, qPrintable(QString::number(f(e))));
    QVERIFY(!ajustaFwhm({}).valid);
    QVERIFY(std::isnan(CalibratFwhm{}(100)));
}

void TstCercaPics::calibratAutomatic_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("font");
    QTest::addColumn<QList<double>>("quadratica"); // SOURCES.md's calibration in source channels
    QTest::addColumn<int>("grup");                 // source channels summed into one
    QTest::newRow("Eu-152") << 0 << 0 << QList<double>{16.228, 0.365531, -4.82e-8} << 4;
    QTest::newRow("fons natural") << 1 << 6 << QList<double>{16.228, 0.365531, -4.82e-8} << 4;
    QTest::newRow("alga, fons natural") << 2 << 6 << QList<double>{0, 0.378444, 0} << 4;
}

// From nothing, the source's lines give M and N within 0.1 % and 0.5 keV of the file's calibration:
// its quadratic in source channels, x = k j + (k - 1) / 2 for CSV channel j, straightened by least
// squares over the channels of the peaks matched (the straight line nearest it where the peaks are).
void TstCercaPics::calibratAutomatic()
{
    QFETCH(int, i);
    QFETCH(int, font);
    QFETCH(QList<double>, quadratica);
    QFETCH(int, grup);
    const Real& e = reals()[std::size_t(i)];
    const ResultatCerca r = cercaPics(csv(QString::fromLatin1(e.fitxer)), OpcionsCerca{});
    const FontCalibrat& f = fontsCalibrat()[std::size_t(font)];
    const CalibratAutomatic c = calibraAutomaticament(r.pics, liniesFont(f, biblioteca()));
    QVERIFY2(c.trobat, c.motiu.c_str());
    QVERIFY(c.aparellats.size() >= 8);
    std::vector<PuntCalibrat> ref;
    for (const Aparellament& a : c.aparellats) {
        const double j = r.pics[std::size_t(a.pic)].canal;
        const double x = grup * j + (grup - 1) / 2.0;
        ref.push_back({j, 0, quadratica[0] + quadratica[1] * x + quadratica[2] * x * x});
    }
    const RectaCalibrat recta = rectaPonderada(ref);
    QVERIFY(recta.valida);
    QVERIFY2(std::abs(c.recta.M / recta.M - 1) < 0.001,
             qPrintable(QStringLiteral("%1 %2").arg(c.recta.M).arg(recta.M)));
    QVERIFY2(std::abs(c.recta.N - recta.N) < 0.5, qPrintable(QStringLiteral("%1 %2").arg(c.recta.N).arg(recta.N)));
    // Every match within a FWHM, and the residuals are those of the line given.
    for (const Aparellament& a : c.aparellats) {
        const PicTrobat& p = r.pics[std::size_t(a.pic)];
        QVERIFY(std::abs(a.residu) <= c.recta.M * p.fwhm);
        QVERIFY(std::abs(a.residu - (a.linia.energia - (c.recta.M * p.canal + c.recta.N))) < 1e-9);
    }
}

void TstCercaPics::entradaDolenta_data()
{
    QTest::addColumn<std::vector<double>>("y");
    QTest::addColumn<bool>("avis");
    QTest::addColumn<int>("maxPics");
    QTest::newRow("buit") << std::vector<double>{} << true << 0;
    QTest::newRow("tres canals") << std::vector<double>{5, 100, 5} << true << 0;
    QTest::newRow("tot zeros") << std::vector<double>(2050, 0.0) << true << 0;
    QTest::newRow("tot negatiu") << std::vector<double>(2050, -5.0) << true << 0;
    std::vector<double> zerosINegatius(2050, 0.0);
    zerosINegatius[2049] = -1;
    QTest::newRow("zeros i un negatiu al final") << zerosINegatius << true << 0;
    QTest::newRow("pla") << std::vector<double>(2050, 500.0) << false << 0;
    std::vector<double> punxa(2050, 0.0);
    punxa[1000] = 1e6;
    QTest::newRow("una punxa") << punxa << false << 1;
    QTest::newRow("2050 x (2^31 - 1)") << std::vector<double>(2050, 2147483647.0) << false << 0;
    std::vector<double> estranys(2050, 10.0);
    estranys[5] = std::nan("");
    estranys[6] = -1e300;
    estranys[7] = std::numeric_limits<double>::infinity();
    QTest::newRow("NaN, negatius, infinit") << estranys << false << 3;
}

// A clear result and no fault: a message when there is nothing to search, never a peak from nothing.
void TstCercaPics::entradaDolenta()
{
    QFETCH(std::vector<double>, y);
    QFETCH(bool, avis);
    QFETCH(int, maxPics);
    const AnalisiEspectre a = analitzaEspectre(y, 1.5, 10, 1, OpcionsCerca{}, biblioteca());
    QCOMPARE(!a.cerca.avis.empty(), avis);
    QVERIFY(int(a.pics.size()) <= maxPics);
    for (const PicIdentificat& p : a.pics) {
        QVERIFY(std::isfinite(p.pic.canal) && std::isfinite(p.pic.area) && std::isfinite(p.energia));
        QVERIFY(p.pic.canal >= 0 && p.pic.canal < double(y.size()));
    }
    for (double fwhm : {a.cerca.fwhmCanal(0), a.cerca.fwhmCanal(2049)})
        QVERIFY(std::isfinite(fwhm) && fwhm > 0);
}

// The counts of a slot stop at its last loaded point: the table's empty points after it never enter, and
// a slot with nothing loaded, or outside the table, gives nothing.
void TstCercaPics::nomesElsPuntsCarregats()
{
    auto m = std::make_unique<Magatzem>();
    for (int j = 0; j < 700; ++j) {
        m->canals(j, 2) = j;
        m->comptes(j, 2) = 10 + j % 3;
    }
    QCOMPARE(comptesCarregats(*m, 2).size(), std::size_t(700));
    QCOMPARE(comptesCarregats(*m, 2)[699], 10.0 + 699 % 3);
    QVERIFY(comptesCarregats(*m, 3).empty());
    // The store's own count wins: points after it are never data, even when not empty.
    m->puntsCarregats[2] = 500;
    QCOMPARE(comptesCarregats(*m, 2).size(), std::size_t(500));
    QCOMPARE(comptesCarregats(*m, 2).back(), 10.0 + 499 % 3);
    QVERIFY(comptesCarregats(*m, -1).empty());
    QVERIFY(comptesCarregats(*m, kSlots).empty());
}

QTEST_APPLESS_MAIN(TstCercaPics)
#include "tst_cercapics.moc"
