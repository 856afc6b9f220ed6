#pragma once
// The list of loaded spectra a part of the report works on: the region's spectrum first, then the
// others in their order. Gives the slot of each entry.

#include "Controls.h"
#include "Form2.h"
#include "Magatzem.h"

#include <QSignalBlocker>

#include <algorithm>
#include <vector>

inline std::vector<int> ompleTriaEspectre(Combo& llista, const Magatzem& m, const Form2& visor, int primer)
{
    const int n = std::clamp<int>(m.nombreEspectres, 0, kSlotsVisibles);
    std::vector<int> ordre;
    if (primer >= 0 && primer < n)
        ordre.push_back(primer);
    for (int s = 0; s < n; ++s)
        if (s != primer)
            ordre.push_back(s);
    const QSignalBlocker bloqueja(&llista);
    llista.clear();
    for (int s : ordre)
        llista.addItem(visor.nomEspectre(s));
    llista.setEnabled(!ordre.empty());
    if (!ordre.empty())
        llista.setCurrentIndex(0);
    return ordre;
}
