// The marble behind a window at a scale that is not whole: made straight at its size in one byte a
// pixel, on the calling thread alone, beside the way it was made before, Qt's whole-pixel enlargement
// smoothed down on Qt's own threads and converted to one byte a pixel. The same pixels (tst_imatges).
#include "Imatges.h"

#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>

namespace {

const QImage& marbre()
{
    static const QImage m(QStringLiteral(":/pintures/marbre16.png"));
    return m;
}

void BM_marbreDirecte(benchmark::State& state)
{
    const double escala = double(state.range(0)) / 100;
    for (auto _ : state) {
        QImage im = grisosAEscalaDePantalla(marbre(), escala);
        if (im.isNull())
            return state.SkipWithError("not made");
        benchmark::DoNotOptimize(im.constBits());
    }
}

void BM_baseline_marbreAmpliat(benchmark::State& state)
{
    const double escala = double(state.range(0)) / 100;
    for (auto _ : state) {
        QImage im = aEscalaDePantalla(marbre(), escala).convertToFormat(QImage::Format_Grayscale8);
        benchmark::DoNotOptimize(im.constBits());
    }
}

} // namespace

BENCHMARK(BM_marbreDirecte)->Arg(125)->Arg(175)->Arg(250)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_baseline_marbreAmpliat)->Arg(125)->Arg(175)->Arg(250)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
