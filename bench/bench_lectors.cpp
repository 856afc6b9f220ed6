// A load through each reader against the cheapest possible way to get the same file into memory
// (open, fstat, one read, close).
// Files: the 2050-point samples of the project. And the refusal of a text file of 4.5 GiB of zeros (a
// sparse file, as "truncate -s" makes it) against reading its bytes once, with the growth of the
// process's peak memory over the run.

#include "Lectors.h"
#include "Magatzem.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kBinari = ZENTAVO_SAMPLES_DIR "/mostra2.bin";
const std::string kText = ZENTAVO_SAMPLES_DIR "/mostra2.cal";

// The floor: open, the length, one read of the bytes into a buffer of that length, close.
void lecturaPlana(benchmark::State& state, const std::string& cami)
{
    for (auto _ : state) {
        const int fd = ::open(cami.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) {
            state.SkipWithError("sample file missing");
            break;
        }
        std::unique_ptr<char[]> dades(new char[std::size_t(st.st_size)]);
        const ssize_t n = ::read(fd, dades.get(), std::size_t(st.st_size));
        ::close(fd);
        if (n != st.st_size)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(dades.get());
        benchmark::ClobberMemory();
    }
}

void carrega(benchmark::State& state, const std::string& cami, bool text)
{
    Magatzem m;
    // What a window does with the gauges when it is cheap: keep the value.
    int galga = 0;
    const Progres progres = [&galga](int valor) { galga = valor; };
    for (auto _ : state) {
        const Lectura l = text ? llegeixFitxerText(cami, 0, m, progres) : llegeixFitxerBinari(cami, 0, m, progres);
        if (!l.correcta() || l.punts != kPunts) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(m.comptes(kPunts - 1, 0));
        benchmark::DoNotOptimize(galga);
        benchmark::ClobberMemory();
    }
}

// Peak resident memory of the process so far, in bytes.
double picMemoria()
{
    std::ifstream f("/proc/self/status");
    for (std::string linia; std::getline(f, linia);)
        if (linia.rfind("VmHWM:", 0) == 0)
            return std::atof(linia.c_str() + 6) * 1024.0;
    return 0;
}

// The sparse file, made once in a folder of its own and removed at exit; empty where it cannot be made.
const std::string& fitxerEnorme()
{
    static const std::string cami = [] {
        std::string plantilla = (std::filesystem::temp_directory_path() / "zentavo-bench-XXXXXX").string();
        if (!mkdtemp(plantilla.data()))
            return std::string();
        static std::filesystem::path carpeta;
        carpeta = plantilla;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(carpeta, ec);
        });
        const std::filesystem::path f = carpeta / "big.cal";
        std::ofstream(f, std::ios::binary).flush();
        std::error_code ec;
        std::filesystem::resize_file(f, std::uintmax_t(9) << 29, ec);
        return ec ? std::string() : f.string();
    }();
    return cami;
}

void BM_baseline_LecturaPlanaEnorme(benchmark::State& state)
{
    const std::string& cami = fitxerEnorme();
    if (cami.empty()) {
        state.SkipWithError("no sparse file");
        return;
    }
    std::vector<char> bloc(256 * 1024);
    for (auto _ : state) {
        std::ifstream f(cami, std::ios::binary);
        std::size_t total = 0;
        while (f.read(bloc.data(), std::streamsize(bloc.size())) || f.gcount() > 0)
            total += std::size_t(f.gcount());
        benchmark::DoNotOptimize(total);
    }
}

void BM_refusaTextEnorme(benchmark::State& state)
{
    const std::string& cami = fitxerEnorme();
    if (cami.empty()) {
        state.SkipWithError("no sparse file");
        return;
    }
    Magatzem m;
    int galga = 0;
    const Progres progres = [&galga](int valor) { galga = valor; };
    const double abans = picMemoria();
    for (auto _ : state) {
        const Lectura l = llegeixFitxerText(cami, 0, m, progres);
        if (l.correcta()) {
            state.SkipWithError("a file of zeros loaded");
            break;
        }
        benchmark::DoNotOptimize(galga);
    }
    state.counters["memoria_MiB"] = (picMemoria() - abans) / (1024.0 * 1024.0);
}

void BM_baseline_LecturaPlanaBinari(benchmark::State& state) { lecturaPlana(state, kBinari); }
void BM_llegeixFitxerBinari(benchmark::State& state) { carrega(state, kBinari, false); }
void BM_baseline_LecturaPlanaText(benchmark::State& state) { lecturaPlana(state, kText); }
void BM_llegeixFitxerText(benchmark::State& state) { carrega(state, kText, true); }

} // namespace

BENCHMARK(BM_baseline_LecturaPlanaBinari);
BENCHMARK(BM_llegeixFitxerBinari);
BENCHMARK(BM_baseline_LecturaPlanaText);
BENCHMARK(BM_llegeixFitxerText);
// A few seconds per read when the file is not yet in the page cache; one read per repetition.
BENCHMARK(BM_baseline_LecturaPlanaEnorme)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_refusaTextEnorme)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
