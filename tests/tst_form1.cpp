#include "ProgramaIniciat.h"
#include "Aplicacio.h"
#include "AreaDibuix.h"
#include "CarregaVisible.h"
#include "Control.h"
#include "Controls.h"
#include "Fonts.h"
#include "Form1.h"
#include "Form2.h"
#include "Form4.h"
#include "Imatges.h"
#include "Llistes.h"
#include "Magatzem.h"
#include "Memoria.h"
#include "MissatgesFals.h"
#include "Nombres.h"
#include "TextControl.h"
#include "Textos.h"
#include "Twips.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QScreen>
#include <QTest>
#include <qplatformdefs.h>

#include <cmath>
#include <memory>

namespace {

// A fresh program: store, engine and windows, messages recorded by the fake.
struct Programa : ProgramaIniciat {
    // On a real display the window takes the keyboard once it is mapped, which comes later still.
    Programa() { (void)QTest::qWaitForWindowActive(&f1); }
    Magatzem& m() { return app.magatzem(); }

    void carrega(const QString& cami, int opcio)
    {
        control<QuadreText>(f1, "FitxObrir")->setText(cami);
        elementDe<Opcio3D>(f1, "OptionEx", opcio)->setChecked(true);
        QTest::mouseClick(elementDe<BotoPush>(f1, "Command1Abrir", 0), Qt::LeftButton);
    }
};

QStringList mostres(const QString& patro)
{
    QDir d(QStringLiteral(ZENTAVO_SAMPLES_DIR));
    QStringList camins;
    for (const QString& nom : d.entryList({patro}, QDir::Files, QDir::Name))
        camins << d.absoluteFilePath(nom);
    return camins;
}

std::vector<std::string> missatgesDe(std::initializer_list<const char*> textos)
{
    std::vector<std::string> v;
    for (const char* t : textos)
        v.emplace_back(t);
    return v;
}

// Counts of a spectrum file, read here on their own so the store can be checked against them.
struct Punts {
    std::vector<int32_t> canals;
    std::vector<int32_t> comptes;
};

Punts puntsBinari(const QString& cami)
{
    QFile f(cami);
    Punts p;
    if (!f.open(QIODevice::ReadOnly))
        return p;
    const QByteArray b = f.readAll();
    if (b.size() < 268)
        return p;
    const int n = int16_t(uint8_t(b[266]) | (uint8_t(b[267]) << 8));
    for (int i = 0; i <= n && i < kPunts && 512 + 4 * i + 3 < b.size(); ++i) {
        const int o = 512 + 4 * i;
        const uint32_t v = uint32_t(uint8_t(b[o])) | uint32_t(uint8_t(b[o + 1])) << 8 |
                           uint32_t(uint8_t(b[o + 2])) << 16 | uint32_t(uint8_t(b[o + 3])) << 24;
        p.canals.push_back(i);
        p.comptes.push_back(int32_t(v));
    }
    return p;
}

Punts puntsText(const QString& cami)
{
    QFile f(cami);
    Punts p;
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return p;
    const QStringList linies = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
    QStringList camps;
    for (int i = 5; i < linies.size(); ++i)
        for (const QString& c : linies[i].split(QLatin1Char(',')))
            if (!c.trimmed().isEmpty())
                camps << c.trimmed();
    for (int i = 0; i + 2 < camps.size(); i += 3) {
        p.canals.push_back(int32_t(std::lround(camps[i].toDouble())));
        p.comptes.push_back(int32_t(std::lround(camps[i + 1].toDouble())));
    }
    return p;
}

int comptaColor(const QImage& img, QRgb color)
{
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (color & 0xFFFFFF))
                ++n;
    return n;
}

int comptaNoBlancs(const QImage& img) { return img.width() * img.height() - comptaColor(img, qRgb(255, 255, 255)); }

// Pixels drawn in a and blank again in b.
int esborrats(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height() && y < b.height(); ++y)
        for (int x = 0; x < a.width() && x < b.width(); ++x)
            if ((a.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF && (b.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                ++n;
    return n;
}

// The four ways of opening the viewer from the main window: "Visor", a double click on the preview,
// the menu item and a double click on the decorative picture.
void obreVisorPer(Programa& p, int via)
{
    switch (via) {
    case 0:
        QTest::mouseClick(control<Boto3D>(p.f1, "Command3DZoom"), Qt::LeftButton);
        break;
    case 1:
        QTest::mouseDClick(control<AreaDibuix>(p.f1, "PictureTitular"), Qt::LeftButton);
        break;
    case 2:
        control<QAction>(p.f1, "menuzoom")->trigger();
        break;
    default:
        QTest::mouseDClick(control<Imatge>(p.f1, "Picture1"), Qt::LeftButton, {}, QPoint(20, 20));
        break;
    }
}

const QString kSenseText = QStringLiteral("<cap>");

} // namespace

class TstForm1 : public QObject {
    Q_OBJECT
private slots:
    void disposicio_data();
    void disposicio();
    void menus_data();
    void menus();
    void estatInicial();
    void colorsDeLesMostres();
    void bisellsSencers_data();
    void bisellsSencers();
    void marcDelTipusDArxiu();
    void liniesPerBlancs_data();
    void liniesPerBlancs();
    void etiquetaUnitatsEnDuesLinies();

    void carregaMostra_data();
    void carregaMostra();
    void carregaCamiBuit();
    void previaSenseCarregarElVisor();
    void carregaCamiDeBlancs();
    void binariLlegitComText();
    void textEnormeNoEsPerdElCarregat();
    void errorSeguitDeCarregaAlMateixSlot();
    void duesCarreguesApilades();
    void carregaLlargaPintaIEspera();
    void finsAVuitEspectres();

    void textData_data();
    void textData();
    void textHora();
    void textMemoria_data();
    void textMemoria();
    void botoMemoria();
    void rellotge();
    void eixir_data();
    void eixir();
    void obreVisor_data();
    void obreVisor();
    void visorAlDavant_data();
    void visorAlDavant();
    void about();

    void calibrat_data();
    void calibrat();
    void calibratCobreixImatge();
    void lectura_data();
    void lectura();
    void lecturaAmbRatoli();

    void camiComplet_data();
    void camiComplet();
    void triaFitxerIPatro();
    void unitatNoPreparada();
    void accessibilitat();
};

// ---------------------------------------------------------------------------------------------------
// Layout

void TstForm1::disposicio_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("pare");
    QTest::addColumn<double>("l");
    QTest::addColumn<double>("t");
    QTest::addColumn<double>("w");
    QTest::addColumn<double>("h");
    QTest::addColumn<QString>("text");

    struct Fila {
        const char* nom;
        const char* pare;
        double l, t, w, h;
        QString text;
    };
    const QString no = kSenseText;
    const Fila files[] = {
        {"Gauge2", "", 5520, 6840, 735, 735, no},
        {"Panel3D10", "", 240, 6840, 5055, 855, no},
        {"Gauge1", "Panel3D10", 120, 120, 4815, 615, no},
        {"Panel3D11", "", 5400, 4320, 975, 2415, no},
        {"Panel3D9", "", 240, 4320, 5055, 2415, QStringLiteral(" ")},
        {"fitxergen(0)", "Panel3D9", 360, 240, 4335, 255, QStringLiteral(" ")},
        {"fitxergen(7)", "Panel3D9", 360, 1920, 4335, 255, QStringLiteral(" ")},
        {"fitxertitcol(0)", "Panel3D9", 200, 240, 75, 195, no},
        {"fitxertitcol(3)", "Panel3D9", 195, 960, 75, 195, no},
        {"fitxertitcol(7)", "Panel3D9", 195, 1920, 75, 195, no},
        {"Panel3D4", "", 6480, 4320, 5295, 3375, QStringLiteral("Panel3D4")},
        {"PictureTitular", "Panel3D4", 120, 120, 5055, 3135, no},
        {"escalatitular", "PictureTitular", 4680, 0, 375, 255, QStringLiteral(" 1 K")},
        {"Label1", "PictureTitular", 4080, 0, 735, 255, QStringLiteral("Escala:")},
        {"coordenades", "", 8160, 7800, 3735, 495, QStringLiteral(" ")},
        {"Label3(1)", "coordenades", 1920, 120, 255, 375, QStringLiteral(" Y:")},
        {"Label3(0)", "coordenades", 120, 120, 255, 255, QStringLiteral("X:")},
        {"coordy", "coordenades", 2280, 120, 1335, 255, QStringLiteral(" ")},
        {"coordx", "coordenades", 360, 120, 1455, 255, QString()},
        {"panell", "", 4080, 7800, 3855, 495, QStringLiteral(" ")},
        {"fetxa", "panell", 120, 120, 3615, 255, no},
        {"Memory", "", 120, 7800, 3735, 495, QStringLiteral(" ")},
        {"Frame3D1", "", 240, 120, 11535, 3975, no},
        {"PanelCalibrat", "Frame3D1", 6360, 240, 5055, 3615, QStringLiteral(" ")},
        {"Panel3D1", "PanelCalibrat", 240, 1080, 3495, 2295, QStringLiteral("  ")},
        {"Panel3D6(0)", "Panel3D1", 1200, 240, 2055, 495, QStringLiteral(" ")},
        {"eme", "Panel3D6(0)", 120, 120, 1815, 285, QStringLiteral(" ")},
        {"Panel3D6(1)", "Panel3D1", 1200, 840, 2055, 495, QStringLiteral(" ")},
        {"Ene", "Panel3D6(1)", 120, 120, 1815, 285, QStringLiteral(" ")},
        {"Panel3D6(2)", "Panel3D1", 1200, 1440, 2055, 615, QStringLiteral(" ")},
        {"Unitats", "Panel3D6(2)", 120, 120, 1815, 375, QStringLiteral(" ")},
        {"Label5", "Panel3D1", 480, 360, 615, 255, QStringLiteral(" M  =")},
        {"Label6(0)", "Panel3D1", 480, 960, 495, 255, QStringLiteral(" N =")},
        {"Label6(1)", "Panel3D1", 240, 1560, 1095, 495, QStringLiteral("Unitats de     l´Energia")},
        {"Panel3D8", "PanelCalibrat", 3960, 1560, 855, 1335, QStringLiteral(" ")},
        {"Command1", "Panel3D8", 120, 120, 615, 1095, QStringLiteral("OK")},
        {"Label2", "PanelCalibrat", 600, 240, 3615, 375, QStringLiteral(" Aplicar el Calibrat en Energia")},
        {"Label4", "PanelCalibrat", 1320, 720, 2175, 375, QStringLiteral("E = M Canals + N")},
        {"Picture1", "Frame3D1", 6720, 360, 4455, 3375, no},
        {"Command3", "Picture1", 3240, 2760, 1095, 495, QStringLiteral("Calibrat")},
        {"Command2", "Frame3D1", 5160, 3480, 1095, 375, QStringLiteral("Memòria")},
        {"Command3D2", "Frame3D1", 5400, 2400, 615, 615, QStringLiteral(" ")},
        {"Panel3D2", "Frame3D1", 120, 240, 4935, 3615, no},
        {"Panel3D7(1)", "Panel3D2", 1080, 3000, 2895, 495, no},
        {"FitxObrir", "Panel3D7(1)", 120, 120, 2655, 285, QString()},
        {"FileObrir", "Panel3D2", 2640, 1320, 2055, 1590, no},
        {"DirObrir", "Panel3D2", 240, 1320, 2055, 1605, no},
        {"Panel3D5", "Panel3D2", 2880, 240, 1815, 975, no},
        {"OptionEx(1)", "Panel3D5", 120, 480, 615, 255, QStringLiteral(".bin")},
        {"OptionEx(0)", "Panel3D5", 120, 240, 615, 255, QStringLiteral(".cal")},
        {"Command1Abrir(0)", "Panel3D5", 840, 120, 840, 735, QStringLiteral("Obrir")},
        {"Frame1(0)", "Panel3D2", 240, 240, 2535, 975, QStringLiteral("Seleccionar tipus d´arxiu")},
        {"ComboExtensions", "Frame1(0)", 240, 240, 2055, 300, QStringLiteral(" *.*")},
        {"DriveObrir", "Frame1(0)", 240, 600, 2055, 315, no},
        {"Command3DEixir", "Frame3D1", 5160, 1320, 1095, 975, QStringLiteral(" Eixir")},
        {"Command3DZoom", "Frame3D1", 5160, 240, 1095, 975, QStringLiteral("Visor")},
        {"relontxe", "Frame3D1", 5160, 3120, 1095, 255, QStringLiteral(" ")},
    };
    for (const Fila& f : files)
        QTest::newRow(f.nom) << QString::fromLatin1(f.nom) << QString::fromLatin1(f.pare) << f.l << f.t << f.w << f.h
                             << f.text;
}

