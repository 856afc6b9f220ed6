#include "Motor.h"

#include "Magatzem.h"
#include "Superficie.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {
constexpr int kFilesNoms = 4;
} // namespace

void Motor::dibuixaLiniesReferencia(Superficie& picture, const std::vector<double>& canals, std::string_view nom)
{
    const Magatzem& m = m_magatzem;
    const GeometriaGrafic g = GeometriaGrafic::delMagatzem(m);
    if (!g.xValida() || !g.yValida())
        return;
    std::vector<double> xs;
    for (double canal : canals) {
        if (std::isfinite(canal) && canal >= m.canalInicial && canal <= m.canalFinal && std::isfinite(g.x(canal)))
            xs.push_back(g.x(canal));
    }
    if (xs.empty())
        return;
    std::sort(xs.begin(), xs.end());

    const int grossor = picture.grossor();
    const int estil = picture.estil();
    picture.posaGrossor(1);
    picture.posaEstil(0);
    const double ampleNom = picture.ampladaText(nom);
    const double altNom = picture.alcadaText(nom);
    // Where each row of names ends, so a name goes on the first row it does not overlap.
    std::array<double, kFilesNoms> finals;
    finals.fill(-1e300);
    for (double x : xs) {
        picture.linia(x, g.dalt(), x, g.baix(), kGrisClar);
        const double inici = x + 30;
        int fila = 0;
        while (fila < kFilesNoms - 1 && inici <= finals[std::size_t(fila)])
            ++fila;
        finals[std::size_t(fila)] = inici + ampleNom + 60;
        picture.text(inici, g.dalt() + 15 + fila * altNom, nom);
    }
    picture.posaGrossor(grossor);
    picture.posaEstil(estil);
}
