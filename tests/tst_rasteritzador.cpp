#include "Rasteritzador.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr uint32_t kFons = 0xFFFFFFFFu;
constexpr uint32_t kTinta = 0xFFFF0000u;
constexpr uint32_t kGuarda = 0x12345678u;

// A plain buffer with a guard band around it: rows longer than the picture and rows above and below,
// so a write outside the picture shows.
class Llenc {
public:
    Llenc(int ample, int alt) : m_ample(ample), m_alt(alt), m_pas(ample + 2 * kMarge)
    {
        m_px.assign(std::size_t(m_pas) * std::size_t(alt + 2 * kMarge), kGuarda);
        for (int y = 0; y < alt; ++y)
            for (int x = 0; x < ample; ++x)
                at(x, y) = kFons;
    }
    PixelsImatge pixels() { return {&m_px[std::size_t(kMarge * m_pas + kMarge)], m_pas, m_ample, m_alt}; }
    uint32_t& at(int x, int y) { return m_px[std::size_t((y + kMarge) * m_pas + x + kMarge)]; }
    int compta(uint32_t c)
    {
        int n = 0;
        for (int y = 0; y < m_alt; ++y)
            for (int x = 0; x < m_ample; ++x)
                n += at(x, y) == c;
        return n;
    }
    QRect caixa(uint32_t c)
    {
        QRect r;
        for (int y = 0; y < m_alt; ++y)
            for (int x = 0; x < m_ample; ++x)
                if (at(x, y) == c)
                    r |= QRect(x, y, 1, 1);
        return r;
    }
    bool guardaIntacta() const
    {
        for (int y = -kMarge; y < m_alt + kMarge; ++y)
            for (int x = -kMarge; x < m_ample + kMarge; ++x) {
                const bool dins = x >= 0 && x < m_ample && y >= 0 && y < m_alt;
                if (!dins && m_px[std::size_t((y + kMarge) * m_pas + x + kMarge)] != kGuarda)
                    return false;
            }
        return true;
    }

private:
    static constexpr int kMarge = 8;
    int m_ample, m_alt;
    qsizetype m_pas;
    std::vector<uint32_t> m_px;
};

} // namespace

class TstRasteritzador : public QObject {
    Q_OBJECT
private slots:
    void liniaUnPixel_data();
    void liniaUnPixel();
    void grossorDeLinia_data();
    void grossorDeLinia();
    void liniaNomesDinsDelLlenc_data();
    void liniaNomesDinsDelLlenc();
    void punts_data();
    void punts();
    void puntsALaVora_data();
    void puntsALaVora();
    void ompleRectRetallat_data();
    void ompleRectRetallat();
    void retalla_data();
    void retalla();
    void estils_data();
    void estils();
};

// One pixel wide a line is the pixels it passes through, both end points included, whichever way it
// is drawn.
void TstRasteritzador::liniaUnPixel_data()
{
    QTest::addColumn<QLineF>("linia");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<QRect>("caixa");
    QTest::newRow("one point") << QLineF(5, 5, 5, 5) << 1 << QRect(5, 5, 1, 1);
    QTest::newRow("horizontal") << QLineF(2, 4, 12, 4) << 11 << QRect(2, 4, 11, 1);
    QTest::newRow("horizontal backwards") << QLineF(12, 4, 2, 4) << 11 << QRect(2, 4, 11, 1);
    QTest::newRow("vertical") << QLineF(3, 1, 3, 9) << 9 << QRect(3, 1, 1, 9);
    QTest::newRow("diagonal") << QLineF(0, 0, 5, 5) << 6 << QRect(0, 0, 6, 6);
    QTest::newRow("shallow") << QLineF(0, 0, 10, 3) << 11 << QRect(0, 0, 11, 4);
    QTest::newRow("steep backwards") << QLineF(4, 12, 1, 2) << 11 << QRect(1, 2, 4, 11);
}

void TstRasteritzador::liniaUnPixel()
{
    QFETCH(QLineF, linia);
    QFETCH(int, pixels);
    QFETCH(QRect, caixa);
    Llenc ll(20, 20);
    rasteritzador::linia(ll.pixels(), linia.x1(), linia.y1(), linia.x2(), linia.y2(), 1, kTinta);
    QCOMPARE(ll.compta(kTinta), pixels);
    QCOMPARE(ll.caixa(kTinta), caixa);
    QVERIFY(ll.guardaIntacta());
}

