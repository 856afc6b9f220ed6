#include "BancMotor.h"
#include "Identificacio.h"
#include "LiniesGamma.h"
#include "Nombres.h"

#include <QtTest>

#include <limits>
#include <random>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A real spectrum of tests/data into slot s (channel j at index j).
bool llegeixCsv(Magatzem& m, const QString& nom, int s)
{
    QFile f(QString(ZENTAVO_REAL_SPECTRA_DIR "/") + nom);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    f.readLine();
    int n = 0;
    while (!f.atEnd() && n < kPunts) {
        const QList<QByteArray> camps = f.readLine().trimmed().split(',');
        if (camps.size() < 2)
            continue;
        m.canals(n, s) = n;
        m.comptes(n, s) = camps[1].toInt();
        ++n;
    }
    m.nombreEspectres = int16_t(std::max<int>(m.nombreEspectres, s + 1));
    m.puntsCarregats[std::size_t(s)] = int16_t(n);
    return n > 1000;
}

BibliotecaGamma bibliotecaDelFitxer()
{
    QFile f(ZENTAVO_LINIES_GAMMA);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = f.readAll();
    return BibliotecaGamma::llegeix(std::string_view(text.constData(), std::size_t(text.size())));
}

// Var(B) formed without the weights: B is linear in the window counts, so its derivative by y_k is
// B(y + e_k) - B(y), each B from the ordinary least-squares slope and intercept of the window points.
double varianciaPerDerivades(const Magatzem& m, const RegioAvaluada& r)
{
    const int s = r.espectre;
    std::vector<int> finestra;
    for (int j = std::max(r.roiInici - 75, 0); j <= r.roiInici; ++j)
        finestra.push_back(j);
    for (int j = r.roiFinal; j <= std::min(r.roiFinal + 75, kPunts - 1); ++j)
        finestra.push_back(j);
    std::vector<double> y;
    for (int j : finestra)
        y.push_back(m.comptes(j, s));

    auto fonsSotaRegio = [&](const std::vector<double>& yy) {
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (std::size_t k = 0; k < finestra.size(); ++k) {
            const double x = m.canals(finestra[k], s);
            n += 1;
            sx += x;
            sy += yy[k];
            sxx += x * x;
            sxy += x * yy[k];
        }
        const double c = (sxy * n - sy * sx) / (sxx * n - sx * sx);
        const double d = (sxx * sy - sxy * sx) / (sxx * n - sx * sx);
        double B = 0;
        for (int i = r.roiInici; i <= r.roiFinal; ++i)
            B += c * m.canals(i, s) + d;
        return B;
    };
    const double B0 = fonsSotaRegio(y);
    double v = 0;
    for (std::size_t k = 0; k < y.size(); ++k) {
        std::vector<double> y1 = y;
        y1[k] += 1;
        const double derivada = fonsSotaRegio(y1) - B0;
        v += derivada * derivada * std::max(y[k], 0.0);
    }
    return v;
}

// N and the centroid of region r for counts y (by table index), the least-squares line refitted to the
// windows of y; and Var(N), Var(c) by their derivatives by every count, formed by differences.
struct NetaICentroide {
    double N = 0, c = 0;
};
NetaICentroide netaICentroide(const Magatzem& m, const RegioAvaluada& r, const std::vector<double>& y)
{
    const int s = r.espectre;
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    const auto punt = [&](int j) {
        const double x = m.canals(j, s);
        n += 1;
        sx += x;
        sy += y[std::size_t(j)];
        sxx += x * x;
        sxy += x * y[std::size_t(j)];
    };
    for (int j = std::max(r.roiInici - 75, 0); j <= r.roiInici; ++j)
        punt(j);
    for (int j = r.roiFinal; j <= std::min(r.roiFinal + 75, kPunts - 1); ++j)
        punt(j);
    const double pendent = (sxy * n - sy * sx) / (sxx * n - sx * sx);
    const double terme = (sxx * sy - sxy * sx) / (sxx * n - sx * sx);
    double s0 = 0, s1 = 0;
    for (int i = r.roiInici; i <= r.roiFinal; ++i) {
        const double net = y[std::size_t(i)] - (pendent * m.canals(i, s) + terme);
        s0 += net;
        s1 += i * net;
    }
    return {s0, s1 / s0};
}
void variancesPerDerivades(const Magatzem& m, const RegioAvaluada& r, double& varN, double& varC)
{
    std::vector<double> y(static_cast<std::size_t>(kPunts));
    for (int j = 0; j < kPunts; ++j)
        y[std::size_t(j)] = m.comptes(j, r.espectre);
    const NetaICentroide base = netaICentroide(m, r, y);
    varN = varC = 0;
    const double h = 1e-3;
    for (int j = 0; j < kPunts; ++j) {
        if (y[std::size_t(j)] <= 0)
            continue;
        std::vector<double> y1 = y;
        y1[std::size_t(j)] += h;
        const NetaICentroide d = netaICentroide(m, r, y1);
        varN += std::pow((d.N - base.N) / h, 2) * y[std::size_t(j)];
        varC += std::pow((d.c - base.c) / h, 2) * y[std::size_t(j)];
    }
}

const char* kBibliotecaPetita = "# comment\n"
                                "\n"
                                "Aa-1 ; 100.0 ; 50 ; 1 d ; T\n"
                                "Bb-2 ; 101.0 ; 10 ; 2 h ; T\n"
                                "Cc-3 ; 99.0 ; 30 ; 3 a ; T\n"
                                "Dd-4 ; 103.5 ; 5 ; 4 s ; T\n"
                                "Ee-5 ; 96.0 ; - ; - ; T\n";

} // namespace

class TstIdentificacio : public QObject {
    Q_OBJECT

private slots:
    void init() { b = std::make_unique<BancMotor>(); }

