// The viewer window as it is created: controls, captions, looks, menus and the start state.

#include "BancVisor.h"

#include "Controls.h"
#include "Imatges.h"
#include "TextControl.h"

#include <QAction>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

namespace {

struct Rect {
    double l, t, w, h;
};

// The caption a control shows, whatever its kind.
QString nomPare(QWidget* w, Form2& f2)
{
    QWidget* p = w->parentWidget();
    return p == f2.client() ? QString() : p->objectName();
}

} // namespace

class TstForm2Finestra : public QObject {
    Q_OBJECT
private slots:
    void controls_data();
    void controls();
    void finestra();
    void midaRestaurada();
    void lletres();
    void mostres_data();
    void mostres();
    void colorsEtiquetes_data();
    void colorsEtiquetes();
    void goma();
    void imatges_data();
    void imatges();
    void accessibilitat_data();
    void accessibilitat();
    void label4MaiVisible();
    void fonsMarbre();
    void menus_data();
    void menus();
    void estatInicial();
    void creacioSenseMidaEncara();
    void ordresDelMotor_data();
    void ordresDelMotor();
    void estatPerAlMotor();
};

void TstForm2Finestra::controls_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("pare");
    QTest::addColumn<double>("l");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<QString>("text");
    const QString cap = QStringLiteral("<sense text>");

    auto fila = [](const QString& nom, const QString& pare, Rect r, const QString& text) {
        QTest::newRow(qPrintable(nom)) << nom << pare << r.l << r.t << r.w << r.h << text;
    };
    fila("wt(1)", "", {120, 120, 2535, 855}, "");
    fila("Unit", "wt(1)", {1680, 480, 615, 255}, "");
    fila("Label5", "wt(1)", {1680, 120, 615, 255}, "Canals");
    fila("Energia", "wt(1)", {600, 480, 975, 255}, " ");
    fila("LabelXmouse", "wt(1)", {600, 120, 975, 255}, " ");
    fila("Label1(1)", "wt(1)", {240, 240, 255, 255}, "X:");
    fila("Panel3D5", "", {9840, 1200, 1935, 6255}, "");
    for (int i = 0; i < 8; ++i)
        fila(QStringLiteral("fitxer(%1)").arg(i), "Panel3D5", {240, 3480.0 + 240 * i, 1575, 255}, "");
    fila("Command3D1", "Panel3D5", {360, 5520, 1215, 495}, "  OK  ");
    fila("Frame3D4", "Panel3D5", {240, 2400, 1455, 735}, "  ");
    fila("Command1", "Frame3D4", {120, 240, 1215, 375}, "  Identificar");
    fila("Framecursor", "Panel3D5", {240, 960, 1455, 1335}, "Cursor");
    fila("Frame3D6", "Framecursor", {0, 240, 855, 1095}, "Mov.");
    fila("Spin2", "Frame3D6", {120, 360, 615, 495}, cap);
    fila("Frame3D5", "Framecursor", {840, 240, 615, 1095}, "Vel");
    fila("Spin1", "Frame3D5", {120, 480, 375, 495}, cap);
    fila("velcur", "Frame3D5", {120, 240, 375, 255}, " 0");
    fila("Frame3D2", "Panel3D5", {240, 120, 1455, 855}, "Cursor-Mouse");
    fila("PushMouse", "Frame3D2", {840, 360, 375, 375}, "");
    fila("PushCursor", "Frame3D2", {240, 360, 375, 375}, "");
    for (int i = 8; i <= 15; ++i)
        fila(QStringLiteral("fitxergencol(%1)").arg(i), "Panel3D5", {120, 3480.0 + 240 * (i - 8), 75, 195},
             (i == 8 || i == 15) ? " " : "");
    fila("Label6", "Panel3D5", {1080, 3120, 735, 255}, "Mostrar");
    fila("Panel3D1(2)", "", {2880, 120, 1815, 495}, "");
    fila("Label1(0)", "Panel3D1(2)", {240, 120, 255, 255}, "Y:");
    fila("LabelYmouse", "Panel3D1(2)", {480, 120, 1215, 255}, "");
    fila("Panel3D4", "", {240, 1200, 9375, 6255}, "");
    fila("PictureGeneral", "Panel3D4", {120, 120, 9135, 6015}, cap);
    fila("goma", "PictureGeneral", {5520, 720, 495, 495}, cap);
    fila("Panel3DNotas", "PictureGeneral", {4320, 0, 2895, 615}, "");
    fila("TextNota", "Panel3DNotas", {1080, 120, 1575, 315}, "");
    fila("Command3D3", "Panel3DNotas", {600, 120, 375, 375}, "");
    fila("Command3D2", "Panel3DNotas", {120, 120, 375, 375}, " ");
    for (int i = 0; i <= 20; ++i)
        fila(QStringLiteral("Label9(%1)").arg(i), "PictureGeneral", {0, 0, i == 20 ? 1095.0 : 1455.0, 255}, " ");
    fila("etiqueta(21)", "PictureGeneral", {0, 0, 1215, 255}, " ");
    fila("escalageneral", "PictureGeneral", {7920, 480, 495, 255}, " ");
    fila("Label2", "PictureGeneral", {7320, 480, 735, 255}, "Escala:");
    fila("Panel3D2", "", {240, 7650, 11535, 735}, "");
    fila("Panel3D3(3)", "Panel3D2", {8760, 120, 2655, 495}, "");
    fila("FWHM", "Panel3D3(3)", {960, 120, 1575, 255}, "");
    fila("Label1(5)", "Panel3D3(3)", {120, 120, 735, 255}, "FWHM:");
    fila("Panel3D3(2)", "Panel3D2", {5880, 120, 2775, 495}, "");
    fila("Centroide", "Panel3D3(2)", {840, 120, 1815, 255}, "  ");
    fila("Label1(4)", "Panel3D3(2)", {120, 120, 615, 255}, "Centr:");
    fila("Panel3D3(1)", "Panel3D2", {3000, 120, 2775, 495}, "");
    fila("ABruta", "Panel3D3(1)", {1080, 120, 1575, 255}, "");
    fila("Label1(3)", "Panel3D3(1)", {120, 120, 855, 255}, "A. Bruta:");
    fila("Panel3D3(0)", "Panel3D2", {120, 120, 2775, 495}, "");
    fila("ANeta", "Panel3D3(0)", {960, 120, 1695, 255}, " ");
    fila("Label1(2)", "Panel3D3(0)", {120, 120, 735, 255}, "A. Neta:");
    fila("Frame3D1", "", {4920, 120, 6855, 855}, "");
    fila("Borrar2", "Frame3D1", {4440, 240, 495, 495}, "");
    fila("Command3", "Frame3D1", {5280, 180, 600, 600}, "");
    fila("ROI", "Frame3D1", {3600, 240, 495, 495}, "ROI");
    fila("raya2", "Frame3D1", {1080, 240, 495, 495}, "");
    fila("notas2", "Frame3D1", {1920, 240, 495, 495}, "");
    fila("Eixir2", "Frame3D1", {6120, 240, 495, 495}, "");
    fila("calc", "Frame3D1", {2760, 195, 495, 570}, " ");
    fila("Zoom2", "Frame3D1", {240, 240, 495, 495}, " ");
    fila("Label4", "", {5400, 3960, 1215, 495}, "Label4");
}

