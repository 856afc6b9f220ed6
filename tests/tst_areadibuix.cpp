#include "AreaDibuix.h"
#include "Serveis.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

constexpr int32_t kVermell = 0x0000FF; // 0xBBGGRR
constexpr int32_t kBlau = 0xFF0000;
const QRgb kBlanc = qRgb(255, 255, 255);

// A colour of the image at a point given in widget pixels, whatever the image's pixel ratio.
QRgb color(const QImage& im, double x, double y)
{
    const qreal rao = im.devicePixelRatio();
    return im.pixel(int(x * rao), int(y * rao)) | 0xFF000000u;
}

bool transparent(const QImage& capa, double x, double y)
{
    const qreal rao = capa.devicePixelRatio();
    return qAlpha(capa.pixel(int(x * rao), int(y * rao))) == 0;
}

// Paint events an area receives, with their regions.
class EspiaPintat : public QObject {
public:
    QRegion region;
    int vegades = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++vegades;
            region += static_cast<QPaintEvent*>(e)->region();
        }
        return false;
    }
};

} // namespace

class TstAreaDibuix : public QObject {
    Q_OBJECT
private slots:
    void escala_data();
    void escala();
    void imatgesAmbRao_data();
    void imatgesAmbRao();
    void retingudaICapa_data();
    void retingudaICapa();
    void descobreixNomesLaCapa();
    void netejaIFons();
    void colors_data();
    void colors();
    void tracaSeguida_data();
    void tracaSeguida();
    void puntsALaVora_data();
    void puntsALaVora();
    void text();
    void coordenadesExtremes();
    void redimensionaConservaDibuix();
    void pintaRetingudaICapa();
    void actualitzaNomesElQueEsToca();
    void portapapersNomesRetinguda();
    void copiaDonadaNoCanvia();
    void ratoliEnTwips();
    void dobleClicSenseSegonClic();
    void clicNomesEsquerreIDins_data();
    void clicNomesEsquerreIDins();
    void tecles_data();
    void tecles();
    void punterIFocus();
    void accessibilitat();
    void llencSenseFinestra_data();
    void llencSenseFinestra();
};

void TstAreaDibuix::escala_data()
{
    QTest::addColumn<QSize>("mida");
    QTest::newRow("viewer plot") << QSize(609, 401);
    QTest::newRow("preview") << QSize(337, 209);
    QTest::newRow("one pixel") << QSize(1, 1);
}

void TstAreaDibuix::escala()
{
    QFETCH(QSize, mida);
    AreaDibuix a;
    a.resize(mida);
    const EscalaTwips e = EscalaTwips::pantalla();
    QCOMPARE(a.ampladaEscala(), e.fromPixel(mida.width()));
    QCOMPARE(a.alcadaEscala(), e.fromPixel(mida.height()));
    const QPointF p(12.25, 7.5);
    QCOMPARE(a.aTwips(p), QPointF(e.fromPixel(p.x()), e.fromPixel(p.y())));
    QVERIFY((a.aPixels(a.aTwips(p)) - p).manhattanLength() < 1e-9);
}

void TstAreaDibuix::imatgesAmbRao_data()
{
    QTest::addColumn<double>("rao");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
    QTest::newRow("1.5x") << 1.5;
}

void TstAreaDibuix::imatgesAmbRao()
{
    QFETCH(double, rao);
    AreaDibuix a;
    a.resize(200, 100);
    a.forcaRaoPixels(rao);
    const QImage& r = a.imatgeRetinguda();
    QCOMPARE(r.devicePixelRatio(), rao);
    QCOMPARE(r.size(), QSize(int(std::ceil(200 * rao)), int(std::ceil(100 * rao))));
    QCOMPARE(a.capaPantalla().size(), r.size());
    QVERIFY(a.capaPantalla().hasAlphaChannel());
    // The scale does not change with the pixel ratio: it is the widget's size in twips.
    QCOMPARE(a.ampladaEscala(), EscalaTwips::pantalla().fromPixel(200));
}

