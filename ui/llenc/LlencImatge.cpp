#include "LlencImatge.h"

#include "Fonts.h"
#include "Paleta.h"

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

} // namespace

using rasteritzador::ompleRect;

LlencImatge::LlencImatge(const QPaintDevice* dispositiuMetriques)
    : m_escala(EscalaTwips::pantalla()), m_font(fonts::controls()), m_metriques(m_font, dispositiuMetriques)
{
    m_pixelsPerTwip = m_escala.toPixelF(1.0);
    ajustaImatges();
}

void LlencImatge::posaMida(QSize mida)
{
    m_mida = mida.expandedTo(QSize(0, 0));
    comprovaMida();
}

void LlencImatge::haCanviat(double x0, double y0, double x1, double y1)
{
    if (!m_canviPendent) {
        m_canviX0 = x0;
        m_canviY0 = y0;
        m_canviX1 = x1;
        m_canviY1 = y1;
        m_canviPendent = true;
        primerCanvi();
        return;
    }
    m_canviX0 = std::min(m_canviX0, x0);
    m_canviY0 = std::min(m_canviY0, y0);
    m_canviX1 = std::max(m_canviX1, x1);
    m_canviY1 = std::max(m_canviY1, y1);
}

QRectF LlencImatge::prenCanvis()
{
    if (!m_canviPendent)
        return {};
    m_canviPendent = false;
    return QRectF(QPointF(m_canviX0, m_canviY0), QPointF(m_canviX1, m_canviY1));
}

double LlencImatge::ampladaEscala() const { return m_escala.fromPixel(midaActual().width()); }
double LlencImatge::alcadaEscala() const { return m_escala.fromPixel(midaActual().height()); }

QPointF LlencImatge::aTwips(const QPointF& pixels) const
{
    return QPointF(m_escala.fromPixel(pixels.x()), m_escala.fromPixel(pixels.y()));
}

QPointF LlencImatge::aPixels(const QPointF& twips) const
{
    return QPointF(twips.x() * m_pixelsPerTwip, twips.y() * m_pixelsPerTwip);
}

void LlencImatge::forcaRaoPixels(qreal rao)
{
    m_raoForcada = rao > 0 && std::isfinite(rao) ? rao : 0;
    ajustaImatges();
    haCanviat(0, 0, midaActual().width(), midaActual().height());
}

qreal LlencImatge::raoPixels() const { return m_raoForcada > 0 ? m_raoForcada : raoPantalla(); }

void LlencImatge::ajustaImatges()
{
    const qreal rao = raoPixels();
    const QSize actual = midaActual();
    if (m_midaImatges == actual && m_raoImatges == rao && !m_retinguda.isNull())
        return;
    acabaText();
    m_hiHaTraca = false;
    // An empty area still keeps a one-pixel image, so there is always something to draw into.
    const QSize mida(std::max(1, actual.width()), std::max(1, actual.height()));
    const QSize dispositiu(std::max(1, int(std::ceil(mida.width() * rao))),
                           std::max(1, int(std::ceil(mida.height() * rao))));
    const int ppm = int(std::lround(m_escala.dpi() / 0.0254));

    QImage retinguda(dispositiu, QImage::Format_RGB32);
    retinguda.setDevicePixelRatio(rao);
    retinguda.setDotsPerMeterX(ppm);
    retinguda.setDotsPerMeterY(ppm);
    retinguda.fill(m_fons);
    // What was drawn stays where it was, from the top-left corner.
    if (!m_retinguda.isNull()) {
        QPainter p(&retinguda);
        p.drawImage(QPointF(0, 0), m_retinguda);
    }
    QImage novaCapa;
    if (!m_capa.isNull() && !m_capaBuida) {
        novaCapa = capaBuida(dispositiu, rao);
        QPainter p(&novaCapa);
        p.drawImage(QPointF(0, 0), m_capa);
    }
    m_retinguda = std::move(retinguda);
    m_capa = std::move(novaCapa);
    m_pixelsRetinguda = {};
    m_pixelsCapa = {};
    m_midaImatges = actual;
    m_raoImatges = rao;
}

