#include "BancMotor.h"
#include "SuperficieGravadora.h"

#include <QtTest>

#include <cmath>
#include <memory>

using Tipus = SuperficieGravadora::Tipus;

namespace {
bool esCoordenada(double a, double b) { return std::abs(a - b) < 1e-9; }

bool esLinia(const SuperficieGravadora::Crida& c, double x1, double y1, double x2, double y2)
{
    return c.tipus == Tipus::Linia && esCoordenada(c.x1, x1) && esCoordenada(c.y1, y1) && esCoordenada(c.x2, x2) &&
           esCoordenada(c.y2, y2);
}

QString descriu(const SuperficieGravadora::Crida& c)
{
    return QStringLiteral("(%1, %2)-(%3, %4)").arg(c.x1).arg(c.y1).arg(c.x2).arg(c.y2);
}
} // namespace

class TstRenderitzador : public QObject {
    Q_OBJECT

private slots:
    void init() { b = std::make_unique<BancMotor>(); }

    void eixos_data();
    void eixos();
    void eixosPosenElLlapis();

    void transformacioPunts_data();
    void transformacioPunts();
    void puntsSobreEscalaOmesos();
    void liniesSobreEscalaDibuixades();
    void liniaConservaPuntsEntreCrides();
    void espectreAmagatEnLinies();
    void espectreAmagatCalculaElPrimerPunt();
    void ordreDeLesRanures_data();
    void ordreDeLesRanures();
    void canalsPropisDeCadaRanura_data();
    void canalsPropisDeCadaRanura();
    void liniesFraccionaries();
    void rangForaDeLaTaula_data();
    void rangForaDeLaTaula();

    void previsualitzacio();
    void previsualitzacioSenseEspectre();

    void corbaFons();
    void corbaFonsRangBuit();

    void midesDegenerades_data();
    void midesDegenerades();

private:
    std::unique_ptr<BancMotor> b;
};

void TstRenderitzador::eixos_data()
{
    QTest::addColumn<int>("c0");
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");
    QTest::addColumn<bool>("tancat");
    QTest::addColumn<QStringList>("etiquetesX");

    const QStringList sencer = {" 0",    " 205",  " 410",  " 615",  " 820", " 1025",
                                " 1230", " 1435", " 1640", " 1845", " 2050"};
    const QStringList zoom = {" 512",   " 563.2", " 614.4", " 665.6", " 716.8", " 768",
                              " 819.2", " 870.4", " 921.6", " 972.8", " 1024"};
    const QStringList petit = {" 0", " .5", " 1", " 1.5", " 2", " 2.5", " 3", " 3.5", " 4", " 4.5", " 5"};
    const QStringList vista = {" 0",      " 204.8",  " 409.6",  " 614.4",  " 819.2", " 1024",
                               " 1228.8", " 1433.6", " 1638.4", " 1843.2", " 2048"};

    QTest::newRow("sencer obert") << 0 << 2050 << 9600 << 6000 << false << sencer;
    QTest::newRow("sencer tancat") << 0 << 2050 << 9600 << 6000 << true << sencer;
    QTest::newRow("zoom 512 obert") << 512 << 512 << 7000 << 4000 << false << zoom;
    QTest::newRow("zoom 512 tancat") << 512 << 512 << 7000 << 4000 << true << zoom;
    QTest::newRow("cinc canals") << 0 << 5 << 3600 << 2600 << false << petit;
    QTest::newRow("vista 2048") << 0 << 2048 << 10600 << 5000 << false << vista;
}