// A pen g widget pixels wide covers g rows of a horizontal line, g x ratio device rows.
void TstRasteritzador::grossorDeLinia_data()
{
    QTest::addColumn<int>("grossor");
    QTest::addColumn<double>("rao");
    for (int g = 1; g <= 4; ++g) {
        QTest::addRow("%d", g) << g << 1.0;
        QTest::addRow("%d at 2x", g) << g << 2.0;
    }
}

void TstRasteritzador::grossorDeLinia()
{
    QFETCH(int, grossor);
    QFETCH(double, rao);
    Llenc ll(int(100 * rao), int(60 * rao));
    Traca t;
    t.comenca(kTinta, grossor, 0, rao);
    t.tros(ll.pixels(), QPointF(10, 30), QPointF(90, 30));
    int files = 0;
    for (int y = 0; y < int(60 * rao); ++y)
        files += ll.at(int(50 * rao), y) == kTinta;
    QCOMPARE(files, int(grossor * rao));
    QVERIFY(ll.guardaIntacta());
}

// Lines that run over the edges or lie wholly outside draw only what falls inside.
void TstRasteritzador::liniaNomesDinsDelLlenc_data()
{
    QTest::addColumn<QLineF>("linia");
    QTest::addColumn<int>("grossor");
    QTest::addColumn<int>("pixels");
    QTest::newRow("across, w1") << QLineF(-10, 5, 30, 5) << 1 << 20;
    QTest::newRow("across, w3") << QLineF(-10, 5, 30, 5) << 3 << 60;
    // Square ends: one pixel above y 15, so rows 14 to 19 of columns 6 and 7.
    QTest::newRow("down through the bottom, w2") << QLineF(7, 15, 7, 40) << 2 << 12;
    QTest::newRow("diagonal through a corner, w4") << QLineF(-5, -5, 25, 25) << 4 << -1;
    QTest::newRow("wholly left, w4") << QLineF(-9, 2, -4, 18) << 4 << 0;
    QTest::newRow("wholly below, w4") << QLineF(2, 25, 18, 30) << 4 << 0;
    // Rows -1 to 1, two of them inside; columns 1 to 18 with the square ends.
    QTest::newRow("on the top edge, w3") << QLineF(2, 0, 17, 0) << 3 << 36;
}

void TstRasteritzador::liniaNomesDinsDelLlenc()
{
    QFETCH(QLineF, linia);
    QFETCH(int, grossor);
    QFETCH(int, pixels);
    Llenc ll(20, 20);
    rasteritzador::linia(ll.pixels(), linia.x1(), linia.y1(), linia.x2(), linia.y2(), grossor, kTinta);
    QVERIFY(ll.guardaIntacta());
    if (pixels >= 0)
        QCOMPARE(ll.compta(kTinta), pixels);
    else
        QVERIFY(ll.compta(kTinta) > 20);
}

// A square dot of the pen's width, in widget pixels, around the point.
void TstRasteritzador::punts_data()
{
    QTest::addColumn<int>("grossor");
    QTest::addColumn<double>("rao");
    QTest::newRow("width 1") << 1 << 1.0;
    QTest::newRow("width 4") << 4 << 1.0;
    QTest::newRow("width 2") << 2 << 1.0;
    QTest::newRow("width 1 at 2x") << 1 << 2.0;
    QTest::newRow("width 4 at 2x") << 4 << 2.0;
}

void TstRasteritzador::punts()
{
    QFETCH(int, grossor);
    QFETCH(double, rao);
    Llenc ll(int(60 * rao), int(60 * rao));
    const QPoint cantonada = rasteritzador::punt(ll.pixels(), 30, 20, grossor, rao, kTinta);
    const int costat = int(grossor * rao);
    QCOMPARE(ll.compta(kTinta), costat * costat);
    const QRect caixa = ll.caixa(kTinta);
    QCOMPARE(caixa.size(), QSize(costat, costat));
    QCOMPARE(caixa.topLeft(), cantonada * rao);
    QVERIFY(std::abs((caixa.center().x() + 0.5) / rao - 30) <= 1);
    QVERIFY(std::abs((caixa.center().y() + 0.5) / rao - 20) <= 1);
    QVERIFY(ll.guardaIntacta());
}

