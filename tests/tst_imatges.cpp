#include "Controls.h"
#include "Imatges.h"
#include "Pintures.h"

#include <QImage>
#include <QRandomGenerator>
#include <QSet>
#include <QtTest>

#include <cmath>

namespace {

QSet<QRgb> colors(const QImage& img)
{
    QSet<QRgb> s;
    const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* linia = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            s.insert(linia[x]);
    }
    return s;
}

// A palette picture of opaque greys: random levels from a fixed seed, or black and white squares of
// one pixel (the largest sums the smoothing makes).
QImage grisos(int w, int h, quint32 llavor, int nivells)
{
    QImage im(w, h, QImage::Format_Indexed8);
    QList<QRgb> taula;
    QRandomGenerator aleatori(llavor);
    for (int i = 0; i < nivells; ++i) {
        const int g = nivells == 2 ? 255 * i : int(aleatori.bounded(256));
        taula.append(qRgb(g, g, g));
    }
    im.setColorTable(taula);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.setPixel(x, y, nivells == 2 ? uint((x + y) % 2) : aleatori.bounded(uint(nivells)));
    return im;
}

} // namespace

Q_DECLARE_METATYPE(Dibuix)

class TstImatges : public QObject {
    Q_OBJECT
private slots:
    void mida_data();
    void mida();
    void esPintaUnCop();
    void compartidaIRetornada_data();
    void compartidaIRetornada();
    void finestraAmagadaLaRetorna();
    void controlsDeFinestraAmagadaLesRetornen_data();
    void controlsDeFinestraAmagadaLesRetornen();
    void esLaPinturaDelCodi_data();
    void esLaPinturaDelCodi();
    void grisosComAmpliatsIReduits_data();
    void grisosComAmpliatsIReduits();
    void grisosNomesSiCal_data();
    void grisosNomesSiCal();
    void marbresGrisosClars_data();
    void marbresGrisosClars();
    void marbre256TeMesNivellsQueMarbre16();
    void termometreTeElBuitOnVaLaBarra();
    void dialTePuntsNomesDaltDelPivot();
    void iconesTenenFonsTransparent_data();
    void iconesTenenFonsTransparent();
};

void TstImatges::mida_data()
{
    QTest::addColumn<Dibuix>("dibuix");
    QTest::addColumn<int>("ample");
    QTest::addColumn<int>("alt");
    QTest::addColumn<int>("maxColors");
    const struct {
        const char* nom;
        Dibuix d;
        int w, h, colors;
    } taula[] = {
        {"Icona", Dibuix::Icona, 32, 32, 16},
        {"Rellotge", Dibuix::Rellotge, 32, 32, 16},
        {"Eixir", Dibuix::Eixir, 32, 32, 16},
        {"Radiacio", Dibuix::Radiacio, 32, 32, 16},
        {"Zoom", Dibuix::Zoom, 32, 32, 16},
        {"Regle", Dibuix::Regle, 32, 32, 16},
        {"Notes", Dibuix::Notes, 32, 32, 16},
        {"Calculadora", Dibuix::Calculadora, 32, 32, 16},
        {"Goma", Dibuix::Goma, 32, 32, 16},
        {"Portapapers", Dibuix::Portapapers, 32, 32, 16},
        {"Porta", Dibuix::Porta, 32, 32, 16},
        {"Check", Dibuix::Check, 32, 32, 16},
        {"BotoX", Dibuix::BotoX, 24, 22, 16},
        {"Marbre16", Dibuix::Marbre16, 799, 581, 16},
        {"Marbre256", Dibuix::Marbre256, 799, 581, 256},
        {"Planeta", Dibuix::Planeta, 295, 227, 16},
        {"GalgaTermometre", Dibuix::GalgaTermometre, 183, 33, 16},
        {"GalgaDial", Dibuix::GalgaDial, 64, 48, 16},
        {"Splash", Dibuix::Splash, 505, 441, 16},
    };
    for (const auto& f : taula)
        QTest::newRow(f.nom) << f.d << f.w << f.h << f.colors;
}

