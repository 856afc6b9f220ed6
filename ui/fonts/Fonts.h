#pragma once

#include <QFont>

// Free stand-ins for the fonts the windows name.
namespace fonts {

QFont sansSerif(double punts, bool negreta = true, bool cursiva = false); // MS Sans Serif
QFont arial(double punts, bool negreta = true);                           // Arial
QFont courier(double punts, bool negreta = true);                         // Courier
QFont gotica(double punts, bool negreta = true);                          // OldEnglish / black-letter

// The controls' default: MS Sans Serif 8.25 point bold.
QFont controls();

} // namespace fonts
