// The viewer's region pick, background points, result panel and Gaussian command, driven through the
// plot's own mouse signals on the real window built by the application object.

#include "BancVisor.h"

#include "Form1.h"
#include "Lectors.h"
#include "Textos.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPointF>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {

const QColor kGris(0xC0, 0xC0, 0xC0);

// The viewer as the main window leaves it after start-up and opening it, one spectrum slot filled
// per call to omple.
struct Visor : BancVisorRedibuixat {
    // The pointer on a channel at a count level, in mouse mode.
    void clicaPunt(double canal, double nivell) { clica(xCanal(canal), yComptes(nivell)); }
    // Regions are picked at the level of 500 counts, whatever the height of the plot.
    void clicaCanal(double canal) { clicaPunt(canal, 500); }

    void tria(const char* item) { f2->findChild<QAction*>(QLatin1String(item))->trigger(); }

    QStringList resultats() const
    {
        return {control<Etiqueta>(*f2, "ABruta")->caption(), control<Etiqueta>(*f2, "ANeta")->caption(),
                control<Etiqueta>(*f2, "Centroide")->caption(), control<Etiqueta>(*f2, "FWHM")->caption()};
    }
    QStringList mostrats() const
    {
        QStringList l;
        for (const std::string& s : missatges.mostrats)
            l << QString::fromStdString(s);
        return l;
    }
    double fons(double x) const { return m->fonsA * x * x * x + m->fonsB * x * x + m->fonsC * x + m->fonsD; }

    QImage capa() const { return control<AreaDibuix>(*f2, "PictureGeneral")->capaPantalla(); }
    int pixel(const QImage& img, double twips) const
    {
        return int(std::floor(EscalaTwips::pantalla().toPixelF(twips) * img.devicePixelRatio()));
    }
};

// The image's columns x0 to x1 (to its right edge when x1 is left out), none when x1 < x0.
QRect columnes(const QImage& img, int x0, int x1 = -1)
{
    if (x1 == -1)
        x1 = img.width() - 1;
    return QRect(x0, 0, std::max(0, x1 - x0 + 1), img.height());
}

// A flat or sloped straight background with extra counts on some channels.
std::function<int32_t(int)> espectre(int fons0, int pendent, const QList<QPoint>& pic)
{
    return [=](int j) {
        int32_t n = fons0 + pendent * j;
        for (const QPoint& p : pic)
            if (p.x() == j)
                n += p.y();
        return n;
    };
}

QList<QPoint> triangle(int centre, int semiample, int alcada)
{
    QList<QPoint> pic;
    for (int d = -semiample + 1; d < semiample; ++d)
        pic << QPoint(centre + d, alcada * (semiample - std::abs(d)));
    return pic;
}

// A Gaussian of the given area and width, rounded to whole counts.
QList<QPoint> gaussiana(int centre, double sigma, double area)
{
    QList<QPoint> pic;
    for (int d = -int(6 * sigma); d <= int(6 * sigma); ++d)
        pic << QPoint(centre + d, int(std::lround(area / (sigma * std::sqrt(2 * M_PI)) *
                                                  std::exp(-0.5 * d * d / (sigma * sigma)))));
    return pic;
}

// After an evaluation, ended or refused: the pick idle, the buttons back.
void comprovaEnRepos(Visor& v)
{
    QCOMPARE(v.f2->seleccio().modeRegio, 0);
    QCOMPARE(v.f2->seleccio().numClic, 1);
    QVERIFY(v.ordres(true));
    QCOMPARE(v.plot()->punter(), Punter::Creu);
    QVERIFY(v.plot()->modeRetingut());
}

} // namespace

class TstForm2Regio : public QObject {
    Q_OBJECT
private slots:
    void regio_data();
    void regio();
    void mateixCanal();
    void minimsQuadratsRefusatConservaResultats();
    void regioAbansQueZoom();
    void puntsFons_data();
    void puntsFons();
    void parabolaSenseAjust();
    void metodePendentAmbRoi();
    void canviDeMetodeComencaDeNou();
    void dosEspectres();
    void gaussianaSenseRegio();
    void gaussianaDespresRegio();
    void gaussianaEscalaPetita();
    void mostraReal_data();
    void mostraReal();
};

