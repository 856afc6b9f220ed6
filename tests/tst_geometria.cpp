// The plot geometry: where channels and counts fall on a plot and the readouts back.

#include "GeometriaGrafic.h"

#include <QtTest>

#include <cmath>
#include <random>

class TstGeometria : public QObject {
    Q_OBJECT

private slots:
    void puntsConeguts_data();
    void puntsConeguts();
    void lecturesInverses_data();
    void lecturesInverses();
    void dosOrdresDArithmetica();
    void validesa_data();
    void validesa();
};

void TstGeometria::puntsConeguts_data()
{
    // A picture W x H, full scale F, R channels across from c0; a channel and a count; where they fall.
    QTest::addColumn<double>("W");
    QTest::addColumn<double>("H");
    QTest::addColumn<double>("F");
    QTest::addColumn<double>("R");
    QTest::addColumn<double>("c0");
    QTest::addColumn<double>("canal");
    QTest::addColumn<double>("comptes");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    // One unit per channel and per count.
    QTest::newRow("unitat") << 2650.0 << 1600.0 << 1000.0 << 2050.0 << 0.0 << 100.0 << 250.0 << 400.0 << 1050.0;
    QTest::newRow("primer canal a l'eix")
        << 9600.0 << 6000.0 << 1000.0 << 2050.0 << 0.0 << 0.0 << 0.0 << 300.0 << 5700.0;
    QTest::newRow("escala plena a dalt") << 9600.0 << 6000.0 << 1000.0 << 2050.0 << 0.0 << 2050.0 << 1000.0 << 9300.0
                                         << 300.0;
    QTest::newRow("zoom des del canal 50")
        << 9600.0 << 6000.0 << 4000.0 << 100.0 << 50.0 << 100.0 << 2000.0 << 4800.0 << 3000.0;
    QTest::newRow("canal per sota del primer")
        << 9600.0 << 6000.0 << 1000.0 << 100.0 << 50.0 << 40.0 << -500.0 << -600.0 << 8400.0;
}

// Exactly representable cases: both orders of arithmetic give the same point, and the readouts give
// the channel and the counts back.
void TstGeometria::puntsConeguts()
{
    QFETCH(double, W);
    QFETCH(double, H);
    QFETCH(double, F);
    QFETCH(double, R);
    QFETCH(double, c0);
    QFETCH(double, canal);
    QFETCH(double, comptes);
    QFETCH(double, x);
    QFETCH(double, y);
    const GeometriaGrafic g(W, H, F, R, c0);
    QCOMPARE(g.x(canal), x);
    QCOMPARE(g.xEspectre(canal), x);
    QCOMPARE(g.y(comptes), y);
    QCOMPARE(g.yEspectre(comptes), y);
    QCOMPARE(g.canal(x), canal);
    QCOMPARE(g.canalDeCorba(x), canal);
    QCOMPARE(g.comptes(y), comptes);
    // From channel 0 the preview places channel c where a plot starting at 0 does.
    const GeometriaGrafic desDeZero(W, H, F, R, 0);
    QCOMPARE(g.xDesDeZero(canal), desDeZero.x(canal));
    QCOMPARE(g.canalDesDeZero(desDeZero.x(canal)), canal);
    // The frame and its ten divisions.
    QCOMPARE(g.xDivisio(0), g.esquerra());
    QCOMPARE(g.xDivisio(10), g.dreta());
    QCOMPARE(g.yDivisio(0), g.baix());
    QCOMPARE(g.yDivisio(10), g.dalt());
    QCOMPARE(g.x(c0 + R), g.dreta());
    QCOMPARE(g.y(F), g.dalt());
}

void TstGeometria::lecturesInverses_data()
{
    QTest::addColumn<double>("W");
    QTest::addColumn<double>("H");
    QTest::addColumn<double>("F");
    QTest::addColumn<double>("R");
    QTest::addColumn<double>("c0");
    QTest::newRow("tot l'espectre") << 9600.0 << 6000.0 << 1000.0 << 2050.0 << 0.0;
    QTest::newRow("finestra estreta") << 14000.0 << 7000.0 << 65536.0 << 37.0 << 1201.0;
    QTest::newRow("petita") << 1200.0 << 900.0 << 100.0 << 2050.0 << 0.0;
    QTest::newRow("escala d'un milio") << 9600.0 << 6000.0 << 1048576.0 << 512.0 << 1536.0;
}

