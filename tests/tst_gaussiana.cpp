#include "BancMotor.h"
#include "SuperficieGravadora.h"
#include "Textos.h"

#include <QtTest>

#include <cmath>
#include <memory>

using Tipus = SuperficieGravadora::Tipus;

class TstGaussiana : public QObject {
    Q_OBJECT

private slots:
    void init();

    void puntsDeLaCorba_data();
    void puntsDeLaCorba();
    void segueixElFons();
    void mitjanaDeCincCanals_data();
    void mitjanaDeCincCanals();
    void picPerDamunt_data();
    void picPerDamunt();
    void senseRegioAvaluada_data();
    void senseRegioAvaluada();
    void midesDegenerades_data();
    void midesDegenerades();

private:
    // The bell of an evaluated region: the region and polynomial in force, with the centroid and
    // variance the test gives.
    void dibuixa()
    {
        ResultatRegio r = b->motor.avaluaRegioEnCurs(MetodeFons::MinimsQuadrats);
        r.centroide = centroideRegio;
        r.variancia = varianciaRegio;
        b->motor.dibuixaGaussiana(b->visor.general, r);
    }
    std::unique_ptr<BancMotor> b;
    double centroideRegio = 0;
    double varianciaRegio = 0;
};

// One unit per channel and per count: x = channel + 300, y = 1300 - count.
void TstGaussiana::init()
{
    b = std::make_unique<BancMotor>();
    centroideRegio = 0;
    varianciaRegio = 0;
    b->m.ampladaGrafic = 2650;
    b->m.alcadaGrafic = 1600;
    b->m.canalsVisibles = 2050;
    b->m.escalaVertical = 1000;
    b->omple(0, [](int) { return 0; });
    b->visor.general.posaMida(2650, 1600);
}

void TstGaussiana::puntsDeLaCorba_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("c0");
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("final");
    QTest::newRow("un per canal") << 2650 << 2050 << 0 << 90 << 110;
    QTest::newRow("dos per canal") << 2650 << 1025 << 0 << 90 << 110;
    QTest::newRow("zoom") << 9600 << 100 << 50 << 90 << 110;
    // The curve takes no stored counts: it covers the region also where it leaves the table.
    QTest::newRow("regio des de sota el canal 0") << 2650 << 2050 << 0 << -30 << 110;
    QTest::newRow("regio fins passat el canal 2049") << 9600 << 2100 << 0 << 90 << 2080;
}

// A flat background of 100, centroid 100, variance 4 and a five-channel mean of 600: a bell of
// height 500 over the background, one grey point a channel of the region, drawn two pixels wide.
void TstGaussiana::puntsDeLaCorba()
{
    QFETCH(int, W);
    QFETCH(int, R);
    QFETCH(int, c0);
    QFETCH(int, inici);
    QFETCH(int, final);
    b->m.ampladaGrafic = int16_t(W);
    b->m.canalsVisibles = int16_t(R);
    b->m.canalInicial = int16_t(c0);
    const int pic[] = {400, 600, 1000, 600, 400};
    for (int k = 0; k < 5; ++k)
        b->m.comptes(98 + k, 0) = pic[k];
    b->m.fonsD = 100;
    centroideRegio = 100;
    varianciaRegio = 4;
    b->m.roiInici = int16_t(inici);
    b->m.roiFinal = int16_t(final);
    dibuixa();

    QVERIFY(b->missatges.mostrats.empty());
    const auto& crides = b->visor.general.crides();
    QVERIFY(!crides.empty());
    QCOMPARE(crides.front().tipus, Tipus::Grossor);
    QCOMPARE(crides.front().grossor, 2);
    const auto punts = b->visor.general.punts();
    QCOMPARE(punts.size(), std::size_t(final - inici + 1));
    const double pas = (W - 600.0) / R;
    for (int j = inici; j <= final; ++j) {
        const auto& p = punts[std::size_t(j - inici)];
        QCOMPARE(p.color, kGrisClar);
        QCOMPARE(p.grossor, 2);
        QCOMPARE(p.x1, (j - c0) * pas + 300);
        const double esperat = 1200 - 500 * std::exp(-(j - 100.0) * (j - 100.0) / 8);
        QVERIFY2(std::abs(p.y1 - esperat) < 1e-9, qPrintable(QStringLiteral("%1: %2").arg(j).arg(p.y1)));
    }
    QCOMPARE(punts[std::size_t(100 - inici)].y1, 700.0);
}

// On a sloping background the curve stands on the background at the region's edges and reaches the
// five-channel mean at the centroid.
void TstGaussiana::segueixElFons()
{
    b->m.fonsC = 2;
    b->m.fonsD = 10;
    b->omple(0, [](int i) { return 2 * i + 10; });
    const int pic[] = {40, 90, 150, 90, 40};
    for (int k = 0; k < 5; ++k)
        b->m.comptes(298 + k, 0) += pic[k];
    centroideRegio = 300.4;
    varianciaRegio = 2.25;
    b->m.roiInici = 285;
    b->m.roiFinal = 315;
    dibuixa();
    const auto punts = b->visor.general.punts();
    QCOMPARE(punts.size(), std::size_t(31));
    auto fonsY = [](int j) { return 1300 - (2.0 * j + 10); };
    QVERIFY(std::abs(punts.front().y1 - fonsY(285)) < 1e-9);
    QVERIFY(std::abs(punts.back().y1 - fonsY(315)) < 1e-9);
    // The top: the mean of channels 298 to 302, (2 x 300 + 10) + (40 + 90 + 150 + 90 + 40) / 5 = 692;
    // the background under the top is taken at the fractional centroid: 2 x 300.4 + 10 = 610.8.
    const double h = (1300 - 610.8) - (1300 - 692.0);
    QVERIFY(std::abs(punts[15].y1 - (fonsY(300) - h * std::exp(-0.4 * 0.4 / (2 * 2.25)))) < 1e-9);
    // Rising towards the centroid (far out the bell is below the resolution of the coordinates).
    for (std::size_t k = 6; k <= 15; ++k)
        QVERIFY(punts[k].y1 - fonsY(285 + int(k)) < punts[k - 1].y1 - fonsY(285 + int(k) - 1));
}