void TstForm2Finestra::controls()
{
    QFETCH(QString, nom);
    QFETCH(QString, pare);
    QFETCH(double, l);
    QFETCH(double, t);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(QString, text);

    BancVisor banc;
    auto* control = banc.f2->findChild<QWidget*>(nom);
    QVERIFY2(control, qPrintable(nom));
    // One control per name.
    QCOMPARE(banc.f2->findChildren<QWidget*>(nom).size(), 1);
    QCOMPARE(nomPare(control, *banc.f2), pare);
    QCOMPARE(control->geometry(), EscalaTwips::pantalla().toPixel(RectTwips{l, t, w, h}));
    QCOMPARE(textDe(control, QStringLiteral("<sense text>")), text);
}

void TstForm2Finestra::finestra()
{
    BancVisor banc;
    Form2& f2 = *banc.f2;
    QCOMPARE(f2.windowTitle(), QStringLiteral(" Visor  d'Espectres"));
    QVERIFY(!f2.isVisible());
    f2.showMaximized();
    QVERIFY(f2.windowState() & Qt::WindowMaximized);
    // The marker is a line over the plot, not a rectangle of its own.
    QCOMPARE(control<LiniaControl>(f2, "Cursor")->parentWidget(), control<AreaDibuix>(f2, "PictureGeneral"));
    QCOMPARE(control<LiniaControl>(f2, "Cursor")->objectName(), QStringLiteral("Cursor"));
}