void TstForm2Regio::regio_data()
{
    QTest::addColumn<int>("fons0");
    QTest::addColumn<int>("pendent");
    QTest::addColumn<QList<QPoint>>("pic");
    QTest::addColumn<bool>("minimsQuadrats"); // else no method pending and every coefficient 0
    QTest::addColumn<int>("primer");
    QTest::addColumn<int>("darrer");
    QTest::addColumn<QStringList>("esperat"); // ABruta, ANeta, Centroide, FWHM
    QTest::addColumn<QStringList>("missatges");

    // 21 channels of 10 plus a triangle of 1250 counts around 110: variance 4.
    QTest::newRow("triangle sobre fons pla") << 10 << 0 << triangle(110, 5, 50) << true << 100 << 120
                                             << QStringList{"1460", "1250", "110.", "4.7"} << QStringList{};
    // 41 channels of 100 + j sum to 28700; the peak adds 220 with its centroid off the channel.
    QTest::newRow("pic asimetric sobre fons inclinat")
        << 100 << 1 << QList<QPoint>{{598, 20}, {599, 60}, {600, 100}, {601, 40}} << true << 580 << 620
        << QStringList{"28920", "220", "599.7273", "2.0267"} << QStringList{};
    QTest::newRow("sense pic") << 25 << 0 << QList<QPoint>{} << true << 300 << 330 << QStringList{"775", "0", ".", "."}
                               << QStringList{textos::errorFons};
    QTest::newRow("de dreta a esquerra") << 10 << 0 << triangle(110, 5, 50) << true << 120 << 100
                                         << QStringList{"0", "0", ".", "."} << QStringList{textos::errorFons};
    QTest::newRow("centroide zero") << 0 << 0 << QList<QPoint>{{0, 7}} << false << 0 << 10
                                    << QStringList{"7", "7", ".", "."} << QStringList{textos::errorFons};
}

void TstForm2Regio::regio()
{
    QFETCH(int, fons0);
    QFETCH(int, pendent);
    QFETCH(QList<QPoint>, pic);
    QFETCH(bool, minimsQuadrats);
    QFETCH(int, primer);
    QFETCH(int, darrer);
    QFETCH(QStringList, esperat);
    QFETCH(QStringList, missatges);

    Visor v;
    v.omple(1, espectre(fons0, pendent, pic));
    if (!minimsQuadrats) {
        v.f2->triaMetodeFons(MetodeFons::Cap);
        v.m->fonsA = v.m->fonsB = v.m->fonsC = v.m->fonsD = 0;
    }
    QCOMPARE(comptaOpacs(v.capa(), kGris), 0);
    const QImage retingudaAbans = v.retinguda().copy();

    control<Boto3D>(*v.f2, "ROI")->click();
    QVERIFY(v.ordres(false));
    QCOMPARE(v.plot()->punter(), Punter::FletxaAmunt);
    v.clicaCanal(primer);
    QCOMPARE(v.m->roiInici, primer);
    QCOMPARE(v.f2->seleccio().numClic, 2);
    v.clicaCanal(darrer);

    QCOMPARE(v.resultats(), esperat);
    QCOMPARE(v.mostrats(), missatges);
    QCOMPARE(v.m->roiFinal, darrer);
    QCOMPARE(v.m->espectreSeleccionat, 1);
    // Work values are 0 between evaluations; the pick is idle and the buttons are back.
    comprovaEnRepos(v);
    if (QTest::currentTestFailed())
        return;

    if (minimsQuadrats) {
        QCOMPARE(v.m->fonsA, 0.0);
        QCOMPARE(v.m->fonsB, 0.0);
        if (primer < darrer) {
            QVERIFY(std::abs(v.m->fonsC - pendent) < 1e-9);
            QVERIFY(std::abs(v.m->fonsD - fons0) < 1e-6);
        }
        // The fitted line is on the screen only, over both windows and the region.
        const QImage capa = v.capa();
        const int x0 = v.pixel(capa, v.xCanal(std::min(primer, darrer) - 75));
        const int x1 = v.pixel(capa, v.xCanal(std::max(primer, darrer) + 75));
        QVERIFY(comptaOpacs(capa, kGris, columnes(capa, x0, x1)) > 0);
        QCOMPARE(comptaOpacs(capa, kGris, columnes(capa, 0, x0 - 2)), 0);
        QCOMPARE(comptaOpacs(capa, kGris, columnes(capa, x1 + 2)), 0);
    } else {
        QCOMPARE(comptaOpacs(v.capa(), kGris), 0);
    }
    QCOMPARE(v.retinguda(), retingudaAbans);
}

