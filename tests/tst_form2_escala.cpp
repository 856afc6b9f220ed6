// Full scale, channel windows, the zoom pick and the right-button reset of the viewer.

#include "BancVisor.h"

#include "Textos.h"

#include <QAction>
#include <QtTest>

namespace {

// Blue pixels above the bottom axis: the drawn spike, not the zero counts on the axis.
QRect sobreEix(const BancVisor& b)
{
    const QImage img = b.retinguda();
    return QRect(0, 0, img.width(), int(aPixel(img, b.m->alcadaGrafic - 300)) - 3);
}

} // namespace

class TstForm2Escala : public QObject {
    Q_OBJECT
private slots:
    void escala_data();
    void escala();
    void finestraCanals_data();
    void finestraCanals();
    void totalContraReset();
    void mitats_data();
    void mitats();
    void zoom_data();
    void zoom();
    void zoomMateixCanal();
    void octauAmbZoomArmat();
    void resetNoDesarma();
};

void TstForm2Escala::escala_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("valor");
    QTest::addColumn<QString>("etiqueta");
    QTest::newRow("100") << "menu2es100" << 100 << "100";
    QTest::newRow("256") << "menu2es256" << 256 << "256";
    QTest::newRow("512") << "menu2es512" << 512 << "512";
    QTest::newRow("1 K") << "menu2es1k" << 1000 << "1 K";
    QTest::newRow("2 K") << "menu2es2K" << 2000 << "2 K";
    QTest::newRow("4 K") << "menu2es4K" << 4000 << "4 K";
    QTest::newRow("8 K") << "menu2es8K" << 8000 << "8 K";
    QTest::newRow("16 K") << "menu2es16K" << 16000 << "16 K";
    QTest::newRow("32 K") << "menu2es32K" << 32000 << "32 K";
    QTest::newRow("64 K") << "menu2es64K" << 64000 << "64 K";
    QTest::newRow("128 K") << "menu2es128k" << 128000 << "128 K";
    QTest::newRow("256 K") << "menu3es256K" << 256000 << "256 K";
    QTest::newRow("512 K") << "menu2es512K" << 512000 << "512 K";
    QTest::newRow("1 M") << "menu2es1M" << 1000000 << "1 M";
}

void TstForm2Escala::escala()
{
    QFETCH(QString, item);
    QFETCH(int, valor);
    QFETCH(QString, etiqueta);
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    banc.omple(1, [](int) { return 300; });
    QTest::mouseClick(control<Boto3D>(f2, "Zoom2"), Qt::LeftButton);
    banc.clicaCanal(500); // first zoom pick taken
    marcaVella(f2);

    f2.findChild<QAction*>(item)->trigger();

    QCOMPARE(banc.m->escalaVertical, valor);
    QCOMPARE(control<Etiqueta>(f2, "escalageneral")->caption(), etiqueta);
    QVERIFY(!teMarcaVella(banc));
    // Nothing else changes: the window, the pending pick.
    QCOMPARE(banc.m->canalInicial, int16_t(0));
    QCOMPARE(banc.m->canalFinal, int16_t(2047));
    QCOMPARE(banc.m->canalsVisibles, int16_t(2050));
    QCOMPARE(f2.seleccio().modeZoom, int16_t(1));
    QCOMPARE(f2.seleccio().numClic, int16_t(2));
    QCOMPARE(f2.seleccio().zoomInici, int16_t(500));

    // The flat spectrum is redrawn at its new height, or not at all when it reaches the full scale.
    const QImage img = banc.retinguda();
    const QList<int> files = filesAmbColor(img, kBlau);
    if (valor <= 300) {
        QVERIFY(files.isEmpty());
    } else {
        QVERIFY(!files.isEmpty());
        const double fila = aPixel(img, banc.yComptes(300));
        for (int y : files)
            QVERIFY2(std::abs(y - fila) <= 1.5, qPrintable(QString::number(y)));
    }
}

