#include "Paleta.h"

#include "Magatzem.h"

#include <QtTest>

class TstPaleta : public QObject {
    Q_OBJECT
private slots:
    void colorDe_data();
    void colorDe();
    void mostres_data();
    void mostres();
};

void TstPaleta::colorDe_data()
{
    QTest::addColumn<int>("magatzem");
    QTest::addColumn<QColor>("color");
    QTest::newRow("black") << 0x000000 << QColor(0, 0, 0);
    QTest::newRow("red is the low byte") << 0x0000FF << QColor(255, 0, 0);
    QTest::newRow("green the middle one") << 0x00FF00 << QColor(0, 255, 0);
    QTest::newRow("blue the high one") << 0xFF0000 << QColor(0, 0, 255);
    QTest::newRow("mixed") << 0x402010 << QColor(0x10, 0x20, 0x40);
    QTest::newRow("overlay grey") << kGrisClar << paleta::gris;
    QTest::newRow("top byte ignored") << int(0x7F00C0C0) << QColor(192, 192, 0);
}

void TstPaleta::colorDe()
{
    QFETCH(int, magatzem);
    QFETCH(QColor, color);
    QCOMPARE(paleta::colorDe(magatzem), color);
    QCOMPARE(qAlpha(paleta::rgbDe(magatzem)), 255);
}

void TstPaleta::mostres_data()
{
    QTest::addColumn<int>("slot");
    QTest::addColumn<QColor>("espectre");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("principal");
    QTest::newRow("0 black") << 0 << QColor(0, 0, 0) << QColor(255, 255, 255) << QColor(0, 0, 0);
    QTest::newRow("1 blue") << 1 << QColor(0, 0, 255) << QColor(255, 255, 255) << QColor(0, 0, 255);
    QTest::newRow("2 red") << 2 << QColor(255, 0, 0) << QColor(0, 0, 0) << QColor(255, 0, 0);
    QTest::newRow("3 green, darker in the main window")
        << 3 << QColor(0, 255, 0) << QColor(0, 0, 0) << QColor(0, 192, 0);
    QTest::newRow("4 cyan") << 4 << QColor(0, 192, 192) << QColor(0, 0, 0) << QColor(0, 192, 192);
    QTest::newRow("5 magenta") << 5 << QColor(192, 0, 192) << QColor(0, 0, 0) << QColor(192, 0, 192);
    QTest::newRow("6 olive") << 6 << QColor(192, 192, 0) << QColor(255, 255, 255) << QColor(192, 192, 0);
    QTest::newRow("7 dark teal") << 7 << QColor(0, 64, 64) << QColor(0, 0, 0) << QColor(0, 64, 64);
    QTest::newRow("-1 outside") << -1 << QColor(0, 0, 0) << QColor(0, 0, 0) << QColor(0, 0, 0);
    QTest::newRow("8 outside") << 8 << QColor(0, 0, 0) << QColor(0, 0, 0) << QColor(0, 0, 0);
}

void TstPaleta::mostres()
{
    QFETCH(int, slot);
    QFETCH(QColor, espectre);
    QFETCH(QColor, text);
    QFETCH(QColor, principal);
    QCOMPARE(paleta::espectre(slot), espectre);
    QCOMPARE(paleta::textMostra(slot), text);
    QCOMPARE(paleta::mostraPrincipal(slot), principal);
    // The plot draws slot s in the store's default colour; its swatch must be the same colour.
    if (slot >= 0 && slot < 8)
        QCOMPARE(paleta::colorDe(kColorsEspectres[std::size_t(slot)]), espectre);
}

QTEST_GUILESS_MAIN(TstPaleta)
#include "tst_paleta.moc"