void TstAreaDibuix::retingudaICapa_data()
{
    QTest::addColumn<double>("rao");
    QTest::newRow("1x") << 1.0;
    QTest::newRow("2x") << 2.0;
}

void TstAreaDibuix::retingudaICapa()
{
    QFETCH(double, rao);
    AreaDibuix a;
    a.resize(200, 100);
    a.forcaRaoPixels(rao);
    a.neteja();
    const double t = a.aTwips(QPointF(1, 0)).x(); // twips a pixel

    QVERIFY(a.modeRetingut());
    a.linia(20 * t, 30 * t, 180 * t, 30 * t, kVermell);
    a.posaModeRetingut(false);
    QVERIFY(!a.modeRetingut());
    a.linia(20 * t, 60 * t, 180 * t, 60 * t, kBlau);
    a.posaModeRetingut(true);

    const QImage& ret = a.imatgeRetinguda();
    QCOMPARE(color(ret, 100, 30), qRgb(255, 0, 0));
    QCOMPARE(color(ret, 100, 60), kBlanc); // the screen-only line is not kept
    const QImage& capa = a.capaPantalla();
    QVERIFY(transparent(capa, 100, 30));
    QCOMPARE(color(capa, 100, 60), qRgb(0, 0, 255));
    QVERIFY(transparent(capa, 100, 45));

    const QImage composta = a.imatgeComposta();
    QCOMPARE(color(composta, 100, 30), qRgb(255, 0, 0));
    QCOMPARE(color(composta, 100, 60), qRgb(0, 0, 255));
    QCOMPARE(color(composta, 100, 45), kBlanc);
}

void TstAreaDibuix::descobreixNomesLaCapa()
{
    AreaDibuix a;
    a.resize(200, 100);
    a.neteja();
    const double t = a.aTwips(QPointF(1, 0)).x();
    a.linia(10 * t, 50 * t, 190 * t, 50 * t, kVermell);
    a.posaModeRetingut(false);
    a.linia(10 * t, 50 * t, 190 * t, 50 * t, kBlau); // over the kept line, on the screen only
    a.linia(10 * t, 80 * t, 190 * t, 80 * t, kBlau);
    a.posaModeRetingut(true);
    QCOMPARE(color(a.imatgeComposta(), 100, 50), qRgb(0, 0, 255));

    // The eraser passes over x 80..120: there the kept picture shows again; elsewhere the curve stays.
    a.descobreix(QRectF(80 * t, 0, 40 * t, 100 * t));
    const QImage composta = a.imatgeComposta();
    QCOMPARE(color(composta, 100, 50), qRgb(255, 0, 0));
    QCOMPARE(color(composta, 100, 80), kBlanc);
    QCOMPARE(color(composta, 60, 50), qRgb(0, 0, 255));
    QCOMPARE(color(composta, 60, 80), qRgb(0, 0, 255));
    QCOMPARE(color(composta, 140, 80), qRgb(0, 0, 255));
    QVERIFY(transparent(a.capaPantalla(), 119, 80));
    QVERIFY(!transparent(a.capaPantalla(), 121, 80));
    // The kept picture itself is never touched by the eraser.
    QCOMPARE(color(a.imatgeRetinguda(), 100, 50), qRgb(255, 0, 0));
}

void TstAreaDibuix::netejaIFons()
{
    AreaDibuix a;
    a.resize(100, 60);
    a.posaColorFons(QColor(10, 20, 30));
    QCOMPARE(color(a.imatgeRetinguda(), 50, 30), qRgb(10, 20, 30));
    const double t = a.aTwips(QPointF(1, 0)).x();
    a.linia(0, 30 * t, 100 * t, 30 * t);
    a.posaModeRetingut(false);
    a.punt(50 * t, 10 * t, kBlau);
    a.posaModeRetingut(true);
    QCOMPARE(color(a.imatgeRetinguda(), 50, 30), qRgb(0, 0, 0));
    a.neteja();
    QCOMPARE(color(a.imatgeRetinguda(), 50, 30), qRgb(10, 20, 30));
    QVERIFY(transparent(a.capaPantalla(), 50, 10));
    QCOMPARE(color(a.imatgeComposta(), 50, 10), qRgb(10, 20, 30));
}