void TstForm2Regio::mateixCanal()
{
    Visor v;
    v.omple(1, espectre(10, 0, triangle(110, 5, 50)));
    // A background method is pending: the refused second pick must leave the click before it.
    v.tria("menu2roigrado2");
    control<Boto3D>(*v.f2, "ROI")->click();
    v.clicaCanal(100);
    QCOMPARE(v.f2->seleccio().nombrePuntsFons, 1);
    v.clicaCanal(100);

    QCOMPARE(v.mostrats(), QStringList{textos::operacioNoRealitzable});
    QCOMPARE(v.f2->seleccio().nombrePuntsFons, 1);
    QCOMPARE(v.f2->seleccio().modeRegio, 0);
    QCOMPARE(v.f2->seleccio().numClic, 2);
    QVERIFY(v.ordres(false));
    QCOMPARE(v.plot()->punter(), Punter::FletxaAmunt);
    QCOMPARE(v.resultats(), (QStringList{"", " ", "  ", ""}));
    QCOMPARE(comptaOpacs(v.capa(), kGris), 0);

    // Only the right button brings the buttons back; then ROI works again.
    v.clicDret();
    QVERIFY(v.ordres(true));
    QCOMPARE(v.plot()->punter(), Punter::Creu);
    v.tria("menu2grado1");
    v.missatges.buida();
    control<Boto3D>(*v.f2, "ROI")->click();
    QCOMPARE(v.f2->seleccio().modeRegio, 1);
    v.clicaCanal(100);
    v.clicaCanal(120);
    QCOMPARE(v.resultats(), (QStringList{"1460", "1250", "110.", "4.7"}));
    QVERIFY(v.mostrats().isEmpty());
    QVERIFY(v.ordres(true));
}

// A 1024-point spectrum loaded, then a region beyond its points: no line can be formed from the
// windows there. The refusal's message, and nothing is computed on the previous region's line: the
// four labels keep the last results, the work values are 0, the pick is idle, the buttons back.
void TstForm2Regio::minimsQuadratsRefusatConservaResultats()
{
    QFile csv(QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/nai_digibase.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly | QIODevice::Text));
    QByteArray cal = "NaI DigiBase\r\n\r\n\r\n\r\n\r\n";
    int punts = 0;
    csv.readLine();
    while (!csv.atEnd()) {
        const QList<QByteArray> camps = csv.readLine().trimmed().split(',');
        if (camps.size() >= 2) {
            cal += camps[0] + ", " + camps[1] + ", 0\r\n";
            ++punts;
        }
    }
    QCOMPARE(punts, 1024);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile f(dir.filePath(QStringLiteral("nai.cal")));
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(cal) == cal.size());
    f.close();

    Visor v;
    QVERIFY(llegeixFitxerText(f.fileName().toStdString(), 1, *v.m, [](int) {}).correcta());
    v.m->nombreEspectres = 2;
    elementDe<Casella3D>(*v.f2, "fitxer", 1)->setChecked(true);
    v.tria("menu2total");

    control<Boto3D>(*v.f2, "ROI")->click();
    v.clicaCanal(200);
    v.clicaCanal(260);
    const QStringList primers = v.resultats();
    QVERIFY(!primers[0].trimmed().isEmpty() && primers[0] != QLatin1String("0"));
    v.missatges.buida();

    control<Boto3D>(*v.f2, "ROI")->click();
    v.clicaCanal(1500);
    v.clicaCanal(1520);
    QCOMPARE(v.m->roiInici, 1500);
    QCOMPARE(v.m->roiFinal, 1520);
    QCOMPARE(v.mostrats(), QStringList{textos::operacioNoRealitzable});
    QCOMPARE(v.resultats(), primers);
    comprovaEnRepos(v);
    if (QTest::currentTestFailed())
        return;

    // The Gaussian command keeps the region whose results are shown.
    QVERIFY(v.m->regioAvaluada.avaluada);
    QCOMPARE(v.m->regioAvaluada.roiInici, 200);
    QCOMPARE(v.m->regioAvaluada.roiFinal, 260);
}

