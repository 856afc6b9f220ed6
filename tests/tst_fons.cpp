#include "BancMotor.h"
#include "Textos.h"

#include <QtTest>

#include <cmath>
#include <memory>

namespace {
double polinomi(double a, double b, double c, double d, double x) { return a * x * x * x + b * x * x + c * x + d; }
} // namespace

class TstFons : public QObject {
    Q_OBJECT

private slots:
    void init() { b = std::make_unique<BancMotor>(); }

    void comprovaUnEspectre_data();
    void comprovaUnEspectre();
    void triaEspectre_data();
    void triaEspectre();
    void dosEspectresMarcats();

    void minimsQuadratsPla_data();
    void minimsQuadratsPla();
    void minimsQuadratsRecta_data();
    void minimsQuadratsRecta();
    void minimsQuadratsVoresIncloses();
    void minimsQuadratsRefusat_data();
    void minimsQuadratsRefusat();

    void ajustsPerPunts_data();
    void ajustsPerPunts();
    void ajustsRefusats_data();
    void ajustsRefusats();

    void desactivaIActivaOrdres();

private:
    void fitPerGrau(int grau);
    void posaCoeficients(double a, double bb, double c, double d);
    std::unique_ptr<BancMotor> b;
};

void TstFons::fitPerGrau(int grau)
{
    switch (grau) {
    case 1:
        b->motor.fonsRecta(b->visor.general);
        break;
    case 2:
        b->motor.fonsParabola(b->visor.general);
        break;
    default:
        b->motor.fonsCubica(b->visor.general);
        break;
    }
}

void TstFons::posaCoeficients(double a, double bb, double c, double d)
{
    b->m.fonsA = a;
    b->m.fonsB = bb;
    b->m.fonsC = c;
    b->m.fonsD = d;
}

void TstFons::comprovaUnEspectre_data()
{
    QTest::addColumn<QList<int>>("marcats");
    QTest::addColumn<int>("avisos");
    QTest::newRow("cap") << QList<int>{} << 0;
    QTest::newRow("un") << QList<int>{3} << 0;
    QTest::newRow("el vuite") << QList<int>{7} << 0;
    QTest::newRow("dos") << QList<int>{1, 5} << 1;
    QTest::newRow("primer i darrer") << QList<int>{0, 7} << 1;
    QTest::newRow("tots") << QList<int>{0, 1, 2, 3, 4, 5, 6, 7} << 1;
}

// All eight boxes count, whatever is loaded; the count starts afresh at every call.
void TstFons::comprovaUnEspectre()
{
    QFETCH(QList<int>, marcats);
    QFETCH(int, avisos);
    b->m.nombreEspectres = 1;
    b->visor.marcats.fill(false);
    for (int s : marcats)
        b->visor.marcats[std::size_t(s)] = true;
    b->motor.comprovaUnEspectre();
    b->motor.comprovaUnEspectre();
    QCOMPARE(int(b->missatges.mostrats.size()), 2 * avisos);
    for (const auto& t : b->missatges.mostrats)
        QCOMPARE(t, std::string(textos::nomesUnEspectre));
    QCOMPARE(b->visor.consultesFora, 0);
}

void TstFons::triaEspectre_data()
{
    QTest::addColumn<QList<int>>("marcats");
    QTest::addColumn<int>("anterior");
    QTest::addColumn<int>("triat");
    QTest::newRow("cap conserva") << QList<int>{} << 4 << 4;
    QTest::newRow("un") << QList<int>{3} << 0 << 3;
    QTest::newRow("el menor de dos") << QList<int>{5, 2} << 7 << 2;
    QTest::newRow("el vuite") << QList<int>{7} << 1 << 7;
}

void TstFons::triaEspectre()
{
    QFETCH(QList<int>, marcats);
    QFETCH(int, anterior);
    QFETCH(int, triat);
    b->m.espectreSeleccionat = int16_t(anterior);
    b->visor.marcats.fill(false);
    for (int s : marcats)
        b->visor.marcats[std::size_t(s)] = true;
    b->motor.triaEspectre();
    QCOMPARE(int(b->m.espectreSeleccionat), triat);
    QVERIFY(b->missatges.mostrats.empty());
}

// Two ticked spectra: one warning, and the fit runs on the lower slot.
void TstFons::dosEspectresMarcats()
{
    b->omple(0, [](int) { return 999; });
    b->omple(1, [](int) { return 40; });
    b->omple(4, [](int) { return 70; });
    b->visor.marcaNomes({1, 4});
    b->m.roiInici = 500;
    b->m.roiFinal = 600;
    b->motor.comprovaUnEspectre();
    b->motor.triaEspectre();
    b->motor.fonsMinimsQuadrats(b->visor.general);
    QCOMPARE(b->missatges.mostrats, std::vector<std::string>{textos::nomesUnEspectre});
    QCOMPARE(int(b->m.espectreSeleccionat), 1);
    QCOMPARE(b->m.fonsD, 40.0);
    QCOMPARE(b->m.fonsC, 0.0);
}

