// The viewer's full redraw with eight spectra in its real plot, and one mouse-move readout.

#include "Aplicacio.h"
#include "AreaDibuix.h"
#include "Control.h"
#include "Form2.h"
#include "Magatzem.h"
#include "MissatgesFals.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

struct Visor {
    MissatgesFals missatges;
    Aplicacio app{missatges};
    Form2* f2 = nullptr;
    AreaDibuix* plot = nullptr;

    Visor()
    {
        Magatzem& m = app.magatzem();
        posaVistaInicial(m);
        m.escalaVertical = 16000;
        m.calibratM = 0.5;
        m.calibratN = 10;
        f2 = &app.form2();
        f2->show();
        plot = control<AreaDibuix>(*f2, "PictureGeneral");
        m.ampladaGrafic = int16_t(plot->ampladaEscala());
        m.alcadaGrafic = int16_t(plot->alcadaEscala());
        // Eight peaked spectra over a falling background, some counts beyond the full scale.
        for (int s = 0; s < kSlotsVisibles; ++s) {
            for (int j = 0; j < kPunts; ++j) {
                const double pic = 14000.0 * std::exp(-std::pow((j - 250.0 * (s + 1)) / 12.0, 2));
                m.canals(j, s) = j;
                m.comptes(j, s) = int32_t(3000.0 * std::exp(-j / 700.0) + pic + (j * 7 + s * 13) % 50);
            }
            elementDe<Casella3D>(*f2, "fitxer", s)->setChecked(true);
        }
        m.nombreEspectres = kSlotsVisibles;
    }
};

// The windows must go before the QApplication does, so they are not a function-local static.
std::unique_ptr<Visor> g_visor;

Visor& visor()
{
    if (!g_visor)
        g_visor = std::make_unique<Visor>();
    return *g_visor;
}

void redibuix(benchmark::State& state, int16_t modeLinia)
{
    Visor& v = visor();
    v.app.magatzem().modeLinia = modeLinia;
    for (auto _ : state) {
        v.f2->redibuixaVisor();
        // Drawing is finished only when the picture can be read.
        benchmark::DoNotOptimize(v.plot->imatgeRetinguda().constBits());
    }
}

void BM_redibuixaVisor_punts(benchmark::State& state) { redibuix(state, 0); }
void BM_redibuixaVisor_linies(benchmark::State& state) { redibuix(state, 1); }

void BM_lecturaRatoli(benchmark::State& state)
{
    Visor& v = visor();
    double x = 300;
    for (auto _ : state) {
        v.f2->PictureGeneral_MouseMove(x, 2500);
        x = x > 8800 ? 300 : x + 17.5;
    }
    benchmark::DoNotOptimize(control<Etiqueta>(*v.f2, "LabelXmouse")->caption());
}

BENCHMARK(BM_redibuixaVisor_punts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_redibuixaVisor_linies)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_lecturaRatoli)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_visor.reset();
    return 0;
}
