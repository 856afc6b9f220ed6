// The picture area's share of a viewer redraw: clear, then the engine's axes and eight spectra of
// 2050 channels drawn into an AreaDibuix of the viewer's plot size (9135 x 6015 twips), as points and
// as lines at widths 1 and 4, solid and dashed, at 1x and 2x pixel ratio. The baseline only clears
// the area and copies its image once, as every configuration also does at its end.
#include "AreaDibuix.h"
#include "EstatVisor.h"
#include "Magatzem.h"
#include "MissatgesFals.h"
#include "Motor.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

class VisorBanc : public EstatVisor {
public:
    explicit VisorBanc(AreaDibuix& area) : m_area(area) {}
    bool espectreVisible(int) const override { return true; }
    bool marcAmbCaixa() const override { return true; }
    void posaOrdresActives(bool) override {}

private:
    AreaDibuix& m_area;
};

// One real spectrum from tests/data into a slot; false when the file is not there.
bool llegeixCsv(const QString& cami, Magatzem& m, int s)
{
    QFile f(cami);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    f.readLine(); // header
    int i = 0;
    while (!f.atEnd() && i < kPunts) {
        const QList<QByteArray> camps = f.readLine().trimmed().split(',');
        if (camps.size() < 2)
            continue;
        m.canals(i, s) = i;
        m.comptes(i, s) = int32_t(std::min(camps.at(1).toLongLong(), 2000000000LL));
        ++i;
    }
    for (; i < kPunts; ++i) {
        m.canals(i, s) = i;
        m.comptes(i, s) = 0;
    }
    return true;
}

// Detector-like data when the real spectra are missing: a falling continuum, peaks, noise.
void sintetic(Magatzem& m, int s)
{
    uint32_t llavor = 12345u + uint32_t(s) * 7919u;
    for (int i = 0; i < kPunts; ++i) {
        llavor = llavor * 1664525u + 1013904223u;
        const double continu = 900 * std::exp(-i / (300.0 + 40 * s)) + 20;
        const double d = (i - 400.0 - 30 * s) / 6;
        const double soroll = double(llavor >> 24) / 255.0 * 2 * std::sqrt(continu);
        m.canals(i, s) = i;
        m.comptes(i, s) = int32_t(continu + 1500 * std::exp(-d * d / 2) + soroll);
    }
}

struct Entorn {
    explicit Entorn(double rao) : visor(area)
    {
        area.resize(609, 401); // 9135 x 6015 twips at 96 dpi
        area.forcaRaoPixels(rao);
        const QDir dir(QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR));
        const QStringList fitxers = dir.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
        m.nombreEspectres = kSlotsVisibles;
        for (int s = 0; s < kSlotsVisibles; ++s) {
            m.colors[std::size_t(s)] = kColorsEspectres[std::size_t(s)];
            if (fitxers.isEmpty() || !llegeixCsv(dir.filePath(fitxers.at(s % fitxers.size())), m, s))
                sintetic(m, s);
        }
        posaFinestraInicial(m);
        m.escalaVertical = 4096;
        m.ampladaGrafic = int16_t(std::lround(area.ampladaEscala()));
        m.alcadaGrafic = int16_t(std::lround(area.alcadaEscala()));
    }
    AreaDibuix area;
    Magatzem m;
    VisorBanc visor;
    MissatgesFals missatges;
    Motor motor{m, visor, missatges};
};

// Args: pixel ratio (1 or 2), line mode (0 points, 1 lines), width, style.
void BM_redibuix(benchmark::State& state)
{
    Entorn e(double(state.range(0)));
    e.m.modeLinia = int16_t(state.range(1));
    e.m.grossorLinia = int16_t(state.range(2));
    e.m.estilLinia = int16_t(state.range(3));
    for (auto _ : state) {
        e.area.neteja();
        e.motor.dibuixaEixos(e.area);
        e.motor.dibuixaEspectres(e.area);
        QImage copia = e.area.imatgeRetinguda().copy();
        benchmark::DoNotOptimize(copia.constBits());
    }
    state.SetLabel(std::string(state.range(1) ? "lines" : "points") + " w" + std::to_string(state.range(2)) +
                   " style " + std::to_string(state.range(3)) + " @" + std::to_string(state.range(0)) + "x");
}

void BM_baseline(benchmark::State& state)
{
    Entorn e(double(state.range(0)));
    for (auto _ : state) {
        e.area.neteja();
        QImage copia = e.area.imatgeRetinguda().copy();
        benchmark::DoNotOptimize(copia.constBits());
    }
    state.SetLabel("clear and copy @" + std::to_string(state.range(0)) + "x");
}

// The axes alone: four lines, 44 ticks and 22 labels.
void BM_eixos(benchmark::State& state)
{
    Entorn e(double(state.range(0)));
    for (auto _ : state) {
        e.area.neteja();
        e.motor.dibuixaEixos(e.area);
        QImage copia = e.area.imatgeRetinguda().copy();
        benchmark::DoNotOptimize(copia.constBits());
    }
    state.SetLabel("clear, axes and copy @" + std::to_string(state.range(0)) + "x");
}

// The spectra alone, 8 x 2050 line calls, without clearing or copying.
void BM_nomesLinies(benchmark::State& state)
{
    Entorn e(double(state.range(0)));
    e.m.modeLinia = 1;
    e.m.grossorLinia = int16_t(state.range(1));
    e.m.estilLinia = int16_t(state.range(2));
    e.area.neteja();
    for (auto _ : state)
        e.motor.dibuixaEspectres(e.area);
    state.SetLabel("8 x 2050 line calls w" + std::to_string(state.range(1)) + " style " +
                   std::to_string(state.range(2)) + " @" + std::to_string(state.range(0)) + "x");
}

} // namespace

BENCHMARK(BM_baseline)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_eixos)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_redibuix)
    ->ArgsProduct({{1, 2}, {0}, {1, 4}, {0}})
    ->ArgsProduct({{1, 2}, {1}, {1, 4}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_nomesLinies)->ArgsProduct({{1, 2}, {1, 4}, {0, 1}})->Unit(benchmark::kMicrosecond);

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
    return 0;
}
