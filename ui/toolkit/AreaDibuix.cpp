#include "AreaDibuix.h"

#include "Accessibilitat.h"
#include "Aparenca.h"
#include "Fonts.h"
#include "Paleta.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// 0xBBGGRR as an opaque pixel; the foreground colour is black.
uint32_t pixelDe(int32_t color)
{
    if (color == Superficie::kColorPrimerPla)
        return 0xFF000000u;
    return paleta::rgbDe(color);
}

// Liang-Barsky: keeps the part of a segment inside r and says which share of it that is. Far-away end
// points (a trace well above the frame) are cut before any pixel arithmetic.
bool retalla(QPointF& a, QPointF& b, const QRectF& r, double& t0, double& t1)
{
    t0 = 0;
    t1 = 1;
    if (a.x() >= r.left() && a.x() <= r.right() && b.x() >= r.left() && b.x() <= r.right() &&
        a.y() >= r.top() && a.y() <= r.bottom() && b.y() >= r.top() && b.y() <= r.bottom())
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

inline void ompleRect(const PixelsImatge& l, int x0, int y0, int x1, int y1, uint32_t c)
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

// floor() for the bounded values of clipped coordinates, without a library call per pixel run.
inline int baix(double v)
{
    const int i = static_cast<int>(v);
    return i > v ? i - 1 : i;
}

// A line `g` pixels wide with square ends, in device pixels: along its main axis each column (or row)
// gets a run of g pixels centred on the line; the ends reach g / 2 past the end points, where the runs
// stay at the end point's height. One pixel wide, it is the pixels the line passes through, both end
// points included.
void rasteritza(const PixelsImatge& l, double x0, double y0, double x1, double y1, int g, uint32_t c)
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

AreaDibuix::AreaDibuix(QWidget* parent)
    : QWidget(parent), m_escala(EscalaTwips::pantalla()), m_font(fonts::controls()),
      m_metriques(m_font, this)
{
    accessibilitat::registra();
    m_pixelsPerTwip = m_escala.toPixelF(1.0);
    setFont(m_font);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::CrossCursor);
    ajustaImatges();
}

// ---------------------------------------------------------------------------------------------------
// Scale

double AreaDibuix::ampladaEscala() const
{
    return m_escala.fromPixel(width());
}
double AreaDibuix::alcadaEscala() const
{
    return m_escala.fromPixel(height());
}

QPointF AreaDibuix::aTwips(const QPointF& pixels) const
{
    return QPointF(m_escala.fromPixel(pixels.x()), m_escala.fromPixel(pixels.y()));
}

QPointF AreaDibuix::aPixels(const QPointF& twips) const
{
    return QPointF(twips.x() * m_pixelsPerTwip, twips.y() * m_pixelsPerTwip);
}

void AreaDibuix::forcaRaoPixels(qreal rao)
{
    m_raoForcada = rao > 0 && std::isfinite(rao) ? rao : 0;
    ajustaImatges();
    update();
}

qreal AreaDibuix::raoPixels() const
{
    return m_raoForcada > 0 ? m_raoForcada : devicePixelRatioF();
}

// ---------------------------------------------------------------------------------------------------
// Images

void AreaDibuix::ajustaImatges()
{
    const qreal rao = raoPixels();
    if (m_midaImatges == size() && m_raoImatges == rao && !m_retinguda.isNull())
        return;
    acabaText();
    m_hiHaTraca = false;
    // An empty area still keeps a one-pixel image, so there is always something to draw into.
    const QSize mida(std::max(1, width()), std::max(1, height()));
    const QSize dispositiu(std::max(1, int(std::ceil(mida.width() * rao))),
                           std::max(1, int(std::ceil(mida.height() * rao))));
    const int ppm = int(std::lround(m_escala.dpi() / 0.0254));

    QImage retinguda(dispositiu, QImage::Format_RGB32);
    retinguda.setDevicePixelRatio(rao);
    retinguda.setDotsPerMeterX(ppm);
    retinguda.setDotsPerMeterY(ppm);
    retinguda.fill(m_fons);
    QImage capa(dispositiu, QImage::Format_ARGB32_Premultiplied);
    capa.setDevicePixelRatio(rao);
    capa.setDotsPerMeterX(ppm);
    capa.setDotsPerMeterY(ppm);
    capa.fill(Qt::transparent);
    // What was drawn stays where it was, from the top-left corner.
    if (!m_retinguda.isNull()) {
        QPainter p(&retinguda);
        p.drawImage(QPointF(0, 0), m_retinguda);
    }
    if (!m_capa.isNull() && !m_capaBuida) {
        QPainter p(&capa);
        p.drawImage(QPointF(0, 0), m_capa);
    }
    m_retinguda = std::move(retinguda);
    m_capa = std::move(capa);
    m_pixelsRetinguda = {};
    m_pixelsCapa = {};
    m_midaImatges = size();
    m_raoImatges = rao;
}