void TstForm2Regio::regioAbansQueZoom()
{
    // A zoom left armed by a right click, then ROI: the region takes the next two clicks, the zoom the
    // two after them.
    Visor v;
    v.omple(1, espectre(10, 0, triangle(110, 5, 50)));
    control<Boto3D>(*v.f2, "Zoom2")->click();
    v.clicDret();
    control<Boto3D>(*v.f2, "ROI")->click();
    QCOMPARE(v.f2->seleccio().modeZoom, 1);
    v.clicaCanal(100);
    v.clicaCanal(120);
    QCOMPARE(v.resultats(), (QStringList{"1460", "1250", "110.", "4.7"}));
    QCOMPARE(v.m->canalsVisibles, 2050);
    QCOMPARE(v.f2->seleccio().numClic, 1);
    QCOMPARE(v.f2->seleccio().modeZoom, 1);
    v.clicaCanal(300);
    v.clicaCanal(700);
    QCOMPARE(v.m->canalInicial, 300);
    QCOMPARE(v.m->canalFinal, 700);
    QCOMPARE(v.f2->seleccio().modeZoom, 0);
    QCOMPARE(v.m->roiInici, 100);
    QCOMPARE(v.m->roiFinal, 120);
}

void TstForm2Regio::puntsFons_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("metode");
    QTest::addColumn<QList<QPointF>>("punts"); // channel, count level
    QTest::addColumn<int>("grau");

    QTest::newRow("recta") << "menu2recta" << 4 << QList<QPointF>{{300, 120}, {700, 40}} << 1;
    QTest::newRow("parabola") << "menu2roigrado2" << 2 << QList<QPointF>{{100, 40}, {150, 55}, {200, 40}} << 2;
    QTest::newRow("cubica") << "menu2roigrado3" << 3 << QList<QPointF>{{100, 50}, {130, 80}, {170, 60}, {200, 90}} << 3;
    QTest::newRow("parabola de dreta a esquerra")
        << "menu2roigrado2" << 2 << QList<QPointF>{{400, 30}, {350, 70}, {250, 20}} << 2;
    QTest::newRow("cubica amb fraccions")
        << "menu2roigrado3" << 3 << QList<QPointF>{{1000.5, 12.25}, {1010, 30}, {1031.25, 18.5}, {1040, 60.75}} << 3;
}

