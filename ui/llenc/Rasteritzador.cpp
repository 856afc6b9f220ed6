#include "Rasteritzador.h"

#include <algorithm>
#include <cmath>

namespace {

// Dash patterns in pixels for a one-pixel pen, after the classic screen pens: dash, dot, dash-dot,
// dash-dot-dot, each as on, off, on, off... Wider pens get them stretched by round(width / 2) so the
// gaps stay visible.
struct Patro {
    std::array<double, 6> llargs;
    int elements;
};
constexpr std::array<Patro, 5> kPatrons = {{
    {{0, 0, 0, 0, 0, 0}, 0},
    {{18, 6, 0, 0, 0, 0}, 2},
    {{3, 3, 0, 0, 0, 0}, 2},
    {{9, 6, 3, 6, 0, 0}, 4},
    {{9, 3, 3, 3, 3, 3}, 6},
}};

} // namespace

namespace rasteritzador {

void ompleRect(const PixelsImatge& l, int x0, int y0, int x1, int y1, uint32_t c)
{
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, l.ample);
    y1 = std::min(y1, l.alt);
    if (x1 <= x0 || y1 <= y0)
        return; // wholly outside the image
    if (x1 - x0 == 1) {
        for (int y = y0; y < y1; ++y)
            l.bits[y * l.pas + x0] = c;
        return;
    }
    for (int y = y0; y < y1; ++y)
        std::fill(l.bits + y * l.pas + x0, l.bits + y * l.pas + x1, c);
}

void linia(const PixelsImatge& l, double x0, double y0, double x1, double y1, int g, uint32_t c)
{
    const double mig = g / 2.0;
    const double despl = 0.5 - mig; // run start = floor(centre + despl)
    // Both ends in one run of columns (a spectrum's steep segments, mostly) or of rows: the whole line
    // is one rectangle, and no branch depends on which way it runs.
    const int c0 = baix(x0 + despl);
    if (c0 == baix(x1 + despl)) {
        ompleRect(l, c0, baix(std::min(y0, y1) + despl), c0 + g, baix(std::max(y0, y1) - despl) + 1, c);
        return;
    }
    const int r0 = baix(y0 + despl);
    if (r0 == baix(y1 + despl)) {
        ompleRect(l, baix(std::min(x0, x1) + despl), r0, baix(std::max(x0, x1) - despl) + 1, r0 + g, c);
        return;
    }
    if (std::abs(x1 - x0) >= std::abs(y1 - y0)) {
        if (x1 < x0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int i0 = std::max(0, baix(x0 - mig + 0.5));
        const int i1 = std::min(l.ample - 1, baix(x1 + mig - 0.5));
        const double pendent = (y1 - y0) / (x1 - x0);
        auto columna = [&](int i, double y) {
            const int j0 = baix(y + despl);
            const int ja = std::max(j0, 0), jb = std::min(j0 + g, l.alt);
            for (int j = ja; j < jb; ++j)
                l.bits[j * l.pas + i] = c;
        };
        int i = i0;
        for (; i <= i1 && i + 0.5 < x0; ++i)
            columna(i, y0);
        double y = y0 + (i + 0.5 - x0) * pendent;
        for (; i <= i1 && i + 0.5 <= x1; ++i, y += pendent)
            columna(i, y);
        for (; i <= i1; ++i)
            columna(i, y1);
    } else {
        if (y1 < y0) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int j0 = std::max(0, baix(y0 - mig + 0.5));
        const int j1 = std::min(l.alt - 1, baix(y1 + mig - 0.5));
        const double pendent = (x1 - x0) / (y1 - y0);
        auto fila = [&](int j, double x) {
            const int i0 = baix(x + despl);
            const int ia = std::max(i0, 0), ib = std::min(i0 + g, l.ample);
            uint32_t* p = l.bits + j * l.pas;
            for (int i = ia; i < ib; ++i)
                p[i] = c;
        };
        int j = j0;
        for (; j <= j1 && j + 0.5 < y0; ++j)
            fila(j, x0);
        double x = x0 + (j + 0.5 - y0) * pendent;
        for (; j <= j1 && j + 0.5 <= y1; ++j, x += pendent)
            fila(j, x);
        for (; j <= j1; ++j)
            fila(j, x1);
    }
}

QPoint punt(const PixelsImatge& l, double x, double y, int g, double rao, uint32_t c)
{
    const int ix = baix(x - g / 2.0 + 0.5);
    const int iy = baix(y - g / 2.0 + 0.5);
    if (rao == 1)
        ompleRect(l, ix, iy, ix + g, iy + g, c);
    else
        ompleRect(l, baix(ix * rao + 0.5), baix(iy * rao + 0.5), baix((ix + g) * rao + 0.5), baix((iy + g) * rao + 0.5),
                  c);
    return QPoint(ix, iy);
}

bool retalla(QPointF& a, QPointF& b, const QRectF& r, double& t0, double& t1)
{
    t0 = 0;
    t1 = 1;
    if (a.x() >= r.left() && a.x() <= r.right() && b.x() >= r.left() && b.x() <= r.right() && a.y() >= r.top() &&
        a.y() <= r.bottom() && b.y() >= r.top() && b.y() <= r.bottom())
        return true; // the usual case: nothing to cut
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    const QPointF a0 = a;
    if (t0 > 0)
        a = QPointF(a0.x() + t0 * dx, a0.y() + t0 * dy);
    if (t1 < 1)
        b = QPointF(a0.x() + t1 * dx, a0.y() + t1 * dy);
    return true;
}

} // namespace rasteritzador

