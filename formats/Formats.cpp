#include "Intern.h"
#include "Rapid.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <memory>
#include <new>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace formats {

using namespace intern;

const char* nomFormat(Format f)
{
    switch (f) {
    case Format::Spe:
        return "ORTEC .Spe";
    case Format::Chn:
        return "ORTEC .Chn";
    case Format::Spc:
        return "ORTEC .Spc";
    case Format::Iec:
        return "IEC 61455";
    case Format::Cnf:
        return "Canberra CNF";
    case Format::N42:
        return "N42";
    case Format::Csv:
        return "CSV";
    case Format::TextPrograma:
        return "Zentavo text (.cal)";
    case Format::BinariPrograma:
        return "Zentavo binary (.bin)";
    case Format::Desconegut:
        break;
    }
    return "unknown";
}

namespace {

std::uint32_t le32(std::string_view d, std::size_t o)
{
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
        v |= std::uint32_t(static_cast<unsigned char>(d[o + k])) << (8 * k);
    return v;
}
std::uint16_t le16(std::string_view d, std::size_t o)
{
    return std::uint16_t(static_cast<unsigned char>(d[o]) | (static_cast<unsigned char>(d[o + 1]) << 8));
}

bool esText(std::string_view d)
{
    // Control bytes other than line ends and tabs counted, and NULs found, 16 bytes at a time.
    std::size_t rars = 0;
    bool nul = false;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Per byte lane a count of up to 255 (each hit adds -1, then negated), summed every 255 blocks.
    const __m128i limit = _mm_set1_epi8(0x1f), zero = _mm_setzero_si128(), lf = _mm_set1_epi8('\n'),
                  cr = _mm_set1_epi8('\r'), tab = _mm_set1_epi8('\t');
    __m128i nuls = zero;
    while (i + 16 <= d.size()) {
        __m128i acc = zero;
        for (int r = 0; r < 255 && i + 16 <= d.size(); ++r, i += 16) {
            const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d.data() + i));
            const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(c, limit), c); // c < 0x20
            const __m128i permes = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(c, lf), _mm_cmpeq_epi8(c, cr)),
                                                _mm_cmpeq_epi8(c, tab));
            acc = _mm_sub_epi8(acc, _mm_andnot_si128(permes, control));
            nuls = _mm_or_si128(nuls, _mm_cmpeq_epi8(c, zero));
        }
        const __m128i s = _mm_sad_epu8(acc, zero);
        rars += std::size_t(_mm_cvtsi128_si32(s)) + std::size_t(_mm_cvtsi128_si32(_mm_srli_si128(s, 8)));
    }
    nul = _mm_movemask_epi8(nuls) != 0;
#endif
    for (; i < d.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(d[i]);
        nul |= c == 0;
        rars += c < 0x20 && c != '\n' && c != '\r' && c != '\t';
    }
    return !nul && rars * 100 <= d.size();
}

// Whether a text line holds nothing but numbers (the data of a CSV or of the program's text).
bool liniaNumerica(std::string_view l)
{
    const auto cs = camps(l, " \t,;");
    if (cs.empty())
        return false;
    for (std::string_view c : cs)
        if (!nombre(c))
            return false;
    return true;
}

} // namespace