QImage LlencImatge::capaBuida(const QSize& dispositiu, qreal rao) const
{
    const int ppm = int(std::lround(m_escala.dpi() / 0.0254));
    QImage capa(dispositiu, QImage::Format_ARGB32_Premultiplied);
    capa.setDevicePixelRatio(rao);
    capa.setDotsPerMeterX(ppm);
    capa.setDotsPerMeterY(ppm);
    capa.fill(Qt::transparent);
    return capa;
}

// The screen-only layer is made when something is first drawn on it and given back when the picture
// is cleared: most pictures never use it, and it is as large as the area.
QImage& LlencImatge::capa()
{
    if (m_capa.isNull()) {
        m_capa = capaBuida(m_retinguda.size(), m_raoImatges);
        m_pixelsCapa = {};
    }
    return m_capa;
}

QImage& LlencImatge::destinacio() { return m_retingut ? m_retinguda : capa(); }

inline const PixelsImatge& LlencImatge::llenc(bool retinguda)
{
    PixelsImatge& px = retinguda ? m_pixelsRetinguda : m_pixelsCapa;
    if (!px.bits) {
        // bits() detaches: a copy handed out earlier (the clipboard's) keeps what it had.
        QImage& im = retinguda ? m_retinguda : capa();
        px = {reinterpret_cast<uint32_t*>(im.bits()), im.bytesPerLine() / 4, im.width(), im.height()};
    }
    return px;
}

void LlencImatge::acabaText()
{
    if (m_pintorText.isActive())
        m_pintorText.end();
}

const QImage& LlencImatge::imatgeRetinguda()
{
    acabaText();
    comprovaMida();
    // Whoever gets the image may keep a shallow copy; the next drawing detaches first.
    m_pixelsRetinguda = {};
    return m_retinguda;
}

const QImage& LlencImatge::capaPantalla()
{
    acabaText();
    comprovaMida();
    capa();
    m_pixelsCapa = {};
    return m_capa;
}

QImage LlencImatge::imatgeComposta()
{
    QImage composta = imatgeRetinguda().copy();
    if (!m_capaBuida) {
        QPainter p(&composta);
        p.drawImage(QPointF(0, 0), m_capa);
    }
    return composta;
}

void LlencImatge::posaGrossor(int pixels)
{
    const int g = std::clamp(pixels, 1, 64);
    if (g != m_grossor)
        m_hiHaTraca = false;
    m_grossor = g;
}

void LlencImatge::posaEstil(int estil)
{
    if (estil != m_estil)
        m_hiHaTraca = false;
    m_estil = estil;
}

void LlencImatge::linia(double x1, double y1, double x2, double y2, int32_t color)
{
    liniaAmbMida(midaActual(), x1, y1, x2, y2, color);
}

void LlencImatge::liniaAmbMida(QSize mida, double x1, double y1, double x2, double y2, int32_t color)
{
    // This runs once per channel and spectrum: the usual case (a solid trace going on inside the
    // picture) takes the short way; anything else, NaN included, fails a test below and goes the long way.
    const double k = m_pixelsPerTwip;
    const QPointF a(x1 * k, y1 * k), b(x2 * k, y2 * k);
    if (m_midaImatges != mida)
        ajustaImatges();
    const uint32_t c = pixelDe(color);
    // Exact comparison: QPointF's own is fuzzy and far slower.
    if (!m_hiHaTraca || m_tracaRetinguda != m_retingut || m_traca.color() != c || a.x() != m_finalTraca.x() ||
        a.y() != m_finalTraca.y())
        iniciaTraca(c);
    m_finalTraca = b;
    const double marge = m_grossor + 2.0;
    const double limitX = m_midaImatges.width() + marge, limitY = m_midaImatges.height() + marge;
    if (!m_traca.esDiscontinua() && a.x() >= -marge && a.x() <= limitX && b.x() >= -marge && b.x() <= limitX &&
        a.y() >= -marge && a.y() <= limitY && b.y() >= -marge && b.y() <= limitY) {
        m_traca.tros(llenc(m_retingut), a, b);
        if (!m_retingut)
            m_capaBuida = false;
        haCanviat(std::min(a.x(), b.x()) - marge, std::min(a.y(), b.y()) - marge, std::max(a.x(), b.x()) + marge,
                  std::max(a.y(), b.y()) + marge);
        return;
    }
    liniaRetallada(a, b);
}

