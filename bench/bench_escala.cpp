// The cost of choosing the scale factor at start, on the X display in DISPLAY (only the choice itself without one):
// the screen read straight from the X server before the application object, beside the bare
// connection every X client pays anyway and beside the other way, a short-lived QGuiApplication.
#include "Escala.h"
#include "Pantalla.h"

#include <benchmark/benchmark.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

const char* display() { return std::getenv("DISPLAY"); }

void BM_ConnexioX11(benchmark::State& state)
{
    for (auto _ : state) {
        xcb_connection_t* c = xcb_connect(display(), nullptr);
        benchmark::DoNotOptimize(xcb_get_setup(c));
        xcb_disconnect(c);
    }
}

void BM_PantallaX11(benchmark::State& state)
{
    for (auto _ : state) {
        const auto d = pantalla::disponibleX11(display());
        if (!d)
            return state.SkipWithError("the X server gave no screen");
        benchmark::DoNotOptimize(escala::perPantalla(*d));
    }
}

void BM_PantallaQt(benchmark::State& state)
{
    char nom[] = "bench_escala";
    char plataforma[] = "-platform";
    char xcb[] = "xcb";
    char* argv[] = {nom, plataforma, xcb, nullptr};
    for (auto _ : state) {
        const auto d = pantalla::disponibleQt(3, argv);
        benchmark::DoNotOptimize(d);
    }
}

void BM_Tria(benchmark::State& state)
{
    QSizeF d(1920, 1080);
    for (auto _ : state) {
        benchmark::DoNotOptimize(d);
        benchmark::DoNotOptimize(escala::perPantalla(d));
    }
}

} // namespace

BENCHMARK(BM_Tria);
int main(int argc, char** argv)
{
    // A desktop has other clients on its server; without one, Xvfb would reset itself each time the
    // measured connection leaves, and the next connection would wait for that.
    xcb_connection_t* altre = display() ? xcb_connect(display(), nullptr) : nullptr;
    if (altre && xcb_connection_has_error(altre)) {
        xcb_disconnect(altre);
        altre = nullptr;
    }
    if (altre)
        std::free(xcb_get_input_focus_reply(altre, xcb_get_input_focus(altre), nullptr));
    // Without a display only the choice itself is measured.
    if (altre) {
        benchmark::RegisterBenchmark("BM_ConnexioX11", BM_ConnexioX11)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_PantallaX11", BM_PantallaX11)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_PantallaQt", BM_PantallaQt)->Unit(benchmark::kMillisecond)->Iterations(20);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (altre)
        xcb_disconnect(altre);
    return 0;
}