void TstForm2Finestra::midaRestaurada()
{
    BancVisor banc;
    Form2& f2 = *banc.f2;
    // The restored rectangle is the client area's on the screen; the menu bar lies above it.
    const QRect restaurat = EscalaTwips::pantalla().toPixel(RectTwips{1980, 1950, 6495, 4890});
    QVERIFY(f2.menuBar()->sizeHint().height() > 0);
    f2.layout()->activate();
    QCOMPARE(f2.client()->mapToGlobal(QPoint(0, 0)), restaurat.topLeft());
    QCOMPARE(f2.client()->size(), restaurat.size());
    QCOMPARE(f2.client()->y(), f2.menuBar()->height());
}

void TstForm2Finestra::lletres()
{
    BancVisor banc;
    Form2& f2 = *banc.f2;
    QCOMPARE(f2.font().pointSizeF(), 13.5);
    QVERIFY(f2.font().bold());
    for (QWidget* w : std::initializer_list<QWidget*>{
             control<Etiqueta>(f2, "Label5"), control<Etiqueta>(f2, "LabelXmouse"), control<Boto3D>(f2, "Command3D1"),
             control<BotoPush>(f2, "Command1"), elementDe<Casella3D>(f2, "fitxer", 3),
             control<Marc3D>(f2, "Framecursor"), control<Boto3D>(f2, "ROI"), control<Etiqueta>(f2, "ANeta"),
             control<Etiqueta>(f2, "escalageneral")}) {
        QCOMPARE(w->font().pointSizeF(), 8.25);
        QVERIFY2(w->font().bold(), qPrintable(w->objectName()));
        QVERIFY2(!w->font().underline(), qPrintable(w->objectName()));
    }
    QCOMPARE(control<Etiqueta>(f2, "Label6")->font().pointSizeF(), 8.25);
    QVERIFY(control<Etiqueta>(f2, "Label6")->font().bold());
    QVERIFY(control<Etiqueta>(f2, "Label6")->font().underline());
    QVERIFY(control<Etiqueta>(f2, "velcur")->alignment() & Qt::AlignHCenter);
}

void TstForm2Finestra::mostres_data()
{
    QTest::addColumn<int>("element");
    QTest::addColumn<QColor>("fons");
    QTest::addColumn<QColor>("text");
    QTest::newRow("8 negre") << 8 << QColor(0, 0, 0) << QColor(255, 255, 255);
    QTest::newRow("9 blau") << 9 << QColor(0, 0, 255) << QColor(255, 255, 255);
    QTest::newRow("10 vermell") << 10 << QColor(255, 0, 0) << QColor(0, 0, 0);
    QTest::newRow("11 verd") << 11 << QColor(0, 255, 0) << QColor(0, 0, 0);
    QTest::newRow("12 cian") << 12 << QColor(0, 192, 192) << QColor(0, 0, 0);
    QTest::newRow("13 magenta") << 13 << QColor(192, 0, 192) << QColor(0, 0, 0);
    QTest::newRow("14 oliva") << 14 << QColor(192, 192, 0) << QColor(255, 255, 255);
    QTest::newRow("15 verd fosc") << 15 << QColor(0, 64, 64) << QColor(0, 0, 0);
}