    void casPetitMinimsQuadrats();
    void mesuraDelFitxer_data();
    void mesuraDelFitxer();
    void casPetitPerPunts();
    void sigmaNIgualQueLaFormula_data();
    void sigmaNIgualQueLaFormula();
    void pendentDeFinestresAsimetriques();
    void unitats_data();
    void unitats();
    void candidatsOrdreIToleranca_data();
    void candidatsOrdreIToleranca();
    void candidatsComAMoltDeu();
    void senseCalibratNoHiHaCandidats();
    void regioBuidaNoTeCentroide();
    void llegeixBiblioteca_data();
    void llegeixBiblioteca();
    void bibliotecaDelPrograma();
    void calibratDeDuesParelles();
    void calibratTerceraReemplacaLaMesVella();
    void calibratMateixCanalRefusat();
    void textCalibratEsRellegeix_data();
    void textCalibratEsRellegeix();
    void textCopiat();
    void k40EnElKelp();
    void eu152CalibratAmbDuesLinies();
    void liniesDeReferencia();
    void pullsClassics_data();
    void pullsClassics();
    void ajustEu152_data();
    void ajustEu152();
    void ajustALInforme();
    void capPicSignificatiu_data();
    void capPicSignificatiu();
    void calibratsExtrems_data();
    void calibratsExtrems();

private:
    // Flat background of 10 counts with the peak 10, 20, 40, 20, 10 at channels 100 to 104.
    void ompleCasPetit()
    {
        b->omple(0, [](int i) {
            switch (i) {
            case 101:
                return 20;
            case 102:
                return 40;
            case 103:
                return 20;
            default:
                return 10;
            }
        });
    }
    static RegioAvaluada regio(int inici, int final, double c, double d, int metode = 1)
    {
        RegioAvaluada r;
        r.avaluada = true;
        r.roiInici = int16_t(inici);
        r.roiFinal = int16_t(final);
        r.espectre = 0;
        r.fonsC = c;
        r.fonsD = d;
        r.metodeFons = MetodeFons(metode);
        return r;
    }
    // The least-squares fit of the engine for a region of slot s, kept as the viewer keeps it.
    RegioAvaluada ajusta(int inici, int final, int s = 0)
    {
        b->m.roiInici = int16_t(inici);
        b->m.roiFinal = int16_t(final);
        b->m.espectreSeleccionat = int16_t(s);
        b->motor.fonsMinimsQuadrats(b->visor.general);
        b->motor.guardaRegioAvaluada(b->motor.avaluaRegioEnCurs(MetodeFons::MinimsQuadrats));
        return b->m.regioAvaluada;
    }
    std::unique_ptr<BancMotor> b;
};

// By hand: the windows 25..100 and 104..179 hold 10 counts each, so the line is 10 and M = 152; their
// mean channel is 102, the region's too, so every weight sum is n/M = 5/152 and
// Var(B) = 152 (5/152)^2 10 = 250/152. G = 100, B = 50, N = 50. The edge channels 100 and 104 are in G
// and in the windows: Var(N) = 100 + 250/152 - 2 (5/152) (10 + 10) = 100 + 50/152.
// Net counts 0, 10, 30, 10, 0: centroid 102, variance 20/50, FWHM 2.35 sqrt(0.4). sigma c in full: the
// region's terms sum (i - 102)^2 y_i = 4 10 + 20 + 20 + 4 10 = 120; through the line, the windows' mean
// is 102 so only the slope term is left, sum_i (i - 102)(x_i - 102) = 10 times (x_j - 102) / Sxx with
// Sxx = 2 sum_{d=2..77} d^2 = 310308: Var(c) = (sum_j d_j^2 y_j) / 50^2 with d_j = [region](j - 102) -
// 10 (x_j - 102) / Sxx counted once per window j stands in.
void TstIdentificacio::mesuraDelFitxer_data()
{
    QTest::addColumn<double>("viu");
    QTest::addColumn<double>("real");
    QTest::addColumn<QString>("data");
    QTest::newRow("none known") << -1.0 << -1.0 << QString();
    QTest::newRow("all known") << 65.0 << 70.0 << QStringLiteral("2020-09-16T12:00:48");
    QTest::newRow("live time alone") << 3564.0 << -1.0 << QString();
    QTest::newRow("zero live time") << 0.0 << 10.0 << QString();
}

// The report names live time, real time and start when the slot's file gave them, and N per second
// of live time beside N (with its sigma divided alike); none of it for a spectrum that says nothing.
void TstIdentificacio::mesuraDelFitxer()
{
    QFETCH(double, viu);
    QFETCH(double, real);
    QFETCH(QString, data);
    ompleCasPetit();
    MetadadesEspectre& md = b->m.metadades[0];
    if (viu >= 0)
        md.tempsViu = viu;
    if (real >= 0)
        md.tempsReal = real;
    md.dataInici = data.toStdString();
    const RegioAvaluada r = ajusta(100, 104);
    const InformeRegio inf = calculaInforme(b->m, r, BibliotecaGamma{});
    QMap<QString, QString> e;
    for (const ElementInforme& x : elementsInforme(inf, "x"))
        e.insert(QString::fromStdString(x.etiqueta), QString::fromStdString(x.valor));
    QCOMPARE(e.contains(QStringLiteral("Temps viu")), viu >= 0);
    QCOMPARE(e.contains(QStringLiteral("Temps real")), real >= 0);
    QCOMPARE(e.value(QStringLiteral("Inici de la mesura")), data);
    QCOMPARE(e.contains(QStringLiteral("N per segon de temps viu")), viu > 0);
    if (viu > 0) {
        const QString esperat =
            QString::fromStdString(numeroInforme(inf.regio.neta / viu) + " ± " + numeroInforme(inf.sigmaNeta / viu));
        QVERIFY2(e.value(QStringLiteral("N per segon de temps viu")).startsWith(esperat),
                 qPrintable(e.value(QStringLiteral("N per segon de temps viu"))));
        QCOMPARE(e.value(QStringLiteral("Temps viu")), QString::fromStdString(numeroInforme(viu) + " s"));
    }
}

void TstIdentificacio::casPetitMinimsQuadrats()
{
    ompleCasPetit();
    const RegioAvaluada r = ajusta(100, 104);
    QCOMPARE(b->m.fonsC, 0.0);
    QCOMPARE(b->m.fonsD, 10.0);

    double varB = 0;
    QVERIFY(varianciaFonsMinimsQuadrats(b->m, r, varB));
    QCOMPARE(varB, 250.0 / 152.0);

    const InformeRegio inf = calculaInforme(b->m, r, BibliotecaGamma{});
    QCOMPARE(inf.regio.bruta, int64_t(100));
    QCOMPARE(inf.regio.fons, 50.0);
    QCOMPARE(inf.regio.neta, int64_t(50));
    QVERIFY(!inf.sigmaAprox);
    QCOMPARE(inf.sigmaNeta, std::sqrt(100.0 + 50.0 / 152.0));
    QVERIFY(inf.teSenyal);
    QCOMPARE(inf.senyal, 50.0 / std::sqrt(100.0 + 50.0 / 152.0));
    QVERIFY(inf.regio.teCentroide);
    QCOMPARE(inf.regio.centroide, 102.0);
    QVERIFY(inf.regio.teFwhm);
    QCOMPARE(inf.regio.fwhm, 2.35 * std::sqrt(0.4));
    QVERIFY(inf.teSigmaCentroide);
    const double Sxx = 310308;
    double v = 0;
    for (int j = 25; j <= 179; ++j) {
        const double d = (j >= 100 && j <= 104 ? j - 102.0 : 0.0) -
                         10 * (j - 102.0) / Sxx * ((j <= 100 ? 1 : 0) + (j >= 104 ? 1 : 0));
        v += d * d * b->m.comptes(j, 0);
    }
    QVERIFY(std::abs(inf.sigmaCentroide - std::sqrt(v) / 50) < 1e-12);
    // Larger than the background-free sqrt(variance / N) it replaces.
    QVERIFY(inf.sigmaCentroide > std::sqrt(0.4) / std::sqrt(50.0));
    QVERIFY(!inf.calibrat);
}

