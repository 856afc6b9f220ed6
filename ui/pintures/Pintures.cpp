#include "Pintures.h"

#include "Fonts.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// The 4x4 ordered-dither threshold of pixel (x, y), 0 to 15.
int bayer(int x, int y)
{
    static constexpr int matriu[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
    return matriu[y & 3][x & 3];
}

// Own generator, so the pictures do not change with the library's random engine.
class Atzar {
public:
    explicit Atzar(std::uint64_t llavor) : m_estat(llavor) {}
    std::uint64_t seguent()
    {
        std::uint64_t z = (m_estat += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double real() { return double(seguent() >> 11) * (1.0 / 9007199254740992.0); }
    int enter(int n) { return int(seguent() % std::uint64_t(n)); }

private:
    std::uint64_t m_estat;
};

// Smooth value noise on an integer lattice, in [0, 1].
class Soroll {
public:
    explicit Soroll(std::uint64_t llavor)
    {
        Atzar a(llavor);
        for (auto& v : m_valors)
            v = float(a.real());
        for (int i = 0; i < 256; ++i)
            m_perm[i] = std::uint8_t(i);
        for (int i = 255; i > 0; --i)
            std::swap(m_perm[i], m_perm[a.enter(i + 1)]);
    }
    float valor(double x, double y) const
    {
        const double fx = std::floor(x), fy = std::floor(y);
        const int ix = int(std::fmod(fx, 256.0) + 256) & 255, iy = int(std::fmod(fy, 256.0) + 256) & 255;
        const double tx = x - fx, ty = y - fy;
        const double sx = tx * tx * (3 - 2 * tx), sy = ty * ty * (3 - 2 * ty);
        const float a = lattice(ix, iy), b = lattice(ix + 1, iy);
        const float c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
        const double ab = a + (b - a) * sx, cd = c + (d - c) * sx;
        return float(ab + (cd - ab) * sy);
    }
    // Sum of octaves, normalised to [0, 1].
    float fractal(double x, double y, int octaves) const
    {
        double suma = 0, amp = 1, total = 0;
        for (int o = 0; o < octaves; ++o) {
            suma += amp * valor(x, y);
            total += amp;
            x = x * 2.03 + 17.1;
            y = y * 2.03 + 5.3;
            amp *= 0.5;
        }
        return float(suma / total);
    }

private:
    float lattice(int x, int y) const { return m_valors[m_perm[(m_perm[x & 255] + y) & 255]]; }
    std::array<float, 256> m_valors{};
    std::array<std::uint8_t, 256> m_perm{};
};

// The classic 16 colours of a VGA display.
const std::vector<QRgb>& paletaVga()
{
    static const std::vector<QRgb> p = {
        qRgb(0, 0, 0),       qRgb(0, 0, 128),   qRgb(0, 128, 0),   qRgb(0, 128, 128),
        qRgb(128, 0, 0),     qRgb(128, 0, 128), qRgb(128, 128, 0), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(0, 0, 255),   qRgb(0, 255, 0),   qRgb(0, 255, 255),
        qRgb(255, 0, 0),     qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(255, 255, 255),
    };
    return p;
}

int distancia(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

QRgb mesProper(int r, int g, int b, const std::vector<QRgb>& paleta)
{
    const QRgb c = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    QRgb millor = paleta.front();
    int dmin = distancia(c, millor);
    for (QRgb p : paleta) {
        const int d = distancia(c, p);
        if (d < dmin) {
            dmin = d;
            millor = p;
        }
    }
    return millor;
}

// Maps every pixel to the palette with a 4x4 ordered dither of the given strength (0 = none); colours
// already in the palette stay as they are, so flat areas stay flat.
QImage quantitza(const QImage& origen, const std::vector<QRgb>& paleta, int forca)
{
    QImage font = origen.convertToFormat(QImage::Format_RGB32);
    QImage desti(font.size(), QImage::Format_RGB32);
    for (int y = 0; y < font.height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(font.constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(desti.scanLine(y));
        for (int x = 0; x < font.width(); ++x) {
            const QRgb c = in[x] | 0xFF000000u;
            if (std::find(paleta.begin(), paleta.end(), c) != paleta.end()) {
                out[x] = c;
                continue;
            }
            const int d = (bayer(x, y) * 2 - 15) * forca / 32;
            out[x] = mesProper(qRed(c) + d, qGreen(c) + d, qBlue(c) + d, paleta);
        }
    }
    return desti;
}

constexpr int ampleMarbre = 799, altMarbre = 581;

// Grey value per pixel, shared by both marbles: light grey with soft clouds and two systems of veins.
const std::vector<float>& campMarbre()
{
    static const std::vector<float> camp = [] {
        std::vector<float> v(std::size_t(ampleMarbre) * altMarbre);
        const Soroll nuvols(11), torsio(23), fines(37);
        for (int y = 0; y < altMarbre; ++y) {
            for (int x = 0; x < ampleMarbre; ++x) {
                // Smooth noise bends the veins; the cloud field gives the stone its soft patches.
                const double n = nuvols.fractal(x / 180.0, y / 180.0, 5);
                const double t = torsio.fractal(x / 210.0, y / 210.0, 6);
                const double t2 = fines.fractal(x / 95.0 + 11, y / 95.0 + 3, 5);
                const double fase1 = (x * 0.80 + y * 0.60) / 70.0 + 11.0 * t;
                const double fase2 = (x * 0.30 - y * 0.95) / 31.0 + 9.0 * t2 + 4.0 * t;
                const double vena1 = std::pow(std::abs(std::sin(fase1)), 26.0);
                const double vena2 = std::pow(std::abs(std::sin(fase2)), 60.0);
                const double ombra = std::pow(std::abs(std::sin(fase1)), 5.0);
                const double gra = fines.valor(x * 0.7, y * 0.7) - 0.5;
                const double g =
                    200.0 + 22.0 * (n - 0.5) + 4.0 * gra - 8.0 * ombra - 26.0 * vena1 * (0.5 + n) - 14.0 * vena2;
                v[std::size_t(y) * ampleMarbre + x] = float(std::clamp(g, 120.0, 235.0));
            }
        }
        return v;
    }();
    return camp;
}

void cub(QPainter& p, QPointF c, double m)
{
    // Three visible faces of a cube seen from above and to the left.
    const QPointF a(c.x() - m, c.y() - m * 0.35), b(c.x(), c.y() - m * 0.7), d(c.x() + m, c.y() - m * 0.35);
    const QPointF e(c.x(), c.y()), f(c.x() - m, c.y() + m * 0.75), g(c.x(), c.y() + m * 1.1),
        h(c.x() + m, c.y() + m * 0.75);
    p.setPen(QPen(QColor(60, 0, 0), 1));
    p.setBrush(QColor(255, 0, 0));
    p.drawPolygon(QPolygonF({a, b, d, e}));
    p.setBrush(QColor(192, 0, 0));
    p.drawPolygon(QPolygonF({a, e, g, f}));
    p.setBrush(QColor(128, 0, 0));
    p.drawPolygon(QPolygonF({e, d, h, g}));
}

void piramide(QPainter& p, QPointF base, double m)
{
    const QPointF cim(base.x() + m * 0.1, base.y() - m * 1.5);
    const QPointF e(base.x() - m, base.y()), f(base.x() + m * 0.3, base.y() + m * 0.35),
        g(base.x() + m, base.y() - m * 0.1);
    p.setPen(QPen(QColor(0, 0, 60), 1));
    p.setBrush(QColor(60, 110, 255));
    p.drawPolygon(QPolygonF({cim, e, f}));
    p.setBrush(QColor(0, 0, 150));
    p.drawPolygon(QPolygonF({cim, f, g}));
}

void esfera(QPainter& p, QPointF c, double r, QColor clar, QColor fosc)
{
    QRadialGradient gr(c + QPointF(-r * 0.4, -r * 0.4), r * 1.4);
    gr.setColorAt(0.0, QColor(255, 255, 255));
    gr.setColorAt(0.2, clar);
    gr.setColorAt(1.0, fosc);
    p.setPen(Qt::NoPen);
    p.setBrush(gr);
    p.drawEllipse(c, r, r);
}

} // namespace

namespace pintures {

QImage marbre(int nivells)
{
    const auto& camp = campMarbre();
    QImage img(ampleMarbre, altMarbre, QImage::Format_RGB32);
    if (nivells >= 256) {
        for (int y = 0; y < altMarbre; ++y) {
            QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < ampleMarbre; ++x) {
                const int g = std::clamp(int(std::lround(camp[std::size_t(y) * ampleMarbre + x])), 0, 255);
                out[x] = qRgb(g, g, g);
            }
        }
        return img;
    }
    // Sixteen evenly spaced greys over the marble's range, dithered.
    constexpr double baix = 138.0, pas = 6.0;
    for (int y = 0; y < altMarbre; ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < ampleMarbre; ++x) {
            const double llindar = (bayer(x, y) + 0.5) / 16.0;
            const double q = (camp[std::size_t(y) * ampleMarbre + x] - baix) / pas;
            int nivell = int(std::floor(q));
            if (q - nivell > llindar)
                ++nivell;
            nivell = std::clamp(nivell, 0, 15);
            const int g = int(baix + pas * nivell);
            out[x] = qRgb(g, g, g);
        }
    }
    return img;
}

QImage planeta()
{
    constexpr int w = 295, h = 227;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::black);
    Atzar a(2024);
    for (int i = 0; i < 260; ++i) {
        const int x = a.enter(w), y = a.enter(h);
        const int brillantor = a.enter(100);
        const QRgb c = brillantor > 85   ? qRgb(255, 255, 255)
                       : brillantor > 45 ? qRgb(192, 192, 192)
                                         : qRgb(128, 128, 128);
        img.setPixel(x, y, c);
        if (brillantor > 96 && x > 1 && y > 1 && x < w - 2 && y < h - 2) {
            img.setPixel(x - 1, y, qRgb(128, 128, 128));
            img.setPixel(x + 1, y, qRgb(128, 128, 128));
            img.setPixel(x, y - 1, qRgb(128, 128, 128));
            img.setPixel(x, y + 1, qRgb(128, 128, 128));
        }
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(150, 116);
    const double radi = 62;
    // The orbit is tilted; its back half is drawn before the planet so the planet hides it.
    p.translate(centre);
    p.rotate(-14);
    const QRectF orbita(-128, -30, 256, 60);
    QPen penOrbita(QColor(192, 192, 192), 1.6);
    p.setPen(penOrbita);
    p.setBrush(Qt::NoBrush);
    p.drawArc(orbita, 0, 180 * 16);
    p.resetTransform();

    // The planet: a lit sphere with lands, shaded per pixel and reduced to greens alone, so no grey or
    // red of the sky and the bodies creeps into it.
    {
        const Soroll terres(5);
        QImage globus(w, h, QImage::Format_ARGB32);
        globus.fill(Qt::transparent);
        const double lx = -0.55, ly = -0.6, lz = 0.58; // light from the upper left, towards the viewer
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double dx = (x + 0.5 - centre.x()) / radi, dy = (y + 0.5 - centre.y()) / radi;
                const double r2 = dx * dx + dy * dy;
                if (r2 >= 1.0)
                    continue;
                const double dz = std::sqrt(1 - r2);
                // Lands drawn on the sphere's surface, so they crowd towards the rim.
                const double lon = std::atan2(dx, dz), lat = std::asin(std::clamp(dy, -1.0, 1.0));
                const double n = terres.fractal(lon * 2.2 + 3, lat * 2.6 + 2, 5);
                const double llum = std::max(0.0, dx * lx + dy * ly + dz * lz);
                double verd = 40 + 200 * llum;
                if (n > 0.55)
                    verd *= 0.62;
                else if (n < 0.36)
                    verd = verd * 0.8 + 60;
                const double brillant = std::pow(llum, 14.0) * 170;
                const int g = std::clamp(int(verd + brillant * 0.4), 0, 255);
                const int rb = std::clamp(int(brillant + (n < 0.36 ? 40 * llum : 0)), 0, 255);
                globus.setPixel(x, y, qRgba(rb, g, rb * 4 / 5, 255));
            }
        const std::vector<QRgb> verds = {qRgb(0, 40, 0),     qRgb(0, 100, 0),     qRgb(0, 170, 0),
                                         qRgb(60, 235, 60),  qRgb(120, 250, 110), qRgb(190, 255, 160),
                                         qRgb(255, 255, 255)};
        QImage pla = quantitza(globus, verds, 48).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (qAlpha(globus.pixel(x, y)) == 0)
                    pla.setPixel(x, y, qRgba(0, 0, 0, 0));
        p.drawImage(0, 0, pla);
    }

    // The front half of the orbit and the three bodies riding on it.
    p.translate(centre);
    p.rotate(-14);
    p.setPen(penOrbita);
    p.setBrush(Qt::NoBrush);
    p.drawArc(orbita, 180 * 16, 180 * 16);
    auto puntOrbita = [&](double graus) {
        const double t = graus * std::numbers::pi / 180.0;
        return QPointF(128 * std::cos(t), -30 * std::sin(t));
    };
    const QTransform t = p.transform();
    p.resetTransform();
    piramide(p, t.map(puntOrbita(152)) + QPointF(0, 4), 15);
    esfera(p, t.map(puntOrbita(215)), 15, QColor(255, 255, 0), QColor(110, 90, 0));
    cub(p, t.map(puntOrbita(318)) + QPointF(0, -6), 13);
    p.end();

    const std::vector<QRgb> paleta = {
        qRgb(0, 0, 0),       qRgb(255, 255, 255), qRgb(128, 128, 128), qRgb(192, 192, 192),
        qRgb(0, 40, 0),      qRgb(0, 100, 0),     qRgb(0, 170, 0),     qRgb(60, 235, 60),
        qRgb(190, 255, 160), qRgb(255, 255, 0),   qRgb(150, 120, 0),   qRgb(255, 0, 0),
        qRgb(128, 0, 0),     qRgb(120, 250, 110), qRgb(0, 0, 160),     qRgb(70, 120, 255),
    };
    return quantitza(img, paleta, 40);
}

// The gauge's bar fills the inner area (left 61, top 16, right 5, bottom 16): one row of the picture, so the
// thermometer's capillary is exactly that row, walled by dark glass, and the bar reads as its red thread.
QImage galgaTermometre()
{
    constexpr int w = 183, h = 33;
    constexpr int esquerra = 61, dreta = w - 5, fila = 16; // capillary spans x in [61, 178) on row 16
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(192, 192, 192));
    QPainter p(&img);
    // Plate bevel.
    p.setPen(QColor(255, 255, 255));
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(QColor(128, 128, 128));
    p.drawLine(1, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, 1, w - 1, h - 1);

    // Scale: twenty steps over the capillary, longer every five and ten.
    p.setPen(QColor(0, 0, 0));
    for (int i = 0; i <= 20; ++i) {
        const int x = esquerra + (dreta - 1 - esquerra) * i / 20;
        const int llarg = i % 10 == 0 ? 7 : i % 5 == 0 ? 5 : 3;
        p.drawLine(x, 10 - llarg, x, 9);
        p.drawLine(x, 23, x, 22 + llarg);
    }

    // Glass tube: white with a shaded lower half, rounded at the far end.
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(255, 255, 255));
    p.drawRoundedRect(QRect(52, 11, w - 3 - 52, 10), 4, 4);
    p.fillRect(QRect(53, 18, dreta - 53 + 2, 3), QColor(192, 192, 192));
    p.fillRect(QRect(53, 12, dreta - 53 + 2, 1), QColor(255, 255, 255));
    // The capillary and its walls.
    p.fillRect(QRect(esquerra - 1, fila - 1, dreta - esquerra + 2, 1), QColor(128, 128, 128));
    p.fillRect(QRect(esquerra - 1, fila + 1, dreta - esquerra + 2, 1), QColor(128, 128, 128));
    p.fillRect(QRect(dreta, fila - 1, 1, 3), QColor(128, 128, 128));
    p.fillRect(QRect(esquerra, fila, dreta - esquerra, 1), QColor(255, 255, 255));

    // Bulb, with its red column running into the capillary.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    QRadialGradient gr(QPointF(40, 11), 17);
    gr.setColorAt(0.0, QColor(255, 255, 255));
    gr.setColorAt(0.22, QColor(255, 0, 0));
    gr.setColorAt(1.0, QColor(110, 0, 0));
    p.setBrush(gr);
    p.drawEllipse(QPointF(43.5, 16.5), 13, 13);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(55, fila - 2, esquerra - 57, 5), QColor(255, 0, 0));
    p.fillRect(QRect(esquerra - 2, fila - 1, 2, 3), QColor(255, 0, 0));
    p.fillRect(QRect(55, fila + 2, esquerra - 57, 1), QColor(128, 0, 0));
    p.end();
    return quantitza(img, paletaVga(), 32);
}

