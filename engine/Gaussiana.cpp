#include "Motor.h"

#include "Magatzem.h"
#include "Missatges.h"
#include "Nombres.h"
#include "Superficie.h"
#include "Textos.h"

#include <cmath>

void Motor::dibuixaGaussiana(Superficie& picture, const ResultatRegio& resultat)
{
    const Magatzem& m = m_magatzem;
    const RegioAvaluada& r = resultat.regio;
    const int s = r.espectre;
    const double c = resultat.centroide;
    const double variancia = resultat.variancia;
    // The width is set first, whatever follows: later curves on the plot are drawn with it.
    picture.posaGrossor(2);
    // Without an evaluated region (a positive variance) there is no bell to draw.
    if (!(variancia > 0) || !std::isfinite(variancia) || !std::isfinite(c) || s < 0 || s >= kSlots)
        return;

    // Mean of the five channels around the centroid, each index rounded on its own; near the ends of
    // the spectrum only the channels that exist count.
    double suma = 0;
    int nombre = 0;
    for (int k = -2; k <= 2; ++k) {
        const double j = arrodoneix(c + k);
        if (j >= 0 && j <= kPunts - 1) {
            suma += m.comptes(int(j), s);
            ++nombre;
        }
    }
    if (nombre == 0)
        return;
    m_mitjanaPic = suma / nombre;
    const GeometriaGrafic g = GeometriaGrafic::delMagatzem(m);
    if (!g.xValida() || !g.yValida())
        return;

    const double xc = g.x(c);
    const double yb = g.y(fonsDe(r, c));
    const double yt = g.y(m_mitjanaPic);
    if (yt <= 0) {
        m_missatges.missatge(textos::reduixEscala);
        return;
    }

    const double sigmaX = g.ampleDe(std::sqrt(variancia));
    const double h = yb - yt;
    // The curve needs no stored counts, so it covers the whole region, also channels beyond the table.
    for (int j = r.roiInici; j <= r.roiFinal; ++j) {
        const double xj = g.x(j);
        const double yj = g.y(fonsDe(r, j));
        const double punt = yj - h * std::exp(-((xj - xc) * (xj - xc)) / (2 * sigmaX * sigmaX));
        if (std::isfinite(xj) && std::isfinite(punt))
            picture.punt(xj, punt, kGrisClar);
    }
}
