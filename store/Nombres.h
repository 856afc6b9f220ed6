#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The program's shared number helpers: rounding, the texts numbers are shown with, and reading numbers
// back from texts and from the text spectrum files.

// Nearest integer, halves to the even neighbour (the default rounding mode, never std::round).
double arrodoneix(double v);
// The same, saturated into the 16-bit or 32-bit range (NaN gives 0), so no conversion is undefined.
int16_t arrodoneix16(double v);
int32_t arrodoneix32(double v);

// "#.####": at most four decimals, no leading 0 before the point, trailing zeros dropped, the point
// always written (1234.56789 -> "1234.5679", 0.25 -> ".25", 12 -> "12.", 0 -> ".", -0.5 -> "-.5").
std::string formatQuatreDecimals(double v);
// A whole number as plain decimal text, no leading blank.
std::string textEnter(long long v);
// A value in single precision as decimal text of at most 7 significant digits, no trailing zeros,
// no point for whole values, no leading blank ("563.2", "51.2", "1234.567", "-3").
std::string textSimple(double v);
// The same with one leading blank for values not below zero (axis labels: " 0", " 205", " 51.2").
std::string textEtiqueta(double v);
// The leading number of a text: blanks, tabs and line ends are ignored wherever they stand; optional
// sign, digits with at most one full stop, optional exponent; anything else ends it; no number gives 0.
// ("abc" -> 0, "1,5" -> 1, "0.66 keV" -> 0.66, "1 200" -> 1200)
double valorInicial(std::string_view text);

// Free-format sequential field reader of the text spectrum file.
// Fields are separated by commas or line ends; a field may be followed by blanks before its separator.
// The data is either a text in memory or a file read through a window of its own: then no more than
// the window is held, however long the file or any of its fields.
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
    // Records of a number, a number and a text read at once, as long as they lie plainly inside the
    // window: both numbers whole of at most 7 digits, the text without quotes, the next record
    // starting right after. Each gives what llegeixNombreOAtura twice and saltaText would (all Ok),
    // and finalFitxer() would be false after it. Stops after `maxim` records, or before a record it
    // cannot read so (then read field by field); how many. After each record that reaches byte
    // `finsA`, `arribada` is told the position after it and gives the next finsA.
    using Arribada = std::size_t (*)(void* context, std::size_t posicio);
    int llegeixRegistresSimples(int32_t* primers, int32_t* segons, int maxim, std::size_t finsA, Arribada arribada,
                                void* context);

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
    std::unique_ptr<char[]> m_finestra; // not cleared: only the bytes read are looked at
    std::size_t m_midaFinestra = 0;
    std::array<std::size_t, 4> m_cercaDes{std::size_t(-1), std::size_t(-1), std::size_t(-1), std::size_t(-1)};
    std::array<std::size_t, 4> m_cercaTrobat{};
    bool m_errorFont = false;
    bool m_miraEndavant = false;
    int m_esperaLinies = 0; // records to read one at a time before whole lines are tried again
    Avancament m_avancament;
};