void TstForm1::disposicio()
{
    QFETCH(QString, nom);
    QFETCH(QString, pare);
    QFETCH(double, l);
    QFETCH(double, t);
    QFETCH(double, w);
    QFETCH(double, h);
    QFETCH(QString, text);

    Programa p;
    const auto trobats = p.f1.findChildren<QWidget*>(nom);
    QCOMPARE(trobats.size(), 1);
    QWidget* control = trobats.first();
    QWidget* contenidor = control->parentWidget();
    if (pare.isEmpty())
        QCOMPARE(contenidor, p.f1.client());
    else
        QCOMPARE(contenidor->objectName(), pare);
    QCOMPARE(control->geometry(), EscalaTwips::pantalla().toPixel(RectTwips{l, t, w, h}));
    if (text != kSenseText)
        QCOMPARE(textDe(control), text);
}

void TstForm1::menus_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("text");
    QTest::newRow("menufitxer") << "menufitxer"
                                << ""
                                << "&Fitxer";
    QTest::newRow("menu1eixir") << "menu1eixir"
                                << "menufitxer"
                                << "Ei&xir";
    QTest::newRow("menuopcions") << "menuopcions"
                                 << ""
                                 << "&Opcions";
    QTest::newRow("menuzoom") << "menuzoom"
                              << "menuopcions"
                              << "&Visor";
    QTest::newRow("menuabout") << "menuabout"
                               << ""
                               << "&About...";
}

void TstForm1::menus()
{
    QFETCH(QString, nom);
    QFETCH(QString, menu);
    QFETCH(QString, text);
    Programa p;
    QAction* accio = nullptr;
    if (auto* m = p.f1.findChild<QMenu*>(nom))
        accio = m->menuAction();
    else
        accio = p.f1.findChild<QAction*>(nom);
    QVERIFY(accio);
    QCOMPARE(accio->text(), text);
    QVERIFY(accio->isEnabled());
    QVERIFY(!accio->isChecked());
    QVERIFY(accio->shortcut().isEmpty());
    if (menu.isEmpty()) {
        QVERIFY(p.f1.menuBar()->actions().contains(accio));
    } else {
        auto* pare = p.f1.findChild<QMenu*>(menu);
        QVERIFY(pare);
        QVERIFY(pare->actions().contains(accio));
    }
    if (nom == QLatin1String("menuabout"))
        QVERIFY(!accio->menu()); // a command of its own, no submenu
}

void TstForm1::estatInicial()
{
    // The day before the window is made and the day after: a midnight between them leaves either.
    const QString abans = Form1::textData(QDate::currentDate());
    Programa p;
    const QString despres = Form1::textData(QDate::currentDate());
    Form1& f = p.f1;
    QCOMPARE(f.windowTitle(), QStringLiteral(" Zentavo 1.1"));
    // A window manager that ignores the maximized state drops it, while giving the window the screen.
    QVERIFY(f.windowState() & Qt::WindowMaximized || f.frameGeometry().contains(f.screen()->availableGeometry()));
    QCOMPARE(f.font(), fonts::gotica(8.25));
    QVERIFY(control<Panell3D>(f, "PanelCalibrat")->isHidden());
    for (int s = 0; s < 8; ++s) {
        QVERIFY2(elementDe<Etiqueta>(f, "fitxertitcol", s)->isHidden(), qPrintable(QString::number(s)));
        QCOMPARE(elementDe<Etiqueta>(f, "fitxergen", s)->caption(), QStringLiteral(" "));
    }
    QCOMPARE(control<Galga>(f, "Gauge1")->value(), 0);
    QCOMPARE(control<Galga>(f, "Gauge2")->value(), 0);
    QCOMPARE(control<Galga>(f, "Gauge1")->maximum(), 100);
    QVERIFY(elementDe<Opcio3D>(f, "OptionEx", 0)->isChecked());
    QVERIFY(!elementDe<Opcio3D>(f, "OptionEx", 1)->isChecked());
    QCOMPARE(control<QuadreText>(f, "FitxObrir")->text(), QString());

    QStringList entrades;
    for (int i = 0; i < control<Combo>(f, "ComboExtensions")->count(); ++i)
        entrades << control<Combo>(f, "ComboExtensions")->itemText(i);
    QCOMPARE(entrades, QStringList({"*.*", "*.zsp", "*.bin", "*.cal", "*.pca"}));
    QCOMPARE(control<Combo>(f, "ComboExtensions")->currentIndex(), -1);
    QCOMPARE(control<Combo>(f, "ComboExtensions")->currentText(), QStringLiteral(" *.*"));
    QCOMPARE(control<LlistaFitxers>(f, "FileObrir")->pattern(), QStringLiteral("*.*"));
    QCOMPARE(control<LlistaCarpetes>(f, "DirObrir")->path(), QDir::currentPath());
    QCOMPARE(control<LlistaFitxers>(f, "FileObrir")->path(), control<LlistaCarpetes>(f, "DirObrir")->path());

    // The date of the day the window was made.
    QVERIFY2(control<Etiqueta>(f, "fetxa")->caption() == abans || control<Etiqueta>(f, "fetxa")->caption() == despres,
             qPrintable(control<Etiqueta>(f, "fetxa")->caption()));

    const Magatzem& m = p.m();
    QCOMPARE(m.canalsVisibles, int16_t(2050));
    QCOMPARE(m.canalInicial, int16_t(0));
    QCOMPARE(m.canalFinal, int16_t(2047));
    QCOMPARE(m.grossorLinia, int16_t(1));
    QCOMPARE(m.modeLinia, int16_t(0));
    QCOMPARE(m.estilLinia, int16_t(0));
    QCOMPARE(m.escalaVertical, 0);
    QCOMPARE(m.nombreEspectres, int16_t(0));
    QVERIFY(p.missatges.mostrats.empty());
    // The viewer is there from the start, but runs its creation steps only when something refers to it.
    QVERIFY(!p.app.visorCarregat());
}

