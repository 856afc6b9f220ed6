#include "Magatzem.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

std::size_t Taula::index(int i, int s)
{
    if (!dinsTaula(i, s)) {
#ifdef ZENTAVO_STRICT_INDEX
        std::fprintf(stderr, "Taula: index (%d, %d) outside 0..%d x 0..%d\n", i, s, kPunts - 1, kSlots - 1);
        std::abort();
#else
        i = std::clamp(i, 0, kPunts - 1);
        s = std::clamp(s, 0, kSlots - 1);
#endif
    }
    return std::size_t(s) * kPunts + std::size_t(i);
}

bool treuEspectre(Magatzem& m, int slot)
{
    const int n = std::clamp<int>(m.nombreEspectres, 0, kSlots);
    if (slot < 0 || slot >= n)
        return false;
    for (int s = slot; s + 1 < n; ++s) {
        for (int i = 0; i < kPunts; ++i) {
            m.canals(i, s) = m.canals(i, s + 1);
            m.comptes(i, s) = m.comptes(i, s + 1);
        }
        m.metadades[std::size_t(s)] = std::move(m.metadades[std::size_t(s + 1)]);
        m.puntsCarregats[std::size_t(s)] = m.puntsCarregats[std::size_t(s + 1)];
    }
    for (int i = 0; i < kPunts; ++i) {
        m.canals(i, n - 1) = 0;
        m.comptes(i, n - 1) = 0;
    }
    m.metadades[std::size_t(n - 1)] = {};
    m.puntsCarregats[std::size_t(n - 1)] = 0;
    m.nombreEspectres = int16_t(n - 1);
    if (m.espectreSeleccionat > slot)
        --m.espectreSeleccionat;
    if (m.regioAvaluada.avaluada) {
        if (m.regioAvaluada.espectre == slot)
            m.regioAvaluada = RegioAvaluada{};
        else if (m.regioAvaluada.espectre > slot)
            --m.regioAvaluada.espectre;
    }
    return true;
}
