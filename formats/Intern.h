#pragma once

// What the readers share: the bytes they read from, the error they end with, numbers and dates.

#include "Formats.h"
#include "Rapid.h"
#include "Vectorial.h"


#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace formats::intern {

// A reader's failure: the message says what and where; llegeix puts the format's name before it.
struct ErrorFormat : std::runtime_error {
    using std::runtime_error::runtime_error;
};
[[noreturn]] void falla(const std::string& text);

// The bytes of a file or of memory, read at any offset; a short read past the length known at the
// start is an error (the file shrank while read).
class Entrada {
public:
    virtual ~Entrada() = default;
    std::uint64_t llargada() const { return m_llargada; }
    // Exactly `mida` bytes from `posicio`, or an error naming the offset.
    void llegeix(std::uint64_t posicio, void* desti, std::size_t mida) const;
    // Up to `mida` bytes from `posicio` (fewer only at the end); how many.
    virtual std::size_t llegeixFins(std::uint64_t posicio, void* desti, std::size_t mida) const = 0;
    void posaProgres(const Progres* progres) { m_progres = progres; }
    // All the bytes when they are in memory already; empty otherwise.
    virtual std::string_view totes() const { return {}; }
    // The same bytes when the reader may change them (a buffer of the reading's own, parsed in place
    // and let go after); null otherwise.
    virtual char* modificable() const { return nullptr; }
    void avanca(std::uint64_t posicio) const;

protected:
    std::uint64_t m_llargada = 0;

private:
    const Progres* m_progres = nullptr;
    mutable int m_percent = -1;
};

class EntradaMemoria : public Entrada {
public:
    explicit EntradaMemoria(std::string_view dades) : m_dades(dades) { m_llargada = dades.size(); }
    // Bytes of the reading's own, which a reader may change.
    EntradaMemoria(char* dades, std::size_t mida) : m_dades(dades, mida), m_modificable(dades) { m_llargada = mida; }
    std::size_t llegeixFins(std::uint64_t posicio, void* desti, std::size_t mida) const override;
    std::string_view totes() const override { return m_dades; }
    char* modificable() const override { return m_modificable; }

private:
    std::string_view m_dades;
    char* m_modificable = nullptr;
};

// Little-endian integers and IEEE floats at an offset of the input.
std::uint16_t u16(const Entrada& e, std::uint64_t o);
std::int16_t i16(const Entrada& e, std::uint64_t o);
std::uint32_t u32(const Entrada& e, std::uint64_t o);
std::int32_t i32(const Entrada& e, std::uint64_t o);
std::uint64_t u64(const Entrada& e, std::uint64_t o);
float f32(const Entrada& e, std::uint64_t o);
std::string text(const Entrada& e, std::uint64_t o, std::size_t mida); // blanks and NULs trimmed
std::string hex(std::uint64_t v);

// Lines of a text input one at a time, through a fixed window: no line longer than kMaxLinia. When
// the input is in memory the window is a view on it (no copy); otherwise a buffer of its own.
class Linies {
public:
    static constexpr std::size_t kMaxLinia = 64 * 1024;
    explicit Linies(const Entrada& e) : m_e(e), m_totes(e.totes()) {}
    // The next line without its end (LF or CRLF); false at the end of the input.
    bool seguent(std::string_view& linia);
    std::size_t numero() const { return m_numero; } // of the line last given, from 1
    // The offset of the first byte not yet given, and a jump there from a reading of one's own that
    // went over `linies` whole lines.
    std::uint64_t seguentByte() const { return m_posicio - (m_mida - m_inici); }
    void saltaA(std::uint64_t posicio, std::size_t linies);
    // The bytes of the window not yet given (whole lines and the start of one), and a step over
    // `bytes` of them that end a line, which were `linies` lines.
    std::string_view finestra() const
    {
        return m_finestra ? std::string_view(m_finestra + m_inici, m_mida - m_inici) : std::string_view();
    }
    void avancaDins(std::size_t bytes, std::size_t linies)
    {
        m_inici += bytes;
        m_numero += linies;
    }

private:
    const Entrada& m_e;
    const std::string_view m_totes; // all the input when in memory
    std::string m_buffer;           // the window when it is not
    const char* m_finestra = nullptr;
    std::size_t m_mida = 0;      // of the window
    std::size_t m_inici = 0;     // of the first byte not yet given, within the window
    std::uint64_t m_posicio = 0; // of the input, after the window's bytes
    std::size_t m_numero = 0;
    bool m_fi = false;
};