void TstAreaDibuix::colors_data()
{
    QTest::addColumn<int>("valor");
    QTest::addColumn<QColor>("esperat");
    QTest::newRow("red") << 0x0000FF << QColor(255, 0, 0);
    QTest::newRow("green") << 0x00FF00 << QColor(0, 255, 0);
    QTest::newRow("blue") << 0xFF0000 << QColor(0, 0, 255);
    QTest::newRow("slot 4 teal") << (192 * 256 + 192 * 65536) << QColor(0, 192, 192);
    QTest::newRow("slot 7") << (64 * 256 + 64 * 65536) << QColor(0, 64, 64);
    QTest::newRow("free line 1") << 1 << QColor(1, 0, 0);
    QTest::newRow("overlay grey") << 0xC0C0C0 << QColor(192, 192, 192);
    QTest::newRow("foreground") << int(Superficie::kColorPrimerPla) << QColor(0, 0, 0);
}

void TstAreaDibuix::colors()
{
    QFETCH(int, valor);
    QFETCH(QColor, esperat);
    AreaDibuix a;
    a.resize(60, 60);
    a.neteja();
    const double t = a.aTwips(QPointF(1, 0)).x();
    a.linia(5 * t, 20 * t, 55 * t, 20 * t, valor);
    a.punt(30 * t, 40 * t, valor);
    QCOMPARE(color(a.imatgeRetinguda(), 30, 20), esperat.rgb());
    QCOMPARE(color(a.imatgeRetinguda(), 30, 40), esperat.rgb());
}

// A dash pattern runs on over the joined lines of one trace (a spectrum drawn channel by channel);
// a line in another colour starts a trace of its own, from the pattern's beginning.
void TstAreaDibuix::tracaSeguida_data()
{
    QTest::addColumn<bool>("alternaColor");
    QTest::addColumn<int>("buits"); // gaps between x 20 and 380, 0 for a solid line
    QTest::newRow("one colour: the dashes run on") << false << 15;
    QTest::newRow("colours alternating: each piece starts a dash") << true << 0;
}

void TstAreaDibuix::tracaSeguida()
{
    QFETCH(bool, alternaColor);
    QFETCH(int, buits);
    AreaDibuix a;
    a.resize(400, 40);
    a.neteja();
    a.posaEstil(1); // dash: 18 on, 6 off
    const double t = a.aTwips(QPointF(1, 0)).x();
    const int trossos = 600;
    for (int i = 0; i < trossos; ++i) {
        const double xa = 10 + 380.0 * i / trossos, xb = 10 + 380.0 * (i + 1) / trossos;
        a.linia(xa * t, 20 * t, xb * t, 20 * t, alternaColor && i % 2 ? kBlau : kVermell);
    }
    const QImage& im = a.imatgeRetinguda();
    int comptats = 0;
    bool abans = true;
    for (int x = 20; x < 380; ++x) {
        const bool pintat = color(im, x, 20) != kBlanc;
        comptats += !pintat && abans;
        abans = pintat;
    }
    QVERIFY2(std::abs(comptats - buits) <= 1, qPrintable(QStringLiteral("gaps %1").arg(comptats)));
}

// Found by the monkey: a dot of a wide pen that falls just outside the picture area, as the background
// curve and the Gaussian overlay draw when their channels lie left of the displayed range, must draw
// nothing and leave memory alone: half a pixel beyond the pen's width from each edge, for each width.
void TstAreaDibuix::puntsALaVora_data()
{
    QTest::addColumn<int>("grossor");
    QTest::addColumn<QPointF>("pixel"); // where the dot is set, in widget pixels of a 60 x 40 area
    QTest::addColumn<int>("visibles");  // pixels of it inside the picture
    for (int g = 1; g <= 4; ++g) {
        const double fora = g + 0.5;
        QTest::addRow("w%d outside left", g) << g << QPointF(-fora, 20) << 0;
        QTest::addRow("w%d outside right", g) << g << QPointF(60 + fora, 20) << 0;
        QTest::addRow("w%d outside top", g) << g << QPointF(30, -fora) << 0;
        QTest::addRow("w%d outside bottom", g) << g << QPointF(30, 40 + fora) << 0;
    }
    QTest::newRow("w4 half over the left edge") << 4 << QPointF(0, 20) << 8;
    QTest::newRow("w4 half over the bottom edge") << 4 << QPointF(30, 40) << 8;
    QTest::newRow("w4 in the corner") << 4 << QPointF(60, 40) << 4;
    QTest::newRow("w1 just outside right") << 1 << QPointF(60.2, 20) << 0;
    QTest::newRow("w1 last pixel") << 1 << QPointF(59.9, 39.9) << 1;
    QTest::newRow("w3 at x -2, left of the edge") << 3 << QPointF(-2, 20) << 0;
}

