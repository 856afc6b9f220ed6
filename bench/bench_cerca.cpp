// The whole-spectrum analysis of the " Identificar" window's "Espectre" part: the peak search with
// every group fitted, the energies and candidates of the table and the nuclide list, on the real
// spectra of tests/data. The baseline is one pass of the search's own filter (11 channels wide) over
// the same counts: the least any search must do.
#include "AjustCerca.h"
#include "AnalisiEspectre.h"
#include "LiniesGamma.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Espectre {
    const char* fitxer;
    double M, N;
};
const Espectre kEspectres[] = {
    {"hpge_eu152.csv", 1.462124, 16.776},
    {"hpge_background.csv", 1.462124, 16.776},
    {"hpge_kelp_k40.csv", 1.513776, 0.567666},
    {"csi_d3s_ba133_cs137.csv", 1.2578, -25.1},
    {"nai_digibase.csv", 0, 0},
};

std::vector<double> csv(const std::string& nom)
{
    std::ifstream f(std::string(ZENTAVO_REAL_SPECTRA_DIR "/") + nom);
    std::string l;
    std::getline(f, l);
    std::vector<double> y;
    while (std::getline(f, l)) {
        const auto coma = l.find(',');
        if (coma != std::string::npos)
            y.push_back(std::stod(l.substr(coma + 1)));
    }
    // Padded with empty channels to the table's 2050 points, as a slot holds it.
    y.resize(2050, 0.0);
    return y;
}

const BibliotecaGamma& biblioteca()
{
    static const BibliotecaGamma b = [] {
        std::ifstream f(ZENTAVO_LINIES_GAMMA);
        std::stringstream s;
        s << f.rdbuf();
        return BibliotecaGamma::llegeix(s.str());
    }();
    return b;
}

void BM_analisi(benchmark::State& state)
{
    const Espectre& e = kEspectres[state.range(0)];
    const std::vector<double> y = csv(e.fitxer);
    const AjustCerca ajust;
    OpcionsCerca o;
    o.ajust = &ajust;
    std::size_t pics = 0, nuclids = 0, ajustats = 0;
    for (auto _ : state) {
        const AnalisiEspectre a = analitzaEspectre(y, e.M, e.N, 1, o, biblioteca());
        pics = a.pics.size();
        nuclids = a.nuclids.size();
        ajustats = 0;
        for (const PicIdentificat& p : a.pics)
            ajustats += p.pic.ajustat;
        benchmark::DoNotOptimize(pics);
    }
    state.SetLabel(e.fitxer);
    state.counters["pics"] = double(pics);
    state.counters["ajustats"] = double(ajustats);
    state.counters["nuclids"] = double(nuclids);
}

void BM_baseline_filtre(benchmark::State& state)
{
    const std::vector<double> y = csv(kEspectres[0].fitxer);
    std::vector<double> k(11);
    for (int j = -5; j <= 5; ++j)
        k[std::size_t(j + 5)] = std::exp(-j * j / 3.2) - 0.23;
    std::vector<double> z(y.size());
    for (auto _ : state) {
        for (std::size_t i = 5; i + 5 < y.size(); ++i) {
            double s = 0, v = 0;
            for (std::size_t j = 0; j < 11; ++j) {
                s += k[j] * y[i + j - 5];
                v += k[j] * k[j] * y[i + j - 5];
            }
            z[i] = v > 0 ? s / std::sqrt(v) : 0;
        }
        benchmark::DoNotOptimize(z.data());
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_analisi)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_baseline_filtre)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
