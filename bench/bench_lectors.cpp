// A load through each reader against the cheapest possible way to get the same file into memory.
// Files: the 2050-point samples of the project.

#include "Lectors.h"
#include "Magatzem.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kBinari = ZENTAVO_SAMPLES_DIR "/mostra2.bin";
const std::string kText = ZENTAVO_SAMPLES_DIR "/mostra2.cal";

void lecturaPlana(benchmark::State& state, const std::string& cami)
{
    for (auto _ : state) {
        std::ifstream f(cami, std::ios::binary);
        std::string dades((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        if (dades.empty())
            state.SkipWithError("sample file missing");
        benchmark::DoNotOptimize(dades.data());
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

void BM_baseline_LecturaPlanaBinari(benchmark::State& state) { lecturaPlana(state, kBinari); }
void BM_llegeixFitxerBinari(benchmark::State& state) { carrega(state, kBinari, false); }
void BM_baseline_LecturaPlanaText(benchmark::State& state) { lecturaPlana(state, kText); }
void BM_llegeixFitxerText(benchmark::State& state) { carrega(state, kText, true); }

} // namespace

BENCHMARK(BM_baseline_LecturaPlanaBinari);
BENCHMARK(BM_llegeixFitxerBinari);
BENCHMARK(BM_baseline_LecturaPlanaText);
BENCHMARK(BM_llegeixFitxerText);

BENCHMARK_MAIN();