void TstForm2Regio::puntsFons()
{
    QFETCH(QString, item);
    QFETCH(int, metode);
    QFETCH(QList<QPointF>, punts);
    QFETCH(int, grau);

    Visor v;
    v.omple(2, [](int) { return 5; });
    v.tria(qPrintable(item));
    QCOMPARE(int(v.f2->seleccio().metodeFons), metode);
    v.m->fonsA = v.m->fonsB = v.m->fonsC = v.m->fonsD = 7;
    // The fit switches the buttons on at its end.
    control<Boto3D>(*v.f2, "ROI")->setEnabled(false);
    const QImage retingudaAbans = v.retinguda().copy();

    const int n = int(punts.size());
    for (int k = 0; k < n; ++k) {
        v.clicaPunt(punts[k].x(), punts[k].y());
        QCOMPARE(v.m->puntsFonsX[std::size_t(k + 1)], punts[k].x());
        QCOMPARE(v.m->puntsFonsY[std::size_t(k + 1)], punts[k].y());
        if (k < n - 1) {
            QCOMPARE(v.f2->seleccio().nombrePuntsFons, k + 1);
            QCOMPARE(int(v.f2->seleccio().metodeFons), metode);
            QCOMPARE(v.m->fonsD, 7.0);
        }
    }

    QCOMPARE(v.f2->seleccio().nombrePuntsFons, 0);
    QCOMPARE(int(v.f2->seleccio().metodeFons), 0);
    QCOMPARE(v.m->espectreSeleccionat, 2);
    QVERIFY(v.ordres(true));
    QVERIFY(v.mostrats().isEmpty());
    for (const QPointF& p : punts)
        QVERIFY2(std::abs(v.fons(p.x()) - p.y()) < 1e-6, qPrintable(QString::number(v.fons(p.x()))));
    if (grau < 3)
        QCOMPARE(v.m->fonsA, 0.0);
    if (grau < 2)
        QCOMPARE(v.m->fonsB, 0.0);

    // The curve runs from the first picked channel up to the last one, on the screen only.
    const QImage capa = v.capa();
    const double primer = punts.first().x(), darrer = punts.last().x();
    if (primer < darrer) {
        const int x0 = v.pixel(capa, v.xCanal(std::nearbyint(primer)));
        const int x1 = v.pixel(capa, v.xCanal(std::nearbyint(darrer)));
        QVERIFY(comptaOpacs(capa, kGris, columnes(capa, x0, x1)) > 0);
        QCOMPARE(comptaOpacs(capa, kGris, columnes(capa, 0, x0 - 2)) + comptaOpacs(capa, kGris, columnes(capa, x1 + 2)),
                 0);
    } else {
        QCOMPARE(comptaOpacs(capa, kGris), 0);
    }
    QCOMPARE(v.retinguda(), retingudaAbans);
    QVERIFY(v.plot()->modeRetingut());
}

void TstForm2Regio::parabolaSenseAjust()
{
    // Background 50 + (j - 150)^2, whole at every channel, under a triangle of 1250 counts at 150.
    Visor v;
    QList<QPoint> pic = triangle(150, 5, 50);
    v.omple(1, [&](int j) {
        int32_t n = 50 + (j - 150) * (j - 150);
        for (const QPoint& p : pic)
            if (p.x() == j)
                n += p.y();
        return n;
    });
    v.tria("menu2roigrado2");
    v.clicaPunt(140, 150);
    v.clicaPunt(150, 50);
    v.clicaPunt(160, 150);
    QCOMPARE(int(v.f2->seleccio().metodeFons), 0);
    QVERIFY(std::abs(v.m->fonsB - 1) < 1e-9);
    const double a = v.m->fonsA, b = v.m->fonsB, c = v.m->fonsC, d = v.m->fonsD;
    const QImage capaAbans = v.capa().copy();
    QVERIFY(comptaOpacs(capaAbans, kGris) > 0);

    control<Boto3D>(*v.f2, "ROI")->click();
    v.clicaCanal(145);
    v.clicaCanal(155);

    // Sum over 145..155 of the background: 11 * 50 + 2 * (1 + 4 + 9 + 16 + 25).
    QCOMPARE(v.resultats(), (QStringList{QString::number(550 + 110 + 1250), "1250", "150.", "4.7"}));
    QVERIFY(v.mostrats().isEmpty());
    // No fit ran: the parabola stays and nothing new is drawn.
    QCOMPARE(v.m->fonsA, a);
    QCOMPARE(v.m->fonsB, b);
    QCOMPARE(v.m->fonsC, c);
    QCOMPARE(v.m->fonsD, d);
    QCOMPARE(v.capa(), capaAbans);
    QCOMPARE(int(v.f2->seleccio().metodeFons), 0);
}

