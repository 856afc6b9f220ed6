#include "AvaluacioRegio.h"
#include "BancMotor.h"
#include "Textos.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

class TstEstadistica : public QObject {
    Q_OBJECT

private slots:
    void init() { b = std::make_unique<BancMotor>(); }

    void picUnCanal_data();
    void picUnCanal();
    void picGaussia_data();
    void picGaussia();
    void picSimetric();
    void areaNetaMitjos_data();
    void areaNetaMitjos();
    void fonsAlCanalLlegit();
    void sumaNetaZero_data();
    void sumaNetaZero();
    void duesRegionsIndependents();
    void regioForaDeLaTaula();
    void areaBruta_data();
    void areaBruta();
    void regioAvaluadaGuardada();
    void avaluaNoEscriuNiMostra();

private:
    // The region in force evaluated, as the viewer asks for it.
    ResultatRegio avalua() { return b->motor.avaluaRegioEnCurs(MetodeFons::MinimsQuadrats); }
    std::unique_ptr<BancMotor> b;
};

void TstEstadistica::picUnCanal_data()
{
    QTest::addColumn<int>("j0");
    QTest::addColumn<int>("k");
    QTest::newRow("al mig") << 500 << 1000;
    QTest::newRow("canal 0") << 0 << 7;
    QTest::newRow("canal 2049") << 2049 << 123;
}

// One channel holding k over a zero background: area k, centroid at the channel, no width.
void TstEstadistica::picUnCanal()
{
    QFETCH(int, j0);
    QFETCH(int, k);
    b->omple(0, [=](int i) { return i == j0 ? k : 0; });
    b->m.roiInici = int16_t(j0 - 20);
    b->m.roiFinal = int16_t(j0 + 20);
    const ResultatRegio r = avalua();
    QCOMPARE(r.neta, int64_t(k));
    QCOMPARE(r.bruta, int64_t(k));
    QVERIFY(r.teCentroide);
    QCOMPARE(r.centroide, double(j0));
    QCOMPARE(r.variancia, 0.0);
    QVERIFY(!r.teFwhm);
    QCOMPARE(r.fwhm, 0.0);
}

void TstEstadistica::picGaussia_data()
{
    QTest::addColumn<double>("sigma");
    QTest::addColumn<double>("centre");
    QTest::addColumn<int>("pendent");
    QTest::addColumn<int>("ordenada");
    QTest::newRow("sigma 2 pla") << 2.0 << 1000.3 << 0 << 200;
    QTest::newRow("sigma 3.5 pla") << 3.5 << 640.0 << 0 << 35;
    QTest::newRow("sigma 6 amb pendent") << 6.0 << 1311.7 << 1 << 30;
    QTest::newRow("sigma 10 amb pendent") << 10.0 << 400.5 << 2 << 0;
}

// A Gaussian peak over a background the least-squares fit matches: variance near sigma squared,
// FWHM near 2.35 sigma, the centroid at the centre and the area of the bell.
void TstEstadistica::picGaussia()
{
    QFETCH(double, sigma);
    QFETCH(double, centre);
    QFETCH(int, pendent);
    QFETCH(int, ordenada);
    const double A = 1e5;
    b->omple(0, [&](int i) {
        const double g = A * std::exp(-(i - centre) * (i - centre) / (2 * sigma * sigma));
        return int32_t(std::nearbyint(g)) + pendent * i + ordenada;
    });
    b->m.roiInici = int16_t(std::floor(centre - 8 * sigma));
    b->m.roiFinal = int16_t(std::ceil(centre + 8 * sigma));
    QVERIFY(b->motor.fonsMinimsQuadrats(b->visor.general));
    QVERIFY(std::abs(b->m.fonsC - pendent) < 1e-9);
    QVERIFY(std::abs(b->m.fonsD - ordenada) < 1e-6);
    const ResultatRegio r = avalua();
    QVERIFY(b->missatges.mostrats.empty());
    // The background is matched exactly, so the net area is the sum of the peak's own counts.
    int64_t suma = 0;
    for (int j = b->m.roiInici; j <= b->m.roiFinal; ++j)
        suma += int32_t(std::nearbyint(A * std::exp(-(j - centre) * (j - centre) / (2 * sigma * sigma))));
    QCOMPARE(r.neta, suma);
    QVERIFY(std::abs(r.neta - A * sigma * std::sqrt(2 * M_PI)) < 1e-3 * r.neta);
    QVERIFY2(std::abs(r.centroide - centre) < 1e-3, qPrintable(QString::number(r.centroide, 'g', 12)));
    QVERIFY2(std::abs(r.variancia - sigma * sigma) < 0.01 * sigma * sigma,
             qPrintable(QString::number(r.variancia, 'g', 12)));
    QVERIFY(r.teFwhm);
    QVERIFY(std::abs(r.fwhm - 2.35 * sigma) < 0.005 * 2.35 * sigma);
    QCOMPARE(r.fwhm, 2.35 * std::sqrt(r.variancia));
}

