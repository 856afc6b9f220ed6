#pragma once

#include <QRect>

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