void TstAreaDibuix::puntsALaVora()
{
    QFETCH(int, grossor);
    QFETCH(QPointF, pixel);
    QFETCH(int, visibles);
    AreaDibuix a;
    a.resize(60, 40);
    a.neteja();
    a.posaGrossor(grossor);
    const QPointF t = a.aTwips(pixel);
    a.punt(t.x(), t.y(), kVermell);
    const QImage& im = a.imatgeRetinguda();
    int n = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            n += color(im, x, y) == qRgb(255, 0, 0);
    QCOMPARE(n, visibles);
}

void TstAreaDibuix::text()
{
    AreaDibuix a;
    a.resize(300, 100);
    a.neteja();
    const double w3 = a.ampladaText("205");
    const double w1 = a.ampladaText("2");
    const double h = a.alcadaText(" .5");
    QVERIFY(w1 > 0);
    QVERIFY(w3 > 2 * w1);
    QVERIFY(h > 0);
    QCOMPARE(a.alcadaText("1"), h);
    QCOMPARE(a.ampladaText(""), 0.0);
    const QFontMetricsF fm(a.fontText(), &a);
    QCOMPARE(w3, a.aTwips(QPointF(fm.horizontalAdvance(QStringLiteral("205")), 0)).x());
    QCOMPARE(h, a.aTwips(QPointF(fm.height(), 0)).x());
    QVERIFY(a.fontText().bold());

    // Black text with its top-left corner at the point, inside its measured box.
    const double x = 1500, y = 600;
    a.text(x, y, "2050");
    const QImage& im = a.imatgeRetinguda();
    const QPointF mida = a.aPixels(QPointF(a.ampladaText("2050"), a.alcadaText("2050")));
    const QRectF caixa(a.aPixels(QPointF(x, y)), QSizeF(mida.x(), mida.y()));
    int dins = 0, fora = 0;
    for (int py = 0; py < 100; ++py)
        for (int px = 0; px < 300; ++px) {
            const QRgb c = color(im, px, py);
            if (c == kBlanc)
                continue;
            QVERIFY(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c)); // black, maybe smoothed to grey
            if (caixa.adjusted(-1, -1, 1, 1).contains(QPointF(px + 0.5, py + 0.5)))
                ++dins;
            else
                ++fora;
        }
    QVERIFY(dins > 10);
    QCOMPARE(fora, 0);
}

void TstAreaDibuix::coordenadesExtremes()
{
    AreaDibuix a;
    a.resize(200, 100);
    a.neteja();
    const double t = a.aTwips(QPointF(1, 0)).x();
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A trace running far above the frame is cut at the picture's edge, not lost or mangled.
    a.linia(100 * t, 50 * t, 100 * t, -1e12, kVermell);
    a.linia(nan, 10 * t, 50 * t, 10 * t, kBlau);
    a.linia(0, inf, 50 * t, 10 * t, kBlau);
    a.punt(nan, nan, kBlau);
    a.punt(1e300, -1e300, kBlau);
    a.text(nan, 0, "x");
    a.text(1e200, 1e200, "x");
    a.posaGrossor(1000000);
    QVERIFY(a.grossor() >= 1);
    a.posaGrossor(-3);
    QCOMPARE(a.grossor(), 1);
    const QImage& im = a.imatgeRetinguda();
    for (int y = 0; y <= 49; ++y)
        QCOMPARE(color(im, 100, y), qRgb(255, 0, 0));
    QCOMPARE(color(im, 100, 60), kBlanc);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            QVERIFY(color(im, x, y) != qRgb(0, 0, 255));
}