void TstForm2Finestra::mostres()
{
    QFETCH(int, element);
    QFETCH(QColor, fons);
    QFETCH(QColor, text);
    BancVisor banc;
    Etiqueta* mostra = elementDe<Etiqueta>(*banc.f2, "fitxergencol", element);
    QVERIFY(mostra);
    banc.f2->show();
    const QImage vista = mostra->grab().toImage();
    QCOMPARE(vista.pixelColor(vista.width() / 2, vista.height() / 2).rgb(), fons.rgb());
    QCOMPARE(mostra->palette().color(mostra->foregroundRole()).rgb(), text.rgb());
    // The swatch shows the colour its slot is drawn in.
    QCOMPARE(colorDe(banc.m->colors[element - 8]).rgb(), fons.rgb());
}

void TstForm2Finestra::colorsEtiquetes_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QColor>("fons");
    const QColor gris(192, 192, 192), blanc(255, 255, 255);
    // On the grey panels and frames.
    for (const char* nom :
         {"Unit", "Label5", "Energia", "LabelXmouse", "Label1(1)", "velcur", "Label6", "Label1(0)", "LabelYmouse",
          "FWHM", "Label1(5)", "Centroide", "Label1(4)", "ABruta", "Label1(3)", "ANeta", "Label1(2)"})
        QTest::newRow(nom) << QString::fromLatin1(nom) << gris;
    // Inside the plot, and the one under its frame.
    for (const char* nom :
         {"Label9(0)", "Label9(1)", "Label9(20)", "etiqueta(21)", "escalageneral", "Label2", "Label4"})
        QTest::newRow(nom) << QString::fromLatin1(nom) << blanc;
}

void TstForm2Finestra::colorsEtiquetes()
{
    QFETCH(QString, nom);
    QFETCH(QColor, fons);
    BancVisor banc;
    auto* etiqueta = banc.f2->findChild<Etiqueta*>(nom);
    QVERIFY(etiqueta);
    QVERIFY(etiqueta->autoFillBackground());
    const QPalette& pal = etiqueta->palette();
    QCOMPARE(pal.color(QPalette::Active, etiqueta->backgroundRole()).rgb(), fons.rgb());
    QCOMPARE(pal.color(QPalette::Active, etiqueta->foregroundRole()).rgb(), QColor(0, 0, 0).rgb());
    // What the label paints where it has no text.
    etiqueta->posaCaption(QString());
    const QImage vista = etiqueta->grab().toImage();
    QCOMPARE(vista.pixelColor(vista.width() / 2, vista.height() / 2).rgb(), fons.rgb());
}

void TstForm2Finestra::goma()
{
    BancVisor banc;
    Imatge* goma = control<Imatge>(*banc.f2, "goma");
    QCOMPARE(goma->palette().color(goma->backgroundRole()).rgb(), QColor(0, 0, 0).rgb());
    QVERIFY(goma->autoFillBackground());
    QCOMPARE(goma->pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
             imatge(Dibuix::Goma).toImage().convertToFormat(QImage::Format_ARGB32));
    QVERIFY(!goma->isVisibleTo(banc.f2));
}

void TstForm2Finestra::imatges_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("dibuix");
    QTest::newRow("Zoom2") << "Zoom2" << int(Dibuix::Zoom);
    QTest::newRow("raya2") << "raya2" << int(Dibuix::Regle);
    QTest::newRow("notas2") << "notas2" << int(Dibuix::Notes);
    QTest::newRow("calc") << "calc" << int(Dibuix::Calculadora);
    QTest::newRow("Borrar2") << "Borrar2" << int(Dibuix::Goma);
    QTest::newRow("Command3") << "Command3" << int(Dibuix::Portapapers);
    QTest::newRow("Eixir2") << "Eixir2" << int(Dibuix::Porta);
    QTest::newRow("Command3D3") << "Command3D3" << int(Dibuix::Check);
    QTest::newRow("Command3D2") << "Command3D2" << int(Dibuix::BotoX);
}

void TstForm2Finestra::imatges()
{
    QFETCH(QString, nom);
    QFETCH(int, dibuix);
    BancVisor banc;
    auto* boto = banc.f2->findChild<Boto3D*>(nom);
    QVERIFY(boto);
    const QPixmap esperat = imatge(Dibuix(dibuix));
    QVERIFY(!esperat.isNull());
    QCOMPARE(boto->picture().toImage().convertToFormat(QImage::Format_ARGB32),
             esperat.toImage().convertToFormat(QImage::Format_ARGB32));
}

