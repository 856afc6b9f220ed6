#pragma once

// What any load through either reader must end in, whatever the file holds: either success with 1 to
// 2050 points, canalsVisibles equal to the points written into the newest slot and nothing else of the
// store touched, or the format message once, the count left as it was. Where the file
// is simple enough to predict (any binary file with a whole header, a text file written the plain
// way) the points must also be the file's. Shared by the
// fuzz targets and the replay test; standard library only, so the fuzzers link no Qt.

#include "Lectors.h"
#include "Magatzem.h"
#include "MissatgesFals.h"
#include "Textos.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace propietat {

enum class Lector { Binari, Text };

// The gauges' extremes over one load.
struct GalguesExtremes {
    void posa(int valor)
    {
        ++crides;
        if (valor < minim)
            minim = valor;
        if (valor > maxim)
            maxim = valor;
    }
    int crides = 0;
    int minim = 100;
    int maxim = 0;
};

struct Resultat {
    bool fallada = false;
    int16_t canalsVisibles = 0;
    int escrits = 0;   // last point index of the newest slot that differs from the fill, plus one
    std::string falla; // empty when the property holds
};

inline int32_t llegeixLe32(const std::vector<unsigned char>& b, std::size_t o)
{
    return int32_t(uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24);
}

// Values the store is filled with before the load, so every write shows.
inline int32_t ompliment(int passada, int i, int s, bool canal)
{
    const int32_t base = passada == 0 ? int32_t(0x5A5A0000) : int32_t(-0x3C3C0000);
    return base + i * 16 + s * 2 + (canal ? 1 : 0);
}

inline std::vector<unsigned char> llegeixBytes(const std::string& cami)
{
    std::vector<unsigned char> b;
    if (std::FILE* f = std::fopen(cami.c_str(), "rb")) {
        unsigned char bloc[65536];
        for (std::size_t n; (n = std::fread(bloc, 1, sizeof bloc, f)) > 0;)
            b.insert(b.end(), bloc, bloc + n);
        std::fclose(f);
    }
    return b;
}

// The records of a text file written the plain way: five header lines without commas, quotes or
// leading blanks, then 1 to 2050 lines "channel, counts, word" of whole numbers (blanks around the
// commas allowed), lines ending in LF or CR LF, the last line end optional. Such a file must load with
// exactly these records; any other file gives nothing here.
inline std::optional<std::vector<std::pair<int32_t, int32_t>>> registresSimples(const std::vector<unsigned char>& b)
{
    std::vector<std::string> linies;
    std::string linia;
    bool acabaEnLinia = false;
    for (std::size_t k = 0; k < b.size(); ++k) {
        const char c = char(b[k]);
        acabaEnLinia = false;
        if (c == '\n') {
            if (!linia.empty() && linia.back() == '\r')
                linia.pop_back();
            linies.push_back(linia);
            linia.clear();
            acabaEnLinia = true;
        } else {
            linia += c;
        }
    }
    if (!acabaEnLinia)
        linies.push_back(linia);
    if (linies.size() < 6 || linies.size() > 5 + std::size_t(kPunts))
        return std::nullopt;
    for (std::size_t k = 0; k < 5; ++k) {
        const std::string& l = linies[k];
        if (l.empty() || l[0] == ' ' || l[0] == '\t' || l.find_first_of(",\"\r\t") != std::string::npos)
            return std::nullopt;
        for (unsigned char c : l)
            if (c < 0x20 || c > 0x7E)
                return std::nullopt;
    }
    std::vector<std::pair<int32_t, int32_t>> registres;
    for (std::size_t k = 5; k < linies.size(); ++k) {
        const std::string& l = linies[k];
        std::size_t p = 0;
        auto blancs = [&] {
            while (p < l.size() && l[p] == ' ')
                ++p;
        };
        auto enter = [&](int32_t& v) {
            blancs();
            const std::size_t inici = p;
            if (p < l.size() && l[p] == '-')
                ++p;
            const std::size_t digits = p;
            while (p < l.size() && l[p] >= '0' && l[p] <= '9')
                ++p;
            if (p == digits || p - digits > 9)
                return false;
            v = int32_t(std::stol(l.substr(inici, p - inici)));
            blancs();
            return true;
        };
        auto coma = [&] {
            if (p >= l.size() || l[p] != ',')
                return false;
            ++p;
            return true;
        };
        int32_t canal = 0, comptes = 0;
        if (!enter(canal) || !coma() || !enter(comptes) || !coma())
            return std::nullopt;
        blancs();
        if (p == l.size())
            return std::nullopt;
        for (; p < l.size(); ++p) {
            const char c = l[p];
            if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '.'))
                return std::nullopt;
        }
        registres.emplace_back(canal, comptes);
    }
    return registres;
}

