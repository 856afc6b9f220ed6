#pragma once

#include "AjustPics.h"
#include "GeometriaGrafic.h"

class Superficie;

// The fit over the plot: the background dashed in grey, each peak over it in green, the whole model in
// magenta, from the fit range's first channel to its last, inside the plot's frame. Nothing for a fit
// that did not converge or a plot without a usable scale. The pen's width and style are put back.
// Returns the stretch of the picture drawn over (x from, x to, in the surface's units), empty when
// nothing was drawn, so the caller can uncover it again.
struct FranjaDibuix {
    double desDe = 0, finsA = 0;
    bool buida() const { return !(finsA > desDe); }
};
FranjaDibuix dibuixaAjust(Superficie& superficie, const GeometriaGrafic& g, const ResultatAjust& ajust);

inline constexpr int32_t kColorAjust = 0xFF00FF;      // magenta: red + blue
inline constexpr int32_t kColorPicAjustat = 0x00A000; // green
