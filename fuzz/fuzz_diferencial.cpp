// The text reader that reads a window at a time against the one that held the whole file: for any input,
// the same outcome, the same store and the same gauges; and its field reader, over windows as small as
// one byte, against the old field reader on the same reads. Anything different traps.
#include "Antic.h"
#include "FitxerTemporal.h"
#include "Lectors.h"
#include "Magatzem.h"
#include "Nombres.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

[[noreturn]] void trenca(const std::string& que)
{
    std::fprintf(stderr, "differs: %s\n", que.c_str());
    __builtin_trap();
}

void omple(Magatzem& m)
{
    for (int s = 0; s < kSlots; ++s)
        for (int i = 0; i < kPunts; ++i) {
            m.canals(i, s) = 0x5A5A0000 + i * 16 + s;
            m.comptes(i, s) = -0x3C3C0000 + i * 16 + s;
        }
    m.canalsVisibles = 1777;
}

void lectors(const std::string& cami, int slot)
{
    Magatzem a, n;
    omple(a);
    omple(n);
    std::vector<int> ga, gn;
    const Lectura la = antic::llegeixFitxerText(cami, slot, a, [&ga](int v) { ga.push_back(v); });
    const Lectura ln = llegeixFitxerText(cami, slot, n, [&gn](int v) { gn.push_back(v); });
    if (la.punts != ln.punts || (la.missatge == nullptr) != (ln.missatge == nullptr) ||
        (la.missatge && std::strcmp(la.missatge, ln.missatge) != 0))
        trenca("outcome: " + std::to_string(la.punts) + " " + (la.missatge ? la.missatge : "ok") + " / " +
               std::to_string(ln.punts) + " " + (ln.missatge ? ln.missatge : "ok"));
    if (a.canalsVisibles != n.canalsVisibles)
        trenca("canalsVisibles");
    for (int s = 0; s < kSlots; ++s)
        for (int i = 0; i < kPunts; ++i)
            if (a.canals(i, s) != n.canals(i, s) || a.comptes(i, s) != n.comptes(i, s))
                trenca("point " + std::to_string(i) + " of slot " + std::to_string(s));
    if (ga != gn)
        trenca("gauges: " + std::to_string(ga.size()) + " values / " + std::to_string(gn.size()));
}

bool mateix(double x, double y)
{
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// The same reads through both field readers; the order of text and numeric reads from the first byte,
// the window size from the second.
void camps(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const unsigned pla = data[0];
    const std::size_t finestra = 1 + data[1] % 17;
    const std::string_view dades(reinterpret_cast<const char*>(data) + 2, size - 2);
    antic::LectorCamps a(dades);
    LectorCamps n(
        [dades](std::size_t p, char* d, std::size_t m) {
            const std::size_t k = std::min(m, dades.size() - std::min(p, dades.size()));
            std::memcpy(d, dades.data() + p, k);
            return k;
        },
        dades.size(), finestra);
    LectorCamps memoria(dades);
    const bool atura = (data[1] & 0x80) != 0;
    for (std::size_t k = 0; k < dades.size() + 2; ++k) {
        const bool fa = a.finalFitxer();
        if (fa != n.finalFitxer() || fa != memoria.finalFitxer())
            trenca("finalFitxer at " + std::to_string(a.posicio()));
        int ra, rn, rm;
        if ((pla >> (k % 8)) & 1u) {
            double va = 1, vn = 2, vm = 3;
            ra = int(a.llegeixNombre(va));
            rn = int(atura ? n.llegeixNombreOAtura(vn) : n.llegeixNombre(vn));
            rm = int(memoria.llegeixNombre(vm));
            if (ra != rn || ra != rm || !mateix(va, vn) || !mateix(va, vm))
                trenca("number at " + std::to_string(a.posicio()));
            if (atura && ra == int(LectorCamps::Resultat::NoNumeric))
                return;
        } else {
            std::string ta = "x", tn = "y", tm = "z";
            ra = int(a.llegeixText(ta));
            rn = int((k & 1) ? n.llegeixText(tn) : n.saltaText());
            rm = int(memoria.llegeixText(tm));
            if (ra != rn || ra != rm || ta != tm || ((k & 1) && ta != tn))
                trenca("text at " + std::to_string(a.posicio()));
        }
        if (a.posicio() != n.posicio() || a.posicio() != memoria.posicio())
            trenca("position " + std::to_string(a.posicio()) + " / " + std::to_string(n.posicio()));
        if (n.errorFont())
            trenca("a source error without one");
        if (ra == int(LectorCamps::Resultat::FinalFitxer))
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& cami = escriuTemporal(data, size);
    lectors(cami, 0);
    if (size > 0 && data[0] == 'Z')
        lectors(cami, 6);
    camps(data, size);
    return 0;
}
