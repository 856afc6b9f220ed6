// Reading each real file of tests/data/originals through the format readers, beside the cheapest way
// to get the same bytes into memory (open, fstat, one read, close), in the same process.

#include "Formats.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kCarpeta = ZENTAVO_REAL_SPECTRA_DIR "/originals/";

// (short name for the table, file)
const std::vector<std::pair<std::string, std::string>> kFitxers = {
    {"Spe-HPGe-8192ch", "E-calibration-Eu152.Spe"},
    {"Spe-HPGe-8192ch-CRLF", "Mendocino_07-10-13_Acq-10-10-13.Spe"},
    {"Spe-NaI-1024ch", "digibase_5min_30_1.spe"},
    {"IEC61455-2048ch", "hpge_dummy_test_01.iec"},
    {"N42-2006-8x16384ch", "ba133_source_640s_20100317.n42"},
    {"N42-2011-16384ch", "Mn56_DetX_Shielded.n42"},
    {"CNF-4096ch", "01122014152731-GT01122014182338-GA37.4963000N-GO122.4633000W.cnf"},
    {"Spc-8192ch", "Alcatraz14.Spc"},
};

void lecturaPlana(benchmark::State& state, const std::string& cami)
{
    for (auto _ : state) {
        const int fd = ::open(cami.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) {
            state.SkipWithError("file missing");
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

void llegeix(benchmark::State& state, const std::string& cami)
{
    for (auto _ : state) {
        const formats::Lectura l = formats::llegeix(cami);
        if (!l.correcta()) {
            state.SkipWithError(l.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(l.fitxer->registres.front().comptes.data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (const auto& [nom, fitxer] : kFitxers) {
        const std::string cami = kCarpeta + fitxer;
        benchmark::RegisterBenchmark(("BM_baseline_LecturaPlanaFormat/" + nom).c_str(),
                                     [cami](benchmark::State& s) { lecturaPlana(s, cami); });
        benchmark::RegisterBenchmark(("BM_llegeixFormat/" + nom).c_str(),
                                     [cami](benchmark::State& s) { llegeix(s, cami); });
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
