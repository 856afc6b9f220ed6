#pragma once

// Readers of the spectrum files instruments and other programs write. Standard library and pugixml
// only: no Qt, no windows. Every reader takes its format from the content, never from the name, and
// answers any file it cannot read with a message that names what is wrong and where.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace formats {

// The most channels of one record, and the most records of one file, any reader keeps.
inline constexpr std::size_t kMaxCanals = std::size_t(1) << 20;
inline constexpr std::size_t kMaxRegistres = 4096;
// The most channels of all the records of one file together (64 MiB of counts).
inline constexpr std::size_t kMaxCanalsTotal = std::size_t(1) << 23;
// A file read whole (XML) may be at most this long.
inline constexpr std::size_t kMaxXml = std::size_t(256) << 20;

enum class Format { Desconegut, Spe, Chn, Spc, Iec, Cnf, N42, Csv, TextPrograma, BinariPrograma };

// "ORTEC .Spe", "Canberra CNF" ...
const char* nomFormat(Format format);

// std::allocator, except that an element made without a value is left as it comes: resize(n) then
// costs no pass over the memory, for a reader that writes every channel right after. A count that
// must start at zero says so (resize(n, 0.0)). In the sanitizer and fuzzer builds such an element
// is a NaN instead, so a channel a reader leaves unwritten shows up in their checks.
template <class T> struct SenseZeros {
    using value_type = T;
    SenseZeros() noexcept = default;
    template <class U> SenseZeros(const SenseZeros<U>&) noexcept {}
    T* allocate(std::size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, std::size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <class U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>)
    {
#ifdef ZENTAVO_MARCA_NO_ESCRITS
        if constexpr (std::is_floating_point_v<U>) {
            ::new (static_cast<void*>(p)) U(std::numeric_limits<U>::quiet_NaN());
            return;
        }
#endif
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... A> void construct(U* p, A&&... a)
    {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
    template <class U> bool operator==(const SenseZeros<U>&) const noexcept { return true; }
};

// A record's counts, one per channel.
using Comptes = std::vector<double, SenseZeros<double>>;

// One spectrum of a file, with what the file says of it. Channels are the file's own, from 0.
struct Registre {
    std::string nom; // how the list of a file of several records names it
    Comptes comptes;
    std::optional<double> tempsViu;      // s
    std::optional<double> tempsReal;     // s
    std::string dataInici;               // "yyyy-mm-ddThh:mm:ss", empty if unknown
    std::vector<double> calibratEnergia; // E(x) = sum c[i] x^i; empty if none (or all zero)
    std::string unitatsEnergia;
    std::vector<std::pair<double, double>> desviacions; // (energy, offset added at that energy)
    std::vector<double> calibratFwhm;
    bool fwhmEnEnergia = false; // the FWHM polynomial's variable is the energy, not the channel
    std::string detector;
    std::string instrument;
    std::string titol;

    // The energy at file channel x under the file's own calibration (deviation pairs included);
    // nullopt without one.
    std::optional<double> energia(double x) const;
    double total() const;
};

struct Fitxer {
    Format format = Format::Desconegut;
    std::vector<Registre> registres; // at least one
};

// A file read, or the one message saying why not.
struct Lectura {
    std::optional<Fitxer> fitxer;
    std::string error;
    bool correcta() const { return fitxer.has_value(); }
};

// Percent of the file read so far, 0 to 100.
using Progres = std::function<void(int)>;

// The format of a file from its first bytes (as many as there are, up to a few kilobytes) and its
// whole length.
Format detecta(std::string_view inici, std::uint64_t llargada);

// Opens `cami` without blocking, checks on the open descriptor that it is a regular file, finds the
// format and reads it. Reads at most the length the file had when opened.
Lectura llegeix(const std::string& cami, const Progres& progres = {});
// Only the format of the file at `cami` (opened as llegeix opens it); Desconegut if it cannot be read.
Format detectaFitxer(const std::string& cami);
// The same for bytes already in memory.
Lectura llegeixDades(std::string_view dades);
// Bytes in memory read as the given format, whatever their content looks like.
Lectura llegeixDadesCom(Format format, std::string_view dades);

// The smallest of 1, 2, 4, 8 ... that brings `canals` down to `maxim` points or fewer.
int factorAgrupament(std::size_t canals, std::size_t maxim);
// Each `k` neighbouring channels summed into one (the last group may be shorter).
std::vector<double> agrupa(std::span<const double> comptes, int k);
// Every record's counts summed channel by channel (the longest record's length), times summed; the
// first record's calibration and descriptions.
Registre suma(const std::vector<Registre>& registres);

// The file's calibration as the line E = M * p + N over the points p of a spectrum grouped by `k`
// into `punts` points: exact for a line (M = k*a1, N = a0 + a1*(k-1)/2), the least-squares line
// of the energies of the point centres for a curve, with its largest deviation from the curve.
struct CalibratLinial {
    double M = 0;
    double N = 0;
    double desviacioMaxima = 0; // keV; 0 for a line
    bool corbat = false;
};
std::optional<CalibratLinial> calibratLinial(const Registre& registre, int k, std::size_t punts);

} // namespace formats
