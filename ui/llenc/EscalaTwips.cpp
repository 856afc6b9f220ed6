#include "EscalaTwips.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <limits>

EscalaTwips EscalaTwips::pantalla()
{
    // Without a screen (a tool run before the application exists) the classic 96 dpi holds.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    return EscalaTwips(dpi > 0 && std::isfinite(dpi) ? dpi : 96.0);
}

int EscalaTwips::toPixel(double twips) const
{
    const double p = toPixelF(twips);
    if (!std::isfinite(p))
        return p > 0 ? std::numeric_limits<int>::max() : (p < 0 ? std::numeric_limits<int>::min() : 0);
    // Geometry never needs more than a few thousand pixels; clamping keeps the conversion defined.
    constexpr double limit = 1 << 24;
    return static_cast<int>(std::lround(std::clamp(p, -limit, limit)));
}

QRect EscalaTwips::toPixel(const RectTwips& r) const
{
    return QRect(toPixel(r.l), toPixel(r.t), std::max(0, toPixel(r.w)), std::max(0, toPixel(r.h)));
}
