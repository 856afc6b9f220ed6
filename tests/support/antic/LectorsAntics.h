#pragma once

// The store's readers as they were before the positioned reads and the per-record fast path, kept
// only for the differential check of the tests against the readers of today. Same behaviour, own
// namespace; the text reader takes its window size so the window edges can be compared too.

#include "Lectors.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Magatzem;

namespace antic {

class LectorCamps {
public:
    enum class Resultat { Ok, FinalFitxer, NoNumeric };

    // Puts the bytes from `posicio` on into `desti`, at most `mida` of them; returns how many.
    using Font = std::function<std::size_t(std::size_t posicio, char* desti, std::size_t mida)>;
    // Told the position reached whenever a read moves on to the next window of the file.
    using Avancament = std::function<void(std::size_t posicio)>;

    static constexpr std::size_t kFinestra = 256 * 1024;

    explicit LectorCamps(std::string_view dades);
    // A file of `llargada` bytes read through `font`.
    LectorCamps(Font font, std::size_t llargada, std::size_t finestra = kFinestra);

    // A text field: leading blanks skipped; a quoted text runs to the next double quote, otherwise to
    // the next comma or line end. FinalFitxer when nothing is left to read.
    Resultat llegeixText(std::string& text);
    // The same, the text itself dropped.
    Resultat saltaText();
    // A numeric field: blanks, tabs and line ends skipped; the number ends at a blank, comma or line end.
    // After NoNumeric the reading goes on after the field.
    Resultat llegeixNombre(double& valor);
    // The same for a caller that gives up at the first field that is no number: NoNumeric comes as
    // soon as the field cannot be one, and the position is then left inside it.
    Resultat llegeixNombreOAtura(double& valor);

    // Nothing but blanks, line ends and end-of-file marks left.
    bool finalFitxer();
    // Bytes consumed so far.
    std::size_t posicio() const { return m_pos; }
    // The source gave fewer bytes than the file's length: the data is taken to end there.
    bool errorFont() const { return m_errorFont; }
    void posaAvancament(Avancament avancament) { m_avancament = std::move(avancament); }

private:
    // Makes byte p part of the window; false at the end of the data (or where the source gave out).
    bool disponible(std::size_t p) { return p - m_inici < m_mida || llegeixFinestra(p); }
    bool llegeixFinestra(std::size_t p);
    char a(std::size_t p) const { return m_dades[p - m_inici]; }
    std::size_t saltaBlancs(std::size_t p, bool tambeLinies);
    std::size_t finsSeparador(std::size_t p, std::string* text);
    std::size_t finsCometa(std::size_t p, std::string* text);
    std::size_t saltaSeparador(std::size_t p);
    std::size_t proxim(int k, char c, std::size_t p);
    Resultat campText(std::string* text);
    Resultat nombre(double& valor, bool atura);

    const char* m_dades = nullptr; // the window: bytes m_inici to m_inici + m_mida of the data
    std::size_t m_inici = 0;
    std::size_t m_mida = 0;
    std::size_t m_llargada = 0;
    std::size_t m_pos = 0;
    Font m_font;
    std::vector<char> m_finestra;
    std::array<std::size_t, 4> m_cercaDes{std::size_t(-1), std::size_t(-1), std::size_t(-1), std::size_t(-1)};
    std::array<std::size_t, 4> m_cercaTrobat{};
    bool m_errorFont = false;
    bool m_miraEndavant = false;
    Avancament m_avancament;
};

Lectura llegeixFitxerBinari(std::string_view cami, int slot, Magatzem& magatzem, const Progres& progres);
Lectura llegeixFitxerText(std::string_view cami, int slot, Magatzem& magatzem, const Progres& progres,
                          std::size_t finestra = LectorCamps::kFinestra);

} // namespace antic