QImage& AreaDibuix::destinacio()
{
    return m_retingut ? m_retinguda : m_capa;
}

inline const PixelsImatge& AreaDibuix::llenc(bool retinguda)
{
    PixelsImatge& px = retinguda ? m_pixelsRetinguda : m_pixelsCapa;
    if (!px.bits) {
        // bits() detaches: a copy handed out earlier (the clipboard's) keeps what it had.
        QImage& im = retinguda ? m_retinguda : m_capa;
        px = {reinterpret_cast<uint32_t*>(im.bits()), im.bytesPerLine() / 4, im.width(), im.height()};
    }
    return px;
}

void AreaDibuix::acabaText() const
{
    auto* self = const_cast<AreaDibuix*>(this);
    if (self->m_pintorText.isActive())
        self->m_pintorText.end();
}

const QImage& AreaDibuix::imatgeRetinguda() const
{
    auto* self = const_cast<AreaDibuix*>(this);
    acabaText();
    self->comprovaMida();
    // Whoever gets the image may keep a shallow copy; the next drawing detaches first.
    self->m_pixelsRetinguda = {};
    return m_retinguda;
}

const QImage& AreaDibuix::capaPantalla() const
{
    auto* self = const_cast<AreaDibuix*>(this);
    acabaText();
    self->comprovaMida();
    self->m_pixelsCapa = {};
    return m_capa;
}

QImage AreaDibuix::imatgeComposta() const
{
    QImage composta = imatgeRetinguda().copy();
    if (!m_capaBuida) {
        QPainter p(&composta);
        p.drawImage(QPointF(0, 0), m_capa);
    }
    return composta;
}

void AreaDibuix::marcaBrut(double x0, double y0, double x1, double y1)
{
    if (!m_brutPendent) {
        m_brutX0 = x0;
        m_brutY0 = y0;
        m_brutX1 = x1;
        m_brutY1 = y1;
        // One update per turn of the event loop, however many calls drew meanwhile.
        m_brutPendent = true;
        QMetaObject::invokeMethod(this, &AreaDibuix::aplicaBrut, Qt::QueuedConnection);
        return;
    }
    m_brutX0 = std::min(m_brutX0, x0);
    m_brutY0 = std::min(m_brutY0, y0);
    m_brutX1 = std::max(m_brutX1, x1);
    m_brutY1 = std::max(m_brutY1, y1);
}

void AreaDibuix::aplicaBrut()
{
    m_brutPendent = false;
    const QRect r = QRectF(QPointF(m_brutX0, m_brutY0), QPointF(m_brutX1, m_brutY1)).toAlignedRect() & rect();
    if (!r.isEmpty())
        update(r);
}

// ---------------------------------------------------------------------------------------------------
// Superficie

void AreaDibuix::posaGrossor(int pixels)
{
    const int g = std::clamp(pixels, 1, 64);
    if (g != m_grossor)
        m_hiHaTraca = false;
    m_grossor = g;
}

void AreaDibuix::posaEstil(int estil)
{
    if (estil != m_estil)
        m_hiHaTraca = false;
    m_estil = estil;
}

void AreaDibuix::preparaPatro()
{
    m_fase = 0;
    m_elementsPatro = 0;
    m_periode = 0;
    if (m_estil < 1 || m_estil > 4)
        return; // any other style draws solid
    const Patro& p = kPatrons.at(static_cast<size_t>(m_estil));
    const double k = std::max(1.0, std::round(m_grossor / 2.0));
    m_elementsPatro = p.elements;
    for (int i = 0; i < p.elements; ++i) {
        m_patro.at(size_t(i)) = p.llargs.at(size_t(i)) * k;
        m_periode += m_patro.at(size_t(i));
    }
}

void AreaDibuix::avancaPatro(double pixels)
{
    if (m_periode > 0 && pixels > 0)
        m_fase = std::fmod(m_fase + pixels, m_periode);
}

inline void AreaDibuix::dibuixaTros(const QPointF& a, const QPointF& b)
{
    // Widget pixel centres map onto device pixel centres, so 1x and 2x cover the same place.
    const double r = m_raoImatges;
    rasteritza(llenc(m_retingut), (a.x() + 0.5) * r - 0.5, (a.y() + 0.5) * r - 0.5, (b.x() + 0.5) * r - 0.5,
               (b.y() + 0.5) * r - 0.5, m_grossorDispositiu, m_colorTraca);
}