void TstAreaDibuix::redimensionaConservaDibuix()
{
    AreaDibuix a;
    a.resize(100, 50);
    a.neteja();
    const double t = a.aTwips(QPointF(1, 0)).x();
    a.punt(90 * t, 40 * t, kVermell);
    a.posaModeRetingut(false);
    a.punt(10 * t, 10 * t, kBlau);
    a.posaModeRetingut(true);
    a.resize(150, 80);
    QCOMPARE(a.imatgeRetinguda().deviceIndependentSize(), QSizeF(150, 80));
    QCOMPARE(color(a.imatgeRetinguda(), 90, 40), qRgb(255, 0, 0));
    QCOMPARE(color(a.imatgeRetinguda(), 140, 70), kBlanc);
    QCOMPARE(color(a.capaPantalla(), 10, 10), qRgb(0, 0, 255));
    QVERIFY(transparent(a.capaPantalla(), 140, 70));
    a.resize(95, 45);
    a.resize(150, 80);
    QCOMPARE(color(a.imatgeRetinguda(), 90, 40), qRgb(255, 0, 0));
    QCOMPARE(a.ampladaEscala(), EscalaTwips::pantalla().fromPixel(150));
}

void TstAreaDibuix::pintaRetingudaICapa()
{
    AreaDibuix a;
    a.resize(120, 80);
    a.neteja();
    const double t = a.aTwips(QPointF(1, 0)).x();
    a.linia(10 * t, 20 * t, 110 * t, 20 * t, kVermell);
    a.posaModeRetingut(false);
    a.linia(10 * t, 60 * t, 110 * t, 60 * t, kBlau);
    a.posaModeRetingut(true);
    const QImage pantalla = a.grab().toImage();
    QCOMPARE(color(pantalla, 50, 20), qRgb(255, 0, 0));
    QCOMPARE(color(pantalla, 50, 60), qRgb(0, 0, 255));
    QCOMPARE(color(pantalla, 50, 40), kBlanc);
    a.descobreix(QRectF(0, 0, 60 * t, 80 * t));
    const QImage despres = a.grab().toImage();
    QCOMPARE(color(despres, 50, 60), kBlanc);
    QCOMPARE(color(despres, 70, 60), qRgb(0, 0, 255));
}

void TstAreaDibuix::actualitzaNomesElQueEsToca()
{
    QWidget finestra;
    finestra.resize(400, 300);
    auto* a = new AreaDibuix(&finestra);
    a->setGeometry(0, 0, 400, 300);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    QCoreApplication::processEvents();
    EspiaPintat espia;
    a->installEventFilter(&espia);
    const double t = a->aTwips(QPointF(1, 0)).x();
    for (int i = 0; i < 50; ++i)
        a->linia((20 + i) * t, 20 * t, (21 + i) * t, 22 * t, kVermell);
    QCOMPARE(espia.vegades, 0); // nothing is painted while drawing; one update follows
    QTRY_VERIFY(espia.vegades > 0);
    const QRect tocat = espia.region.boundingRect();
    QVERIFY2(tocat.width() < 100 && tocat.height() < 30,
             qPrintable(QStringLiteral("%1x%2").arg(tocat.width()).arg(tocat.height())));
    QVERIFY(tocat.contains(QPoint(40, 21)));
}

void TstAreaDibuix::portapapersNomesRetinguda()
{
    AreaDibuix a;
    a.resize(120, 80);
    a.neteja();
    const double t = a.aTwips(QPointF(1, 0)).x();
    a.linia(10 * t, 20 * t, 110 * t, 20 * t, kVermell);
    a.posaModeRetingut(false);
    a.linia(10 * t, 60 * t, 110 * t, 60 * t, 0xC0C0C0);
    a.posaModeRetingut(true);
    serveis::posaImatgePortapapers(a.imatgeRetinguda());
    const QImage copia = QGuiApplication::clipboard()->image();
    QCOMPARE(copia.size(), a.imatgeRetinguda().size());
    QCOMPARE(color(copia, 50, 20), qRgb(255, 0, 0));
    QCOMPARE(color(copia, 50, 60), kBlanc);
}

