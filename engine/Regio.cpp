#include "Motor.h"

#include "Magatzem.h"

ResultatRegio Motor::avaluaRegioEnCurs(MetodeFons metode) const
{
    const Magatzem& m = m_magatzem;
    const RegioAvaluada r{true,    m.roiInici, m.roiFinal, m.espectreSeleccionat, metode, m.fonsA,
                          m.fonsB, m.fonsC,    m.fonsD};
    return avaluaRegio(m, r);
}

void Motor::guardaRegioAvaluada(const ResultatRegio& resultat)
{
    m_magatzem.regioAvaluada = resultat.regio;
    m_magatzem.regioAvaluada.avaluada = true;
}