// Many random channels and counts (fixed seed): each readout gives back what was placed, to the
// rounding of a few operations, and a width of d channels is the distance between two channels d
// apart.
void TstGeometria::lecturesInverses()
{
    QFETCH(double, W);
    QFETCH(double, H);
    QFETCH(double, F);
    QFETCH(double, R);
    QFETCH(double, c0);
    const GeometriaGrafic g(W, H, F, R, c0);
    std::mt19937 gen(21);
    std::uniform_real_distribution<double> canals(c0 - R, c0 + 2 * R);
    std::uniform_real_distribution<double> comptes(-F, 2 * F);
    for (int i = 0; i < 2000; ++i) {
        const double c = canals(gen);
        const double n = comptes(gen);
        const double tolC = 1e-12 * (std::abs(c) + R);
        const double tolN = 1e-12 * F;
        QVERIFY(std::abs(g.canal(g.x(c)) - c) < tolC);
        QVERIFY(std::abs(g.canal(g.xEspectre(c)) - c) < tolC);
        QVERIFY(std::abs(g.canalDeCorba(g.x(c)) - c) < tolC);
        QVERIFY(std::abs(g.comptes(g.y(n)) - n) < tolN);
        QVERIFY(std::abs(g.comptes(g.yEspectre(n)) - n) < tolN);
        QVERIFY(std::abs(g.x(c) - g.xEspectre(c)) < 1e-9);
        QVERIFY(std::abs(g.ampleDe(3.5) - (g.x(c + 3.5) - g.x(c))) < 1e-9);
    }
}

// The spectra multiply before they divide, the curves take the units per channel first: for some
// channels the two differ in the last bit, and each method keeps its own order.
void TstGeometria::dosOrdresDArithmetica()
{
    const GeometriaGrafic g(9601, 6001, 1000, 2049, 3);
    int diferents = 0;
    for (int c = 3; c < 2052; ++c) {
        const double multiplicaPrimer = (double(c) - 3) * (9601.0 - 600) / 2049 + 300;
        const double pasPrimer = (double(c) - 3) * ((9601.0 - 600) / 2049) + 300;
        QCOMPARE(g.xEspectre(c), multiplicaPrimer);
        QCOMPARE(g.x(c), pasPrimer);
        if (multiplicaPrimer != pasPrimer)
            ++diferents;
    }
    QVERIFY(diferents > 0);
}

void TstGeometria::validesa_data()
{
    QTest::addColumn<double>("W");
    QTest::addColumn<double>("H");
    QTest::addColumn<double>("F");
    QTest::addColumn<double>("R");
    QTest::addColumn<bool>("xValida");
    QTest::addColumn<bool>("yValida");
    QTest::newRow("normal") << 9600.0 << 6000.0 << 1000.0 << 2050.0 << true << true;
    QTest::newRow("ample 600") << 600.0 << 6000.0 << 1000.0 << 2050.0 << false << true;
    QTest::newRow("alt 600") << 9600.0 << 600.0 << 1000.0 << 2050.0 << true << false;
    QTest::newRow("sense canals") << 9600.0 << 6000.0 << 1000.0 << 0.0 << false << true;
    QTest::newRow("escala 0") << 9600.0 << 6000.0 << 0.0 << 2050.0 << true << false;
    QTest::newRow("escala negativa") << 9600.0 << 6000.0 << -5.0 << 2050.0 << true << false;
}

void TstGeometria::validesa()
{
    QFETCH(double, W);
    QFETCH(double, H);
    QFETCH(double, F);
    QFETCH(double, R);
    QFETCH(bool, xValida);
    QFETCH(bool, yValida);
    const GeometriaGrafic g(W, H, F, R, 0);
    QCOMPARE(g.xValida(), xValida);
    QCOMPARE(g.yValida(), yValida);
}

QTEST_GUILESS_MAIN(TstGeometria)
#include "tst_geometria.moc"