void TstForm2Finestra::accessibilitat_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("text");
    QTest::newRow("Zoom2") << "Zoom2"
                           << "Zoom";
    QTest::newRow("raya2") << "raya2"
                           << "Línia lliure";
    QTest::newRow("notas2") << "notas2"
                            << "Notes";
    QTest::newRow("calc") << "calc"
                          << "Calculadora";
    QTest::newRow("Borrar2") << "Borrar2"
                             << "Goma";
    QTest::newRow("Command3") << "Command3"
                              << "Copia al porta-retalls";
    QTest::newRow("Eixir2") << "Eixir2"
                            << "Torna a la finestra principal";
    QTest::newRow("Command3D3") << "Command3D3"
                                << "Accepta la nota";
    QTest::newRow("Command3D2") << "Command3D2"
                                << "Esborra la nota";
    QTest::newRow("goma") << "goma"
                          << "Goma";
    QTest::newRow("PushMouse") << "PushMouse"
                               << "Mode ratolí";
    QTest::newRow("PushCursor") << "PushCursor"
                                << "Mode cursor";
}

void TstForm2Finestra::accessibilitat()
{
    QFETCH(QString, nom);
    QFETCH(QString, text);
    BancVisor banc;
    auto* w = banc.f2->findChild<QWidget*>(nom);
    QVERIFY(w);
    QCOMPARE(w->accessibleName(), text);
    QCOMPARE(w->toolTip(), text);
}

void TstForm2Finestra::label4MaiVisible()
{
    BancVisor banc;
    Form2& f2 = *banc.f2;
    QVERIFY(control<Panell3D>(f2, "Panel3D4")->geometry().contains(control<Etiqueta>(f2, "Label4")->geometry()));
    // Later siblings paint over earlier ones: Label4 lies under the plot's frame, which is opaque.
    const QObjectList fills = f2.client()->children();
    QVERIFY(fills.indexOf(control<Etiqueta>(f2, "Label4")) >= 0);
    QVERIFY(fills.indexOf(control<Etiqueta>(f2, "Label4")) < fills.indexOf(control<Panell3D>(f2, "Panel3D4")));
    f2.show();
    const QPoint dins = control<Etiqueta>(f2, "Label4")->geometry().center() - control<Panell3D>(f2, "Panel3D4")->pos();
    QWidget* a = control<Panell3D>(f2, "Panel3D4")->childAt(dins);
    QVERIFY(a == control<AreaDibuix>(f2, "PictureGeneral") ||
            control<AreaDibuix>(f2, "PictureGeneral")->isAncestorOf(a));
    // The eraser and the notes panel lie over the note labels and the marker they share the plot with.
    const QObjectList sobrePlot = control<AreaDibuix>(f2, "PictureGeneral")->children();
    QVERIFY(sobrePlot.indexOf(control<Imatge>(f2, "goma")) > sobrePlot.indexOf(elementDe<Etiqueta>(f2, "Label9", 0)));
    QVERIFY(sobrePlot.indexOf(control<Panell3D>(f2, "Panel3DNotas")) >
            sobrePlot.indexOf(control<LiniaControl>(f2, "Cursor")));
    QVERIFY(sobrePlot.indexOf(control<Panell3D>(f2, "Panel3DNotas")) >
            sobrePlot.indexOf(control<Etiqueta>(f2, "escalageneral")));
    // The full-scale value reads whole where it overlaps the end of "Escala:".
    QVERIFY(control<Etiqueta>(f2, "Label2")->geometry().intersects(control<Etiqueta>(f2, "escalageneral")->geometry()));
    QVERIFY(sobrePlot.indexOf(control<Etiqueta>(f2, "escalageneral")) >
            sobrePlot.indexOf(control<Etiqueta>(f2, "Label2")));
}