std::string_view retalla(std::string_view s);
bool comencaAmb(std::string_view s, std::string_view prefix);
// The blank-, comma-, semicolon- or tab-separated fields of a line.
std::vector<std::string_view> camps(std::string_view linia, std::string_view separadors = " \t");
// A finite number, the whole field; nullopt otherwise.
std::optional<double> nombre(std::string_view camp);
std::optional<std::int64_t> enter(std::string_view camp);
// The same as nombre, quicker for the plain whole numbers most counts are; false where nombre gives
// nullopt. (A flag and a double apart: an optional returned and read back at once stalls the store.)
inline bool nombreRapid(std::string_view camp, double& valor)
{
    if (!camp.empty() && camp.size() <= 15) {
        std::uint64_t v = 0;
        std::size_t i = 0;
        for (; i < camp.size(); ++i) {
            const unsigned d = unsigned(static_cast<unsigned char>(camp[i])) - unsigned('0');
            if (d > 9)
                break;
            v = v * 10 + d;
        }
        if (i == camp.size()) {
            valor = double(v);
            return true;
        }
    }
    const std::optional<double> x = nombre(camp);
    valor = x.value_or(0.0);
    return x.has_value();
}
// Calls f(field) for each field between blanks, tabs or line ends of a line, without building a list.
template <class F> void perCamps(std::string_view linia, F&& f)
{
    const char* p = linia.data();
    const char* fi = p + linia.size();
    while (p < fi) {
        while (p < fi && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
        const char* a = p;
        while (p < fi && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            ++p;
        if (p > a)
            f(std::string_view(a, std::size_t(p - a)));
    }
}
// The same fields in order: in 64-byte blocks of only digits and blanks (no number of 16 digits or
// more) each number's value to valor(double), elsewhere each field to camp(string_view), which must
// give valor what nombreRapid reads.
template <class V, class C> void perNombres(std::string_view text, V&& valor, C&& camp)
{
    const char* p = text.data();
    const char* const fi = p + text.size();
    const auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    const bool avx512 = jocTriat() == Joc::Avx512;
    while (p < fi) {
        // Here `p` is never within a field.
        if (fi - p >= 80) {
            const Mascares m = classifica(p);
            std::uint64_t llarg = m.digits & (m.digits >> 1);
            llarg &= llarg >> 2;
            llarg &= llarg >> 4;
            llarg &= llarg >> 8; // bit i: bytes i to i + 15 are all digits
            std::uint64_t inicis = m.digits & ~(m.digits << 1);
            if ((m.digits | m.blancs) == ~std::uint64_t(0) && !llarg) {
                std::uint64_t finals = ~m.digits & (m.digits << 1); // the byte after each number
                unsigned fet = 64;
                if (m.digits >> 63) {
                    // The last number runs on into the next block: left for it.
                    fet = 63u - unsigned(__builtin_clzll(inicis));
                    inicis &= ~(std::uint64_t(1) << fet);
                }
                // No number of 9 digits or more: the block's numbers eight at a time.
                std::uint64_t nou = m.digits & (m.digits >> 1);
                nou &= nou >> 2;
                nou &= nou >> 4;
                nou &= m.digits >> 8;
                if (avx512 && !nou) {
                    std::uint32_t v[32];
                    const unsigned n = nombresBlocAvx512(p, inicis, finals, v);
                    for (unsigned i = 0; i < n; ++i)
                        valor(double(v[i]));
                    p += fet;
                    continue;
                }
                while (inicis) {
                    const unsigned i = unsigned(__builtin_ctzll(inicis));
                    const unsigned j = unsigned(__builtin_ctzll(finals));
                    inicis &= inicis - 1;
                    finals &= finals - 1;
                    valor(double(digits(p + i, j - i)));
                }
                p += fet;
                continue;
            }
        }
        // Field by field up to the end of this block (the last field to its own end).
        const char* const bloc = fi - p >= 64 ? p + 64 : fi;
        while (p < bloc) {
            while (p < fi && blanc(*p))
                ++p;
            if (p >= fi)
                break;
            const char* a = p;
            while (p < fi && !blanc(*p))
                ++p;
            camp(std::string_view(a, std::size_t(p - a)));
        }
    }
}
// "line 12: " and the like.
std::string aLinia(std::size_t numero);
std::string cita(std::string_view s); // quoted, cut to 40 characters

// "yyyy-mm-ddThh:mm:ss"; empty if a part is out of range.
std::string dataIso(int any, int mes, int dia, int hora, int minut, int segon);
std::string dataIsoUnix(std::int64_t segons);
// A month's number from its English three-letter name, 0 if none.
int mesAngles(std::string_view nom);
// An ISO 8601 duration ("PT639.92S", "P1DT2H") in seconds; nullopt if malformed.
std::optional<double> durada(std::string_view text);
void afegeixCompte(Comptes& comptes, double v, const std::string& on);
// Coefficients that are all zero (or not finite) are no calibration.
void netejaCalibrat(std::vector<double>& c);

// The readers; each fills `fitxer` or fails with ErrorFormat.
Fitxer llegeixSpe(const Entrada& e);
Fitxer llegeixIec(const Entrada& e);
Fitxer llegeixCsv(const Entrada& e);
Fitxer llegeixTextPrograma(const Entrada& e);
Fitxer llegeixChn(const Entrada& e);
Fitxer llegeixSpc(const Entrada& e);
Fitxer llegeixCnf(const Entrada& e);
Fitxer llegeixBinariPrograma(const Entrada& e);
Fitxer llegeixN42(const Entrada& e);

} // namespace formats::intern