// The frame: the axes, the eleven ticks of each, the labels centred under and beside the ticks, and
// the top and right sides only with the boxed mark.
void TstRenderitzador::eixos()
{
    QFETCH(int, c0);
    QFETCH(int, R);
    QFETCH(int, W);
    QFETCH(int, H);
    QFETCH(bool, tancat);
    QFETCH(QStringList, etiquetesX);

    b->m.canalInicial = int16_t(c0);
    b->m.canalsVisibles = int16_t(R);
    b->m.ampladaGrafic = int16_t(W);
    b->m.alcadaGrafic = int16_t(H);
    b->visor.boxed = tancat;
    SuperficieGravadora sup(W, H);
    b->motor.dibuixaEixos(sup);

    const double pasX = (W - 600) / 10.0;
    const double pasY = (H - 600) / 10.0;
    std::vector<std::array<double, 4>> esperades;
    esperades.push_back({300, H - 300.0, W - 300.0, H - 300.0});
    for (int i = 0; i <= 10; ++i)
        esperades.push_back({300 + i * pasX, H - 330.0, 300 + i * pasX, H - 270.0});
    if (tancat) {
        esperades.push_back({300, 300, W - 300.0, 300});
        for (int i = 0; i <= 10; ++i)
            esperades.push_back({300 + i * pasX, 270, 300 + i * pasX, 330});
    }
    esperades.push_back({300, H - 300.0, 300, 300});
    for (int i = 0; i <= 10; ++i)
        esperades.push_back({270, H - 300 - i * pasY, 330, H - 300 - i * pasY});
    if (tancat) {
        esperades.push_back({W - 300.0, H - 300.0, W - 300.0, 300});
        for (int i = 0; i <= 10; ++i)
            esperades.push_back({W - 330.0, H - 300 - i * pasY, W - 270.0, H - 300 - i * pasY});
    }

    const auto linies = sup.linies();
    QCOMPARE(linies.size(), esperades.size());
    for (std::size_t k = 0; k < linies.size(); ++k) {
        const auto& e = esperades[k];
        QVERIFY2(esLinia(linies[k], e[0], e[1], e[2], e[3]),
                 qPrintable(QStringLiteral("line %1 is %2").arg(k).arg(descriu(linies[k]))));
        QCOMPARE(linies[k].color, Superficie::kColorPrimerPla);
        QCOMPARE(linies[k].grossor, 2);
        QCOMPARE(linies[k].estil, 0);
    }

    const QStringList etiquetesY = {" 0", " .1", " .2", " .3", " .4", " .5", " .6", " .7", " .8", " .9", " 1"};
    const auto textos = sup.textos();
    QCOMPARE(textos.size(), std::size_t(22));
    for (int i = 0; i <= 10; ++i) {
        const auto& t = textos[std::size_t(i)];
        QCOMPARE(QString::fromStdString(t.text), etiquetesX[i]);
        const double amplada = SuperficieGravadora::kAmpladaCaracter * etiquetesX[i].size();
        QCOMPARE(t.x1, 300 + i * pasX - amplada / 2);
        QCOMPARE(t.y1, H - 270.0);
    }
    for (int i = 0; i <= 10; ++i) {
        const auto& t = textos[std::size_t(11 + i)];
        QCOMPARE(QString::fromStdString(t.text), etiquetesY[i]);
        QCOMPARE(t.x1, 0.0);
        QCOMPARE(t.y1, H - 300 - i * pasY - SuperficieGravadora::kAlcadaText / 2);
    }
    // The x labels come before the left axis is drawn, the y labels after it.
    const auto& crides = sup.crides();
    std::size_t primerTextY = 0, eixEsquerre = 0;
    int textosVistos = 0;
    for (std::size_t k = 0; k < crides.size(); ++k) {
        if (crides[k].tipus == Tipus::Text && ++textosVistos == 12)
            primerTextY = k;
        if (esLinia(crides[k], 300, H - 300.0, 300, 300))
            eixEsquerre = k;
    }
    QVERIFY(eixEsquerre < primerTextY);
    QCOMPARE(b->visor.consultesFora, 0);
}

