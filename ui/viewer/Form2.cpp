#include "Form2.h"

#include "Accessibilitat.h"
#include "AreaDibuix.h"
#include "Finestres.h"
#include "Fonts.h"
#include "FormIdentificar.h"
#include "Imatges.h"
#include "Magatzem.h"
#include "Motor.h"
#include "Paleta.h"
#include "Nombres.h"
#include "Twips.h"

#include <algorithm>

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// A label's looks: black text on the grey of its panel or on the white of the plot.
Etiqueta* etiquetaEn(QWidget* pare, const QString& nom, const RectTwips& r, const QString& text, const QColor& fons)
{
    auto* e = crea<Etiqueta>(pare, nom, r, text);
    e->posaColors(paleta::negre, fons);
    return e;
}

QAction* accio(QMenu* menu, const char* nom, const QString& text)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(QLatin1String(nom));
    return a;
}

QMenu* submenu(QMenu* pare, const char* nom, const QString& text)
{
    QMenu* m = pare->addMenu(text);
    m->setObjectName(QLatin1String(nom));
    m->menuAction()->setObjectName(QLatin1String(nom));
    return m;
}

QMenu* menuBarra(QMenuBar* barra, const char* nom, const QString& text)
{
    QMenu* m = barra->addMenu(text);
    m->setObjectName(QLatin1String(nom));
    m->menuAction()->setObjectName(QLatin1String(nom));
    return m;
}

} // namespace

Form2::Form2(Finestres& finestres)
    : m_finestres(finestres), m_magatzem(finestres.magatzem()), m_motor(finestres.motor()),
      m_missatges(finestres.missatges())
{
    // Nothing here may ask the engine for anything: the engine reaches this window through the
    // application object, which only holds it once this constructor has returned.
    accessibilitat::registra();
    creaControls();
    creaMenus();
    // The client area's place when restored, below the menu bar; the window opens maximized.
    posaRestaurada(EscalaTwips::pantalla().toPixel(RectTwips{1980, 1950, 6495, 4890}));
    connecta();
}

Form2::~Form2() = default;