void TstForm2Regio::metodePendentAmbRoi()
{
    Visor v;
    v.omple(1, espectre(10, 0, triangle(110, 5, 50)));
    v.tria("menu2roigrado2");
    v.m->fonsA = v.m->fonsB = v.m->fonsC = 0;
    v.m->fonsD = 10;
    control<Boto3D>(*v.f2, "ROI")->click();
    v.clicaPunt(100, 10);
    v.clicaPunt(120, 10);

    // The two clicks picked the region, with the polynomial in force, and two background points.
    QCOMPARE(v.resultats(), (QStringList{"1460", "1250", "110.", "4.7"}));
    QCOMPARE(v.f2->seleccio().nombrePuntsFons, 2);
    QCOMPARE(int(v.f2->seleccio().metodeFons), 2);
    QCOMPARE(v.m->puntsFonsX[1], 100.0);
    QCOMPARE(v.m->puntsFonsX[2], 120.0);
    QCOMPARE(comptaOpacs(v.capa(), kGris), 0);

    // The third click completes the parabola: through (100, 10), (120, 10) and (110, 30).
    v.clicaPunt(110, 30);
    QCOMPARE(int(v.f2->seleccio().metodeFons), 0);
    QVERIFY(std::abs(v.fons(110) - 30) < 1e-9);
    QVERIFY(std::abs(v.fons(100) - 10) < 1e-9);
    QVERIFY(comptaOpacs(v.capa(), kGris) > 0);
}

void TstForm2Regio::canviDeMetodeComencaDeNou()
{
    Visor v;
    v.omple(1, [](int) { return 3; });
    v.tria("menu2roigrado3");
    v.clicaPunt(100, 20);
    v.clicaPunt(200, 40);
    QCOMPARE(v.f2->seleccio().nombrePuntsFons, 2);

    // A new choice drops the points picked for the abandoned one.
    v.tria("menu2recta");
    QCOMPARE(v.f2->seleccio().nombrePuntsFons, 0);
    QCOMPARE(int(v.f2->seleccio().metodeFons), 4);
    v.clicaPunt(500, 60);
    QCOMPARE(v.f2->seleccio().nombrePuntsFons, 1);
    QCOMPARE(int(v.f2->seleccio().metodeFons), 4);
    v.clicaPunt(900, 100);
    QCOMPARE(int(v.f2->seleccio().metodeFons), 0);
    QVERIFY(std::abs(v.m->fonsC - 0.1) < 1e-12);
    QVERIFY(std::abs(v.m->fonsD - 10) < 1e-9);

    // However the menu is used, the count never passes the last point entry.
    const char* items[] = {"menu2roigrado3", "menu2roigrado2", "menu2recta", "menu2roigrado3"};
    for (const char* item : items) {
        v.tria(item);
        for (int k = 0; k < 3; ++k) {
            v.clicaPunt(300 + 10 * k, 10 + k);
            QVERIFY(v.f2->seleccio().nombrePuntsFons >= 0 && v.f2->seleccio().nombrePuntsFons <= 4);
        }
    }
}

void TstForm2Regio::dosEspectres()
{
    // The warning once, and the lower ticked slot evaluated.
    Visor v;
    v.omple(3, [](int) { return 1; });
    v.omple(5, espectre(10, 0, triangle(110, 5, 50)));
    control<Boto3D>(*v.f2, "ROI")->click();
    v.clicaCanal(100);
    v.clicaCanal(120);
    QCOMPARE(v.mostrats(), (QStringList{textos::nomesUnEspectre, textos::errorFons}));
    QCOMPARE(v.m->espectreSeleccionat, 3);
    QCOMPARE(v.resultats(), (QStringList{"21", "0", ".", "."}));
}

