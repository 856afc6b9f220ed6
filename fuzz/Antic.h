// The text reader as it stood before it read the file a window at a time, kept to check the new one
// against it.
#pragma once
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include "Lectors.h"
#include "Magatzem.h"
#include "Textos.h"

namespace antic {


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
class LectorCamps {
public:
    explicit LectorCamps(std::string_view dades);

    enum class Resultat { Ok, FinalFitxer, NoNumeric };

    // A text field: leading blanks skipped; a quoted text runs to the next double quote, otherwise to
    // the next comma or line end. FinalFitxer when nothing is left to read.
    Resultat llegeixText(std::string& text);
    // A numeric field: blanks, tabs and line ends skipped; the number ends at a blank, comma or line end.
    Resultat llegeixNombre(double& valor);

    bool finalFitxer() const;
    // Bytes consumed so far.
    std::size_t posicio() const { return m_pos; }

private:
    std::string_view m_dades;
    std::size_t m_pos = 0;
};


// Every conversion here goes through <charconv>: it ignores the C locale, which Qt sets from the
// environment, so a decimal comma never creeps into a label or into the reading of a file.

double arrodoneix(double v)
{
    return std::nearbyint(v);
}

namespace {

template <typename T>
T arrodoneixSaturat(double v)
{
    if (std::isnan(v))
        return 0;
    const double r = std::nearbyint(v);
    constexpr double minim = double(std::numeric_limits<T>::min());
    constexpr double maxim = double(std::numeric_limits<T>::max());
    if (r <= minim)
        return std::numeric_limits<T>::min();
    if (r >= maxim)
        return std::numeric_limits<T>::max();
    return static_cast<T>(r);
}

bool esDigit(char c)
{
    return c >= '0' && c <= '9';
}

// What a scan of a decimal number found: its characters without blanks and without a leading '+',
// ready for from_chars, and enough about its magnitude to saturate when from_chars gives up.
struct Escaneig {
    std::string text;
    bool negatiu = false;
    bool teDigits = false;    // at least one digit in the mantissa
    bool senseXifres = true;  // no nonzero mantissa digit seen yet
    long long enters = 0;     // significant integer digits
    long long zerosFraccio = 0;
    long long exponent = 0;
};

// Turns the scanned text into a double; a value beyond the double range saturates, one below it is 0.
double converteix(const Escaneig& e)
{
    if (!e.teDigits)
        return 0;
    double v = 0;
    const char* inici = e.text.data();
    const char* fi = inici + e.text.size();
    const auto [ptr, ec] = std::from_chars(inici, fi, v, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        if (e.senseXifres)
            v = 0;
        else {
            const long long magnitud = (e.enters > 0 ? e.enters : -e.zerosFraccio) + e.exponent;
            v = magnitud > 0 ? std::numeric_limits<double>::max() : 0.0;
        }
        return e.negatiu ? -v : v;
    }
    if (ec != std::errc() || ptr != fi)
        return 0;
    return v;
}

// Reads one decimal number from [p, fi): optional sign, digits with at most one point, optional
// exponent. `salta` tells which characters are ignored wherever they stand. Returns where it stopped.
template <typename Salta>
const char* escaneja(const char* p, const char* fi, Escaneig& e, Salta salta)
{
    auto seguent = [&]() {
        while (p < fi && salta(*p))
            ++p;
    };
    seguent();
    if (p < fi && (*p == '+' || *p == '-')) {
        if (*p == '-') {
            e.negatiu = true;
            e.text.push_back('-');
        }
        ++p;
    }
    bool punt = false;
    for (;;) {
        seguent();
        if (p >= fi)
            break;
        const char c = *p;
        if (esDigit(c)) {
            e.teDigits = true;
            if (c != '0')
                e.senseXifres = false;
            if (!punt && !e.senseXifres)
                ++e.enters;
            else if (punt && e.senseXifres)
                ++e.zerosFraccio;
            e.text.push_back(c);
            ++p;
        } else if (c == '.' && !punt) {
            punt = true;
            e.text.push_back(c);
            ++p;
        } else {
            break;
        }
    }
    if (!e.teDigits || p >= fi || (*p != 'e' && *p != 'E'))
        return p;

    // The exponent counts only with at least one digit; otherwise the number ends before the E.
    const char* abansExponent = p;
    const std::size_t llargada = e.text.size();
    ++p;
    seguent();
    bool negatiu = false;
    if (p < fi && (*p == '+' || *p == '-')) {
        negatiu = *p == '-';
        ++p;
    }
    bool digits = false;
    long long exponent = 0;
    std::string xifres;
    for (;;) {
        seguent();
        if (p >= fi || !esDigit(*p))
            break;
        digits = true;
        if (exponent < 1000000)
            exponent = exponent * 10 + (*p - '0');
        xifres.push_back(*p);
        ++p;
    }
    if (!digits) {
        e.text.resize(llargada);
        return abansExponent;
    }
    e.exponent = negatiu ? -exponent : exponent;
    e.text.push_back('e');
    if (negatiu)
        e.text.push_back('-');
    e.text += xifres;
    return p;
}

bool esBlancLinia(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool esBlanc(char c)
{
    return c == ' ' || c == '\t';
}

bool esFinalLinia(char c)
{
    return c == '\r' || c == '\n';
}

// Drops a zero before the decimal point, as the program's texts have always been written
// ("0.25" -> ".25", "-0.5" -> "-.5").
void treuZeroInicial(std::string& t)
{
    const std::size_t p = (!t.empty() && t[0] == '-') ? 1 : 0;
    if (t.size() > p + 1 && t[p] == '0' && t[p + 1] == '.')
        t.erase(p, 1);
}

std::string textNoFinit(double v)
{
    if (std::isnan(v))
        return "NaN";
    return v < 0 ? "-Inf" : "Inf";
}

} // namespace

int16_t arrodoneix16(double v)
{
    return arrodoneixSaturat<int16_t>(v);
}

int32_t arrodoneix32(double v)
{
    return arrodoneixSaturat<int32_t>(v);
}

std::string formatQuatreDecimals(double v)
{
    if (!std::isfinite(v))
        return textNoFinit(v);
    // Fixed notation of the largest double needs 309 integer digits.
    std::array<char, 400> buf;
    const auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, 4);
    if (ec != std::errc())
        return textNoFinit(std::numeric_limits<double>::quiet_NaN());
    std::string t(buf.data(), ptr);
    while (!t.empty() && t.back() == '0')
        t.pop_back();
    treuZeroInicial(t);
    // A value that rounds to zero carries no sign.
    if (t == "-.")
        t = ".";
    return t;
}

std::string textEnter(long long v)
{
    std::array<char, 24> buf;
    const auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
    return std::string(buf.data(), ec == std::errc() ? ptr : buf.data());
}

std::string textSimple(double v)
{
    if (!std::isfinite(v))
        return textNoFinit(v);
    constexpr double maxFloat = std::numeric_limits<float>::max();
    // Beyond the single-precision range the value saturates rather than becoming infinite.
    const float f = v > maxFloat ? std::numeric_limits<float>::max()
                  : v < -maxFloat ? -std::numeric_limits<float>::max()
                                  : static_cast<float>(v);
    if (f == 0)
        return "0";
    // Seven significant digits; the exponent form only outside 1E-4 .. 1E+7, as "1.234568E+07".
    std::array<char, 48> buf;
    const auto [ptr, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), f, std::chars_format::general, 7);
    if (ec != std::errc())
        return textNoFinit(std::numeric_limits<double>::quiet_NaN());
    std::string t(buf.data(), ptr);
    const std::size_t e = t.find('e');
    if (e != std::string::npos)
        t[e] = 'E';
    else
        treuZeroInicial(t);
    return t;
}

