#pragma once

#include <QPoint>
#include <QPointF>
#include <QRectF>

#include <array>
#include <cstdint>

// The picture area's software rasterizer: lines, dots and dash patterns drawn straight into a plain
// 32-bit pixel buffer. A QPainter call per segment costs far more than the few pixels of a spectrum
// segment, so the area hands its images' pixels here.

// Raw pixels of an image: `alt` rows of `ample` pixels, `pas` pixels from one row to the next.
struct PixelsImatge {
    uint32_t* bits = nullptr;
    qsizetype pas = 0;
    int ample = 0;
    int alt = 0;
};

namespace rasteritzador {

// floor() for the bounded values of clipped coordinates, without a library call per pixel run.
inline int baix(double v)
{
    const int i = static_cast<int>(v);
    return i > v ? i - 1 : i;
}

// Fills the pixels x0 <= x < x1, y0 <= y < y1 that lie inside the buffer.
void ompleRect(const PixelsImatge& l, int x0, int y0, int x1, int y1, uint32_t c);

// A line `g` pixels wide with square ends, in device pixels: along its main axis each column (or row)
// gets a run of g pixels centred on the line; the ends reach g / 2 past the end points, where the runs
// stay at the end point's height. One pixel wide, it is the pixels the line passes through, both end
// points included. Only what falls inside the buffer is drawn.
void linia(const PixelsImatge& l, double x0, double y0, double x1, double y1, int g, uint32_t c);

// A square dot `g` widget pixels wide centred on (x, y) in widget pixels, drawn at `rao` device pixels
// per widget pixel; one pixel wide it is the pixel the point falls in. Gives the dot's top-left corner
// in widget pixels.
QPoint punt(const PixelsImatge& l, double x, double y, int g, double rao, uint32_t c);

// Liang-Barsky: keeps the part of segment a-b inside r and says which share of it that is (t0 to t1).
// False when nothing of it is inside.
bool retalla(QPointF& a, QPointF& b, const QRectF& r, double& t0, double& t1);

} // namespace rasteritzador

// A pen drawing one trace: a run of lines, each starting where the last ended, in one colour, width
// and style, given in widget pixels. Its dash pattern runs on from segment to segment.
class Traca {
public:
    // Style 0 to 4 (solid, dash, dot, dash-dot, dash-dot-dot; any other draws solid), the pen's width
    // in widget pixels and the images' device pixels per widget pixel.
    void comenca(uint32_t color, int grossor, int estil, double rao);

    uint32_t color() const { return m_color; }
    bool esDiscontinua() const { return m_periode > 0; }

    // A solid piece from a to b.
    void tros(const PixelsImatge& l, const QPointF& a, const QPointF& b) const;
    // The pattern's dashes from a to b, from where the last piece left it.
    void dibuixaDiscontinua(const PixelsImatge& l, const QPointF& a, const QPointF& b);
    // Moves the pattern on by a length not drawn (a part cut away outside the picture).
    void avanca(double pixels);

private:
    uint32_t m_color = 0;
    int m_grossor = 1;
    int m_grossorDispositiu = 1; // the pen's width in image pixels
    double m_rao = 1;
    std::array<double, 6> m_patro{};
    int m_elementsPatro = 0;
    double m_periode = 0;
    double m_fase = 0;
};
