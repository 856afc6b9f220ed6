// Drawing style, the frame switch, the spectrum selection and the window commands of the viewer.

#include "BancVisor.h"
#include "Form1.h"

#include "Textos.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QtTest>

namespace {

// Longest run of the colour down one column.
int gruixA(const QImage& img, const QColor& color, int x)
{
    int millor = 0, actual = 0;
    for (int y = 0; y < img.height(); ++y) {
        if ((img.pixel(x, y) & 0xFFFFFF) == (color.rgb() & 0xFFFFFF))
            millor = std::max(millor, ++actual);
        else
            actual = 0;
    }
    return millor;
}

const QColor kNegre(0, 0, 0);

} // namespace

class TstForm2Ordres : public QObject {
    Q_OBJECT
private slots:
    void estils_data();
    void estils();
    void grossor_data();
    void grossor();
    void desmarcaIOk();
    void boxed();
    void dobleClic();
    void eixir2();
    void quadreTancar();
    void eixir_data();
    void eixir();
    void portapapers();
    void calculadoraAbsent();
};

void TstForm2Ordres::estils_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("modeAbans");
    QTest::addColumn<int>("estilAbans");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("estil");
    QTest::newRow("continua") << "menu2cont" << 0 << 3 << 1 << 0;
    QTest::newRow("ratlles") << "menu2estilo1" << 0 << 0 << 1 << 1;
    QTest::newRow("punts petits") << "menu2estilo2" << 0 << 0 << 1 << 2;
    QTest::newRow("ratlla punt") << "menu2estilo3" << 0 << 0 << 1 << 3;
    QTest::newRow("ratlla punt punt") << "menu2estilo4" << 0 << 0 << 1 << 4;
    QTest::newRow("de linies a ratlles") << "menu2estilo1" << 1 << 4 << 1 << 1;
    QTest::newRow("Punts conserva l'estil") << "menu2punts" << 1 << 3 << 0 << 3;
}

void TstForm2Ordres::estils()
{
    QFETCH(QString, item);
    QFETCH(int, modeAbans);
    QFETCH(int, estilAbans);
    QFETCH(int, mode);
    QFETCH(int, estil);
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    // A square wave: joined lines climb between its two levels, points stay on them.
    banc.omple(1, [](int j) { return (j / 8) % 2 ? 600 : 100; });
    banc.m->modeLinia = int16_t(modeAbans);
    banc.m->estilLinia = int16_t(estilAbans);
    marcaVella(f2);

    f2.findChild<QAction*>(item)->trigger();

    QCOMPARE(int(banc.m->modeLinia), mode);
    QCOMPARE(int(banc.m->estilLinia), estil);
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->estil(), estil);
    QVERIFY(!teMarcaVella(banc));
    const QImage img = banc.retinguda();
    const QList<int> files = filesAmbColor(img, kBlau);
    const double baix = aPixel(img, banc.yComptes(100)), alt = aPixel(img, banc.yComptes(600));
    int foraDeNivell = 0;
    for (int y : files)
        if (std::abs(y - baix) > 1.5 && std::abs(y - alt) > 1.5)
            ++foraDeNivell;
    QVERIFY(!files.isEmpty());
    if (mode == 0)
        QCOMPARE(foraDeNivell, 0);
    else
        QVERIFY(foraDeNivell > 20);
}

void TstForm2Ordres::grossor_data()
{
    QTest::addColumn<QString>("linia");
    QTest::addColumn<int>("grossor");
    QTest::addColumn<int>("estil");
    QTest::newRow("1 continua") << "menu2cont" << 1 << 0;
    QTest::newRow("2 continua") << "menu2cont" << 2 << 0;
    QTest::newRow("3 continua") << "menu2cont" << 3 << 0;
    QTest::newRow("4 continua") << "menu2cont" << 4 << 0;
    QTest::newRow("4 ratllada") << "menu2estilo1" << 4 << 1;
    QTest::newRow("2 ratlla punt") << "menu2estilo3" << 2 << 3;
}

void TstForm2Ordres::grossor()
{
    QFETCH(QString, linia);
    QFETCH(int, grossor);
    QFETCH(int, estil);
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    banc.omple(1, [](int) { return 500; });
    f2.findChild<QAction*>(linia)->trigger();
    marcaVella(f2);

    control<QAction>(f2, QStringLiteral("menu2%1").arg(grossor))->trigger();

    QCOMPARE(int(banc.m->grossorLinia), grossor);
    QCOMPARE(int(banc.m->estilLinia), estil);
    QCOMPARE(int(banc.m->modeLinia), 1);
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->grossor(), grossor);
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->estil(), estil);
    QVERIFY(!teMarcaVella(banc));
    // The flat trace is as thick as the pen.
    const QImage img = banc.retinguda();
    int gruix = 0;
    for (double c = 200; c <= 1800; c += 50)
        gruix = std::max(gruix, gruixA(img, kBlau, int(aPixel(img, banc.xCanal(c)))));
    QCOMPARE(gruix, grossor);
}