// The axes always start from width 2 and the solid style, whatever the surface held.
void TstRenderitzador::eixosPosenElLlapis()
{
    SuperficieGravadora sup;
    sup.posaGrossor(4);
    sup.posaEstil(3);
    sup.buida();
    b->motor.dibuixaEixos(sup);
    const auto& crides = sup.crides();
    QVERIFY(crides.size() > 2);
    QCOMPARE(crides[0].tipus, Tipus::Grossor);
    QCOMPARE(crides[0].grossor, 2);
    QCOMPARE(crides[1].tipus, Tipus::Estil);
    QCOMPARE(crides[1].estil, 0);
    QCOMPARE(sup.grossor(), 2);
    QCOMPARE(sup.estil(), 0);
}

void TstRenderitzador::transformacioPunts_data()
{
    QTest::addColumn<int>("W");
    QTest::addColumn<int>("H");
    QTest::addColumn<int>("c0");
    QTest::addColumn<int>("R");
    QTest::addColumn<int>("F");
    QTest::addColumn<int>("K");
    QTest::addColumn<int>("C");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");

    // Half a unit per channel: odd channels land on halves and go to the even neighbour.
    QTest::newRow("x 300.5 a 300") << 1625 << 1600 << 0 << 2050 << 1000 << 1 << 500 << 300.0 << 800.0;
    QTest::newRow("x 301.5 a 302") << 1625 << 1600 << 0 << 2050 << 1000 << 3 << 500 << 302.0 << 800.0;
    QTest::newRow("x 302.5 a 302") << 1625 << 1600 << 0 << 2050 << 1000 << 5 << 0 << 302.0 << 1300.0;
    // Left of the picture (a stored channel number below the range): negative halves go to even too.
    QTest::newRow("x -0.5 a 0") << 1625 << 1600 << 0 << 2050 << 1000 << -601 << 0 << 0.0 << 1300.0;
    QTest::newRow("x -1.5 a -2") << 1625 << 1600 << 0 << 2050 << 1000 << -603 << 0 << -2.0 << 1300.0;
    QTest::newRow("x -2.5 a -2") << 1625 << 1600 << 0 << 2050 << 1000 << -605 << 0 << -2.0 << 1300.0;
    // Counts below zero land under the axis, on halves too.
    QTest::newRow("y 1801.5 a 1802") << 1625 << 1601 << 0 << 2050 << 1000 << 0 << -500 << 300.0 << 1802.0;
    QTest::newRow("y 2802.5 a 2802") << 1625 << 1601 << 0 << 2050 << 1000 << 0 << -1500 << 300.0 << 2802.0;
    // 1001 units for 1000 counts: 500 counts land on 800.5.
    QTest::newRow("y 800.5 a 800") << 1625 << 1601 << 0 << 2050 << 1000 << 0 << 500 << 300.0 << 800.0;
    QTest::newRow("y 799.499 a 799") << 1625 << 1601 << 0 << 2050 << 1000 << 0 << 501 << 300.0 << 799.0;
    QTest::newRow("y 801.501 a 802") << 1625 << 1601 << 0 << 2050 << 1000 << 0 << 499 << 300.0 << 802.0;
    // Channel 2047 of the whole range lies three channels short of the right margin line (9286.83).
    QTest::newRow("canal 2047") << 9600 << 6000 << 0 << 2050 << 1000 << 2047 << 999 << 9287.0 << 305.0;
    QTest::newRow("zoom 512 canal 600") << 9600 << 6000 << 512 << 512 << 1000 << 600 << 0 << 1847.0 << 5700.0;
    // The stored channel number is placed, not the index.
    QTest::newRow("canal llegit 700") << 9600 << 6000 << 512 << 512 << 2000 << 700 << 1000 << 3605.0 << 3000.0;
}