// The same region over a point-picked background: sigma N = sqrt(G + B) = sqrt(150), approximate.
void TstIdentificacio::casPetitPerPunts()
{
    ompleCasPetit();
    const InformeRegio inf = calculaInforme(b->m, regio(100, 104, 0, 10, 4), BibliotecaGamma{});
    QVERIFY(inf.sigmaAprox);
    QCOMPARE(inf.sigmaNeta, std::sqrt(150.0));
    QCOMPARE(inf.regio.neta, int64_t(50));

    // A negative background counts as 0 in sigma N; one above the data makes N negative and leaves no
    // sigma c.
    const InformeRegio negatiu = calculaInforme(b->m, regio(100, 104, 0, -30, 4), BibliotecaGamma{});
    QCOMPARE(negatiu.sigmaNeta, std::sqrt(100.0));
    const InformeRegio sobre = calculaInforme(b->m, regio(100, 104, 0, 30, 2), BibliotecaGamma{});
    QCOMPARE(sobre.sigmaNeta, std::sqrt(250.0));
    QVERIFY(sobre.regio.neta < 0);
    QVERIFY(!sobre.teSigmaCentroide);
}

void TstIdentificacio::sigmaNIgualQueLaFormula_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("final");
    QTest::newRow("kelp K-40") << "hpge_kelp_k40.csv" << 958 << 972;
    QTest::newRow("Eu-152 344 keV") << "hpge_eu152.csv" << 218 << 228;
    QTest::newRow("fons Tl-208 2614 keV") << "hpge_background.csv" << 1770 << 1786;
    QTest::newRow("NaI, finestra retallada al canal 0") << "nai_digibase.csv" << 60 << 80;
}

// On real spectra: the report's sigma N and sigma c are those of N and c as functions of every count,
// formed independently by refitting the line to counts moved one at a time.
void TstIdentificacio::sigmaNIgualQueLaFormula()
{
    QFETCH(QString, csv);
    QFETCH(int, inici);
    QFETCH(int, final);
    QVERIFY(llegeixCsv(b->m, csv, 0));
    const RegioAvaluada r = ajusta(inici, final);
    const InformeRegio inf = calculaInforme(b->m, r, BibliotecaGamma{});

    const double varB = varianciaPerDerivades(b->m, r);
    QVERIFY(varB > 0);
    double G = 0;
    for (int i = inici; i <= final; ++i)
        G += b->m.comptes(i, 0);
    QCOMPARE(double(inf.regio.bruta), G);
    QVERIFY(!inf.sigmaAprox);
    double varN = 0, varC = 0;
    variancesPerDerivades(b->m, r, varN, varC);
    QVERIFY2(std::abs(inf.sigmaNeta - std::sqrt(varN)) <= 1e-6 * std::sqrt(varN),
             qPrintable(QString("%1 vs %2").arg(inf.sigmaNeta, 0, 'g', 17).arg(std::sqrt(varN), 0, 'g', 17)));
    // The edge channels' covariance makes it smaller than sqrt(G + Var(B)).
    QVERIFY(inf.sigmaNeta < std::sqrt(G + varB));
    // A background above the counts (N < 0) leaves no sigma c.
    QCOMPARE(inf.teSigmaCentroide, inf.regio.neta > 0);
    if (inf.teSigmaCentroide)
        QVERIFY2(std::abs(inf.sigmaCentroide - std::sqrt(varC)) <= 1e-5 * std::sqrt(varC),
                 qPrintable(QString("%1 vs %2").arg(inf.sigmaCentroide, 0, 'g', 17).arg(std::sqrt(varC), 0, 'g', 17)));
}

// A region near channel 0: the left window is cut short, so the weight sums carry the slope term and
// differ from n/M; the closed form still matches the derivatives.
void TstIdentificacio::pendentDeFinestresAsimetriques()
{
    b->omple(0, [](int i) { return 1000 - 2 * i + (i % 7); });
    const RegioAvaluada r = ajusta(20, 30);
    double varB = 0;
    QVERIFY(varianciaFonsMinimsQuadrats(b->m, r, varB));
    const double esperat = varianciaPerDerivades(b->m, r);
    QVERIFY(std::abs(varB - esperat) <= 1e-9 * esperat);
    // Not the flat-weight value: M = 21 + 76 points, n = 11.
    double sumaY = 0;
    for (int j = 0; j <= 20; ++j)
        sumaY += b->m.comptes(j, 0);
    for (int j = 30; j <= 105; ++j)
        sumaY += b->m.comptes(j, 0);
    QVERIFY(std::abs(varB - (11.0 / 97.0) * (11.0 / 97.0) * sumaY) > 1);
}

void TstIdentificacio::unitats_data()
{
    QTest::addColumn<QString>("unitats");
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("desconeguda");
    QTest::newRow("keV") << "keV" << 1.0 << false;
    QTest::newRow("KEV") << "KEV" << 1.0 << false;
    QTest::newRow("MeV") << "MeV" << 1000.0 << false;
    QTest::newRow("mev") << "mev" << 1000.0 << false;
    QTest::newRow("eV") << "eV" << 0.001 << false;
    QTest::newRow("EV amb blancs") << "  EV " << 0.001 << false;
    QTest::newRow("buida") << "" << 1.0 << false;
    QTest::newRow("un blanc") << " " << 1.0 << false;
    QTest::newRow("canals") << "canals" << 1.0 << true;
    QTest::newRow("GeV") << "GeV" << 1.0 << true;
}

void TstIdentificacio::unitats()
{
    QFETCH(QString, unitats);
    QFETCH(double, factor);
    QFETCH(bool, desconeguda);
    bool d = !desconeguda;
    QCOMPARE(factorKeV(unitats.toStdString(), d), factor);
    QCOMPARE(d, desconeguda);

    // The note appears in the report exactly for the unknown units.
    ompleCasPetit();
    b->m.calibratM = factor == 1000 ? 0.001 : factor == 0.001 ? 1000 : 1;
    b->m.calibratN = 0;
    b->m.unitatsEnergia = unitats.toStdString();
    const InformeRegio inf = calculaInforme(b->m, regio(100, 104, 0, 10), BibliotecaGamma{});
    bool nota = false;
    for (const ElementInforme& e : elementsInforme(inf, "x"))
        nota = nota || e.valor == "Unitats desconegudes: es suposa keV";
    QCOMPARE(nota, desconeguda);
    // Centroid 102 channels is 102 keV whatever the unit, and the energy is shown in the unit typed.
    QCOMPARE(inf.centroideEnergia * inf.aKeV, 102.0);
}

