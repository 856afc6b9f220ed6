#include "Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QtTest>

namespace {

bool familiaPresent(const QString& nom)
{
    for (const QString& f : QFontDatabase::families())
        if (f.contains(nom, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

class TstFonts : public QObject {
    Q_OBJECT
private slots:
    void fonts_data();
    void fonts();
};

void TstFonts::fonts_data()
{
    QTest::addColumn<QFont>("font");
    QTest::addColumn<QString>("familia");
    QTest::addColumn<double>("punts");
    QTest::addColumn<bool>("negreta");
    QTest::addColumn<bool>("cursiva");
    QTest::newRow("sans 8.25") << fonts::sansSerif(8.25) << "Liberation Sans" << 8.25 << true << false;
    QTest::newRow("sans italic") << fonts::sansSerif(8.25, true, true) << "Liberation Sans" << 8.25 << true << true;
    QTest::newRow("sans plain 13.5") << fonts::sansSerif(13.5, false) << "Liberation Sans" << 13.5 << false << false;
    QTest::newRow("arial 12") << fonts::arial(12) << "Liberation Sans" << 12.0 << true << false;
    QTest::newRow("courier 12") << fonts::courier(12) << "Liberation Mono" << 12.0 << true << false;
    QTest::newRow("gotica 8.25") << fonts::gotica(8.25) << "Blankenburg" << 8.25 << true << false;
    QTest::newRow("controls") << fonts::controls() << "Liberation Sans" << 8.25 << true << false;
}

void TstFonts::fonts()
{
    QFETCH(QFont, font);
    QFETCH(QString, familia);
    QFETCH(double, punts);
    QFETCH(bool, negreta);
    QFETCH(bool, cursiva);
    QCOMPARE(font.pointSizeF(), punts);
    QCOMPARE(font.bold(), negreta);
    QCOMPARE(font.italic(), cursiva);
    if (!familiaPresent(familia))
        QSKIP("font package not installed");
    QVERIFY2(QFontInfo(font).family().contains(familia, Qt::CaseInsensitive), qPrintable(QFontInfo(font).family()));
}

QTEST_MAIN(TstFonts)
#include "tst_fonts.moc"