void TstRasteritzador::puntsALaVora_data()
{
    QTest::addColumn<int>("grossor");
    QTest::addColumn<double>("rao");
    QTest::addColumn<QPointF>("pixel"); // where the dot is set, in widget pixels of a 60 x 40 picture
    QTest::addColumn<int>("visibles");  // device pixels of it inside the picture
    QTest::newRow("w4 half over the left edge") << 4 << 1.0 << QPointF(0, 20) << 8;
    QTest::newRow("w4 half over the bottom edge") << 4 << 1.0 << QPointF(30, 40) << 8;
    QTest::newRow("w4 in the corner") << 4 << 1.0 << QPointF(60, 40) << 4;
    QTest::newRow("w4 in the corner at 2x") << 4 << 2.0 << QPointF(60, 40) << 16;
    QTest::newRow("w4 wholly left") << 4 << 1.0 << QPointF(-4.5, 20) << 0;
    QTest::newRow("w6 wholly above at 2x") << 6 << 2.0 << QPointF(30, -6.5) << 0;
    QTest::newRow("w1 last pixel") << 1 << 1.0 << QPointF(59.9, 39.9) << 1;
}

void TstRasteritzador::puntsALaVora()
{
    QFETCH(int, grossor);
    QFETCH(double, rao);
    QFETCH(QPointF, pixel);
    QFETCH(int, visibles);
    Llenc ll(int(60 * rao), int(40 * rao));
    rasteritzador::punt(ll.pixels(), pixel.x(), pixel.y(), grossor, rao, kTinta);
    QCOMPARE(ll.compta(kTinta), visibles);
    QVERIFY(ll.guardaIntacta());
}

void TstRasteritzador::ompleRectRetallat_data()
{
    QTest::addColumn<QRect>("rect"); // x0, y0 to x1, y1 exclusive, as left, top, width, height
    QTest::addColumn<int>("pixels");
    QTest::newRow("inside") << QRect(2, 3, 4, 5) << 20;
    QTest::newRow("one column") << QRect(7, 0, 1, 10) << 10;
    QTest::newRow("over every edge") << QRect(-5, -5, 30, 30) << 200;
    QTest::newRow("wholly right") << QRect(20, 0, 5, 5) << 0;
    QTest::newRow("empty") << QRect(4, 4, 0, 3) << 0;
    QTest::newRow("backwards") << QRect(6, 6, -3, -3) << 0;
}

void TstRasteritzador::ompleRectRetallat()
{
    QFETCH(QRect, rect);
    QFETCH(int, pixels);
    Llenc ll(20, 10);
    rasteritzador::ompleRect(ll.pixels(), rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height(),
                             kTinta);
    QCOMPARE(ll.compta(kTinta), pixels);
    QVERIFY(ll.guardaIntacta());
}

void TstRasteritzador::retalla_data()
{
    QTest::addColumn<QLineF>("linia");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QLineF>("retallada");
    QTest::addColumn<double>("t0");
    QTest::addColumn<double>("t1");
    // Cut to the rectangle 0, 0, 100 x 50.
    QTest::newRow("inside") << QLineF(10, 10, 90, 40) << true << QLineF(10, 10, 90, 40) << 0.0 << 1.0;
    QTest::newRow("in from the left") << QLineF(-100, 20, 100, 20) << true << QLineF(0, 20, 100, 20) << 0.5 << 1.0;
    QTest::newRow("out through the top") << QLineF(50, 25, 50, -75) << true << QLineF(50, 25, 50, 0) << 0.0 << 0.25;
    QTest::newRow("across both sides") << QLineF(-50, 10, 150, 10) << true << QLineF(0, 10, 100, 10) << 0.25 << 0.75;
    QTest::newRow("far above") << QLineF(50, 25, 50, -1e12) << true << QLineF(50, 25, 50, 0) << 0.0 << 25 / (1e12 + 25);
    QTest::newRow("parallel outside") << QLineF(-10, 0, -10, 50) << false << QLineF() << 0.0 << 0.0;
    QTest::newRow("wholly below") << QLineF(0, 60, 100, 80) << false << QLineF() << 0.0 << 0.0;
    QTest::newRow("passes the corner") << QLineF(90, -20, 120, 10) << false << QLineF() << 0.0 << 0.0;
}

void TstRasteritzador::retalla()
{
    QFETCH(QLineF, linia);
    QFETCH(bool, visible);
    QFETCH(QLineF, retallada);
    QFETCH(double, t0);
    QFETCH(double, t1);
    QPointF a = linia.p1(), b = linia.p2();
    double u0 = -1, u1 = -1;
    QCOMPARE(rasteritzador::retalla(a, b, QRectF(0, 0, 100, 50), u0, u1), visible);
    if (!visible)
        return;
    QCOMPARE(a, retallada.p1());
    QCOMPARE(b, retallada.p2());
    QCOMPARE(u0, t0);
    QCOMPARE(u1, t1);
}