std::string textEtiqueta(double v)
{
    std::string t = textSimple(v);
    if (!t.empty() && t[0] != '-' && !std::isnan(v))
        t.insert(t.begin(), ' ');
    return t;
}

double valorInicial(std::string_view text)
{
    Escaneig e;
    escaneja(text.data(), text.data() + text.size(), e, esBlancLinia);
    return converteix(e);
}

// ---------------------------------------------------------------------------------------------------

LectorCamps::LectorCamps(std::string_view dades) : m_dades(dades) {}

bool LectorCamps::finalFitxer() const
{
    // Blank lines, trailing blanks and a DOS end-of-file mark after the last record end the file too.
    for (std::size_t p = m_pos; p < m_dades.size(); ++p) {
        const char c = m_dades[p];
        if (!esBlancLinia(c) && c != '\x1a')
            return false;
    }
    return true;
}

namespace {

// After a field: blanks, then one separator (a comma, or one line end: CR LF, CR or LF).
std::size_t saltaSeparador(std::string_view d, std::size_t p)
{
    while (p < d.size() && esBlanc(d[p]))
        ++p;
    if (p >= d.size())
        return p;
    if (d[p] == ',')
        return p + 1;
    if (d[p] == '\r') {
        ++p;
        if (p < d.size() && d[p] == '\n')
            ++p;
        return p;
    }
    if (d[p] == '\n')
        return p + 1;
    return p;
}

} // namespace

