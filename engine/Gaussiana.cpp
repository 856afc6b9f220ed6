#include "Motor.h"

#include "EstatVisor.h"
#include "Magatzem.h"
#include "Missatges.h"
#include "Nombres.h"
#include "Superficie.h"
#include "Textos.h"

#include <cmath>

void Motor::dibuixaGaussiana()
{
    Magatzem& m = m_magatzem;
    const int s = m.espectreSeleccionat;
    const double c = m.centroide;
    // The width is set first, whatever follows: later curves on the plot are drawn with it.
    Superficie& picture = m_visor.superficie();
    picture.posaGrossor(2);
    // Without an evaluated region (a positive variance) there is no bell to draw.
    if (!(m.variancia > 0) || !std::isfinite(m.variancia) || !std::isfinite(c) || s < 0 || s >= kSlots)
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
    if (!escalaXValida() || !escalaYValida())
        return;

    const Transformacio t = transformacio();

    const double xc = t.x(c);
    const double yb = t.y(fons(c));
    const double yt = t.y(m_mitjanaPic);
    if (yt <= 0) {
        m_missatges.missatge(textos::reduixEscala);
        return;
    }

    const double sigmaX = std::sqrt(m.variancia) * (t.W - 2 * kMargeGrafic) / t.R;
    const double h = yb - yt;
    // The curve needs no stored counts, so it covers the whole region, also channels beyond the table.
    for (int j = m.roiInici; j <= m.roiFinal; ++j) {
        const double xj = t.x(j);
        const double yj = t.y(fons(j));
        const double punt = yj - h * std::exp(-((xj - xc) * (xj - xc)) / (2 * sigmaX * sigmaX));
        if (std::isfinite(xj) && std::isfinite(punt))
            picture.punt(xj, punt, kGrisClar);
    }
}
