#include "GeometriaGrafic.h"

#include "Magatzem.h"

GeometriaGrafic GeometriaGrafic::delMagatzem(const Magatzem& m)
{
    return GeometriaGrafic(m.ampladaGrafic, m.alcadaGrafic, m.escalaVertical, m.canalsVisibles, m.canalInicial);
}