void TstRenderitzador::transformacioPunts()
{
    QFETCH(int, W);
    QFETCH(int, H);
    QFETCH(int, c0);
    QFETCH(int, R);
    QFETCH(int, F);
    QFETCH(int, K);
    QFETCH(int, C);
    QFETCH(double, x);
    QFETCH(double, y);

    b->m.ampladaGrafic = int16_t(W);
    b->m.alcadaGrafic = int16_t(H);
    b->m.canalInicial = int16_t(c0);
    b->m.canalFinal = int16_t(c0);
    b->m.canalsVisibles = int16_t(R);
    b->m.escalaVertical = F;
    b->omple(2, [](int) { return 0; });
    b->m.canals(c0, 2) = K;
    b->m.comptes(c0, 2) = C;
    b->visor.marcaNomes({2});

    SuperficieGravadora sup(W, H);
    b->motor.dibuixaEspectres(sup);
    const auto punts = sup.punts();
    QCOMPARE(punts.size(), std::size_t(1));
    QCOMPARE(punts[0].x1, x);
    QCOMPARE(punts[0].y1, y);
    QCOMPARE(punts[0].color, kColorsEspectres[2]);
}

// Points mode: a count at or above the full scale is left out, so nothing lies above the frame.
void TstRenderitzador::puntsSobreEscalaOmesos()
{
    b->omple(0, [](int i) { return i % 1500; });
    b->m.comptes(10, 0) = 1000; // exactly the full scale
    b->m.comptes(11, 0) = 999;
    b->visor.marcaNomes({0});
    b->m.grossorLinia = 3;
    b->m.estilLinia = 2;

    SuperficieGravadora sup;
    b->motor.dibuixaEspectres(sup);
    int esperats = 0;
    for (int j = 0; j <= 2047; ++j)
        esperats += b->m.comptes(j, 0) < 1000 ? 1 : 0;
    const auto punts = sup.punts();
    QCOMPARE(int(punts.size()), esperats);
    QVERIFY(esperats < 2048);
    for (const auto& p : punts) {
        QVERIFY(p.y1 >= 300);
        QCOMPARE(p.grossor, 3);
        QCOMPARE(p.estil, 2);
    }
    QCOMPARE(sup.linies().size(), std::size_t(0));
    // Channel 11 is drawn, channel 10 (ratio exactly 1) is not.
    bool vist11 = false, vist10 = false;
    for (const auto& p : punts) {
        vist11 = vist11 || p.x1 == std::nearbyint(11 * 9000.0 / 2050 + 300);
        vist10 = vist10 || p.x1 == std::nearbyint(10 * 9000.0 / 2050 + 300);
    }
    QVERIFY(vist11);
    QVERIFY(!vist10);
}

// Lines mode: the test is against the picture height, so the trace leaves the top of the frame.
void TstRenderitzador::liniesSobreEscalaDibuixades()
{
    b->omple(0, [](int i) { return i % 1500; });
    b->visor.marcaNomes({0});
    b->m.modeLinia = 1;
    SuperficieGravadora sup;
    b->motor.dibuixaEspectres(sup);
    const auto linies = sup.linies();
    QCOMPARE(linies.size(), std::size_t(2047));
    bool perDamunt = false;
    for (const auto& l : linies)
        perDamunt = perDamunt || l.y2 < 300;
    QVERIFY(perDamunt);
    QCOMPARE(sup.punts().size(), std::size_t(0));
}