void TstFons::minimsQuadratsPla_data()
{
    QTest::addColumn<int>("k");
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("final");
    QTest::newRow("zero") << 0 << 200 << 260;
    QTest::newRow("set") << 7 << 100 << 101;
    QTest::newRow("mil") << 1000 << 75 << 1974;
    QTest::newRow("gran") << 123456 << 900 << 1100;
}

// A flat spectrum: slope 0 and intercept k, the other coefficients 0, the curve over both windows.
void TstFons::minimsQuadratsPla()
{
    QFETCH(int, k);
    QFETCH(int, inici);
    QFETCH(int, final);
    b->omple(0, [k](int) { return k; });
    b->m.roiInici = int16_t(inici);
    b->m.roiFinal = int16_t(final);
    posaCoeficients(5, 6, 7, 8);
    QVERIFY(b->motor.fonsMinimsQuadrats(b->visor.general));
    QCOMPARE(b->m.fonsA, 0.0);
    QCOMPARE(b->m.fonsB, 0.0);
    QCOMPARE(b->m.fonsC, 0.0);
    QCOMPARE(b->m.fonsD, double(k));
    QVERIFY(b->missatges.mostrats.empty());

    const auto punts = b->visor.general.punts();
    QCOMPARE(int(punts.size()), final + 75 - (inici - 75) + 1);
    const double y = 5700 - 5400 * (k / 1000.0);
    for (std::size_t i = 0; i < punts.size(); ++i) {
        QCOMPARE(punts[i].color, kGrisClar);
        QCOMPARE(punts[i].x1, (inici - 75 + int(i)) * (9000.0 / 2050) + 300);
        QCOMPARE(punts[i].y1, y);
    }
    // The fit itself switches no buttons: the viewer does that after the statistics.
    QVERIFY(b->visor.ordresActives.empty());
}

void TstFons::minimsQuadratsRecta_data()
{
    QTest::addColumn<int>("pendent");
    QTest::addColumn<int>("ordenada");
    QTest::addColumn<int>("pasCanal");
    QTest::addColumn<int>("primerCanal");
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("final");
    QTest::newRow("creixent") << 3 << 50 << 1 << 0 << 400 << 500;
    QTest::newRow("decreixent canals llegits") << -1 << 9000 << 2 << 10 << 300 << 350;
    QTest::newRow("canals desplacats") << 5 << -20 << 1 << 100 << 1000 << 1200;
    QTest::newRow("finestra esquerra retallada") << 2 << 30 << 1 << 0 << 30 << 400;
    QTest::newRow("finestra dreta retallada") << 2 << 30 << 1 << 0 << 1500 << 2020;
    QTest::newRow("les dues retallades") << 1 << 0 << 1 << 0 << 10 << 2040;
    QTest::newRow("regio invertida") << 4 << 3 << 1 << 0 << 700 << 650;
}

// Counts on a straight line of the stored channel numbers give that line back, also when a window
// is clipped to the stored channels.
void TstFons::minimsQuadratsRecta()
{
    QFETCH(int, pendent);
    QFETCH(int, ordenada);
    QFETCH(int, pasCanal);
    QFETCH(int, primerCanal);
    QFETCH(int, inici);
    QFETCH(int, final);
    for (int i = 0; i < kPunts; ++i)
        b->m.canals(i, 3) = primerCanal + pasCanal * i;
    b->omple(3, [&](int i) { return pendent * (primerCanal + pasCanal * i) + ordenada; });
    // The region itself does not take part.
    for (int i = std::max(inici + 1, 0); i < std::min(final, kPunts); ++i)
        b->m.comptes(i, 3) = 77777;
    b->m.espectreSeleccionat = 3;
    b->m.roiInici = int16_t(inici);
    b->m.roiFinal = int16_t(final);
    b->motor.fonsMinimsQuadrats(b->visor.general);
    QVERIFY(std::abs(b->m.fonsC - pendent) < 1e-9);
    QVERIFY2(std::abs(b->m.fonsD - ordenada) < 1e-6, qPrintable(QString::number(b->m.fonsD, 'g', 17)));
    QCOMPARE(b->m.fonsA, 0.0);
    QCOMPARE(b->m.fonsB, 0.0);
    QVERIFY(b->missatges.mostrats.empty());
    QCOMPARE(int(b->visor.general.nombrePunts()), std::max(0, final - inici + 151));
}