void AreaDibuix::dibuixaDiscontinua(const QPointF& a, const QPointF& b)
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
                    dibuixaTros(p, p);
                }
            } else {
                const double s0 = std::max(dins, d0), s1 = std::min(dins + pas, d1);
                if (s1 > s0)
                    dibuixaTros(a + unitat * (pos + s0 - dins), a + unitat * (pos + s1 - dins));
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

void AreaDibuix::linia(double x1, double y1, double x2, double y2, int32_t color)
{
    // This runs once per channel and spectrum: the usual case (a solid trace going on inside the
    // picture) takes the short way; anything else, NaN included, fails a test below and goes the long way.
    const double k = m_pixelsPerTwip;
    const QPointF a(x1 * k, y1 * k), b(x2 * k, y2 * k);
    comprovaMida();
    const uint32_t c = pixelDe(color);
    // Exact comparison: QPointF's own is fuzzy and far slower.
    if (!m_hiHaTraca || m_tracaRetinguda != m_retingut || m_colorTraca != c || a.x() != m_finalTraca.x() ||
        a.y() != m_finalTraca.y())
        iniciaTraca(c);
    m_finalTraca = b;
    const double marge = m_grossor + 2.0;
    const double limitX = width() + marge, limitY = height() + marge;
    if (m_periode == 0 && a.x() >= -marge && a.x() <= limitX && b.x() >= -marge && b.x() <= limitX &&
        a.y() >= -marge && a.y() <= limitY && b.y() >= -marge && b.y() <= limitY) {
        dibuixaTros(a, b);
        if (!m_retingut)
            m_capaBuida = false;
        marcaBrut(std::min(a.x(), b.x()) - marge, std::min(a.y(), b.y()) - marge, std::max(a.x(), b.x()) + marge,
                  std::max(a.y(), b.y()) + marge);
        return;
    }
    liniaRetallada(a, b);
}

void AreaDibuix::iniciaTraca(uint32_t color)
{
    m_hiHaTraca = true;
    m_tracaRetinguda = m_retingut;
    m_colorTraca = color;
    m_grossorDispositiu = std::max(1, int(std::lround(m_grossor * m_raoImatges)));
    preparaPatro();
}

void AreaDibuix::liniaRetallada(QPointF a, QPointF b)
{
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) {
        m_hiHaTraca = false;
        return;
    }
    const double marge = m_grossor + 2.0;
    const QRectF limits(-marge, -marge, width() + 2 * marge, height() + 2 * marge);
    const QPointF a0 = a, b0 = b;
    double t0 = 0, t1 = 1;
    const bool visible = retalla(a, b, limits, t0, t1);
    if (m_periode > 0) {
        // The pattern keeps its phase over the parts cut away outside the picture.
        const double llarg =
            std::sqrt((b0.x() - a0.x()) * (b0.x() - a0.x()) + (b0.y() - a0.y()) * (b0.y() - a0.y()));
        if (!visible) {
            avancaPatro(llarg);
            return;
        }
        avancaPatro(t0 * llarg);
        dibuixaDiscontinua(a, b);
        avancaPatro((1 - t1) * llarg);
    } else {
        if (!visible)
            return;
        dibuixaTros(a, b);
    }
    if (!m_retingut)
        m_capaBuida = false;
    marcaBrut(std::min(a.x(), b.x()) - marge, std::min(a.y(), b.y()) - marge, std::max(a.x(), b.x()) + marge,
              std::max(a.y(), b.y()) + marge);
}

void AreaDibuix::punt(double x, double y, int32_t color)
{
    const double px = x * m_pixelsPerTwip;
    const double py = y * m_pixelsPerTwip;
    const int g = m_grossor;
    if (!std::isfinite(px) || !std::isfinite(py) || px < -g - 1 || py < -g - 1 || px > width() + g + 1 ||
        py > height() + g + 1)
        return;
    comprovaMida();
    m_hiHaTraca = false;
    // A square dot of the pen's width centred on the point; one pixel wide it is the pixel the point
    // falls in.
    const int ix = baix(px - g / 2.0 + 0.5);
    const int iy = baix(py - g / 2.0 + 0.5);
    const double r = m_raoImatges;
    if (r == 1)
        ompleRect(llenc(m_retingut), ix, iy, ix + g, iy + g, pixelDe(color));
    else
        ompleRect(llenc(m_retingut), baix(ix * r + 0.5), baix(iy * r + 0.5), baix((ix + g) * r + 0.5),
                  baix((iy + g) * r + 0.5), pixelDe(color));
    if (!m_retingut)
        m_capaBuida = false;
    marcaBrut(ix - 1, iy - 1, ix + g + 1, iy + g + 1);
}

