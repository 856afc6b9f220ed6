#include "Form1.h"
#include "TextQt.h"

#include "Accessibilitat.h"
#include "Aparenca.h"
#include "AreaDibuix.h"
#include "Finestres.h"
#include "Fonts.h"
#include "CarregaFormats.h"
#include "Formats.h"
#include "Imatges.h"
#include "Lectors.h"
#include "Llistes.h"
#include "Magatzem.h"
#include "Missatges.h"
#include "Noms.h"
#include "Motor.h"
#include "Nombres.h"
#include "Paleta.h"
#include "Serveis.h"
#include "Textos.h"
#include "Twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QDropEvent>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <QStyle>
#include <QUrl>

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// Siblings are listed topmost first, so each new control goes under the ones made before it.
template <class T, class... Args> T* posa(QWidget* pare, const QString& nom, const RectTwips& r, Args&&... args)
{
    T* w = crea<T>(pare, nom, r, std::forward<Args>(args)...);
    w->lower();
    return w;
}

Etiqueta* etiqueta(QWidget* pare, const QString& nom, const RectTwips& r, const QString& text,
                   const QColor& fons = paleta::gris)
{
    auto* e = posa<Etiqueta>(pare, nom, r, text);
    e->posaColors(paleta::negre, fons);
    return e;
}

Panell3D* panell3D(QWidget* pare, const QString& nom, const RectTwips& r, const QString& caption = {})
{
    auto* p = posa<Panell3D>(pare, nom, r);
    if (!caption.isNull())
        p->posaCaption(caption);
    return p;
}

QuadreText* quadreText(QWidget* pare, const QString& nom, const RectTwips& r, const QString& text)
{
    auto* q = posa<QuadreText>(pare, nom, r);
    q->setText(text);
    return q;
}

