#pragma once

#include "LlencImatge.h"
#include "Twips.h"

#include <QWidget>

// Pointer shapes of a picture area: 2 cross, 10 up arrow.
enum class Punter { Creu = 2, FletxaAmunt = 10 };

// Picture area: a drawing surface (twips, the current drawing position, the retained image and the
// screen-only layer, painted one over the other) in a window of its own size, with pointer shapes and
// keyboard focus. Mouse and key events arrive in the same scale.
class AreaDibuix : public QWidget, public LlencImatge {
    Q_OBJECT
public:
    explicit AreaDibuix(QWidget* parent = nullptr);

    void linia(double x1, double y1, double x2, double y2, int32_t color = kColorPrimerPla) override
    {
        liniaAmbMida(size(), x1, y1, x2, y2, color);
    }
    void punt(double x, double y, int32_t color) override { puntAmbMida(size(), x, y, color); }

    void posaPunter(Punter punter);
    Punter punter() const { return m_punter; }

signals:
    void botoPremut(Qt::MouseButton boto, double x, double y); // MouseDown
    void clic(); // left button, on release; not for the 2nd press of a double click
    void dobleClic();
    void moviment(Qt::MouseButtons botons, double x, double y); // MouseMove
    void tecla(int codi);                                       // KeyPress, character code

protected:
    QSize midaActual() const override { return size(); }
    qreal raoPantalla() const override { return devicePixelRatioF(); }
    void primerCanvi() override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void reajustaARao();
    void aplicaBrut();

    Punter m_punter = Punter::Creu;
    bool m_segonaPremuda = false;
    bool m_premudaPendent = false;

    bool m_reajustPendent = false;
};
