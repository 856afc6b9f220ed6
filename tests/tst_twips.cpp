#include "Twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include <cmath>
#include <limits>

// The twip scale every layout places its controls with.
class TstTwips : public QObject {
    Q_OBJECT
private slots:
    void aPixel_data();
    void aPixel();
    void dePixel_data();
    void dePixel();
    void rectangle_data();
    void rectangle();
    void pantalla();
    void colocaMouAmple();
    void creaPosaNomIGeometria();
    void nomElement_data();
    void nomElement();
};

void TstTwips::aPixel_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("twips");
    QTest::addColumn<int>("pixels");
    QTest::addColumn<double>("pixelsF");

    QTest::newRow("zero") << 96.0 << 0.0 << 0 << 0.0;
    QTest::newRow("one pixel") << 96.0 << 15.0 << 1 << 1.0;
    QTest::newRow("label height 255") << 96.0 << 255.0 << 17 << 17.0;
    QTest::newRow("plot width 9135") << 96.0 << 9135.0 << 609 << 609.0;
    QTest::newRow("plot height 6015") << 96.0 << 6015.0 << 401 << 401.0;
    QTest::newRow("just under half rounds down") << 96.0 << 7.0 << 0 << 7.0 / 15.0;
    QTest::newRow("just over half rounds up") << 96.0 << 8.0 << 1 << 8.0 / 15.0;
    QTest::newRow("200 rounds down") << 96.0 << 200.0 << 13 << 200.0 / 15.0;
    QTest::newRow("negative") << 96.0 << -15.0 << -1 << -1.0;
    QTest::newRow("negative rounds to nearest") << 96.0 << -23.0 << -2 << -23.0 / 15.0;
    QTest::newRow("one inch at 120 dpi") << 120.0 << 1440.0 << 120 << 120.0;
    QTest::newRow("12 twips at 120 dpi") << 120.0 << 12.0 << 1 << 1.0;
    QTest::newRow("one inch at 192 dpi") << 192.0 << 1440.0 << 192 << 192.0;
}

void TstTwips::aPixel()
{
    QFETCH(double, dpi);
    QFETCH(double, twips);
    QFETCH(int, pixels);
    QFETCH(double, pixelsF);
    const EscalaTwips e(dpi);
    QCOMPARE(e.toPixel(twips), pixels);
    QVERIFY(std::abs(e.toPixelF(twips) - pixelsF) < 1e-9);
}

void TstTwips::dePixel_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("pixels");
    QTest::addColumn<double>("twips");
    QTest::newRow("96 dpi, 1 px") << 96.0 << 1.0 << 15.0;
    QTest::newRow("96 dpi, fraction") << 96.0 << 10.5 << 157.5;
    QTest::newRow("96 dpi, 609 px") << 96.0 << 609.0 << 9135.0;
    QTest::newRow("120 dpi, 1 px") << 120.0 << 1.0 << 12.0;
    QTest::newRow("144 dpi, 3 px") << 144.0 << 3.0 << 30.0;
}

void TstTwips::dePixel()
{
    QFETCH(double, dpi);
    QFETCH(double, pixels);
    QFETCH(double, twips);
    const EscalaTwips e(dpi);
    QCOMPARE(e.fromPixel(pixels), twips);
    QVERIFY(std::abs(e.toPixelF(e.fromPixel(pixels)) - pixels) < 1e-9);
}

void TstTwips::rectangle_data()
{
    QTest::addColumn<double>("l");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("PictureGeneral") << 120.0 << 120.0 << 9135.0 << 6015.0 << QRect(8, 8, 609, 401);
    QTest::newRow("swatch") << 195.0 << 240.0 << 75.0 << 195.0 << QRect(13, 16, 5, 13);
    QTest::newRow("empty note") << 0.0 << 0.0 << 0.0 << 255.0 << QRect(0, 0, 0, 17);
    QTest::newRow("negative width gives none") << 30.0 << 30.0 << -300.0 << 15.0 << QRect(2, 2, 0, 1);
}

void TstTwips::rectangle()
{
    QFETCH(double, l);
    QFETCH(double, t);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(QRect, pixels);
    QCOMPARE(EscalaTwips(96).toPixel(RectTwips{l, t, w, h}), pixels);
}

void TstTwips::pantalla()
{
    // The screen scale follows the primary screen; the test platform has the classic 96 dpi.
    const EscalaTwips e = EscalaTwips::pantalla();
    QCOMPARE(e.dpi(), QGuiApplication::primaryScreen()->logicalDotsPerInch());
    if (qFuzzyCompare(e.dpi(), 96.0))
        QCOMPARE(e.fromPixel(1), 15.0);
    QCOMPARE(EscalaTwips().dpi(), 96.0);
}

void TstTwips::colocaMouAmple()
{
    const EscalaTwips e = EscalaTwips::pantalla();
    QWidget pare;
    QLabel fill(&pare);
    colocaTwips(&fill, RectTwips{1680, 480, 615, 255});
    QCOMPARE(fill.geometry(), e.toPixel(RectTwips{1680, 480, 615, 255}));

    mouTwips(&fill, 300, 600);
    QCOMPARE(fill.pos(), QPoint(e.toPixel(300), e.toPixel(600)));
    QCOMPARE(fill.size(), e.toPixel(RectTwips{1680, 480, 615, 255}).size());

    ampleTwips(&fill, 390);
    QCOMPARE(fill.width(), e.toPixel(390));
    QCOMPARE(fill.height(), e.toPixel(255));
    QCOMPARE(fill.pos(), QPoint(e.toPixel(300), e.toPixel(600)));

    // A width past any screen and a NaN do not reach an undefined conversion.
    ampleTwips(&fill, std::numeric_limits<double>::quiet_NaN());
    QCOMPARE(fill.width(), 0);
    QVERIFY(e.toPixel(1e300) > 0);
    QVERIFY(e.toPixel(-1e300) < 0);
    QVERIFY(e.toPixel(std::numeric_limits<double>::infinity()) > 0);
}

void TstTwips::creaPosaNomIGeometria()
{
    QWidget pare;
    auto* l = crea<QLabel>(&pare, ::nomElement(QStringLiteral("Label9"), 20), RectTwips{0, 0, 1095, 255},
                           QStringLiteral(" "));
    QCOMPARE(l->parentWidget(), &pare);
    QCOMPARE(l->objectName(), QStringLiteral("Label9(20)"));
    QCOMPARE(l->text(), QStringLiteral(" "));
    QCOMPARE(l->geometry(), EscalaTwips::pantalla().toPixel(RectTwips{0, 0, 1095, 255}));
    QCOMPARE(pare.findChild<QLabel*>(QStringLiteral("Label9(20)")), l);
}

void TstTwips::nomElement_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("esperat");
    QTest::newRow("fitxer 3") << "fitxer" << 3 << "fitxer(3)";
    QTest::newRow("fitxergencol 15") << "fitxergencol" << 15 << "fitxergencol(15)";
    QTest::newRow("index 0") << "Label1" << 0 << "Label1(0)";
}

void TstTwips::nomElement()
{
    QFETCH(QString, nom);
    QFETCH(int, index);
    QFETCH(QString, esperat);
    QCOMPARE(::nomElement(nom, index), esperat);
}

QTEST_MAIN(TstTwips)
#include "tst_twips.moc"