// An oval dial; the needle turns about the bottom centre of the inner area (left 5, top 5, right 5,
// bottom 28), i.e. about (32, 20), so the dots follow half an ellipse round that point.
QImage galgaDial()
{
    constexpr int w = 64, h = 48;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(192, 192, 192));
    QPainter p(&img);
    // Bezel: dark ring lit at the upper left, then the white face.
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(128, 128, 128));
    p.drawEllipse(QRect(0, 0, w - 1, h - 1));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRect(2, 2, w - 6, h - 6));
    p.setBrush(QColor(128, 128, 128));
    p.drawEllipse(QRect(3, 3, w - 5, h - 5));
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(255, 255, 255));
    p.drawEllipse(QRect(3, 3, w - 7, h - 7));
    // Dots round the pivot, the last ones red for the top of the scale.
    for (int i = 0; i <= 10; ++i) {
        const double t = std::numbers::pi * i / 10.0;
        const int x = int(std::lround(32 - 23.0 * std::cos(t)));
        const int y = int(std::lround(20 - 13.0 * std::sin(t)));
        p.fillRect(x - 1, y - 1, 2, 2, i >= 8 ? QColor(255, 0, 0) : QColor(0, 0, 0));
    }
    p.setPen(QColor(128, 128, 128));
    p.drawLine(9, 23, 54, 23);
    // Housing of the needle's pivot.
    p.setPen(QColor(0, 0, 0));
    p.setBrush(QColor(0, 0, 128));
    p.drawChord(QRect(26, 15, 12, 12), 0, -180 * 16);
    p.fillRect(27, 21, 11, 1, QColor(0, 0, 128));
    p.end();
    return quantitza(img, paletaVga(), 0);
}