void TstIdentificacio::candidatsOrdreIToleranca_data()
{
    QTest::addColumn<double>("M");
    QTest::addColumn<double>("N");
    QTest::addColumn<QString>("unitats");
    QTest::addColumn<QStringList>("esperats");
    // Centroid 102, FWHM 2.35 sqrt(0.4) = 1.486 channels. Lines at 96, 99, 100, 101, 103.5 keV.
    // M = 1: tolerance max(1.486, 2) = 2: 101 (1 away), 103.5 (1.5), 100 (2).
    QTest::newRow("M 1 keV") << 1.0 << 0.0 << "keV" << QStringList{"Bb-2", "Dd-4", "Aa-1"};
    // M = 0.98 keV: centroid at 99.96 keV; tolerance 1.96: 100 (0.04), 101 (1.04), 99 (0.96)
    // are within; 99 is nearer than 101.
    QTest::newRow("M 0.98, N 0") << 0.98 << 0.0 << "keV" << QStringList{"Aa-1", "Cc-3", "Bb-2"};
    // M = 3: tolerance max(4.46, 6) = 6 around 306 keV: nothing.
    QTest::newRow("M 3 lluny") << 3.0 << 0.0 << "keV" << QStringList{};
    // MeV: 0.001 MeV per channel and 0.0001 MeV put the centroid at 102.1 keV; tolerance 2 keV: 101 (1.1
    // away) and 103.5 (1.4); 100 (2.1) is out.
    QTest::newRow("M 0.001 MeV") << 0.001 << 0.0001 << "MeV" << QStringList{"Bb-2", "Dd-4"};
    // eV: the same calibration in eV.
    QTest::newRow("M 1000 eV") << 1000.0 << 100.0 << "eV" << QStringList{"Bb-2", "Dd-4"};
}

void TstIdentificacio::candidatsOrdreIToleranca()
{
    QFETCH(double, M);
    QFETCH(double, N);
    QFETCH(QString, unitats);
    QFETCH(QStringList, esperats);
    ompleCasPetit();
    b->m.calibratM = M;
    b->m.calibratN = N;
    b->m.unitatsEnergia = unitats.toStdString();
    const BibliotecaGamma bib = BibliotecaGamma::llegeix(kBibliotecaPetita);
    const InformeRegio inf = calculaInforme(b->m, regio(100, 104, 0, 10), bib, std::nullopt);
    QStringList trobats;
    for (const Candidat& c : inf.candidats)
        trobats << QString::fromStdString(c.linia.nuclid);
    QCOMPARE(trobats, esperats);
    for (std::size_t k = 1; k < inf.candidats.size(); ++k)
        QVERIFY(std::abs(inf.candidats[k - 1].diferencia) <= std::abs(inf.candidats[k].diferencia));
}

// Twelve lines equally near: the ten of highest intensity, highest first; the nearest line leads.
void TstIdentificacio::candidatsComAMoltDeu()
{
    std::string text;
    for (int k = 0; k < 12; ++k)
        text +=
            "X-" + std::to_string(k) + " ; " + (k % 2 ? "101" : "103") + " ; " + std::to_string(k + 1) + " ; 1 d ; T\n";
    text += "Prop ; 102.25 ; 0.5 ; 1 d ; T\n";
    ompleCasPetit();
    b->m.calibratM = 1;
    b->m.calibratN = 0;
    const InformeRegio inf = calculaInforme(b->m, regio(100, 104, 0, 10), BibliotecaGamma::llegeix(text), std::nullopt);
    QCOMPARE(inf.candidats.size(), std::size_t(10));
    QCOMPARE(inf.candidats[0].linia.nuclid, std::string("Prop"));
    QCOMPARE(inf.candidats[0].diferencia, 0.25);
    for (std::size_t k = 1; k < 10; ++k)
        QCOMPARE(inf.candidats[k].linia.intensitat, double(13 - k));
}

void TstIdentificacio::senseCalibratNoHiHaCandidats()
{
    ompleCasPetit();
    b->m.calibratM = 0;
    b->m.calibratN = 100;
    const InformeRegio inf = calculaInforme(b->m, regio(100, 104, 0, 10), BibliotecaGamma::llegeix(kBibliotecaPetita));
    QVERIFY(!inf.calibrat);
    QVERIFY(inf.candidats.empty());
    const auto el = elementsInforme(inf, "f.cal");
    QCOMPARE(el.back().valor, std::string("Sense calibrat en energia no es pot identificar."));
    for (const ElementInforme& e : el)
        QVERIFY(e.etiqueta.find("energia") == std::string::npos);
}

// Right-to-left and flat regions: zeros and no centroid, never NaN in the texts.
void TstIdentificacio::regioBuidaNoTeCentroide()
{
    ompleCasPetit();
    b->m.calibratM = 1;
    const InformeRegio buida =
        calculaInforme(b->m, regio(110, 100, 0, 10), BibliotecaGamma::llegeix(kBibliotecaPetita));
    QCOMPARE(buida.regio.bruta, int64_t(0));
    QVERIFY(!buida.regio.teCentroide);
    QVERIFY(buida.candidats.empty());
    const InformeRegio plana = calculaInforme(b->m, regio(10, 20, 0, 10), BibliotecaGamma{});
    QVERIFY(!plana.regio.teCentroide);
    QVERIFY(!plana.regio.teFwhm);
    for (const ElementInforme& e : elementsInforme(plana, "f"))
        QVERIFY2(e.valor.find("nan") == std::string::npos && e.valor.find("inf") == std::string::npos, e.valor.c_str());
    const InformeRegio foraSlot = calculaInforme(
        b->m,
        [&] {
            RegioAvaluada r = regio(100, 104, 0, 10);
            r.espectre = 40;
            return r;
        }(),
        BibliotecaGamma{});
    QCOMPARE(foraSlot.regio.bruta, int64_t(0));
}

void TstIdentificacio::llegeixBiblioteca_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("linies");
    QTest::addColumn<int>("rebutjades");
    QTest::newRow("bona") << "K-40 ; 1460.820 ; 10.66 ; 1.248E9 a ; ENSDF\n" << 1 << 0;
    QTest::newRow("CRLF i blancs") << "  K-40;1460.820;10.66;1.248E9 a;ENSDF \r\n\r\n" << 1 << 0;
    QTest::newRow("sense intensitat") << "Pb X-K ; 74.969 ; - ; - ; NIST" << 1 << 0;
    QTest::newRow("comentaris") << "# a ; 1 ; 2 ; 3 ; 4\n#\n" << 0 << 0;
    QTest::newRow("quatre camps") << "K-40 ; 1460.8 ; 10 ; 1 a\n" << 0 << 1;
    QTest::newRow("sis camps") << "K-40 ; 1460.8 ; 10 ; 1 a ; X ; Y\n" << 0 << 1;
    QTest::newRow("coma decimal") << "K-40 ; 1460,8 ; 10 ; 1 a ; X\n" << 0 << 1;
    QTest::newRow("energia no numerica") << "K-40 ; keV ; 10 ; 1 a ; X\n" << 0 << 1;
    QTest::newRow("energia zero") << "K-40 ; 0 ; 10 ; 1 a ; X\n" << 0 << 1;
    QTest::newRow("intensitat negativa") << "K-40 ; 1460.8 ; -3 ; 1 a ; X\n" << 0 << 1;
    QTest::newRow("sense nom") << " ; 1460.8 ; 3 ; 1 a ; X\n" << 0 << 1;
    QTest::newRow("una bona entre dues dolentes") << "x\nK-40 ; 1460.8 ; 3 ; 1 a ; X\ny ; z\n" << 1 << 2;
}