void TstForm2Escala::finestraCanals_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<bool>("desarma");
    QTest::newRow("Total") << "menu2total" << 0 << 2048 << false;
    QTest::newRow("Mitat 1") << "menu2mitat1" << 0 << 1024 << false;
    QTest::newRow("Mitat 2") << "menu2mitat2" << 1024 << 2048 << false;
    for (int k = 1; k <= 4; ++k)
        QTest::newRow(qPrintable(QStringLiteral("Cuart %1").arg(k)))
            << QStringLiteral("menu2cuart%1").arg(k) << 512 * (k - 1) << 512 * k << true;
    for (int k = 1; k <= 8; ++k)
        QTest::newRow(qPrintable(QStringLiteral("Octau %1").arg(k)))
            << QStringLiteral("menu2octau%1").arg(k) << 256 * (k - 1) << 256 * k << true;
}

void TstForm2Escala::finestraCanals()
{
    QFETCH(QString, item);
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(bool, desarma);
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    // A ramp: the count tells which channel was drawn.
    banc.omple(1, [](int j) { return j / 4; });
    QTest::mouseClick(control<Boto3D>(f2, "Zoom2"), Qt::LeftButton);
    marcaVella(f2);

    f2.findChild<QAction*>(item)->trigger();

    QCOMPARE(int(banc.m->canalInicial), a);
    QCOMPARE(int(banc.m->canalFinal), b);
    QCOMPARE(int(banc.m->canalsVisibles), b - a);
    QCOMPARE(f2.seleccio().modeZoom, int16_t(desarma ? 0 : 1));
    // Disarming does not give the buttons back.
    QVERIFY(banc.ordres(false));
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->punter(), Punter::FletxaAmunt);

    QVERIFY(!teMarcaVella(banc));
    const QImage img = banc.retinguda();
    QVERIFY(colorPropDe(img, kBlau, 300, banc.yComptes(a / 4)));
    QVERIFY(colorPropDe(img, kBlau, banc.m->ampladaGrafic - 300, banc.yComptes(b / 4)));
    // Nothing of the ramp outside the window: channel a - 8 would stand left of the axis, lower.
    if (a > 0)
        QVERIFY(!colorPropDe(img, kBlau, 300, banc.yComptes((a - 64) / 4), 0));
}

void TstForm2Escala::totalContraReset()
{
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    banc.omple(1, [](int j) { return j == 2048 ? 500 : 0; });
    const double dreta = banc.m->ampladaGrafic - 300;

    control<QAction>(f2, "menu2total")->trigger();
    QCOMPARE(banc.m->canalInicial, int16_t(0));
    QCOMPARE(banc.m->canalFinal, int16_t(2048));
    QCOMPARE(banc.m->canalsVisibles, int16_t(2048));
    QVERIFY(colorPropDe(banc.retinguda(), kBlau, dreta, banc.yComptes(500)));
    banc.mou(dreta, 1000);
    QCOMPARE(control<Etiqueta>(f2, "LabelXmouse")->caption(), QStringLiteral("2048"));

    QTest::mousePress(control<AreaDibuix>(f2, "PictureGeneral"), Qt::RightButton, {}, QPoint(50, 50));
    QCOMPARE(banc.m->canalInicial, int16_t(0));
    QCOMPARE(banc.m->canalFinal, int16_t(2047));
    QCOMPARE(banc.m->canalsVisibles, int16_t(2050));
    // Channel 2048 is no longer drawn; the margin line now stands for channel 2050.
    QCOMPARE(comptaColor(banc.retinguda(), kBlau, sobreEix(banc)), 0);
    banc.mou(dreta, 1000);
    QCOMPARE(control<Etiqueta>(f2, "LabelXmouse")->caption(), QStringLiteral("2050"));
    banc.mou(300, 1000);
    QCOMPARE(control<Etiqueta>(f2, "LabelXmouse")->caption(), QStringLiteral("0"));
}