void posaFons(QWidget* w, const QColor& color, QPalette::ColorRole rol)
{
    QPalette p = w->palette();
    p.setColor(rol, color);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

Form1::Form1(Finestres& finestres)
    : m_finestres(finestres), m_magatzem(finestres.magatzem()), m_missatges(finestres.missatges())
{
    fontMemoria = [] { return serveis::memoriaLliure(); };
    triaRegistre = [this](const QStringList& noms) {
        bool ok = false;
        const QString t = QInputDialog::getItem(
            this, QStringLiteral(" Zentavo"),
            QStringLiteral("El fitxer té %1 espectres. Quin vols carregar?").arg(noms.size() - 1), noms, 0, false, &ok);
        return ok ? int(noms.indexOf(t)) : -1;
    };
    accessibilitat::registra();
    creaControls();
    creaMenus();
    // The client area's place when restored, below the menu bar; the window opens maximized.
    posaRestaurada(EscalaTwips::pantalla().toPixel(RectTwips{2505, 1995, 7485, 5685}));
    connecta();
    // Text boxes take drops of text themselves; a file dragged over one is still the window's.
    setAcceptDrops(true);
    for (QWidget* w : findChildren<QWidget*>())
        if (w->acceptDrops())
            w->installEventFilter(this);
    Form_Load();
}

Form1::~Form1() = default;

void Form1::llegeixImatges()
{
    imatgeFons(Dibuix::Marbre16);
    for (Dibuix d :
         {Dibuix::Icona, Dibuix::GalgaDial, Dibuix::GalgaTermometre, Dibuix::Planeta, Dibuix::Rellotge, Dibuix::Eixir})
        imatge(d);
}

void Form1::creaControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(" Zentavo 1.1"));
    setWindowIcon(QIcon(imatge(Dibuix::Icona)));
    setFont(fonts::gotica(8.25));
    posaImatgeFons(Dibuix::Marbre16);
    QWidget* c = client();
    // Controls draw in the sans stand-in; the window font itself is the black-letter one.
    c->setFont(fonts::sansSerif(8.25));

    Gauge2 = posa<Galga>(c, QStringLiteral("Gauge2"), RectTwips{5520, 6840, 735, 735});
    Gauge2->posaEstil(Galga::Estil::Agulla);
    Gauge2->posaFons(imatge(Dibuix::GalgaDial));
    Gauge2->posaMarges(5, 5, 5, 28);
    Gauge2->posaValor(0);
    Gauge2->setAccessibleName(QStringLiteral("Lectura del fitxer, indicador"));

    Panel3D10 = panell3D(c, QStringLiteral("Panel3D10"), RectTwips{240, 6840, 5055, 855});
    Gauge1 = posa<Galga>(Panel3D10, QStringLiteral("Gauge1"), RectTwips{120, 120, 4815, 615});
    Gauge1->posaEstil(Galga::Estil::Barra);
    Gauge1->posaColorBarra(QColor(255, 0, 0), paleta::gris);
    Gauge1->posaFons(imatge(Dibuix::GalgaTermometre));
    Gauge1->posaMarges(61, 16, 5, 16);
    Gauge1->posaValor(0);
    Gauge1->setAccessibleName(QStringLiteral("Lectura del fitxer"));

    Panel3D11 = panell3D(c, QStringLiteral("Panel3D11"), RectTwips{5400, 4320, 975, 2415});

    Panel3D9 = panell3D(c, QStringLiteral("Panel3D9"), RectTwips{240, 4320, 5055, 2415}, QStringLiteral(" "));
    for (int i = 7; i >= 0; --i) {
        fitxergen[i] = etiqueta(Panel3D9, nomElement(QStringLiteral("fitxergen"), i),
                                RectTwips{360, 240.0 + 240 * i, 4335, 255}, QStringLiteral(" "));
        // A click puts the keyboard on a line, for Supr; Tab passes the list by as it always did.
        fitxergen[i]->setFocusPolicy(Qt::ClickFocus);
        fitxergen[i]->setContextMenuPolicy(Qt::CustomContextMenu);
    }
    for (int i = 7; i >= 0; --i) {
        const double l = i == 0 ? 200 : 195;
        auto* m = posa<Etiqueta>(Panel3D9, nomElement(QStringLiteral("fitxertitcol"), i),
                                 RectTwips{l, 240.0 + 240 * i, 75, 195}, QStringLiteral(" "));
        m->posaColors(paleta::blanc, paleta::mostraPrincipal(i));
        m->hide();
        m->setContextMenuPolicy(Qt::CustomContextMenu);
        fitxertitcol[i] = m;
    }

    Panel3D4 = panell3D(c, QStringLiteral("Panel3D4"), RectTwips{6480, 4320, 5295, 3375}, QStringLiteral("Panel3D4"));
    Panel3D4->setAccessibleName(QString()); // its caption is never seen, so it is not read either
    PictureTitular = posa<AreaDibuix>(Panel3D4, QStringLiteral("PictureTitular"), RectTwips{120, 120, 5055, 3135});
    PictureTitular->posaColorFons(paleta::blanc);
    PictureTitular->posaPunter(Punter::Creu);
    PictureTitular->setAccessibleName(QStringLiteral("Vista prèvia"));
    escalatitular = etiqueta(PictureTitular, QStringLiteral("escalatitular"), RectTwips{4680, 0, 375, 255},
                             QStringLiteral(" 1 K"), paleta::blanc);
    Label1 = etiqueta(PictureTitular, QStringLiteral("Label1"), RectTwips{4080, 0, 735, 255}, QStringLiteral("Escala:"),
                      paleta::blanc);

    coordenades = panell3D(c, QStringLiteral("coordenades"), RectTwips{8160, 7800, 3735, 495}, QStringLiteral(" "));
    Label3[1] = etiqueta(coordenades, nomElement(QStringLiteral("Label3"), 1), RectTwips{1920, 120, 255, 375},
                         QStringLiteral(" Y:"));
    // Taller than its neighbours, it reaches the panel's lower edge: the grey face shows through it so
    // the bevel stays whole.
    Label3[1]->setAutoFillBackground(false);
    Label3[0] = etiqueta(coordenades, nomElement(QStringLiteral("Label3"), 0), RectTwips{120, 120, 255, 255},
                         QStringLiteral("X:"));
    coordy = etiqueta(coordenades, QStringLiteral("coordy"), RectTwips{2280, 120, 1335, 255}, QStringLiteral(" "));
    coordx = etiqueta(coordenades, QStringLiteral("coordx"), RectTwips{360, 120, 1455, 255}, QString());

    panell = panell3D(c, QStringLiteral("panell"), RectTwips{4080, 7800, 3855, 495}, QStringLiteral(" "));
    fetxa = etiqueta(panell, QStringLiteral("fetxa"), RectTwips{120, 120, 3615, 255}, QString());
    fetxa->setAlignment(Qt::AlignCenter);

    Memory = panell3D(c, QStringLiteral("Memory"), RectTwips{120, 7800, 3735, 495}, QStringLiteral(" "));
    Memory->posaColorCaption(QColor(64, 64, 64));

    Frame3D1 = posa<Marc3D>(c, QStringLiteral("Frame3D1"), RectTwips{240, 120, 11535, 3975});

    PanelCalibrat =
        panell3D(Frame3D1, QStringLiteral("PanelCalibrat"), RectTwips{6360, 240, 5055, 3615}, QStringLiteral(" "));
    Panel3D1 =
        panell3D(PanelCalibrat, QStringLiteral("Panel3D1"), RectTwips{240, 1080, 3495, 2295}, QStringLiteral("  "));
    Panel3D6[0] = panell3D(Panel3D1, nomElement(QStringLiteral("Panel3D6"), 0), RectTwips{1200, 240, 2055, 495},
                           QStringLiteral(" "));
    eme = quadreText(Panel3D6[0], QStringLiteral("eme"), RectTwips{120, 120, 1815, 285}, QStringLiteral(" "));
    Panel3D6[1] = panell3D(Panel3D1, nomElement(QStringLiteral("Panel3D6"), 1), RectTwips{1200, 840, 2055, 495},
                           QStringLiteral(" "));
    Ene = quadreText(Panel3D6[1], QStringLiteral("Ene"), RectTwips{120, 120, 1815, 285}, QStringLiteral(" "));
    Panel3D6[2] = panell3D(Panel3D1, nomElement(QStringLiteral("Panel3D6"), 2), RectTwips{1200, 1440, 2055, 615},
                           QStringLiteral(" "));
    Unitats = quadreText(Panel3D6[2], QStringLiteral("Unitats"), RectTwips{120, 120, 1815, 375}, QStringLiteral(" "));
    Label5 = etiqueta(Panel3D1, QStringLiteral("Label5"), RectTwips{480, 360, 615, 255}, QStringLiteral(" M  ="));
    Label6[0] = etiqueta(Panel3D1, nomElement(QStringLiteral("Label6"), 0), RectTwips{480, 960, 495, 255},
                         QStringLiteral(" N ="));
    Label6[1] = etiqueta(Panel3D1, nomElement(QStringLiteral("Label6"), 1), RectTwips{240, 1560, 1095, 495},
                         QStringLiteral("Unitats de     l´Energia"));
    Label6[1]->setWordWrap(true);
    // The labels stand beside the text boxes, in another container.
    accessibilitat::llegeixPer(eme, Label5);
    accessibilitat::llegeixPer(Ene, Label6[0]);
    accessibilitat::llegeixPer(Unitats, Label6[1]);
    Label6[1]->installEventFilter(this);
    Panel3D8 =
        panell3D(PanelCalibrat, QStringLiteral("Panel3D8"), RectTwips{3960, 1560, 855, 1335}, QStringLiteral(" "));
    Command1 =
        posa<BotoPush>(Panel3D8, QStringLiteral("Command1"), RectTwips{120, 120, 615, 1095}, QStringLiteral("OK"));
    Label2 = etiqueta(PanelCalibrat, QStringLiteral("Label2"), RectTwips{600, 240, 3615, 375},
                      QStringLiteral(" Aplicar el Calibrat en Energia"));
    QFont titol = fonts::arial(12);
    titol.setUnderline(true);
    Label2->setFont(titol);
    Label4 = etiqueta(PanelCalibrat, QStringLiteral("Label4"), RectTwips{1320, 720, 2175, 375},
                      QStringLiteral("E = M Canals + N"));
    Label4->setFont(fonts::sansSerif(12));
    PanelCalibrat->hide();

    Picture1 = posa<Imatge>(Frame3D1, QStringLiteral("Picture1"), RectTwips{6720, 360, 4455, 3375});
    Picture1->posaPicture(imatge(Dibuix::Planeta));
    Picture1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Command3 = posa<BotoPush>(Picture1, QStringLiteral("Command3"), RectTwips{3240, 2760, 1095, 495},
                              QStringLiteral("Calibrat"));

    Command2 = posa<BotoPush>(Frame3D1, QStringLiteral("Command2"), RectTwips{5160, 3480, 1095, 375},
                              QStringLiteral("Memòria"));
    Command3D2 =
        posa<Boto3D>(Frame3D1, QStringLiteral("Command3D2"), RectTwips{5400, 2400, 615, 615}, QStringLiteral(" "));
    Command3D2->posaPicture(imatge(Dibuix::Rellotge));
    accessibilitat::descriu(Command3D2, QStringLiteral("Rellotge"));

    Panel3D2 = panell3D(Frame3D1, QStringLiteral("Panel3D2"), RectTwips{120, 240, 4935, 3615});
    Panel3D7[1] = panell3D(Panel3D2, nomElement(QStringLiteral("Panel3D7"), 1), RectTwips{1080, 3000, 2895, 495});
    FitxObrir =
        quadreText(Panel3D7[1], QStringLiteral("FitxObrir"), RectTwips{120, 120, 2655, 285}, QStringLiteral(" "));
    FileObrir = posa<LlistaFitxers>(Panel3D2, QStringLiteral("FileObrir"), RectTwips{2640, 1320, 2055, 1590});
    DirObrir = posa<LlistaCarpetes>(Panel3D2, QStringLiteral("DirObrir"), RectTwips{240, 1320, 2055, 1605});
    Panel3D5 = panell3D(Panel3D2, QStringLiteral("Panel3D5"), RectTwips{2880, 240, 1815, 975});
    OptionEx[1] = posa<Opcio3D>(Panel3D5, nomElement(QStringLiteral("OptionEx"), 1), RectTwips{120, 480, 615, 255},
                                QStringLiteral(".bin"));
    OptionEx[0] = posa<Opcio3D>(Panel3D5, nomElement(QStringLiteral("OptionEx"), 0), RectTwips{120, 240, 615, 255},
                                QStringLiteral(".cal"));
    OptionEx[0]->setChecked(true);
    accessibilitat::tabuladorALaTriada({OptionEx[0], OptionEx[1]});
    Command1Abrir[0] = posa<BotoPush>(Panel3D5, nomElement(QStringLiteral("Command1Abrir"), 0),
                                      RectTwips{840, 120, 840, 735}, QStringLiteral("Obrir"));
    Frame1[0] = posa<QGroupBox>(Panel3D2, nomElement(QStringLiteral("Frame1"), 0), RectTwips{240, 240, 2535, 975},
                                QStringLiteral("Seleccionar tipus d´arxiu"));
    posaFons(Frame1[0], paleta::gris, QPalette::Window);
    Frame1[0]->setFont(fonts::sansSerif(8.25, true, true));
    // The classic group box: an etched edge whose top line runs through the caption.
    if (QStyle* classic = aspecte::estilClassic())
        Frame1[0]->setStyle(classic);
    ComboExtensions = posa<Combo>(Frame1[0], QStringLiteral("ComboExtensions"), RectTwips{240, 240, 2055, 300});
    // A text field with a list: the text stands on its own until an entry is picked.
    ComboExtensions->setEditable(true);
    ComboExtensions->setInsertPolicy(QComboBox::NoInsert);
    ComboExtensions->setEditText(QStringLiteral(" *.*"));
    ComboExtensions->setFont(fonts::sansSerif(8.25));
    posaFons(ComboExtensions, paleta::blanc, QPalette::Base);
    DriveObrir = posa<LlistaUnitats>(Frame1[0], QStringLiteral("DriveObrir"), RectTwips{240, 600, 2055, 315});
    DriveObrir->setFont(fonts::sansSerif(8.25));
    posaFons(DriveObrir, QColor(224, 224, 224), QPalette::Base);
    posaFons(DriveObrir, QColor(224, 224, 224), QPalette::Button);

    Command3DEixir = posa<Boto3D>(Frame3D1, QStringLiteral("Command3DEixir"), RectTwips{5160, 1320, 1095, 975},
                                  QStringLiteral(" Eixir"));
    Command3DEixir->posaColorCaption(QColor(255, 0, 0));
    Command3DEixir->posaPicture(imatge(Dibuix::Eixir));
    Command3DZoom = posa<Boto3D>(Frame3D1, QStringLiteral("Command3DZoom"), RectTwips{5160, 240, 1095, 975},
                                 QStringLiteral("Visor"));
    Command3DZoom->posaPicture(imatge(Dibuix::Icona));
    relontxe = etiqueta(Frame3D1, QStringLiteral("relontxe"), RectTwips{5160, 3120, 1095, 255}, QStringLiteral(" "));
    relontxe->setAlignment(Qt::AlignCenter);
    relontxe->posaVora(true);

    // The folder list starts where the program was started, on that folder's drive.
    DirObrir->posaCami(QDir::currentPath());
    FileObrir->posaCami(DirObrir->path());
    DriveObrir->posaUnitat(QStorageInfo(DirObrir->path()).rootPath());
    // Controls without a label of their own, as a screen reader names them.
    FitxObrir->setAccessibleName(QStringLiteral("Fitxer"));
    DirObrir->setAccessibleName(QStringLiteral("Carpetes"));
    FileObrir->setAccessibleName(QStringLiteral("Fitxers"));

    // Keyboard order: the picker top to bottom, the load command, then the column and the calibration.
    QWidget* ordre[] = {ComboExtensions, DriveObrir,  DirObrir,         FileObrir,     FitxObrir,
                        OptionEx[0],     OptionEx[1], Command1Abrir[0], Command3DZoom, Command3DEixir,
                        Command3D2,      Command2,    Command3,         eme,           Ene,
                        Unitats,         Command1};
    for (std::size_t i = 0; i + 1 < std::size(ordre); ++i)
        setTabOrder(ordre[i], ordre[i + 1]);
}