void TstIdentificacio::llegeixBiblioteca()
{
    QFETCH(QString, text);
    QFETCH(int, linies);
    QFETCH(int, rebutjades);
    const BibliotecaGamma bib = BibliotecaGamma::llegeix(text.toStdString());
    QCOMPARE(int(bib.linies().size()), linies);
    QCOMPARE(int(bib.liniesRebutjades()), rebutjades);
    if (linies == 1 && text.contains("1460.820")) {
        const LiniaGamma& l = bib.linies().front();
        QCOMPARE(l.nuclid, std::string("K-40"));
        QCOMPARE(l.energia, 1460.820);
        QCOMPARE(l.intensitat, 10.66);
        QCOMPARE(l.semiperiode, std::string("1.248E9 a"));
        QCOMPARE(l.font, std::string("ENSDF"));
    }
}

// The file the program carries: every line reads, and every nuclide it promises is there.
void TstIdentificacio::bibliotecaDelPrograma()
{
    const BibliotecaGamma bib = bibliotecaDelFitxer();
    QString rebutjades;
    for (std::size_t n : bib.numerosRebutjats())
        rebutjades += QString::number(n) + " ";
    QVERIFY2(bib.liniesRebutjades() == 0, qPrintable("lines " + rebutjades));
    QVERIFY(bib.linies().size() > 200);

    std::set<std::string> nuclids;
    for (const LiniaGamma& l : bib.linies()) {
        nuclids.insert(l.nuclid);
        QVERIFY(l.energia > 5 && l.energia < 3000);
        QVERIFY(l.font == "DDEP" || l.font == "ENSDF" || l.font == "NIST" || l.font == "CODATA");
        QVERIFY2(!l.teIntensitat() || l.intensitat <= 200, l.nuclid.c_str());
        QVERIFY2(l.teIntensitat() == !l.semiperiode.empty(), l.nuclid.c_str());
    }
    for (const char* n :
         {"Na-22",  "Mn-54",  "Co-57",  "Co-60",  "Y-88",   "Cd-109", "Sn-113",      "Ba-133",  "Cs-137",
          "Eu-152", "Eu-154", "Am-241", "Hg-203", "K-40",   "Th-234", "Pa-234m",     "Ra-226",  "Pb-214",
          "Bi-214", "Pb-210", "U-235",  "Ac-228", "Pb-212", "Bi-212", "Tl-208",      "Cs-134",  "I-131",
          "Ru-103", "Ru-106", "Zr-95",  "Nb-95",  "Ce-141", "Ce-144", "Sb-125",      "Ag-110m", "Co-58",
          "Zn-65",  "Cr-51",  "Fe-59",  "Ba-140", "La-140", "Tc-99m", "I-123",       "I-125",   "In-111",
          "Tl-201", "Ga-67",  "Lu-177", "F-18",   "Ir-192", "Be-7",   "Aniquilació", "Pb X-K"})
        QVERIFY2(nuclids.count(n) == 1, n);

    // A few lines every spectroscopist knows by heart.
    const auto te = [&](const char* nuclid, double e) { return !bib.liniesDe(nuclid, e - 0.0005, e + 0.0005).empty(); };
    QVERIFY(te("K-40", 1460.820));
    QVERIFY(te("Cs-137", 661.657));
    QVERIFY(te("Co-60", 1173.228));
    QVERIFY(te("Co-60", 1332.492));
    QVERIFY(te("Eu-152", 344.2785));
    QVERIFY(te("Tl-208", 2614.511));
    QVERIFY(te("Aniquilació", 510.999));
    QVERIFY(te("Pb X-K", 74.969));
    QCOMPARE(bib.liniesDe("Eu-152", 0, 3000).size(), std::size_t(14));
}

void TstIdentificacio::calibratDeDuesParelles()
{
    CalibratPerPics c;
    QCOMPARE(c.afegeix(72.0, 121.7817), CalibratPerPics::Resultat::Guardat);
    QCOMPARE(c.nombreParelles(), 1);
    QCOMPARE(c.afegeix(951.0, 1408.013), CalibratPerPics::Resultat::Calculat);
    const double M = (1408.013 - 121.7817) / (951.0 - 72.0);
    QCOMPARE(c.M(), M);
    QCOMPARE(c.N(), 121.7817 - M * 72.0);
    // Given in the other order, the same line.
    CalibratPerPics d;
    d.afegeix(951.0, 1408.013);
    d.afegeix(72.0, 121.7817);
    QVERIFY(std::abs(d.M() - M) < 1e-12);
    QVERIFY(std::abs(d.N() - c.N()) < 1e-9);
}

void TstIdentificacio::calibratTerceraReemplacaLaMesVella()
{
    CalibratPerPics c;
    c.afegeix(100, 100);
    c.afegeix(200, 300);
    QCOMPARE(c.M(), 2.0);
    // (200, 300) and (400, 400): the first pair is gone.
    QCOMPARE(c.afegeix(400, 400), CalibratPerPics::Resultat::Calculat);
    QCOMPARE(c.parelles()[0].canal, 200.0);
    QCOMPARE(c.parelles()[1].canal, 400.0);
    QCOMPARE(c.M(), 0.5);
    QCOMPARE(c.N(), 200.0);
    // The older pair's channel may come back: it is replaced, not paired with.
    QCOMPARE(c.afegeix(200.2, 250), CalibratPerPics::Resultat::Calculat);
    QCOMPARE(c.parelles()[0].canal, 400.0);
}

void TstIdentificacio::calibratMateixCanalRefusat()
{
    CalibratPerPics c;
    c.afegeix(72.3, 121.78);
    QCOMPARE(c.afegeix(72.4, 244.7), CalibratPerPics::Resultat::Refusat);
    QCOMPARE(c.nombreParelles(), 1);
    QCOMPARE(c.parelles()[0].energia, 121.78);
    QCOMPARE(c.afegeix(951, 1408.013), CalibratPerPics::Resultat::Calculat);
    const double M = c.M();
    // Against the newer pair of two: refused, and the calibration stays.
    QCOMPARE(c.afegeix(950.6, 1400), CalibratPerPics::Resultat::Refusat);
    QCOMPARE(c.M(), M);
    QCOMPARE(c.afegeix(std::nan(""), 1400), CalibratPerPics::Resultat::Refusat);
    QCOMPARE(c.nombreParelles(), 2);
}

void TstIdentificacio::textCalibratEsRellegeix_data()
{
    QTest::addColumn<double>("v");
    QTest::newRow("pendent") << 1.513776;
    QTest::newRow("terme") << 0.567666;
    QTest::newRow("negatiu") << -12.25;
    QTest::newRow("petit") << 1.2345678901e-7;
    QTest::newRow("fraccio llarga") << 1286.2313 / 879.0;
}

// What is written into the calibration boxes reads back as the same number through the box's reader.
void TstIdentificacio::textCalibratEsRellegeix()
{
    QFETCH(double, v);
    const std::string t = textCalibrat(v);
    QVERIFY2(t.find(',') == std::string::npos, t.c_str());
    QVERIFY2(std::abs(valorInicial(t) - v) <= 1e-9 * std::abs(v), t.c_str());
}