void Form2::creaControls()
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral(" Visor  d'Espectres"));
    setFont(fonts::sansSerif(13.5));
    posaImatgeFons(Dibuix::Marbre256);
    // The controls carry the small bold type; only the window itself has the large one.
    QWidget* c = client();
    c->setFont(fonts::sansSerif(8.25));

    // Pointer readout, first panel.
    wt[1] = crea<Panell3D>(c, nomElement(QStringLiteral("wt"), 1), {120, 120, 2535, 855});
    Unit = etiquetaEn(wt[1], QStringLiteral("Unit"), {1680, 480, 615, 255}, QString(), paleta::gris);
    Label5 = etiquetaEn(wt[1], QStringLiteral("Label5"), {1680, 120, 615, 255}, QStringLiteral("Canals"), paleta::gris);
    Energia = etiquetaEn(wt[1], QStringLiteral("Energia"), {600, 480, 975, 255}, QStringLiteral(" "), paleta::gris);
    LabelXmouse =
        etiquetaEn(wt[1], QStringLiteral("LabelXmouse"), {600, 120, 975, 255}, QStringLiteral(" "), paleta::gris);
    Label1[1] = etiquetaEn(wt[1], nomElement(QStringLiteral("Label1"), 1), {240, 240, 255, 255}, QStringLiteral("X:"),
                           paleta::gris);

    // Right-hand column.
    Panel3D5 = crea<Panell3D>(c, QStringLiteral("Panel3D5"), {9840, 1200, 1935, 6255});
    for (int i = 7; i >= 0; --i) {
        fitxer[i] =
            crea<Casella3D>(Panel3D5, nomElement(QStringLiteral("fitxer"), i), {240, 3480.0 + 240 * i, 1575, 255});
        fitxer[i]->setChecked(false);
    }
    Command3D1 = crea<Boto3D>(Panel3D5, QStringLiteral("Command3D1"), {360, 5520, 1215, 495}, QStringLiteral("  OK  "));
    Frame3D4 = crea<Marc3D>(Panel3D5, QStringLiteral("Frame3D4"), {240, 2400, 1455, 735}, QStringLiteral("  "));
    Command1 =
        crea<BotoPush>(Frame3D4, QStringLiteral("Command1"), {120, 240, 1215, 375}, QStringLiteral("  Identificar"));
    Framecursor =
        crea<Marc3D>(Panel3D5, QStringLiteral("Framecursor"), {240, 960, 1455, 1335}, QStringLiteral("Cursor"));
    Frame3D6 = crea<Marc3D>(Framecursor, QStringLiteral("Frame3D6"), {0, 240, 855, 1095}, QStringLiteral("Mov."));
    Spin2 = crea<BotoGir>(Frame3D6, QStringLiteral("Spin2"), {120, 360, 615, 495});
    Frame3D5 = crea<Marc3D>(Framecursor, QStringLiteral("Frame3D5"), {840, 240, 615, 1095}, QStringLiteral("Vel"));
    Spin1 = crea<BotoGir>(Frame3D5, QStringLiteral("Spin1"), {120, 480, 375, 495});
    velcur = etiquetaEn(Frame3D5, QStringLiteral("velcur"), {120, 240, 375, 255}, QStringLiteral(" 0"), paleta::gris);
    velcur->setAlignment(Qt::AlignCenter);
    velcur->posaVora(true);
    Framecursor->setEnabled(false);
    Frame3D2 =
        crea<Marc3D>(Panel3D5, QStringLiteral("Frame3D2"), {240, 120, 1455, 855}, QStringLiteral("Cursor-Mouse"));
    PushMouse = crea<BotoDosEstats>(Frame3D2, QStringLiteral("PushMouse"), {840, 360, 375, 375});
    PushCursor = crea<BotoDosEstats>(Frame3D2, QStringLiteral("PushCursor"), {240, 360, 375, 375});
    PushMouse->setChecked(true);
    PushCursor->setChecked(false);
    accessibilitat::descriu(PushMouse, QStringLiteral("Mode ratolí"));
    accessibilitat::descriu(PushCursor, QStringLiteral("Mode cursor"));

    // Colour swatches beside the check boxes: the spectrum colours, fixed.
    for (int i = 15; i >= 8; --i) {
        const QString text = (i == 8 || i == 15) ? QStringLiteral(" ") : QString();
        fitxergencol[i] = crea<Etiqueta>(Panel3D5, nomElement(QStringLiteral("fitxergencol"), i),
                                         {120, 3480.0 + 240 * (i - 8), 75, 195}, text);
        fitxergencol[i]->posaColors(paleta::textMostra(i - 8), paleta::espectre(i - 8));
    }
    Label6 =
        etiquetaEn(Panel3D5, QStringLiteral("Label6"), {1080, 3120, 735, 255}, QStringLiteral("Mostrar"), paleta::gris);
    QFont subratllada = fonts::sansSerif(8.25);
    subratllada.setUnderline(true);
    Label6->setFont(subratllada);

    // Pointer readout, second panel.
    Panel3D1[2] = crea<Panell3D>(c, nomElement(QStringLiteral("Panel3D1"), 2), {2880, 120, 1815, 495});
    Label1[0] = etiquetaEn(Panel3D1[2], nomElement(QStringLiteral("Label1"), 0), {240, 120, 255, 255},
                           QStringLiteral("Y:"), paleta::gris);
    LabelYmouse =
        etiquetaEn(Panel3D1[2], QStringLiteral("LabelYmouse"), {480, 120, 1215, 255}, QString(), paleta::gris);

    // The plot and what lies over it.
    Panel3D4 = crea<Panell3D>(c, QStringLiteral("Panel3D4"), {240, 1200, 9375, 6255});
    PictureGeneral = crea<AreaDibuix>(Panel3D4, QStringLiteral("PictureGeneral"), {120, 120, 9135, 6015});
    PictureGeneral->posaColorFons(paleta::blanc);
    PictureGeneral->posaPunter(Punter::Creu);
    PictureGeneral->setAccessibleName(QStringLiteral("Espectres"));
    PictureGeneral->neteja();

    goma = crea<Imatge>(PictureGeneral, QStringLiteral("goma"), {5520, 720, 495, 495});
    goma->posaColorFons(paleta::negre);
    goma->posaPicture(imatge(Dibuix::Goma));
    accessibilitat::descriu(goma, QStringLiteral("Goma"));
    goma->hide();

    Panel3DNotas = crea<Panell3D>(PictureGeneral, QStringLiteral("Panel3DNotas"), {4320, 0, 2895, 615});
    TextNota = crea<QuadreText>(Panel3DNotas, QStringLiteral("TextNota"), {1080, 120, 1575, 315});
    TextNota->setAccessibleName(QStringLiteral("Nota"));
    Command3D3 = crea<Boto3D>(Panel3DNotas, QStringLiteral("Command3D3"), {600, 120, 375, 375});
    Command3D3->posaPicture(imatge(Dibuix::Check));
    accessibilitat::descriu(Command3D3, QStringLiteral("Accepta la nota"));
    Command3D2 = crea<Boto3D>(Panel3DNotas, QStringLiteral("Command3D2"), {120, 120, 375, 375}, QStringLiteral(" "));
    Command3D2->posaPicture(imatge(Dibuix::BotoX));
    accessibilitat::descriu(Command3D2, QStringLiteral("Esborra la nota"));
    Panel3DNotas->hide();

    Cursor = new LiniaControl(PictureGeneral);
    Cursor->setObjectName(QStringLiteral("Cursor"));
    Cursor->posaPunts(240, 360, 240, 720);

    for (int i = 20; i >= 0; --i) {
        const double ample = i == 20 ? 1095 : 1455;
        Label9[i] = etiquetaEn(PictureGeneral, nomElement(QStringLiteral("Label9"), i), {0, 0, ample, 255},
                               QStringLiteral(" "), paleta::blanc);
        Label9[i]->hide();
    }
    etiqueta[21] = etiquetaEn(PictureGeneral, nomElement(QStringLiteral("etiqueta"), 21), {0, 0, 1215, 255},
                              QStringLiteral(" "), paleta::blanc);
    etiqueta[21]->hide();
    escalageneral = etiquetaEn(PictureGeneral, QStringLiteral("escalageneral"), {7920, 480, 495, 255},
                               QStringLiteral(" "), paleta::blanc);
    Label2 = etiquetaEn(PictureGeneral, QStringLiteral("Label2"), {7320, 480, 735, 255}, QStringLiteral("Escala:"),
                        paleta::blanc);
    // The scale value overlaps the end of its caption; the value is the one that must read whole.
    escalageneral->raise();
    // Windowed controls lie over the labels and the line drawn on the same container.
    goma->raise();
    Panel3DNotas->raise();
    // The pointer moving over a label or the eraser is still moving over the plot: the readout, the note
    // being moved and the eraser keep following it. Without this, a note could only be dragged up or left
    // and the eraser, centred on the pointer, only by moves longer than half its width.
    for (QWidget* sobrePlot : std::initializer_list<QWidget*>{goma, etiqueta[21], escalageneral, Label2})
        sobrePlot->setMouseTracking(true);
    for (Etiqueta* nota : Label9)
        nota->setMouseTracking(true);

    // Result bar.
    Panel3D2 = crea<Panell3D>(c, QStringLiteral("Panel3D2"), {240, 7650, 11535, 735});
    Panel3D3[3] = crea<Panell3D>(Panel3D2, nomElement(QStringLiteral("Panel3D3"), 3), {8760, 120, 2655, 495});
    FWHM = etiquetaEn(Panel3D3[3], QStringLiteral("FWHM"), {960, 120, 1575, 255}, QString(), paleta::gris);
    Label1[5] = etiquetaEn(Panel3D3[3], nomElement(QStringLiteral("Label1"), 5), {120, 120, 735, 255},
                           QStringLiteral("FWHM:"), paleta::gris);
    Panel3D3[2] = crea<Panell3D>(Panel3D2, nomElement(QStringLiteral("Panel3D3"), 2), {5880, 120, 2775, 495});
    Centroide =
        etiquetaEn(Panel3D3[2], QStringLiteral("Centroide"), {840, 120, 1815, 255}, QStringLiteral("  "), paleta::gris);
    Label1[4] = etiquetaEn(Panel3D3[2], nomElement(QStringLiteral("Label1"), 4), {120, 120, 615, 255},
                           QStringLiteral("Centr:"), paleta::gris);
    Panel3D3[1] = crea<Panell3D>(Panel3D2, nomElement(QStringLiteral("Panel3D3"), 1), {3000, 120, 2775, 495});
    ABruta = etiquetaEn(Panel3D3[1], QStringLiteral("ABruta"), {1080, 120, 1575, 255}, QString(), paleta::gris);
    Label1[3] = etiquetaEn(Panel3D3[1], nomElement(QStringLiteral("Label1"), 3), {120, 120, 855, 255},
                           QStringLiteral("A. Bruta:"), paleta::gris);
    Panel3D3[0] = crea<Panell3D>(Panel3D2, nomElement(QStringLiteral("Panel3D3"), 0), {120, 120, 2775, 495});
    ANeta = etiquetaEn(Panel3D3[0], QStringLiteral("ANeta"), {960, 120, 1695, 255}, QStringLiteral(" "), paleta::gris);
    Label1[2] = etiquetaEn(Panel3D3[0], nomElement(QStringLiteral("Label1"), 2), {120, 120, 735, 255},
                           QStringLiteral("A. Neta:"), paleta::gris);

    // Tool bar.
    Frame3D1 = crea<Marc3D>(c, QStringLiteral("Frame3D1"), {4920, 120, 6855, 855});
    Borrar2 = crea<Boto3D>(Frame3D1, QStringLiteral("Borrar2"), {4440, 240, 495, 495});
    Borrar2->posaPicture(imatge(Dibuix::Goma));
    accessibilitat::descriu(Borrar2, QStringLiteral("Goma"));
    Command3 = crea<Boto3D>(Frame3D1, QStringLiteral("Command3"), {5280, 180, 600, 600});
    Command3->posaPicture(imatge(Dibuix::Portapapers));
    accessibilitat::descriu(Command3, QStringLiteral("Copia al porta-retalls"));
    ROI = crea<Boto3D>(Frame3D1, QStringLiteral("ROI"), {3600, 240, 495, 495}, QStringLiteral("ROI"));
    raya2 = crea<Boto3D>(Frame3D1, QStringLiteral("raya2"), {1080, 240, 495, 495});
    raya2->posaPicture(imatge(Dibuix::Regle));
    accessibilitat::descriu(raya2, QStringLiteral("Línia lliure"));
    notas2 = crea<Boto3D>(Frame3D1, QStringLiteral("notas2"), {1920, 240, 495, 495});
    notas2->posaPicture(imatge(Dibuix::Notes));
    accessibilitat::descriu(notas2, QStringLiteral("Notes"));
    Eixir2 = crea<Boto3D>(Frame3D1, QStringLiteral("Eixir2"), {6120, 240, 495, 495});
    Eixir2->posaPicture(imatge(Dibuix::Porta));
    accessibilitat::descriu(Eixir2, QStringLiteral("Torna a la finestra principal"));
    calc = crea<Boto3D>(Frame3D1, QStringLiteral("calc"), {2760, 195, 495, 570}, QStringLiteral(" "));
    calc->posaPicture(imatge(Dibuix::Calculadora));
    accessibilitat::descriu(calc, QStringLiteral("Calculadora"));
    Zoom2 = crea<Boto3D>(Frame3D1, QStringLiteral("Zoom2"), {240, 240, 495, 495}, QStringLiteral(" "));
    Zoom2->posaPicture(imatge(Dibuix::Zoom));
    accessibilitat::descriu(Zoom2, QStringLiteral("Zoom"));
    // Tab crosses the tool bar as it is seen, left to right, not in the order the buttons were made.
    QWidget* eines[] = {Zoom2, raya2, notas2, calc, ROI, Borrar2, Command3, Eixir2};
    for (std::size_t i = 0; i + 1 < std::size(eines); ++i)
        setTabOrder(eines[i], eines[i + 1]);

    // A label is painted on its container, under every windowed control: this one stays hidden under the
    // plot's frame.
    Label4 = etiquetaEn(c, QStringLiteral("Label4"), {5400, 3960, 1215, 495}, QStringLiteral("Label4"), paleta::blanc);
    Label4->lower();
    Label4->setAccessibleName(QStringLiteral(" ")); // never seen, so read as the blank it shows
}