// A channel failing the test keeps its old coordinates, from an earlier drawing too, and the next
// segment starts there.
void TstRenderitzador::liniaConservaPuntsEntreCrides()
{
    b->m.modeLinia = 1;
    b->m.escalaVertical = 1;
    b->m.canalInicial = 100;
    b->m.canalFinal = 103;
    b->m.canalsVisibles = 10;
    b->m.ampladaGrafic = 1600; // 100 units a channel
    b->m.alcadaGrafic = 2600;  // 2000 units a count
    b->omple(0, [](int) { return 0; });
    b->m.comptes(101, 0) = 1;
    b->m.comptes(102, 0) = 1;
    b->visor.marcaNomes({0});

    SuperficieGravadora primer;
    b->motor.dibuixaEspectres(primer);
    QCOMPARE(primer.linies().size(), std::size_t(3));
    QVERIFY(esLinia(primer.linies()[0], 300, 2300, 400, 300));
    QVERIFY(esLinia(primer.linies()[1], 400, 300, 500, 300));
    QVERIFY(esLinia(primer.linies()[2], 500, 300, 600, 2300));

    // 2600 counts over a full scale of 1: the ratio equals H and fails the strict test.
    b->m.comptes(102, 0) = 2600;
    b->m.comptes(101, 0) = 0;
    SuperficieGravadora segon;
    b->motor.dibuixaEspectres(segon);
    const auto linies = segon.linies();
    QCOMPARE(linies.size(), std::size_t(2));
    QVERIFY(esLinia(linies[0], 300, 2300, 400, 2300));
    QVERIFY2(esLinia(linies[1], 500, 300, 600, 2300), qPrintable(descriu(linies[1])));

    // Just below H passes.
    b->m.comptes(102, 0) = 2599;
    SuperficieGravadora tercer;
    b->motor.dibuixaEspectres(tercer);
    QCOMPARE(tercer.linies().size(), std::size_t(3));
    QVERIFY(esLinia(tercer.linies()[1], 400, 2300, 500, 2300 - 2599.0 * 2000));
}

void TstRenderitzador::espectreAmagatEnLinies()
{
    b->m.modeLinia = 1;
    b->omple(0, [](int i) { return i % 7; });
    b->omple(1, [](int i) { return 500 + i % 3; });
    b->visor.marcaNomes({1});
    SuperficieGravadora sup;
    b->motor.dibuixaEspectres(sup);
    const auto linies = sup.linies();
    QCOMPARE(linies.size(), std::size_t(2047));
    for (const auto& l : linies) {
        QCOMPARE(l.color, kColorsEspectres[1]);
        QVERIFY(l.y1 < 3500 && l.y2 < 3500); // counts near 500 of 1000
    }

    b->visor.marcaNomes({});
    SuperficieGravadora buida;
    b->motor.dibuixaEspectres(buida);
    QCOMPARE(buida.nombreLinies(), std::size_t(0));
    QCOMPARE(buida.nombrePunts(), std::size_t(0));
}

// In lines mode a hidden spectrum draws nothing, but its first point, at channel c0, is still computed
// into the work arrays, where the last slot leaves it. A later drawing over a wider range whose
// shown spectrum fails the test at that channel starts its next segment there.
void TstRenderitzador::espectreAmagatCalculaElPrimerPunt()
{
    b->m.modeLinia = 1;
    b->m.escalaVertical = 1;
    b->m.canalsVisibles = 10;
    b->m.ampladaGrafic = 1600; // 100 units a channel
    b->m.alcadaGrafic = 2600;  // 2000 units a count
    b->omple(0, [](int) { return 0; });
    b->omple(1, [](int) { return 0; });
    b->m.comptes(102, 1) = 1;
    b->visor.marcaNomes({0});

    // Range 102 to 103: slot 0 draws its one segment, hidden slot 1 none, and its point at channel 102,
    // count 1, is what stays in the work arrays.
    b->m.canalInicial = 102;
    b->m.canalFinal = 103;
    SuperficieGravadora primer;
    b->motor.dibuixaEspectres(primer);
    QCOMPARE(primer.linies().size(), std::size_t(1));
    QVERIFY2(esLinia(primer.linies()[0], 300, 2300, 400, 2300), qPrintable(descriu(primer.linies()[0])));

    // Range 100 to 103, slot 0's channel 102 above H: its segment from 102 to 103 starts at the
    // hidden slot's point (300, 300), not at slot 0's own earlier one (300, 2300).
    b->m.comptes(102, 0) = 2600;
    b->m.canalInicial = 100;
    SuperficieGravadora segon;
    b->motor.dibuixaEspectres(segon);
    const auto linies = segon.linies();
    QCOMPARE(linies.size(), std::size_t(2));
    QVERIFY2(esLinia(linies[0], 300, 2300, 400, 2300), qPrintable(descriu(linies[0])));
    QVERIFY2(esLinia(linies[1], 300, 300, 600, 2300), qPrintable(descriu(linies[1])));
    QCOMPARE(linies[1].color, kColorsEspectres[0]);
}