void Form1::creaMenus()
{
    // The bar has the controls' font from Finestra already.
    QMenuBar* barra = menuBar();
    menufitxer = barra->addMenu(QStringLiteral("&Fitxer"));
    menufitxer->setObjectName(QStringLiteral("menufitxer"));
    menu1eixir = menufitxer->addAction(QStringLiteral("Ei&xir"));
    menu1eixir->setObjectName(QStringLiteral("menu1eixir"));
    menuopcions = barra->addMenu(QStringLiteral("&Opcions"));
    menuopcions->setObjectName(QStringLiteral("menuopcions"));
    menuzoom = menuopcions->addAction(QStringLiteral("&Visor"));
    menuzoom->setObjectName(QStringLiteral("menuzoom"));
    menuabout = barra->addAction(QStringLiteral("&About..."));
    menuabout->setObjectName(QStringLiteral("menuabout"));

    menuespectre = new QMenu(this);
    menuespectre->setObjectName(QStringLiteral("menuespectre"));
    menutreu = menuespectre->addAction(QStringLiteral("Treu l'espectre"));
    menutreu->setObjectName(QStringLiteral("menutreu"));
}

void Form1::connecta()
{
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3D2, &QPushButton::clicked, this, [this] { Command3D2_Click(); });
    connect(menu1eixir, &QAction::triggered, this, [this] { menu1eixir_Click(); });
    connect(Command3DEixir, &QPushButton::clicked, this, [this] { Command3DEixir_Click(); });
    connect(menuabout, &QAction::triggered, this, [this] { menuabout_Click(); });
    connect(Command3DZoom, &QPushButton::clicked, this, [this] { Command3DZoom_Click(); });
    connect(PictureTitular, &AreaDibuix::dobleClic, this, [this] { PictureTitular_DblClick(); });
    connect(menuzoom, &QAction::triggered, this, [this] { menuzoom_Click(); });
    Picture1->installEventFilter(this);

    connect(DriveObrir, &LlistaUnitats::canvi, this, [this] { DriveObrir_Change(); });
    connect(DirObrir, &LlistaCarpetes::canvi, this, [this] { DirObrir_Change(); });
    connect(ComboExtensions, &QComboBox::activated, this, [this](int i) { ComboExtensions_Click(i); });
    connect(FileObrir, &LlistaFitxers::clicat, this, [this] { FileObrir_Click(); });
    connect(Command1Abrir[0], &QPushButton::clicked, this, [this] { Command1Abrir_Click(0); });

    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(PictureTitular, &AreaDibuix::moviment, this,
            [this](Qt::MouseButtons, double x, double y) { PictureTitular_MouseMove(x, y); });

    for (int i = 0; i < kSlotsVisibles; ++i) {
        fitxergen[i]->installEventFilter(this);
        for (QWidget* w : {static_cast<QWidget*>(fitxergen[i]), static_cast<QWidget*>(fitxertitcol[i])})
            connect(w, &QWidget::customContextMenuRequested, this,
                    [this, i, w](const QPoint& p) { mostraMenuEspectre(i, w->mapToGlobal(p)); });
    }
    connect(menutreu, &QAction::triggered, this, [this] { menutreu_Click(); });
}