using Registres = std::vector<std::pair<int32_t, int32_t>>;

// One load of `cami` (whose bytes are `b`) into a fresh store that already holds `previs` spectra
// (0 to 7), every entry filled first so each write shows. `simples`: the records the file must give.
inline Resultat carrega(Lector lector, const std::string& cami, const std::vector<unsigned char>& b, int previs,
                        int passada, const std::optional<Registres>& simples)
{
    Resultat r;
    auto falla = [&r](const std::string& que) {
        if (r.falla.empty())
            r.falla = que;
    };
    const int s = previs;
    Magatzem m;
    for (int ss = 0; ss < kSlots; ++ss)
        for (int i = 0; i < kPunts; ++i) {
            m.canals(i, ss) = ompliment(passada, i, ss, true);
            m.comptes(i, ss) = ompliment(passada, i, ss, false);
        }
    m.nombreEspectres = int16_t(previs);
    m.canalsVisibles = 1777;
    m.canalInicial = 11;
    m.canalFinal = 1999;
    m.escalaVertical = 3333;

    // The load command: the reader into the next slot, its message shown, the spectrum counted on success.
    GalguesExtremes connexio;
    const Progres progres = [&connexio](int valor) { connexio.posa(valor); };
    MissatgesFals missatges;
    const Lectura l =
        lector == Lector::Binari ? llegeixFitxerBinari(cami, s, m, progres) : llegeixFitxerText(cami, s, m, progres);
    if (l.correcta())
        m.nombreEspectres = int16_t(previs + 1);
    else
        missatges.missatge(l.missatge);
    if (l.correcta() && l.punts != m.canalsVisibles)
        falla("the reader returned " + std::to_string(l.punts) + " points but set canalsVisibles to " +
              std::to_string(m.canalsVisibles));
    if (!l.correcta() && l.punts != 0)
        falla("a failed load returned " + std::to_string(l.punts) + " points");
    r.fallada = !l.correcta();
    r.canalsVisibles = m.canalsVisibles;

    if (connexio.crides > 0 && (connexio.minim < 0 || connexio.maxim > 100))
        falla("gauge set outside 0..100: " + std::to_string(connexio.minim) + ".." + std::to_string(connexio.maxim));
    if (m.canalInicial != 11 || m.canalFinal != 1999 || m.escalaVertical != 3333)
        falla("a reader changed the display range or the scale");

    for (int ss = 0; ss < kSlots; ++ss) {
        if (ss == s)
            continue;
        for (int i = 0; i < kPunts; ++i)
            if (m.canals(i, ss) != ompliment(passada, i, ss, true) ||
                m.comptes(i, ss) != ompliment(passada, i, ss, false)) {
                falla("slot " + std::to_string(ss) + " point " + std::to_string(i) + " written; newest slot is " +
                      std::to_string(s));
                break;
            }
    }
    for (int i = kPunts - 1; i >= 0; --i)
        if (m.canals(i, s) != ompliment(passada, i, s, true) || m.comptes(i, s) != ompliment(passada, i, s, false)) {
            r.escrits = i + 1;
            break;
        }

    if (l.correcta()) {
        if (!missatges.mostrats.empty())
            falla("success with a message: " + missatges.mostrats.front());
        if (m.nombreEspectres != previs + 1)
            falla("success but nombreEspectres = " + std::to_string(m.nombreEspectres));
        if (m.canalsVisibles < 1 || m.canalsVisibles > kPunts)
            falla("success with canalsVisibles = " + std::to_string(m.canalsVisibles));
        const int punts = std::clamp<int>(m.canalsVisibles, 0, kPunts);
        if (lector == Lector::Binari) {
            for (int i = 0; i < punts; ++i) {
                const std::size_t o = 512 + 4 * std::size_t(i);
                if (m.canals(i, s) != i) {
                    falla("binary point " + std::to_string(i) + " has channel " + std::to_string(m.canals(i, s)));
                    break;
                }
                // The point whose read ran into the end holds what the reader chose; whole ones the file's.
                if (o + 4 <= b.size() && m.comptes(i, s) != llegeixLe32(b, o)) {
                    falla("binary point " + std::to_string(i) + " holds " + std::to_string(m.comptes(i, s)) +
                          ", the file " + std::to_string(llegeixLe32(b, o)));
                    break;
                }
            }
        } else if (simples) {
            for (std::size_t i = 0; i < simples->size() && int(i) < punts; ++i)
                if (m.canals(int(i), s) != (*simples)[i].first || m.comptes(int(i), s) != (*simples)[i].second) {
                    falla("text record " + std::to_string(i) + " read as " + std::to_string(m.canals(int(i), s)) +
                          ", " + std::to_string(m.comptes(int(i), s)));
                    break;
                }
        }
    } else {
        const bool refusal = lector == Lector::Text && previs + 1 > 7;
        const char* esperat = refusal ? textos::massaEspectres : textos::formatIncorrecte;
        if (missatges.mostrats.size() != 1 || missatges.mostrats.front() != esperat)
            falla("failure without exactly one message \"" + std::string(esperat) + "\" (" +
                  std::to_string(missatges.mostrats.size()) + " shown)");
        if (m.nombreEspectres != previs)
            falla("failure but nombreEspectres = " + std::to_string(m.nombreEspectres));
        if (m.canalsVisibles != 1777)
            falla("failure changed canalsVisibles to " + std::to_string(m.canalsVisibles));
        if (refusal && r.escrits != 0)
            falla("refusal wrote into the slot");
    }
    return r;
}

