// Renders every picture of the program and one of each toolkit control into one PNG, so their look
// can be judged at a glance: galeria out.png

#include "Controls.h"
#include "Imatges.h"
#include "Twips.h"

#include <QApplication>
#include <QPainter>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

// The sheet: a grey ground with the 16-colour marble under the controls' section.
class Lamina : public QWidget {
public:
    explicit Lamina(QWidget* parent = nullptr) : QWidget(parent) {}
    QRect zonaMarbre;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        if (!zonaMarbre.isNull()) {
            p.setClipRect(zonaMarbre);
            p.drawPixmap(zonaMarbre.topLeft(), imatge(Dibuix::Marbre16));
        }
    }
};

Etiqueta* titol(QWidget* pare, const QString& text, int x, int y, int ample = 200)
{
    auto* e = new Etiqueta(text, pare);
    e->posaColors(QColor(255, 255, 255), QColor(128, 128, 128));
    e->setGeometry(x, y, ample, 16);
    return e;
}

// A picture shown unscaled with its name above it.
void mostra(QWidget* pare, const QString& nom, Dibuix d, int x, int y, int escala = 1)
{
    titol(pare, nom, x, y, std::max(120, imatge(d).width() * escala));
    auto* im = new Imatge(pare);
    const QPixmap px = imatge(d);
    im->posaPicture(escala == 1 ? px : px.scaled(px.size() * escala));
    im->posaColorFons(QColor(192, 192, 192));
    im->setGeometry(x, y + 18, px.width() * escala, px.height() * escala);
}