void TstRenderitzador::ordreDeLesRanures_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("punts") << 0;
    QTest::newRow("linies") << 1;
}

// Slots are drawn in order, so a later one paints over an earlier one; only loaded slots are drawn.
void TstRenderitzador::ordreDeLesRanures()
{
    QFETCH(int, mode);
    b->m.modeLinia = int16_t(mode);
    b->m.canalInicial = 10;
    b->m.canalFinal = 19;
    for (int s = 0; s < 4; ++s)
        b->omple(s, [s](int) { return 100 * (s + 1); });
    b->m.nombreEspectres = 3;
    b->visor.marcaNomes({0, 2, 3});
    SuperficieGravadora sup;
    b->motor.dibuixaEspectres(sup);
    std::vector<int32_t> colors;
    for (const auto& c : sup.crides()) {
        if (c.tipus == Tipus::Linia || c.tipus == Tipus::Punt)
            colors.push_back(c.color);
    }
    const std::size_t perRanura = mode == 0 ? 10 : 9;
    QCOMPARE(colors.size(), 2 * perRanura);
    for (std::size_t k = 0; k < colors.size(); ++k)
        QCOMPARE(colors[k], k < perRanura ? kColorsEspectres[0] : kColorsEspectres[2]);
}

void TstRenderitzador::canalsPropisDeCadaRanura_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("punts") << 0;
    QTest::newRow("linies") << 1;
}

// Each slot is placed by its own stored channel numbers, also when the slot before had others.
void TstRenderitzador::canalsPropisDeCadaRanura()
{
    QFETCH(int, mode);
    b->m.modeLinia = int16_t(mode);
    b->m.canalFinal = 99;
    const int pasCanal[] = {1, 2, 2, 1};
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < kPunts; ++i)
            b->m.canals(i, s) = pasCanal[s] * i;
        b->omple(s, [](int) { return 0; });
    }
    b->visor.marcaNomes({0, 1, 2, 3});
    SuperficieGravadora sup;
    b->motor.dibuixaEspectres(sup);
    const auto& crides = sup.crides();
    std::vector<double> xs;
    for (const auto& c : crides) {
        if (c.tipus == Tipus::Punt || c.tipus == Tipus::Linia)
            xs.push_back(c.x2);
    }
    const int perRanura = mode == 0 ? 100 : 99;
    QCOMPARE(int(xs.size()), 4 * perRanura);
    for (int s = 0; s < 4; ++s) {
        for (int k = 0; k < perRanura; ++k) {
            const int j = mode == 0 ? k : k + 1;
            const double x = pasCanal[s] * j * 9000.0 / 2050 + 300;
            const double esperat = mode == 0 ? std::nearbyint(x) : x;
            QVERIFY2(esCoordenada(xs[std::size_t(s * perRanura + k)], esperat),
                     qPrintable(QStringLiteral("slot %1 channel %2").arg(s).arg(j)));
        }
    }
}

// Line mode keeps fractional coordinates and the spectrum's pen.
void TstRenderitzador::liniesFraccionaries()
{
    b->m.modeLinia = 1;
    b->m.grossorLinia = 2;
    b->m.estilLinia = 4;
    b->m.canalFinal = 1;
    b->m.ampladaGrafic = 1625; // half a unit per channel
    b->m.alcadaGrafic = 1601;  // 1.001 units per count
    b->omple(0, [](int i) { return i == 1 ? 500 : 0; });
    b->m.canals(1, 0) = 3;
    b->visor.marcaNomes({0});
    SuperficieGravadora sup;
    b->motor.dibuixaEspectres(sup);
    const auto linies = sup.linies();
    QCOMPARE(linies.size(), std::size_t(1));
    QVERIFY2(esLinia(linies[0], 300, 1301, 301.5, 1301 - 500 * 1.001), qPrintable(descriu(linies[0])));
    QCOMPARE(linies[0].grossor, 2);
    QCOMPARE(linies[0].estil, 4);
}