QImage splash(const QImage& icona)
{
    constexpr int w = 505, h = 441, vora = 26;
    QImage img(w, h, QImage::Format_RGB32);
    // Stone blocks over the whole picture; the light panel covers the middle.
    const Soroll pedra(77);
    Atzar a(4411);
    for (int y = 0; y < h; ++y) {
        QRgb* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int fila = y / 22;
            const int xs = x + (fila % 2) * 27;
            const bool junta = (y % 22 == 0) || (xs % 54 == 0);
            const double n = pedra.fractal(x / 9.0, y / 9.0, 4);
            const double bloc = pedra.valor(xs / 54 * 3.7, fila * 5.1);
            int g = int(100 + 90 * n + 40 * (bloc - 0.5) + (a.real() - 0.5) * 30);
            // Each block is bevelled: lit along its top and left, shaded along its bottom and right.
            const int bx = xs % 54, by = y % 22;
            if (by == 1 || bx == 1)
                g += 45;
            else if (by == 21 || bx == 53)
                g -= 40;
            if (junta)
                g = 64;
            out[x] = qRgb(g, g, g);
        }
    }
    QPainter p(&img);
    // Sunken light panel.
    const QRect panell(vora, vora, w - 2 * vora, h - 2 * vora);
    p.fillRect(panell, QColor(236, 236, 228));
    for (int g = 1; g <= 3; ++g) {
        const QRect r = panell.adjusted(-g, -g, g - 1, g - 1);
        p.setPen(g == 1 ? QColor(0, 0, 0) : QColor(64, 64, 64));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(g == 1 ? QColor(160, 160, 160) : QColor(224, 224, 224));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
    }

    // Title in black-letter type, with a grey shadow.
    QFont titol = fonts::gotica(10, false);
    titol.setPixelSize(62);
    p.setFont(titol);
    const QRect zonaTitol(0, vora, w, 64);
    p.setPen(QColor(160, 160, 160));
    p.drawText(zonaTitol.translated(3, 3), Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Zentavo"));
    p.setPen(QColor(0, 0, 0));
    p.drawText(zonaTitol, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Zentavo"));

    QFont petita = fonts::sansSerif(8.25);
    petita.setPixelSize(12);
    p.setFont(petita);
    p.setPen(QColor(64, 64, 64));
    p.drawText(QRect(0, vora + 64, w, 16), Qt::AlignHCenter | Qt::AlignVCenter,
               QStringLiteral("Visor i analitzador d'espectres"));

    // Small line-chart icon at the upper left and the striped flag at the upper right.
    p.drawImage(vora + 10, vora + 10, icona);
    const QRect bandera(w - vora - 10 - 42, vora + 12, 42, 28);
    for (int i = 0; i < 9; ++i) {
        const int y0 = bandera.top() + bandera.height() * i / 9, y1 = bandera.top() + bandera.height() * (i + 1) / 9;
        p.fillRect(bandera.left(), y0, bandera.width(), y1 - y0, i % 2 ? QColor(255, 0, 0) : QColor(255, 255, 0));
    }
    p.setPen(QColor(0, 0, 0));
    p.drawRect(bandera.adjusted(0, 0, -1, -1));
    p.fillRect(bandera.left() - 3, bandera.top() - 3, 2, 44, QColor(64, 64, 64));
    p.fillRect(bandera.left() - 4, bandera.top() - 5, 4, 3, QColor(205, 165, 40));

    // Grainy round emblem: a gold medal with a spectrum peak on it.
    const QPointF centre(w / 2.0, 252);
    constexpr double radi = 70;
    {
        QRadialGradient gr(centre + QPointF(-25, -25), radi * 1.5);
        gr.setColorAt(0.0, QColor(255, 245, 170));
        gr.setColorAt(0.5, QColor(205, 165, 40));
        gr.setColorAt(1.0, QColor(110, 80, 0));
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(64, 64, 64), 2));
        p.setBrush(gr);
        p.drawEllipse(centre, radi, radi);
        p.setPen(QPen(QColor(110, 80, 0), 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, radi - 9, radi - 9);
        QPainterPath pic;
        for (int i = 0; i <= 80; ++i) {
            const double x = -46 + i * 92.0 / 80;
            const double y = 26 - 58 * std::exp(-std::pow(x / 10.0, 2)) - 10 * std::exp(-std::pow((x + 26) / 7.0, 2)) -
                             6 * std::exp(-(x + 46) / 30.0);
            if (i == 0)
                pic.moveTo(centre + QPointF(x, y));
            else
                pic.lineTo(centre + QPointF(x, y));
        }
        p.setPen(QPen(QColor(0, 0, 0), 3));
        p.drawPath(pic);
        p.setRenderHint(QPainter::Antialiasing, false);
    }
    p.end();
    // Grain over the emblem before the colours are reduced.
    for (int y = int(centre.y() - radi); y <= int(centre.y() + radi); ++y)
        for (int x = int(centre.x() - radi); x <= int(centre.x() + radi); ++x) {
            const double dx = x - centre.x(), dy = y - centre.y();
            if (dx * dx + dy * dy > (radi - 2) * (radi - 2))
                continue;
            const QRgb c = img.pixel(x, y);
            const int d = int((a.real() - 0.5) * 60);
            img.setPixel(x, y,
                         qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255),
                              std::clamp(qBlue(c) + d, 0, 255)));
        }
    const std::vector<QRgb> paleta = {
        qRgb(0, 0, 0),       qRgb(64, 64, 64),    qRgb(96, 96, 96),    qRgb(128, 128, 128),
        qRgb(160, 160, 160), qRgb(192, 192, 192), qRgb(224, 224, 224), qRgb(236, 236, 228),
        qRgb(255, 255, 255), qRgb(255, 0, 0),     qRgb(255, 255, 0),   qRgb(128, 0, 0),
        qRgb(110, 80, 0),    qRgb(205, 165, 40),  qRgb(255, 240, 150), qRgb(160, 120, 20),
    };
    return quantitza(img, paleta, 24);
}

} // namespace pintures
