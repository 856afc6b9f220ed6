#include "AjustPics.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

// The peak fit: honest uncertainties shown on many synthetic spectra of known truth, the peaks it
// finds, and bad input ending as a result.
class TstAjustPics : public QObject {
    Q_OBJECT

private slots:
    void pulls_data();
    void pulls();
    void picsTrobats_data();
    void picsTrobats();
    void corbesDelResultat();
    void entradaDolenta_data();
    void entradaDolenta();
};

namespace {

constexpr double kFwhmSigma = 2.35482004503094938202;

// One synthetic truth: peaks (area, centroid, FWHM, step per channel as a fraction of the area) over
// a + b (x - x0) counts per channel.
struct Veritat {
    struct Pic {
        double area, centroide, fwhm, esglao;
    };
    std::vector<Pic> pics;
    double a = 0, b = 0, x0 = 0;
    int primer = 0, darrer = 0;
};

// Expected counts per channel of the truth: each Gaussian integrated over the channel, its step at
// the channel's middle.
double esperat(const Veritat& v, int i)
{
    double e = v.a + v.b * (i - v.x0);
    for (const Veritat::Pic& p : v.pics) {
        const double s = p.fwhm / kFwhmSigma;
        const double za = (i - 0.5 - p.centroide) / s, zb = (i + 0.5 - p.centroide) / s;
        e += p.area * 0.5 * (std::erfc(-zb / std::sqrt(2.0)) - std::erfc(-za / std::sqrt(2.0)));
        e += p.esglao * p.area * 0.5 * std::erfc((i - p.centroide) / (s * std::sqrt(2.0)));
    }
    return std::max(e, 0.0);
}

std::vector<double> mostra(const Veritat& v, int canals, std::mt19937_64& g)
{
    std::vector<double> y(static_cast<std::size_t>(canals));
    for (int i = 0; i < canals; ++i) {
        const double e = esperat(v, i);
        y[std::size_t(i)] = e > 0 ? double(std::poisson_distribution<long long>(e)(g)) : 0;
    }
    return y;
}

// A truth of the kind named: "pla" and "pendent" single peaks of 50 to 100 000 counts (log-uniform),
// FWHM 1.5 to 10 channels, the background 0.05 to 2 times the peak's height (so the peak stands out:
// expected N / sigma N of at least 5); "doblet" two peaks of one width 1.5 FWHM apart; "esglao" a
// peak with its step.
Veritat tria(const QByteArray& tipus, std::mt19937_64& g)
{
    std::uniform_real_distribution<double> U(0, 1);
    for (;;) {
        Veritat v;
        const bool doblet = tipus == "doblet";
        const double area = doblet ? 500 * std::pow(100.0, U(g)) : 50 * std::pow(2000.0, U(g));
        const double fwhm = 1.5 + 8.5 * U(g);
        const double centre = 200 + U(g);
        const double alcada = area / (std::sqrt(2 * M_PI) * fwhm / kFwhmSigma);
        v.a = alcada * 0.05 * std::pow(40.0, U(g));
        v.x0 = centre;
        if (tipus == "pendent")
            v.b = v.a * (U(g) - 0.5) / (6 * fwhm); // from -1/2 to +1/2 of the level across the region
        const double esglao = tipus == "esglao" ? 0.002 + 0.008 * U(g) : 0;
        if (doblet) {
            const double segona = area * (0.5 + 1.5 * U(g));
            v.pics = {{area, centre - 0.75 * fwhm, fwhm, 0}, {segona, centre + 0.75 * fwhm, fwhm, 0}};
        } else {
            v.pics = {{area, centre, fwhm, esglao}};
        }
        const double menor = doblet ? std::min(v.pics[0].area, v.pics[1].area) : area;
        if (menor / std::sqrt(menor + v.a * 2.5 * fwhm) < 5)
            continue;
        v.primer = int(std::floor(centre - (doblet ? 3.75 : 3) * fwhm));
        v.darrer = int(std::ceil(centre + (doblet ? 3.75 : 3) * fwhm));
        return v;
    }
}

struct Pulls {
    std::vector<double> valors;
    void afegeix(double v) { valors.push_back(v); }
    double mitjana() const
    {
        double s = 0;
        for (double v : valors)
            s += v;
        return s / double(valors.size());
    }
    double desviacio() const
    {
        const double m = mitjana();
        double s = 0;
        for (double v : valors)
            s += (v - m) * (v - m);
        return std::sqrt(s / double(valors.size() - 1));
    }
};

void comprovaPulls(const char* nom, const Pulls& p)
{
    const double m = p.mitjana(), s = p.desviacio();
    qInfo("%s: %zu pulls, mean %.3f, sd %.3f", nom, p.valors.size(), m, s);
    QVERIFY2(std::abs(m) <= 0.1, qPrintable(QStringLiteral("%1: mean %2").arg(nom).arg(m)));
    QVERIFY2(std::abs(s - 1) <= 0.1, qPrintable(QStringLiteral("%1: sd %2").arg(nom).arg(s)));
}

} // namespace