void TstIdentificacio::textCopiat()
{
    ompleCasPetit();
    b->m.calibratM = 1;
    b->m.calibratN = 0;
    b->m.unitatsEnergia = "keV";
    const InformeRegio inf =
        calculaInforme(b->m, regio(100, 104, 0, 10), BibliotecaGamma::llegeix(kBibliotecaPetita), std::nullopt);
    const auto el = elementsInforme(inf, "pic.cal");
    const QString t = QString::fromStdString(textInforme(el, inf.candidats, ""));
    const QStringList linies = t.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(linies.size(), int(el.size() + inf.candidats.size()));
    for (const QString& l : linies)
        QCOMPARE(l.count('\t'), 1);
    QCOMPARE(linies[0], QString("Espectre\tpic.cal"));
    QVERIFY(t.contains("Àrea neta N\t50 ± 10.0\n"));
    QVERIFY(t.contains("Fons B\t50.0\n"));
    QVERIFY(t.contains("Centroide (energia)\t102 keV\n"));
    // The library's energy with the decimals it gives.
    QVERIFY(t.contains("Candidat 1\tBb-2, 101.0 keV, 10 %, 2 h, -1.00 keV\n"));
}

// The real kelp spectrum with the calibration of its file: the peak 958 to 972 is K-40 1460.8 keV.
void TstIdentificacio::k40EnElKelp()
{
    QVERIFY(llegeixCsv(b->m, "hpge_kelp_k40.csv", 0));
    b->m.calibratM = 1.513776;
    b->m.calibratN = 0.567666;
    b->m.unitatsEnergia = "keV";
    const InformeRegio inf = calculaInforme(b->m, ajusta(958, 972), bibliotecaDelFitxer());
    QVERIFY(!inf.candidats.empty());
    QCOMPARE(inf.candidats[0].linia.nuclid, std::string("K-40"));
    QCOMPARE(inf.candidats[0].linia.energia, 1460.820);
    QVERIFY(std::abs(inf.candidats[0].diferencia) < 2);
    QVERIFY(inf.senyal > 100);
}

// Two Eu-152 peaks taken as 121.8 and 1408.0 keV calibrate the spectrum; the peak near 223 is 344.3 keV.
void TstIdentificacio::eu152CalibratAmbDuesLinies()
{
    QVERIFY(llegeixCsv(b->m, "hpge_eu152.csv", 0));
    const BibliotecaGamma bib = bibliotecaDelFitxer();
    CalibratPerPics cal;
    const InformeRegio baix = calculaInforme(b->m, ajusta(68, 76), bib);
    const InformeRegio alt = calculaInforme(b->m, ajusta(946, 956), bib);
    QVERIFY(baix.regio.teCentroide && alt.regio.teCentroide);
    QCOMPARE(cal.afegeix(baix.regio.centroide, 121.7817), CalibratPerPics::Resultat::Guardat);
    QCOMPARE(cal.afegeix(alt.regio.centroide, 1408.013), CalibratPerPics::Resultat::Calculat);
    b->m.calibratM = cal.M();
    b->m.calibratN = cal.N();
    b->m.unitatsEnergia = "keV";
    const InformeRegio pic = calculaInforme(b->m, ajusta(218, 228), bib);
    QVERIFY(!pic.candidats.empty());
    QCOMPARE(pic.candidats[0].linia.nuclid, std::string("Eu-152"));
    QCOMPARE(pic.candidats[0].linia.energia, 344.2785);
}

// Thin grey strokes across the frame at the channels shown, the name at the top of each, close names on
// rows below one another, the pen put back; channels outside the displayed range are left out.
void TstIdentificacio::liniesDeReferencia()
{
    b->m.canalInicial = 100;
    b->m.canalFinal = 1123;
    b->m.canalsVisibles = 1024;
    SuperficieGravadora& g = b->visor.general;
    g.posaGrossor(3);
    g.posaEstil(2);
    g.buida();
    b->motor.dibuixaLiniesReferencia(b->visor.general, {50, 500, 501, 502.5, 1000, 1123.5, std::nan("")}, "Eu-152");

    const double pas = (9600.0 - 600) / 1024;
    const auto linies = g.linies();
    QCOMPARE(linies.size(), std::size_t(4));
    const std::vector<double> canals = {500, 501, 502.5, 1000};
    for (std::size_t k = 0; k < linies.size(); ++k) {
        QCOMPARE(linies[k].x1, (canals[k] - 100) * pas + 300);
        QCOMPARE(linies[k].x2, linies[k].x1);
        QCOMPARE(linies[k].y1, 300.0);
        QCOMPARE(linies[k].y2, 6000.0 - 300);
        QCOMPARE(linies[k].color, kGrisClar);
        QCOMPARE(linies[k].grossor, 1);
        QCOMPARE(linies[k].estil, 0);
    }
    const auto noms = g.textos();
    QCOMPARE(noms.size(), std::size_t(4));
    for (std::size_t k = 0; k < noms.size(); ++k) {
        QCOMPARE(noms[k].text, std::string("Eu-152"));
        QCOMPARE(noms[k].x1, linies[k].x1 + 30);
    }
    // 500, 501 and 502.5 lie closer than a name's width: three rows; 1000 is back on the first.
    QCOMPARE(noms[0].y1, 315.0);
    QCOMPARE(noms[1].y1, 315.0 + SuperficieGravadora::kAlcadaText);
    QCOMPARE(noms[2].y1, 315.0 + 2 * SuperficieGravadora::kAlcadaText);
    QCOMPARE(noms[3].y1, 315.0);
    QCOMPARE(g.grossor(), 3);
    QCOMPARE(g.estil(), 2);

    // Nothing at all outside the range or on a plot without a usable size.
    g.buida();
    b->motor.dibuixaLiniesReferencia(b->visor.general, {10, 2000}, "X");
    QVERIFY(g.crides().empty());
    b->m.ampladaGrafic = 600;
    b->motor.dibuixaLiniesReferencia(b->visor.general, {500}, "X");
    QVERIFY(g.crides().empty());
}

void TstIdentificacio::pullsClassics_data()
{
    QTest::addColumn<double>("pendent");
    QTest::addColumn<quint64>("llavor");
    QTest::newRow("fons pla") << 0.0 << quint64(21);
    QTest::newRow("fons amb pendent") << -0.08 << quint64(22);
}

