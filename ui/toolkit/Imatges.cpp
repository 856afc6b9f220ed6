#include "Imatges.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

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

// Where each destination pixel of an area-sampling reduction from s to d pixels (d < s) starts and the
// weight of its first source pixel, in the fixed point of Qt's smooth scaling (QImage::scaled with
// Qt::SmoothTransformation), which the pictures on the screen have always been made with; `pes` is
// the weight of each whole source pixel after the first, out of 1 << 14.
struct Mostreig {
    std::vector<int> inici;
    std::vector<int> primer;
    int pes = 0;
};

Mostreig mostreig(int s, int d)
{
    Mostreig m;
    m.inici.resize(std::size_t(d));
    m.primer.resize(std::size_t(d));
    const std::int64_t pas = (std::int64_t(s) << 16) / d;
    m.pes = int(((std::int64_t(d) << 14) + s - 1) / s);
    std::int64_t posicio = 0;
    for (std::size_t i = 0; i < std::size_t(d); ++i) {
        m.inici[i] = int(std::max<std::int64_t>(0, posicio >> 16));
        m.primer[i] = int(((0x10000 - (posicio & 0xffff)) * m.pes) >> 16);
        posicio += pas;
    }
    return m;
}

// Sums the source values from `inici` on with its first weight, then whole weights, then what is
// left of 1 << 14, as Qt's scaler does. `valor(i)` gives the i-th value.
template <class Valor> std::uint32_t sumaPesada(int inici, int primer, int pes, const Valor& valor)
{
    std::uint32_t suma = valor(inici) * std::uint32_t(primer);
    int resta = (1 << 14) - primer;
    int i = inici;
    for (; resta > pes; resta -= pes)
        suma += valor(++i) * std::uint32_t(pes);
    return suma + valor(++i) * std::uint32_t(resta);
}

// A picture of opaque greys enlarged `enters` times in whole pixels and brought down smoothly to
// `mida`, smaller both ways than the enlargement, straight into one byte a pixel: the pixels that
// enlarging its 32-bit form, smoothing that down and converting the result to Grayscale8 give, with
// neither the enlargement nor the 32-bit picture ever made. Null when it cannot be made.
QImage grisosReduits(const QImage& imatge, int enters, QSize mida)
{
    const int w = imatge.width(), h = imatge.height();
    const int sw = w * enters, sh = h * enters, dw = mida.width(), dh = mida.height();
    if (imatge.isNull() || enters < 1 || dw <= 0 || dh <= 0 || dw >= sw || dh >= sh)
        return {};
    // Each source pixel's grey, read through the palette.
    const QImage indexos = imatge.format() == QImage::Format_Indexed8
                               ? imatge
                               : imatge.convertToFormat(QImage::Format_Indexed8, imatge.colorTable());
    if (indexos.format() != QImage::Format_Indexed8)
        return {};
    const QList<QRgb> taula = indexos.colorTable();
    std::vector<std::uint8_t> grisos(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const uchar* linia = indexos.constScanLine(y);
        for (int x = 0; x < w; ++x)
            grisos[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                linia[x] < taula.size() ? std::uint8_t(qRed(taula[linia[x]])) : 0;
    }
    // A grey as the 32-bit result would have it, converted to Grayscale8 by Qt itself.
    QImage proves(256, 1, QImage::Format_RGB32);
    for (int i = 0; i < 256; ++i)
        proves.setPixel(i, 0, qRgb(i, i, i));
    const QImage convertits = proves.convertToFormat(QImage::Format_Grayscale8);
    const uchar* aGris = convertits.constScanLine(0);

    const Mostreig mx = mostreig(sw, dw), my = mostreig(sh, dh);
    // The enlarged picture's pixel at a position counted along its rows, as the scaler reads it: one
    // past a row's end is the next row's first. Rows past the last never carry weight; held to it.
    const auto ampliat = [&](std::int64_t posicio) -> std::uint32_t {
        const std::int64_t fila = std::min<std::int64_t>(posicio / sw, sh - 1);
        const std::int64_t columna = std::min<std::int64_t>(posicio - fila * sw, sw - 1);
        return grisos[std::size_t(fila / enters) * std::size_t(w) + std::size_t(columna / enters)];
    };
    // Each enlarged row's sums across, kept for the few destination rows that use it.
    constexpr int kFiles = 8;
    std::vector<std::uint32_t> sumes(std::size_t(kFiles) * std::size_t(dw));
    std::array<int, kFiles> filaDe;
    filaDe.fill(-1);
    const auto sumesDe = [&](int fila) -> const std::uint32_t* {
        std::uint32_t* s = sumes.data() + std::size_t(fila % kFiles) * std::size_t(dw);
        if (filaDe[std::size_t(fila % kFiles)] != fila) {
            const std::int64_t origen = std::int64_t(std::min(fila, sh - 1)) * sw;
            for (int x = 0; x < dw; ++x)
                s[x] = sumaPesada(mx.inici[std::size_t(x)], mx.primer[std::size_t(x)], mx.pes,
                                  [&](int i) { return ampliat(origen + i); }) >>
                       4;
            filaDe[std::size_t(fila % kFiles)] = fila;
        }
        return s;
    };

    QImage resultat(dw, dh, QImage::Format_Grayscale8);
    if (resultat.isNull())
        return {};
    for (int y = 0; y < dh; ++y) {
        uchar* linia = resultat.scanLine(y);
        const int inici = my.inici[std::size_t(y)], primer = my.primer[std::size_t(y)];
        for (int x = 0; x < dw; ++x)
            linia[x] = aGris[sumaPesada(inici, primer, my.pes, [&](int fila) { return sumesDe(fila)[x]; }) >> 24];
    }
    return resultat;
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

QImage grisosAEscalaDePantalla(const QImage& imatge, double escala)
{
    if (imatge.isNull() || !(escala > 1) || escala > 16 || !nomesGrisosOpacs(imatge))
        return {};
    const int enters = int(std::ceil(escala - 1e-9));
    if (enters == escala)
        return {};
    QImage im = grisosReduits(
        imatge, enters, QSize(int(std::lround(imatge.width() * escala)), int(std::lround(imatge.height() * escala))));
    if (!im.isNull())
        im.setDevicePixelRatio(escala);
    return im;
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
        const double escala = escalaDePantalla();
        // A picture of greys (the marbles, the largest) at a scale that is not whole is made straight
        // at its size, in one byte a pixel; everything else as for the pixmaps.
        im = grisosAEscalaDePantalla(llegida, escala);
        if (im.isNull())
            im = aEscalaDePantalla(llegida, escala);
        // Scaled, a picture of opaque greys alone (the marbles) keeps one byte a pixel: the same
        // pixels on the screen in a quarter of the memory.
        if (im.format() != llegida.format() && nomesGrisosOpacs(llegida))
            im = im.convertToFormat(QImage::Format_Grayscale8);
    }
    return im;
}