void TstForm1::colorsDeLesMostres()
{
    // Each swatch stands left of its slot's label in the slot's colour; slot 3 is a darker green.
    const QRgb colors[8] = {qRgb(0, 0, 0),     qRgb(0, 0, 255),   qRgb(255, 0, 0),   qRgb(0, 192, 0),
                            qRgb(0, 192, 192), qRgb(192, 0, 192), qRgb(192, 192, 0), qRgb(0, 64, 64)};
    Programa p;
    for (int s = 0; s < 8; ++s) {
        Etiqueta* mostra = elementDe<Etiqueta>(p.f1, "fitxertitcol", s);
        mostra->show();
        const QImage vist = mostra->grab().toImage();
        QCOMPARE(vist.pixel(vist.rect().center()) & 0xFFFFFF, colors[s] & 0xFFFFFF);
        QVERIFY(mostra->geometry().right() < elementDe<Etiqueta>(p.f1, "fitxergen", s)->geometry().left());
        QCOMPARE(mostra->geometry().top(), elementDe<Etiqueta>(p.f1, "fitxergen", s)->geometry().top());
    }
}

// Every 3-D panel of the window.
const char* const kPanells[] = {
    "Panel3D10", "Panel3D11",   "Panel3D9",    "Panel3D4",    "coordenades", "panell",   "Memory",      "PanelCalibrat",
    "Panel3D1",  "Panel3D6(0)", "Panel3D6(1)", "Panel3D6(2)", "Panel3D8",    "Panel3D2", "Panel3D7(1)", "Panel3D5"};

void TstForm1::bisellsSencers_data()
{
    QTest::addColumn<QString>("nom");
    for (const char* nom : kPanells)
        QTest::newRow(nom) << QString::fromLatin1(nom);
}

void TstForm1::bisellsSencers()
{
    // No control inside a panel may paint over its two-pixel bevel: the edge looks the same with the
    // panel's contents drawn as without them.
    QFETCH(QString, nom);
    Programa p;
    QCOMPARE(p.f1.findChildren<Panell3D*>().size(), qsizetype(std::size(kPanells)));
    control<Panell3D>(p.f1, "PanelCalibrat")->show();
    auto* panell = p.f1.findChild<Panell3D*>(nom);
    QVERIFY(panell);
    QImage sol(panell->size(), QImage::Format_RGB32);
    QImage ple(panell->size(), QImage::Format_RGB32);
    sol.fill(Qt::magenta);
    ple.fill(Qt::magenta);
    panell->render(&sol, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    panell->render(&ple, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    const int w = sol.width();
    const int h = sol.height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool vora = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
            if (vora && sol.pixel(x, y) != ple.pixel(x, y))
                QFAIL(qPrintable(QStringLiteral("bevel covered at %1,%2").arg(x).arg(y)));
        }
}

void TstForm1::marcDelTipusDArxiu()
{
    // The classic group box: the edge's top line runs at the height of the caption, not below it.
    Programa p;
    QGroupBox* marc = elementDe<QGroupBox>(p.f1, "Frame1", 0);
    const QImage vist = marc->grab().toImage();
    const int x = vist.width() - 4; // right of the caption and of the lists inside
    int primer = -1;
    for (int y = 0; y < vist.height() && primer < 0; ++y)
        if (qGray(vist.pixel(x, y)) < 160)
            primer = y;
    QVERIFY(primer >= 0);
    QVERIFY2(primer < QFontMetrics(marc->font()).height(), qPrintable(QString::number(primer)));
    // Its grey face, not the marble, behind the caption.
    QCOMPARE(vist.pixel(1, 1) & 0xFFFFFF, qRgb(192, 192, 192) & 0xFFFFFF);
}

void TstForm1::liniesPerBlancs_data()
{
    // The width is that of a reference text in the same font, so the rows hold for any font.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("referencia");
    QTest::addColumn<QStringList>("linies");
    QTest::newRow("hi cap") << "abc def"
                            << "abc def" << QStringList{"abc def"};
    QTest::newRow("trenca al blanc") << "abc def ghi"
                                     << "abc def" << QStringList{"abc def", "ghi"};
    QTest::newRow("blancs de la ruptura fora") << "abc     def"
                                               << "abc" << QStringList{"abc", "def"};
    QTest::newRow("blancs interiors es queden") << "a  b  cccccc"
                                                << "a  b" << QStringList{"a  b", "cccccc"};
    QTest::newRow("accent no trenca") << "de l´Energia"
                                      << "de l´E" << QStringList{"de", "l´Energia"};
    QTest::newRow("paraula massa llarga") << "abcdefgh"
                                          << "abc" << QStringList{"abcdefgh"};
    QTest::newRow("blanc inicial") << " abc def"
                                   << " abc" << QStringList{" abc", "def"};
    QTest::newRow("buit") << ""
                          << "abc" << QStringList{""};
}

void TstForm1::liniesPerBlancs()
{
    QFETCH(QString, text);
    QFETCH(QString, referencia);
    QFETCH(QStringList, linies);
    const QFontMetrics fm(fonts::sansSerif(8.25));
    QCOMPARE(Form1::liniesPerBlancs(text, fm, fm.horizontalAdvance(referencia)), linies);
}

void TstForm1::etiquetaUnitatsEnDuesLinies()
{
    Programa p;
    Etiqueta* e = elementDe<Etiqueta>(p.f1, "Label6", 1);
    QCOMPARE(Form1::liniesPerBlancs(e->caption(), QFontMetrics(e->font()), e->contentsRect().width()),
             QStringList({"Unitats de", "l´Energia"}));
    // Both lines are drawn: dark pixels in the upper and in the lower half.
    control<Panell3D>(p.f1, "PanelCalibrat")->show();
    const QImage vist = e->grab().toImage();
    auto foscos = [&](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < vist.width(); ++x)
                if (qGray(vist.pixel(x, y)) < 80)
                    ++n;
        return n;
    };
    const int lineSpacing = QFontMetrics(e->font()).lineSpacing();
    QVERIFY(foscos(0, lineSpacing) > 0);
    QVERIFY(foscos(lineSpacing, vist.height()) > 0);
}

// ---------------------------------------------------------------------------------------------------
// Loading

void TstForm1::carregaMostra_data()
{
    QTest::addColumn<QString>("cami");
    QTest::addColumn<int>("opcio");
    for (const QString& c : mostres(QStringLiteral("*.cal")))
        QTest::newRow(qPrintable(QFileInfo(c).fileName())) << c << 0;
    for (const QString& c : mostres(QStringLiteral("*.bin")))
        QTest::newRow(qPrintable(QFileInfo(c).fileName())) << c << 1;
}