QRect px(double l, double t, double w, double h) { return EscalaTwips(96).toPixel(RectTwips{l, t, w, h}); }

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: galeria out.png\n");
        return 2;
    }

    Lamina lamina;
    lamina.resize(1240, 1120);

    // Icons: actual size on a 3-D button, and enlarged beside it.
    struct Icona {
        const char* nom;
        Dibuix d;
    };
    const Icona icones[] = {
        {"Icona", Dibuix::Icona}, {"Rellotge", Dibuix::Rellotge},
        {"Eixir", Dibuix::Eixir}, {"Radiacio", Dibuix::Radiacio},
        {"Zoom", Dibuix::Zoom},   {"Regle", Dibuix::Regle},
        {"Notes", Dibuix::Notes}, {"Calculadora", Dibuix::Calculadora},
        {"Goma", Dibuix::Goma},   {"Portapapers", Dibuix::Portapapers},
        {"Porta", Dibuix::Porta}, {"Check", Dibuix::Check},
        {"BotoX", Dibuix::BotoX},
    };
    int i = 0;
    for (const Icona& ic : icones) {
        const int x = 10 + (i % 7) * 175, y = 10 + (i / 7) * 130;
        titol(&lamina, QString::fromLatin1(ic.nom), x, y, 170);
        auto* b = new Boto3D(&lamina);
        b->posaPicture(imatge(ic.d));
        b->setGeometry(x, y + 20, 40, 40);
        auto* gran = new Imatge(&lamina);
        const QPixmap p = imatge(ic.d);
        gran->posaPicture(p.scaled(p.size() * 3));
        gran->posaColorFons(QColor(192, 192, 192));
        gran->setGeometry(x + 48, y + 20, 96, 96);
        ++i;
    }

    // Larger pictures at their own size.
    mostra(&lamina, QStringLiteral("Planeta"), Dibuix::Planeta, 10, 275);
    mostra(&lamina, QStringLiteral("GalgaTermometre"), Dibuix::GalgaTermometre, 320, 275);
    mostra(&lamina, QStringLiteral("GalgaTermometre x2"), Dibuix::GalgaTermometre, 320, 335, 2);
    mostra(&lamina, QStringLiteral("GalgaDial"), Dibuix::GalgaDial, 320, 430);
    mostra(&lamina, QStringLiteral("GalgaDial x3"), Dibuix::GalgaDial, 420, 430, 3);
    mostra(&lamina, QStringLiteral("Splash"), Dibuix::Splash, 725, 275);
    {
        titol(&lamina, QStringLiteral("Marbre16 / Marbre256 (parts)"), 10, 520, 300);
        auto* m16 = new Imatge(&lamina);
        m16->posaPicture(imatge(Dibuix::Marbre16).copy(0, 0, 150, 130));
        m16->setGeometry(10, 538, 150, 130);
        auto* m256 = new Imatge(&lamina);
        m256->posaPicture(imatge(Dibuix::Marbre256).copy(0, 0, 150, 130));
        m256->setGeometry(160, 538, 150, 130);
    }

    // One of each control on the marble, at the sizes the windows give them.
    const QRect zona(10, 740, 1220, 370);
    lamina.zonaMarbre = zona;
    QWidget* c = new QWidget(&lamina);
    c->setGeometry(zona);
    c->setAttribute(Qt::WA_TranslucentBackground);

    auto* panell = new Panell3D(c);
    panell->posaCaption(QStringLiteral("Panell amb títol"));
    panell->setGeometry(px(240, 240, 3735, 495));

    auto* marc = new Marc3D(QStringLiteral("Cursor-Mouse"), c);
    marc->setGeometry(px(240, 960, 1455, 855));
    auto* dos1 = new BotoDosEstats(marc);
    dos1->setGeometry(px(240, 360, 375, 375));
    auto* dos2 = new BotoDosEstats(marc);
    dos2->setGeometry(px(840, 360, 375, 375));
    dos2->setChecked(true);

    auto* visor = new Boto3D(QStringLiteral("Visor"), c);
    visor->posaPicture(imatge(Dibuix::Icona));
    visor->setGeometry(px(4200, 240, 1095, 975));
    auto* eixir = new Boto3D(QStringLiteral(" Eixir"), c);
    eixir->posaPicture(imatge(Dibuix::Eixir));
    eixir->posaColorCaption(QColor(255, 0, 0));
    eixir->setGeometry(px(4200, 1320, 1095, 975));
    auto* rellotge = new Boto3D(QStringLiteral(" "), c);
    rellotge->posaPicture(imatge(Dibuix::Rellotge));
    rellotge->setGeometry(px(4440, 2400, 615, 615));

    auto* push = new BotoPush(QStringLiteral("Memòria"), c);
    push->setGeometry(px(5520, 240, 1095, 375));
    auto* obrir = new BotoPush(QStringLiteral("Obrir"), c);
    obrir->setGeometry(px(5520, 720, 840, 735));

    auto* etiqueta = new Etiqueta(QStringLiteral("Escala:"), c);
    etiqueta->setGeometry(px(6840, 240, 735, 255));
    auto* rellotgeText = new Etiqueta(QStringLiteral("12:34:56"), c);
    rellotgeText->setAlignment(Qt::AlignCenter);
    rellotgeText->posaVora(true);
    rellotgeText->setGeometry(px(6840, 600, 1095, 255));

    auto* text = new QuadreText(c);
    text->setText(QStringLiteral("C:\\ESPECTRES\\CO60.CAL"));
    text->setGeometry(px(6840, 1000, 2655, 285));

    auto* casella = new Casella3D(QStringLiteral("CO60.CAL"), c);
    casella->setChecked(true);
    casella->setGeometry(px(6840, 1440, 1575, 255));
    auto* casella2 = new Casella3D(QStringLiteral("NA22.BIN"), c);
    casella2->setGeometry(px(6840, 1680, 1575, 255));

    auto* opcions = new Panell3D(c);
    opcions->setGeometry(px(8640, 1320, 1815, 975));
    auto* cal = new Opcio3D(QStringLiteral(".cal"), opcions);
    cal->setGeometry(px(120, 240, 615, 255));
    cal->setChecked(true);
    auto* bin = new Opcio3D(QStringLiteral(".bin"), opcions);
    bin->setGeometry(px(120, 480, 615, 255));

    auto* combo = new Combo(c);
    combo->addItems({QStringLiteral(" *.*"), QStringLiteral("*.zsp"), QStringLiteral("*.bin"), QStringLiteral("*.cal"),
                     QStringLiteral("*.pca")});
    combo->setGeometry(px(8640, 240, 2055, 300));

    auto* marcGir = new Marc3D(QStringLiteral("Vel"), c);
    marcGir->setGeometry(px(10800, 240, 615, 1095));
    auto* gir = new BotoGir(marcGir);
    gir->setGeometry(px(120, 480, 375, 495));

    auto* barraPanell = new Panell3D(c);
    barraPanell->setGeometry(px(240, 3000, 5055, 855));
    auto* barra = new Galga(barraPanell);
    barra->posaEstil(Galga::Estil::Barra);
    barra->posaFons(imatge(Dibuix::GalgaTermometre));
    barra->posaMarges(61, 16, 5, 16);
    barra->posaColorBarra(QColor(255, 0, 0), QColor(192, 192, 192));
    barra->setGeometry(px(120, 120, 4815, 615));
    barra->posaValor(60);

    auto* agulla = new Galga(c);
    agulla->posaEstil(Galga::Estil::Agulla);
    agulla->posaFons(imatge(Dibuix::GalgaDial));
    agulla->posaMarges(5, 5, 5, 28);
    agulla->setGeometry(px(5520, 3000, 735, 735));
    agulla->posaValor(40);

    auto* agullaGran = new Galga(c);
    agullaGran->posaEstil(Galga::Estil::Agulla);
    agullaGran->posaFons(imatge(Dibuix::GalgaDial));
    agullaGran->posaMarges(5, 5, 5, 28);
    agullaGran->setGeometry(px(6480, 2880, 64 * 15 * 2, 48 * 15 * 2));
    agullaGran->posaValor(40);

    auto* radiacio = new Imatge(c);
    radiacio->posaPicture(imatge(Dibuix::Radiacio));
    radiacio->posaColorFons(QColor(128, 128, 128));
    radiacio->setGeometry(px(8640, 3000, 480, 480));

    auto* goma = new Imatge(c);
    goma->posaPicture(imatge(Dibuix::Goma));
    goma->posaColorFons(QColor(0, 0, 0));
    goma->setGeometry(px(9360, 3000, 495, 495));

    auto* nota = new Boto3D(c);
    nota->posaPicture(imatge(Dibuix::BotoX));
    nota->setGeometry(px(10080, 3000, 375, 375));
    auto* check = new Boto3D(c);
    check->posaPicture(imatge(Dibuix::Check));
    check->setGeometry(px(10560, 3000, 375, 375));

    lamina.show();
    app.processEvents();
    const QImage captura = lamina.grab().toImage();
    if (!captura.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