void TstForm2Ordres::desmarcaIOk()
{
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    banc.omple(1, [](int) { return 300; });
    banc.omple(2, [](int) { return 600; });
    QTest::mouseClick(control<Boto3D>(f2, "Command3D1"), Qt::LeftButton);
    QVERIFY(comptaColor(banc.retinguda(), kBlau) > 0);
    QVERIFY(comptaColor(banc.retinguda(), kVermell) > 0);

    QTest::mouseClick(elementDe<Casella3D>(f2, "fitxer", 1), Qt::LeftButton, {},
                      QPoint(6, elementDe<Casella3D>(f2, "fitxer", 1)->height() / 2));
    QVERIFY(!elementDe<Casella3D>(f2, "fitxer", 1)->isChecked());
    QVERIFY(!banc.app->espectreVisible(1));
    // The check box itself redraws nothing.
    QVERIFY(comptaColor(banc.retinguda(), kBlau) > 0);

    QTest::mouseClick(control<Boto3D>(f2, "Command3D1"), Qt::LeftButton);
    QCOMPARE(comptaColor(banc.retinguda(), kBlau), 0);
    QVERIFY(colorPropDe(banc.retinguda(), kVermell, banc.xCanal(1000), banc.yComptes(600)));

    QTest::mouseClick(elementDe<Casella3D>(f2, "fitxer", 1), Qt::LeftButton, {},
                      QPoint(6, elementDe<Casella3D>(f2, "fitxer", 1)->height() / 2));
    QTest::mouseClick(control<Boto3D>(f2, "Command3D1"), Qt::LeftButton);
    QVERIFY(colorPropDe(banc.retinguda(), kBlau, banc.xCanal(1000), banc.yComptes(300)));
}

void TstForm2Ordres::boxed()
{
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    banc.omple(1, [](int) { return 300; });
    f2.Command3D1_Click();
    marcaVella(f2);
    auto negreA = [&](bool fila, double posicio) {
        const QImage img = banc.retinguda();
        const int p = int(aPixel(img, posicio));
        const int a = int(aPixel(img, 300)) + 3;
        const int b = int(aPixel(img, fila ? banc.m->ampladaGrafic - 300 : banc.m->alcadaGrafic - 300)) - 3;
        int n = 0;
        for (int k = a; k <= b; ++k) {
            bool trobat = false;
            for (int d = -1; d <= 1; ++d)
                trobat = trobat || (fila ? img.pixelColor(k, p + d) : img.pixelColor(p + d, k)) == kNegre;
            n += trobat;
        }
        return double(n) / (b - a + 1);
    };
    const double dalt = 300, dreta = banc.m->ampladaGrafic - 300;
    QVERIFY(negreA(true, dalt) < 0.1);
    QVERIFY(negreA(false, dreta) < 0.1);

    control<QAction>(f2, "menu2boxed")->trigger();
    QVERIFY(control<QAction>(f2, "menu2boxed")->isChecked());
    QVERIFY(banc.app->marcAmbCaixa());
    QVERIFY(negreA(true, dalt) > 0.95);
    QVERIFY(negreA(false, dreta) > 0.95);
    QVERIFY(teMarcaVella(banc)); // drawn over, not cleared

    control<QAction>(f2, "menu2boxed")->trigger();
    QVERIFY(!control<QAction>(f2, "menu2boxed")->isChecked());
    QVERIFY(negreA(true, dalt) > 0.95); // stays until the next full redraw
    QVERIFY(teMarcaVella(banc));
    QTest::mouseClick(control<Boto3D>(f2, "Command3D1"), Qt::LeftButton);
    QVERIFY(negreA(true, dalt) < 0.1);
    QVERIFY(negreA(false, dreta) < 0.1);

    // Called as a handler it flips the mark once too.
    f2.menu2boxed_Click();
    QVERIFY(control<QAction>(f2, "menu2boxed")->isChecked());
    QVERIFY(negreA(true, dalt) > 0.95);
}

void TstForm2Ordres::dobleClic()
{
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    banc.omple(1, [](int) { return 300; });
    // The preview's size, as a load leaves it.
    banc.m->ampladaGrafic = 4000;
    banc.m->alcadaGrafic = 2500;
    marcaVella(f2);

    QTest::mouseDClick(control<AreaDibuix>(f2, "PictureGeneral"), Qt::LeftButton, {}, QPoint(100, 100));

    QCOMPARE(double(banc.m->ampladaGrafic), control<AreaDibuix>(f2, "PictureGeneral")->ampladaEscala());
    QCOMPARE(double(banc.m->alcadaGrafic), control<AreaDibuix>(f2, "PictureGeneral")->alcadaEscala());
    QVERIFY(teMarcaVella(banc));
    const QImage img = banc.retinguda();
    QVERIFY(colorPropDe(img, kNegre, banc.m->ampladaGrafic - 400, banc.m->alcadaGrafic - 300));
    QVERIFY(colorPropDe(img, kBlau, banc.xCanal(2000), banc.yComptes(300)));
}