void TstForm2Regio::gaussianaSenseRegio()
{
    Visor v;
    v.omple(1, espectre(20, 0, gaussiana(500, 3, 5000)));
    v.m->roiInici = 480;
    v.m->roiFinal = 520;
    v.tria("menu2ajustarg");
    QVERIFY(v.mostrats().isEmpty());
    QCOMPARE(comptaOpacs(v.capa(), kGris), 0);
    QCOMPARE(v.m->roiInici, 480);
    QVERIFY(!v.m->regioAvaluada.avaluada);
}

void TstForm2Regio::gaussianaDespresRegio()
{
    const QList<QPoint> pic = gaussiana(500, 3, 5000);
    Visor v;
    v.omple(1, espectre(20, 0, pic));
    control<Boto3D>(*v.f2, "ROI")->click();
    v.clicaCanal(485);
    v.clicaCanal(515);
    QVERIFY(v.mostrats().isEmpty());
    QCOMPARE(control<Etiqueta>(*v.f2, "Centroide")->caption(), "500.");

    // A later straight-line fit at 300 counts is the polynomial in force, and a new region is half picked.
    v.tria("menu2recta");
    v.clicaPunt(200, 300);
    v.clicaPunt(800, 300);
    QVERIFY(std::abs(v.m->fonsD - 300) < 1e-9);
    v.f2->redibuixaVisor();
    control<Boto3D>(*v.f2, "ROI")->click();
    v.clicaCanal(700);
    QCOMPARE(comptaOpacs(v.capa(), kGris), 0);
    const QImage retingudaAbans = v.retinguda().copy();

    v.tria("menu2ajustarg");
    QVERIFY(v.mostrats().isEmpty());
    // The bell stands on the kept background of 20 over 485..515 and tops at the mean of the five
    // channels around the centroid.
    const QImage capa = v.capa();
    const QRect caixa = caixaColor(capa, kGris);
    QVERIFY(!caixa.isNull());
    QVERIFY(std::abs(caixa.left() - v.pixel(capa, v.xCanal(485))) <= 2);
    QVERIFY(std::abs(caixa.right() - v.pixel(capa, v.xCanal(515))) <= 2);
    double mitjana = 0;
    for (int j = 498; j <= 502; ++j)
        mitjana += v.m->comptes(j, 1) / 5.0;
    QVERIFY(std::abs(caixa.top() - v.pixel(capa, v.yComptes(mitjana))) <= 2);
    QVERIFY(std::abs(caixa.bottom() - v.pixel(capa, v.yComptes(20))) <= 2);
    QCOMPARE(v.retinguda(), retingudaAbans);

    // What is in force is left as it was.
    QVERIFY(std::abs(v.m->fonsD - 300) < 1e-9);
    QCOMPARE(v.m->fonsC, 0.0);
    QCOMPARE(v.m->roiInici, 700);
    QVERIFY(v.plot()->modeRetingut());

    // The half-picked region completes from its own first channel.
    v.tria("menu2grado1");
    v.clicaCanal(720);
    QCOMPARE(control<Etiqueta>(*v.f2, "ABruta")->caption(), QString::number(21 * 20));
}

void TstForm2Regio::gaussianaEscalaPetita()
{
    Visor v;
    v.omple(1, espectre(20, 0, gaussiana(500, 3, 5000)));
    control<Boto3D>(*v.f2, "ROI")->click();
    v.clicaCanal(485);
    v.clicaCanal(515);
    v.tria("menu2es100");
    QCOMPARE(comptaOpacs(v.capa(), kGris), 0);
    v.tria("menu2ajustarg");
    QCOMPARE(v.mostrats(), QStringList{textos::reduixEscala});
    QCOMPARE(comptaOpacs(v.capa(), kGris), 0);
}