// Five channels symmetric about 1200 over a flat background of 40: centroid 1200, variance 1.
void TstEstadistica::picSimetric()
{
    b->omple(0, [](int) { return 40; });
    const int pic[] = {10, 30, 60, 30, 10};
    for (int k = 0; k < 5; ++k)
        b->m.comptes(1198 + k, 0) += pic[k];
    b->m.roiInici = 1190;
    b->m.roiFinal = 1210;
    QVERIFY(b->motor.fonsMinimsQuadrats(b->visor.general));
    QCOMPARE(b->m.fonsD, 40.0);
    const ResultatRegio r = avalua();
    QCOMPARE(r.neta, int64_t(140));
    QCOMPARE(r.bruta, int64_t(21 * 40 + 140));
    QCOMPARE(r.fons, 21 * 40.0);
    QCOMPARE(r.centroide, 1200.0);
    QCOMPARE(r.variancia, 1.0);
    QCOMPARE(r.fwhm, 2.35);
    QVERIFY(b->missatges.mostrats.empty());
}

void TstEstadistica::areaNetaMitjos_data()
{
    QTest::addColumn<QList<int>>("comptes");
    QTest::addColumn<double>("fons");
    QTest::addColumn<int>("esperat");
    QTest::newRow("quatre mitjos fan zero") << QList<int>{1, 1, 1, 1} << 0.5 << 0;
    QTest::newRow("tres u i mig fan sis") << QList<int>{2, 2, 2} << 0.5 << 6;
    QTest::newRow("alternats") << QList<int>{1, 2, 1, 2} << 0.5 << 4;
    QTest::newRow("nou i mig i mig fan deu") << QList<int>{10, 1} << 0.5 << 10;
    QTest::newRow("mitjos negatius") << QList<int>{0, 0, 0} << 0.5 << 0;
    QTest::newRow("menys tres i mig i menys mig") << QList<int>{-3, 0} << 0.5 << -4;
    QTest::newRow("sense fraccions") << QList<int>{100, 5, 7, 9} << 0.0 << 121;
    QTest::newRow("fraccions no mitges") << QList<int>{3, 3} << 0.3 << 6; // the plain sum 5.4 would give 5
}

// The running total is rounded after every channel, halves to even.
void TstEstadistica::areaNetaMitjos()
{
    QFETCH(QList<int>, comptes);
    QFETCH(double, fons);
    QFETCH(int, esperat);
    b->omple(0, [](int) { return 1000; });
    for (int k = 0; k < comptes.size(); ++k)
        b->m.comptes(300 + k, 0) = comptes[k];
    b->m.roiInici = 300;
    b->m.roiFinal = int16_t(300 + comptes.size() - 1);
    b->m.fonsD = fons;
    QCOMPARE(avalua().neta, int64_t(esperat));
}

// The background is taken at the stored channel number, the moments at the index; the selected
// slot is the one analysed.
void TstEstadistica::fonsAlCanalLlegit()
{
    b->omple(0, [](int) { return 9999; });
    for (int i = 0; i < kPunts; ++i)
        b->m.canals(i, 2) = i + 100;
    b->omple(2, [](int i) { return i + 100 + 5; });
    b->m.espectreSeleccionat = 2;
    b->m.fonsC = 1;
    b->m.fonsD = 0;
    b->m.roiInici = 200;
    b->m.roiFinal = 210;
    const ResultatRegio r = avalua();
    QCOMPARE(r.regio.espectre, int16_t(2));
    QCOMPARE(r.neta, int64_t(55));
    QCOMPARE(r.centroide, 205.0);
    QCOMPARE(r.variancia, 10.0); // (2 x (25 + 16 + 9 + 4 + 1)) / 11
    QCOMPARE(r.fwhm, 2.35 * std::sqrt(10.0));
}

