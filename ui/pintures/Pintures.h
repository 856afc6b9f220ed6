#pragma once

#include <QImage>

// The larger pictures, painted by code. They never change, so the build paints them once
// (tools/genera_imatges.cpp) and the program reads the result from its resources; nothing here runs
// when the program starts.
namespace pintures {

QImage marbre(int nivells);         // 799x581 grey marble, 16 dithered greys or 256
QImage planeta();                   // 295x227 green planet, yellow sphere, red cube, blue pyramid on an orbit
QImage galgaTermometre();           // 183x33 thermometer tube with ticks and a red bulb at the left
QImage galgaDial();                 // 64x48 oval dial with dots along its upper half
QImage splash(const QImage& icona); // 505x441 splash picture, the program's icon in its upper left corner

} // namespace pintures
