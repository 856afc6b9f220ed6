// From synthetic spectra of known truth to activities, end to end: each line looked for and fitted
// (the engine's peak finder and fit), efficiency points from a calibration source's spectrum, the
// curve, the sample's activities and detection limits. Fixed seeds; the claims are statistical.
#include "ProvesActivitat.h"
#include "AnalisiActivitat.h"
#include "CercaPics.h"

#include <QFile>
#include <QtTest>

#include <cmath>
#include <random>

namespace {

constexpr double kAny = 365.2422 * 86400;
constexpr int kCanals = 2048;

double energiaCanal(double x) { return 3 + 0.75 * x; }
double fwhmKeV(double e) { return std::sqrt(1.0 + 0.0015 * e); }

CalibratCanals calibrat()
{
    CalibratCanals c;
    c.energia = energiaCanal;
    c.canals = kCanals;
    return c;
}

// Mean counts of the continuum per channel for a live time t.
double continu(int i, double t) { return t * (0.02 * std::exp(-i / 500.0) + 0.002); }

// Adds a Gaussian peak of that area at energy e to the mean counts.
void afegeixPic(std::vector<double>& mitges, double e, double area)
{
    const double c = (e - 3) / 0.75;
    const double s = fwhmKeV(e) / 0.75 / (2 * std::sqrt(2 * std::log(2.0)));
    const auto phi = [&](double x) { return 0.5 * std::erfc(-(x - c) / (s * std::sqrt(2.0))); };
    for (int i = std::max(0, int(c - 10 * s) - 1); i <= std::min(kCanals - 1, int(c + 10 * s) + 1); ++i)
        mitges[i] += area * (phi(i + 0.5) - phi(i - 0.5));
}

// The channels of the peaks a search of the whole spectrum finds.
std::vector<double> cerca(const std::vector<double>& c)
{
    std::vector<double> r;
    for (const PicTrobat& p : cercaPics(c, OpcionsCerca()).pics)
        r.push_back(p.canal);
    return r;
}

std::vector<double> mostreja(const std::vector<double>& mitges, std::mt19937_64& rng)
{
    std::vector<double> r(mitges.size());
    for (std::size_t i = 0; i < mitges.size(); ++i)
        r[i] = mitges[i] > 0 ? double(std::poisson_distribution<long>(mitges[i])(rng)) : 0;
    return r;
}

struct Moments {
    double mitja = 0, desviacio = 0;
};
Moments moments(const std::vector<double>& v)
{
    Moments m;
    for (double x : v)
        m.mitja += x;
    m.mitja /= double(v.size());
    double s = 0;
    for (double x : v)
        s += (x - m.mitja) * (x - m.mitja);
    m.desviacio = std::sqrt(s / double(v.size() - 1));
    return m;
}

} // namespace

class TstAnalisiActivitat : public QObject {
    Q_OBJECT
private slots:
    void liniesTrobades();
    void pullsDeCapACap();
    void mdaDeCapACap();
    void eu152PerLaCadena();
    void calibratDolent();
};