void TstEstadistica::sumaNetaZero_data()
{
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("final");
    QTest::newRow("regio del reves") << 600 << 500;
    QTest::newRow("nets que sumen zero") << 500 << 530;
    QTest::newRow("regio fora de la taula") << 2100 << 2200;
}

// No centroid and no variance can be formed: both are 0, never inf or NaN, and there is no width.
void TstEstadistica::sumaNetaZero()
{
    QFETCH(int, inici);
    QFETCH(int, final);
    b->omple(0, [](int) { return 5; });
    b->m.comptes(510, 0) = 10;
    b->m.comptes(520, 0) = 0;
    b->m.fonsD = 5;
    b->m.roiInici = int16_t(inici);
    b->m.roiFinal = int16_t(final);
    const ResultatRegio r = avalua();
    QCOMPARE(r.neta, int64_t(0));
    QVERIFY(!r.teCentroide);
    QCOMPARE(r.centroide, 0.0);
    QCOMPARE(r.variancia, 0.0);
    QVERIFY(!r.teFwhm);
    QCOMPARE(r.fwhm, 0.0);
    QVERIFY(b->missatges.mostrats.empty());
}

// A region without a width leaves nothing behind for the next one, and the same region again gives
// the same figures.
void TstEstadistica::duesRegionsIndependents()
{
    b->omple(0, [](int i) { return i == 300 ? 50 : 0; });
    const int pic[] = {10, 30, 60, 30, 10};
    for (int k = 0; k < 5; ++k)
        b->m.comptes(1000 + k, 0) = pic[k];
    b->m.roiInici = 290;
    b->m.roiFinal = 310;
    const ResultatRegio u = avalua();
    QCOMPARE(u.neta, int64_t(50));
    QVERIFY(!u.teFwhm);

    b->m.roiInici = 990;
    b->m.roiFinal = 1010;
    const ResultatRegio dos = avalua();
    QCOMPARE(dos.neta, int64_t(140));
    QCOMPARE(dos.centroide, 1002.0);
    QCOMPARE(dos.variancia, 1.0);
    QCOMPARE(dos.fwhm, 2.35);

    const ResultatRegio altre = avalua();
    QCOMPARE(altre.neta, int64_t(140));
    QCOMPARE(altre.centroide, 1002.0);
}

// Bounds past the stored channels: the sums run over the channels that exist.
void TstEstadistica::regioForaDeLaTaula()
{
    b->omple(0, [](int) { return 1; });
    b->m.roiInici = -10;
    b->m.roiFinal = 2100;
    const ResultatRegio r = avalua();
    QCOMPARE(r.neta, int64_t(kPunts));
    QCOMPARE(r.bruta, int64_t(kPunts));
    QCOMPARE(r.centroide, 1024.5);
    // One count on each of the channels 0 to 2049: the variance of 2050 evenly spaced channels,
    // (2050^2 - 1) / 12, exact in double precision (the squares are quarters, the sum below 2^53).
    QCOMPARE(r.variancia, 350208.25);
    QCOMPARE(r.fwhm, 2.35 * std::sqrt(350208.25));
}

void TstEstadistica::areaBruta_data()
{
    // Counts base + pendent * i in the slot; the region's bounds; G and, over a zero background, N.
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("pendent");
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("final");
    QTest::addColumn<qint64>("esperat");
    const int gran = 1 << 30;
    QTest::newRow("rampa") << 0 << 0 << 1 << 10 << 20 << qint64(165);
    QTest::newRow("un canal") << 0 << 0 << 1 << 5 << 5 << qint64(5);
    QTest::newRow("final abans de l'inici") << 0 << 0 << 1 << 20 << 10 << qint64(0);
    QTest::newRow("limits fora de la taula") << 0 << 1 << 0 << -10 << 2100 << qint64(kPunts);
    QTest::newRow("un altre espectre") << 3 << 2 << 0 << 0 << 9 << qint64(20);
    // Beyond 32 bits both areas stay exact: 2050 channels of 32-bit counts fit 64 bits many times.
    QTest::newRow("mes enlla de 32 bits") << 0 << gran << 0 << 0 << 10 << qint64(11) * gran;
    QTest::newRow("mes enlla de 32 bits avall") << 0 << -gran << 0 << 0 << 10 << qint64(-11) * gran;
    QTest::newRow("tota la taula al maxim") << 0 << std::numeric_limits<int32_t>::max() << 0 << 0 << 2049
                                            << qint64(kPunts) * std::numeric_limits<int32_t>::max();
    QTest::newRow("espectre fora de la taula") << -1 << 1 << 0 << 0 << 9 << qint64(0);
}

