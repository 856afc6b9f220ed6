// The peak fit beside the classic evaluation of the same region: one peak in a 20-channel region and a
// triplet in a 60-channel region, the counts drawn once with a fixed seed.
#include "AjustPics.h"
#include "AvaluacioRegio.h"
#include "Identificacio.h"
#include "Magatzem.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <optional>
#include <random>

namespace {

// A spectrum of 2050 points, 60 counts a channel of background, peaks of sigma 1.6 channels.
struct Espectre {
    Magatzem m;
    std::vector<int32_t> comptes;

    explicit Espectre(const std::vector<std::pair<double, double>>& pics)
    {
        std::mt19937_64 g(42);
        comptes.resize(kPunts);
        for (int i = 0; i < kPunts; ++i) {
            double e = 60;
            for (const auto& [centre, area] : pics)
                e += area * std::exp(-0.5 * std::pow((i - centre) / 1.6, 2)) / (1.6 * std::sqrt(2 * M_PI));
            comptes[std::size_t(i)] = int32_t(std::poisson_distribution<int>(e)(g));
            m.canals(i, 0) = i;
            m.comptes(i, 0) = comptes[std::size_t(i)];
        }
        m.nombreEspectres = 1;
        m.puntsCarregats[0] = kPunts;
    }

    // The region with its least-squares background line, as the viewer leaves it.
    RegioAvaluada regio(int inici, int final) const
    {
        double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        perCanalFinestresFons(inici, final, [&](int j) {
            n += 1;
            sx += j;
            sy += comptes[std::size_t(j)];
            sxx += double(j) * j;
            sxy += double(j) * comptes[std::size_t(j)];
        });
        RegioAvaluada r;
        r.avaluada = true;
        r.roiInici = int16_t(inici);
        r.roiFinal = int16_t(final);
        r.metodeFons = MetodeFons::MinimsQuadrats;
        r.fonsC = (sxy * n - sy * sx) / (sxx * n - sx * sx);
        r.fonsD = (sxx * sy - sxy * sx) / (sxx * n - sx * sx);
        return r;
    }
};

const Espectre& unPic()
{
    static const Espectre e({{1000.3, 3000}});
    return e;
}

const Espectre& triplet()
{
    static const Espectre e({{990, 3000}, {999, 2000}, {1008.5, 4000}});
    return e;
}

void ajusta(benchmark::State& state, const Espectre& e, int inici, int final, std::size_t pics)
{
    std::size_t trobats = 0;
    for (auto _ : state) {
        const ResultatAjust r = ajustaPics(std::span<const int32_t>(e.comptes), inici, final);
        trobats = r.convergit ? r.pics.size() : 0;
        benchmark::DoNotOptimize(r.chi2);
    }
    if (trobats != pics)
        state.SkipWithError("the fit did not find the peaks");
}

// The classic figures of the same region as the report forms them (G, B, N, sigma N, centroid,
// sigma c, FWHM), without the fit.
void classica(benchmark::State& state, const Espectre& e, int inici, int final)
{
    const RegioAvaluada r = e.regio(inici, final);
    const BibliotecaGamma cap;
    for (auto _ : state) {
        const InformeRegio inf = calculaInforme(e.m, r, cap, std::nullopt);
        benchmark::DoNotOptimize(inf.sigmaNeta);
    }
}

void BM_ajustUnPic(benchmark::State& state) { ajusta(state, unPic(), 991, 1010, 1); }
void BM_classicaUnPic(benchmark::State& state) { classica(state, unPic(), 991, 1010); }
void BM_ajustTriplet(benchmark::State& state) { ajusta(state, triplet(), 970, 1029, 3); }
void BM_classicaTriplet(benchmark::State& state) { classica(state, triplet(), 970, 1029); }

} // namespace

BENCHMARK(BM_ajustUnPic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_classicaUnPic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ajustTriplet)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_classicaTriplet)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
