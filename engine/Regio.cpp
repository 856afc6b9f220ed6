#include "Motor.h"

#include "Magatzem.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

// The region fields and the background polynomial in force, as one value.
RegioAvaluada regioEnCurs(const Magatzem& m, int16_t metodeFons)
{
    return {true, m.roiInici, m.roiFinal, m.espectreSeleccionat, metodeFons, m.fonsA, m.fonsB, m.fonsC, m.fonsD};
}

void posaEnCurs(Magatzem& m, const RegioAvaluada& r)
{
    m.roiInici = r.roiInici;
    m.roiFinal = r.roiFinal;
    m.espectreSeleccionat = r.espectre;
    m.fonsA = r.fonsA;
    m.fonsB = r.fonsB;
    m.fonsC = r.fonsC;
    m.fonsD = r.fonsD;
}

} // namespace

void Motor::calculaAreaBruta()
{
    Magatzem& m = m_magatzem;
    const int s = m.espectreSeleccionat;
    // Kept in 64 bits and brought back into the 32-bit field saturated, so a huge region cannot
    // overflow it.
    int64_t suma = m.areaBruta;
    for (int i = std::max<int>(m.roiInici, 0); i <= std::min(int(m.roiFinal), kPunts - 1); ++i)
        if (Taula::dinsTaula(i, s))
            suma += m.comptes(i, s);
    suma = std::clamp<int64_t>(suma, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    m.areaBruta = int32_t(suma);
}

void Motor::guardaRegioAvaluada(int16_t metodeFons)
{
    m_magatzem.regioAvaluada = regioEnCurs(m_magatzem, metodeFons);
}

bool Motor::ambRegioAvaluada(const std::function<void()>& fes)
{
    Magatzem& m = m_magatzem;
    if (!m.regioAvaluada.avaluada)
        return false;
    // The region in force may be half picked or use another polynomial; it comes back afterwards.
    const RegioAvaluada enCurs = regioEnCurs(m, 0);
    posaEnCurs(m, m.regioAvaluada);
    if (fes)
        fes();
    posaEnCurs(m, enCurs);
    return true;
}
