#include "Escala.h"

#include <QString>

#include <cmath>

namespace escala {

namespace {
// Twips at 96 dpi.
constexpr double kTwipsPixel = 15;
// The furthest right and lowest edges of the main window's controls ("coordenades", the status row).
constexpr double kAmpladaTwips = 11895;
constexpr double kAlcadaTwips = 8295;
// The menu bar in the controls' bold 8-point type, with room to spare.
constexpr double kBarraMenus = 24;
constexpr double kPas = 0.25;
constexpr double kMaxim = 8;
} // namespace

QSizeF contingut() { return {kAmpladaTwips / kTwipsPixel, kAlcadaTwips / kTwipsPixel + kBarraMenus}; }

double tria(QSizeF disponible, QSizeF contingut)
{
    if (!(contingut.width() > 0 && contingut.height() > 0))
        return 1;
    const double cap = std::min(disponible.width() / contingut.width(), disponible.height() / contingut.height());
    if (!std::isfinite(cap) || cap <= 1)
        return 1;
    // A hair of tolerance, so that an exact fit is not lost to rounding in the division.
    return std::min(kMaxim, std::floor(cap / kPas + 1e-9) * kPas);
}

double perPantalla(QSizeF disponible)
{
    return tria(QSizeF(disponible.width(), disponible.height() - kBarraTitol), contingut());
}

std::optional<double> llegeix(QStringView text)
{
    bool ok = false;
    const double f = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(f) || f < kPas || f > kMaxim)
        return std::nullopt;
    return f;
}

} // namespace escala
