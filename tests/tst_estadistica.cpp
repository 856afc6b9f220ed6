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
    void senseRegioAvaluada();
    void regioAvaluadaGuardadaIRestaurada();

private:
    void avalua()
    {
        b->motor.calculaAreaNeta();
        b->motor.calculaCentroide();
        b->motor.calculaFwhm();
    }
    // What the viewer does after showing the results.
    void buidaResultats()
    {
        b->m.areaNeta = 0;
        b->m.centroide = 0;
        b->m.variancia = 0;
        b->m.fwhm = 0;
    }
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

// One channel holding k over a zero background: area k, centroid at the channel, no width, and the
// message once; fwhm keeps its value.
void TstEstadistica::picUnCanal()
{
    QFETCH(int, j0);
    QFETCH(int, k);
    b->omple(0, [=](int i) { return i == j0 ? k : 0; });
    b->m.roiInici = int16_t(j0 - 20);
    b->m.roiFinal = int16_t(j0 + 20);
    b->m.fwhm = 3.25;
    avalua();
    QCOMPARE(b->m.areaNeta, k);
    QCOMPARE(b->m.centroide, double(j0));
    QCOMPARE(b->m.variancia, 0.0);
    QCOMPARE(b->m.fwhm, 3.25);
    QCOMPARE(b->missatges.mostrats, std::vector<std::string>{textos::errorFons});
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
    b->motor.fonsMinimsQuadrats();
    QVERIFY(std::abs(b->m.fonsC - pendent) < 1e-9);
    QVERIFY(std::abs(b->m.fonsD - ordenada) < 1e-6);
    avalua();
    QVERIFY(b->missatges.mostrats.empty());
    // The background is matched exactly, so the net area is the sum of the peak's own counts.
    int32_t suma = 0;
    for (int j = b->m.roiInici; j <= b->m.roiFinal; ++j)
        suma += int32_t(std::nearbyint(A * std::exp(-(j - centre) * (j - centre) / (2 * sigma * sigma))));
    QCOMPARE(b->m.areaNeta, suma);
    QVERIFY(std::abs(b->m.areaNeta - A * sigma * std::sqrt(2 * M_PI)) < 1e-3 * b->m.areaNeta);
    QVERIFY2(std::abs(b->m.centroide - centre) < 1e-3, qPrintable(QString::number(b->m.centroide, 'g', 12)));
    QVERIFY2(std::abs(b->m.variancia - sigma * sigma) < 0.01 * sigma * sigma,
             qPrintable(QString::number(b->m.variancia, 'g', 12)));
    QVERIFY(std::abs(b->m.fwhm - 2.35 * sigma) < 0.005 * 2.35 * sigma);
    QCOMPARE(b->m.fwhm, 2.35 * std::sqrt(b->m.variancia));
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
    b->motor.fonsMinimsQuadrats();
    QCOMPARE(b->m.fonsD, 40.0);
    avalua();
    QCOMPARE(b->m.areaNeta, 140);
    QCOMPARE(b->m.centroide, 1200.0);
    QCOMPARE(b->m.variancia, 1.0);
    QCOMPARE(b->m.fwhm, 2.35);
    QVERIFY(b->missatges.mostrats.empty());
}

void TstEstadistica::areaNetaMitjos_data()
{
    QTest::addColumn<QList<int>>("comptes");
    QTest::addColumn<double>("fons");
    QTest::addColumn<int>("inicial");
    QTest::addColumn<int>("esperat");
    QTest::newRow("quatre mitjos fan zero") << QList<int>{1, 1, 1, 1} << 0.5 << 0 << 0;
    QTest::newRow("tres u i mig fan sis") << QList<int>{2, 2, 2} << 0.5 << 0 << 6;
    QTest::newRow("alternats") << QList<int>{1, 2, 1, 2} << 0.5 << 0 << 4;
    QTest::newRow("des de deu") << QList<int>{1} << 0.5 << 10 << 10;
    QTest::newRow("mitjos negatius") << QList<int>{0, 0, 0} << 0.5 << 0 << 0;
    QTest::newRow("des de menys tres") << QList<int>{0} << 0.5 << -3 << -4;
    QTest::newRow("sense fraccions") << QList<int>{5, 7, 9} << 0.0 << 100 << 121;
    QTest::newRow("fraccions no mitges") << QList<int>{3, 3} << 0.3 << 0 << 6; // the plain sum 5.4 would give 5
}