void Form2::creaMenus()
{
    // The bar has the controls' font from Finestra already.
    QMenuBar* barra = menuBar();

    menu2escala = menuBarra(barra, "menu2escala", QStringLiteral("&Escala"));
    menu2es100 = accio(menu2escala, "menu2es100", QStringLiteral("100"));
    menu2es256 = accio(menu2escala, "menu2es256", QStringLiteral("256"));
    menu2es512 = accio(menu2escala, "menu2es512", QStringLiteral("512"));
    menu2es1k = accio(menu2escala, "menu2es1k", QStringLiteral("1 K"));
    menu2es2K = accio(menu2escala, "menu2es2K", QStringLiteral("2 K"));
    menu2es4K = accio(menu2escala, "menu2es4K", QStringLiteral("4 K"));
    menu2es8K = accio(menu2escala, "menu2es8K", QStringLiteral("8 K"));
    menu2es16K = accio(menu2escala, "menu2es16K", QStringLiteral("16 K"));
    menu2es32K = accio(menu2escala, "menu2es32K", QStringLiteral("32 K "));
    menu2es64K = accio(menu2escala, "menu2es64K", QStringLiteral("64 K"));
    menu2es128k = accio(menu2escala, "menu2es128k", QStringLiteral("128 K"));
    menu3es256K = accio(menu2escala, "menu3es256K", QStringLiteral("256 K"));
    menu2es512K = accio(menu2escala, "menu2es512K", QStringLiteral("512 K"));
    menu2es1M = accio(menu2escala, "menu2es1M", QStringLiteral("1 M"));

    menu2_opcions = menuBarra(barra, "menu2_opcions", QStringLiteral("&Opcions"));
    menu2netejar = accio(menu2_opcions, "menu2netejar", QStringLiteral("&Netejar totes les notes"));
    menu2boxed = accio(menu2_opcions, "menu2boxed", QStringLiteral("&Boxed"));
    menu2boxed->setCheckable(true);

    menu2roi = menuBarra(barra, "menu2roi", QStringLiteral("&Noise"));
    menu2recta = accio(menu2roi, "menu2recta", QStringLiteral("&Grau 1"));
    menu2grado1 = accio(menu2roi, "menu2grado1", QStringLiteral("Grau &1 (min 2)"));
    menu2roigrado2 = accio(menu2roi, "menu2roigrado2", QStringLiteral("Grau &2"));
    menu2roigrado3 = accio(menu2roi, "menu2roigrado3", QStringLiteral("Grau &3"));
    menu2ajustarg = accio(menu2roi, "menu2ajustarg", QStringLiteral("&Ajustar Gaussiana..."));

    menu2display = menuBarra(barra, "menu2display", QStringLiteral("&Display"));
    menu2total = accio(menu2display, "menu2total", QStringLiteral("&Total"));
    menu2mitat = submenu(menu2display, "menu2mitat", QStringLiteral("&Mitat"));
    for (int k = 1; k <= 2; ++k)
        menu2mitatN[k] =
            accio(menu2mitat, qPrintable(QStringLiteral("menu2mitat%1").arg(k)), QStringLiteral("&%1").arg(k));
    menu2cuart = submenu(menu2display, "menu2cuart", QStringLiteral("&Cuart"));
    for (int k = 1; k <= 4; ++k)
        menu2cuartN[k] =
            accio(menu2cuart, qPrintable(QStringLiteral("menu2cuart%1").arg(k)), QStringLiteral("&%1").arg(k));
    menu2octau = submenu(menu2display, "menu2octau", QStringLiteral("&Octau"));
    for (int k = 1; k <= 8; ++k)
        menu2octauN[k] =
            accio(menu2octau, qPrintable(QStringLiteral("menu2octau%1").arg(k)), QStringLiteral("&%1").arg(k));

    menu2formateix = menuBarra(barra, "menu2formateix", QStringLiteral("&Formateix"));
    menu2linia = submenu(menu2formateix, "menu2linia", QStringLiteral("&Línia"));
    menu2cont = accio(menu2linia, "menu2cont", QStringLiteral("_________"));
    menu2estilo1 = accio(menu2linia, "menu2estilo1", QStringLiteral("__ __ __ __ "));
    menu2estilo2 = accio(menu2linia, "menu2estilo2", QStringLiteral("- - - - - - - - -"));
    menu2estilo3 = accio(menu2linia, "menu2estilo3", QStringLiteral("-- - -- - -- - -- "));
    menu2estilo4 = accio(menu2linia, "menu2estilo4", QStringLiteral("-- - - -- - - -- - "));
    menu2punts = accio(menu2formateix, "menu2punts", QStringLiteral("&Punts"));
    menu2grossor = submenu(menu2formateix, "menu2grossor", QStringLiteral("&Grossor"));
    for (int k = 1; k <= 4; ++k)
        menu2N[k] = accio(menu2grossor, qPrintable(QStringLiteral("menu2%1").arg(k)), QString::number(k));

    // The last item of the bar is a command of its own, not a menu.
    menu2eixir = barra->addAction(QStringLiteral("Ei&xir"));
    menu2eixir->setObjectName(QStringLiteral("menu2eixir"));
}

