#include "Lectors.h"

#include "Magatzem.h"
#include "Nombres.h"
#include "Textos.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kPosicioN = 266;
constexpr std::size_t kInicComptes = 512;
// The binary reader never reads past the counts of point 2049: the next index fails before its read.
constexpr std::size_t kBytesBinari = kInicComptes + 4 * std::size_t(kPunts);
// The windows show eight spectra; the text reader keeps the store at seven.
constexpr int kMaxBinari = kSlotsVisibles;
constexpr int kMaxText = kSlotsVisibles - 1;

// An open file, closed on the way out whatever happens.
class Descriptor {
public:
    Descriptor() = default;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int fd() const { return m_fd; }
    void posa(int fd) { m_fd = fd; }

private:
    int m_fd = -1;
};

// Opens a spectrum file read-only and takes its length. Only regular files: a folder, a pipe or a
// device is not a spectrum. The open never waits (a pipe with no writer would block it) and the
// check is made on what was opened, so nothing can be swapped in between. A zero length fails too.
bool obreFitxer(std::string_view cami, Descriptor& d, std::size_t& llargada)
{
    // A name holds no NUL byte; one inside would name another file.
    if (cami.empty() || cami.find('\0') != std::string_view::npos)
        return false;
    const std::string nom(cami);
    int fd;
    do
        fd = ::open(nom.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    d.posa(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return false;
    llargada = std::size_t(st.st_size);
    return true;
}

// Up to `mida` bytes from `posicio` on, in positioned reads; how many were read.
std::size_t llegeixBytes(int fd, std::size_t posicio, char* desti, std::size_t mida)
{
    std::size_t llegits = 0;
    while (llegits < mida) {
        const ssize_t n = ::pread(fd, desti + llegits, mida - llegits, off_t(posicio + llegits));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        llegits += std::size_t(n);
    }
    return llegits;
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

// The gauges tell each value once: the window is told a value only when it changes.
class Galgues {
public:
    explicit Galgues(const Progres& progres) : m_progres(progres) {}
    void posa(int valor)
    {
        if (valor != m_ultim) {
            m_ultim = valor;
            m_progres(valor);
        }
    }

private:
    const Progres& m_progres;
    int m_ultim = -1;
};

// A gauge value as the readers work it out: the percentage (A + C k) / L of a count k, rounded to
// the nearest, halves to even, at most 100. In whole numbers, which for lengths below a terabyte
// round as the division in doubles does (the quotient is never within 2^-41 of a half without being
// one), and tell at once the first count whose value passes a given one. A and C are fixed by the
// reader, so the divisions by them are multiplications.
constexpr std::size_t kLlargadaExacta = std::size_t(1) << 40;

template <std::size_t A, std::size_t C> class Quocient {
public:
    explicit Quocient(std::size_t L) : m_L(L) {}
    int valor(std::size_t k) const
    {
        const std::size_t n = A + C * k;
        std::size_t q = n / m_L;
        const std::size_t r = n % m_L;
        if (2 * r > m_L || (2 * r == m_L && (q & 1)))
            ++q;
        return int(std::min<std::size_t>(q, 100));
    }
    // The value of count k when it is known to be at least g: stepped up through the counts where
    // it grows, so without a division by the length.
    int valorDes(std::size_t k, int g) const
    {
        while (g < 100 && k >= primerPer(g))
            ++g;
        return g;
    }
    // The least k whose value is above g (g below 100).
    std::size_t primerPer(int g) const
    {
        // Above g when 2 (A + C k) > (2 g + 1) L, or equal to it with g odd (the half rounds up to even).
        const std::size_t doble = (2 * std::size_t(g) + 1) * m_L;
        if (doble < 2 * A)
            return 0;
        const std::size_t t = doble - 2 * A;
        return (g & 1) ? (t + 2 * C - 1) / (2 * C) : t / (2 * C) + 1;
    }

private:
    std::size_t m_L;
};

// The binary gauge after point k (from 0): the bytes up to that point's end, 516 + 4 k, as a rounded
// percentage of the file's length. Tells the gauges each value shown after points 0 to punts - 1.
void galguesBinari(std::size_t punts, std::size_t llargada, Galgues& galgues)
{
    if (llargada >= kLlargadaExacta) {
        for (std::size_t k = 0; k < punts; ++k)
            galgues.posa(percentatge((516.0 + 4.0 * double(k)) * 100.0 / double(llargada)));
        return;
    }
    const Quocient<51600, 400> q(llargada);
    for (std::size_t k = 0; k < punts;) {
        const int g = q.valor(k);
        galgues.posa(g);
        if (g >= 100)
            break;
        k = std::max(k + 1, q.primerPer(g));
    }
}

Lectura binari(std::string_view cami, int s, Magatzem& m, const Progres& progres)
{
    Descriptor f;
    std::size_t llargada = 0;
    if (!obreFitxer(cami, f, llargada))
        return fallaFormat();
    // Only the bytes up to the counts of point 2049 can be used, however long the file: one read.
    unsigned char dades[kBytesBinari];
    const std::size_t mida = std::min(llargada, kBytesBinari);
    if (llegeixBytes(f.fd(), 0, reinterpret_cast<char*>(dades), mida) != mida)
        return fallaFormat();

    // Bytes beyond the end of the data count as zero.
    const auto byte = [&](std::size_t o) { return o < mida ? uint32_t(dades[o]) : 0u; };
    const int n = int16_t(uint16_t(byte(kPosicioN) | (byte(kPosicioN + 1) << 8)));
    // Points are read until the one past n, or until one that runs into the end of the data (it
    // counts, its missing bytes zero); reaching index 2050 fails.
    const std::size_t perN = n < 0 ? 1 : std::size_t(n) + 1;
    const std::size_t perDades = mida > kInicComptes ? (mida - kInicComptes) / 4 + 1 : 1;
    const std::size_t punts = std::min(perN, perDades);
    const int escrits = int(std::min<std::size_t>(punts, kPunts));

    int32_t* canals = &m.canals(0, s);
    int32_t* comptes = &m.comptes(0, s);
    // The points whose four bytes are all there, then the one that runs into the end.
    const int sencers = int(std::min<std::size_t>(escrits, mida > kInicComptes ? (mida - kInicComptes) / 4 : 0));
    for (int i = 0; i < sencers; ++i) {
        const unsigned char* o = dades + kInicComptes + 4 * std::size_t(i);
        canals[i] = i;
        comptes[i] = int32_t(uint32_t(o[0]) | uint32_t(o[1]) << 8 | uint32_t(o[2]) << 16 | uint32_t(o[3]) << 24);
    }
    for (int i = sencers; i < escrits; ++i) {
        const std::size_t o = kInicComptes + 4 * std::size_t(i);
        canals[i] = i;
        comptes[i] = int32_t(byte(o) | byte(o + 1) << 8 | byte(o + 2) << 16 | byte(o + 3) << 24);
    }
    // The point that runs into the end puts the position past the file; the gauge stops at 100.
    Galgues galgues(progres);
    galguesBinari(std::size_t(escrits), llargada, galgues);
    if (punts > std::size_t(kPunts))
        return fallaFormat();
    m.canalsVisibles = int16_t(escrits);
    m.puntsCarregats[std::size_t(s)] = int16_t(escrits);
    return Lectura{escrits, nullptr};
}

Lectura text(std::string_view cami, int s, Magatzem& m, const Progres& progres, std::size_t finestra)
{
    Descriptor f;
    std::size_t llargada = 0;
    if (!obreFitxer(cami, f, llargada))
        return fallaFormat();
    const double L = double(llargada);
    // Whole 128-byte blocks consumed, as a percentage of the length.
    const Quocient<0, 12800> quocient(llargada);
    const bool exacta = llargada < kLlargadaExacta;
    const auto galga = [&](std::size_t posicio) {
        return exacta ? quocient.valor(posicio / 128) : percentatge(double(posicio / 128) * 12800.0 / L);
    };
    // The same for a position past one whose value was g.
    const auto galgaDes = [&](std::size_t posicio, int g) {
        return exacta ? quocient.valorDes(posicio / 128, g) : galga(posicio);
    };
    // The first byte at which the value after position `posicio` (value g) grows; beyond a terabyte
    // the value is worked out after every record.
    const auto seguentCanvi = [&](int g) -> std::size_t {
        if (!exacta)
            return 0;
        if (g >= 100)
            return std::size_t(-1);
        return quocient.primerPer(g) * 128;
    };
    // The file is read a window at a time, so neither its length nor a field that runs to its end
    // takes more memory than the window.
    const int fd = f.fd();
    LectorCamps lector(
        [fd](std::size_t posicio, char* desti, std::size_t mida) { return llegeixBytes(fd, posicio, desti, mida); },
        llargada, finestra);
    Galgues galgues(progres);
    // Within a long field the gauges move on too, whenever the value grows.
    int darrera = 0;
    lector.posaAvancament([&](std::size_t posicio) {
        const int g = galga(posicio);
        if (g > darrera) {
            darrera = g;
            galgues.posa(g);
        }
    });
    const auto bo = [&lector](LectorCamps::Resultat r) {
        return r == LectorCamps::Resultat::Ok && !lector.errorFont();
    };

    for (int k = 0; k < 5; ++k)
        if (!bo(lector.saltaText()))
            return fallaFormat();

    int32_t* canals = &m.canals(0, s);
    int32_t* comptes = &m.comptes(0, s);
    std::size_t canvi = 0;
    // A record read many at once that reaches the gauges' next change tells them there and then, as
    // one read field by field is told after it.
    struct Avis {
        decltype(galgaDes)& valor;
        decltype(seguentCanvi)& seguent;
        Galgues& galgues;
        int& darrera;
        std::size_t& canvi;
    } avis{galgaDes, seguentCanvi, galgues, darrera, canvi};
    const LectorCamps::Arribada arribada = [](void* context, std::size_t posicio) {
        Avis& a = *static_cast<Avis*>(context);
        a.darrera = a.valor(posicio, a.darrera);
        a.galgues.posa(a.darrera);
        a.canvi = a.seguent(a.darrera);
        return a.canvi;
    };
    int i = 0;
    for (;;) {
        if (i >= kPunts)
            return fallaFormat();
        // Each value goes into the slot as soon as it is read, like the fields of a sequential input; a
        // 2051st record does not fit, and is refused before any of it is read. Most records are read
        // many at once, up to the next change of the gauges; the others field by field, with the same
        // result.
        if (const int fets =
                lector.llegeixRegistresSimples(canals + i, comptes + i, kPunts - i, canvi, arribada, &avis)) {
            i += fets;
        } else {
            double canal = 0, compte = 0;
            if (!bo(lector.llegeixNombreOAtura(canal)) || !cap32(canal, canals[i]) ||
                !bo(lector.llegeixNombreOAtura(compte)) || !cap32(compte, comptes[i]) || !bo(lector.saltaText()))
                return fallaFormat();
            ++i;
        }
        if (lector.posicio() >= canvi) {
            darrera = galga(lector.posicio());
            galgues.posa(darrera);
            canvi = seguentCanvi(darrera);
        }
        if (lector.finalFitxer())
            break;
    }
    if (lector.errorFont())
        return fallaFormat();
    m.canalsVisibles = int16_t(i);
    m.puntsCarregats[std::size_t(s)] = int16_t(i);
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

Lectura llegeixFitxerText(std::string_view cami, int slot, Magatzem& m, const Progres& progres)
{
    return llegeixFitxerText(cami, slot, m, progres, LectorCamps::kFinestra);
}
