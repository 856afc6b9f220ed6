// The engine's share of the viewer's work: a full redraw (axes and eight spectra of 2050 channels,
// as points and as lines) into a surface that only counts, and one region evaluation of 200
// channels. The baselines do the bare arithmetic of the same loops without the engine.
#include "EstatVisor.h"
#include "Identificacio.h"
#include "LiniesGamma.h"
#include "Magatzem.h"
#include "MissatgesFals.h"
#include "Motor.h"
#include "SuperficieGravadora.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {
class VisorBanc : public EstatVisor {
public:
    bool espectreVisible(int) const override { return true; }
    bool marcAmbCaixa() const override { return true; }
    void posaOrdresActives(bool) override {}
    SuperficieGravadora general{9600, 6000, true};
};

// Eight spectra shaped like detector data: a falling continuum, a few peaks, some counts above the
// full scale.
void omple(Magatzem& m)
{
    m.nombreEspectres = kSlotsVisibles;
    for (int s = 0; s < kSlotsVisibles; ++s) {
        m.colors[std::size_t(s)] = kColorsEspectres[std::size_t(s)];
        for (int i = 0; i < kPunts; ++i) {
            const double continu = 900 * std::exp(-i / (300.0 + 40 * s)) + 20;
            const double d1 = (i - 400.0 - 30 * s) / 6, d2 = (i - 1200.0) / 9;
            const double pic = 1500 * std::exp(-d1 * d1 / 2) + 600 * std::exp(-d2 * d2 / 2);
            m.canals(i, s) = i;
            m.comptes(i, s) = int32_t(continu + pic + (i * 7919 + s * 104729) % 13);
        }
    }
    m.canalInicial = 0;
    m.canalFinal = kPunts - 1;
    m.canalsVisibles = kPunts;
    m.escalaVertical = 1000;
    m.ampladaGrafic = 9600;
    m.alcadaGrafic = 6000;
    m.grossorLinia = 1;
}

struct Entorn {
    Entorn() { omple(m); }
    Magatzem m;
    VisorBanc visor;
    MissatgesFals missatges;
    Motor motor{m, visor, missatges};
    SuperficieGravadora superficie{9600, 6000, true};
};

void redibuixa(benchmark::State& state, int16_t mode)
{
    Entorn e;
    e.m.modeLinia = mode;
    for (auto _ : state) {
        e.superficie.buida();
        e.motor.dibuixaEixos(e.superficie);
        e.motor.dibuixaEspectres(e.superficie);
        benchmark::DoNotOptimize(e.superficie.nombrePunts() + e.superficie.nombreLinies());
    }
    state.counters["crides"] = double(e.superficie.nombrePunts() + e.superficie.nombreLinies());
}

void BM_redibuixaPunts(benchmark::State& state) { redibuixa(state, 0); }

void BM_redibuixaLinies(benchmark::State& state) { redibuixa(state, 1); }

// The two transforms of every point of the eight spectra into plain arrays, with no test, no
// rounding and no surface behind them.
void BM_baseline_redibuix(benchmark::State& state)
{
    Entorn e;
    std::vector<double> xs(kPunts), ys(kPunts);
    for (auto _ : state) {
        for (int s = 0; s < kSlotsVisibles; ++s) {
            const int32_t* K = e.m.canals.fila(s);
            const int32_t* C = e.m.comptes.fila(s);
            for (int j = 0; j < kPunts; ++j) {
                xs[std::size_t(j)] = (double(K[j]) - 0) * 9000 / 2050 + 300;
                ys[std::size_t(j)] = 5700 - double(C[j]) * 5400 / 1000;
            }
            benchmark::DoNotOptimize(xs.data());
            benchmark::DoNotOptimize(ys.data());
            benchmark::ClobberMemory();
        }
    }
}

// Gross area, least-squares background (curve drawn into the counting surface), net area,
// centroid and FWHM of the 200 channels 1100 to 1299 of slot 0, around the second peak.
void BM_avaluaRegio(benchmark::State& state)
{
    Entorn e;
    e.m.roiInici = 1100;
    e.m.roiFinal = 1299;
    bool teFwhm = true;
    for (auto _ : state) {
        e.motor.fonsMinimsQuadrats(e.visor.general);
        const ResultatRegio r = e.motor.avaluaRegioEnCurs(MetodeFons::MinimsQuadrats);
        teFwhm = teFwhm && r.teFwhm;
        benchmark::DoNotOptimize(r.fwhm);
    }
    if (!e.missatges.mostrats.empty())
        state.SkipWithError(("the region evaluation showed: " + e.missatges.mostrats.front()).c_str());
    if (!teFwhm)
        state.SkipWithError("the region evaluation found no width");
}

// The same passes over the region and its windows as plain sums.
void BM_baseline_regio(benchmark::State& state)
{
    Entorn e;
    for (auto _ : state) {
        double suma = 0;
        for (int pas = 0; pas < 4; ++pas) {
            for (int j = 1100; j <= 1299; ++j)
                suma += e.m.comptes(j, 0) * (j + pas);
        }
        for (int j = 1025; j <= 1374; ++j)
            suma += e.m.comptes(j, 0) * double(j);
        benchmark::DoNotOptimize(suma);
    }
}
std::string textBiblioteca()
{
    std::ifstream f(ZENTAVO_LINIES_GAMMA, std::ios::binary);
    std::ostringstream t;
    t << f.rdbuf();
    return t.str();
}

// Reading the gamma-line library's text, as the first report does once.
void BM_llegeixBiblioteca(benchmark::State& state)
{
    const std::string text = textBiblioteca();
    std::size_t linies = 0;
    for (auto _ : state) {
        const BibliotecaGamma b = BibliotecaGamma::llegeix(text);
        linies = b.linies().size();
        benchmark::DoNotOptimize(linies);
    }
    if (linies < 200)
        state.SkipWithError("the library did not read");
}

// The report of the region evaluated by BM_avaluaRegio (its baseline in this binary): G, N and sigma N
// with the least-squares variance, centroid, FWHM, energies and the candidates from the whole library.
void BM_informeRegio(benchmark::State& state)
{
    Entorn e;
    e.m.roiInici = 1100;
    e.m.roiFinal = 1299;
    e.motor.fonsMinimsQuadrats(e.visor.general);
    e.motor.guardaRegioAvaluada(e.motor.avaluaRegioEnCurs(MetodeFons::MinimsQuadrats));
    e.m.calibratM = 1.1;
    e.m.calibratN = 0;
    e.m.unitatsEnergia = "keV";
    const BibliotecaGamma b = BibliotecaGamma::llegeix(textBiblioteca());
    std::size_t candidats = 0;
    for (auto _ : state) {
        const InformeRegio inf = calculaInforme(e.m, e.m.regioAvaluada, b);
        candidats = inf.candidats.size();
        benchmark::DoNotOptimize(inf.sigmaNeta);
    }
    if (candidats == 0)
        state.SkipWithError("no candidate near the peak");
}
} // namespace

BENCHMARK(BM_redibuixaPunts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_redibuixaLinies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_baseline_redibuix)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_avaluaRegio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_baseline_regio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_informeRegio)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_llegeixBiblioteca)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