void TstAjustPics::pulls_data()
{
    QTest::addColumn<QByteArray>("tipus");
    QTest::addColumn<int>("espectres");
    QTest::addColumn<quint64>("llavor");
    QTest::newRow("un pic, fons pla") << QByteArray("pla") << 800 << quint64(11);
    QTest::newRow("un pic, fons amb pendent") << QByteArray("pendent") << 800 << quint64(12);
    QTest::newRow("doblet a 1.5 FWHM") << QByteArray("doblet") << 500 << quint64(13);
    QTest::newRow("pic amb esglao") << QByteArray("esglao") << 500 << quint64(14);
}

// (fit - truth) / sigma of area, centroid and FWHM over many Poisson spectra of one kind: mean within
// 0.1 of 0, standard deviation within 0.1 of 1. Every fit must converge.
void TstAjustPics::pulls()
{
    QFETCH(QByteArray, tipus);
    QFETCH(int, espectres);
    QFETCH(quint64, llavor);
    std::mt19937_64 g(llavor);
    Pulls area, centroide, fwhm;
    int fracassos = 0;
    for (int e = 0; e < espectres; ++e) {
        const Veritat v = tria(tipus, g);
        const std::vector<double> y = mostra(v, 420, g);
        OpcionsAjust o;
        o.nombrePics = int(v.pics.size());
        o.esglao = tipus == "esglao";
        const ResultatAjust r = ajustaPics(std::span<const double>(y), v.primer, v.darrer, o);
        if (!r.convergit || r.pics.size() != v.pics.size()) {
            ++fracassos;
            continue;
        }
        for (std::size_t k = 0; k < v.pics.size(); ++k) {
            const PicAjustat& p = r.pics[k];
            area.afegeix((p.area - v.pics[k].area) / p.sigmaArea);
            centroide.afegeix((p.centroide - v.pics[k].centroide) / p.sigmaCentroide);
            if (k == 0) // the doublet's width is shared: one pull for it
                fwhm.afegeix((p.fwhm - v.pics[k].fwhm) / p.sigmaFwhm);
        }
    }
    QCOMPARE(fracassos, 0);
    comprovaPulls("area", area);
    comprovaPulls("centroid", centroide);
    comprovaPulls("FWHM", fwhm);
}

void TstAjustPics::picsTrobats_data()
{
    QTest::addColumn<QVector<double>>("centroides");
    QTest::addColumn<double>("fwhm");
    QTest::addColumn<double>("area");
    QTest::newRow("un pic") << QVector<double>{100.3} << 3.0 << 5000.0;
    QTest::newRow("dos pics separats") << QVector<double>{95.0, 107.0} << 3.0 << 5000.0;
    QTest::newRow("tres pics") << QVector<double>{90.0, 100.0, 111.0} << 3.5 << 8000.0;
    QTest::newRow("doblet a 2 FWHM") << QVector<double>{97.0, 103.0} << 3.0 << 20000.0;
}

// The number of peaks is found from the region, each fitted centroid within 3 sigma of the truth.
void TstAjustPics::picsTrobats()
{
    QFETCH(QVector<double>, centroides);
    QFETCH(double, fwhm);
    QFETCH(double, area);
    std::mt19937_64 g(7);
    Veritat v;
    v.a = 40;
    for (double c : centroides)
        v.pics.push_back({area, c, fwhm, 0});
    const int primer = int(centroides.front() - 3 * fwhm), darrer = int(centroides.back() + 3 * fwhm);
    for (int prova = 0; prova < 20; ++prova) {
        const std::vector<double> y = mostra(v, 300, g);
        const ResultatAjust r = ajustaPics(std::span<const double>(y), primer, darrer);
        QVERIFY2(r.convergit, r.motiu.c_str());
        QVERIFY(r.picsTrobats);
        QCOMPARE(r.pics.size(), std::size_t(centroides.size()));
        for (std::size_t k = 0; k < r.pics.size(); ++k)
            QVERIFY(std::abs(r.pics[k].centroide - centroides[qsizetype(k)]) < 3 * r.pics[k].sigmaCentroide);
        QCOMPARE(r.primerCanal, primer);
        QCOMPARE(r.darrerCanal, darrer);
        QVERIFY(r.ndf > 0);
        QVERIFY(r.chi2PerGrau() > 0.3 && r.chi2PerGrau() < 3);
    }
}