Format detecta(std::string_view d, std::uint64_t llargada)
{
    // Binary signatures first: their first bytes are never text.
    if (d.size() >= 32 && static_cast<std::int16_t>(le16(d, 0)) == -1)
        return Format::Chn;
    if (d.size() >= 0xA0 && le32(d, 0x70) == 0x00012000u)
        return Format::Cnf;
    if (d.size() >= 128 && llargada % 128 == 0 && le16(d, 0) == 1 && (le16(d, 2) == 1 || le16(d, 2) == 5) &&
        le16(d, 60) >= 2 && le16(d, 64) > 0)
        return Format::Spc;

    std::string_view t = d;
    if (comencaAmb(t, "\xEF\xBB\xBF"))
        t.remove_prefix(3);
    const std::string_view r = retalla(t);
    if (!r.empty() && r.front() == '<' && esText(t))
        return Format::N42;
    if (!r.empty() && r.front() == '$' && esText(t))
        return Format::Spe;
    if (t.size() >= 4 && t[0] == 'A' && std::isdigit(static_cast<unsigned char>(t[1])) &&
        std::isdigit(static_cast<unsigned char>(t[2])) && std::isdigit(static_cast<unsigned char>(t[3])) && esText(t))
        return Format::Iec;
    if (esText(t) && !r.empty()) {
        // Leading lines that are not numbers: none or one (a heading) for a CSV; the program's text
        // has five.
        std::size_t noNumeriques = 0, linies = 0, i = 0;
        bool dades = false;
        while (i < t.size() && linies < 64) {
            std::size_t j = t.find('\n', i);
            const bool completa = j != std::string_view::npos;
            if (!completa)
                j = t.size();
            const std::string_view l = retalla(t.substr(i, j - i));
            i = j + 1;
            if (l.empty() || (!completa && d.size() < llargada))
                continue;
            ++linies;
            if (liniaNumerica(l)) {
                dades = true;
                break;
            }
            ++noNumeriques;
        }
        if (dades && noNumeriques <= 1)
            return Format::Csv;
        if (dades && noNumeriques >= 2 && noNumeriques <= 5)
            return Format::TextPrograma;
        if (!dades && noNumeriques >= 2 && noNumeriques <= 5 && linies <= 5)
            return Format::TextPrograma;
        return Format::Desconegut;
    }
    // The program's binary: a 512-byte header with the last point's index at byte 266.
    if (d.size() >= 268 && llargada >= 516) {
        const int n = static_cast<std::int16_t>(le16(d, 266));
        if (n >= 0 && n < 2050)
            return Format::BinariPrograma;
    }
    return Format::Desconegut;
}

