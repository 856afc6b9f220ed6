// The readers before the positioned reads and the per-record fast path (see LectorsAntics.h).
#include "LectorsAntics.h"

#include "Magatzem.h"
#include "Nombres.h"
#include "Textos.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <system_error>

namespace antic {

namespace {

bool esDigit(char c) { return c >= '0' && c <= '9'; }

bool esBlancLinia(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool esBlanc(char c) { return c == ' ' || c == '\t'; }

bool esFinalLinia(char c) { return c == '\r' || c == '\n'; }

} // namespace

LectorCamps::LectorCamps(std::string_view dades) : m_dades(dades.data()), m_mida(dades.size()), m_llargada(dades.size())
{
}

LectorCamps::LectorCamps(Font font, std::size_t llargada, std::size_t finestra)
    : m_llargada(llargada), m_font(std::move(font)), m_finestra(std::max<std::size_t>(1, std::min(finestra, llargada)))
{
    m_dades = m_finestra.data();
}

// Reads the window that starts at p.
bool LectorCamps::llegeixFinestra(std::size_t p)
{
    if (p >= m_llargada || !m_font || m_errorFont)
        return false;
    const std::size_t demanats = std::min(m_finestra.size(), m_llargada - p);
    const std::size_t llegits = m_font(p, m_finestra.data(), demanats);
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

constexpr std::size_t kPosicioN = 266;
constexpr std::size_t kInicComptes = 512;
// The binary reader never reads past the counts of point 2049: the next index fails before its read.
constexpr std::size_t kBytesBinari = kInicComptes + 4 * std::size_t(kPunts);
// The windows show eight spectra; the text reader keeps the store at seven.
constexpr int kMaxBinari = kSlotsVisibles;
constexpr int kMaxText = kSlotsVisibles - 1;

// Opens a spectrum file read-only and takes its length. Only regular files: a folder or a pipe is
// not a spectrum, and opening a pipe could block the window. A zero length fails too.
bool obreFitxer(std::string_view cami, std::ifstream& f, std::size_t& llargada)
{
    std::error_code ec;
    const std::filesystem::path ruta(cami);
    if (cami.empty() || !std::filesystem::is_regular_file(ruta, ec) || ec)
        return false;
    f.open(ruta, std::ios::in | std::ios::binary);
    if (!f)
        return false;
    f.seekg(0, std::ios::end);
    const std::streamoff fi = f.tellg();
    if (fi <= 0)
        return false;
    f.seekg(0, std::ios::beg);
    llargada = std::size_t(fi);
    return true;
}

// Up to `mida` bytes from `posicio` on; how many were read.
std::size_t llegeixBytes(std::ifstream& f, std::size_t posicio, char* desti, std::size_t mida)
{
    f.clear();
    f.seekg(std::streamoff(posicio), std::ios::beg);
    if (!f)
        return 0;
    f.read(desti, std::streamsize(mida));
    return std::size_t(f.gcount());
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

int percentatge(double valor) { return std::clamp<int>(arrodoneix32(valor), 0, 100); }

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

// Both readers refuse a slot past `maxim` with its own message, before the path is looked at.
const char* refusa(int slot, int maxim)
{
    if (slot > maxim - 1)
        return textos::massaEspectres;
    if (slot < 0)
        return textos::formatIncorrecte;
    return nullptr;
}

Lectura fallaFormat() { return Lectura{0, textos::formatIncorrecte}; }

Lectura binari(std::string_view cami, int s, Magatzem& m, const Progres& progres)
{
    std::ifstream f;
    std::size_t llargada = 0;
    if (!obreFitxer(cami, f, llargada))
        return fallaFormat();
    // Only the bytes up to the counts of point 2049 can be used, however long the file.
    std::string dades(std::min(llargada, kBytesBinari), '\0');
    if (llegeixBytes(f, 0, dades.data(), dades.size()) != dades.size())
        return fallaFormat();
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

Lectura text(std::string_view cami, int s, Magatzem& m, const Progres& progres, std::size_t finestra)
{
    std::ifstream f;
    std::size_t llargada = 0;
    if (!obreFitxer(cami, f, llargada))
        return fallaFormat();
    const double L = double(llargada);
    // Whole 128-byte blocks consumed, as a percentage of the length.
    const auto galga = [L](std::size_t posicio) { return percentatge(double(posicio / 128) * 12800.0 / L); };

    // The file is read a window at a time, so neither its length nor a field that runs to its end
    // takes more memory than the window.
    LectorCamps lector(
        [&f](std::size_t posicio, char* desti, std::size_t mida) { return llegeixBytes(f, posicio, desti, mida); },
        llargada, finestra);
    // Within a long field the gauges move on too, whenever the value grows.
    int darrera = 0;
    lector.posaAvancament([&](std::size_t posicio) {
        const int g = galga(posicio);
        if (g > darrera) {
            darrera = g;
            progres(g);
        }
    });
    const auto bo = [&lector](LectorCamps::Resultat r) {
        return r == LectorCamps::Resultat::Ok && !lector.errorFont();
    };

    for (int k = 0; k < 5; ++k)
        if (!bo(lector.saltaText()))
            return fallaFormat();

    int i = 0;
    do {
        double valor = 0;
        // Each value goes into the slot as soon as it is read, like the fields of a sequential input; a
        // 2051st record does not fit, and is refused before any of it is read.
        if (i >= kPunts || !bo(lector.llegeixNombreOAtura(valor)) || !cap32(valor, m.canals(i, s)) ||
            !bo(lector.llegeixNombreOAtura(valor)) || !cap32(valor, m.comptes(i, s)) || !bo(lector.saltaText()))
            return fallaFormat();
        ++i;
        darrera = galga(lector.posicio());
        progres(darrera);
    } while (!lector.finalFitxer());
    if (lector.errorFont())
        return fallaFormat();
    m.canalsVisibles = int16_t(i);
    return Lectura{i, nullptr};
}

} // namespace

// Any error of the file system or of the reading, an exhausted memory included, ends a load the same
// way: with the format message, never with the end of the program.
Lectura llegeixFitxerBinari(std::string_view cami, int slot, Magatzem& m, const Progres& progres)
{
    // Past the eighth spectrum the windows have no slot to show it in.
    if (const char* missatge = refusa(slot, kMaxBinari))
        return Lectura{0, missatge};
    try {
        return binari(cami, slot, m, progres);
    } catch (const std::exception&) {
        return fallaFormat();
    }
}

Lectura llegeixFitxerText(std::string_view cami, int slot, Magatzem& m, const Progres& progres, std::size_t finestra)
{
    if (const char* missatge = refusa(slot, kMaxText))
        return Lectura{0, missatge};
    try {
        return text(cami, slot, m, progres, finestra);
    } catch (const std::exception&) {
        return fallaFormat();
    }
}

} // namespace antic