void TstForm2Finestra::fonsMarbre()
{
    BancVisor banc;
    Form2& f2 = *banc.f2;
    f2.show();
    const QImage client = f2.client()->grab().toImage();
    const QImage marbre = imatge(Dibuix::Marbre256).toImage();
    QCOMPARE(marbre.size(), QSize(799, 581));
    // A few points of the client area no control covers show the marble unscaled from the corner.
    for (QPoint p : {QPoint(2, 2), QPoint(4, 3), QPoint(1, 5)})
        QCOMPARE(client.pixelColor(p).rgb(), marbre.pixelColor(p).rgb());
}

void TstForm2Finestra::menus_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("pare");
    QTest::addColumn<int>("posicio");
    QTest::addColumn<QString>("text");
    auto fila = [](const QString& nom, const QString& pare, int posicio, const QString& text) {
        QTest::newRow(qPrintable(nom)) << nom << pare << posicio << text;
    };
    fila("menu2escala", "", 0, "&Escala");
    fila("menu2_opcions", "", 1, "&Opcions");
    fila("menu2roi", "", 2, "&Noise");
    fila("menu2display", "", 3, "&Display");
    fila("menu2formateix", "", 4, "&Formateix");
    fila("menu2eixir", "", 5, "Ei&xir");
    const QStringList escales = {"100",  "256",   "512",  "1 K",   "2 K",   "4 K",   "8 K",
                                 "16 K", "32 K ", "64 K", "128 K", "256 K", "512 K", "1 M"};
    const QStringList nomsEscala = {"menu2es100",  "menu2es256",  "menu2es512",  "menu2es1k",  "menu2es2K",
                                    "menu2es4K",   "menu2es8K",   "menu2es16K",  "menu2es32K", "menu2es64K",
                                    "menu2es128k", "menu3es256K", "menu2es512K", "menu2es1M"};
    for (int i = 0; i < escales.size(); ++i)
        fila(nomsEscala[i], "menu2escala", i, escales[i]);
    fila("menu2netejar", "menu2_opcions", 0, "&Netejar totes les notes");
    fila("menu2boxed", "menu2_opcions", 1, "&Boxed");
    fila("menu2recta", "menu2roi", 0, "&Grau 1");
    fila("menu2grado1", "menu2roi", 1, "Grau &1 (min 2)");
    fila("menu2roigrado2", "menu2roi", 2, "Grau &2");
    fila("menu2roigrado3", "menu2roi", 3, "Grau &3");
    fila("menu2ajustarg", "menu2roi", 4, "&Ajustar Gaussiana...");
    fila("menu2total", "menu2display", 0, "&Total");
    fila("menu2mitat", "menu2display", 1, "&Mitat");
    fila("menu2cuart", "menu2display", 2, "&Cuart");
    fila("menu2octau", "menu2display", 3, "&Octau");
    for (int k = 1; k <= 2; ++k)
        fila(QStringLiteral("menu2mitat%1").arg(k), "menu2mitat", k - 1, QStringLiteral("&%1").arg(k));
    for (int k = 1; k <= 4; ++k)
        fila(QStringLiteral("menu2cuart%1").arg(k), "menu2cuart", k - 1, QStringLiteral("&%1").arg(k));
    for (int k = 1; k <= 8; ++k)
        fila(QStringLiteral("menu2octau%1").arg(k), "menu2octau", k - 1, QStringLiteral("&%1").arg(k));
    fila("menu2linia", "menu2formateix", 0, "&Línia");
    fila("menu2punts", "menu2formateix", 1, "&Punts");
    fila("menu2grossor", "menu2formateix", 2, "&Grossor");
    fila("menu2cont", "menu2linia", 0, "_________");
    fila("menu2estilo1", "menu2linia", 1, "__ __ __ __ ");
    fila("menu2estilo2", "menu2linia", 2, "- - - - - - - - -");
    fila("menu2estilo3", "menu2linia", 3, "-- - -- - -- - -- ");
    fila("menu2estilo4", "menu2linia", 4, "-- - - -- - - -- - ");
    for (int k = 1; k <= 4; ++k)
        fila(QStringLiteral("menu2%1").arg(k), "menu2grossor", k - 1, QString::number(k));
}