void TstRenderitzador::rangForaDeLaTaula_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("c0");
    QTest::addColumn<int>("c1");
    QTest::addColumn<int>("dibuixos");
    QTest::addColumn<int>("previs");
    QTest::newRow("punts fins 2100") << 0 << 2000 << 2100 << 50 << 25;
    QTest::newRow("linies fins 2100") << 1 << 2000 << 2100 << 49 << 25;
    QTest::newRow("punts des de -5") << 0 << -5 << 9 << 10 << 5;
    QTest::newRow("linies des de -5") << 1 << -5 << 9 << 9 << 5;
    QTest::newRow("punts invertit") << 0 << 20 << 10 << 0 << 0;
    QTest::newRow("linies invertit") << 1 << 20 << 10 << 0 << 0;
}

// The drawing loops stay inside the stored channels whatever range they are given.
void TstRenderitzador::rangForaDeLaTaula()
{
    QFETCH(int, mode);
    QFETCH(int, c0);
    QFETCH(int, c1);
    QFETCH(int, dibuixos);
    QFETCH(int, previs);
    b->m.modeLinia = int16_t(mode);
    b->m.canalInicial = int16_t(c0);
    b->m.canalFinal = int16_t(c1);
    b->omple(0, [](int i) { return i % 100; });
    b->visor.marcaNomes({0});
    SuperficieGravadora sup;
    b->motor.dibuixaEspectres(sup);
    QCOMPARE(int(sup.nombrePunts() + sup.nombreLinies()), dibuixos);

    b->m.nombreEspectres = 1;
    SuperficieGravadora previ;
    b->motor.dibuixaDarrerEspectre(previ);
    QCOMPARE(int(previ.nombrePunts()), previs);
}

// The preview: the newest slot, every second channel from c0, always points, x counted from channel 0.
void TstRenderitzador::previsualitzacio()
{
    b->omple(0, [](int) { return 10; });
    b->omple(1, [](int i) { return i % 1200; });
    b->m.canalInicial = 512;
    b->m.canalFinal = 1023;
    b->m.canalsVisibles = 512;
    b->m.modeLinia = 1;
    b->m.grossorLinia = 2;
    b->m.estilLinia = 1;
    b->visor.marcaNomes({});

    SuperficieGravadora sup(5600, 3600);
    b->m.ampladaGrafic = 5600;
    b->m.alcadaGrafic = 3600;
    b->motor.dibuixaDarrerEspectre(sup);
    const auto punts = sup.punts();
    std::size_t k = 0;
    for (int j = 512; j <= 1023; j += 2) {
        const int n = j % 1200;
        if (n >= 1000)
            continue;
        QVERIFY(k < punts.size());
        QCOMPARE(punts[k].x1, std::nearbyint(j * (5000.0 / 512) + 300));
        QCOMPARE(punts[k].y1, std::nearbyint(3300 - n * 3000.0 / 1000));
        QCOMPARE(punts[k].color, kColorsEspectres[1]);
        QCOMPARE(punts[k].grossor, 2);
        QCOMPARE(punts[k].estil, 1);
        ++k;
    }
    QCOMPARE(punts.size(), k);
    QCOMPARE(k, std::size_t(244)); // 256 channels, 12 of them at or above the full scale
    QCOMPARE(sup.nombreLinies(), std::size_t(0));
}

