#pragma once

#include "EstatVisor.h"
#include "SuperficieGravadora.h"

#include <array>
#include <initializer_list>
#include <vector>

// Stands in for the viewer: the shown spectra and the closed frame are set by the test, the plot is
// a recording surface, and the commands switched on and off are kept in the order they came.
class VisorFals : public EstatVisor {
public:
    bool espectreVisible(int s) const override
    {
        if (s < 0 || s >= int(marcats.size())) {
            ++consultesFora;
            return false;
        }
        return marcats[std::size_t(s)];
    }
    bool marcAmbCaixa() const override { return boxed; }
    void posaOrdresActives(bool actives) override { ordresActives.push_back(actives); }

    void marcaNomes(std::initializer_list<int> slots)
    {
        marcats.fill(false);
        for (int s : slots)
            marcats[std::size_t(s)] = true;
    }

    std::array<bool, 8> marcats{};
    bool boxed = false;
    SuperficieGravadora general;
    std::vector<bool> ordresActives;
    mutable int consultesFora = 0; // questions about a slot no check box shows
};