LectorCamps::Resultat LectorCamps::llegeixText(std::string& text)
{
    text.clear();
    std::size_t p = m_pos;
    while (p < m_dades.size() && esBlanc(m_dades[p]))
        ++p;
    if (p >= m_dades.size()) {
        m_pos = p;
        return Resultat::FinalFitxer;
    }
    if (m_dades[p] == '"') {
        const std::size_t inici = p + 1;
        std::size_t tanca = m_dades.find('"', inici);
        if (tanca == std::string_view::npos)
            tanca = m_dades.size();
        text.assign(m_dades.substr(inici, tanca - inici));
        p = tanca < m_dades.size() ? tanca + 1 : tanca;
        // Anything between the closing quote and the separator is not part of the text.
        while (p < m_dades.size() && m_dades[p] != ',' && !esFinalLinia(m_dades[p]))
            ++p;
    } else {
        const std::size_t inici = p;
        while (p < m_dades.size() && m_dades[p] != ',' && !esFinalLinia(m_dades[p]))
            ++p;
        std::size_t fi = p;
        while (fi > inici && esBlanc(m_dades[fi - 1]))
            --fi;
        text.assign(m_dades.substr(inici, fi - inici));
    }
    m_pos = saltaSeparador(m_dades, p);
    return Resultat::Ok;
}

LectorCamps::Resultat LectorCamps::llegeixNombre(double& valor)
{
    valor = 0;
    std::size_t p = m_pos;
    while (p < m_dades.size() && esBlancLinia(m_dades[p]))
        ++p;
    if (p >= m_dades.size()) {
        m_pos = p;
        return Resultat::FinalFitxer;
    }
    std::size_t fi = p;
    while (fi < m_dades.size() && !esBlancLinia(m_dades[fi]) && m_dades[fi] != ',')
        ++fi;
    const char* inici = m_dades.data() + p;
    const char* final = m_dades.data() + fi;
    m_pos = saltaSeparador(m_dades, fi);

    // Most fields are plain whole numbers: read them directly (15 digits stay exact in a double).
    {
        const char* q = inici + ((*inici == '-' || *inici == '+') ? 1 : 0);
        if (q < final && final - q <= 15) {
            long long enter = 0;
            const char* r = q;
            while (r < final && esDigit(*r))
                enter = enter * 10 + (*r++ - '0');
            if (r == final) {
                valor = *inici == '-' ? -double(enter) : double(enter);
                return Resultat::Ok;
            }
        }
    }

    // The whole field must be the number: "12abc" or an empty field between two commas is not one.
    Escaneig e;
    const char* on = escaneja(inici, final, e, [](char) { return false; });
    if (!e.teDigits || on != final)
        return Resultat::NoNumeric;
    valor = converteix(e);
    return Resultat::Ok;
}