void TstForm1::carregaMostra()
{
    QFETCH(QString, cami);
    QFETCH(int, opcio);
    const Punts esperats = opcio == 0 ? puntsText(cami) : puntsBinari(cami);
    QVERIFY(!esperats.comptes.empty());

    Programa p;
    p.carrega(cami, opcio);
    Form1& f = p.f1;
    const Magatzem& m = p.m();
    QVERIFY(p.missatges.mostrats.empty());
    QCOMPARE(m.nombreEspectres, int16_t(1));
    QCOMPARE(m.canalsVisibles, int16_t(esperats.comptes.size()));
    for (std::size_t i = 0; i < esperats.comptes.size(); ++i) {
        QCOMPARE(m.canals(int(i), 0), esperats.canals[i]);
        QCOMPARE(m.comptes(int(i), 0), esperats.comptes[i]);
    }
    QCOMPARE(control<Galga>(f, "Gauge1")->value(), 0);
    QCOMPARE(control<Galga>(f, "Gauge2")->value(), 0);
    QVERIFY(!elementDe<Etiqueta>(f, "fitxertitcol", 0)->isHidden());
    QVERIFY(elementDe<Etiqueta>(f, "fitxertitcol", 1)->isHidden());
    QVERIFY(!elementDe<Etiqueta>(f, "fitxergen", 0)->isHidden());
    QCOMPARE(elementDe<Etiqueta>(f, "fitxergen", 0)->caption(), cami);
    QCOMPARE(elementDe<Etiqueta>(f, "fitxergen", 1)->caption(), QStringLiteral(" "));
    QVERIFY(p.app.visorCarregat());
    Form2& f2 = p.app.form2();
    QCOMPARE(elementDe<Casella3D>(f2, "fitxer", 0)->text(), cami);
    QVERIFY(elementDe<Casella3D>(f2, "fitxer", 0)->isChecked());
    QVERIFY(!elementDe<Casella3D>(f2, "fitxer", 1)->isChecked());
    QCOMPARE(m.escalaVertical, 1000);
    QCOMPARE(m.ampladaGrafic, arrodoneix16(control<AreaDibuix>(f, "PictureTitular")->ampladaEscala()));
    QCOMPARE(m.alcadaGrafic, arrodoneix16(control<AreaDibuix>(f, "PictureTitular")->alcadaEscala()));
    QCOMPARE(m.ampladaGrafic, int16_t(5055));
    QCOMPARE(m.alcadaGrafic, int16_t(3135));
    QVERIFY(comptaNoBlancs(control<AreaDibuix>(f, "PictureTitular")->imatgeRetinguda()) > 0);
    // The viewer is only told; it draws at its next redraw.
    QCOMPARE(comptaNoBlancs(control<AreaDibuix>(f2, "PictureGeneral")->imatgeRetinguda()), 0);
    // The path stays, so "Obrir" again loads the same file into the next slot.
    QCOMPARE(control<QuadreText>(f, "FitxObrir")->text(), cami);
    QTest::mouseClick(elementDe<BotoPush>(f, "Command1Abrir", 0), Qt::LeftButton);
    QCOMPARE(m.nombreEspectres, int16_t(2));
    QCOMPARE(elementDe<Etiqueta>(f, "fitxergen", 1)->caption(), cami);
    QVERIFY(elementDe<Casella3D>(f2, "fitxer", 1)->isChecked());
}

void TstForm1::previaSenseCarregarElVisor()
{
    // Drawing the preview asks the viewer about its frame; that runs none of the viewer's creation steps.
    Programa p;
    p.m().ampladaGrafic = 5055;
    p.m().alcadaGrafic = 3135;
    p.m().unitatsEnergia = "keV";
    p.app.motor().dibuixaEixos(*control<AreaDibuix>(p.f1, "PictureTitular"));
    QVERIFY(comptaNoBlancs(control<AreaDibuix>(p.f1, "PictureTitular")->imatgeRetinguda()) > 0);
    QVERIFY(!p.app.visorCarregat());
    // The first reference takes the store as it stands then: the unit typed before it reaches the label.
    auto* unitat = p.app.form2().findChild<Etiqueta*>(QStringLiteral("Unit"));
    QVERIFY(unitat);
    QCOMPARE(unitat->caption(), QStringLiteral("keV"));
}

void TstForm1::carregaCamiBuit()
{
    Programa p;
    QTest::mouseClick(elementDe<BotoPush>(p.f1, "Command1Abrir", 0), Qt::LeftButton);
    QCOMPARE(p.missatges.mostrats, missatgesDe({textos::seleccionaArxiu}));
    QCOMPARE(p.m().nombreEspectres, int16_t(0));
    QCOMPARE(p.m().escalaVertical, 0);
    QCOMPARE(p.m().canalsVisibles, int16_t(2050));
    QVERIFY(!p.app.visorCarregat());
    QVERIFY(elementDe<Etiqueta>(p.f1, "fitxertitcol", 0)->isHidden());
}

void TstForm1::carregaCamiDeBlancs()
{
    // Blanks are not an empty path: the reader gets them and fails.
    Programa p;
    for (int opcio : {0, 1}) {
        p.missatges.buida();
        p.carrega(QStringLiteral("   "), opcio);
        QCOMPARE(p.missatges.mostrats, missatgesDe({textos::formatIncorrecte}));
        QCOMPARE(p.m().nombreEspectres, int16_t(0));
        QVERIFY(elementDe<Etiqueta>(p.f1, "fitxertitcol", 0)->isHidden());
        QCOMPARE(elementDe<Etiqueta>(p.f1, "fitxergen", 0)->caption(), QStringLiteral(" "));
    }
}

void TstForm1::binariLlegitComText()
{
    const QStringList binaris = mostres(QStringLiteral("*.bin"));
    QVERIFY(!binaris.isEmpty());
    Programa p;
    p.carrega(binaris.first(), 0);
    QCOMPARE(p.missatges.mostrats, missatgesDe({textos::formatIncorrecte}));
    QCOMPARE(p.m().nombreEspectres, int16_t(0));
    QCOMPARE(p.m().escalaVertical, 0);
    QCOMPARE(p.m().canalsVisibles, int16_t(2050));
    QCOMPARE(control<Galga>(p.f1, "Gauge1")->value(), 0);
    QCOMPARE(control<Galga>(p.f1, "Gauge2")->value(), 0);
    QVERIFY(elementDe<Etiqueta>(p.f1, "fitxertitcol", 0)->isHidden());
    QCOMPARE(elementDe<Etiqueta>(p.f1, "fitxergen", 0)->caption(), QStringLiteral(" "));
    QCOMPARE(comptaNoBlancs(control<AreaDibuix>(p.f1, "PictureTitular")->imatgeRetinguda()), 0);
    QVERIFY(!p.app.visorCarregat());
    QVERIFY(!elementDe<Casella3D>(p.app.form2(), "fitxer", 0)->isChecked());
    QCOMPARE(elementDe<Casella3D>(p.app.form2(), "fitxer", 0)->text(), QString());
}