// The region's edge channels belong to both windows: a count at each edge pulls the intercept.
void TstFons::minimsQuadratsVoresIncloses()
{
    const int k = 100, P = 1620;
    b->omple(0, [](int i) { return i >= 801 && i <= 899 ? 50000 : k; });
    b->m.comptes(800, 0) = P;
    b->m.comptes(900, 0) = P;
    b->m.comptes(724, 0) = 99999; // just outside the left window
    b->m.comptes(976, 0) = 99999; // just outside the right window
    b->m.roiInici = 800;
    b->m.roiFinal = 900;
    b->motor.fonsMinimsQuadrats(b->visor.general);
    QVERIFY(std::abs(b->m.fonsC) < 1e-12);
    QVERIFY(std::abs(b->m.fonsD - (150.0 * k + 2 * P) / 152) < 1e-9);
}

void TstFons::minimsQuadratsRefusat_data()
{
    QTest::addColumn<int>("canalFix");
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("final");
    QTest::newRow("un sol canal llegit") << 500 << 300 << 400;
    QTest::newRow("finestres fora de la taula") << -1 << -300 << -200;
    QTest::newRow("finestres per damunt") << -1 << 2200 << 2300;
}

// No line can be fitted: the message, the previous polynomial stays, no curve.
void TstFons::minimsQuadratsRefusat()
{
    QFETCH(int, canalFix);
    QFETCH(int, inici);
    QFETCH(int, final);
    b->omple(0, [](int i) { return i; });
    if (canalFix >= 0) {
        for (int i = 0; i < kPunts; ++i)
            b->m.canals(i, 0) = canalFix;
    }
    b->m.roiInici = int16_t(inici);
    b->m.roiFinal = int16_t(final);
    posaCoeficients(1, 2, 3, 4);
    // The caller hears of the refusal, so it does not go on with the polynomial of an earlier region.
    QVERIFY(!b->motor.fonsMinimsQuadrats(b->visor.general));
    QCOMPARE(b->missatges.mostrats, std::vector<std::string>{textos::operacioNoRealitzable});
    QCOMPARE(b->m.fonsA, 1.0);
    QCOMPARE(b->m.fonsB, 2.0);
    QCOMPARE(b->m.fonsC, 3.0);
    QCOMPARE(b->m.fonsD, 4.0);
    QCOMPARE(b->visor.general.nombrePunts(), std::size_t(0));
}

void TstFons::ajustsPerPunts_data()
{
    QTest::addColumn<int>("grau");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("bb");
    QTest::addColumn<double>("c");
    QTest::addColumn<double>("d");
    QTest::addColumn<QList<double>>("xs");
    QTest::addColumn<int>("primer");
    QTest::addColumn<int>("punts");

    QTest::newRow("recta") << 1 << 0.0 << 0.0 << 2.5 << -30.0 << QList<double>{100, 180} << 100 << 81;
    QTest::newRow("recta al reves") << 1 << 0.0 << 0.0 << 2.5 << -30.0 << QList<double>{180, 100} << 0 << 0;
    QTest::newRow("recta fraccionaria") << 1 << 0.0 << 0.0 << -0.75 << 812.0 << QList<double>{100.4, 150.5} << 100
                                        << 51;
    QTest::newRow("recta mitjos") << 1 << 0.0 << 0.0 << 1.0 << 0.0 << QList<double>{100.5, 102.5} << 100 << 3;
    QTest::newRow("parabola") << 2 << 0.0 << 0.01 << -3.0 << 400.0 << QList<double>{50, 120, 300} << 50 << 251;
    QTest::newRow("parabola al reves") << 2 << 0.0 << 0.01 << -3.0 << 400.0 << QList<double>{300, 120, 50} << 0 << 0;
    QTest::newRow("parabola del primer al tercer")
        << 2 << 0.0 << -0.002 << 1.0 << 5.0 << QList<double>{50, 300, 120} << 50 << 71;
    QTest::newRow("parabola desordenada")
        << 2 << 0.0 << 0.03 << 0.0 << 0.0 << QList<double>{120, 50, 300} << 120 << 181;
    QTest::newRow("cubica") << 3 << 1e-5 << -0.01 << 2.0 << 100.0 << QList<double>{100, 200, 400, 700} << 100 << 601;
    QTest::newRow("cubica al reves") << 3 << 1e-5 << -0.01 << 2.0 << 100.0 << QList<double>{700, 400, 200, 100} << 0
                                     << 0;
    QTest::newRow("cubica desordenada") << 3 << -2e-6 << 0.004 << -1.5 << 700.0 << QList<double>{400, 100, 700, 200}
                                        << 0 << 0;
    QTest::newRow("cubica del primer al quart")
        << 3 << 3e-7 << 0.0 << 0.0 << 12.0 << QList<double>{100, 700, 400, 250} << 100 << 151;
    QTest::newRow("cubica fraccionaria") << 3 << 1e-4 << -0.02 << 1.25 << 40.0 << QList<double>{10.5, 33.3, 47.25, 81.5}
                                         << 10 << 73;
    QTest::newRow("cubica amb recta") << 3 << 0.0 << 0.0 << 4.0 << -7.0 << QList<double>{1500, 1520, 1700, 2000} << 1500
                                      << 501;
}

