// Any file through the text reader ends in a load that read 1 to 2050 points and set canalsVisibles to
// them (the file's records, where it is written the plain way), or in the format message with the
// count put back; and every instruction set the machine runs for whole lines gives the same load
// (points, message, tables, gauges) as reading with none. Anything else traps.
#include "FitxerTemporal.h"
#include "Linies.h"
#include "PropietatLectors.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Carrega {
    Lectura lectura;
    std::vector<int> galgues;
    std::unique_ptr<Magatzem> m = std::make_unique<Magatzem>();
};

Carrega carrega(const std::string& cami, linies::Joc joc)
{
    linies::tria(joc);
    Carrega c;
    for (int s = 0; s < kSlots; ++s)
        for (int i = 0; i < kPunts; ++i) {
            c.m->canals(i, s) = propietat::ompliment(0, i, s, true);
            c.m->comptes(i, s) = propietat::ompliment(0, i, s, false);
        }
    const Progres progres = [&c](int v) { c.galgues.push_back(v); };
    c.lectura = llegeixFitxerText(cami, 3, *c.m, progres);
    return c;
}

bool iguals(const Carrega& a, const Carrega& b)
{
    if (a.lectura.punts != b.lectura.punts || (a.lectura.missatge == nullptr) != (b.lectura.missatge == nullptr) ||
        (a.lectura.missatge && std::strcmp(a.lectura.missatge, b.lectura.missatge) != 0) ||
        a.m->canalsVisibles != b.m->canalsVisibles || a.galgues != b.galgues)
        return false;
    for (int i = 0; i < kPunts; ++i)
        if (a.m->canals(i, 3) != b.m->canals(i, 3) || a.m->comptes(i, 3) != b.m->comptes(i, 3))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& cami = escriuTemporal(data, size);
    const std::string falla = propietat::comprova(propietat::Lector::Text, cami, 0, 1);
    if (!falla.empty()) {
        std::fprintf(stderr, "reader property broken: %s\n", falla.c_str());
        __builtin_trap();
    }
    const linies::Joc abans = linies::triat();
    const Carrega sense = carrega(cami, linies::Joc::Cap);
    for (linies::Joc joc : linies::disponibles())
        if (!iguals(sense, carrega(cami, joc))) {
            std::fprintf(stderr, "whole lines with %s read otherwise\n", linies::nom(joc));
            __builtin_trap();
        }
    linies::tria(abans);
    return 0;
}