void Form2::connecta()
{
    // Full scales.
    const std::array<std::pair<QAction*, std::pair<int32_t, const char*>>, 14> escales = {{
        {menu2es100, {100, "100"}},
        {menu2es256, {256, "256"}},
        {menu2es512, {512, "512"}},
        {menu2es1k, {1000, "1 K"}},
        {menu2es2K, {2000, "2 K"}},
        {menu2es4K, {4000, "4 K"}},
        {menu2es8K, {8000, "8 K"}},
        {menu2es16K, {16000, "16 K"}},
        {menu2es32K, {32000, "32 K"}},
        {menu2es64K, {64000, "64 K"}},
        {menu2es128k, {128000, "128 K"}},
        {menu3es256K, {256000, "256 K"}},
        {menu2es512K, {512000, "512 K"}},
        {menu2es1M, {1000000, "1 M"}},
    }};
    for (const auto& [item, escala] : escales) {
        const int32_t valor = escala.first;
        const QString etiqueta = QString::fromUtf8(escala.second);
        connect(item, &QAction::triggered, this, [this, valor, etiqueta] { posaEscala(valor, etiqueta); });
    }

    // Channel windows; only the narrow ones disarm a pending zoom.
    connect(menu2total, &QAction::triggered, this, [this] { posaFinestraCanals(0, 2048, false); });
    for (int k = 1; k <= 2; ++k)
        connect(menu2mitatN[k], &QAction::triggered, this,
                [this, k] { posaFinestraCanals(1024 * (k - 1), 1024 * k, false); });
    for (int k = 1; k <= 4; ++k)
        connect(menu2cuartN[k], &QAction::triggered, this,
                [this, k] { posaFinestraCanals(512 * (k - 1), 512 * k, true); });
    for (int k = 1; k <= 8; ++k)
        connect(menu2octauN[k], &QAction::triggered, this,
                [this, k] { posaFinestraCanals(256 * (k - 1), 256 * k, true); });
    connect(Zoom2, &QAbstractButton::clicked, this, &Form2::Zoom2_Click);

    // The plot.
    connect(PictureGeneral, &AreaDibuix::clic, this, &Form2::PictureGeneral_Click);
    connect(PictureGeneral, &AreaDibuix::botoPremut, this, &Form2::PictureGeneral_MouseDown);
    connect(PictureGeneral, &AreaDibuix::moviment, this,
            [this](Qt::MouseButtons, double x, double y) { PictureGeneral_MouseMove(x, y); });
    connect(PictureGeneral, &AreaDibuix::tecla, this, &Form2::PictureGeneral_KeyPress);
    connect(PictureGeneral, &AreaDibuix::dobleClic, this, &Form2::PictureGeneral_DblClick);

    // Cursor and readout.
    connect(PushMouse, &QAbstractButton::clicked, this, &Form2::PushMouse_Click);
    connect(PushCursor, &QAbstractButton::clicked, this, &Form2::PushCursor_Click);
    connect(Spin1, &BotoGir::amunt, this, &Form2::Spin1_Up);
    connect(Spin1, &BotoGir::avall, this, &Form2::Spin1_Down);
    connect(Spin2, &BotoGir::amunt, this, &Form2::Spin2_Up);
    connect(Spin2, &BotoGir::avall, this, &Form2::Spin2_Down);

    // Regions and background methods.
    connect(ROI, &QAbstractButton::clicked, this, &Form2::ROI_Click);
    connect(menu2grado1, &QAction::triggered, this, [this] { triaMetodeFons(MetodeFons::MinimsQuadrats); });
    connect(menu2recta, &QAction::triggered, this, [this] { triaMetodeFons(MetodeFons::Recta); });
    connect(menu2roigrado2, &QAction::triggered, this, [this] { triaMetodeFons(MetodeFons::Parabola); });
    connect(menu2roigrado3, &QAction::triggered, this, [this] { triaMetodeFons(MetodeFons::Cubica); });
    connect(menu2ajustarg, &QAction::triggered, this, &Form2::menu2ajustarg_Click);

    // Notes, eraser, free line.
    connect(notas2, &QAbstractButton::clicked, this, &Form2::notas2_Click);
    connect(Command3D3, &QAbstractButton::clicked, this, &Form2::afegeixNota);
    connect(Command3D2, &QAbstractButton::clicked, this, &Form2::Command3D2_Click);
    for (Etiqueta* nota : Label9)
        connect(nota, &Etiqueta::clicada, this, &Form2::Label9_Click);
    connect(menu2netejar, &QAction::triggered, this, &Form2::esborraNotes);
    connect(Borrar2, &QAbstractButton::clicked, this, &Form2::Borrar2_Click);
    connect(goma, &Imatge::clicada, this, &Form2::clicGoma);
    connect(raya2, &QAbstractButton::clicked, this, &Form2::raya2_Click);

    // Style, selection and window commands.
    const std::array<QAction*, 5> linies = {menu2cont, menu2estilo1, menu2estilo2, menu2estilo3, menu2estilo4};
    for (int16_t estil = 0; estil < 5; ++estil)
        connect(linies[estil], &QAction::triggered, this, [this, estil] { posaEstilLinia(estil); });
    connect(menu2punts, &QAction::triggered, this, &Form2::menu2punts_Click);
    for (int16_t g = 1; g <= 4; ++g)
        connect(menu2N[g], &QAction::triggered, this, [this, g] { posaGrossor(g); });
    // A checkable action has already flipped its mark when it fires; the handler does the flip itself,
    // so the automatic one is undone first.
    connect(menu2boxed, &QAction::triggered, this, [this](bool marcat) {
        menu2boxed->setChecked(!marcat);
        menu2boxed_Click();
    });
    connect(Command3D1, &QAbstractButton::clicked, this, &Form2::Command3D1_Click);
    connect(Eixir2, &QAbstractButton::clicked, this, &Form2::Eixir2_Click);
    connect(menu2eixir, &QAction::triggered, this, &Form2::menu2eixir_Click);
    connect(Command3, &QAbstractButton::clicked, this, &Form2::Command3_Click);
    connect(calc, &QAbstractButton::clicked, this, &Form2::calc_Click);
    connect(Command1, &QAbstractButton::clicked, this, &Form2::Command1_Click);
}

