#pragma once

#include <QSizeF>

#include <memory>
#include <optional>

// The available area of the screen the windows will open on, in device-independent pixels (what
// Qt's own QScreen::availableGeometry() will report), read before the application object exists.
namespace pantalla {

// Straight from the X server: the primary monitor, less the desktop's panels (_NET_WORKAREA),
// divided by the scale the desktop asks for with Xft.dpi. Nothing when there is no X display to ask.
// With `mantinguda`, the connection stays open in it: an X server with no other client resets itself
// when the last one leaves (Xvfb takes some 40 ms), so it is let go only once the application has
// connected.
std::optional<QSizeF> disponibleX11(const char* display, std::shared_ptr<void>* mantinguda = nullptr);

// Through a short-lived QGuiApplication, for platforms that only Qt knows how to ask. It costs
// a second connection to the display, so it serves only where X cannot be asked directly.
std::optional<QSizeF> disponibleQt(int argc, char** argv);

} // namespace pantalla