bool Form1::eventFilter(QObject* objecte, QEvent* event)
{
    if (objecte != this && arrossegament(event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        for (int i = 0; i < kSlotsVisibles; ++i) {
            if (objecte == fitxergen[i]) {
                const auto* tecla = static_cast<QKeyEvent*>(event);
                if (tecla->key() != Qt::Key_Delete || tecla->modifiers() != Qt::NoModifier)
                    break;
                fitxergen_KeyDown(i, tecla->key());
                return true;
            }
        }
    }
    if (objecte == Picture1 && event->type() == QEvent::MouseButtonDblClick) {
        Picture1_DblClick();
        return true;
    }
    // Qt would also break before the accent of "l´Energia"; this caption breaks at its blanks.
    if (objecte == Label6[1] && event->type() == QEvent::Paint) {
        Etiqueta* e = Label6[1];
        QPainter p(e);
        p.setFont(e->font());
        p.setPen(e->palette().color(QPalette::WindowText));
        const QFontMetrics fm(e->font());
        const QRect r = e->contentsRect();
        int y = r.top();
        for (const QString& linia : liniesPerBlancs(e->caption(), fm, r.width())) {
            p.drawText(QRect(r.left(), y, r.width(), fm.height()), Qt::AlignLeft | Qt::AlignTop, linia);
            y += fm.lineSpacing();
        }
        return true;
    }
    return Finestra::eventFilter(objecte, event);
}

void Form1::closeEvent(QCloseEvent* event)
{
    // Closing would only hide a window that lives for the whole run, and with it the last visible
    // window the program could be ended from; the program ends through the question or not at all.
    event->ignore();
    m_carrega.enAcabar([this] { m_finestres.motor().confirmaSortida(); });
}

// ---------------------------------------------------------------------------------------------------
// Gauges

void Form1::posaGalgues(int valor)
{
    Gauge1->posaValor(valor);
    Gauge2->posaValor(valor);
}

// ---------------------------------------------------------------------------------------------------
// Start-up and status

void Form1::Form_Load()
{
    FitxObrir->clear();
    ComboExtensions->addItems({QStringLiteral("*.*"), QStringLiteral("*.zsp"), QStringLiteral("*.bin"),
                               QStringLiteral("*.cal"), QStringLiteral("*.pca")});
    // Adding the first entry selects it; the list keeps no selection and its own text.
    ComboExtensions->setCurrentIndex(-1);
    ComboExtensions->setEditText(QStringLiteral(" *.*"));
    fetxa->posaCaption(textData(serveis::ara().date()));
    posaVistaInicial(m_magatzem);
}

void Form1::Command2_Click() { Memory->posaCaption(textMemoria(fontMemoria ? fontMemoria() : 0)); }

void Form1::Command3D2_Click() { relontxe->posaCaption(textHora(serveis::ara().time())); }

void Form1::menu1eixir_Click() { m_finestres.motor().confirmaSortida(); }

void Form1::Command3DEixir_Click() { m_finestres.motor().confirmaSortida(); }

void Form1::menuabout_Click() { m_finestres.mostraQuantA(); }

void Form1::Command3DZoom_Click() { m_finestres.mostraIDibuixaVisor(true); }

void Form1::PictureTitular_DblClick() { m_finestres.mostraIDibuixaVisor(false); }

void Form1::menuzoom_Click() { m_finestres.mostraVisorDavant(); }

void Form1::Picture1_DblClick() { menuzoom_Click(); }

// ---------------------------------------------------------------------------------------------------
// File selection and loading

void Form1::DriveObrir_Change()
{
    // A drive that is not there leaves both lists where they were; the drive list keeps the choice.
    if (!DirObrir->posaCami(DriveObrir->unitat()))
        m_missatges.missatge(textos::posaDisquet);
}

void Form1::DirObrir_Change() { FileObrir->posaCami(DirObrir->path()); }

void Form1::ComboExtensions_Click(int index)
{
    if (index < 0 || index >= ComboExtensions->count())
        return;
    FileObrir->posaPatro(ComboExtensions->itemText(index));
}

void Form1::FileObrir_Click()
{
    QByteArray carpeta = QFile::encodeName(QDir::toNativeSeparators(DirObrir->path()));
    if (!carpeta.endsWith(QFile::encodeName(QDir::separator())))
        carpeta += QFile::encodeName(QDir::separator());
    posaFitxObrir(camiComplet(DirObrir->path(), FileObrir->fitxerSeleccionat()),
                  carpeta + FileObrir->fitxerSeleccionatBrut());
}

void Form1::posaFitxObrir(const QString& text, const QByteArray& brut)
{
    FitxObrir->setText(text);
    // The start of the path shows, as in a text box set by the program.
    FitxObrir->setCursorPosition(0);
    m_textTriat = text;
    m_camiTriat = brut;
}

void Form1::Command1Abrir_Click(int)
{
    // The window is drawn during a load; a second "Obrir" meanwhile starts nothing.
    if (m_carrega.enCurs())
        return;
    if (FitxObrir->text().isEmpty()) {
        m_missatges.missatge(textos::seleccionaArxiu);
        return;
    }
    const QString cami = noms::visible(FitxObrir->text());
    const std::string camiFitxer = !m_camiTriat.isEmpty() && FitxObrir->text() == m_textTriat
                                       ? m_camiTriat.toStdString()
                                       : QFile::encodeName(FitxObrir->text()).toStdString();
    const int s = m_magatzem.nombreEspectres;
    const Progres progres = [this](int valor) {
        posaGalgues(valor);
        m_carrega.avanca();
    };
    const bool text = OptionEx[0]->isChecked();
    const Lectura lectura = m_carrega.executa([&] {
        return text ? llegeixFitxerText(camiFitxer, s, m_magatzem, progres)
                    : llegeixFitxerBinari(camiFitxer, s, m_magatzem, progres);
    });
    if (!lectura.correcta()) {
        // By text: a literal's address differs between objects (always so under AddressSanitizer).
        if (m_senseLloc && std::string_view(lectura.missatge) == textos::massaEspectres)
            m_senseLloc->append(cami);
        else
            m_missatges.missatge(lectura.missatge);
    }
    posaGalgues(0);
    // The readers refuse a ninth spectrum; a slot without a label, swatch or check box is never shown.
    if (!lectura.correcta() || s < 0 || s >= kSlotsVisibles)
        return;
    // The program's own formats say nothing of the measurement.
    m_magatzem.metadades[s] = {};
    afegeixCarregat(s, lectura.punts, cami);
}

void Form1::afegeixCarregat(int s, int punts, const QString& cami)
{
    m_magatzem.nombreEspectres = int16_t(s + 1);
    m_puntsLlegits[s] = punts;
    fitxertitcol[s]->show();
    fitxergen[s]->show();
    fitxergen[s]->posaCaption(cami);
    // The caption is cut at the label's end; the whole path is there to point at and to be read.
    fitxergen[s]->setToolTip(cami);
    fitxergen[s]->setAccessibleDescription(cami);
    m_finestres.afegeixEspectre(s, cami);
    m_magatzem.escalaVertical = 1000;
    m_magatzem.ampladaGrafic = arrodoneix16(PictureTitular->ampladaEscala());
    m_magatzem.alcadaGrafic = arrodoneix16(PictureTitular->alcadaEscala());
    // Each load adds the newest spectrum over what the preview already shows.
    Motor& motor = m_finestres.motor();
    motor.dibuixaEixos(*PictureTitular);
    motor.dibuixaDarrerEspectre(*PictureTitular);
}

// ---------------------------------------------------------------------------------------------------
// Removing a spectrum

void Form1::fitxergen_KeyDown(int index, int tecla)
{
    if (tecla == Qt::Key_Delete)
        treuEspectre(index);
}

void Form1::mostraMenuEspectre(int index, const QPoint& global)
{
    if (index < 0 || index >= m_magatzem.nombreEspectres || index >= kSlotsVisibles)
        return;
    m_liniaMenu = index;
    fitxergen[index]->setFocus(Qt::PopupFocusReason);
    menuespectre->popup(global);
}

void Form1::menutreu_Click()
{
    const int s = std::exchange(m_liniaMenu, -1);
    treuEspectre(s);
}

void Form1::treuEspectre(int slot)
{
    const int n = m_magatzem.nombreEspectres;
    if (slot < 0 || slot >= n || slot >= kSlotsVisibles)
        return;
    const QString pregunta = QString::fromUtf8(textos::treureEspectre) + QLatin1Char('\n') + fitxergen[slot]->caption();
    if (!m_missatges.pregunta(pregunta.toStdString()))
        return;
    // The question may have let other events run; the spectrum asked about must still be there.
    if (slot >= m_magatzem.nombreEspectres || !::treuEspectre(m_magatzem, slot))
        return;
    const int resten = m_magatzem.nombreEspectres;
    // The window's own focus control: while the question was up the window may not have been active.
    const bool teniaFocus = std::find(fitxergen.begin(), fitxergen.end(), focusWidget()) != fitxergen.end();
    for (int s = slot; s < resten; ++s) {
        fitxergen[s]->posaCaption(fitxergen[s + 1]->caption());
        fitxergen[s]->setToolTip(fitxergen[s + 1]->toolTip());
        fitxergen[s]->setAccessibleDescription(fitxergen[s + 1]->accessibleDescription());
        m_puntsLlegits[s] = m_puntsLlegits[s + 1];
        m_magatzem.metadades[s] = m_magatzem.metadades[s + 1];
    }
    m_magatzem.metadades[resten] = {};
    // The line freed at the end is as it was before its slot was first loaded.
    fitxergen[resten]->posaCaption(QStringLiteral(" "));
    fitxergen[resten]->setToolTip(QString());
    fitxergen[resten]->setAccessibleDescription(QString());
    fitxertitcol[resten]->hide();
    m_puntsLlegits[resten] = 0;
    if (teniaFocus)
        (resten > 0 ? static_cast<QWidget*>(fitxergen[std::min(slot, resten - 1)]) : Command1Abrir[0])->setFocus();

    const int16_t amplada = m_magatzem.ampladaGrafic;
    const int16_t alcada = m_magatzem.alcadaGrafic;
    m_finestres.treuEspectre(slot);
    redibuixaPrevia();
    m_magatzem.ampladaGrafic = amplada;
    m_magatzem.alcadaGrafic = alcada;
}

void Form1::redibuixaPrevia()
{
    Magatzem& m = m_magatzem;
    const int16_t nombre = m.nombreEspectres;
    const int16_t visibles = m.canalsVisibles;
    const int32_t escala = m.escalaVertical;
    Motor& motor = m_finestres.motor();
    PictureTitular->neteja();
    for (int s = 0; s < nombre && s < kSlotsVisibles; ++s) {
        // What the load of slot s set before it drew.
        m.nombreEspectres = int16_t(s + 1);
        m.canalsVisibles = int16_t(m_puntsLlegits[s]);
        m.escalaVertical = 1000;
        m.ampladaGrafic = arrodoneix16(PictureTitular->ampladaEscala());
        m.alcadaGrafic = arrodoneix16(PictureTitular->alcadaEscala());
        motor.dibuixaEixos(*PictureTitular);
        motor.dibuixaDarrerEspectre(*PictureTitular);
    }
    m.nombreEspectres = nombre;
    m.canalsVisibles = visibles;
    m.escalaVertical = escala;
}

// ---------------------------------------------------------------------------------------------------
// Files named on the command line or dropped on the window

void Form1::obre(const Obertura& obertura)
{
    // A file dropped while another loads comes after it.
    if (m_carrega.enCurs()) {
        m_carrega.enAcabar([this, obertura] { obre(obertura); });
        return;
    }
    if (obertura.format == FormatFitxer::Instrument) {
        obreFormat(obertura.cami, obertura.brut);
        return;
    }
    posaFitxObrir(obertura.cami, obertura.brut);
    OptionEx[obertura.format == FormatFitxer::Binari ? 1 : 0]->setChecked(true);
    Command1Abrir_Click(0);
}

void Form1::showEvent(QShowEvent* event)
{
    Finestra::showEvent(event);
    if (!m_finestres.hiHaObertures())
        return;
    // After the hand-over that shows this window has finished, so the splash is gone by then and
    // a message about a file comes over this window.
    QMetaObject::invokeMethod(
        this,
        [this] {
            const std::vector<Obertura> obertures = m_finestres.prenObertures();
            // The files refused for want of room get one message between them, not one each.
            QStringList senseLloc;
            m_senseLloc = &senseLloc;
            for (const Obertura& o : obertures)
                obre(o);
            m_senseLloc = nullptr;
            if (!senseLloc.isEmpty())
                m_missatges.missatge(textSenseLloc(senseLloc));
        },
        Qt::QueuedConnection);
}

bool Form1::mostraAlSelector(const QString& cami)
{
    const QFileInfo fi(cami);
    if (!fi.exists() || !(fi.isDir() || fi.isFile()))
        return false;
    const QString carpeta = fi.isDir() ? fi.absoluteFilePath() : fi.absolutePath();
    // The drive list follows quietly: its own change would move the folder list to the drive's root.
    {
        const QSignalBlocker bloqueig(DriveObrir);
        DriveObrir->posaUnitat(QStorageInfo(carpeta).rootPath());
    }
    if (!DirObrir->posaCami(carpeta))
        return false;
    if (fi.isDir())
        return true;
    // A file the list's pattern hides still goes into FitxObrir: it is the one the user dropped.
    FileObrir->selecciona(fi.fileName());
    posaFitxObrir(camiComplet(DirObrir->path(), fi.fileName()));
    return true;
}

QString Form1::camiArrossegat(const QMimeData* dades)
{
    if (!dades || !dades->hasUrls())
        return {};
    const QList<QUrl> urls = dades->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return {};
    const QFileInfo fi(urls.front().toLocalFile());
    return fi.exists() && (fi.isFile() || fi.isDir()) ? fi.absoluteFilePath() : QString();
}

bool Form1::arrossegament(QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (camiArrossegat(e->mimeData()).isEmpty())
            return false;
        e->acceptProposedAction();
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QString cami = camiArrossegat(e->mimeData());
        if (cami.isEmpty())
            return false;
        e->acceptProposedAction();
        // A spectrum of an instrument's format loads at once; anything else goes to the file picker.
        if (carregaFormats::esFormatInstrument(cami))
            QMetaObject::invokeMethod(
                this,
                [this, cami] {
                    obre(Obertura{FormatFitxer::Instrument, cami});
                },
                Qt::QueuedConnection);
        else
            mostraAlSelector(cami);
        return true;
    }
    default:
        return false;
    }
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    if (!arrossegament(event))
        event->ignore();
}