void TstRenderitzador::previsualitzacioSenseEspectre()
{
    SuperficieGravadora sup;
    b->m.nombreEspectres = 0;
    b->motor.dibuixaDarrerEspectre(sup);
    QCOMPARE(sup.nombrePunts(), std::size_t(0));
    QCOMPARE(sup.nombreNoFinits(), std::size_t(0));
}

// The background curve: light grey points on PictureGeneral at the channel itself, fractional, in
// the width last set there.
void TstRenderitzador::corbaFons()
{
    b->m.canalInicial = 100;
    b->m.canalsVisibles = 400; // 22.5 units a channel at W = 9600
    b->m.escalaVertical = 2000;
    b->m.fonsA = 1e-4;
    b->m.fonsB = -0.01;
    b->m.fonsC = 2;
    b->m.fonsD = 100;
    b->visor.general.posaGrossor(3);
    b->visor.general.buida();
    b->motor.dibuixaCorbaFons(b->visor.general, 90, 110);
    const auto punts = b->visor.general.punts();
    QCOMPARE(punts.size(), std::size_t(21));
    QCOMPARE(b->visor.general.crides(Tipus::Grossor).size(), std::size_t(0));
    for (int j = 90; j <= 110; ++j) {
        const auto& p = punts[std::size_t(j - 90)];
        const double v = 1e-4 * j * j * j - 0.01 * j * j + 2 * j + 100;
        QCOMPARE(p.x1, (j - 100) * 22.5 + 300);
        QCOMPARE(p.y1, 5700 - 5400 * (v / 2000));
        QCOMPARE(p.color, kGrisClar);
        QCOMPARE(p.grossor, 3);
    }
}

void TstRenderitzador::corbaFonsRangBuit()
{
    b->m.fonsD = 10;
    b->motor.dibuixaCorbaFons(b->visor.general, 200, 199);
    QCOMPARE(b->visor.general.nombrePunts(), std::size_t(0));
    b->motor.dibuixaCorbaFons(b->visor.general, 200, 200);
    QCOMPARE(b->visor.general.nombrePunts(), std::size_t(1));
}

void TstRenderitzador::midesDegenerades_data()
{
    BancMotor::columnesMides();
    QTest::newRow("estret") << 500 << 6000 << 1000 << 2050;
    QTest::newRow("ample 600") << 600 << 6000 << 1000 << 2050;
    QTest::newRow("baix") << 9600 << 400 << 1000 << 2050;
    QTest::newRow("alt 600") << 9600 << 600 << 1000 << 2050;
    QTest::newRow("escala 0") << 9600 << 6000 << 0 << 2050;
    QTest::newRow("amplada de canals 0") << 9600 << 6000 << 1000 << 0;
    QTest::newRow("tot 0") << 0 << 0 << 0 << 0;
}

// A picture without usable size, a full scale of 0 or a span of 0: nothing undefined is drawn.
void TstRenderitzador::midesDegenerades()
{
    b->posaMidesDeLaFila();
    b->omple(0, [](int i) { return i % 50; });
    b->visor.marcaNomes({0});
    b->m.fonsC = 1;

    SuperficieGravadora sup(b->m.ampladaGrafic, b->m.alcadaGrafic);
    b->motor.dibuixaEixos(sup);
    QCOMPARE(sup.nombreNoFinits(), std::size_t(0));
    QCOMPARE(sup.nombreTextos(), std::size_t(22));
    sup.buida();
    for (int mode : {0, 1}) {
        b->m.modeLinia = int16_t(mode);
        b->motor.dibuixaEspectres(sup);
    }
    b->motor.dibuixaDarrerEspectre(sup);
    b->motor.dibuixaCorbaFons(b->visor.general, 0, 2049);
    QCOMPARE(sup.nombrePunts() + sup.nombreLinies(), std::size_t(0));
    QCOMPARE(b->visor.general.nombrePunts(), std::size_t(0));
}

QTEST_GUILESS_MAIN(TstRenderitzador)
#include "tst_renderitzador.moc"