void TstAreaDibuix::copiaDonadaNoCanvia()
{
    // A copy taken earlier (the clipboard keeps one) shows the picture as it was when taken.
    AreaDibuix a;
    a.resize(120, 80);
    a.neteja();
    const double t = a.aTwips(QPointF(1, 0)).x();
    a.text(10 * t, 10 * t, "205");
    a.linia(10 * t, 40 * t, 110 * t, 40 * t, kVermell);
    const QImage abans = a.imatgeRetinguda(); // shares the pixels until the area draws again
    a.linia(10 * t, 50 * t, 110 * t, 50 * t, kVermell);
    a.punt(60 * t, 70 * t, kBlau);
    a.text(60 * t, 10 * t, "410");
    QCOMPARE(color(abans, 60, 50), kBlanc);
    QCOMPARE(color(abans, 60, 70), kBlanc);
    QCOMPARE(color(a.imatgeRetinguda(), 60, 50), qRgb(255, 0, 0));
    QCOMPARE(color(a.imatgeRetinguda(), 60, 70), qRgb(0, 0, 255));
    int textNou = 0, textVell = 0;
    for (int y = 5; y < 30; ++y)
        for (int x = 55; x < 100; ++x) {
            textNou += color(a.imatgeRetinguda(), x, y) != kBlanc;
            textVell += color(abans, x, y) != kBlanc;
        }
    QVERIFY(textNou > 10);
    QCOMPARE(textVell, 0);
    a.posaModeRetingut(false);
    a.linia(10 * t, 20 * t, 110 * t, 20 * t, kBlau);
    const QImage capaAbans = a.capaPantalla();
    a.linia(10 * t, 30 * t, 110 * t, 30 * t, kBlau);
    QVERIFY(transparent(capaAbans, 60, 30));
    QVERIFY(!transparent(a.capaPantalla(), 60, 30));
}

