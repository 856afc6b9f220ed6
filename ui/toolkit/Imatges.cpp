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

// The source pixels one destination pixel takes and their weights: its first pixel's, then the whole
// weight of each pixel after it, then what is left of 1 << 14 for the last.
struct Presa {
    int inici = 0;
    int nombre = 0; // pixels after the first
    std::uint32_t primer = 0, ultim = 0;
};

std::vector<Presa> preses(const Mostreig& m)
{
    std::vector<Presa> p(m.inici.size());
    for (std::size_t i = 0; i < p.size(); ++i) {
        int resta = (1 << 14) - m.primer[i];
        int nombre = 1;
        for (; resta > m.pes; resta -= m.pes)
            ++nombre;
        p[i] = {m.inici[i], nombre, std::uint32_t(m.primer[i]), std::uint32_t(resta)};
    }
    return p;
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
    const std::vector<Presa> px = preses(mx), py = preses(my);
    const auto pesX = std::uint32_t(mx.pes), pesY = std::uint32_t(my.pes);
    // Every pixel taken lies inside the enlargement (Qt's scaler would read past a row's end into the
    // next one, or past the picture); otherwise left to the general way.
    if (px.back().inici + px.back().nombre >= sw || py.back().inici + py.back().nombre >= sh)
        return {};

    // Each source row enlarged across, then its sums for every destination column, kept for the few
    // destination rows that take it (consecutive rows, a few at a time).
    std::vector<std::uint32_t> ampliada(static_cast<std::size_t>(sw));
    constexpr int kFiles = 4;
    std::vector<std::uint32_t> sumes(std::size_t(kFiles) * std::size_t(dw));
    std::array<int, kFiles> filaDe;
    filaDe.fill(-1);
    const auto sumesDe = [&](int filaAmpliada) -> const std::uint32_t* {
        const int fila = filaAmpliada / enters;
        std::uint32_t* suma = sumes.data() + std::size_t(fila % kFiles) * std::size_t(dw);
        if (filaDe[std::size_t(fila % kFiles)] == fila)
            return suma;
        const std::uint8_t* origen = grisos.data() + std::size_t(fila) * std::size_t(w);
        for (int x = 0; x < sw; ++x)
            ampliada[std::size_t(x)] = origen[x / enters];
        for (int x = 0; x < dw; ++x) {
            const Presa& p = px[std::size_t(x)];
            const std::uint32_t* v = ampliada.data() + p.inici;
            std::uint32_t t = v[0] * p.primer;
            for (int i = 1; i < p.nombre; ++i)
                t += v[i] * pesX;
            suma[x] = (t + v[p.nombre] * p.ultim) >> 4;
        }
        filaDe[std::size_t(fila % kFiles)] = fila;
        return suma;
    };

    QImage resultat(dw, dh, QImage::Format_Grayscale8);
    if (resultat.isNull())
        return {};
    std::vector<std::uint32_t> columna(static_cast<std::size_t>(dw));
    for (int y = 0; y < dh; ++y) {
        const Presa& p = py[std::size_t(y)];
        const std::uint32_t* s0 = sumesDe(p.inici);
        for (int x = 0; x < dw; ++x)
            columna[std::size_t(x)] = s0[x] * p.primer;
        for (int i = 1; i <= p.nombre; ++i) {
            const std::uint32_t* si = sumesDe(p.inici + i);
            const std::uint32_t pes = i < p.nombre ? pesY : p.ultim;
            for (int x = 0; x < dw; ++x)
                columna[std::size_t(x)] += si[x] * pes;
        }
        uchar* linia = resultat.scanLine(y);
        for (int x = 0; x < dw; ++x)
            linia[x] = aGris[columna[std::size_t(x)] >> 24];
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

std::optional<Dibuix> dibuixDe(const QPixmap& pixmap)
{
    if (pixmap.isNull())
        return std::nullopt;
    for (std::size_t i = 0; i < cau().size(); ++i)
        if (!cau()[i].isNull() && cau()[i].cacheKey() == pixmap.cacheKey())
            return Dibuix(int(i));
    return std::nullopt;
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