// The property for one file: returns what broke, or an empty text. With two passes the store is filled
// differently each time, so a point whose value happens to equal one fill still shows as written; the
// fuzzers use one pass, since their checks are not traced and the fill cannot be learnt.
inline std::string comprova(Lector lector, const std::string& cami, int previs = 0, int passades = 2)
{
    const std::vector<unsigned char> b = llegeixBytes(cami);
    const std::optional<Registres> simples =
        lector == Lector::Text && previs < 7 ? registresSimples(b) : std::optional<Registres>();
    Resultat a;
    int escrits = 0;
    for (int passada = 0; passada < passades; ++passada) {
        const Resultat r = carrega(lector, cami, b, previs, passada, simples);
        if (!r.falla.empty())
            return r.falla;
        if (passada > 0 && (r.fallada != a.fallada || r.canalsVisibles != a.canalsVisibles))
            return "two loads of the same file ended differently";
        a = r;
        escrits = std::max(escrits, r.escrits);
    }
    if (!a.fallada && escrits != a.canalsVisibles)
        return "canalsVisibles = " + std::to_string(a.canalsVisibles) + " but " + std::to_string(escrits) +
               " points written";

    // The binary format is simple enough to predict: n at offset 266, counts from 512, the point whose
    // read runs into the end still counted, a point index of 2050 or more an error.
    if (lector == Lector::Binari && b.size() >= 268) {
        const int n = int16_t(uint16_t(b[266] | b[267] << 8));
        const long long primerAlFinal = b.size() < 516 ? 0 : (static_cast<long long>(b.size()) - 516) / 4 + 1;
        const long long esperats = std::min<long long>(n < 0 ? 0 : n, primerAlFinal) + 1;
        if (!a.fallada && esperats > kPunts)
            return "binary load succeeded though it reaches point " + std::to_string(esperats - 1);
        if (!a.fallada && a.canalsVisibles != esperats)
            return "binary load read " + std::to_string(a.canalsVisibles) + " points, the file holds " +
                   std::to_string(esperats);
        if (a.fallada && esperats <= kPunts)
            return "binary load of " + std::to_string(esperats) + " points failed";
    }
    if (simples) {
        if (a.fallada)
            return "a plain text file of " + std::to_string(simples->size()) + " records failed";
        if (a.canalsVisibles != int(simples->size()))
            return "a plain text file of " + std::to_string(simples->size()) + " records read " +
                   std::to_string(a.canalsVisibles) + " points";
    }
    return {};
}

} // namespace propietat