// The classic sigma N and sigma c on many Poisson spectra of one isolated peak over a straight
// background: the pulls (value - truth) / sigma have a standard deviation within 0.1 of 1 and a mean
// within 0.1 of 0. The truth is what the region's expected counts give: the peak's counts inside it, and
// its centroid.
void TstIdentificacio::pullsClassics()
{
    QFETCH(double, pendent);
    QFETCH(quint64, llavor);
    std::mt19937_64 g(llavor);
    std::uniform_real_distribution<double> U(0, 1);
    std::vector<double> pullsN, pullsC;
    for (int e = 0; e < 600; ++e) {
        const double fwhm = 3 + 5 * U(g), sigma = fwhm / 2.35482;
        const double centre = 1000 + U(g), area = 2000 * std::pow(10.0, U(g));
        const double nivell = 30 + 300 * U(g);
        const int inici = int(std::floor(centre - 2 * fwhm)), final = int(std::ceil(centre + 2 * fwhm));
        double netaVera = 0, momentVer = 0;
        b->omple(0, [&](int i) {
            const double pic = area * 0.5 *
                               (std::erfc(-(i + 0.5 - centre) / (sigma * std::sqrt(2.0))) -
                                std::erfc(-(i - 0.5 - centre) / (sigma * std::sqrt(2.0))));
            if (i >= inici && i <= final) {
                netaVera += pic;
                momentVer += i * pic;
            }
            const double esperat = std::max(0.0, nivell + pendent * (i - 1000) + pic);
            return int(std::poisson_distribution<int>(esperat)(g));
        });
        const InformeRegio inf = calculaInforme(b->m, ajusta(inici, final), BibliotecaGamma{}, std::nullopt);
        QVERIFY(!inf.sigmaAprox && inf.teSigmaCentroide);
        pullsN.push_back((double(inf.regio.neta) - netaVera) / inf.sigmaNeta);
        pullsC.push_back((inf.regio.centroide - momentVer / netaVera) / inf.sigmaCentroide);
    }
    for (const auto* p : {&pullsN, &pullsC}) {
        double m = 0, v = 0;
        for (double x : *p)
            m += x;
        m /= double(p->size());
        for (double x : *p)
            v += (x - m) * (x - m);
        const double sd = std::sqrt(v / double(p->size() - 1));
        qInfo("%s: mean %.3f, sd %.3f", p == &pullsN ? "N" : "c", m, sd);
        QVERIFY2(std::abs(m) <= 0.1, qPrintable(QString::number(m)));
        QVERIFY2(std::abs(sd - 1) <= 0.1, qPrintable(QString::number(sd)));
    }
}

void TstIdentificacio::ajustEu152_data()
{
    QTest::addColumn<double>("energia");
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("final");
    QTest::newRow("121.8") << 121.7817 << 67 << 77;
    QTest::newRow("244.7") << 244.6974 << 150 << 160;
    QTest::newRow("344.3") << 344.2785 << 218 << 228;
    QTest::newRow("411.1") << 411.1165 << 266 << 274;
    QTest::newRow("444.0") << 443.9606 << 286 << 296;
    QTest::newRow("778.9") << 778.9045 << 515 << 527;
    QTest::newRow("867.4") << 867.380 << 576 << 588;
    QTest::newRow("964.1") << 964.057 << 642 << 654;
    QTest::newRow("1085.8") << 1085.837 << 726 << 738;
    QTest::newRow("1112.1") << 1112.076 << 743 << 755;
    QTest::newRow("1408.0") << 1408.013 << 944 << 958;
}

// The Eu-152 lines of the real spectrum, with its file's calibration made linear: each gets a fitted
// area, and where the fit finds the peak (N / sigma N of at least 3) Eu-152 leads its candidates.
void TstIdentificacio::ajustEu152()
{
    QFETCH(double, energia);
    QFETCH(int, inici);
    QFETCH(int, final);
    QVERIFY(llegeixCsv(b->m, "hpge_eu152.csv", 0));
    // E = 16.228 + 0.365531 x (x the source channel, 4 to a point, at the group's middle 4 j + 1.5).
    b->m.calibratM = 4 * 0.365531;
    b->m.calibratN = 16.228 + 1.5 * 0.365531;
    b->m.unitatsEnergia = "keV";
    const InformeRegio inf = calculaInforme(b->m, ajusta(inici, final), bibliotecaDelFitxer());
    QVERIFY2(inf.ajust.convergit, inf.ajust.motiu.c_str());
    QVERIFY(!inf.ajust.pics.empty());
    const PicAjustat& p = inf.ajust.pics.front();
    qInfo("%.1f keV: classic N %lld +- %.1f; fit N %.1f +- %.1f, c %.3f +- %.3f, FWHM %.3f +- %.3f, chi2/ndf %.2f, %zu "
          "peaks",
          energia, (long long)inf.regio.neta, inf.sigmaNeta, p.area, p.sigmaArea, p.centroide, p.sigmaCentroide, p.fwhm,
          p.sigmaFwhm, inf.ajust.chi2PerGrau(), inf.ajust.pics.size());
    // Every line named gets a fitted area, the weak 411.1 and 444 keV lines too (the classic N of
    // their regions is about 0).
    QVERIFY(p.senyal >= 3);
    QVERIFY(inf.ajustSignificatiu);
    QVERIFY(!inf.candidats.empty());
    QCOMPARE(inf.candidats.front().linia.nuclid, std::string("Eu-152"));
    // The line named, or the library's entry for the same line (a doublet listed as one) within 0.1 keV.
    QVERIFY(std::abs(inf.candidats.front().linia.energia - energia) < 0.1);
    QCOMPARE(inf.candidats.front().pic, 0);

    if (energia == 344.2785) {
        // The width read off the data: the full width at half the peak's height above the fitted
        // background, by linear interpolation between channels.
        int cim = inici;
        for (int i = inici; i <= final; ++i) {
            if (b->m.comptes(i, 0) - inf.ajust.fons(i) > b->m.comptes(cim, 0) - inf.ajust.fons(cim))
                cim = i;
        }
        const auto net = [&](int i) { return b->m.comptes(i, 0) - inf.ajust.fons(i); };
        const double mig = net(cim) / 2;
        int e = cim, d = cim;
        while (net(e - 1) > mig)
            --e;
        while (net(d + 1) > mig)
            ++d;
        const double esquerra = e - (net(e) - mig) / (net(e) - net(e - 1));
        const double dreta = d + (net(d) - mig) / (net(d) - net(d + 1));
        qInfo("344.3 keV: half-maximum width %.3f, fitted FWHM %.3f +- %.3f", dreta - esquerra, p.fwhm, p.sigmaFwhm);
        QVERIFY(std::abs((dreta - esquerra) - p.fwhm) < p.sigmaFwhm);
    }
}