void TstGaussiana::mitjanaDeCincCanals_data()
{
    QTest::addColumn<double>("centroide");
    QTest::addColumn<double>("mitjana");
    // Counts 10 j + 5; each of the five indices is rounded on its own, halves to even.
    QTest::newRow("2.5 fa 0 2 2 4 4") << 2.5 << 29.0;
    QTest::newRow("3.5 fa 2 2 4 4 6") << 3.5 << 41.0;
    QTest::newRow("1.5 fa 0 0 2 2 4") << 1.5 << 21.0;
    QTest::newRow("100.4") << 100.4 << 1005.0;
    QTest::newRow("100.6") << 100.6 << 1015.0;
    QTest::newRow("prop del canal 0") << 0.3 << 15.0;
    QTest::newRow("prop del canal 2049") << 2048.7 << 20485.0;
    QTest::newRow("nomes el canal 0") << -1.6 << 5.0;
}

void TstGaussiana::mitjanaDeCincCanals()
{
    QFETCH(double, centroide);
    QFETCH(double, mitjana);
    b->omple(0, [](int i) { return 10 * i + 5; });
    b->m.escalaVertical = 100000; // y = 1300 - count / 100
    centroideRegio = centroide;
    varianciaRegio = 1e6; // so wide that the curve is flat at the top
    const int centre = int(std::nearbyint(centroide));
    b->m.roiInici = int16_t(std::max(0, centre - 3));
    b->m.roiFinal = int16_t(std::min(2049, centre + 3));
    dibuixa();
    QVERIFY(b->missatges.mostrats.empty());
    const auto punts = b->visor.general.punts();
    QVERIFY(!punts.empty());
    for (const auto& p : punts) {
        const double mesurada = (1300 - p.y1) * 100;
        QVERIFY2(std::abs(mesurada - mitjana) < 0.5, qPrintable(QString::number(mesurada)));
    }
}

void TstGaussiana::picPerDamunt_data()
{
    QTest::addColumn<int>("mitjana");
    QTest::addColumn<bool>("missatge");
    QTest::newRow("a la vora") << 1300 << true;
    QTest::newRow("molt per damunt") << 5000 << true;
    QTest::newRow("just per sota") << 1299 << false;
}

// A top at or above the picture's upper edge: the message and nothing drawn.
void TstGaussiana::picPerDamunt()
{
    QFETCH(int, mitjana);
    QFETCH(bool, missatge);
    b->omple(0, [=](int i) { return i >= 498 && i <= 502 ? mitjana : 0; });
    centroideRegio = 500;
    varianciaRegio = 9;
    b->m.roiInici = 480;
    b->m.roiFinal = 520;
    dibuixa();
    if (missatge) {
        QCOMPARE(b->missatges.mostrats, std::vector<std::string>{textos::reduixEscala});
        QCOMPARE(b->visor.general.nombrePunts(), std::size_t(0));
    } else {
        QVERIFY(b->missatges.mostrats.empty());
        QCOMPARE(b->visor.general.nombrePunts(), std::size_t(41));
    }
}

void TstGaussiana::senseRegioAvaluada_data()
{
    QTest::addColumn<double>("variancia");
    QTest::addColumn<double>("centroide");
    QTest::newRow("variancia 0") << 0.0 << 500.0;
    QTest::newRow("variancia negativa") << -3.0 << 500.0;
    QTest::newRow("centroide lluny per sota") << 4.0 << -50.0;
    QTest::newRow("centroide lluny per damunt") << 4.0 << 2200.0;
}

// Without an evaluated region (or a centroid with no channel near it) nothing is drawn or shown; the
// pen of the plot is still left two pixels wide, as after every call.
void TstGaussiana::senseRegioAvaluada()
{
    QFETCH(double, variancia);
    QFETCH(double, centroide);
    b->omple(0, [](int) { return 100; });
    varianciaRegio = variancia;
    centroideRegio = centroide;
    b->m.roiInici = 480;
    b->m.roiFinal = 520;
    dibuixa();
    QVERIFY(b->missatges.mostrats.empty());
    QCOMPARE(b->visor.general.nombrePunts(), std::size_t(0));
    QCOMPARE(b->visor.general.grossor(), 2);
}

void TstGaussiana::midesDegenerades_data()
{
    BancMotor::columnesMides();
    QTest::newRow("estret") << 500 << 1600 << 1000 << 2050;
    QTest::newRow("ample 600") << 600 << 1600 << 1000 << 2050;
    QTest::newRow("baix") << 2650 << 300 << 1000 << 2050;
    QTest::newRow("escala 0") << 2650 << 1600 << 0 << 2050;
    QTest::newRow("amplada de canals 0") << 2650 << 1600 << 1000 << 0;
}

void TstGaussiana::midesDegenerades()
{
    b->posaMidesDeLaFila();
    b->omple(0, [](int) { return 100; });
    centroideRegio = 500;
    varianciaRegio = 4;
    b->m.roiInici = 480;
    b->m.roiFinal = 520;
    dibuixa();
    QCOMPARE(b->visor.general.nombrePunts(), std::size_t(0));
    QCOMPARE(b->visor.general.nombreNoFinits(), std::size_t(0));
    QVERIFY(b->missatges.mostrats.empty());
}

QTEST_GUILESS_MAIN(TstGaussiana)
#include "tst_gaussiana.moc"