void TstForm2Escala::mitats_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("aLaDreta");
    QTest::newRow("Mitat 1") << "menu2mitat1" << true;
    QTest::newRow("Mitat 2") << "menu2mitat2" << false;
}

void TstForm2Escala::mitats()
{
    QFETCH(QString, item);
    QFETCH(bool, aLaDreta);
    BancVisorObert banc;
    banc.omple(1, [](int j) { return j == 1024 ? 500 : 0; });
    banc.f2->findChild<QAction*>(item)->trigger();
    const QImage img = banc.retinguda();
    // Both halves hold channel 1024: at the right margin of the first, on the axis of the second.
    const double x = aLaDreta ? banc.m->ampladaGrafic - 300 : 300;
    QVERIFY(colorPropDe(img, kBlau, x, banc.yComptes(500)));
    const int dins = comptaColor(img, kBlau, sobreEix(banc));
    QVERIFY(dins > 0);
    const int px = int(aPixel(img, x)), py = int(aPixel(img, banc.yComptes(500)));
    QCOMPARE(comptaColor(img, kBlau, QRect(px - 2, py - 2, 5, 5)), dins);
}

void TstForm2Escala::zoom_data()
{
    QTest::addColumn<int>("primer");
    QTest::addColumn<int>("segon");
    QTest::newRow("300 a 700") << 300 << 700;
    QTest::newRow("700 a 300") << 700 << 300;
    QTest::newRow("1000 a 1001") << 1000 << 1001;
}

void TstForm2Escala::zoom()
{
    QFETCH(int, primer);
    QFETCH(int, segon);
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    banc.omple(1, [](int j) { return j / 4; });

    QTest::mouseClick(control<Boto3D>(f2, "Zoom2"), Qt::LeftButton);
    QCOMPARE(f2.seleccio().modeZoom, int16_t(1));
    QCOMPARE(f2.seleccio().numClic, int16_t(1));
    QVERIFY(banc.ordres(false));
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->punter(), Punter::FletxaAmunt);

    banc.clicaCanal(primer);
    QCOMPARE(f2.seleccio().zoomInici, int16_t(primer));
    QCOMPARE(f2.seleccio().numClic, int16_t(2));
    QCOMPARE(banc.m->canalInicial, int16_t(0)); // nothing changes before the second pick
    marcaVella(f2);
    banc.clicaCanal(segon);

    QCOMPARE(f2.seleccio().zoomFinal, int16_t(segon));
    QCOMPARE(int(banc.m->canalInicial), primer);
    QCOMPARE(int(banc.m->canalFinal), segon);
    QCOMPARE(int(banc.m->canalsVisibles), segon - primer);
    QCOMPARE(f2.seleccio().modeZoom, int16_t(0));
    QCOMPARE(f2.seleccio().numClic, int16_t(1));
    QVERIFY(banc.ordres(true));
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->punter(), Punter::Creu);
    QVERIFY(banc.missatges.mostrats.empty());
    QVERIFY(!teMarcaVella(banc));

    const QImage img = banc.retinguda();
    // The frame is always there: black along the bottom axis.
    QVERIFY(colorPropDe(img, QColor(0, 0, 0), banc.m->ampladaGrafic / 2.0, banc.m->alcadaGrafic - 300));
    if (segon > primer) {
        QVERIFY(colorPropDe(img, kBlau, 300, banc.yComptes(primer / 4)));
        QVERIFY(colorPropDe(img, kBlau, banc.m->ampladaGrafic - 300, banc.yComptes(segon / 4)));
    } else {
        // Right to left: the frame and nothing of the spectrum.
        QCOMPARE(comptaColor(img, kBlau), 0);
    }
}