void Form1::dragMoveEvent(QDragMoveEvent* event)
{
    if (!arrossegament(event))
        event->ignore();
}

void Form1::dropEvent(QDropEvent* event)
{
    if (!arrossegament(event))
        event->ignore();
}

// ---------------------------------------------------------------------------------------------------
// Calibration and preview readout

void Form1::Command3_Click() { PanelCalibrat->show(); }

void Form1::Command1_Click()
{
    m_magatzem.calibratM = valorInicial(eme->text().toStdString());
    m_magatzem.calibratN = valorInicial(Ene->text().toStdString());
    m_magatzem.unitatsEnergia = Unitats->text().toStdString();
    // The keyboard goes back to the button that opened the panel, not on to the next control.
    const bool teniaFocus = PanelCalibrat->isAncestorOf(QApplication::focusWidget());
    PanelCalibrat->hide();
    if (teniaFocus)
        Command3->setFocus();
}

void Form1::aplicaCalibrat(const QString& M, const QString& N, const QString& unitats)
{
    eme->setText(M);
    Ene->setText(N);
    Unitats->setText(unitats);
    Command1_Click();
}

void Form1::PictureTitular_MouseMove(double x, double y)
{
    m_magatzem.escalaVertical = 1000;
    coordx->posaCaption(textCoordX(x, m_magatzem.canalsVisibles, m_magatzem.ampladaGrafic));
    coordy->posaCaption(textCoordY(y, m_magatzem.alcadaGrafic));
}

