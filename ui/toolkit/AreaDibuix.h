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
    void haCanviat(double x0, double y0, double x1, double y1) override;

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

    // What was touched since the last update, in widget pixels; one update per event-loop turn.
    double m_brutX0 = 0, m_brutY0 = 0, m_brutX1 = 0, m_brutY1 = 0;
    bool m_brutPendent = false;
    bool m_reajustPendent = false;
};
