#include "Motor.h"

#include "EstatVisor.h"
#include "Magatzem.h"
#include "Missatges.h"
#include "Nombres.h"
#include "Textos.h"

#include <array>
#include <cmath>

namespace {

bool finits(double a, double b, double c, double d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// How every point fit ends: refused with a message when two picks share a channel or the curve is not
// finite (the polynomial in force stays), otherwise the new coefficients a to d and their curve from
// the first pick to the last; the buttons come back on either way.
void acabaAjustPerPunts(Motor& motor, Superficie& picture, Magatzem& m, Missatges& missatges, bool possible,
                        const std::array<double, 4>& coeficients, double primer, double darrer)
{
    const auto [a, b, c, d] = coeficients;
    if (!possible || !finits(a, b, c, d)) {
        missatges.missatge(textos::operacioNoRealitzable);
    } else {
        m.fonsA = a;
        m.fonsB = b;
        m.fonsC = c;
        m.fonsD = d;
        motor.dibuixaCorbaFons(picture, arrodoneix32(primer), arrodoneix32(darrer));
    }
    motor.activaOrdres();
}
} // namespace

double Motor::fons(double x) const
{
    const Magatzem& m = m_magatzem;
    return m.fonsA * (x * x * x) + m.fonsB * (x * x) + m.fonsC * x + m.fonsD;
}

void Motor::comprovaUnEspectre()
{
    int marcats = 0;
    for (int s = 0; s < kSlotsVisibles; ++s) {
        if (m_visor.espectreVisible(s))
            ++marcats;
    }
    if (marcats > 1)
        m_missatges.missatge(textos::nomesUnEspectre);
}

void Motor::triaEspectre()
{
    for (int s = 0; s < kSlotsVisibles; ++s) {
        if (m_visor.espectreVisible(s)) {
            m_magatzem.espectreSeleccionat = int16_t(s);
            return;
        }
    }
}

bool Motor::fonsMinimsQuadrats(Superficie& picture)
{
    Magatzem& m = m_magatzem;
    const int s = m.espectreSeleccionat;

    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    int32_t xMinim = 0, xMaxim = 0;
    if (s >= 0 && s < kSlots) {
        perCanalFinestresFons(m.roiInici, m.roiFinal, [&](int j) {
            const int32_t k = m.canals(j, s);
            const double x = k;
            const double y = m.comptes(j, s);
            if (n == 0 || k < xMinim)
                xMinim = k;
            if (n == 0 || k > xMaxim)
                xMaxim = k;
            n += 1;
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        });
    }

    // A line needs two distinct channels; checked on the channels themselves, since rounding could
    // leave a denominator that is not quite 0.
    const double denominador = sxx * n - sx * sx;
    const bool possible = n >= 2 && xMinim != xMaxim && denominador != 0;
    const double c = possible ? (sxy * n - sy * sx) / denominador : 0;
    const double d = possible ? (sxx * sy - sxy * sx) / denominador : 0;
    if (!possible || !finits(0, 0, c, d)) {
        m_missatges.missatge(textos::operacioNoRealitzable);
        return false;
    }
    m.fonsC = c;
    m.fonsD = d;
    m.fonsA = 0;
    m.fonsB = 0;

    dibuixaCorbaFons(picture, m.roiInici - kFinestraFons, m.roiFinal + kFinestraFons);
    return true;
}

void Motor::fonsRecta(Superficie& picture)
{
    const Magatzem& m = m_magatzem;
    const double x1 = m.puntsFonsX[1], y1 = m.puntsFonsY[1];
    const double x2 = m.puntsFonsX[2], y2 = m.puntsFonsY[2];

    const double D = x1 - x2;
    double c = 0, d = 0;
    if (D != 0) {
        c = (y1 - y2) / D;
        d = (x1 * y2 - x2 * y1) / D;
    }
    acabaAjustPerPunts(*this, picture, m_magatzem, m_missatges, D != 0, {0, 0, c, d}, x1, x2);
}

void Motor::fonsParabola(Superficie& picture)
{
    const Magatzem& m = m_magatzem;
    const double x1 = m.puntsFonsX[1], y1 = m.puntsFonsY[1];
    const double x2 = m.puntsFonsX[2], y2 = m.puntsFonsY[2];
    const double x3 = m.puntsFonsX[3], y3 = m.puntsFonsY[3];

    const double D = (x1 - x2) * (x1 - x3) * (x2 - x3);
    double b = 0, c = 0, d = 0;
    if (D != 0) {
        b = (x1 * (y2 - y3) + x2 * (y3 - y1) + x3 * (y1 - y2)) / ((x1 - x2) * (x1 - x3) * (x3 - x2));
        c = (x1 * x1 * (y2 - y3) + x2 * x2 * (y3 - y1) + x3 * x3 * (y1 - y2)) / D;
        d = (x1 * x1 * (x2 * y3 - x3 * y2) + x1 * (x3 * x3 * y2 - x2 * x2 * y3) + x2 * x3 * y1 * (x2 - x3)) / D;
    }
    acabaAjustPerPunts(*this, picture, m_magatzem, m_missatges, D != 0, {0, b, c, d}, x1, x3);
}

void Motor::fonsCubica(Superficie& picture)
{
    const Magatzem& m = m_magatzem;
    const std::array<double, 4> x = {m.puntsFonsX[1], m.puntsFonsX[2], m.puntsFonsX[3], m.puntsFonsX[4]};
    const std::array<double, 4> y = {m.puntsFonsY[1], m.puntsFonsY[2], m.puntsFonsY[3], m.puntsFonsY[4]};

    const double D = (x[0] - x[1]) * (x[0] - x[2]) * (x[0] - x[3]) * (x[1] - x[2]) * (x[1] - x[3]) * (x[2] - x[3]);

    // The cubic through the four points as the sum of its Lagrange terms, each expanded into powers:
    // y_i / prod(x_i - x_k) times (x - p)(x - q)(x - r) over the three other channels p, q, r.
    double a = 0, b = 0, c = 0, d = 0;
    if (D != 0) {
        for (int i = 0; i < 4; ++i) {
            std::array<double, 3> altres{};
            double producte = 1;
            int k = 0;
            for (int l = 0; l < 4; ++l) {
                if (l != i) {
                    altres[std::size_t(k++)] = x[std::size_t(l)];
                    producte *= x[std::size_t(i)] - x[std::size_t(l)];
                }
            }
            const double w = y[std::size_t(i)] / producte;
            const double p = altres[0], q = altres[1], r = altres[2];
            a += w;
            b -= w * (p + q + r);
            c += w * (p * q + p * r + q * r);
            d -= w * (p * q * r);
        }
    }
    acabaAjustPerPunts(*this, picture, m_magatzem, m_missatges, D != 0, {a, b, c, d}, x[0], x[3]);
}

void Motor::desactivaOrdres() { m_visor.posaOrdresActives(false); }

void Motor::activaOrdres() { m_visor.posaOrdresActives(true); }
