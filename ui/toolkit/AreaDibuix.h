#pragma once

#include "Rasteritzador.h"
#include "Superficie.h"
#include "Twips.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QWidget>


// Pointer shapes of a picture area: 2 cross, 10 up arrow.
enum class Punter { Creu = 2, FletxaAmunt = 10 };

// Picture area: a drawing surface in its own scale (twips), with the current drawing position, pointer
// shapes, keyboard focus and two images of its own size: the retained image (drawn while the
// retained-image mode is on) and a screen-only layer (drawn while it is off, made when first drawn on),
// painted one over the other.
// Mouse and key events arrive in the same scale.
class AreaDibuix : public QWidget, public Superficie {
    Q_OBJECT
public:
    explicit AreaDibuix(QWidget* parent = nullptr);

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

    void posaPunter(Punter punter);
    Punter punter() const { return m_punter; }
    // Background colour; setting it clears the picture, as a new background erases what was drawn.
    void posaColorFons(const QColor& color);
    QColor colorFons() const { return m_fons; }
    QFont fontText() const { return m_font; }

    // The retained image alone (what the clipboard copy takes) and the screen-only layer. Not const:
    // a text still being drawn is finished first, and the images follow a size not yet taken up.
    const QImage& imatgeRetinguda();
    const QImage& capaPantalla();
    // The picture as shown: retained image with the screen-only layer over it.
    QImage imatgeComposta();
    // Drops the screen-only layer inside a rectangle given in twips, so the retained image shows there.
    void descobreix(const QRectF& twips);

    // Twips <-> widget pixels of this area.
    QPointF aTwips(const QPointF& pixels) const;
    QPointF aPixels(const QPointF& twips) const;

    // Device pixels per widget pixel of the two images; 0 follows the screen (the default). Lets a
    // benchmark or a test draw at 2x on a 1x screen.
    void forcaRaoPixels(qreal rao);
    qreal raoPixels() const;

signals:
    void botoPremut(Qt::MouseButton boto, double x, double y); // MouseDown
    void clic(); // left button, on release; not for the 2nd press of a double click
    void dobleClic();
    void moviment(Qt::MouseButtons botons, double x, double y); // MouseMove
    void tecla(int codi);                                       // KeyPress, character code

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QImage& destinacio();
    QImage& capa();
    QImage capaBuida(const QSize& dispositiu, qreal rao) const;
    const PixelsImatge& llenc(bool retinguda);
    void acabaText();
    void ajustaImatges();
    void reajustaARao();
    void comprovaMida()
    {
        if (m_midaImatges != size())
            ajustaImatges();
    }
    void iniciaTraca(uint32_t color);
    void liniaRetallada(QPointF a, QPointF b);
    void marcaBrut(double x0, double y0, double x1, double y1);
    void aplicaBrut();

    QImage m_retinguda;
    QImage m_capa;
    bool m_retingut = true;
    int m_grossor = 1;
    int m_estil = 0;
    QPointF m_posicio;
    Punter m_punter = Punter::Creu;
    QColor m_fons{255, 255, 255};
    bool m_segonaPremuda = false;
    bool m_premudaPendent = false;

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

    // What was touched since the last update, in widget pixels; one update per event-loop turn.
    double m_brutX0 = 0, m_brutY0 = 0, m_brutX1 = 0, m_brutY1 = 0;
    bool m_brutPendent = false;
    bool m_reajustPendent = false;
};