double AreaDibuix::ampladaText(std::string_view text)
{
    return m_escala.fromPixel(
        m_metriques.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

double AreaDibuix::alcadaText(std::string_view)
{
    return m_escala.fromPixel(m_metriques.height());
}

void AreaDibuix::text(double x, double y, std::string_view text)
{
    const double px = x * m_pixelsPerTwip;
    const double py = y * m_pixelsPerTwip;
    if (!std::isfinite(px) || !std::isfinite(py) || std::abs(px) > 1e6 || std::abs(py) > 1e6 || text.empty())
        return;
    comprovaMida();
    m_hiHaTraca = false;
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    if (m_pintorText.isActive() && m_pintorTextRetingut != m_retingut)
        m_pintorText.end();
    if (!m_pintorText.isActive()) {
        m_pintorText.begin(&destinacio());
        m_pintorText.setFont(m_font);
        m_pintorText.setPen(QColor(0, 0, 0));
        m_pintorTextRetingut = m_retingut;
        (m_retingut ? m_pixelsRetinguda : m_pixelsCapa) = {}; // beginning may have detached the image
    }
    m_pintorText.drawText(QPointF(px, py + m_metriques.ascent()), s);
    if (!m_retingut)
        m_capaBuida = false;
    marcaBrut(px - 2, py - 2, px + m_metriques.horizontalAdvance(s) + 2, py + m_metriques.height() + 2);
}

void AreaDibuix::neteja()
{
    m_hiHaTraca = false;
    acabaText();
    // A new screen (another pixel ratio) is taken up here, at the start of every full redraw.
    if (m_raoImatges != raoPixels())
        ajustaImatges();
    comprovaMida();
    m_retinguda.fill(m_fons);
    m_capa.fill(Qt::transparent);
    m_pixelsRetinguda = {};
    m_pixelsCapa = {};
    m_capaBuida = true;
    marcaBrut(0, 0, width(), height());
}

void AreaDibuix::posaModeRetingut(bool actiu)
{
    m_retingut = actiu;
}

void AreaDibuix::descobreix(const QRectF& twips)
{
    if (m_capaBuida)
        return;
    comprovaMida();
    const QRectF pixels = QRectF(aPixels(twips.topLeft()), aPixels(twips.bottomRight())).normalized();
    const QRect r = pixels.toAlignedRect() & QRect(QPoint(0, 0), m_midaImatges);
    if (r.isEmpty())
        return;
    const double rao = m_raoImatges;
    ompleRect(llenc(false), int(std::floor(r.left() * rao)), int(std::floor(r.top() * rao)),
              int(std::ceil((r.right() + 1) * rao)), int(std::ceil((r.bottom() + 1) * rao)), 0u);
    marcaBrut(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

// ---------------------------------------------------------------------------------------------------

void AreaDibuix::posaPunter(Punter punter)
{
    m_punter = punter;
    setCursor(punter == Punter::FletxaAmunt ? Qt::UpArrowCursor : Qt::CrossCursor);
}

void AreaDibuix::posaColorFons(const QColor& color)
{
    m_fons = color;
    neteja();
}

void AreaDibuix::paintEvent(QPaintEvent* event)
{
    acabaText();
    if (m_raoImatges != raoPixels())
        ajustaImatges();
    comprovaMida();
    QPainter p(this);
    const qreal rao = m_raoImatges;
    const bool capa = !m_capaBuida;
    for (const QRect& r : event->region()) {
        const QRectF font(r.x() * rao, r.y() * rao, r.width() * rao, r.height() * rao);
        p.drawImage(QRectF(r), m_retinguda, font);
        if (capa)
            p.drawImage(QRectF(r), m_capa, font);
    }
}

void AreaDibuix::resizeEvent(QResizeEvent* event)
{
    ajustaImatges();
    QWidget::resizeEvent(event);
}

// ---------------------------------------------------------------------------------------------------
// Mouse and keys, in twips

void AreaDibuix::mousePressEvent(QMouseEvent* event)
{
    const QPointF t = aTwips(event->position());
    m_premudaPendent = true;
    m_segonaPremuda = false;
    emit botoPremut(event->button(), t.x(), t.y());
}

void AreaDibuix::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Depending on the platform the second press arrives as a press followed by the double click, or
    // as the double click alone; either way it is one press, and its release is no click.
    if (!m_premudaPendent) {
        const QPointF t = aTwips(event->position());
        m_premudaPendent = true;
        emit botoPremut(event->button(), t.x(), t.y());
    }
    m_segonaPremuda = true;
    if (event->button() == Qt::LeftButton)
        emit dobleClic();
}

void AreaDibuix::mouseReleaseEvent(QMouseEvent* event)
{
    const bool eraPremuda = m_premudaPendent;
    const bool segona = m_segonaPremuda;
    m_premudaPendent = false;
    m_segonaPremuda = false;
    if (eraPremuda && !segona && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        emit clic();
}

void AreaDibuix::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF t = aTwips(event->position());
    emit moviment(event->buttons(), t.x(), t.y());
}

void AreaDibuix::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (!text.isEmpty())
        emit tecla(text.at(0).unicode());
    // The key goes on as it came; nothing is consumed.
    QWidget::keyPressEvent(event);
}