void TstAreaDibuix::ratoliEnTwips()
{
    AreaDibuix a;
    a.resize(200, 100);
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    QSignalSpy premut(&a, &AreaDibuix::botoPremut);
    QSignalSpy clic(&a, &AreaDibuix::clic);
    QSignalSpy moviment(&a, &AreaDibuix::moviment);
    const EscalaTwips e = EscalaTwips::pantalla();

    QTest::mousePress(&a, Qt::LeftButton, {}, QPoint(10, 20));
    QCOMPARE(premut.count(), 1);
    QCOMPARE(premut.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(premut.at(0).at(1).toDouble(), e.fromPixel(10));
    QCOMPARE(premut.at(0).at(2).toDouble(), e.fromPixel(20));
    QCOMPARE(clic.count(), 0); // the click comes with the release
    QTest::mouseRelease(&a, Qt::LeftButton, {}, QPoint(10, 20));
    QCOMPARE(clic.count(), 1);

    // Moves arrive with the buttons held and fractional positions in twips.
    QMouseEvent mou(QEvent::MouseMove, QPointF(12.5, 30.25), a.mapToGlobal(QPointF(12.5, 30.25)), Qt::NoButton,
                    Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&a, &mou);
    QCOMPARE(moviment.count(), 1);
    QCOMPARE(moviment.at(0).at(0).value<Qt::MouseButtons>(), Qt::MouseButtons(Qt::RightButton));
    QCOMPARE(moviment.at(0).at(1).toDouble(), e.fromPixel(12.5));
    QCOMPARE(moviment.at(0).at(2).toDouble(), e.fromPixel(30.25));
    QVERIFY(a.hasMouseTracking());
}

void TstAreaDibuix::dobleClicSenseSegonClic()
{
    AreaDibuix a;
    a.resize(200, 100);
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    QSignalSpy premut(&a, &AreaDibuix::botoPremut);
    QSignalSpy clic(&a, &AreaDibuix::clic);
    QSignalSpy doble(&a, &AreaDibuix::dobleClic);
    QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseDClick(&a, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(&a, Qt::LeftButton, {}, QPoint(50, 50));
    // Two presses, one click (the first), one double click; the second release is no click.
    QCOMPARE(premut.count(), 2);
    QCOMPARE(clic.count(), 1);
    QCOMPARE(doble.count(), 1);
    // The next ordinary click is a click again.
    QTest::mouseClick(&a, Qt::LeftButton, {}, QPoint(60, 50), 1000);
    QCOMPARE(clic.count(), 2);
    QCOMPARE(premut.count(), 3);
}

void TstAreaDibuix::clicNomesEsquerreIDins_data()
{
    QTest::addColumn<int>("boto");
    QTest::addColumn<QPoint>("deixa");
    QTest::addColumn<int>("clics");
    QTest::newRow("left, inside") << int(Qt::LeftButton) << QPoint(40, 40) << 1;
    QTest::newRow("right, inside") << int(Qt::RightButton) << QPoint(40, 40) << 0;
    QTest::newRow("middle, inside") << int(Qt::MiddleButton) << QPoint(40, 40) << 0;
    QTest::newRow("left, released outside") << int(Qt::LeftButton) << QPoint(400, 40) << 0;
}

void TstAreaDibuix::clicNomesEsquerreIDins()
{
    QFETCH(int, boto);
    QFETCH(QPoint, deixa);
    QFETCH(int, clics);
    AreaDibuix a;
    a.resize(200, 100);
    a.show();
    QVERIFY(QTest::qWaitForWindowExposed(&a));
    QSignalSpy premut(&a, &AreaDibuix::botoPremut);
    QSignalSpy clic(&a, &AreaDibuix::clic);
    QTest::mousePress(&a, Qt::MouseButton(boto), {}, QPoint(40, 40));
    QTest::mouseRelease(&a, Qt::MouseButton(boto), {}, deixa);
    QCOMPARE(premut.count(), 1);
    QCOMPARE(premut.at(0).at(0).value<Qt::MouseButton>(), Qt::MouseButton(boto));
    QCOMPARE(clic.count(), clics);
}

void TstAreaDibuix::tecles_data()
{
    QTest::addColumn<int>("tecla");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("codi"); // -1: no key press is reported
    QTest::newRow("6") << int(Qt::Key_6) << "6" << 54;
    QTest::newRow("4") << int(Qt::Key_4) << "4" << 52;
    QTest::newRow("a") << int(Qt::Key_A) << "a" << 97;
    QTest::newRow("A") << int(Qt::Key_A) << "A" << 65;
    QTest::newRow("blank") << int(Qt::Key_Space) << " " << 32;
    QTest::newRow("c cedilla") << int(Qt::Key_Ccedilla) << QString::fromUtf8("ç") << 0xE7;
    QTest::newRow("shift alone") << int(Qt::Key_Shift) << "" << -1;
    QTest::newRow("left arrow") << int(Qt::Key_Left) << "" << -1;
}

void TstAreaDibuix::tecles()
{
    QFETCH(int, tecla);
    QFETCH(QString, text);
    QFETCH(int, codi);
    AreaDibuix a;
    QSignalSpy espia(&a, &AreaDibuix::tecla);
    QKeyEvent e(QEvent::KeyPress, tecla, Qt::NoModifier, text);
    QApplication::sendEvent(&a, &e);
    if (codi < 0) {
        QCOMPARE(espia.count(), 0);
    } else {
        QCOMPARE(espia.count(), 1);
        QCOMPARE(espia.at(0).at(0).toInt(), codi);
    }
    QVERIFY(!e.isAccepted()); // the key is not consumed
}

void TstAreaDibuix::punterIFocus()
{
    AreaDibuix a;
    QCOMPARE(a.cursor().shape(), Qt::CrossCursor);
    QCOMPARE(a.punter(), Punter::Creu);
    a.posaPunter(Punter::FletxaAmunt);
    QCOMPARE(a.cursor().shape(), Qt::UpArrowCursor);
    QCOMPARE(a.punter(), Punter::FletxaAmunt);
    a.posaPunter(Punter::Creu);
    QCOMPARE(a.cursor().shape(), Qt::CrossCursor);
    QCOMPARE(a.focusPolicy(), Qt::ClickFocus);

    // A click gives it the keyboard, and so does asking for it.
    QWidget finestra;
    auto* altre = new QLineEdit(&finestra);
    auto* area = new AreaDibuix(&finestra);
    area->setGeometry(0, 30, 100, 50);
    finestra.show();
    finestra.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&finestra));
    altre->setFocus();
    QVERIFY(altre->hasFocus());
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(20, 20));
    QVERIFY(area->hasFocus());
    altre->setFocus();
    QVERIFY(!area->hasFocus());
    area->setFocus();
    QVERIFY(area->hasFocus());

    a.posaPosicioActual(QPointF(1000.5, 2000.25));
    QCOMPARE(a.posicioActual(), QPointF(1000.5, 2000.25));
}