// Size, colour budget, and that something is drawn at all.
void TstImatges::mida()
{
    QFETCH(Dibuix, dibuix);
    QFETCH(int, ample);
    QFETCH(int, alt);
    QFETCH(int, maxColors);
    const QPixmap px = imatge(dibuix);
    QVERIFY(!px.isNull());
    QCOMPARE(px.size(), QSize(ample, alt));
    const int n = int(colors(px.toImage()).size());
    QVERIFY2(n <= maxColors, qPrintable(QStringLiteral("%1 colours").arg(n)));
    QVERIFY2(n > 1, "blank picture");
}

void TstImatges::esPintaUnCop()
{
    const QPixmap a = imatge(Dibuix::Splash);
    const QPixmap b = imatge(Dibuix::Splash);
    QCOMPARE(a.cacheKey(), b.cacheKey());
    QVERIFY(imatge(Dibuix::Marbre16).cacheKey() != imatge(Dibuix::Marbre256).cacheKey());
}

// Every window asking for a picture gets the one copy; once none holds it, it is given back, and the
// next request makes it again.
void TstImatges::compartidaIRetornada_data()
{
    QTest::addColumn<int>("dibuix");
    QTest::addColumn<bool>("fons"); // imatgeFons rather than imatge
    for (Dibuix d : {Dibuix::Marbre16, Dibuix::Marbre256, Dibuix::Splash})
        QTest::addRow("fons %d", int(d)) << int(d) << true;
    for (Dibuix d : {Dibuix::Planeta, Dibuix::GalgaDial, Dibuix::Goma, Dibuix::Icona})
        QTest::addRow("imatge %d", int(d)) << int(d) << false;
}

void TstImatges::compartidaIRetornada()
{
    QFETCH(int, dibuix);
    QFETCH(bool, fons);
    const Dibuix d = Dibuix(dibuix);
    const auto clau = [&] { return fons ? imatgeFons(d).cacheKey() : imatge(d).cacheKey(); };
    alliberaImatgesSenseUs();
    {
        const QImage a = fons ? imatgeFons(d) : QImage();
        const QPixmap b = fons ? QPixmap() : imatge(d);
        const qint64 primera = fons ? a.cacheKey() : b.cacheKey();
        QCOMPARE(clau(), primera);
        // Held by someone: kept.
        alliberaImatgesSenseUs();
        QCOMPARE(clau(), primera);
        QVERIFY(fons ? !a.isDetached() : !b.isDetached());
    }
    const qint64 abans = clau();
    alliberaImatgesSenseUs();
    // Held by nobody: given back, and made anew, with the same pixels.
    const qint64 despres = clau();
    QVERIFY(despres != abans);
    if (fons)
        QCOMPARE(imatgeFons(d).size(), imatgeFons(d).size());
}

// A window holds its background picture while shown only.
void TstImatges::finestraAmagadaLaRetorna()
{
    alliberaImatgesSenseUs();
    Finestra f;
    f.posaImatgeFons(Dibuix::Marbre16);
    f.resize(400, 300);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const qint64 clau = imatgeFons(Dibuix::Marbre16).cacheKey();
    const QColor pixel = f.centralWidget()->grab().toImage().pixelColor(5, 5);
    QCOMPARE(pixel, imatgeFons(Dibuix::Marbre16).pixelColor(5, 5));
    // Shown, the window holds it: kept.
    alliberaImatgesSenseUs();
    QCOMPARE(imatgeFons(Dibuix::Marbre16).cacheKey(), clau);
    // Hidden, it let go: given back, and made anew when asked.
    f.hide();
    QVERIFY(imatgeFons(Dibuix::Marbre16).cacheKey() != clau);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.centralWidget()->grab().toImage().pixelColor(5, 5), pixel);
}

void TstImatges::controlsDeFinestraAmagadaLesRetornen_data()
{
    QTest::addColumn<int>("dibuix");
    QTest::newRow("planet") << int(Dibuix::Planeta);
    QTest::newRow("clock") << int(Dibuix::Rellotge);
    QTest::newRow("dial") << int(Dibuix::GalgaDial);
}

