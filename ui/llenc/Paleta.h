#pragma once

#include <QColor>

#include <cstdint>

// The program's colours in one place: the grey of every window, the spectrum colours of the eight
// slots and the swatches that stand for them beside the file names.
namespace paleta {

inline const QColor negre{0, 0, 0};
inline const QColor blanc{255, 255, 255};
inline const QColor gris{192, 192, 192};     // every window's and panel's face
inline const QColor grisFosc{128, 128, 128}; // bevel shadows, disabled text

// A colour as the store keeps it (red + 256 x green + 65536 x blue) as an opaque pixel.
constexpr QRgb rgbDe(int32_t color)
{
    const auto c = static_cast<uint32_t>(color);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline QColor colorDe(int32_t color) { return QColor::fromRgb(rgbDe(color)); }

// The plot colour a slot gets at start-up (the store's default) and the viewer's swatch for it.
// Slots outside 0 to 7 give black.
QColor espectre(int slot);
// The caption colour on the viewer's swatch of a slot.
QColor textMostra(int slot);
// The main window's swatch of a slot: the plot colour, except slot 3, a darker green.
QColor mostraPrincipal(int slot);

} // namespace paleta