void TstForm2Escala::zoomMateixCanal()
{
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    QTest::mouseClick(control<Boto3D>(f2, "Zoom2"), Qt::LeftButton);
    banc.clicaCanal(400);
    banc.clicaCanal(400);

    QCOMPARE(banc.missatges.mostrats, std::vector<std::string>{textos::espectreNoDefinit});
    QCOMPARE(f2.seleccio().modeZoom, int16_t(1));
    QCOMPARE(f2.seleccio().numClic, int16_t(2));
    QCOMPARE(banc.m->canalInicial, int16_t(400));
    QCOMPARE(banc.m->canalFinal, int16_t(400));
    QCOMPARE(banc.m->canalsVisibles, int16_t(2050));
    QVERIFY(banc.ordres(false));

    // The third click is the second pick against the first click's channel.
    banc.clicaCanal(600);
    QCOMPARE(banc.missatges.mostrats.size(), std::size_t(1));
    QCOMPARE(banc.m->canalInicial, int16_t(400));
    QCOMPARE(banc.m->canalFinal, int16_t(600));
    QCOMPARE(banc.m->canalsVisibles, int16_t(200));
    QCOMPARE(f2.seleccio().modeZoom, int16_t(0));
    QVERIFY(banc.ordres(true));
}

void TstForm2Escala::octauAmbZoomArmat()
{
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    QTest::mouseClick(control<Boto3D>(f2, "Zoom2"), Qt::LeftButton);
    control<QAction>(f2, QStringLiteral("menu2octau%1").arg(3))->trigger();
    QCOMPARE(banc.m->canalInicial, int16_t(512));
    QCOMPARE(banc.m->canalFinal, int16_t(768));
    QCOMPARE(banc.m->canalsVisibles, int16_t(256));
    QCOMPARE(f2.seleccio().modeZoom, int16_t(0));
    QVERIFY(banc.ordres(false));

    // Disarmed: clicks in the plot pick nothing.
    banc.clicaCanal(600);
    banc.clicaCanal(700);
    QCOMPARE(banc.m->canalInicial, int16_t(512));
    QCOMPARE(banc.m->canalFinal, int16_t(768));

    QTest::mousePress(control<AreaDibuix>(f2, "PictureGeneral"), Qt::RightButton, {}, QPoint(40, 40));
    QVERIFY(banc.ordres(true));
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->punter(), Punter::Creu);
    QCOMPARE(banc.m->canalInicial, int16_t(0));
    QCOMPARE(banc.m->canalFinal, int16_t(2047));
}

void TstForm2Escala::resetNoDesarma()
{
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    banc.omple(1, [](int) { return 200; });
    control<QAction>(f2, "menu2es256")->trigger();
    QTest::mouseClick(control<Boto3D>(f2, "Zoom2"), Qt::LeftButton);
    banc.clicaCanal(100);
    marcaVella(f2);

    QTest::mousePress(control<AreaDibuix>(f2, "PictureGeneral"), Qt::RightButton, {}, QPoint(40, 40));
    QCOMPARE(f2.seleccio().modeZoom, int16_t(1));
    QCOMPARE(f2.seleccio().numClic, int16_t(0));
    QCOMPARE(banc.m->escalaVertical, 256);
    QCOMPARE(control<Etiqueta>(f2, "escalageneral")->caption(), QStringLiteral("256"));
    QVERIFY(banc.ordres(true));
    QVERIFY(!teMarcaVella(banc));
    QVERIFY(colorPropDe(banc.retinguda(), kBlau, banc.xCanal(1000), banc.yComptes(200)));

    // The next click only counts; the two after it are the picks.
    banc.clicaCanal(300);
    QCOMPARE(f2.seleccio().numClic, int16_t(1));
    QCOMPARE(banc.m->canalsVisibles, int16_t(2050));
    banc.clicaCanal(100);
    banc.clicaCanal(200);
    QCOMPARE(banc.m->canalInicial, int16_t(100));
    QCOMPARE(banc.m->canalFinal, int16_t(200));
    QCOMPARE(banc.m->canalsVisibles, int16_t(100));
}

QTEST_MAIN(TstForm2Escala)
#include "tst_form2_escala.moc"