// ---------------------------------------------------------------------------------------------------
// Texts

QString Form1::textData(const QDate& data, const QLocale& locale)
{
    // The stand-alone name: some languages put a preposition into the name used inside a date.
    return QStringLiteral("%1-%2-%3")
        .arg(data.day(), 2, 10, QLatin1Char('0'))
        .arg(locale.standaloneMonthName(data.month(), QLocale::LongFormat))
        .arg(data.year(), 4, 10, QLatin1Char('0'));
}

QString Form1::textHora(const QTime& hora) { return hora.toString(QStringLiteral("HH:mm:ss")); }

std::string Form1::textSenseLloc(const QStringList& noms)
{
    constexpr qsizetype kMostrats = 20;
    QString text = QString::fromUtf8(textos::massaEspectres) + QStringLiteral("\n\nNo s'han obert:");
    for (qsizetype i = 0; i < std::min(noms.size(), kMostrats); ++i)
        text += QLatin1Char('\n') + noms[i];
    if (noms.size() > kMostrats)
        text += QStringLiteral("\ni %1 més.").arg(noms.size() - kMostrats);
    return text.toStdString();
}

QString Form1::textMemoria(uint64_t bytes)
{
    return QLatin1Char(' ') + QString::number(bytes / 1024) + QStringLiteral(" KB de Memória Lliure.");
}