void LlencImatge::iniciaTraca(uint32_t color)
{
    m_hiHaTraca = true;
    m_tracaRetinguda = m_retingut;
    m_traca.comenca(color, m_grossor, m_estil, m_raoImatges);
}

void LlencImatge::liniaRetallada(QPointF a, QPointF b)
{
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) {
        m_hiHaTraca = false;
        return;
    }
    const double marge = m_grossor + 2.0;
    const QRectF limits(-marge, -marge, m_midaImatges.width() + 2 * marge, m_midaImatges.height() + 2 * marge);
    const QPointF a0 = a, b0 = b;
    double t0 = 0, t1 = 1;
    const bool visible = rasteritzador::retalla(a, b, limits, t0, t1);
    if (m_traca.esDiscontinua()) {
        // The pattern keeps its phase over the parts cut away outside the picture.
        const double llarg = std::sqrt((b0.x() - a0.x()) * (b0.x() - a0.x()) + (b0.y() - a0.y()) * (b0.y() - a0.y()));
        if (!visible) {
            m_traca.avanca(llarg);
            return;
        }
        m_traca.avanca(t0 * llarg);
        m_traca.dibuixaDiscontinua(llenc(m_retingut), a, b);
        m_traca.avanca((1 - t1) * llarg);
    } else {
        if (!visible)
            return;
        m_traca.tros(llenc(m_retingut), a, b);
    }
    if (!m_retingut)
        m_capaBuida = false;
    haCanviat(std::min(a.x(), b.x()) - marge, std::min(a.y(), b.y()) - marge, std::max(a.x(), b.x()) + marge,
              std::max(a.y(), b.y()) + marge);
}

void LlencImatge::punt(double x, double y, int32_t color) { puntAmbMida(midaActual(), x, y, color); }

void LlencImatge::puntAmbMida(QSize mida, double x, double y, int32_t color)
{
    const double px = x * m_pixelsPerTwip;
    const double py = y * m_pixelsPerTwip;
    const int g = m_grossor;
    // The images follow the size first: the test below is against theirs.
    if (m_midaImatges != mida)
        ajustaImatges();
    if (!std::isfinite(px) || !std::isfinite(py) || px < -g - 1 || py < -g - 1 || px > m_midaImatges.width() + g + 1 ||
        py > m_midaImatges.height() + g + 1)
        return;
    m_hiHaTraca = false;
    const QPoint p = rasteritzador::punt(llenc(m_retingut), px, py, g, m_raoImatges, pixelDe(color));
    if (!m_retingut)
        m_capaBuida = false;
    haCanviat(p.x() - 1, p.y() - 1, p.x() + g + 1, p.y() + g + 1);
}

double LlencImatge::ampladaText(std::string_view text)
{
    return m_escala.fromPixel(m_metriques.horizontalAdvance(QString::fromUtf8(text.data(), qsizetype(text.size()))));
}

double LlencImatge::alcadaText(std::string_view) { return m_escala.fromPixel(m_metriques.height()); }

void LlencImatge::text(double x, double y, std::string_view text)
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
    haCanviat(px - 2, py - 2, px + m_metriques.horizontalAdvance(s) + 2, py + m_metriques.height() + 2);
}

void LlencImatge::neteja()
{
    m_hiHaTraca = false;
    acabaText();
    // A new screen (another pixel ratio) is taken up here, at the start of every full redraw.
    if (m_raoImatges != raoPixels())
        ajustaImatges();
    comprovaMida();
    m_retinguda.fill(m_fons);
    m_capa = QImage();
    m_pixelsRetinguda = {};
    m_pixelsCapa = {};
    m_capaBuida = true;
    haCanviat(0, 0, midaActual().width(), midaActual().height());
}

void LlencImatge::posaModeRetingut(bool actiu) { m_retingut = actiu; }

void LlencImatge::descobreix(const QRectF& twips)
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
    haCanviat(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
}

void LlencImatge::posaColorFons(const QColor& color)
{
    m_fons = color;
    neteja();
}
