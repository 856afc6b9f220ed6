#pragma once

#include "EscalaTwips.h"
#include "Rasteritzador.h"
#include "Superficie.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QSize>

class QPaintDevice;

// A drawing surface in its own scale (twips) over two images of its size: the retained image (drawn
// while the retained-image mode is on) and a screen-only layer (drawn while it is off, made when first
// drawn on). It needs Qt's GUI module alone: the picture area shows one in a window, and a tool can
// draw and save a picture without loading the widgets at all.
class LlencImatge : public Superficie {
public:
    // The font's metrics are those of the given device (a window's screen); none: the primary screen.
    explicit LlencImatge(const QPaintDevice* dispositiuMetriques = nullptr);
    virtual ~LlencImatge() = default;
    LlencImatge(const LlencImatge&) = delete;
    LlencImatge& operator=(const LlencImatge&) = delete;

    // Superficie
    double ampladaEscala() const override;
    double alcadaEscala() const override;
    void posaGrossor(int pixels) override;
    int grossor() const override { return m_grossor; }
    void posaEstil(int estil) override;
    int estil() const override { return m_estil; }
    void linia(double x1, double y1, double x2, double y2, int32_t color = kColorPrimerPla) override;
    void punt(double x, double y, int32_t color) override;
    double ampladaText(std::string_view text) override;
    double alcadaText(std::string_view text) override;
    void text(double x, double y, std::string_view text) override;
    void neteja() override;
    void posaModeRetingut(bool actiu) override;
    bool modeRetingut() const override { return m_retingut; }

    // Current drawing position (CurrentX, CurrentY), in twips.
    QPointF posicioActual() const { return m_posicio; }
    void posaPosicioActual(const QPointF& p) { m_posicio = p; }

    // Background colour; setting it clears the picture, as a new background erases what was drawn.
    void posaColorFons(const QColor& color);
    QFont fontText() const { return m_font; }

    // The retained image alone (what the clipboard copy takes) and the screen-only layer. Not const:
    // a text still being drawn is finished first, and the images follow a size not yet taken up.
    const QImage& imatgeRetinguda();
    const QImage& capaPantalla();
    // The picture as shown: retained image with the screen-only layer over it.
    QImage imatgeComposta();
    // Drops the screen-only layer inside a rectangle given in twips, so the retained image shows there.
    void descobreix(const QRectF& twips);

    // Twips <-> logical pixels of this surface.
    QPointF aTwips(const QPointF& pixels) const;
    QPointF aPixels(const QPointF& twips) const;

    // Device pixels per logical pixel of the two images; 0 follows the screen (the default). Lets a
    // benchmark or a test draw at 2x on a 1x screen.
    void forcaRaoPixels(qreal rao);
    qreal raoPixels() const;

    // The size in logical pixels of a surface outside any window (one pixel until set).
    void posaMida(QSize mida);

protected:
    // What the images follow: the size in logical pixels and the screen's device pixels per logical
    // pixel. A window gives its own; a surface outside any window, what it was set to and 1.
    virtual QSize midaActual() const { return m_mida; }
    virtual qreal raoPantalla() const { return 1.0; }
    // Called when something is drawn after the changes were last taken: a window schedules one repaint
    // then, however many calls draw before it comes.
    virtual void primerCanvi() {}
    // What was touched since the changes were last taken, in logical pixels; starts anew.
    QRectF prenCanvis();

    // Makes the images anew at the current size and ratio, keeping what was drawn from the top-left.
    void ajustaImatges();
    void comprovaMida()
    {
        if (m_midaImatges != midaActual())
            ajustaImatges();
    }
    // Lines and points come once per channel and spectrum: a window hands its size in directly.
    void liniaAmbMida(QSize mida, double x1, double y1, double x2, double y2, int32_t color);
    void puntAmbMida(QSize mida, double x, double y, int32_t color);
    void acabaText();
    // For painting: the images as they are, their ratio, and whether the layer has anything on it.
    const QImage& retinguda() const { return m_retinguda; }
    const QImage& capaActual() const { return m_capa; }
    bool capaTeDibuix() const { return !m_capaBuida; }
    qreal raoImatges() const { return m_raoImatges; }

private:
    QImage& destinacio();
    QImage& capa();
    QImage capaBuida(const QSize& dispositiu, qreal rao) const;
    const PixelsImatge& llenc(bool retinguda);
    void iniciaTraca(uint32_t color);
    void liniaRetallada(QPointF a, QPointF b);
    void haCanviat(double x0, double y0, double x1, double y1);

    QImage m_retinguda;
    QImage m_capa;
    bool m_retingut = true;
    int m_grossor = 1;
    int m_estil = 0;
    QPointF m_posicio;
    QColor m_fons{255, 255, 255};
    QSize m_mida{1, 1};

    EscalaTwips m_escala;
    double m_pixelsPerTwip = 1.0 / 15.0;
    QFont m_font;
    QFontMetricsF m_metriques;
    qreal m_raoForcada = 0;
    QSize m_midaImatges;
    qreal m_raoImatges = 1;
    bool m_capaBuida = true;
    PixelsImatge m_pixelsRetinguda;
    PixelsImatge m_pixelsCapa;
    // Kept open from one text to the next (the axis labels come in a row); ended before an image is
    // handed out, painted, cleared or replaced.
    QPainter m_pintorText;
    bool m_pintorTextRetingut = true;

    // Lines are rasterized straight into the image. A line that starts where the last one ended, in
    // the same colour and image, goes on with its trace, so a dash pattern runs on over a spectrum.
    bool m_hiHaTraca = false;
    bool m_tracaRetinguda = true;
    QPointF m_finalTraca;
    Traca m_traca;

    double m_canviX0 = 0, m_canviY0 = 0, m_canviX1 = 0, m_canviY1 = 0;
    bool m_canviPendent = false;
};