// The fitted part of the report: its rows, the peak's columns with their sigmas and the energies, the
// text "Copiar" takes; a fit that cannot be made says why and leaves the classic figures.
void TstIdentificacio::ajustALInforme()
{
    std::mt19937_64 g(5);
    b->omple(0, [&](int i) {
        const double pic = 3000 * std::exp(-0.5 * std::pow((i - 500.3) / 1.5, 2)) / (1.5 * std::sqrt(2 * M_PI));
        return int(std::poisson_distribution<int>(40 + pic)(g));
    });
    b->m.puntsCarregats[0] = 2048;
    b->m.calibratM = 2;
    b->m.calibratN = 10;
    b->m.unitatsEnergia = "keV";
    const InformeRegio inf =
        calculaInforme(b->m, ajusta(493, 508), BibliotecaGamma::llegeix("Xx-1 ; 1010.6 ; 50 ; 1 d ; T\n"));
    QVERIFY(inf.ajust.convergit);
    QCOMPARE(inf.ajust.pics.size(), std::size_t(1));
    const PicAjustat& p = inf.ajust.pics[0];
    QVERIFY(std::abs(p.area - 3000) < 4 * p.sigmaArea);
    QCOMPARE(inf.picsEnergia.size(), std::size_t(1));
    QCOMPARE(inf.picsEnergia[0].centroide, 2 * p.centroide + 10);
    QCOMPARE(inf.picsEnergia[0].sigmaFwhm, 2 * p.sigmaFwhm);
    QCOMPARE(inf.candidats.size(), std::size_t(1));
    QCOMPARE(inf.candidats[0].pic, 0);

    const auto el = elementsAjust(inf);
    QStringList etiquetes;
    for (const ElementInforme& e : el)
        etiquetes << QString::fromStdString(e.etiqueta);
    QCOMPARE(etiquetes,
             (QStringList{"Ajust", "Interval de l'ajust", "Model", "χ²/ndf", "Fons sota l'ajust", "Pics de l'ajust"}));
    QCOMPARE(el[1].valor, std::string("493 – 508"));
    QCOMPARE(el[2].valor, std::string("fons grau 1"));
    const auto c = columnesPicAjustat(inf, 0);
    QCOMPARE(c[0], std::string("1"));
    QCOMPARE(c[1], numeroInforme(p.centroide) + " ± " + numeroInforme(p.sigmaCentroide));
    QCOMPARE(c[2], numeroInforme(2 * p.centroide + 10) + " ± " + numeroInforme(2 * p.sigmaCentroide) + " keV");
    QVERIFY(QString::fromStdString(c[1]).startsWith("500."));
    QVERIFY(QString::fromStdString(c[1]).contains(" ± 0.0"));
    const QString t = QString::fromStdString(textAjust(inf));
    QCOMPARE(t.count('\n'), int(el.size() + 1));
    QVERIFY(t.contains(QString::fromStdString("Pic 1\tcentroide " + c[1] + " canals")));

    // The model and its options as the report names them.
    OpcionsAjust o;
    o.esglao = true;
    o.grauFons = 2;
    const InformeRegio ambEsglao = calculaInforme(b->m, ajusta(493, 508), BibliotecaGamma{}, o);
    QVERIFY(ambEsglao.ajust.convergit);
    QCOMPARE(elementsAjust(ambEsglao)[2].valor, std::string("fons grau 2, esglaó"));
    QCOMPARE(ambEsglao.opcionsAjust.grauFons, 2);

    // Nothing to fit: the reason, and the classic figures as they were.
    b->omple(0, [](int) { return 0; });
    const InformeRegio buida = calculaInforme(b->m, regio(100, 110, 0, 0), BibliotecaGamma{});
    QVERIFY(!buida.ajust.convergit);
    QCOMPARE(elementsAjust(buida).size(), std::size_t(2));
    QCOMPARE(elementsAjust(buida)[0].valor, std::string("L'ajust no ha convergit"));
    QCOMPARE(elementsAjust(buida)[1].etiqueta, std::string("Motiu"));
    QCOMPARE(elementsAjust(buida)[1].valor, std::string("la regió no té comptes"));
    QCOMPARE(buida.regio.bruta, int64_t(0));
}

void TstIdentificacio::capPicSignificatiu_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("final");
    // No peak: a stretch of the Eu-152 spectrum's high channels.
    QTest::newRow("Eu-152 sense pic") << "hpge_eu152.csv" << 1500 << 1512;
    // A region of background only at the foot of the room background's continuum.
    QTest::newRow("fons sense pic") << "hpge_background.csv" << 1300 << 1310;
}

// A region with no peak gives no candidates and says so, in the classic and in the fitted part.
void TstIdentificacio::capPicSignificatiu()
{
    QFETCH(QString, csv);
    QFETCH(int, inici);
    QFETCH(int, final);
    QVERIFY(llegeixCsv(b->m, csv, 0));
    b->m.calibratM = 1.462124;
    b->m.calibratN = 16.776;
    b->m.unitatsEnergia = "keV";
    const InformeRegio inf = calculaInforme(b->m, ajusta(inici, final), bibliotecaDelFitxer());
    QVERIFY(!inf.picSignificatiu);
    QVERIFY(!inf.ajustSignificatiu);
    QVERIFY(inf.candidats.empty());
    const auto el = elementsInforme(inf, "x");
    QCOMPARE(el.back().etiqueta, std::string("Candidats"));
    QCOMPARE(el.back().valor, std::string("Cap pic significatiu a la regió"));
    if (inf.ajust.convergit)
        QCOMPARE(elementsAjust(inf).back().valor, std::string("Cap pic significatiu a la regió"));
}

void TstIdentificacio::calibratsExtrems_data()
{
    QTest::addColumn<double>("M");
    QTest::addColumn<double>("N");
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("M NaN") << nan << 0.0;
    QTest::newRow("N NaN") << 1.0 << nan;
    QTest::newRow("M infinit") << inf << 0.0;
    QTest::newRow("M -infinit") << -inf << 0.0;
    QTest::newRow("M 1e308") << 1e308 << 0.0;
    QTest::newRow("M -1e308, N 1e308") << -1e308 << 1e308;
    QTest::newRow("M subnormal") << 1e-320 << 0.0;
    QTest::newRow("N 1e308") << 1.0 << 1e308;
}

// Calibrations that make energies NaN or infinite: no line named (never every line), no "nan" or
// "inf" in any text of the report, the fitted part included.
void TstIdentificacio::calibratsExtrems()
{
    QFETCH(double, M);
    QFETCH(double, N);
    QVERIFY(llegeixCsv(b->m, "hpge_eu152.csv", 0));
    b->m.calibratM = M;
    b->m.calibratN = N;
    b->m.unitatsEnergia = "keV";
    const InformeRegio inf = calculaInforme(b->m, ajusta(218, 228), bibliotecaDelFitxer());
    QVERIFY(inf.ajust.convergit);
    for (const Candidat& c : inf.candidats)
        QVERIFY(std::isfinite(c.diferencia));
    QVERIFY(inf.candidats.size() <= 10 * inf.ajust.pics.size());
    std::vector<std::string> textos;
    for (const ElementInforme& e : elementsInforme(inf, "f"))
        textos.push_back(e.valor);
    for (const ElementInforme& e : elementsAjust(inf))
        textos.push_back(e.valor);
    for (std::size_t k = 0; k < inf.ajust.pics.size(); ++k)
        for (const std::string& t : columnesPicAjustat(inf, k))
            textos.push_back(t);
    textos.push_back(textAjust(inf));
    for (const std::string& t : textos)
        QVERIFY2(t.find("nan") == std::string::npos && t.find("inf") == std::string::npos, t.c_str());
}

QTEST_GUILESS_MAIN(TstIdentificacio)
#include "tst_identificacio.moc"