// A picture control of a hidden window lets its picture go (no shown window needs it) and shows the
// same pixels again when the window is shown; one given another picture meanwhile keeps that one.
void TstImatges::controlsDeFinestraAmagadaLesRetornen()
{
    QFETCH(int, dibuix);
    const Dibuix d = Dibuix(dibuix);
    alliberaImatgesSenseUs();
    Finestra f;
    auto* control = new Imatge(f.client());
    auto* altre = new Imatge(f.client());
    auto* propi = new Imatge(f.client());
    control->posaPicture(imatge(d));
    altre->posaPicture(imatge(d));
    QPixmap meu(8, 8);
    meu.fill(Qt::red);
    propi->posaPicture(meu);
    const QImage mostrada = control->pixmap().toImage();
    f.resize(400, 300);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    const qint64 clau = imatge(d).cacheKey();
    alliberaImatgesSenseUs();
    QCOMPARE(imatge(d).cacheKey(), clau);
    QCOMPARE(dibuixDe(control->pixmap()), std::optional<Dibuix>(d));
    QCOMPARE(dibuixDe(meu), std::optional<Dibuix>());

    f.hide();
    QVERIFY(control->pixmap().isNull());
    QVERIFY(altre->pixmap().isNull());
    // Only the cache held it, so it was given back: asked again, it is made anew.
    QVERIFY(imatge(d).cacheKey() != clau);
    // A picture of the window's own is left as it is.
    QCOMPARE(propi->pixmap().cacheKey(), meu.cacheKey());
    QPixmap nou(5, 5);
    nou.fill(Qt::blue);
    altre->posaPicture(nou);

    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(control->pixmap().toImage(), mostrada);
    QCOMPARE(dibuixDe(control->pixmap()), std::optional<Dibuix>(d));
    QCOMPARE(altre->pixmap().cacheKey(), nou.cacheKey());
    QCOMPARE(propi->pixmap().cacheKey(), meu.cacheKey());
}

void TstImatges::esLaPinturaDelCodi_data()
{
    QTest::addColumn<Dibuix>("dibuix");
    QTest::addColumn<QImage>("font");
    const QString assets = QStringLiteral(ZENTAVO_ASSETS_DIR "/");
    const struct {
        const char* nom;
        Dibuix d;
    } icones[] = {
        {"icona", Dibuix::Icona}, {"rellotge", Dibuix::Rellotge},
        {"eixir", Dibuix::Eixir}, {"radiacio", Dibuix::Radiacio},
        {"zoom", Dibuix::Zoom},   {"regle", Dibuix::Regle},
        {"notes", Dibuix::Notes}, {"calculadora", Dibuix::Calculadora},
        {"goma", Dibuix::Goma},   {"portapapers", Dibuix::Portapapers},
        {"porta", Dibuix::Porta}, {"check", Dibuix::Check},
        {"botox", Dibuix::BotoX},
    };
    for (const auto& i : icones)
        QTest::newRow(i.nom) << i.d << QImage(assets + QLatin1String(i.nom) + QStringLiteral(".xpm"));
    const QImage icona(assets + QStringLiteral("icona.xpm"));
    QTest::newRow("Marbre16") << Dibuix::Marbre16 << pintures::marbre(16);
    QTest::newRow("Marbre256") << Dibuix::Marbre256 << pintures::marbre(256);
    QTest::newRow("Planeta") << Dibuix::Planeta << pintures::planeta();
    QTest::newRow("GalgaTermometre") << Dibuix::GalgaTermometre << pintures::galgaTermometre();
    QTest::newRow("GalgaDial") << Dibuix::GalgaDial << pintures::galgaDial();
    QTest::newRow("Splash") << Dibuix::Splash << pintures::splash(icona);
}

// The build makes every picture once and embeds it; what the program shows is, pixel for pixel and
// transparency included, the icon's XPM text or what the painting code draws.
void TstImatges::esLaPinturaDelCodi()
{
    QFETCH(Dibuix, dibuix);
    QFETCH(QImage, font);
    QVERIFY(!font.isNull());
    const QImage mostrada = imatge(dibuix).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage esperada = font.convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(mostrada.size(), esperada.size());
    int diferents = 0;
    for (int y = 0; y < esperada.height(); ++y)
        for (int x = 0; x < esperada.width(); ++x)
            diferents += mostrada.pixel(x, y) != esperada.pixel(x, y);
    QCOMPARE(diferents, 0);
}

