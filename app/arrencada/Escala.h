#pragma once

#include <QSizeF>
#include <QStringView>

#include <optional>

// The factor the windows are scaled by on a screen of today. The layout stays in twips; the factor
// only changes how many pixels a twip takes (Qt's own scaling, QT_SCALE_FACTOR).
namespace escala {

// What the windows need at factor 1, in device-independent pixels at 96 dpi: the main window's
// controls (the viewer's are smaller) and its menu bar. The windows' tests check it against them.
QSizeF contingut();

// Height taken by a window manager's title bar over a maximized window.
constexpr double kBarraTitol = 40;

// The largest factor in steps of 0.25 with which `contingut` still fits into `disponible` (both in
// device-independent pixels), never below 1.
double tria(QSizeF disponible, QSizeF contingut);

// The factor for a screen's available area: its room below a title bar, for the windows' contents.
double perPantalla(QSizeF disponible);

// A factor written by the user ("1.5"); nothing unless it is a number from 0.25 to 8.
std::optional<double> llegeix(QStringView text);

} // namespace escala
