#include "Magatzem.h"
#include "Metadades.h"

#include <QtTest>

#include <cmath>
#include <random>

// The per-slot record of what a spectrum's file said: empty until a load fills it, and the energy
// of a grouped point at the centre of the file channels it sums.
class TstMetadades : public QObject {
    Q_OBJECT

private slots:
    void buidesEnComencar();
    void energiaPunt_data();
    void energiaPunt();
    void energiaLinialMitjanaDelGrup();
};

void TstMetadades::buidesEnComencar()
{
    const Magatzem m;
    for (const MetadadesEspectre& d : m.metadades) {
        QVERIFY(!d.tempsViu && !d.tempsReal);
        QVERIFY(d.dataInici.empty() && d.calibratEnergia.empty() && d.calibratFwhm.empty());
        QCOMPARE(d.agrupament, 1);
        QVERIFY(!d.energiaPunt(10));
    }
}

void TstMetadades::energiaPunt_data()
{
    QTest::addColumn<QList<double>>("coeficients");
    QTest::addColumn<int>("k");
    QTest::addColumn<double>("punt");
    QTest::addColumn<double>("canalFitxer");
    QTest::newRow("line, k 1") << QList<double>{16.228, 0.365531} << 1 << 100.0 << 100.0;
    QTest::newRow("line, k 4") << QList<double>{16.228, 0.365531} << 4 << 100.0 << 401.5;
    QTest::newRow("quadratic, k 2") << QList<double>{1.0, 0.5, -4.82e-8} << 2 << 1000.0 << 2000.5;
    QTest::newRow("cubic, k 8") << QList<double>{-3.0, 0.7, 1e-6, 2e-10} << 8 << 511.0 << 4091.5;
    QTest::newRow("constant") << QList<double>{5.0} << 4 << 9.0 << 37.5;
}

void TstMetadades::energiaPunt()
{
    QFETCH(QList<double>, coeficients);
    QFETCH(int, k);
    QFETCH(double, punt);
    QFETCH(double, canalFitxer);
    MetadadesEspectre d;
    d.calibratEnergia.assign(coeficients.begin(), coeficients.end());
    d.agrupament = k;
    double esperat = 0;
    for (qsizetype i = 0; i < coeficients.size(); ++i)
        esperat += coeficients[i] * std::pow(canalFitxer, double(i));
    const std::optional<double> e = d.energiaPunt(punt);
    QVERIFY(e);
    QVERIFY2(std::abs(*e - esperat) <= 1e-9 * std::max(1.0, std::abs(esperat)),
             qPrintable(QString::number(*e, 'g', 17)));
}

// For a line, the energy of a grouped point is the mean energy of the file channels it sums.
void TstMetadades::energiaLinialMitjanaDelGrup()
{
    std::mt19937 gen(24);
    std::uniform_real_distribution<double> a0(-50, 50), a1(0.01, 3);
    for (int cas = 0; cas < 200; ++cas) {
        MetadadesEspectre d;
        d.calibratEnergia = {a0(gen), a1(gen)};
        d.agrupament = 1 << (cas % 5);
        const int p = int(gen() % 2050);
        double suma = 0;
        for (int j = 0; j < d.agrupament; ++j)
            suma += d.calibratEnergia[0] + d.calibratEnergia[1] * (p * d.agrupament + j);
        QVERIFY(std::abs(*d.energiaPunt(p) - suma / d.agrupament) < 1e-9);
    }
}

QTEST_APPLESS_MAIN(TstMetadades)
#include "tst_metadades.moc"
