#include "Imatges.h"

#include <QGuiApplication>
#include <QImage>

#include <array>
#include <cmath>

namespace {

// Where each picture lives in the resources, as the build made it: the icons from their XPM text in
// assets/, the larger pictures painted by Pintures.h.
const char* recurs(Dibuix d)
{
    switch (d) {
    case Dibuix::Icona:
        return ":/icones/icona.png";
    case Dibuix::Rellotge:
        return ":/icones/rellotge.png";
    case Dibuix::Eixir:
        return ":/icones/eixir.png";
    case Dibuix::Radiacio:
        return ":/icones/radiacio.png";
    case Dibuix::Zoom:
        return ":/icones/zoom.png";
    case Dibuix::Regle:
        return ":/icones/regle.png";
    case Dibuix::Notes:
        return ":/icones/notes.png";
    case Dibuix::Calculadora:
        return ":/icones/calculadora.png";
    case Dibuix::Goma:
        return ":/icones/goma.png";
    case Dibuix::Portapapers:
        return ":/icones/portapapers.png";
    case Dibuix::Porta:
        return ":/icones/porta.png";
    case Dibuix::Check:
        return ":/icones/check.png";
    case Dibuix::BotoX:
        return ":/icones/botox.png";
    case Dibuix::Marbre16:
        return ":/pintures/marbre16.png";
    case Dibuix::Marbre256:
        return ":/pintures/marbre256.png";
    case Dibuix::Planeta:
        return ":/pintures/planeta.png";
    case Dibuix::GalgaTermometre:
        return ":/pintures/galga_termometre.png";
    case Dibuix::GalgaDial:
        return ":/pintures/galga_dial.png";
    case Dibuix::Splash:
        return ":/pintures/splash.png";
    }
    return "";
}

constexpr int nombreDibuixos = int(Dibuix::Splash) + 1;

std::array<QPixmap, nombreDibuixos>& cau()
{
    static std::array<QPixmap, nombreDibuixos> c;
    return c;
}

std::array<QImage, nombreDibuixos>& cauFons()
{
    static std::array<QImage, nombreDibuixos> c;
    return c;
}

void registraBuidat();

// Every colour of the picture's palette an opaque grey; false for a picture without a palette.
bool nomesGrisosOpacs(const QImage& imatge)
{
    if (imatge.colorCount() == 0)
        return false;
    for (QRgb c : imatge.colorTable())
        if (qAlpha(c) != 255 || qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
            return false;
    return true;
}

double escalaDePantalla() { return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0; }

// Pixmaps belong to the application: drop them while it is still there, not at static destruction.
void buidaCau()
{
    for (QPixmap& p : cau())
        p = QPixmap();
    for (QImage& i : cauFons())
        i = QImage();
}

void registraBuidat()
{
    static const bool registrat = [] {
        qAddPostRoutine(buidaCau);
        return true;
    }();
    (void)registrat;
}

} // namespace

QImage aEscalaDePantalla(const QImage& imatge, double escala)
{
    if (imatge.isNull() || !(escala > 1) || escala > 16)
        return imatge;
    // Whole pixels first, so each picture pixel stays a square of one colour; where the scale is not
    // whole, a smooth step down from there keeps the squares even instead of some a pixel wider.
    const int enters = int(std::ceil(escala - 1e-9));
    // The smooth step works on 32-bit pixels. A picture of opaque greys (the marbles, the largest) is
    // made one before it is enlarged, so the large intermediate exists once, in the format the smooth
    // step takes as it is: the same pixels as enlarging its palette picture and converting that.
    QImage gran = enters != escala && nomesGrisosOpacs(imatge)
                      ? imatge.convertToFormat(QImage::Format_RGB32)
                            .scaled(imatge.size() * enters, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                      : imatge.scaled(imatge.size() * enters, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (enters != escala) {
        const QSize mida(int(std::lround(imatge.width() * escala)), int(std::lround(imatge.height() * escala)));
        gran = gran.scaled(mida, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    gran.setDevicePixelRatio(escala);
    return gran;
}

QPixmap imatge(Dibuix dibuix)
{
    // Each picture is read once, the first time it is asked for, and shared; QPixmap copies are cheap.
    const int i = int(dibuix);
    if (i < 0 || i >= nombreDibuixos)
        return {};
    registraBuidat();
    QPixmap& p = cau()[std::size_t(i)];
    if (p.isNull()) {
        // At the screen's own pixels when the windows are scaled: Qt would stretch them on painting,
        // some pixels a pixel wider than others.
        p = QPixmap::fromImage(aEscalaDePantalla(QImage(QString::fromLatin1(recurs(dibuix))), escalaDePantalla()));
    }
    return p;
}

void alliberaImatgesSenseUs()
{
    for (QPixmap& p : cau())
        if (!p.isNull() && p.isDetached())
            p = QPixmap();
    for (QImage& i : cauFons())
        if (!i.isNull() && i.isDetached())
            i = QImage();
}

QImage imatgeFonsFeta(Dibuix dibuix)
{
    const int i = int(dibuix);
    return i < 0 || i >= nombreDibuixos ? QImage() : cauFons()[std::size_t(i)];
}

QImage imatgeFons(Dibuix dibuix)
{
    const int i = int(dibuix);
    if (i < 0 || i >= nombreDibuixos)
        return {};
    registraBuidat();
    QImage& im = cauFons()[std::size_t(i)];
    if (im.isNull()) {
        const QImage llegida(QString::fromLatin1(recurs(dibuix)));
        im = aEscalaDePantalla(llegida, escalaDePantalla());
        // Scaled, a picture of opaque greys alone (the marbles) keeps one byte a pixel: the same
        // pixels on the screen in a quarter of the memory.
        if (im.format() != llegida.format() && nomesGrisosOpacs(llegida))
            im = im.convertToFormat(QImage::Format_Grayscale8);
    }
    return im;
}