namespace {

class EntradaFitxer : public Entrada {
public:
    EntradaFitxer(int fd, std::uint64_t llargada) : m_fd(fd) { m_llargada = llargada; }
    std::size_t llegeixFins(std::uint64_t posicio, void* desti, std::size_t mida) const override
    {
        std::size_t fet = 0;
        while (fet < mida) {
            const ssize_t n = ::pread(m_fd, static_cast<char*>(desti) + fet, mida - fet, off_t(posicio + fet));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                falla("byte " + hex(posicio + fet) + ": " + std::strerror(errno));
            if (n == 0)
                break;
            fet += std::size_t(n);
        }
        return fet;
    }

private:
    int m_fd;
};

// The bytes of a file read in one go. Each thread keeps its buffer between readings (up to 1 MiB),
// so a reading after another writes into memory the process has already: a fresh buffer each time,
// with the counts beside it, went past what malloc keeps when both are freed, and every reading asked
// the system for the same pages again.
class BytesFitxer {
public:
    explicit BytesFitxer(std::size_t mida)
    {
        Guardat& g = guardat();
        if (g.enUs || mida > kGuardat) {
            m_propi.reset(new char[mida]); // not zero-filled: every byte is read into it
            m_dades = m_propi.get();
            return;
        }
        if (!g.dades || g.mida < mida) {
            g.dades.reset();
            g.mida = std::max<std::size_t>(mida, 1);
            g.dades.reset(new char[g.mida]);
        }
        g.enUs = true;
        m_guardat = true;
        m_dades = g.dades.get();
    }
    ~BytesFitxer()
    {
        if (m_guardat)
            guardat().enUs = false;
    }
    BytesFitxer(const BytesFitxer&) = delete;
    BytesFitxer& operator=(const BytesFitxer&) = delete;
    char* dades() const { return m_dades; }

private:
    static constexpr std::size_t kGuardat = std::size_t(1) << 20;
    struct Guardat {
        std::unique_ptr<char[]> dades;
        std::size_t mida = 0;
        bool enUs = false; // a reading within a reading (from a progress call) gets a buffer of its own
    };
    static Guardat& guardat()
    {
        thread_local Guardat g;
        return g;
    }
    std::unique_ptr<char[]> m_propi;
    char* m_dades = nullptr;
    bool m_guardat = false;
};

struct Descriptor {
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

Fitxer llegeixFormat(Format f, const Entrada& e)
{
    switch (f) {
    case Format::Spe:
        return llegeixSpe(e);
    case Format::Chn:
        return llegeixChn(e);
    case Format::Spc:
        return llegeixSpc(e);
    case Format::Iec:
        return llegeixIec(e);
    case Format::Cnf:
        return llegeixCnf(e);
    case Format::N42:
        return llegeixN42(e);
    case Format::Csv:
        return llegeixCsv(e);
    case Format::TextPrograma:
        return llegeixTextPrograma(e);
    case Format::BinariPrograma:
        return llegeixBinariPrograma(e);
    case Format::Desconegut:
        break;
    }
    falla("not a spectrum file of a format this program reads");
}

Lectura llegeixEntrada(const Entrada& e, std::optional<Format> com = std::nullopt)
{
    Lectura l;
    Format f = Format::Desconegut;
    try {
        if (e.llargada() == 0)
            falla("the file is empty");
        char inici[4096];
        constexpr std::size_t kInici = sizeof inici;
        // In memory already: the first bytes looked at where they are.
        const std::string_view totes = e.totes();
        std::string_view cap = totes.substr(0, kInici);
        if (totes.empty())
            cap = std::string_view(inici, e.llegeixFins(0, inici, std::min<std::uint64_t>(kInici, e.llargada())));
        f = com ? *com : detecta(cap, e.llargada());
        Fitxer fx = llegeixFormat(f, e);
        fx.format = f;
        if (fx.registres.empty())
            falla("no spectrum in the file");
        for (Registre& r : fx.registres)
            if (r.comptes.empty())
                falla((r.nom.empty() ? std::string() : r.nom + ": ") + "a spectrum of no channels");
        l.fitxer = std::move(fx);
    } catch (const ErrorFormat& x) {
        l.error = f == Format::Desconegut ? std::string(x.what()) : std::string(nomFormat(f)) + ": " + x.what();
    } catch (const std::bad_alloc&) {
        l.error = "not enough memory to read the file";
    } catch (const std::exception& x) {
        l.error = std::string("cannot read the file: ") + x.what();
    }
    return l;
}

} // namespace

Lectura llegeix(const std::string& cami, const Progres& progres)
{
    Lectura l;
    Descriptor d;
    // Without blocking: a FIFO put in the file's place must not hang the open.
    d.fd = ::open(cami.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (d.fd < 0) {
        l.error = "cannot open the file: " + std::string(std::strerror(errno));
        return l;
    }
    struct stat st {};
    if (::fstat(d.fd, &st) != 0) {
        l.error = "cannot read the file's status: " + std::string(std::strerror(errno));
        return l;
    }
    if (S_ISDIR(st.st_mode)) {
        l.error = "a folder, not a file";
        return l;
    }
    if (!S_ISREG(st.st_mode)) {
        l.error = S_ISFIFO(st.st_mode)                           ? "a pipe (FIFO), not a regular file"
                  : (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) ? "a device, not a regular file"
                                                                 : "not a regular file";
        return l;
    }
    // A file of moderate length is read in one go and parsed from memory; a longer one is read a
    // window at a time, so memory stays bounded either way.
    constexpr std::uint64_t kSencer = std::uint64_t(16) << 20;
    if (std::uint64_t(st.st_size) <= kSencer) {
        const std::size_t mida = std::size_t(st.st_size);
        std::optional<BytesFitxer> dades;
        try {
            dades.emplace(mida);
            EntradaFitxer f(d.fd, std::uint64_t(st.st_size));
            f.posaProgres(&progres);
            f.llegeix(0, dades->dades(), mida);
        } catch (const ErrorFormat& x) {
            l.error = x.what();
            return l;
        } catch (const std::bad_alloc&) {
            l.error = "not enough memory to read the file";
            return l;
        }
        EntradaMemoria e(dades->dades(), mida);
        return llegeixEntrada(e);
    }
    EntradaFitxer e(d.fd, std::uint64_t(st.st_size));
    e.posaProgres(&progres);
    return llegeixEntrada(e);
}

Format detectaFitxer(const std::string& cami)
{
    Descriptor d;
    d.fd = ::open(cami.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    if (d.fd < 0 || ::fstat(d.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size == 0)
        return Format::Desconegut;
    try {
        EntradaFitxer e(d.fd, std::uint64_t(st.st_size));
        char inici[4096];
        const std::size_t n = e.llegeixFins(0, inici, std::min<std::uint64_t>(sizeof inici, e.llargada()));
        return detecta(std::string_view(inici, n), e.llargada());
    } catch (const std::exception&) {
        return Format::Desconegut;
    }
}

Lectura llegeixDades(std::string_view dades)
{
    EntradaMemoria e(dades);
    return llegeixEntrada(e);
}

Lectura llegeixDadesCom(Format format, std::string_view dades)
{
    EntradaMemoria e(dades);
    return llegeixEntrada(e, format);
}

} // namespace formats