using rasteritzador::baix;

void Traca::comenca(uint32_t color, int grossor, int estil, double rao)
{
    m_color = color;
    m_grossor = grossor;
    m_rao = rao;
    m_grossorDispositiu = std::max(1, int(std::lround(grossor * rao)));
    m_fase = 0;
    m_elementsPatro = 0;
    m_periode = 0;
    if (estil < 1 || estil > 4)
        return; // any other style draws solid
    const Patro& p = kPatrons.at(static_cast<size_t>(estil));
    const double k = std::max(1.0, std::round(grossor / 2.0));
    m_elementsPatro = p.elements;
    for (int i = 0; i < p.elements; ++i) {
        m_patro.at(size_t(i)) = p.llargs.at(size_t(i)) * k;
        m_periode += m_patro.at(size_t(i));
    }
}

void Traca::avanca(double pixels)
{
    if (m_periode > 0 && pixels > 0)
        m_fase = std::fmod(m_fase + pixels, m_periode);
}

void Traca::tros(const PixelsImatge& l, const QPointF& a, const QPointF& b) const
{
    // Widget pixel centres map onto device pixel centres, so 1x and 2x cover the same place.
    const double r = m_rao;
    rasteritzador::linia(l, (a.x() + 0.5) * r - 0.5, (a.y() + 0.5) * r - 0.5, (b.x() + 0.5) * r - 0.5,
                         (b.y() + 0.5) * r - 0.5, m_grossorDispositiu, m_color);
}

void Traca::dibuixaDiscontinua(const PixelsImatge& l, const QPointF& a, const QPointF& b)
{
    const QPointF d = b - a;
    const double llarg = std::sqrt(d.x() * d.x() + d.y() * d.y());
    if (!(llarg > 0))
        return;
    const QPointF unitat = d / llarg;
    // Square ends reach half the pen's width past each end of a piece: every dash is drawn that much
    // shorter at both ends, so what shows has the pattern's length. A dash not longer than the pen
    // shows as one square at its middle.
    const double mig = m_grossor / 2.0;
    double pos = 0;
    while (pos < llarg) {
        int i = 0;
        double inici = 0;
        while (i < m_elementsPatro - 1 && m_fase >= inici + m_patro[size_t(i)]) {
            inici += m_patro[size_t(i)];
            ++i;
        }
        const double element = m_patro[size_t(i)];
        const double dins = m_fase - inici;
        const double pas = std::max(0.0, std::min(element - dins, llarg - pos));
        if (i % 2 == 0) {
            double d0 = mig, d1 = element - mig;
            if (d1 < d0)
                d0 = d1 = element / 2;
            if (d0 == d1) {
                if (d0 >= dins && d0 < dins + pas) {
                    const QPointF p = a + unitat * (pos + d0 - dins);
                    tros(l, p, p);
                }
            } else {
                const double s0 = std::max(dins, d0), s1 = std::min(dins + pas, d1);
                if (s1 > s0)
                    tros(l, a + unitat * (pos + s0 - dins), a + unitat * (pos + s1 - dins));
            }
        }
        if (pas <= 0) {
            // Rounding left the phase on an element's end: step to the next one.
            m_fase = std::fmod(inici + element, m_periode);
            continue;
        }
        pos += pas;
        m_fase += pas;
        if (m_fase >= m_periode)
            m_fase -= m_periode;
    }
}