// Points on a polynomial give that polynomial back, in any order; the coefficients a grade does not
// use are 0; the curve runs from the first picked channel to the last (rounded halves to even), and
// the buttons come back on.
void TstFons::ajustsPerPunts()
{
    QFETCH(int, grau);
    QFETCH(double, a);
    QFETCH(double, bb);
    QFETCH(double, c);
    QFETCH(double, d);
    QFETCH(QList<double>, xs);
    QFETCH(int, primer);
    QFETCH(int, punts);
    QCOMPARE(int(xs.size()), grau + 1);
    for (int k = 0; k <= grau; ++k) {
        b->m.puntsFonsX[std::size_t(k + 1)] = xs[k];
        b->m.puntsFonsY[std::size_t(k + 1)] = polinomi(a, bb, c, d, xs[k]);
    }
    posaCoeficients(9, 9, 9, 9);
    fitPerGrau(grau);

    QVERIFY(b->missatges.mostrats.empty());
    if (grau < 3)
        QCOMPARE(b->m.fonsA, 0.0);
    if (grau < 2)
        QCOMPARE(b->m.fonsB, 0.0);
    for (int x = 0; x < kPunts; x += 7) {
        const double esperat = polinomi(a, bb, c, d, x);
        const double obtingut = polinomi(b->m.fonsA, b->m.fonsB, b->m.fonsC, b->m.fonsD, x);
        QVERIFY2(std::abs(obtingut - esperat) <= 1e-6 * (1 + std::abs(esperat)),
                 qPrintable(QStringLiteral("at %1: %2 instead of %3").arg(x).arg(obtingut).arg(esperat)));
    }
    QVERIFY(std::abs(b->m.fonsC - c) <= 1e-7 * (1 + std::abs(c)));
    QVERIFY(std::abs(b->m.fonsD - d) <= 1e-6 * (1 + std::abs(d)));

    const auto curva = b->visor.general.punts();
    QCOMPARE(int(curva.size()), punts);
    if (punts > 0) {
        QCOMPARE(curva.front().x1, primer * (9000.0 / 2050) + 300);
        QCOMPARE(curva.back().x1, (primer + punts - 1) * (9000.0 / 2050) + 300);
    }
    QCOMPARE(b->visor.ordresActives, std::vector<bool>{true});
}

void TstFons::ajustsRefusats_data()
{
    QTest::addColumn<int>("grau");
    QTest::addColumn<QList<double>>("xs");
    QTest::newRow("recta mateix canal") << 1 << QList<double>{150, 150};
    QTest::newRow("parabola primer i tercer") << 2 << QList<double>{50, 80, 50};
    QTest::newRow("parabola segon i tercer") << 2 << QList<double>{50, 80, 80};
    QTest::newRow("parabola tots iguals") << 2 << QList<double>{7, 7, 7};
    QTest::newRow("cubica segon i quart") << 3 << QList<double>{10, 20, 30, 20};
    QTest::newRow("cubica primer i quart") << 3 << QList<double>{10.5, 20, 30, 10.5};
    QTest::newRow("cubica primer i segon") << 3 << QList<double>{10, 10, 30, 40};
}

// Two picks on one channel: the fit is refused with a message, the previous polynomial stays in
// force, nothing is drawn and the buttons still come back on.
void TstFons::ajustsRefusats()
{
    QFETCH(int, grau);
    QFETCH(QList<double>, xs);
    for (int k = 0; k <= grau; ++k) {
        b->m.puntsFonsX[std::size_t(k + 1)] = xs[k];
        b->m.puntsFonsY[std::size_t(k + 1)] = 100 + 10 * k;
    }
    posaCoeficients(1, 2, 3, 4);
    fitPerGrau(grau);
    QCOMPARE(b->missatges.mostrats, std::vector<std::string>{textos::operacioNoRealitzable});
    QCOMPARE(b->m.fonsA, 1.0);
    QCOMPARE(b->m.fonsB, 2.0);
    QCOMPARE(b->m.fonsC, 3.0);
    QCOMPARE(b->m.fonsD, 4.0);
    QCOMPARE(b->visor.general.nombrePunts(), std::size_t(0));
    QCOMPARE(b->visor.ordresActives, std::vector<bool>{true});
}

void TstFons::desactivaIActivaOrdres()
{
    b->motor.desactivaOrdres();
    QCOMPARE(b->visor.ordresActives, std::vector<bool>{false});
    b->motor.activaOrdres();
    QCOMPARE(b->visor.ordresActives, (std::vector<bool>{false, true}));
}

QTEST_GUILESS_MAIN(TstFons)
#include "tst_fons.moc"