void Form2::carrega()
{
    if (m_carregat)
        return;
    m_carregat = true;
    menu2netejar->setEnabled(false);
    m_notes.modeMoureNota = 0;
    m_notes.modeRatlla = 0;
    m_notes.nombreNotes = 0;
    m_seleccio.metodeFons = MetodeFons::MinimsQuadrats;
    Unit->posaCaption(QString::fromStdString(m_magatzem.unitatsEnergia));
    // The marker starts as a short tick at the right end of the bottom axis.
    const GeometriaGrafic g = GeometriaGrafic::delMagatzem(m_magatzem);
    Cursor->posaX1(g.dreta());
    Cursor->posaX2(Cursor->x1());
    Cursor->posaY1(g.baix());
    Cursor->posaY2(Cursor->y1() - 75);
}

void Form2::afegeixEspectre(int slot, const QString& cami)
{
    if (slot < 0 || slot >= int(fitxer.size()))
        return;
    fitxer[slot]->setText(cami);
    // The caption is cut at the check box's end; the whole path is there to point at and to be read.
    fitxer[slot]->setToolTip(cami);
    fitxer[slot]->setAccessibleDescription(cami);
    fitxer[slot]->setChecked(true);
}

void Form2::treuEspectre(int slot)
{
    if (slot < 0 || slot >= int(fitxer.size()))
        return;
    for (std::size_t s = std::size_t(slot); s + 1 < fitxer.size(); ++s) {
        fitxer[s]->setText(fitxer[s + 1]->text());
        fitxer[s]->setToolTip(fitxer[s + 1]->toolTip());
        fitxer[s]->setAccessibleDescription(fitxer[s + 1]->accessibleDescription());
        fitxer[s]->setChecked(fitxer[s + 1]->isChecked());
    }
    // Boxes past the spectra held show nothing, as before their slot was first loaded.
    for (std::size_t s = std::size_t(std::max<int>(m_magatzem.nombreEspectres, 0)); s < fitxer.size(); ++s) {
        fitxer[s]->setText(QString());
        fitxer[s]->setToolTip(QString());
        fitxer[s]->setAccessibleDescription(QString());
        fitxer[s]->setChecked(false);
    }
    m_magatzem.ampladaGrafic = arrodoneix16(PictureGeneral->ampladaEscala());
    m_magatzem.alcadaGrafic = arrodoneix16(PictureGeneral->alcadaEscala());
    redibuixaVisor();
}

