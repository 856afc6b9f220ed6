#include "DibuixAjust.h"

#include "Magatzem.h"
#include "Superficie.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// One curve as short strokes a pixel or so apart, each end kept inside the frame.
void corba(Superficie& s, const GeometriaGrafic& g, double desDe, double finsA, int32_t color,
           const std::function<double(double)>& f)
{
    const double pas = std::max(0.05, std::min(0.5, 15.0 / std::max(g.pas(), 1e-9)));
    const auto y = [&](double x) { return std::clamp(g.y(f(x)), g.dalt(), g.baix()); };
    double xa = desDe, ya = y(desDe);
    for (double x = desDe + pas;; x += pas) {
        const double xb = std::min(x, finsA);
        const double yb = y(xb);
        if (std::isfinite(ya) && std::isfinite(yb))
            s.linia(g.x(xa), ya, g.x(xb), yb, color);
        xa = xb;
        ya = yb;
        if (xb >= finsA)
            break;
    }
}

} // namespace

FranjaDibuix dibuixaAjust(Superficie& s, const GeometriaGrafic& g, const ResultatAjust& a)
{
    if (!a.convergit || !g.xValida() || !g.yValida())
        return {};
    // The part of the fit range that is on the plot.
    const double primer = std::max<double>(a.primerCanal, g.canalInicial());
    const double darrer = std::min<double>(a.darrerCanal, g.canalInicial() + g.canals());
    if (!(darrer > primer))
        return {};
    const int grossor = s.grossor(), estil = s.estil();
    s.posaGrossor(1);
    s.posaEstil(2);
    corba(s, g, primer, darrer, kGrisClar, [&](double x) { return a.fons(x); });
    s.posaEstil(0);
    if (a.pics.size() > 1) {
        for (int k = 0; k < int(a.pics.size()); ++k)
            corba(s, g, primer, darrer, kColorPicAjustat, [&](double x) { return a.fonsMesPic(k, x); });
    }
    s.posaGrossor(2);
    corba(s, g, primer, darrer, kColorAjust, [&](double x) { return a.model(x); });
    s.posaGrossor(grossor);
    s.posaEstil(estil);
    return {g.x(primer) - 30, g.x(darrer) + 30};
}