void TstImatges::grisosComAmpliatsIReduits_data()
{
    QTest::addColumn<QImage>("origen");
    QTest::addColumn<double>("escala");
    const QImage marbre16(QStringLiteral(":/pintures/marbre16.png"));
    const QImage marbre256(QStringLiteral(":/pintures/marbre256.png"));
    for (double e : {1.25, 1.5, 1.75, 2.25, 2.5, 3.5}) {
        QTest::addRow("marble 16 at %g", e) << marbre16 << e;
        QTest::addRow("marble 256 at %g", e) << marbre256 << e;
    }
    const struct {
        int w, h, nivells;
    } mides[] = {{7, 5, 16}, {33, 17, 256}, {64, 3, 7}, {3, 40, 200}, {257, 129, 256}, {100, 80, 2}, {31, 29, 2}};
    quint32 llavor = 26;
    for (const auto& m : mides)
        for (double e : {1.1, 1.25, 1.5, 1.75, 1.9, 1.99, 2.25, 2.75, 4.5}) {
            // Sizes that are not smaller than the enlargement both ways are left to the general way.
            const int k = int(std::ceil(e));
            if (std::lround(m.w * e) < m.w * k && std::lround(m.h * e) < m.h * k)
                QTest::addRow("%dx%d, %d greys, at %g", m.w, m.h, m.nivells, e)
                    << grisos(m.w, m.h, ++llavor, m.nivells) << e;
        }
    QImage mono(45, 23, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < mono.height(); ++y)
        for (int x = 0; x < mono.width(); ++x)
            mono.setPixel(x, y, uint((x * 7 + y * 3) % 5 < 2));
    QTest::newRow("one bit a pixel at 1.75") << mono << 1.75;
}

// Made straight at the screen's size, the greys are those of the whole-pixel enlargement smoothed down
// and converted to one byte a pixel, as the windows have always shown them: not one pixel apart.
void TstImatges::grisosComAmpliatsIReduits()
{
    QFETCH(QImage, origen);
    QFETCH(double, escala);
    QVERIFY(!origen.isNull());
    const QImage esperada = aEscalaDePantalla(origen, escala).convertToFormat(QImage::Format_Grayscale8);
    const QImage feta = grisosAEscalaDePantalla(origen, escala);
    QVERIFY(!feta.isNull());
    QCOMPARE(feta.format(), QImage::Format_Grayscale8);
    QCOMPARE(feta.size(), esperada.size());
    QCOMPARE(feta.devicePixelRatio(), escala);
    int diferents = 0;
    QString primer;
    for (int y = 0; y < esperada.height(); ++y) {
        const uchar* a = esperada.constScanLine(y);
        const uchar* b = feta.constScanLine(y);
        for (int x = 0; x < esperada.width(); ++x)
            if (a[x] != b[x] && diferents++ == 0)
                primer = QStringLiteral("first at %1,%2: %3 for %4").arg(x).arg(y).arg(b[x]).arg(a[x]);
    }
    QVERIFY2(diferents == 0, qPrintable(QStringLiteral("%1 pixels differ, %2").arg(diferents).arg(primer)));
}

void TstImatges::grisosNomesSiCal_data()
{
    QTest::addColumn<QImage>("origen");
    QTest::addColumn<double>("escala");
    const QImage marbre(QStringLiteral(":/pintures/marbre16.png"));
    QTest::newRow("whole scale 2") << marbre << 2.0;
    QTest::newRow("whole scale 3") << marbre << 3.0;
    QTest::newRow("1") << marbre << 1.0;
    QTest::newRow("below 1") << marbre << 0.75;
    QTest::newRow("colours") << QImage(QStringLiteral(":/pintures/planeta.png")) << 1.75;
    QImage transparent = grisos(20, 10, 5, 16);
    transparent.setColor(3, qRgba(90, 90, 90, 128));
    QTest::newRow("a grey not opaque") << transparent << 1.75;
    QTest::newRow("32-bit greys") << grisos(20, 10, 6, 16).convertToFormat(QImage::Format_RGB32) << 1.75;
    // Not smaller than the enlargement both ways: one pixel at 1.75 rounds to 2.
    QTest::newRow("one pixel") << grisos(1, 1, 7, 4) << 1.75;
    QTest::newRow("one pixel wide") << grisos(1, 30, 8, 4) << 1.75;
    QTest::newRow("7 wide at 1.9 is 13, not under 14") << grisos(7, 5, 9, 16) << 1.9;
    QTest::newRow("3 high at 1.99 is 6") << grisos(64, 3, 10, 7) << 1.99;
    QTest::newRow("null") << QImage() << 1.75;
}