// A file of gigabytes picked with ".cal" (sparse, as "truncate -s" makes it): the format message, and
// the spectrum loaded before is still listed, ticked and in the store; memory stays flat.
void TstForm1::textEnormeNoEsPerdElCarregat()
{
    const QStringList fitxersCal = mostres(QStringLiteral("*.cal"));
    QVERIFY(!fitxersCal.isEmpty());
    Programa p;
    p.carrega(fitxersCal.first(), 0);
    QCOMPARE(p.m().nombreEspectres, int16_t(1));
    const int32_t darrer = p.m().comptes(p.m().canalsVisibles - 1, 0);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cami = dir.filePath(QStringLiteral("big.cal"));
    {
        QFile f(cami);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (!f.resize(qint64(3) << 30))
            QSKIP("this file system cannot hold a file of 3 GiB");
    }
    QT_STATBUF st;
    QVERIFY(QT_STAT(QFile::encodeName(cami).constData(), &st) == 0);
    if (qint64(st.st_blocks) * 512 > 64 * 1024 * 1024)
        QSKIP("this file system cannot make sparse files");

    p.missatges.buida();
    const qint64 pic = picMemoria();
    p.carrega(cami, 0);
    const qint64 creixement = picMemoria() - pic;
    QFile::remove(cami);
    QVERIFY2(creixement < 32 * 1024 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 bytes").arg(creixement)));
    QCOMPARE(p.missatges.mostrats, missatgesDe({textos::formatIncorrecte}));
    QCOMPARE(p.m().nombreEspectres, int16_t(1));
    QCOMPARE(p.m().comptes(p.m().canalsVisibles - 1, 0), darrer);
    QCOMPARE(elementDe<Etiqueta>(p.f1, "fitxergen", 0)->caption(), fitxersCal.first());
    QVERIFY(elementDe<Etiqueta>(p.f1, "fitxertitcol", 1)->isHidden());
    auto* marcat = elementDe<Casella3D>(p.app.form2(), "fitxer", 0);
    QVERIFY(marcat && marcat->isChecked());
    QCOMPARE(marcat->text(), fitxersCal.first());
    QCOMPARE(control<Galga>(p.f1, "Gauge1")->value(), 0);
}

void TstForm1::errorSeguitDeCarregaAlMateixSlot()
{
    const QStringList binaris = mostres(QStringLiteral("*.bin"));
    QVERIFY(!binaris.isEmpty());
    Programa p;
    p.carrega(binaris.first(), 0); // the text reader on a binary file
    QCOMPARE(p.m().nombreEspectres, int16_t(0));
    p.missatges.buida();
    p.carrega(binaris.first(), 1);
    QVERIFY(p.missatges.mostrats.empty());
    QCOMPARE(p.m().nombreEspectres, int16_t(1));
    QVERIFY(!elementDe<Etiqueta>(p.f1, "fitxertitcol", 0)->isHidden());
    QVERIFY(elementDe<Etiqueta>(p.f1, "fitxertitcol", 1)->isHidden());
    QCOMPARE(elementDe<Etiqueta>(p.f1, "fitxergen", 0)->caption(), binaris.first());
    QCOMPARE(elementDe<Etiqueta>(p.f1, "fitxergen", 1)->caption(), QStringLiteral(" "));
    QCOMPARE(elementDe<Casella3D>(p.app.form2(), "fitxer", 0)->text(), binaris.first());
    QVERIFY(elementDe<Casella3D>(p.app.form2(), "fitxer", 0)->isChecked());
    QVERIFY(!elementDe<Casella3D>(p.app.form2(), "fitxer", 1)->isChecked());
}

void TstForm1::duesCarreguesApilades()
{
    const QStringList binaris = mostres(QStringLiteral("*.bin"));
    QVERIFY(binaris.size() >= 2);
    Programa p;
    AreaDibuix* pre = control<AreaDibuix>(p.f1, "PictureTitular");

    p.carrega(binaris[0], 1);
    const QImage primera = pre->imatgeRetinguda();
    // What the axes alone put there, drawn on a picture of the same size.
    AreaDibuix eixos;
    eixos.resize(pre->size());
    eixos.show();
    p.app.motor().dibuixaEixos(eixos);
    const QRgb negre = qRgb(0, 0, 0);
    const QRgb blau = qRgb(0, 0, 255); // slot 1
    QVERIFY(comptaColor(primera, negre) > comptaColor(eixos.imatgeRetinguda(), negre));
    QCOMPARE(comptaColor(primera, blau), 0);

    p.carrega(binaris[1], 1);
    QVERIFY(p.missatges.mostrats.empty());
    const QImage segona = pre->imatgeRetinguda();
    QVERIFY(comptaColor(segona, blau) > 0);
    // Nothing of the first drawing was wiped: the second lies over it.
    QCOMPARE(esborrats(primera, segona), 0);
    QVERIFY(comptaColor(segona, negre) > comptaColor(eixos.imatgeRetinguda(), negre));
}

// A load that takes longer than a frame: the events are handled once a frame (a clock here that moves
// a frame at each look), so the gauges are painted moving during the load; what the user or the
// display asks meanwhile (another "Obrir", closing the window, a file dropped) does not run inside it.
void TstForm1::carregaLlargaPintaIEspera()
{
    Programa p;
    const QStringList fitxersCal = mostres(QStringLiteral("*.cal"));
    const QStringList binaris = mostres(QStringLiteral("*.bin"));
    QVERIFY(!fitxersCal.isEmpty() && !binaris.isEmpty());
    long long fotogrames = 0;
    CarregaVisible::posaRellotge([&fotogrames] { return std::chrono::seconds(++fotogrames); });
    struct Restaura {
        ~Restaura() { CarregaVisible::posaRellotge(nullptr); }
    } restaura;

    auto* galga = control<Galga>(p.f1, "Gauge1");
    auto* obrir = elementDe<BotoPush>(p.f1, "Command1Abrir", 0);
    struct Vigia : QObject {
        Galga* galga = nullptr;
        std::function<void()> primera;
        std::vector<int> pintats;
        bool dins = false;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (o == galga && e->type() == QEvent::Paint && dins) {
                pintats.push_back(galga->value());
                if (pintats.size() == 1 && primera)
                    primera();
            }
            return false;
        }
    } vigia;
    vigia.galga = galga;
    vigia.primera = [&] {
        QTest::mouseClick(obrir, Qt::LeftButton);
        p.f1.close();
        p.f1.obre(Obertura{FormatFitxer::Binari, binaris.first(), QFile::encodeName(binaris.first())});
    };
    galga->installEventFilter(&vigia);

    control<QuadreText>(p.f1, "FitxObrir")->setText(fitxersCal.first());
    elementDe<Opcio3D>(p.f1, "OptionEx", 0)->setChecked(true);
    vigia.dins = true;
    obrir->click();
    vigia.dins = false;

    // Painted during the load, value after value.
    QVERIFY2(vigia.pintats.size() >= 20, qPrintable(QString::number(vigia.pintats.size())));
    for (std::size_t k = 1; k < vigia.pintats.size(); ++k)
        QVERIFY(vigia.pintats[k] > vigia.pintats[k - 1]);
    // Nothing of what came meanwhile ran inside it.
    QCOMPARE(int(p.m().nombreEspectres), 1);
    QVERIFY(p.missatges.preguntes.empty());
    QCOMPARE(galga->value(), 0);
    // Then, in order: the exit question (answered no), the dropped file.
    QTRY_COMPARE(int(p.m().nombreEspectres), 2);
    QCOMPARE(p.missatges.preguntes, missatgesDe({textos::estasSegur}));
    QCOMPARE(p.missatges.acabat, 0);
    QVERIFY(p.missatges.mostrats.empty());
    QVERIFY(p.f1.isVisible());
}

void TstForm1::finsAVuitEspectres()
{
    const QStringList fitxersText = mostres(QStringLiteral("*.cal"));
    const QStringList binaris = mostres(QStringLiteral("*.bin"));
    QVERIFY(!fitxersText.isEmpty() && !binaris.isEmpty());
    Programa p;
    for (int s = 0; s < 7; ++s)
        p.carrega(fitxersText.first(), 0);
    QVERIFY(p.missatges.mostrats.empty());
    QCOMPARE(p.m().nombreEspectres, int16_t(7));

    // The text reader keeps the store at seven.
    p.carrega(fitxersText.first(), 0);
    QCOMPARE(p.missatges.mostrats, missatgesDe({textos::massaEspectres}));
    QCOMPARE(p.m().nombreEspectres, int16_t(7));
    QVERIFY(elementDe<Etiqueta>(p.f1, "fitxertitcol", 7)->isHidden());
    QCOMPARE(elementDe<Etiqueta>(p.f1, "fitxergen", 7)->caption(), QStringLiteral(" "));

    // The eighth slot through the binary reader, with its own label, swatch and check box.
    p.missatges.buida();
    p.carrega(binaris.first(), 1);
    QVERIFY(p.missatges.mostrats.empty());
    QCOMPARE(p.m().nombreEspectres, int16_t(8));
    QVERIFY(!elementDe<Etiqueta>(p.f1, "fitxertitcol", 7)->isHidden());
    QCOMPARE(elementDe<Etiqueta>(p.f1, "fitxergen", 7)->caption(), binaris.first());
    QVERIFY(elementDe<Casella3D>(p.app.form2(), "fitxer", 7)->isChecked());

    // A ninth has nowhere to go: refused, nothing shown changes.
    p.missatges.buida();
    const QImage abans = control<AreaDibuix>(p.f1, "PictureTitular")->imatgeRetinguda();
    p.carrega(binaris.first(), 1);
    QCOMPARE(p.missatges.mostrats, missatgesDe({textos::massaEspectres}));
    QCOMPARE(p.m().nombreEspectres, int16_t(8));
    QCOMPARE(control<AreaDibuix>(p.f1, "PictureTitular")->imatgeRetinguda(), abans);
    for (int s = 0; s < 8; ++s)
        QVERIFY(!elementDe<Etiqueta>(p.f1, "fitxertitcol", s)->isHidden());
}

// ---------------------------------------------------------------------------------------------------
// Status

