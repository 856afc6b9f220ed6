#pragma once

#include <QImage>
#include <QPixmap>

#include <optional>

// Every icon and picture of the program, drawn anew (pixel art in XPM text, larger pictures by code).
enum class Dibuix {
    Icona,           // 32x32: line chart with a red and a black trace on a grid (program icon, "Visor")
    Rellotge,        // wall clock
    Eixir,           // running figure leaving through a door
    Radiacio,        // 32x32 radiation warning sign, black blades on yellow
    Zoom,            // figure with a magnifying glass
    Regle,           // set square, pencil and ruler
    Notes,           // hand writing on a notepad
    Calculadora,     // pocket calculator
    Goma,            // eraser
    Portapapers,     // clipboard holding a chart
    Porta,           // door with an arrow
    Check,           // check mark
    BotoX,           // 24x22 button with an X
    Marbre16,        // 799x581 grey marble, 16 colours
    Marbre256,       // 799x581 grey marble, 256 colours
    Planeta,         // 295x227 green planet, yellow sphere, red cube, blue pyramid on an orbit, starry sky
    GalgaTermometre, // 183x33 thermometer tube with ticks and a red bulb at the left
    GalgaDial,       // 64x48 oval dial with dots along its upper half
    Splash,          // 505x441 splash picture
};

// The picture, at the screen's device pixel ratio. Each picture is made once for that ratio and shared
// by every window that asks for it, for as long as one holds it (see alliberaImatgesSenseUs).
QPixmap imatge(Dibuix dibuix);

// The picture as an image, for a large one drawn as it is behind a window's controls (the marbles, the
// splash): at 1x it stays as read, in its palette, a quarter of a pixmap's memory; scaled like imatge()
// otherwise. Read once and shared.
QImage imatgeFons(Dibuix dibuix);

// The same when it is made already (held by a window); a null image otherwise.
QImage imatgeFonsFeta(Dibuix dibuix);

// Which of the program's pictures this pixmap is, as the cache holds it now; none for any other.
std::optional<Dibuix> dibuixDe(const QPixmap& pixmap);

// Gives back every picture that no window holds any more (only this cache has it); the next request
// makes it again. Called when a window hides or lets go of its picture.
void alliberaImatgesSenseUs();

// A picture made for 1x at a larger device pixel ratio: each pixel a square of whole screen pixels,
// brought down smoothly to the ratio where it is not whole; unchanged at 1 or below.
QImage aEscalaDePantalla(const QImage& imatge, double escala);

// The same for a picture of opaque greys (a palette of greys alone) at a scale that is not whole,
// made straight at its size in Grayscale8: the pixels of aEscalaDePantalla's result converted to
// Grayscale8, without its enlargement or 32-bit pictures. Null for any other picture or scale, and
// where the size is not smaller than the whole-pixel enlargement both ways.
QImage grisosAEscalaDePantalla(const QImage& imatge, double escala);