QString Form1::camiComplet(const QString& carpeta, const QString& fitxer)
{
    QString d = QDir::toNativeSeparators(carpeta);
    if (!d.endsWith(QDir::separator()))
        d += QDir::separator();
    return d + fitxer;
}

QString Form1::textCoordX(double x, int canalsVisibles, int ampladaGrafic)
{
    // The preview's channels count from 0, whatever the first channel shown.
    const GeometriaGrafic g(ampladaGrafic, 0, 0, canalsVisibles, 0);
    if (g.ampleUtil() == 0)
        return QString();
    return textQt(textSimple(g.canalDesDeZero(x)));
}

QString Form1::textCoordY(double y, int alcadaGrafic)
{
    // The preview's counts are read on a full scale of 1000.
    const GeometriaGrafic g(0, alcadaGrafic, 1000.0, 0, 0);
    if (g.altUtil() == 0)
        return QString();
    return textQt(textSimple(g.comptes(y)));
}

QStringList Form1::liniesPerBlancs(const QString& text, const QFontMetrics& metriques, int amplada)
{
    QStringList linies;
    QString linia;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        while (j < n && text[j] == QLatin1Char(' '))
            ++j;
        qsizetype k = j;
        while (k < n && text[k] != QLatin1Char(' '))
            ++k;
        const QString blancs = text.mid(i, j - i);
        const QString paraula = text.mid(j, k - j);
        if (!linia.trimmed().isEmpty() && !paraula.isEmpty() &&
            metriques.horizontalAdvance(linia + blancs + paraula) > amplada) {
            linies << linia;
            linia = paraula;
        } else {
            linia += blancs + paraula;
        }
        i = k;
    }
    if (!linia.isEmpty() || linies.isEmpty())
        linies << linia;
    return linies;
}

