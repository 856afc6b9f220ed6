#include "Lectors.h"

#include "Magatzem.h"
#include "Nombres.h"
#include "Textos.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <exception>
#include <string>
#include <system_error>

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

Lectura text(std::string_view cami, int s, Magatzem& m, const Progres& progres)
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
    LectorCamps lector([&f](std::size_t posicio, char* desti, std::size_t mida) { return llegeixBytes(f, posicio, desti, mida); },
                       llargada);
    // Within a long field the gauges move on too, whenever the value grows.
    int darrera = 0;
    lector.posaAvancament([&](std::size_t posicio) {
        const int g = galga(posicio);
        if (g > darrera) {
            darrera = g;
            progres(g);
        }
    });
    const auto bo = [&lector](LectorCamps::Resultat r) { return r == LectorCamps::Resultat::Ok && !lector.errorFont(); };

    for (int k = 0; k < 5; ++k)
        if (!bo(lector.saltaText()))
            return fallaFormat();

    int i = 0;
    do {
        double valor = 0;
        // Each value goes into the slot as soon as it is read, like the fields of a sequential input; a
        // 2051st record does not fit, and is refused before any of it is read.
        if (i >= kPunts || !bo(lector.llegeixNombreOAtura(valor)) || !cap32(valor, m.canals(i, s))
            || !bo(lector.llegeixNombreOAtura(valor)) || !cap32(valor, m.comptes(i, s)) || !bo(lector.saltaText()))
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

Lectura llegeixFitxerText(std::string_view cami, int slot, Magatzem& m, const Progres& progres)
{
    if (const char* missatge = refusa(slot, kMaxText))
        return Lectura{0, missatge};
    try {
        return text(cami, slot, m, progres);
    } catch (const std::exception&) {
        return fallaFormat();
    }
}
