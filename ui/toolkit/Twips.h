#pragma once

#include <QRectF>
#include <QString>
#include <QWidget>

#include <utility>

// A rectangle in twips (1440 per inch): left, top, width, height relative to the container's inside.
struct RectTwips {
    double l = 0;
    double t = 0;
    double w = 0;
    double h = 0;
};

// Twips to pixels and back for a given logical DPI (15 twips a pixel at 96 dpi).
class EscalaTwips {
public:
    static constexpr double kTwipsPerPolzada = 1440.0;

    explicit EscalaTwips(double dpi = 96.0) : m_dpi(dpi) {}
    // The scale of the primary screen's logical DPI.
    static EscalaTwips pantalla();

    double dpi() const { return m_dpi; }
    double toPixelF(double twips) const { return twips * m_dpi / kTwipsPerPolzada; }
    int toPixel(double twips) const;
    double fromPixel(double pixels) const { return pixels * kTwipsPerPolzada / m_dpi; }
    QRect toPixel(const RectTwips& r) const;

private:
    double m_dpi;
};

// Places a widget by its twip rectangle relative to its parent.
void colocaTwips(QWidget* w, const RectTwips& r);
// Moves a widget's top-left corner / sets its width, in twips.
void mouTwips(QWidget* w, double l, double t);
void ampleTwips(QWidget* w, double amplada);

// Name of an element of a control array: "nom(index)".
inline QString nomElement(const QString& nom, int index)
{
    return nom + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

// Creates a control with its name and twip rectangle; extra arguments go before the parent.
template <class T, class... Args>
T* crea(QWidget* pare, const QString& nom, const RectTwips& r, Args&&... args)
{
    auto* w = new T(std::forward<Args>(args)..., pare);
    w->setObjectName(nom);
    colocaTwips(w, r);
    return w;
}
