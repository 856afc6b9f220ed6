#include "Nombres.h"

#include "Linies.h"

#include <array>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>

// Every conversion here goes through <charconv>: it ignores the C locale, which Qt sets from the
// environment, so a decimal comma never creeps into a label or into the reading of a file.

double arrodoneix(double v) { return std::nearbyint(v); }

namespace {

template <typename T> T arrodoneixSaturat(double v)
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

bool esDigit(char c) { return c >= '0' && c <= '9'; }

// What a scan of a decimal number found: its characters without blanks and without a leading '+',
// ready for from_chars, and enough about its magnitude to saturate when from_chars gives up.
struct Escaneig {
    std::string text;
    bool negatiu = false;
    bool teDigits = false;   // at least one digit in the mantissa
    bool senseXifres = true; // no nonzero mantissa digit seen yet
    long long enters = 0;    // significant integer digits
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
template <typename Salta> const char* escaneja(const char* p, const char* fi, Escaneig& e, Salta salta)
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

bool esBlancLinia(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool esBlanc(char c) { return c == ' ' || c == '\t'; }

bool esFinalLinia(char c) { return c == '\r' || c == '\n'; }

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

int16_t arrodoneix16(double v) { return arrodoneixSaturat<int16_t>(v); }

int32_t arrodoneix32(double v) { return arrodoneixSaturat<int32_t>(v); }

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
    const float f = v > maxFloat    ? std::numeric_limits<float>::max()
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

LectorCamps::LectorCamps(std::string_view dades) : m_dades(dades.data()), m_mida(dades.size()), m_llargada(dades.size())
{
}

LectorCamps::LectorCamps(Font font, std::size_t llargada, std::size_t finestra)
    : m_llargada(llargada), m_font(std::move(font)),
      m_midaFinestra(std::max<std::size_t>(1, std::min(finestra, llargada)))
{
    m_finestra.reset(new char[m_midaFinestra]);
    m_dades = m_finestra.get();
}

// Reads the window that starts at p.
bool LectorCamps::llegeixFinestra(std::size_t p)
{
    if (p >= m_llargada || !m_font || m_errorFont)
        return false;
    const std::size_t demanats = std::min(m_midaFinestra, m_llargada - p);
    const std::size_t llegits = m_font(p, m_finestra.get(), demanats);
    m_inici = p;
    m_mida = std::min(llegits, demanats);
    m_cercaDes.fill(std::size_t(-1));
    if (m_mida < demanats)
        m_errorFont = true;
    // A look ahead for the end is not progress: the position has not moved there yet.
    if (m_avancament && !m_miraEndavant && p > 0)
        m_avancament(p);
    return m_mida > 0;
}

std::size_t LectorCamps::saltaBlancs(std::size_t p, bool tambeLinies)
{
    while (disponible(p)) {
        const char* inici = m_dades + (p - m_inici);
        const char* fi = m_dades + m_mida;
        const char* q = inici;
        while (q < fi && (esBlanc(*q) || (tambeLinies && esFinalLinia(*q))))
            ++q;
        p += std::size_t(q - inici);
        if (q < fi)
            break;
    }
    return p;
}

// The position of the next byte c at or after p (p inside the window), or the window's end. Each
// search is remembered, so a field that ends early does not search the rest of the window again.
std::size_t LectorCamps::proxim(int k, char c, std::size_t p)
{
    if (!(m_cercaDes[k] <= p && p <= m_cercaTrobat[k])) {
        const void* t = std::memchr(m_dades + (p - m_inici), c, m_inici + m_mida - p);
        m_cercaDes[k] = p;
        m_cercaTrobat[k] = t ? m_inici + std::size_t(static_cast<const char*>(t) - m_dades) : m_inici + m_mida;
    }
    return m_cercaTrobat[k];
}

// From p to the next comma or line end (or the end of the data), the bytes passed added to `text`.
std::size_t LectorCamps::finsSeparador(std::size_t p, std::string* text)
{
    // Most fields end within a few bytes; a long one is searched a window at a time.
    if (disponible(p)) {
        const char* inici = m_dades + (p - m_inici);
        const char* fi = m_dades + std::min(m_mida, p - m_inici + 64);
        const char* q = inici;
        while (q < fi && *q != ',' && !esFinalLinia(*q))
            ++q;
        if (q < fi) {
            if (text)
                text->append(inici, q);
            return p + std::size_t(q - inici);
        }
    }
    while (disponible(p)) {
        const std::size_t fi = std::min({proxim(0, ',', p), proxim(1, '\r', p), proxim(2, '\n', p)});
        if (text)
            text->append(m_dades + (p - m_inici), fi - p);
        const bool trobat = fi < m_inici + m_mida;
        p = fi;
        if (trobat)
            break;
    }
    return p;
}

// From p to the next double quote (or the end of the data), the bytes passed added to `text`.
std::size_t LectorCamps::finsCometa(std::size_t p, std::string* text)
{
    while (disponible(p)) {
        const std::size_t fi = proxim(3, '"', p);
        if (text)
            text->append(m_dades + (p - m_inici), fi - p);
        const bool trobat = fi < m_inici + m_mida;
        p = fi;
        if (trobat)
            break;
    }
    return p;
}

// After a field: blanks, then one separator (a comma, or one line end: CR LF, CR or LF).
std::size_t LectorCamps::saltaSeparador(std::size_t p)
{
    p = saltaBlancs(p, false);
    if (!disponible(p))
        return p;
    const char c = a(p);
    if (c == ',' || c == '\n')
        return p + 1;
    if (c == '\r') {
        ++p;
        if (disponible(p) && a(p) == '\n')
            ++p;
    }
    return p;
}

bool LectorCamps::finalFitxer()
{
    // Blank lines, trailing blanks and a DOS end-of-file mark after the last record end the file too.
    m_miraEndavant = true;
    std::size_t p = m_pos;
    bool final = true;
    for (; disponible(p); ++p) {
        const char c = a(p);
        if (!esBlancLinia(c) && c != '\x1a') {
            final = false;
            break;
        }
    }
    m_miraEndavant = false;
    return final;
}

LectorCamps::Resultat LectorCamps::campText(std::string* text)
{
    if (text)
        text->clear();
    std::size_t p = saltaBlancs(m_pos, false);
    if (!disponible(p)) {
        m_pos = p;
        return Resultat::FinalFitxer;
    }
    if (a(p) == '"') {
        p = finsCometa(p + 1, text);
        if (disponible(p))
            ++p;
        // Anything between the closing quote and the separator is not part of the text.
        p = finsSeparador(p, nullptr);
    } else {
        p = finsSeparador(p, text);
        if (text)
            while (!text->empty() && esBlanc(text->back()))
                text->pop_back();
    }
    m_pos = saltaSeparador(p);
    return Resultat::Ok;
}

LectorCamps::Resultat LectorCamps::llegeixText(std::string& text) { return campText(&text); }

LectorCamps::Resultat LectorCamps::saltaText() { return campText(nullptr); }

namespace {

// A numeric field taken a character at a time: [sign] digits with at most one point [E [sign] digits],
// the whole field. Only what the value needs is kept: the significant digits up to a length beyond
// which they cannot change the nearest double (a further nonzero digit only as a last 1), the place of
// the point and the exponent, so a field of any length reads as the same value in a bounded space.
class NombreEnCurs {
public:
    // False as soon as the field cannot be a number any more.
    bool afegeix(char c)
    {
        switch (m_estat) {
        case Estat::Inici:
            m_estat = Estat::Mantissa;
            if (c == '+' || c == '-') {
                m_negatiu = c == '-';
                return true;
            }
            return mantissa(c);
        case Estat::Mantissa:
            return mantissa(c);
        case Estat::ExponentInici:
            if (c == '+' || c == '-') {
                m_exponentNegatiu = c == '-';
                m_estat = Estat::ExponentSigne;
                return true;
            }
            [[fallthrough]];
        case Estat::ExponentSigne:
        case Estat::Exponent:
            if (!esDigit(c))
                return dolent();
            m_estat = Estat::Exponent;
            if (m_exponent < 1000000)
                m_exponent = m_exponent * 10 + (c - '0');
            if (m_exponentReal < 100000000000000LL)
                m_exponentReal = m_exponentReal * 10 + (c - '0');
            return true;
        case Estat::Dolent:
            return false;
        }
        return false;
    }

    // At the end of the field: the value, or false when the field is no number.
    bool valor(double& v) const
    {
        if (!m_teDigits || (m_estat != Estat::Mantissa && m_estat != Estat::Exponent))
            return false;
        // Most fields are plain whole numbers (15 digits stay exact in a double).
        if (m_nomesXifres && m_xifresEnter > 0 && m_xifresEnter <= 15) {
            v = m_negatiu ? -double(m_enter) : double(m_enter);
            return true;
        }
        if (m_senseXifres) {
            v = m_negatiu ? -0.0 : 0.0;
            return true;
        }
        // The value is 0.(significant digits) x 10^magnitud.
        const long long posicioPunt = m_enters > 0 ? m_enters : -m_zerosFraccio;
        const long long magnitud = posicioPunt + (m_exponentNegatiu ? -m_exponentReal : m_exponentReal);
        double r = 0;
        bool fora = magnitud > 400 || magnitud < -400;
        if (!fora) {
            std::string text = "0." + m_xifres;
            if (m_arrodonit)
                text.push_back('1');
            text.push_back('e');
            text += std::to_string(magnitud);
            const auto [ptr, ec] =
                std::from_chars(text.data(), text.data() + text.size(), r, std::chars_format::general);
            fora = ec == std::errc::result_out_of_range;
            if (ec != std::errc() && !fora)
                r = 0;
        }
        // Beyond the double range a value saturates; below it, it is 0. Which of the two is told by the
        // magnitude with the exponent counted up to a million, as valorInicial tells it.
        if (fora)
            r = posicioPunt + (m_exponentNegatiu ? -m_exponent : m_exponent) > 0 ? std::numeric_limits<double>::max()
                                                                                 : 0.0;
        v = m_negatiu ? -r : r;
        return true;
    }

private:
    enum class Estat { Inici, Mantissa, ExponentInici, ExponentSigne, Exponent, Dolent };
    // Digits kept: more than the longest decimal expansion that decides a rounding between two doubles.
    static constexpr std::size_t kXifres = 800;

    bool dolent()
    {
        m_estat = Estat::Dolent;
        return false;
    }

    bool mantissa(char c)
    {
        if (esDigit(c)) {
            m_teDigits = true;
            if (m_nomesXifres && m_xifresEnter <= 15) {
                m_enter = m_enter * 10 + (c - '0');
                ++m_xifresEnter;
            }
            if (c != '0')
                m_senseXifres = false;
            if (!m_punt && !m_senseXifres)
                ++m_enters;
            else if (m_punt && m_senseXifres)
                ++m_zerosFraccio;
            if (!m_senseXifres) {
                if (m_xifres.size() < kXifres)
                    m_xifres.push_back(c);
                else if (c != '0')
                    m_arrodonit = true;
            }
            return true;
        }
        m_nomesXifres = false;
        if (c == '.' && !m_punt) {
            m_punt = true;
            return true;
        }
        // The exponent needs a digit before it; "1e" or "1e+" with nothing after is no number.
        if ((c == 'e' || c == 'E') && m_teDigits) {
            m_estat = Estat::ExponentInici;
            return true;
        }
        return dolent();
    }

    Estat m_estat = Estat::Inici;
    bool m_negatiu = false;
    bool m_punt = false;
    bool m_teDigits = false;
    bool m_senseXifres = true; // no nonzero digit seen yet
    long long m_enters = 0;    // significant integer digits
    long long m_zerosFraccio = 0;
    std::string m_xifres;     // significant digits, from the first nonzero one
    bool m_arrodonit = false; // a nonzero digit beyond those kept
    bool m_exponentNegatiu = false;
    long long m_exponent = 0;     // counted up to a million
    long long m_exponentReal = 0; // counted as far as any file can reach
    bool m_nomesXifres = true;
    int m_xifresEnter = 0;
    long long m_enter = 0;
};

} // namespace

LectorCamps::Resultat LectorCamps::nombre(double& valor, bool atura)
{
    valor = 0;
    std::size_t p = saltaBlancs(m_pos, true);
    if (!disponible(p)) {
        m_pos = p;
        return Resultat::FinalFitxer;
    }
    // Most fields lie whole inside the window, and most of those are plain whole numbers (15 digits
    // stay exact in a double): read at once.
    {
        const char* inici = m_dades + (p - m_inici);
        const char* fi = m_dades + m_mida;
        const char* final = inici;
        while (final < fi && !esBlancLinia(*final) && *final != ',')
            ++final;
        const bool sencer = final < fi || m_inici + m_mida >= m_llargada || m_errorFont;
        const char* q = inici + ((*inici == '-' || *inici == '+') ? 1 : 0);
        if (sencer && q < final && final - q <= 15) {
            long long enter = 0;
            const char* r = q;
            while (r < final && esDigit(*r))
                enter = enter * 10 + (*r++ - '0');
            if (r == final) {
                valor = *inici == '-' ? -double(enter) : double(enter);
                m_pos = saltaSeparador(p + std::size_t(final - inici));
                return Resultat::Ok;
            }
        }
    }
    NombreEnCurs n;
    bool potSer = true;
    for (; disponible(p); ++p) {
        const char c = a(p);
        if (esBlancLinia(c) || c == ',')
            break;
        if (potSer && !n.afegeix(c)) {
            potSer = false;
            if (atura) {
                m_pos = p;
                return Resultat::NoNumeric;
            }
        }
    }
    m_pos = saltaSeparador(p);
    if (!potSer || !n.valor(valor)) {
        valor = 0;
        return Resultat::NoNumeric;
    }
    return Resultat::Ok;
}

LectorCamps::Resultat LectorCamps::llegeixNombre(double& valor) { return nombre(valor, false); }

LectorCamps::Resultat LectorCamps::llegeixNombreOAtura(double& valor) { return nombre(valor, true); }

namespace {

// Eight bytes of text as they lie in memory, the first in the lowest byte.
uint64_t vuitBytes(const char* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    if constexpr (std::endian::native == std::endian::big)
        w = __builtin_bswap64(w);
    return w;
}

constexpr uint64_t kUns = 0x0101010101010101ull;

// A mask with the high bit set in the first byte equal to c and possibly in later ones.
uint64_t bytesIguals(uint64_t w, char c)
{
    const uint64_t x = w ^ (kUns * uint8_t(c));
    return (x - kUns) & ~x & (kUns * 0x80);
}

// A plain whole number at p: optional sign, 1 to 7 digits, then a blank, line end or comma. Its
// value into `valor` and the position after it; nullptr otherwise. Needs 9 bytes readable at p.
const char* enterSimple(const char* p, int32_t& valor)
{
    const bool negatiu = *p == '-';
    if (negatiu || *p == '+')
        ++p;
    // Each byte's distance from '0'; a digit is one below 10 (a carry out of a byte that is no digit
    // only reaches bytes after the first such byte).
    const uint64_t x = vuitBytes(p) ^ (kUns * '0');
    const uint64_t noXifra = (x & (kUns * 0xF0)) | ((x + kUns * 6) & (kUns * 0x10));
    if (noXifra == 0)
        return nullptr;
    const int n = std::countr_zero(noXifra) / 8;
    if (n == 0)
        return nullptr;
    const char d = p[n];
    if (!(d == ' ' || d == '\t' || d == '\r' || d == '\n' || d == ','))
        return nullptr;
    // The digits moved to the top with zeros before them, then summed in pairs, fours and eights.
    uint64_t v = x << (8 * (8 - n));
    v = (v * 2561) >> 8;
    v = ((v & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    v = ((v & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
    valor = negatiu ? -int32_t(v) : int32_t(v);
    return p + n;
}

} // namespace

int LectorCamps::llegeixRegistresSimples(int32_t* primers, int32_t* segons, int maxim, std::size_t finsA,
                                         Arribada arribada, void* context)
{
    // Only inside the window and before any short read: whatever would read another window, or
    // reach the window's end, is left to the field-by-field reads.
    if (m_errorFont || m_pos < m_inici || m_pos - m_inici >= m_mida)
        return 0;
    const char* const fi = m_dades + m_mida;
    // No record read here comes nearer the window's end than this, so every look ahead stays inside.
    constexpr std::ptrdiff_t kMarge = 48;
    const char* q = m_dades + (m_pos - m_inici);
    int fets = 0;
    // Whole lines many at once first; from the first line they do not take, one record at a time
    // here, then lines again.
    while (fets < maxim && fi - q > kMarge) {
        if (m_esperaLinies == 0) {
            // Where lines are not taken, the next records are read here before lines are tried again.
            m_esperaLinies = 16;
            linies::Galga galga{m_inici + std::size_t(q - m_dades), finsA, arribada, context};
            const char* despres = q;
            const int n = linies::llegeix(q, fi, primers + fets, segons + fets, maxim - fets, galga, despres);
            finsA = galga.finsA;
            if (n > 0) {
                fets += n;
                q = despres;
                // The lines stopped before one they do not take (or near the window's end).
                m_esperaLinies = 1;
                if (fi - q <= kMarge || esBlancLinia(*q) || *q == '\x1a')
                    break;
                continue;
            }
        }
        const char* r = q;
        const char* const limit = fi - 16;
        // After a field: blanks, then one separator (a comma, or one line end: CR LF, CR or LF).
        const auto separador = [limit](const char* t) {
            while ((*t == ' ' || *t == '\t') && t < limit)
                ++t;
            if (*t == ',' || *t == '\n')
                ++t;
            else if (*t == '\r')
                t += t[1] == '\n' ? 2 : 1;
            return t;
        };
        int32_t a, b;
        while (esBlancLinia(*r) && r < limit)
            ++r;
        if (r >= limit || !(r = enterSimple(r, a)))
            break;
        r = separador(r);
        if (r >= limit)
            break;
        while (esBlancLinia(*r) && r < limit)
            ++r;
        if (r >= limit || !(r = enterSimple(r, b)))
            break;
        r = separador(r);
        if (r >= limit)
            break;
        while (esBlanc(*r) && r < limit)
            ++r;
        if (r >= limit || *r == '"')
            break;
        // The text, to the next comma or line end, eight bytes at a time.
        for (;;) {
            if (r + 8 > limit) {
                r = nullptr;
                break;
            }
            const uint64_t w = vuitBytes(r);
            const uint64_t s = bytesIguals(w, ',') | bytesIguals(w, '\r') | bytesIguals(w, '\n');
            if (s) {
                r += std::countr_zero(s) / 8;
                break;
            }
            r += 8;
        }
        if (!r)
            break;
        r = separador(r);
        if (r >= limit)
            break;
        primers[fets] = a;
        segons[fets] = b;
        ++fets;
        q = r;
        if (m_esperaLinies > 0)
            --m_esperaLinies;
        // After a record followed by blanks or an end-of-file mark, the end of the file may be near.
        if (m_inici + std::size_t(q - m_dades) >= finsA)
            finsA = arribada(context, m_inici + std::size_t(q - m_dades));
        if (esBlancLinia(*q) || *q == '\x1a')
            break;
    }
    m_pos = m_inici + std::size_t(q - m_dades);
    return fets;
}