void TstAreaDibuix::accessibilitat()
{
    AreaDibuix a;
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(&a);
    QVERIFY(i);
    QCOMPARE(i->role(), QAccessible::Graphic);
}

void TstAreaDibuix::llencSenseFinestra_data()
{
    QTest::addColumn<double>("rao");
    QTest::newRow("the screen's") << 0.0;
    QTest::newRow("1.5x") << 1.5;
}

// The surface a tool draws on outside any window: the same calls give the area's pictures pixel for
// pixel, in both images, and its size follows what it is given, keeping what was drawn.
void TstAreaDibuix::llencSenseFinestra()
{
    QFETCH(double, rao);
    AreaDibuix area;
    area.resize(240, 130);
    LlencImatge llenc;
    llenc.posaMida(QSize(240, 130));
    QCOMPARE(llenc.ampladaEscala(), area.ampladaEscala());
    QCOMPARE(llenc.alcadaEscala(), area.alcadaEscala());
    for (Superficie* s : {static_cast<Superficie*>(&area), static_cast<Superficie*>(&llenc)}) {
        auto* l = dynamic_cast<LlencImatge*>(s);
        l->forcaRaoPixels(rao);
        l->posaColorFons(QColor(255, 255, 224));
        s->linia(0, 0, 3500, 1900, kVermell);
        s->linia(3500, 1900, 3600, 100, kVermell); // goes on with the same trace
        s->posaEstil(2);
        s->linia(100, 1800, 3500, 1800, kBlau);
        s->posaEstil(0);
        s->posaGrossor(3);
        s->linia(-500, 900, 5000, 300);
        s->punt(1200, 1200, kBlau);
        s->posaGrossor(1);
        s->text(150, 150, "2050 keV");
        s->posaModeRetingut(false);
        s->linia(0, 1900, 3500, 0, kBlau);
        s->text(1800, 1000, "A. Neta");
        s->posaModeRetingut(true);
        l->descobreix(QRectF(0, 0, 900, 900));
    }
    QCOMPARE(llenc.raoPixels(), area.raoPixels());
    QCOMPARE(llenc.imatgeRetinguda(), area.imatgeRetinguda());
    QCOMPARE(llenc.capaPantalla(), area.capaPantalla());
    QVERIFY(llenc.imatgeRetinguda().pixel(0, 0) != qRgb(255, 255, 224)); // something was drawn

    const QImage abans = llenc.imatgeRetinguda().copy();
    llenc.posaMida(QSize(300, 100));
    const QImage& despres = llenc.imatgeRetinguda();
    const qreal r = llenc.raoPixels();
    QCOMPARE(despres.size(), QSize(int(std::ceil(300 * r)), int(std::ceil(100 * r))));
    QCOMPARE(llenc.ampladaEscala(), EscalaTwips::pantalla().fromPixel(300));
    QCOMPARE(despres.copy(0, 0, abans.width(), despres.height()), abans.copy(0, 0, abans.width(), despres.height()));
}

QTEST_MAIN(TstAreaDibuix)
#include "tst_areadibuix.moc"
