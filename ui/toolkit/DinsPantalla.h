#pragma once

#include <QRect>

class QScreen;

// No window larger than the screen's available area, at any scale factor. Qt keeps geometry in whole
// device-independent pixels and rounds each to device pixels on its own: at a factor such as 1.5 the
// area it reports (1600 / 1.5 rounded up to 1067) is a device pixel wider than the screen itself.
namespace dinsPantalla {

// The largest rectangle, in device-independent pixels, whose device pixels lie inside the screen's
// available area (read from the X server where Qt's own figures are rounded, else kept to what
// the rounding cannot push past it).
QRect zona(const QScreen* pantalla);

// The same from the device-pixel area itself, for a screen at the origin: what zona() computes.
QRect zonaPerArea(const QRect& nativa, double factor);

// A window about to show (a dialog, the splash, a message box) shrunk and moved into zona() of its
// screen when it would reach past it; the main window and the viewer fit themselves. Installed once
// on the application; idempotent.
void installa();

} // namespace dinsPantalla