// Dash patterns are the classic screen pens; wider pens stretch them by round(width / 2). A trace drawn
// in many short pieces runs its pattern on over them.
void TstRasteritzador::estils_data()
{
    QTest::addColumn<int>("estil");
    QTest::addColumn<int>("grossor");
    QTest::addColumn<int>("trossos"); // pieces the line is drawn in
    QTest::addColumn<int>("periode"); // pattern length in pixels, 0 for solid
    QTest::addColumn<int>("buitsPerPeriode");
    QTest::addColumn<double>("ple"); // share of the pattern drawn

    for (int trossos : {1, 600}) {
        const QByteArray t = trossos == 1 ? " one call" : " in short segments";
        QTest::newRow(QByteArray("solid w1" + t).constData()) << 0 << 1 << trossos << 0 << 0 << 1.0;
        QTest::newRow(QByteArray("dash w1" + t).constData()) << 1 << 1 << trossos << 24 << 1 << 18.0 / 24;
        QTest::newRow(QByteArray("dot w1" + t).constData()) << 2 << 1 << trossos << 6 << 1 << 0.5;
        QTest::newRow(QByteArray("dash-dot w1" + t).constData()) << 3 << 1 << trossos << 24 << 2 << 0.5;
        QTest::newRow(QByteArray("dash-dot-dot w1" + t).constData()) << 4 << 1 << trossos << 24 << 3 << 15.0 / 24;
        QTest::newRow(QByteArray("solid w4" + t).constData()) << 0 << 4 << trossos << 0 << 0 << 1.0;
        QTest::newRow(QByteArray("dash w4" + t).constData()) << 1 << 4 << trossos << 48 << 1 << 18.0 / 24;
        QTest::newRow(QByteArray("dot w4" + t).constData()) << 2 << 4 << trossos << 12 << 1 << 0.5;
        QTest::newRow(QByteArray("dash-dot w4" + t).constData()) << 3 << 4 << trossos << 48 << 2 << 0.5;
        QTest::newRow(QByteArray("dash-dot-dot w4" + t).constData()) << 4 << 4 << trossos << 48 << 3 << 15.0 / 24;
    }
    QTest::newRow("dash w2") << 1 << 2 << 1 << 24 << 1 << 18.0 / 24;
    QTest::newRow("dot w3") << 2 << 3 << 1 << 12 << 1 << 0.5;
    QTest::newRow("style 7 draws solid") << 7 << 1 << 1 << 0 << 0 << 1.0;
}

void TstRasteritzador::estils()
{
    QFETCH(int, estil);
    QFETCH(int, grossor);
    QFETCH(int, trossos);
    QFETCH(int, periode);
    QFETCH(int, buitsPerPeriode);
    QFETCH(double, ple);

    Llenc ll(400, 40);
    Traca t;
    t.comenca(kTinta, grossor, estil, 1.0);
    QCOMPARE(t.esDiscontinua(), periode > 0);
    const double x0 = 10, x1 = 390, y = 20;
    for (int i = 0; i < trossos; ++i) {
        const QPointF a(x0 + (x1 - x0) * i / trossos, y), b(x0 + (x1 - x0) * (i + 1) / trossos, y);
        if (t.esDiscontinua())
            t.dibuixaDiscontinua(ll.pixels(), a, b);
        else
            t.tros(ll.pixels(), a, b);
    }
    int pintats = 0, buits = 0;
    bool abans = true;
    const int inici = 20, final = 380;
    for (int x = inici; x < final; ++x) {
        // A column counts as drawn when the pen covers any of its rows around the line.
        bool pintat = false;
        for (int dy = -grossor; dy <= grossor; ++dy)
            pintat = pintat || ll.at(x, int(y) + dy) == kTinta;
        pintats += pintat;
        if (!pintat && abans)
            ++buits;
        abans = pintat;
    }
    QVERIFY(ll.guardaIntacta());
    const int llarg = final - inici;
    if (periode == 0) {
        QCOMPARE(pintats, llarg);
        QCOMPARE(buits, 0);
        return;
    }
    const double esperats = double(llarg) / periode * buitsPerPeriode;
    QVERIFY2(std::abs(buits - esperats) <= buitsPerPeriode + 1,
             qPrintable(QStringLiteral("gaps %1, expected about %2").arg(buits).arg(esperats)));
    QVERIFY2(std::abs(double(pintats) / llarg - ple) < 0.12,
             qPrintable(QStringLiteral("drawn share %1, expected %2").arg(double(pintats) / llarg).arg(ple)));
}

QTEST_GUILESS_MAIN(TstRasteritzador)
#include "tst_rasteritzador.moc"