void TstForm2Regio::mostraReal_data()
{
    QTest::addColumn<QString>("fitxer");
    QTest::addColumn<int>("opcio"); // OptionEx: 0 text, 1 binary
    QTest::newRow("text") << "mostra1.cal" << 0;
    QTest::newRow("binari") << "mostra1.bin" << 1;
}

void TstForm2Regio::mostraReal()
{
    QFETCH(QString, fitxer);
    QFETCH(int, opcio);
    const QString cami = QDir(QStringLiteral(ZENTAVO_SAMPLES_DIR)).filePath(fitxer);
    QVERIFY2(QFileInfo::exists(cami), qPrintable(cami));

    // Loaded and opened as the user does it in the main window.
    Visor v;
    Form1& f1 = v.app->finestraPrincipal();
    control<QuadreText>(f1, "FitxObrir")->setText(cami);
    elementDe<Opcio3D>(f1, "OptionEx", opcio)->setChecked(true);
    elementDe<BotoPush>(f1, "Command1Abrir", 0)->click();
    QVERIFY(v.mostrats().isEmpty());
    QCOMPARE(v.m->nombreEspectres, 1);
    control<Boto3D>(f1, "Command3DZoom")->click();
    v.tria("menu2octau4");
    v.tria("menu2es8K");

    // The peak made at channel 883 with sigma 5.5 and 40000 counts, over about +-4 sigma.
    const int primer = 860, darrer = 906;
    int64_t bruta = 0;
    for (int j = primer; j <= darrer; ++j)
        bruta += v.m->comptes(j, 0);

    control<Boto3D>(*v.f2, "ROI")->click();
    v.clicaCanal(primer);
    v.clicaCanal(darrer);
    const QStringList ambRatoli = v.resultats();
    QVERIFY(v.mostrats().isEmpty());
    QCOMPARE(ambRatoli[0], QString::number(bruta));
    const double neta = ambRatoli[1].toDouble();
    QVERIFY2(neta > 38000 && neta < 42000, qPrintable(ambRatoli[1]));
    QVERIFY(neta < bruta);
    QVERIFY2(std::abs(ambRatoli[2].toDouble() - 883) < 0.5, qPrintable(ambRatoli[2]));
    QVERIFY2(std::abs(ambRatoli[3].toDouble() - 2.35 * 5.5) < 1.0, qPrintable(ambRatoli[3]));

    // The same region picked with the cursor: parked on 768 by the mouse button, then steps of 46 reach
    // 860 and 906.
    control<Etiqueta>(*v.f2, "ANeta")->posaCaption(QString());
    QTest::mouseClick(control<BotoDosEstats>(*v.f2, "PushMouse"), Qt::LeftButton);
    QCOMPARE(v.f2->cursor().canal, 768);
    QTest::mouseClick(control<BotoDosEstats>(*v.f2, "PushCursor"), Qt::LeftButton);
    QVERIFY(!control<BotoDosEstats>(*v.f2, "PushMouse")->valor());
    QVERIFY(control<Marc3D>(*v.f2, "Framecursor")->isEnabled());
    for (int k = 0; k < 46; ++k)
        emit control<BotoGir>(*v.f2, "Spin1")->amunt();
    QCOMPARE(v.f2->cursor().pas, 46);
    control<Boto3D>(*v.f2, "ROI")->click();
    QTest::keyClick(v.plot(), '6');
    QTest::keyClick(v.plot(), '6');
    QCOMPARE(control<Etiqueta>(*v.f2, "LabelXmouse")->caption(), QString::number(primer));
    // The pointer stands anywhere: in cursor mode only the marker counts.
    v.clica(2000, 2000);
    QTest::keyClick(v.plot(), '6');
    QCOMPARE(control<Etiqueta>(*v.f2, "LabelXmouse")->caption(), QString::number(darrer));
    v.clica(7000, 1000);
    QCOMPARE(v.resultats(), ambRatoli);
    QVERIFY(v.mostrats().isEmpty());
}

QTEST_MAIN(TstForm2Regio)
#include "tst_form2_regio.moc"