void TstEstadistica::areaBruta()
{
    QFETCH(int, slot);
    QFETCH(int, base);
    QFETCH(int, pendent);
    QFETCH(int, inici);
    QFETCH(int, final);
    QFETCH(qint64, esperat);
    b->omple(std::max(slot, 0), [&](int i) { return base + pendent * i; });
    b->m.espectreSeleccionat = int16_t(slot);
    b->m.roiInici = int16_t(inici);
    b->m.roiFinal = int16_t(final);
    const ResultatRegio r = avalua();
    QCOMPARE(r.bruta, esperat);
    QCOMPARE(r.neta, esperat);
    QCOMPARE(r.fons, 0.0);
    QVERIFY(b->missatges.mostrats.empty());
}

// The evaluated region is kept whole, with its method, and a new region in force leaves it alone.
void TstEstadistica::regioAvaluadaGuardada()
{
    Magatzem& m = b->m;
    auto posa = [&m](int16_t inici, int16_t final, int16_t s, double a, double bb, double c, double d) {
        m.roiInici = inici;
        m.roiFinal = final;
        m.espectreSeleccionat = s;
        m.fonsA = a;
        m.fonsB = bb;
        m.fonsC = c;
        m.fonsD = d;
    };
    QVERIFY(!m.regioAvaluada.avaluada);
    posa(100, 200, 2, 1, 2, 3, 4);
    b->motor.guardaRegioAvaluada(b->motor.avaluaRegioEnCurs(MetodeFons::Cubica));
    const RegioAvaluada& r = m.regioAvaluada;
    QVERIFY(r.avaluada);
    QCOMPARE(r.roiInici, int16_t(100));
    QCOMPARE(r.roiFinal, int16_t(200));
    QCOMPARE(r.espectre, int16_t(2));
    QVERIFY(r.metodeFons == MetodeFons::Cubica);
    QCOMPARE(r.fonsA, 1.0);
    QCOMPARE(r.fonsB, 2.0);
    QCOMPARE(r.fonsC, 3.0);
    QCOMPARE(r.fonsD, 4.0);

    // A new region half picked, with another polynomial.
    posa(5, 6, 0, 9, 10, 11, 12);
    QCOMPARE(m.regioAvaluada.roiInici, int16_t(100));
    QCOMPARE(m.regioAvaluada.fonsD, 4.0);
    QVERIFY(m.regioAvaluada.metodeFons == MetodeFons::Cubica);
}

// Evaluating a region, kept or in force, changes nothing in the store and shows nothing: the same
// region evaluated twice gives the same figures, whatever is in force in between.
void TstEstadistica::avaluaNoEscriuNiMostra()
{
    b->omple(1, [](int i) { return 20 + (i % 7) + (std::abs(i - 700) < 6 ? 400 - 60 * std::abs(i - 700) : 0); });
    const RegioAvaluada r{true, 680, 720, 1, MetodeFons::Recta, 0, 0, 0.01, 18};
    const ResultatRegio u = avaluaRegio(b->m, r);
    b->m.roiInici = 5;
    b->m.roiFinal = 9;
    b->m.fonsD = 1000;
    const ResultatRegio dos = avaluaRegio(b->m, r);
    QCOMPARE(dos.bruta, u.bruta);
    QCOMPARE(dos.neta, u.neta);
    QCOMPARE(dos.centroide, u.centroide);
    QCOMPARE(dos.fwhm, u.fwhm);
    QVERIFY(u.teFwhm);
    QVERIFY(std::abs(u.centroide - 700) < 0.5);
    QCOMPARE(b->m.roiInici, int16_t(5));
    QCOMPARE(b->m.fonsD, 1000.0);
    QVERIFY(!b->m.regioAvaluada.avaluada);
    QVERIFY(b->missatges.mostrats.empty());
}

QTEST_GUILESS_MAIN(TstEstadistica)
#include "tst_estadistica.moc"