void TstForm2Ordres::eixir2()
{
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    control<QAction>(f2, "menu2es512")->trigger();
    QTest::mouseClick(control<Boto3D>(f2, "Eixir2"), Qt::LeftButton);
    QVERIFY(!f2.isVisible());
    QWidget& principal = banc.app->finestraPrincipal();
    QVERIFY(principal.isVisible());
    QVERIFY(principal.windowState() & Qt::WindowMaximized);
    // Hidden, not rebuilt: shown again it keeps what it had.
    f2.show();
    QCOMPARE(&banc.app->form2(), &f2);
    QCOMPARE(control<Etiqueta>(f2, "escalageneral")->caption(), QStringLiteral("512"));
}

void TstForm2Ordres::quadreTancar()
{
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    QWidget& principal = banc.app->finestraPrincipal();
    principal.hide();
    control<QAction>(f2, "menu2es512")->trigger();
    // The window's close box: back to the main window, nothing asked, the viewer kept as it was.
    QVERIFY(!f2.close());
    QVERIFY(!f2.isVisible());
    QVERIFY(principal.isVisible());
    QVERIFY(banc.missatges.preguntes.empty());
    QCOMPARE(banc.missatges.acabat, 0);
    f2.show();
    QCOMPARE(&banc.app->form2(), &f2);
    QCOMPARE(control<Etiqueta>(f2, "escalageneral")->caption(), QStringLiteral("512"));
}

void TstForm2Ordres::eixir_data()
{
    QTest::addColumn<bool>("resposta");
    QTest::newRow("No") << false;
    QTest::newRow("Sí") << true;
}

void TstForm2Ordres::eixir()
{
    QFETCH(bool, resposta);
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    banc.omple(1, [](int) { return 300; });
    f2.Command3D1_Click();
    const QImage abans = banc.retinguda();
    banc.missatges.resposta = resposta;

    control<QAction>(f2, "menu2eixir")->trigger();

    QCOMPARE(banc.missatges.preguntes, std::vector<std::string>{textos::estasSegur});
    QCOMPARE(banc.missatges.acabat, resposta ? 1 : 0);
    if (!resposta) {
        QVERIFY(f2.isVisible());
        QCOMPARE(banc.retinguda(), abans);
        QCOMPARE(banc.m->escalaVertical, 1000);
    }
}

void TstForm2Ordres::portapapers()
{
    BancVisorObert banc;
    Form2& f2 = *banc.f2;
    banc.omple(1, [](int) { return 300; });
    f2.Command3D1_Click();
    const QImage abans = banc.retinguda().convertToFormat(QImage::Format_RGB32);
    // A background curve lives only on the screen.
    control<AreaDibuix>(f2, "PictureGeneral")->posaModeRetingut(false);
    for (double x = 1000; x < 8000; x += 10)
        control<AreaDibuix>(f2, "PictureGeneral")->punt(x, 1500, kGrisClar);
    control<AreaDibuix>(f2, "PictureGeneral")->posaModeRetingut(true);
    const QColor gris = colorDe(kGrisClar);
    QVERIFY(comptaColor(control<AreaDibuix>(f2, "PictureGeneral")->imatgeComposta(), gris) >
            comptaColor(abans, gris) + 100);
    QGuiApplication::clipboard()->clear();

    QTest::mouseClick(control<Boto3D>(f2, "Command3"), Qt::LeftButton);

    const QImage copiada = QGuiApplication::clipboard()->image();
    QVERIFY(!copiada.isNull());
    // Axes and spectra, without the curve.
    QCOMPARE(copiada.convertToFormat(QImage::Format_RGB32), abans);
    QVERIFY(comptaColor(copiada, kBlau) > 0);
}

void TstForm2Ordres::calculadoraAbsent()
{
    for (const char* nom : {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"})
        if (!QStandardPaths::findExecutable(QLatin1String(nom)).isEmpty())
            QSKIP("a calculator is installed here; the test does not start programs");
    BancVisorObert banc;
    QTest::mouseClick(control<Boto3D>(*banc.f2, "calc"), Qt::LeftButton);
    QCOMPARE(banc.missatges.mostrats, std::vector<std::string>{textos::senseCalculadora});
    QVERIFY(banc.f2->isVisible());
}

QTEST_MAIN(TstForm2Ordres)
#include "tst_form2_ordres.moc"