void Form2::mostraDavant()
{
    // In front and active even when it was already up behind the main window.
    showMaximized();
    raise();
    activateWindow();
}

void Form2::mostraIDibuixa(bool amagaPrincipal)
{
    m_magatzem.ampladaGrafic = arrodoneix16(PictureGeneral->ampladaEscala());
    m_magatzem.alcadaGrafic = arrodoneix16(PictureGeneral->alcadaEscala());
    escalageneral->posaCaption(QStringLiteral("1 K"));
    mostraDavant();
    // Given back before the viewer is first painted, so the two screen-sized images never both exist.
    if (amagaPrincipal)
        m_finestres.amagaPrincipal();
    // Drawn over what the plot already holds.
    m_motor.dibuixaEixos(*PictureGeneral);
    m_motor.dibuixaEspectres(*PictureGeneral);
}

bool Form2::espectreVisible(int slot) const
{
    return slot >= 0 && slot < int(fitxer.size()) && fitxer[slot]->isChecked();
}

bool Form2::marcAmbCaixa() const { return menu2boxed->isChecked(); }

void Form2::posaOrdresActives(bool actives)
{
    // A pick under way shows the up arrow and keeps the seven commands off until it ends.
    PictureGeneral->posaPunter(actives ? Punter::Creu : Punter::FletxaAmunt);
    for (QWidget* boto : std::initializer_list<QWidget*>{ROI, Zoom2, calc, raya2, Borrar2, notas2, Command1})
        boto->setEnabled(actives);
}
