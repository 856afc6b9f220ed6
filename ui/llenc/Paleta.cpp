#include "Paleta.h"

#include "Magatzem.h"

namespace paleta {

namespace {
bool dinsTaula(int slot) { return slot >= 0 && slot < int(kColorsEspectres.size()); }
} // namespace

QColor espectre(int slot) { return dinsTaula(slot) ? colorDe(kColorsEspectres[std::size_t(slot)]) : negre; }

QColor textMostra(int slot)
{
    static const std::array<QColor, 8> textos = {blanc, blanc, negre, negre, negre, negre, blanc, negre};
    return dinsTaula(slot) ? textos[std::size_t(slot)] : negre;
}

QColor mostraPrincipal(int slot) { return slot == 3 ? QColor(0, 192, 0) : espectre(slot); }

} // namespace paleta