void TstForm1::textData_data()
{
    QTest::addColumn<QDate>("data");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("3 de març, anglès") << QDate(2024, 3, 3) << QLocale(QLocale::English) << "03-March-2024";
    QTest::newRow("3 de març, català") << QDate(2024, 3, 3) << QLocale(QLocale::Catalan) << "03-març-2024";
    QTest::newRow("31 de desembre") << QDate(1996, 12, 31) << QLocale(QLocale::English) << "31-December-1996";
    QTest::newRow("any de tres xifres") << QDate(987, 1, 9) << QLocale(QLocale::English) << "09-January-0987";
    QTest::newRow("setembre, castellà") << QDate(2031, 9, 15) << QLocale(QLocale::Spanish) << "15-septiembre-2031";
}

void TstForm1::textData()
{
    QFETCH(QDate, data);
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QCOMPARE(Form1::textData(data, locale), text);
}

void TstForm1::textHora()
{
    QCOMPARE(Form1::textHora(QTime(7, 5, 9)), QStringLiteral("07:05:09"));
    QCOMPARE(Form1::textHora(QTime(23, 59, 0)), QStringLiteral("23:59:00"));
    QCOMPARE(Form1::textHora(QTime(0, 0, 0)), QStringLiteral("00:00:00"));
}

void TstForm1::textMemoria_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 MB") << quint64(1048576) << " 1024 KB de Memória Lliure.";
    QTest::newRow("arrodonit avall") << quint64(2345678) << " 2290 KB de Memória Lliure.";
    QTest::newRow("sense memòria") << quint64(0) << " 0 KB de Memória Lliure.";
    QTest::newRow("menys d'un KB") << quint64(1023) << " 0 KB de Memória Lliure.";
    QTest::newRow("més de 4 GB") << quint64(5368709120ULL) << " 5242880 KB de Memória Lliure.";
    QTest::newRow("màxim") << quint64(UINT64_MAX) << " 18014398509481983 KB de Memória Lliure.";
}

void TstForm1::textMemoria()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(Form1::textMemoria(bytes), text);
}

void TstForm1::botoMemoria()
{
    Programa p;
    QCOMPARE(control<Panell3D>(p.f1, "Memory")->caption(), QStringLiteral(" "));
    uint64_t lliure = 1048576;
    int consultes = 0;
    p.f1.fontMemoria = [&] {
        ++consultes;
        return lliure;
    };
    QTest::mouseClick(control<BotoPush>(p.f1, "Command2"), Qt::LeftButton);
    QCOMPARE(control<Panell3D>(p.f1, "Memory")->caption(), QStringLiteral(" 1024 KB de Memória Lliure."));
    // Measured at each click.
    lliure = 6ULL << 30;
    QTest::mouseClick(control<BotoPush>(p.f1, "Command2"), Qt::LeftButton);
    QCOMPARE(control<Panell3D>(p.f1, "Memory")->caption(), QStringLiteral(" 6291456 KB de Memória Lliure."));
    QCOMPARE(consultes, 2);
}

void TstForm1::rellotge()
{
    Programa p;
    QCOMPARE(control<Etiqueta>(p.f1, "relontxe")->caption(), QStringLiteral(" "));
    const QTime abans = QTime::currentTime();
    QTest::mouseClick(control<Boto3D>(p.f1, "Command3D2"), Qt::LeftButton);
    const QTime despres = QTime::currentTime();
    const QString text = control<Etiqueta>(p.f1, "relontxe")->caption();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(text).hasMatch(), qPrintable(text));
    const QTime hora = QTime::fromString(text, QStringLiteral("HH:mm:ss"));
    QVERIFY(hora.isValid());
    // Between the two readings, whole seconds (a midnight in between wraps).
    const QTime a = QTime(abans.hour(), abans.minute(), abans.second());
    QVERIFY(hora >= a || despres < abans);
    QVERIFY(hora <= despres || despres < abans);
}

void TstForm1::eixir_data()
{
    QTest::addColumn<int>("via"); // 0 the button, 1 the menu item, 2 the window's close box
    QTest::addColumn<bool>("resposta");
    QTest::newRow("botó, No") << 0 << false;
    QTest::newRow("botó, Sí") << 0 << true;
    QTest::newRow("menú, No") << 1 << false;
    QTest::newRow("menú, Sí") << 1 << true;
    QTest::newRow("tancar la finestra, No") << 2 << false;
    QTest::newRow("tancar la finestra, Sí") << 2 << true;
}

void TstForm1::eixir()
{
    QFETCH(int, via);
    QFETCH(bool, resposta);
    const QStringList binaris = mostres(QStringLiteral("*.bin"));
    QVERIFY(!binaris.isEmpty());
    Programa p;
    p.carrega(binaris.first(), 1);
    Magatzem& m = p.m();
    const int32_t compte = m.comptes(27, 0);
    m.canalInicial = 100;
    m.canalFinal = 400;
    m.escalaVertical = 5000;
    m.roiFinal = 321;
    m.fonsC = 1.5;
    AreaDibuix* previa = control<AreaDibuix>(p.f1, "PictureTitular");
    const QImage abans = previa->imatgeRetinguda();
    p.missatges.buida();
    p.missatges.resposta = resposta;
    if (via == 0)
        QTest::mouseClick(control<Boto3D>(p.f1, "Command3DEixir"), Qt::LeftButton);
    else if (via == 1)
        control<QAction>(p.f1, "menu1eixir")->trigger();
    else
        QVERIFY(!p.f1.close()); // the window stays; ending is the question's business
    // Asked once; whatever the answer, the question itself changes nothing, draws nothing and leaves
    // the commands alone.
    QCOMPARE(p.missatges.preguntes, missatgesDe({textos::estasSegur}));
    QCOMPARE(p.missatges.acabat, resposta ? 1 : 0);
    QVERIFY(p.missatges.mostrats.empty());
    QCOMPARE(m.nombreEspectres, int16_t(1));
    QCOMPARE(m.comptes(27, 0), compte);
    QCOMPARE(m.canalInicial, int16_t(100));
    QCOMPARE(m.canalFinal, int16_t(400));
    QCOMPARE(m.escalaVertical, 5000);
    QCOMPARE(m.roiFinal, int16_t(321));
    QCOMPARE(m.fonsC, 1.5);
    QCOMPARE(previa->imatgeRetinguda(), abans);
    QVERIFY(control<Boto3D>(p.app.form2(), "ROI")->isEnabled());
    if (!resposta) {
        QVERIFY(p.f1.isVisible());
        QVERIFY(!p.app.form2().isVisible());
    }
}

void TstForm1::obreVisor_data()
{
    QTest::addColumn<int>("via"); // 0 "Visor", 1 double click on the preview, 2 menu "&Visor", 3 the picture
    QTest::addColumn<bool>("amagaForm1");
    QTest::addColumn<bool>("dibuixa");
    QTest::newRow("Visor") << 0 << true << true;
    QTest::newRow("doble clic a la vista prèvia") << 1 << false << true;
    QTest::newRow("menú Visor") << 2 << false << false;
    QTest::newRow("doble clic a la imatge") << 3 << false << false;
}

void TstForm1::obreVisor()
{
    QFETCH(int, via);
    QFETCH(bool, amagaForm1);
    QFETCH(bool, dibuixa);
    const QStringList binaris = mostres(QStringLiteral("*.bin"));
    QVERIFY(!binaris.isEmpty());

    Programa p;
    p.carrega(binaris.first(), 1);
    Form2& f2 = p.app.form2();
    // A mark already on the viewer's plot, and a scale changed since.
    f2.showMaximized();
    control<AreaDibuix>(f2, "PictureGeneral")->linia(0, 0, 3000, 3000, 0x0000FF);
    f2.hide();
    control<Etiqueta>(f2, "escalageneral")->posaCaption(QStringLiteral("512"));
    p.m().escalaVertical = 4000;
    p.m().ampladaGrafic = 1234;
    p.m().alcadaGrafic = 987;
    const QImage abans = control<AreaDibuix>(f2, "PictureGeneral")->imatgeRetinguda();
    QVERIFY(comptaColor(abans, qRgb(255, 0, 0)) > 0);

    obreVisorPer(p, via);

    QVERIFY(f2.isVisible());
    QVERIFY(f2.windowState() & Qt::WindowMaximized);
    QCOMPARE(p.f1.isVisible(), !amagaForm1);
    QCOMPARE(p.m().escalaVertical, 4000);
    const QImage despres = control<AreaDibuix>(f2, "PictureGeneral")->imatgeRetinguda();
    QCOMPARE(esborrats(abans, despres), 0);
    QVERIFY(comptaColor(despres, qRgb(255, 0, 0)) > 0);
    if (dibuixa) {
        QCOMPARE(control<Etiqueta>(f2, "escalageneral")->caption(), QStringLiteral("1 K"));
        QCOMPARE(p.m().ampladaGrafic, arrodoneix16(control<AreaDibuix>(f2, "PictureGeneral")->ampladaEscala()));
        QCOMPARE(p.m().alcadaGrafic, arrodoneix16(control<AreaDibuix>(f2, "PictureGeneral")->alcadaEscala()));
        QVERIFY(comptaNoBlancs(despres) > comptaNoBlancs(abans));
    } else {
        QCOMPARE(control<Etiqueta>(f2, "escalageneral")->caption(), QStringLiteral("512"));
        QCOMPARE(p.m().ampladaGrafic, int16_t(1234));
        QCOMPARE(p.m().alcadaGrafic, int16_t(987));
        QCOMPARE(despres, abans);
    }
    QVERIFY(p.missatges.mostrats.empty());
}

