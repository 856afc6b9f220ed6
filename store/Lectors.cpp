#include "Lectors.h"

#include "Magatzem.h"
#include "Nombres.h"
#include "Textos.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <new>
#include <stdexcept>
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