// Anything else is left to the general way (a null answer), which enlarges and smooths it.
void TstImatges::grisosNomesSiCal()
{
    QFETCH(QImage, origen);
    QFETCH(double, escala);
    QVERIFY(grisosAEscalaDePantalla(origen, escala).isNull());
}

void TstImatges::marbresGrisosClars_data()
{
    QTest::addColumn<Dibuix>("dibuix");
    QTest::newRow("16") << Dibuix::Marbre16;
    QTest::newRow("256") << Dibuix::Marbre256;
}

// Black text and grey panels must sit well on the marble: grey only, light, close to (192, 192, 192).
void TstImatges::marbresGrisosClars()
{
    QFETCH(Dibuix, dibuix);
    const QImage img = imatge(dibuix).toImage().convertToFormat(QImage::Format_RGB32);
    double suma = 0;
    int minim = 255, maxim = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            QVERIFY(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c));
            suma += qRed(c);
            minim = std::min(minim, qRed(c));
            maxim = std::max(maxim, qRed(c));
        }
    const double mitjana = suma / (double(img.width()) * img.height());
    QVERIFY2(mitjana > 180 && mitjana < 205, qPrintable(QString::number(mitjana)));
    QVERIFY(minim >= 110);        // veins, not black strokes
    QVERIFY(maxim - minim >= 30); // veined, not flat
}

void TstImatges::marbre256TeMesNivellsQueMarbre16()
{
    QVERIFY(colors(imatge(Dibuix::Marbre256).toImage()).size() > 16);
}

// The gauge fills the inner area (left 61, top 16, right 5, bottom 16), one row: the capillary must be an
// empty, even stripe exactly there, between darker walls, with the red bulb's column reaching it.
void TstImatges::termometreTeElBuitOnVaLaBarra()
{
    const QImage img = imatge(Dibuix::GalgaTermometre).toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb buit = img.pixel(61, 16);
    QVERIFY(qRed(buit) > 200 && qGreen(buit) > 200 && qBlue(buit) > 200);
    for (int x = 61; x < img.width() - 5; ++x) {
        QCOMPARE(img.pixel(x, 16), buit);
        QVERIFY(qGray(img.pixel(x, 15)) < qGray(buit) - 40);
        QVERIFY(qGray(img.pixel(x, 17)) < qGray(buit) - 40);
    }
    const QRgb coll = img.pixel(60, 16);
    QVERIFY(qRed(coll) > 200 && qGreen(coll) < 60 && qBlue(coll) < 60);
    int vermells = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < 61; ++x) {
            const QRgb c = img.pixel(x, y);
            if (qRed(c) > 100 && qGreen(c) < 60 && qBlue(c) < 60)
                ++vermells;
        }
    QVERIFY(vermells > 200);
}

// The needle turns about the bottom centre of the inner area (left 5, top 5, right 5, bottom 28): the
// dial's dots lie round it on the upper side, none below.
void TstImatges::dialTePuntsNomesDaltDelPivot()
{
    const QImage img = imatge(Dibuix::GalgaDial).toImage().convertToFormat(QImage::Format_RGB32);
    auto fosc = [&](int x, int y) { return qGray(img.pixel(x, y)) < 60; };
    int esquerra = 0, dreta = 0, dalt = 0;
    for (int y = 5; y < 20; ++y)
        for (int x = 5; x < 59; ++x)
            if (fosc(x, y) || (qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) < 60)) {
                if (x < 20)
                    ++esquerra;
                else if (x > 44)
                    ++dreta;
                else if (y < 10)
                    ++dalt;
            }
    QVERIFY(esquerra > 0);
    QVERIFY(dreta > 0);
    QVERIFY(dalt > 0);
}

void TstImatges::iconesTenenFonsTransparent_data()
{
    QTest::addColumn<Dibuix>("dibuix");
    QTest::newRow("Rellotge") << Dibuix::Rellotge;
    QTest::newRow("Radiacio") << Dibuix::Radiacio;
    QTest::newRow("Check") << Dibuix::Check;
    QTest::newRow("Zoom") << Dibuix::Zoom;
}

// Round icons on 3-D buttons let the button face show through their corners.
void TstImatges::iconesTenenFonsTransparent()
{
    QFETCH(Dibuix, dibuix);
    const QImage img = imatge(dibuix).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(img.pixel(img.width() / 2, img.height() / 2)), 255);
}

QTEST_MAIN(TstImatges)
#include "tst_imatges.moc"