void TstForm2Finestra::menus()
{
    QFETCH(QString, nom);
    QFETCH(QString, pare);
    QFETCH(int, posicio);
    QFETCH(QString, text);
    BancVisor banc;
    Form2& f2 = *banc.f2;

    // A menu is reached through its own action in its parent's list.
    QAction* accio = nullptr;
    if (auto* menu = f2.findChild<QMenu*>(nom))
        accio = menu->menuAction();
    else
        accio = f2.findChild<QAction*>(nom);
    QVERIFY2(accio, qPrintable(nom));
    QCOMPARE(accio->text(), text);
    QVERIFY(accio->shortcut().isEmpty());

    const QList<QAction*> germans = pare.isEmpty() ? f2.menuBar()->actions() : f2.findChild<QMenu*>(pare)->actions();
    QVERIFY(posicio < germans.size());
    QCOMPARE(germans.at(posicio), accio);
}

void TstForm2Finestra::estatInicial()
{
    BancVisor banc([](Magatzem& m) { m.unitatsEnergia = "keV"; });
    Form2& f2 = *banc.f2;
    f2.show();

    QVERIFY(!control<Panell3D>(f2, "Panel3DNotas")->isVisible());
    QVERIFY(!control<Imatge>(f2, "goma")->isVisible());
    for (int i = 0; i <= 20; ++i)
        QVERIFY(!elementDe<Etiqueta>(f2, "Label9", i)->isVisible());
    QVERIFY(!elementDe<Etiqueta>(f2, "etiqueta", 21)->isVisible());
    QVERIFY(control<LiniaControl>(f2, "Cursor")->isVisible());
    QVERIFY(!control<Marc3D>(f2, "Framecursor")->isEnabled());
    QVERIFY(!control<BotoGir>(f2, "Spin1")->isEnabled());
    QVERIFY(!control<BotoGir>(f2, "Spin2")->isEnabled());
    QVERIFY(control<BotoDosEstats>(f2, "PushMouse")->valor());
    QVERIFY(!control<BotoDosEstats>(f2, "PushCursor")->valor());
    for (int s = 0; s < 8; ++s)
        QVERIFY(!elementDe<Casella3D>(f2, "fitxer", s)->isChecked());
    for (QWidget* boto : std::initializer_list<QWidget*>{
             control<Boto3D>(f2, "ROI"), control<Boto3D>(f2, "Zoom2"), control<Boto3D>(f2, "calc"),
             control<Boto3D>(f2, "raya2"), control<Boto3D>(f2, "Borrar2"), control<Boto3D>(f2, "notas2"),
             control<BotoPush>(f2, "Command1"), control<Boto3D>(f2, "Command3"), control<Boto3D>(f2, "Eixir2"),
             control<Boto3D>(f2, "Command3D1")})
        QVERIFY2(boto->isEnabled(), qPrintable(boto->objectName()));

    // No check marks; everything enabled but the item that clears the notes.
    const QList<QAction*> accions = f2.findChildren<QAction*>();
    QVERIFY(accions.size() >= 50);
    for (QAction* a : accions) {
        QVERIFY2(!a->isChecked(), qPrintable(a->objectName()));
        if (a->objectName().isEmpty())
            continue;
        QCOMPARE(a->isEnabled(), a != control<QAction>(f2, "menu2netejar"));
    }
    QVERIFY(!f2.marcAmbCaixa());
    QVERIFY(!control<QAction>(f2, "menu2netejar")->isEnabled());

    QCOMPARE(control<Etiqueta>(f2, "velcur")->caption(), QStringLiteral(" 0"));
    QCOMPARE(control<Etiqueta>(f2, "Unit")->caption(), QStringLiteral("keV"));
    QVERIFY(f2.seleccio().metodeFons == MetodeFons::MinimsQuadrats);
    QCOMPARE(f2.notes().modeMoureNota, int16_t(0));
    QCOMPARE(f2.notes().modeRatlla, int16_t(0));
    QCOMPARE(f2.notes().nombreNotes, 0);
    QCOMPARE(f2.seleccio().modeZoom, int16_t(0));
    QCOMPARE(f2.seleccio().numClic, int16_t(0));
    QCOMPARE(f2.cursor().pas, 0);
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->punter(), Punter::Creu);
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->accessibleName(), QStringLiteral("Espectres"));
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->imatgeRetinguda().pixelColor(10, 10).rgb(),
             QColor(255, 255, 255).rgb());

    // The slot colours, red + 256 green + 65536 blue.
    const int rgb[8][3] = {{0, 0, 0},     {0, 0, 255},   {255, 0, 0},   {0, 255, 0},
                           {0, 192, 192}, {192, 0, 192}, {192, 192, 0}, {0, 64, 64}};
    for (int s = 0; s < 8; ++s)
        QCOMPARE(banc.m->colors[s], rgb[s][0] + 256 * rgb[s][1] + 65536 * rgb[s][2]);
}