// The running total is rounded after every channel, halves to even, from the value it had.
void TstEstadistica::areaNetaMitjos()
{
    QFETCH(QList<int>, comptes);
    QFETCH(double, fons);
    QFETCH(int, inicial);
    QFETCH(int, esperat);
    b->omple(0, [](int) { return 1000; });
    for (int k = 0; k < comptes.size(); ++k)
        b->m.comptes(300 + k, 0) = comptes[k];
    b->m.roiInici = 300;
    b->m.roiFinal = int16_t(300 + comptes.size() - 1);
    b->m.fonsD = fons;
    b->m.areaNeta = inicial;
    b->motor.calculaAreaNeta();
    QCOMPARE(b->m.areaNeta, esperat);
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
    avalua();
    QCOMPARE(b->m.areaNeta, 55);
    QCOMPARE(b->m.centroide, 205.0);
    QCOMPARE(b->m.variancia, 10.0); // (2 x (25 + 16 + 9 + 4 + 1)) / 11
    QCOMPARE(b->m.fwhm, 2.35 * std::sqrt(10.0));
}

void TstEstadistica::sumaNetaZero_data()
{
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("final");
    QTest::addColumn<int>("area");
    QTest::newRow("regio del reves") << 600 << 500 << 17;
    QTest::newRow("nets que sumen zero") << 500 << 530 << 17;
    QTest::newRow("regio fora de la taula") << 2100 << 2200 << 17;
}

// No centroid and no variance can be formed: both are 0, never inf or NaN, the message is shown
// once, fwhm and the net area keep their values.
void TstEstadistica::sumaNetaZero()
{
    QFETCH(int, inici);
    QFETCH(int, final);
    QFETCH(int, area);
    b->omple(0, [](int) { return 5; });
    b->m.comptes(510, 0) = 10;
    b->m.comptes(520, 0) = 0;
    b->m.fonsD = 5;
    b->m.roiInici = int16_t(inici);
    b->m.roiFinal = int16_t(final);
    b->m.areaNeta = 17;
    b->m.centroide = 99;
    b->m.variancia = 99;
    b->m.fwhm = 1.5;
    avalua();
    QCOMPARE(b->m.areaNeta, area);
    QCOMPARE(b->m.centroide, 0.0);
    QCOMPARE(b->m.variancia, 0.0);
    QCOMPARE(b->m.fwhm, 1.5);
    QCOMPARE(b->missatges.mostrats, std::vector<std::string>{textos::errorFons});
}

// A region that ended with the message leaves nothing behind for the next one.
void TstEstadistica::duesRegionsIndependents()
{
    b->omple(0, [](int i) { return i == 300 ? 50 : 0; });
    const int pic[] = {10, 30, 60, 30, 10};
    for (int k = 0; k < 5; ++k)
        b->m.comptes(1000 + k, 0) = pic[k];
    b->m.roiInici = 290;
    b->m.roiFinal = 310;
    avalua();
    QCOMPARE(b->m.areaNeta, 50);
    QCOMPARE(b->missatges.mostrats.size(), std::size_t(1));
    buidaResultats();

    b->m.roiInici = 990;
    b->m.roiFinal = 1010;
    avalua();
    QCOMPARE(b->m.areaNeta, 140);
    QCOMPARE(b->m.centroide, 1002.0);
    QCOMPARE(b->m.variancia, 1.0);
    QCOMPARE(b->m.fwhm, 2.35);
    QCOMPARE(b->missatges.mostrats.size(), std::size_t(1));
    buidaResultats();

    // And the same region again gives the same figures.
    avalua();
    QCOMPARE(b->m.areaNeta, 140);
    QCOMPARE(b->m.centroide, 1002.0);
}

// Bounds past the stored channels: the sums run over the channels that exist.
void TstEstadistica::regioForaDeLaTaula()
{
    b->omple(0, [](int) { return 1; });
    b->m.roiInici = -10;
    b->m.roiFinal = 2100;
    avalua();
    QCOMPARE(b->m.areaNeta, kPunts);
    QCOMPARE(b->m.centroide, 1024.5);
    // One count on each of the channels 0 to 2049: the variance of 2050 evenly spaced channels,
    // (2050^2 - 1) / 12, exact in double precision (the squares are quarters, the sum below 2^53).
    QCOMPARE(b->m.variancia, 350208.25);
    QCOMPARE(b->m.fwhm, 2.35 * std::sqrt(350208.25));
}