// The curves the plot draws: the model is the background plus every peak, and far from the peaks it
// is the background alone.
void TstAjustPics::corbesDelResultat()
{
    std::mt19937_64 g(3);
    Veritat v;
    v.a = 100;
    v.b = -0.5;
    v.x0 = 150;
    v.pics = {{3000, 145, 4, 0}, {2000, 156, 4, 0}};
    const std::vector<double> y = mostra(v, 300, g);
    const ResultatAjust r = ajustaPics(std::span<const double>(y), 130, 172);
    QVERIFY2(r.convergit, r.motiu.c_str());
    QCOMPARE(r.pics.size(), std::size_t(2));
    for (double x = 130; x <= 172; x += 0.25) {
        const double suma = r.fonsMesPic(0, x) + r.fonsMesPic(1, x) - r.fons(x);
        QVERIFY(std::abs(suma - r.model(x)) <= 1e-9 * std::max(1.0, r.model(x)));
    }
    QVERIFY(std::abs(r.model(130) - r.fons(130)) < 0.01 * r.fons(130));
    // The fitted background lies near the truth's line where no peak is.
    QVERIFY(std::abs(r.fons(130) - esperat({{}, v.a, v.b, v.x0, 0, 0}, 130)) < 15);
    double fonsSota = 0;
    for (int i = r.primerCanal; i <= r.darrerCanal; ++i)
        fonsSota += r.fons(i);
    QVERIFY(std::abs(fonsSota - r.fonsSota) < 1e-6 * fonsSota);
}

void TstAjustPics::entradaDolenta_data()
{
    QTest::addColumn<QVector<double>>("comptes");
    QTest::addColumn<int>("primer");
    QTest::addColumn<int>("darrer");
    QTest::addColumn<bool>("potConvergir");
    const QVector<double> pic = [] {
        QVector<double> c(64, 20);
        for (int i = 25; i < 36; ++i)
            c[i] += 400 * std::exp(-0.5 * (i - 30) * (i - 30) / 4.0);
        return c;
    }();
    QVector<double> enorme = pic;
    for (double& v : enorme)
        v *= 5e6; // up to about 2^31
    QVector<double> negatiu = pic;
    negatiu[30] = -5;
    QVector<double> nan = pic;
    nan[31] = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("un canal") << pic << 30 << 30 << true;
    QTest::newRow("tot zeros") << QVector<double>(64, 0) << 20 << 40 << false;
    QTest::newRow("pla") << QVector<double>(64, 50) << 20 << 40 << true;
    QTest::newRow("al canal 0") << pic << 0 << 3 << true;
    QTest::newRow("al darrer canal") << pic << 60 << 63 << true;
    QTest::newRow("fora dels canals carregats") << pic << 70 << 90 << false;
    QTest::newRow("regio capgirada") << pic << 36 << 24 << true;
    QTest::newRow("comptes prop de 2^31") << enorme << 22 << 38 << true;
    QTest::newRow("comptes negatius") << negatiu << 22 << 38 << false;
    QTest::newRow("comptes NaN") << nan << 22 << 38 << false;
    QTest::newRow("cap canal carregat") << QVector<double>() << 0 << 10 << false;
    QTest::newRow("menys canals que parametres") << QVector<double>{3, 9, 4} << 0 << 2 << false;
}

// Every bad input is a result: converged with finite figures inside the fit range, or not converged
// with a reason; the fit range never leaves the loaded channels.
void TstAjustPics::entradaDolenta()
{
    QFETCH(QVector<double>, comptes);
    QFETCH(int, primer);
    QFETCH(int, darrer);
    QFETCH(bool, potConvergir);
    const std::vector<double> y(comptes.begin(), comptes.end());
    for (int pics = 0; pics <= kMaximPicsAjust; ++pics) {
        for (int grau = 0; grau <= 2; ++grau) {
            OpcionsAjust o;
            o.nombrePics = pics;
            o.grauFons = grau;
            o.esglao = grau == 1;
            o.cua = grau == 2;
            const ResultatAjust r = ajustaPics(std::span<const double>(y), primer, darrer, o);
            if (!r.convergit) {
                QVERIFY(!r.motiu.empty());
                continue;
            }
            QVERIFY(potConvergir);
            QVERIFY(r.primerCanal >= 0 && r.darrerCanal < int(y.size()) && r.primerCanal <= r.darrerCanal);
            QVERIFY(!r.pics.empty());
            for (const PicAjustat& p : r.pics) {
                QVERIFY(std::isfinite(p.area) && p.area >= 0 && std::isfinite(p.sigmaArea));
                QVERIFY(p.centroide >= r.primerCanal && p.centroide <= r.darrerCanal);
                QVERIFY(p.fwhm > 0 && std::isfinite(p.sigmaFwhm));
            }
            QVERIFY(std::isfinite(r.chi2));
        }
    }
}

QTEST_APPLESS_MAIN(TstAjustPics)
#include "tst_ajustpics.moc"