void TstForm1::visorAlDavant_data()
{
    QTest::addColumn<int>("via"); // as in obreVisor
    QTest::newRow("Visor") << 0;
    QTest::newRow("doble clic a la vista prèvia") << 1;
    QTest::newRow("menú Visor") << 2;
    QTest::newRow("doble clic a la imatge") << 3;
}

void TstForm1::visorAlDavant()
{
    // The viewer already up behind the main window comes to the front when asked for again.
    QFETCH(int, via);
    Programa p;
    Form2& f2 = p.app.form2();
    f2.showMaximized();
    QVERIFY(QTest::qWaitForWindowActive(&f2));
    p.f1.raise();
    p.f1.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&p.f1));
    obreVisorPer(p, via);
    QVERIFY(f2.isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&f2));
}

void TstForm1::about()
{
    Programa p;
    control<QAction>(p.f1, "menuabout")->trigger();
    Form4& f4 = p.app.finestraInici();
    QVERIFY(f4.isVisible());
    QVERIFY(p.f1.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    // On a real display it takes the keyboard once it is up; only then can the main window take it back.
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&f4));
    // A second time leaves it up, and brings it back in front of the main window.
    p.f1.raise();
    p.f1.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&p.f1));
    control<QAction>(p.f1, "menuabout")->trigger();
    QVERIFY(f4.isVisible());
    QVERIFY(!f4.isMaximized());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&f4));
}

// ---------------------------------------------------------------------------------------------------
// Calibration and readout

void TstForm1::calibrat_data()
{
    QTest::addColumn<QString>("m");
    QTest::addColumn<QString>("n");
    QTest::addColumn<QString>("unitats");
    QTest::addColumn<double>("esperatM");
    QTest::addColumn<double>("esperatN");
    QTest::addColumn<bool>("tocat"); // the boxes were typed into
    QTest::newRow("0.5 i -3") << "0.5"
                              << "-3"
                              << "keV" << 0.5 << -3.0 << true;
    QTest::newRow("sense tocar") << " "
                                 << " "
                                 << " " << 0.0 << 0.0 << false;
    QTest::newRow("coma i text") << "1,5"
                                 << "abc"
                                 << " keV " << 1.0 << 0.0 << true;
    QTest::newRow("amb unitat i blancs") << "0.66 keV"
                                         << "1 200"
                                         << "" << 0.66 << 1200.0 << true;
    QTest::newRow("exponent") << "2.5E-3"
                              << "-1e2"
                              << "MeV" << 0.0025 << -100.0 << true;
}

void TstForm1::calibrat()
{
    QFETCH(QString, m);
    QFETCH(QString, n);
    QFETCH(QString, unitats);
    QFETCH(double, esperatM);
    QFETCH(double, esperatN);
    QFETCH(bool, tocat);

    Programa p;
    Form1& f = p.f1;
    p.m().calibratM = 99;
    p.m().calibratN = 99;
    // GCC 12 warns -Wrestrict on assigning a one-letter literal to a std::string (its bug 105329).
    p.m().unitatsEnergia.assign(1, 'x');
    QTest::mouseClick(control<BotoPush>(f, "Command3"), Qt::LeftButton);
    QVERIFY(control<Panell3D>(f, "PanelCalibrat")->isVisible());
    QCOMPARE(control<QuadreText>(f, "eme")->text(), QStringLiteral(" "));
    if (tocat) {
        control<QuadreText>(f, "eme")->setText(m);
        control<QuadreText>(f, "Ene")->setText(n);
        control<QuadreText>(f, "Unitats")->setText(unitats);
    }
    const QString coordAbans = control<Etiqueta>(f, "coordx")->caption();
    QTest::mouseClick(control<BotoPush>(f, "Command1"), Qt::LeftButton);
    QVERIFY(control<Panell3D>(f, "PanelCalibrat")->isHidden());
    QCOMPARE(p.m().calibratM, esperatM);
    QCOMPARE(p.m().calibratN, esperatN);
    QCOMPARE(QString::fromStdString(p.m().unitatsEnergia), unitats);
    QCOMPARE(control<Etiqueta>(f, "coordx")->caption(), coordAbans);
    // Opened again, the boxes keep what they held.
    QTest::mouseClick(control<BotoPush>(f, "Command3"), Qt::LeftButton);
    QCOMPARE(control<QuadreText>(f, "eme")->text(), m);
    QCOMPARE(control<QuadreText>(f, "Unitats")->text(), unitats);
}

void TstForm1::calibratCobreixImatge()
{
    Programa p;
    QWidget* marc = control<Marc3D>(p.f1, "Frame3D1");
    const QRect imatge = control<Imatge>(p.f1, "Picture1")->geometry();
    const QPoint boto =
        control<BotoPush>(p.f1, "Command3")->mapTo(marc, control<BotoPush>(p.f1, "Command3")->rect().center());
    auto dinsPanell = [&](const QPoint& punt) {
        QWidget* w = marc->childAt(punt);
        return w && (w == control<Panell3D>(p.f1, "PanelCalibrat") ||
                     control<Panell3D>(p.f1, "PanelCalibrat")->isAncestorOf(w));
    };
    QVERIFY(!dinsPanell(imatge.center()));
    QTest::mouseClick(control<BotoPush>(p.f1, "Command3"), Qt::LeftButton);
    QVERIFY(control<Panell3D>(p.f1, "PanelCalibrat")->geometry().contains(imatge));
    for (const QPoint& punt : {imatge.topLeft(), imatge.bottomRight(), imatge.center(), boto})
        QVERIFY(dinsPanell(punt));
}

void TstForm1::lectura_data()
{
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<int>("canalsVisibles");
    QTest::addColumn<int>("amplada");
    QTest::addColumn<int>("alcada");
    QTest::addColumn<QString>("textX");
    QTest::addColumn<QString>("textY");
    const QString fraccio = QString::fromStdString(textSimple(2050.0 / 4400.0));
    QTest::newRow("mig canal, dalt") << 2500.0 << 300.0 << 2050 << 5000 << 3000 << "1025"
                                     << "1000";
    QTest::newRow("eix esquerre, base") << 300.0 << 2700.0 << 2050 << 5000 << 3000 << "0"
                                        << "0";
    QTest::newRow("marges") << 0.0 << 3000.0 << 2050 << 5000 << 3000 << "-139.7727"
                            << "-125";
    QTest::newRow("sobre el fons") << 5000.0 << 0.0 << 2050 << 5000 << 3000 << "2189.773"
                                   << "1125";
    QTest::newRow("fracció de canal") << 301.0 << 1500.0 << 2050 << 5000 << 3000 << fraccio << "500";
    QTest::newRow("abans de cap càrrega") << 900.0 << 300.0 << 2050 << 0 << 0 << "-2050"
                                          << "1000";
    QTest::newRow("divisor zero") << 900.0 << 300.0 << 2050 << 600 << 600 << ""
                                  << "";
    QTest::newRow("només X sense divisor") << 900.0 << 1500.0 << 1024 << 600 << 3000 << ""
                                           << "500";
    QTest::newRow("vista prèvia") << 2677.5 << 1717.5 << 2050 << 5055 << 3135 << "1094.024"
                                  << "440.8284";
}