namespace {

constexpr std::size_t kPosicioN = 266;
constexpr std::size_t kInicComptes = 512;
// The binary reader never reads past the counts of point 2049: the next index fails before its read.
constexpr std::size_t kBytesBinari = kInicComptes + 4 * std::size_t(kPunts);
// The windows show eight spectra; the text reader keeps the store at seven.
constexpr int kMaxBinari = kSlotsVisibles;
constexpr int kMaxText = kSlotsVisibles - 1;

// The file's length and its first `limit` bytes (all of them for the text reader), opened read-only.
// Only regular files: a folder or a pipe is not a spectrum, and opening a pipe could block the window.
// A file too large to hold is a format error like any other, not the end of the program.
bool llegeixFitxer(const std::string& cami, std::size_t limit, std::string& dades, std::size_t& llargada)
{
    std::error_code ec;
    if (cami.empty() || !std::filesystem::is_regular_file(cami, ec) || ec)
        return false;
    std::ifstream f(cami, std::ios::in | std::ios::binary);
    if (!f)
        return false;
    f.seekg(0, std::ios::end);
    const std::streamoff fi = f.tellg();
    // A zero length fails too.
    if (fi <= 0)
        return false;
    f.seekg(0, std::ios::beg);
    llargada = std::size_t(fi);
    const std::size_t aLlegir = std::min(llargada, limit);
    try {
        dades.resize(aLlegir);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    f.read(dades.data(), std::streamsize(aLlegir));
    return f.gcount() == std::streamsize(aLlegir);
}

// Little-endian value of `mida` bytes at `offset`; the bytes beyond the end of the data count as zero.
uint32_t llegeixLe(const std::string& dades, std::size_t offset, std::size_t mida, std::size_t& llegits)
{
    uint32_t v = 0;
    llegits = 0;
    for (std::size_t k = 0; k < mida; ++k) {
        const std::size_t o = offset + k;
        if (o >= dades.size())
            break;
        v |= uint32_t(static_cast<unsigned char>(dades[o])) << (8 * k);
        ++llegits;
    }
    return v;
}

int percentatge(double valor)
{
    return std::clamp<int>(arrodoneix32(valor), 0, 100);
}

// A numeric field stored in a 32-bit entry: the nearest integer, halves to even; outside 32 bits it
// does not fit.
bool cap32(double v, int32_t& entrada)
{
    const double r = arrodoneix(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        return false;
    entrada = static_cast<int32_t>(r);
    return true;
}

} // namespace

namespace {

// What both readers do before their first field: refuse a slot past `maxim` with its own message (the
// path is not even looked at), then take the file's length and its first `limit` bytes into `dades`.
// A message when the read is over before it began.
const char* comencaLectura(std::string_view cami, int slot, int maxim, std::size_t limit, std::string& dades,
                           std::size_t& llargada)
{
    if (slot > maxim - 1)
        return textos::massaEspectres;
    if (slot < 0 || !llegeixFitxer(std::string(cami), limit, dades, llargada))
        return textos::formatIncorrecte;
    return nullptr;
}

Lectura fallaFormat() { return Lectura{0, textos::formatIncorrecte}; }

} // namespace

Lectura llegeixFitxerBinari(std::string_view cami, int slot, Magatzem& m, const Progres& progres)
{
    std::string dades;
    std::size_t llargada = 0;
    // Past the eighth spectrum the windows have no slot to show it in.
    if (const char* missatge = comencaLectura(cami, slot, kMaxBinari, kBytesBinari, dades, llargada))
        return Lectura{0, missatge};
    const int s = slot;
    const double L = double(llargada);

    std::size_t llegits = 0;
    const int n = int16_t(uint16_t(llegeixLe(dades, kPosicioN, 2, llegits)));
    int i = 0;
    for (;;) {
        if (i >= kPunts)
            return fallaFormat();
        m.canals(i, s) = i;
        m.comptes(i, s) = int32_t(llegeixLe(dades, kInicComptes + 4 * std::size_t(i), 4, llegits));
        ++i;
        const double P = 516.0 + 4.0 * (i - 1);
        // The point that runs into the end puts P past the file; the gauge stops at 100.
        progres(percentatge(P * 100.0 / L));
        if (i > n)
            break;
        if (llegits < 4)
            break;
    }
    m.canalsVisibles = int16_t(i);
    return Lectura{i, nullptr};
}

Lectura llegeixFitxerText(std::string_view cami, int slot, Magatzem& m, const Progres& progres)
{
    std::string dades;
    std::size_t llargada = 0;
    if (const char* missatge =
            comencaLectura(cami, slot, kMaxText, std::numeric_limits<std::size_t>::max(), dades, llargada))
        return Lectura{0, missatge};
    const int s = slot;
    const double L = double(llargada);

    LectorCamps lector(dades);
    std::string text;
    for (int k = 0; k < 5; ++k)
        if (lector.llegeixText(text) != LectorCamps::Resultat::Ok)
            return fallaFormat();

    int i = 0;
    do {
        double valor = 0;
        // Each value goes into the slot as soon as it is read, like the fields of a sequential input.
        if (i >= kPunts || lector.llegeixNombre(valor) != LectorCamps::Resultat::Ok || !cap32(valor, m.canals(i, s))
            || lector.llegeixNombre(valor) != LectorCamps::Resultat::Ok || !cap32(valor, m.comptes(i, s))
            || lector.llegeixText(text) != LectorCamps::Resultat::Ok)
            return fallaFormat();
        ++i;
        const double B = double(lector.posicio() / 128);
        progres(percentatge(B * 12800.0 / L));
    } while (!lector.finalFitxer());
    m.canalsVisibles = int16_t(i);
    return Lectura{i, nullptr};
}
} // namespace antic