// ---------------------------------------------------------------------------------------------------
// Files of the instruments' formats

void Form1::obreFormat(const QString& cami, const QByteArray& brut)
{
    mostraAlSelector(cami);
    const int s = m_magatzem.nombreEspectres;
    if (s >= kSlotsVisibles) {
        if (m_senseLloc)
            m_senseLloc->append(cami);
        else
            m_missatges.missatge(textos::massaEspectres);
        return;
    }
    const QByteArray bytes = brut.isEmpty() ? QFile::encodeName(cami) : brut;
    // The read itself with the windows drawn as it goes; the choice of a record after it.
    const formats::Progres progres = [this](int v) {
        posaGalgues(v);
        m_carrega.avanca();
    };
    const formats::Lectura lectura = m_carrega.executa([&] { return formats::llegeix(bytes.toStdString(), progres); });
    carregaFormats::Resultat r = carregaFormats::carrega(lectura, bytes, s, m_magatzem, triaRegistre);
    posaGalgues(0);
    if (!r.missatge.isEmpty()) {
        m_missatges.missatge(r.missatge.toStdString());
        return;
    }
    if (r.punts == 0)
        return; // the choice of a record was cancelled
    afegeixCarregat(s, r.punts, noms::visible(cami));
    Memory->posaCaption(r.estat);
    Memory->setToolTip(r.detallEstat);
    // The file's calibration is offered only while none is applied: one the user applied stays.
    if (m_magatzem.calibratM == 0 && !r.preguntaCalibrat.isEmpty() &&
        m_missatges.pregunta(r.preguntaCalibrat.toStdString()))
        aplicaCalibrat(r.M, r.N, r.unitats);
}