void TstEstadistica::areaBruta_data()
{
    // Counts base + pendent * i in the slot; the region's bounds; what areaBruta held before.
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("pendent");
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("final");
    QTest::addColumn<int>("previ");
    QTest::addColumn<int>("esperat");
    const int gran = 1 << 30;
    QTest::newRow("rampa") << 0 << 0 << 1 << 10 << 20 << 0 << 165;
    QTest::newRow("sumada al valor previ") << 0 << 0 << 1 << 10 << 20 << 5 << 170;
    QTest::newRow("un canal") << 0 << 0 << 1 << 5 << 5 << 0 << 5;
    QTest::newRow("final abans de l'inici") << 0 << 0 << 1 << 20 << 10 << 7 << 7;
    QTest::newRow("limits fora de la taula") << 0 << 1 << 0 << -10 << 2100 << 0 << kPunts;
    QTest::newRow("un altre espectre") << 3 << 2 << 0 << 0 << 9 << 0 << 20;
    QTest::newRow("satura amunt") << 0 << gran << 0 << 0 << 10 << 0 << std::numeric_limits<int32_t>::max();
    QTest::newRow("satura avall") << 0 << -gran << 0 << 0 << 10 << 0 << std::numeric_limits<int32_t>::min();
    QTest::newRow("espectre fora de la taula") << -1 << 1 << 0 << 0 << 9 << 3 << 3;
}

void TstEstadistica::areaBruta()
{
    QFETCH(int, slot);
    QFETCH(int, base);
    QFETCH(int, pendent);
    QFETCH(int, inici);
    QFETCH(int, final);
    QFETCH(int, previ);
    QFETCH(int, esperat);
    b->omple(std::max(slot, 0), [&](int i) { return base + pendent * i; });
    b->m.espectreSeleccionat = int16_t(slot);
    b->m.roiInici = int16_t(inici);
    b->m.roiFinal = int16_t(final);
    b->m.areaBruta = previ;
    b->motor.calculaAreaBruta();
    QCOMPARE(b->m.areaBruta, esperat);
    QVERIFY(b->missatges.mostrats.empty());
}

// Before any evaluation there is no kept region: nothing runs and the store is left as it is.
void TstEstadistica::senseRegioAvaluada()
{
    b->m.roiInici = 10;
    b->m.roiFinal = 20;
    b->m.fonsC = 1.5;
    bool cridat = false;
    QVERIFY(!b->motor.ambRegioAvaluada([&] { cridat = true; }));
    QVERIFY(!cridat);
    QVERIFY(!b->m.regioAvaluada.avaluada);
    QCOMPARE(b->m.roiInici, int16_t(10));
    QCOMPARE(b->m.roiFinal, int16_t(20));
    QCOMPARE(b->m.fonsC, 1.5);
}

// The evaluated region is kept whole; put back in force only while the work runs.
void TstEstadistica::regioAvaluadaGuardadaIRestaurada()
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
    posa(100, 200, 2, 1, 2, 3, 4);
    b->motor.guardaRegioAvaluada(3);
    const RegioAvaluada& r = m.regioAvaluada;
    QVERIFY(r.avaluada);
    QCOMPARE(r.roiInici, int16_t(100));
    QCOMPARE(r.roiFinal, int16_t(200));
    QCOMPARE(r.espectre, int16_t(2));
    QCOMPARE(r.metodeFons, int16_t(3));
    QCOMPARE(r.fonsA, 1.0);
    QCOMPARE(r.fonsB, 2.0);
    QCOMPARE(r.fonsC, 3.0);
    QCOMPARE(r.fonsD, 4.0);

    // A new region half picked, with another polynomial.
    posa(5, 6, 0, 9, 10, 11, 12);
    int crides = 0;
    QVERIFY(b->motor.ambRegioAvaluada([&] {
        ++crides;
        QCOMPARE(m.roiInici, int16_t(100));
        QCOMPARE(m.roiFinal, int16_t(200));
        QCOMPARE(m.espectreSeleccionat, int16_t(2));
        QCOMPARE(m.fonsA, 1.0);
        QCOMPARE(m.fonsD, 4.0);
    }));
    QCOMPARE(crides, 1);
    QCOMPARE(m.roiInici, int16_t(5));
    QCOMPARE(m.roiFinal, int16_t(6));
    QCOMPARE(m.espectreSeleccionat, int16_t(0));
    QCOMPARE(m.fonsA, 9.0);
    QCOMPARE(m.fonsB, 10.0);
    QCOMPARE(m.fonsC, 11.0);
    QCOMPARE(m.fonsD, 12.0);
    // The kept region stays for the next caller.
    QCOMPARE(m.regioAvaluada.roiInici, int16_t(100));
    QCOMPARE(m.regioAvaluada.metodeFons, int16_t(3));
}

QTEST_GUILESS_MAIN(TstEstadistica)
#include "tst_estadistica.moc"