void TstForm2Finestra::creacioSenseMidaEncara()
{
    // The marker is placed from the plot size the store holds when the window is created.
    BancVisor banc([](Magatzem& m) {
        m.ampladaGrafic = 4200;
        m.alcadaGrafic = 2400;
    });
    QCOMPARE(control<LiniaControl>(*banc.f2, "Cursor")->x1(), 3900.0);
    QCOMPARE(control<LiniaControl>(*banc.f2, "Cursor")->x2(), 3900.0);
    QCOMPARE(control<LiniaControl>(*banc.f2, "Cursor")->y1(), 2100.0);
    QCOMPARE(control<LiniaControl>(*banc.f2, "Cursor")->y2(), 2025.0);

    BancVisor buit;
    QCOMPARE(control<LiniaControl>(*buit.f2, "Cursor")->x1(), -300.0);
    QCOMPARE(control<LiniaControl>(*buit.f2, "Cursor")->y2(), -375.0);
}

void TstForm2Finestra::ordresDelMotor_data()
{
    QTest::addColumn<QString>("boto");
    for (const char* nom : {"ROI", "Zoom2", "calc", "raya2", "Borrar2", "notas2", "Command1"})
        QTest::newRow(nom) << QString::fromLatin1(nom);
}

void TstForm2Finestra::ordresDelMotor()
{
    QFETCH(QString, boto);
    BancVisor banc;
    Form2& f2 = *banc.f2;
    auto* b = f2.findChild<QWidget*>(boto);
    QVERIFY(b);
    // Through the interface the engine uses: the command goes off with the picking pointer and comes
    // back with the cross; the buttons that stay on during a pick are left alone.
    const QList<QWidget*> sempre = {control<Boto3D>(f2, "Command3"), control<Boto3D>(f2, "Eixir2"),
                                    control<Boto3D>(f2, "Command3D1"), control<Boto3D>(f2, "Command3D3"),
                                    control<Boto3D>(f2, "Command3D2")};
    banc.app->posaOrdresActives(false);
    QVERIFY(!b->isEnabled());
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->punter(), Punter::FletxaAmunt);
    for (QWidget* w : sempre)
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    banc.app->posaOrdresActives(true);
    QVERIFY(b->isEnabled());
    QCOMPARE(control<AreaDibuix>(f2, "PictureGeneral")->punter(), Punter::Creu);
}

void TstForm2Finestra::estatPerAlMotor()
{
    BancVisor banc;
    Form2& f2 = *banc.f2;
    for (int s = 0; s < 8; ++s)
        QVERIFY(!banc.app->espectreVisible(s));
    elementDe<Casella3D>(f2, "fitxer", 5)->setChecked(true);
    for (int s = 0; s < 8; ++s)
        QCOMPARE(banc.app->espectreVisible(s), s == 5);
    // Slots no check box shows are never taken as ticked.
    QVERIFY(!f2.espectreVisible(8));
    QVERIFY(!f2.espectreVisible(-1));
    QVERIFY(!banc.app->marcAmbCaixa());
    control<QAction>(f2, "menu2boxed")->setChecked(true);
    QVERIFY(banc.app->marcAmbCaixa());
}

QTEST_MAIN(TstForm2Finestra)
#include "tst_form2_finestra.moc"