// The real Eu-152 spectrum (hpge_eu152.csv, 65 s live, 70 s real) through the whole chain: its own
// lines searched for and fitted with the file's calibration, efficiency points for a given activity,
// the curve, then the same lines as a sample. The lines agree with the given activity within their
// uncertainties (chi2 per line <= 2) and with their mean (chi2/ndf <= 2).
void TstAnalisiActivitat::eu152PerLaCadena()
{
    std::vector<double> c;
    QFile f(QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/hpge_eu152.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    f.readLine();
    while (!f.atEnd()) {
        const QList<QByteArray> p = f.readLine().trimmed().split(',');
        if (p.size() == 2)
            c.push_back(p[1].toDouble());
    }
    QCOMPARE(c.size(), std::size_t(2048));
    CalibratCanals cal;
    cal.canals = 2048;
    // The file's calibration on its 8192 channels, summed by four: point j is channel 4 j + 1.5.
    cal.energia = [](double j) {
        const double x = 4 * j + 1.5;
        return 16.228 + 0.365531 * x - 4.82e-8 * x * x;
    };
    const BibliotecaGamma bib = bibliotecaDelFitxer();
    const std::vector<LiniaGamma> linies = liniesUtils(bib, "Eu-152", 100, 1450);
    Mesura m;
    m.tempsViu = 65;
    m.tempsReal = 70;
    m.inici = m.referencia = 1600257648;
    const std::vector<PicDeLinia> pics = ajustaLinies(c, cal, linies, cerca(c));
    const double A = 5000;
    PuntsDeFont pf;
    std::string error;
    QVERIFY2(puntsDeFontEspectre(linies, pics, A, 50, m, pf, error), error.c_str());
    QVERIFY(pf.punts.size() >= 8);
    CorbaEficiencia corba;
    QVERIFY2(corba.ajusta(pf.punts, 3, error, pf.sigmaRelativaComuna), error.c_str());
    const FilaActivitat fila = analitzaNuclid("Eu-152", linies, pics, c, cal, ModelFwhm::dePics(pics, cal), corba, m);
    QVERIFY2(fila.detectat && fila.teActivitat, fila.missatge.c_str());
    double chi2 = 0;
    for (const ActivitatLinia& l : fila.activitat.linies)
        chi2 += (l.activitat - A) * (l.activitat - A) / (l.sigma * l.sigma);
    const double n = double(fila.activitat.linies.size());
    QVERIFY2(chi2 / n <= 2, qPrintable(QString::number(chi2 / n)));
    QVERIFY2(fila.activitat.chi2 / fila.activitat.graus <= 2,
             qPrintable(QString::number(fila.activitat.chi2 / fila.activitat.graus)));
    QVERIFY(std::fabs(fila.activitat.activitat - A) <= 2 * fila.activitat.sigma);
}

// A spectrum with three lines of known area: each found where the calibration puts it, its area
// within 4 sigma, and a line with no peak reported as not detected.
void TstAnalisiActivitat::liniesTrobades()
{
    std::mt19937_64 rng(3);
    std::vector<double> mitges(kCanals);
    for (int i = 0; i < kCanals; ++i)
        mitges[i] = continu(i, 5000);
    afegeixPic(mitges, 661.657, 20000);
    afegeixPic(mitges, 1173.228, 8000);
    afegeixPic(mitges, 1332.492, 7000);
    const std::vector<double> c = mostreja(mitges, rng);
    std::vector<LiniaGamma> l(4);
    const double e[] = {661.657, 1173.228, 1332.492, 834.848};
    const double area[] = {20000, 8000, 7000, 0};
    for (int k = 0; k < 4; ++k) {
        l[k].nuclid = "X";
        l[k].energia = e[k];
        l[k].intensitat = 50;
    }
    const std::vector<PicDeLinia> p = ajustaLinies(c, calibrat(), l);
    QCOMPARE(p.size(), std::size_t(4));
    for (int k = 0; k < 3; ++k) {
        QVERIFY2(p[k].ajustat && p[k].detectat, p[k].motiu.c_str());
        QVERIFY(std::fabs(p[k].pic.area - area[k]) < 4 * p[k].pic.sigmaArea);
        QVERIFY(std::fabs(energiaCanal(p[k].pic.centroide) - e[k]) < 0.2);
        QVERIFY(std::fabs(p[k].pic.fwhm * 0.75 / fwhmKeV(e[k]) - 1) < 0.1);
    }
    QVERIFY(!p[3].detectat);
    const ModelFwhm f = ModelFwhm::dePics(p, calibrat());
    QVERIFY(f.valid);
    QVERIFY(std::fabs(f.fwhm(900) * 0.75 / fwhmKeV(900) - 1) < 0.1);
}

// 1000 pairs of spectra: an Eu-152 source of certified activity and a sample of Cs-134 and Co-60,
// each analysed from the counts (the whole spectrum searched for peaks, each line's region fitted,
// efficiency points, curve, activity). The true emission
// probabilities, half-lives and source activity are drawn about the stated values by their
// uncertainties. The activity pulls have mean within 0.1 and standard deviation within 1 +- 0.1.
void TstAnalisiActivitat::pullsDeCapACap()
{
    const BibliotecaGamma bib = bibliotecaDelFitxer();
    QVERIFY(bib.linies().size() > 200);
    std::mt19937_64 rng(1152);
    std::normal_distribution<double> z;
    const std::vector<LiniaGamma> font = liniesUtils(bib, "Eu-152", 100, 1500);
    QVERIFY(font.size() >= 12);
    struct Nuclid {
        std::string nom;
        double A;
        std::vector<LiniaGamma> linies;
    };
    std::vector<Nuclid> mostra = {{"Cs-134", 40, liniesUtils(bib, "Cs-134", 100, 1500)},
                                  {"Co-60", 25, liniesUtils(bib, "Co-60", 100, 1500)}};
    Mesura mf;
    mf.tempsViu = 1900;
    mf.tempsReal = 2000;
    mf.referencia = 1.5e9;
    mf.inici = mf.referencia + 4 * kAny;
    Mesura ms;
    ms.tempsViu = 40000;
    ms.tempsReal = 41000;
    ms.inici = 1.7e9;
    ms.referencia = ms.inici - 30 * 86400;
    const double Acert = 2000, uA = 0.01;
    double Tf = 0, sTf = 0;
    QVERIFY(font[0].semiperiodeSegons(Tf, sTf));

    std::vector<std::vector<double>> pulls(mostra.size());
    std::vector<double> chi2;
    for (int k = 0; k < 1000; ++k) {
        // The source's spectrum.
        std::vector<double> mitges(kCanals);
        for (int i = 0; i < kCanals; ++i)
            mitges[i] = continu(i, mf.tempsViu);
        const double Aver = Acert * (1 + uA * z(rng));
        FactorDecaiment fd;
        std::string error;
        QVERIFY(factorDecaiment(mf, Tf + sTf * z(rng), fd, error));
        for (const LiniaGamma& l : font) {
            const double I = (l.intensitat + l.sigmaIntensitat * z(rng)) / 100;
            afegeixPic(mitges, l.energia, Aver * I * eficienciaVertadera(l.energia) * mf.tempsViu / fd.total);
        }
        std::vector<double> c = mostreja(mitges, rng);
        const std::vector<PicDeLinia> pf = ajustaLinies(c, calibrat(), font, cerca(c));
        PuntsDeFont punts;
        QVERIFY2(puntsDeFontEspectre(font, pf, Acert, Acert * uA, mf, punts, error), error.c_str());
        QVERIFY(punts.punts.size() >= 10);
        CorbaEficiencia corba;
        QVERIFY2(corba.ajusta(punts.punts, 3, error, punts.sigmaRelativaComuna), error.c_str());
        chi2.push_back(corba.chi2() / corba.graus());

        // The sample's spectrum.
        for (int i = 0; i < kCanals; ++i)
            mitges[i] = continu(i, ms.tempsViu);
        std::vector<double> Tver;
        for (const Nuclid& n : mostra) {
            double T = 0, sT = 0;
            QVERIFY(n.linies[0].semiperiodeSegons(T, sT));
            QVERIFY(factorDecaiment(ms, T + sT * z(rng), fd, error));
            for (const LiniaGamma& l : n.linies) {
                const double I = (l.intensitat + l.sigmaIntensitat * z(rng)) / 100;
                afegeixPic(mitges, l.energia, n.A * I * eficienciaVertadera(l.energia) * ms.tempsViu / fd.total);
            }
        }
        c = mostreja(mitges, rng);
        std::vector<LiniaGamma> buscades;
        for (const Nuclid& n : mostra)
            buscades.insert(buscades.end(), n.linies.begin(), n.linies.end());
        const std::vector<PicDeLinia> totes = ajustaLinies(c, calibrat(), buscades, cerca(c));
        const ModelFwhm fw = ModelFwhm::dePics(totes, calibrat());
        for (std::size_t j = 0; j < mostra.size(); ++j) {
            const FilaActivitat f =
                analitzaNuclid(mostra[j].nom, mostra[j].linies, totes, c, calibrat(), fw, corba, ms);
            QVERIFY2(f.detectat && f.teActivitat, f.missatge.c_str());
            pulls[j].push_back((f.activitat.activitat - mostra[j].A) / f.activitat.sigma);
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
    // The points' own scatter about the curve is what their uncertainties say.
    QVERIFY2(std::fabs(moments(chi2).mitja - 1) < 0.15, qPrintable(QString::number(moments(chi2).mitja)));
}

// The MDA of Cs-137 found on a sample without it (a Co-60 peak gives the width), then 1000 spectra
// with that activity of Cs-137 added: its line is detected (net window counts above L_C) in 95 % +- 3 %.
void TstAnalisiActivitat::mdaDeCapACap()
{
    const BibliotecaGamma bib = bibliotecaDelFitxer();
    std::mt19937_64 rng(137);
    std::vector<PuntEficiencia> p;
    for (double e : {122.0, 244.0, 344.0, 444.0, 779.0, 964.0, 1112.0, 1408.0})
        p.push_back({e, eficienciaVertadera(e), 0.005 * eficienciaVertadera(e)});
    CorbaEficiencia corba;
    std::string error;
    QVERIFY(corba.ajusta(p, 3, error));
    Mesura ms;
    ms.tempsViu = ms.tempsReal = 20000;
    ms.inici = ms.referencia = 1.7e9;
    const std::vector<LiniaGamma> co = liniesUtils(bib, "Co-60", 100, 1500);
    const std::vector<LiniaGamma> cs = liniesUtils(bib, "Cs-137", 100, 1500);
    QCOMPARE(cs.size(), std::size_t(1));
    std::vector<double> mitges(kCanals);
    for (int i = 0; i < kCanals; ++i)
        mitges[i] = continu(i, ms.tempsViu);
    for (const LiniaGamma& l : co)
        afegeixPic(mitges, l.energia, 30000);
    // The blank as measured: the MDA is what the analysis of that one spectrum says.
    const std::vector<double> blanc = mostreja(mitges, rng);
    const std::vector<PicDeLinia> pc = ajustaLinies(blanc, calibrat(), co);
    const ModelFwhm fw = ModelFwhm::dePics(pc, calibrat());
    QVERIFY(fw.valid);
    const std::vector<PicDeLinia> ps = ajustaLinies(blanc, calibrat(), cs);
    const FilaActivitat f = analitzaNuclid("Cs-137", cs, ps, blanc, calibrat(), fw, corba, ms);
    QVERIFY(!f.detectat);
    QVERIFY2(f.teLimit, f.missatge.c_str());
    QVERIFY(f.limit.teLimitIso);
    QVERIFY(std::fabs(f.limit.limitIsoBq / f.limit.mdaCurrie - 1) < 0.05);
    double T = 0, sT = 0;
    QVERIFY(cs[0].semiperiodeSegons(T, sT));
    FactorDecaiment fd;
    QVERIFY(factorDecaiment(ms, T, fd, error));
    const double area =
        f.limit.mdaCurrie * cs[0].intensitat / 100 * eficienciaVertadera(cs[0].energia) * ms.tempsViu / fd.total;
    std::vector<double> amb = mitges;
    afegeixPic(amb, cs[0].energia, area);
    double canal = 0;
    QVERIFY(calibrat().canalDe(cs[0].energia, canal));
    int detectats = 0;
    for (int k = 0; k < 1000; ++k) {
        const std::vector<double> c = mostreja(amb, rng);
        FonsFinestra ff;
        QVERIFY(fonsFinestra(c, canal, fw.fwhm(cs[0].energia), ff, error));
        detectats += detectat(ff.bruta - ff.fons, ff.fons, ff.varianciaFons);
    }
    QVERIFY2(std::fabs(detectats / 1000.0 - 0.95) < 0.03, qPrintable(QString::number(detectats)));
}

// A calibration that does not rise, or no channels: every line reported outside, nothing fitted.
void TstAnalisiActivitat::calibratDolent()
{
    std::vector<double> c(kCanals, 10.0);
    std::vector<LiniaGamma> l(1);
    l[0].nuclid = "X";
    l[0].energia = 661.657;
    l[0].intensitat = 85;
    for (int cas = 0; cas < 3; ++cas) {
        CalibratCanals cal;
        cal.canals = cas == 2 ? 0 : kCanals;
        if (cas == 0)
            cal.energia = [](double x) { return 2000 - x; };
        if (cas == 2)
            cal.energia = energiaCanal;
        const std::vector<PicDeLinia> p = ajustaLinies(c, cal, l);
        QCOMPARE(p.size(), std::size_t(1));
        QVERIFY(!p[0].ajustat);
        QVERIFY(!p[0].motiu.empty());
    }
}

QTEST_GUILESS_MAIN(TstAnalisiActivitat)
#include "tst_analisiactivitat.moc"