void TstForm1::lectura()
{
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(int, canalsVisibles);
    QFETCH(int, amplada);
    QFETCH(int, alcada);
    QFETCH(QString, textX);
    QFETCH(QString, textY);
    QCOMPARE(Form1::textCoordX(x, canalsVisibles, amplada), textX);
    QCOMPARE(Form1::textCoordY(y, alcada), textY);

    Programa p;
    p.m().canalsVisibles = int16_t(canalsVisibles);
    p.m().ampladaGrafic = int16_t(amplada);
    p.m().alcadaGrafic = int16_t(alcada);
    control<Etiqueta>(p.f1, "coordx")->posaCaption(QStringLiteral("vell"));
    control<Etiqueta>(p.f1, "coordy")->posaCaption(QStringLiteral("vell"));
    p.f1.PictureTitular_MouseMove(x, y);
    QCOMPARE(control<Etiqueta>(p.f1, "coordx")->caption(), textX);
    QCOMPARE(control<Etiqueta>(p.f1, "coordy")->caption(), textY);
    QCOMPARE(p.m().escalaVertical, 1000);
}

void TstForm1::lecturaAmbRatoli()
{
    Programa p;
    AreaDibuix* pre = control<AreaDibuix>(p.f1, "PictureTitular");
    p.m().ampladaGrafic = arrodoneix16(pre->ampladaEscala());
    p.m().alcadaGrafic = arrodoneix16(pre->alcadaEscala());
    const QPoint pixel(150, 60);
    QMouseEvent ev(QEvent::MouseMove, QPointF(pixel), QPointF(pre->mapToGlobal(pixel)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
    QApplication::sendEvent(pre, &ev);
    const QPointF t = pre->aTwips(QPointF(pixel));
    QCOMPARE(control<Etiqueta>(p.f1, "coordx")->caption(), Form1::textCoordX(t.x(), 2050, p.m().ampladaGrafic));
    QCOMPARE(control<Etiqueta>(p.f1, "coordy")->caption(), Form1::textCoordY(t.y(), p.m().alcadaGrafic));
    QVERIFY(!control<Etiqueta>(p.f1, "coordx")->caption().isEmpty());
    QCOMPARE(p.m().escalaVertical, 1000);
}

// ---------------------------------------------------------------------------------------------------
// Picking files

void TstForm1::camiComplet_data()
{
    QTest::addColumn<QString>("carpeta");
    QTest::addColumn<QString>("fitxer");
    QTest::addColumn<QString>("cami");
    const QString sep = QDir::separator();
    QTest::newRow("arrel") << QDir::rootPath() << "A.BIN" << QDir::toNativeSeparators(QDir::rootPath()) + "A.BIN";
    QTest::newRow("carpeta") << "/dades"
                             << "A.BIN" << sep + "dades" + sep + "A.BIN";
    QTest::newRow("carpeta acabada en separador") << "/dades/"
                                                  << "A.BIN" << sep + "dades" + sep + "A.BIN";
    QTest::newRow("dos nivells") << "/dades/1996"
                                 << "b.cal" << sep + "dades" + sep + "1996" + sep + "b.cal";
}

void TstForm1::camiComplet()
{
    QFETCH(QString, carpeta);
    QFETCH(QString, fitxer);
    QFETCH(QString, cami);
    QCOMPARE(Form1::camiComplet(carpeta, fitxer), cami);
}

void TstForm1::triaFitxerIPatro()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    for (const char* nom : {"A.BIN", "b.cal", "c.zsp", "SENSEPUNT"}) {
        QFile f(tmp.filePath(QString::fromLatin1(nom)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    Programa p;
    Form1& f = p.f1;
    QVERIFY(control<LlistaCarpetes>(f, "DirObrir")->posaCami(tmp.path()));
    f.DirObrir_Change();
    QCOMPARE(control<LlistaFitxers>(f, "FileObrir")->path(), control<LlistaCarpetes>(f, "DirObrir")->path());
    QCOMPARE(control<LlistaFitxers>(f, "FileObrir")->count(), 4);

    // Picking "*.bin" in the type list filters the file list; the reader stays as chosen.
    emit control<Combo>(f, "ComboExtensions")->activated(2);
    QCOMPARE(control<LlistaFitxers>(f, "FileObrir")->pattern(), QStringLiteral("*.bin"));
    QCOMPARE(control<LlistaFitxers>(f, "FileObrir")->count(), 1);
    QVERIFY(elementDe<Opcio3D>(f, "OptionEx", 0)->isChecked());
    emit control<Combo>(f, "ComboExtensions")->activated(0);
    QCOMPARE(control<LlistaFitxers>(f, "FileObrir")->count(), 4);

    QList<QListWidgetItem*> items =
        control<LlistaFitxers>(f, "FileObrir")->findItems(QStringLiteral("A.BIN"), Qt::MatchExactly);
    QCOMPARE(items.size(), 1);
    const QRect r = control<LlistaFitxers>(f, "FileObrir")->visualItemRect(items.first());
    QTest::mouseClick(control<LlistaFitxers>(f, "FileObrir")->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(control<QuadreText>(f, "FitxObrir")->text(),
             QDir::toNativeSeparators(control<LlistaCarpetes>(f, "DirObrir")->path()) + QDir::separator() + "A.BIN");
    QVERIFY(!control<QuadreText>(f, "FitxObrir")->text().contains(QString(QDir::separator()) + QDir::separator()));
}

void TstForm1::unitatNoPreparada()
{
    Programa p;
    Form1& f = p.f1;
    const QString carpeta = control<LlistaCarpetes>(f, "DirObrir")->path();
    const QString fitxers = control<LlistaFitxers>(f, "FileObrir")->path();
    // A drive whose root cannot be listed, like a floppy drive without a disk.
    control<LlistaUnitats>(f, "DriveObrir")->addItem(QStringLiteral("a:"), QStringLiteral("/no-hi-ha-cap-unitat-aqui"));
    const int triada = control<LlistaUnitats>(f, "DriveObrir")->count() - 1;
    control<LlistaUnitats>(f, "DriveObrir")->setCurrentIndex(triada);
    QCOMPARE(control<LlistaUnitats>(f, "DriveObrir")->unitat(), QStringLiteral("/no-hi-ha-cap-unitat-aqui"));
    QCOMPARE(p.missatges.mostrats, missatgesDe({textos::posaDisquet}));
    QCOMPARE(control<LlistaCarpetes>(f, "DirObrir")->path(), carpeta);
    QCOMPARE(control<LlistaFitxers>(f, "FileObrir")->path(), fitxers);
    QCOMPARE(control<LlistaUnitats>(f, "DriveObrir")->currentIndex(), triada);

    // A drive that is there moves both lists to it.
    p.missatges.buida();
    control<LlistaUnitats>(f, "DriveObrir")->setCurrentIndex(0);
    QVERIFY(p.missatges.mostrats.empty());
    QCOMPARE(QDir(control<LlistaCarpetes>(f, "DirObrir")->path()),
             QDir(control<LlistaUnitats>(f, "DriveObrir")->unitat()));
    QCOMPARE(control<LlistaFitxers>(f, "FileObrir")->path(), control<LlistaCarpetes>(f, "DirObrir")->path());
}

void TstForm1::accessibilitat()
{
    Programa p;
    Form1& f = p.f1;
    QCOMPARE(control<AreaDibuix>(f, "PictureTitular")->accessibleName(), QStringLiteral("Vista prèvia"));
    QCOMPARE(control<Boto3D>(f, "Command3D2")->accessibleName(), QStringLiteral("Rellotge"));
    QCOMPARE(control<Boto3D>(f, "Command3D2")->toolTip(), QStringLiteral("Rellotge"));
    // Tab from the path box reaches the load command, then the calibration commands.
    QList<QWidget*> cadena;
    QWidget* w = control<QuadreText>(f, "FitxObrir");
    for (int i = 0; i < 40 && w; ++i) {
        cadena << w;
        w = w->nextInFocusChain();
    }
    auto posicio = [&](QWidget* x) { return cadena.indexOf(x); };
    QVERIFY(posicio(elementDe<BotoPush>(f, "Command1Abrir", 0)) > 0);
    QVERIFY(posicio(control<BotoPush>(f, "Command3")) > posicio(elementDe<BotoPush>(f, "Command1Abrir", 0)));
    QVERIFY(posicio(control<QuadreText>(f, "eme")) > posicio(control<BotoPush>(f, "Command3")));
    QVERIFY(posicio(control<QuadreText>(f, "Ene")) > posicio(control<QuadreText>(f, "eme")));
    QVERIFY(posicio(control<QuadreText>(f, "Unitats")) > posicio(control<QuadreText>(f, "Ene")));
    QVERIFY(posicio(control<BotoPush>(f, "Command1")) > posicio(control<QuadreText>(f, "Unitats")));
}

QTEST_MAIN(TstForm1)
#include "tst_form1.moc"
