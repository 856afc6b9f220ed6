// render_png OUT.png FILE...: loads each spectrum file through the program's readers (".bin" as binary,
// anything else as text), draws the viewer's plot of all of them (axes, every spectrum in line mode,
// whole range) through the picture area's own drawing surface at the viewer's plot size, and saves the
// retained image. The surface needs Qt's GUI module alone, so the widgets are never loaded.
// Prints "width height fullScale firstChannel span" so a comparison can draw the same plot.
#include "EstatVisor.h"
#include "FontsSistema.h"
#include "LlencImatge.h"
#include "Lectors.h"
#include "Magatzem.h"
#include "Missatges.h"
#include "Motor.h"
#include "Nombres.h"

#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

class MissatgesConsola : public Missatges {
public:
    void missatge(std::string_view text) override { std::fprintf(stderr, "%.*s\n", int(text.size()), text.data()); }
    bool pregunta(std::string_view) override { return false; }
    void acabaPrograma() override {}
};

// The viewer as the engine sees it: every loaded spectrum ticked, no closed frame.
class VisorPropi : public EstatVisor {
public:
    VisorPropi(LlencImatge& area, const Magatzem& m) : m_area(area), m_magatzem(m) {}
    bool espectreVisible(int s) const override { return s >= 0 && s < m_magatzem.nombreEspectres; }
    bool marcAmbCaixa() const override { return false; }
    void posaOrdresActives(bool) override {}

private:
    LlencImatge& m_area;
    const Magatzem& m_magatzem;
};

// The viewer's fixed full scales.
constexpr std::array<int32_t, 14> kEscales = {100,   256,   512,   1000,   2000,   4000,   8000,
                                              16000, 32000, 64000, 128000, 256000, 512000, 1000000};

// The plot in a palette image of its own colours, in the order first seen, each pixel looked up in a
// small hash of them (the last one first: runs of one colour are the rule); Qt's own conversion does
// the same through a hash of every pixel, several times slower. Null for a picture of more than 256
// colours, which a palette cannot hold without changing it.
QImage ambPaleta(const QImage& origen)
{
    const QImage rgb = origen.convertToFormat(QImage::Format_RGB32);
    QImage desti(rgb.size(), QImage::Format_Indexed8);
    QList<QRgb> colors;
    // Open addressing in four times as many slots as a palette can hold: probes stay short.
    constexpr uint32_t kSlots = 1024;
    std::array<QRgb, kSlots> claus{};
    std::array<int16_t, kSlots> index;
    index.fill(-1);
    QRgb darrer = 0;
    int indexDarrer = -1;
    const int ample = rgb.width(), alt = rgb.height();
    for (int y = 0; y < alt; ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = desti.scanLine(y);
        for (int x = 0; x < ample; ++x) {
            const QRgb c = in[x] | 0xFF000000u;
            if (c != darrer || indexDarrer < 0) {
                uint32_t h = (c * 2654435761u) >> 22; // Knuth's multiplicative hash, 10 bits
                while (index[h] >= 0 && claus[h] != c)
                    h = (h + 1) & (kSlots - 1);
                if (index[h] < 0) {
                    if (colors.size() == 256)
                        return {};
                    claus[h] = c;
                    index[h] = int16_t(colors.size());
                    colors.append(c);
                }
                indexDarrer = index[h];
                darrer = c;
            }
            out[x] = uchar(indexDarrer);
        }
    }
    desti.setColorTable(colors);
    desti.setDotsPerMeterX(origen.dotsPerMeterX());
    desti.setDotsPerMeterY(origen.dotsPerMeterY());
    return desti;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: render_png OUT.png FILE...\n");
        return 2;
    }
    // fontconfig reads its configuration meanwhile, as in the program, while the files are read.
    fontsSistema::Preparacio fonts;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No event loop runs here: Qt's own dispatcher spares setting up GLib's main context.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QGuiApplication app(argc, argv);

    Magatzem m;
    MissatgesConsola missatges;
    const Progres senseGalgues = [](int) {};
    for (int k = 2; k < argc && m.nombreEspectres < kSlotsVisibles; ++k) {
        const std::string cami = argv[k];
        const bool binari = cami.size() >= 4 && cami.compare(cami.size() - 4, 4, ".bin") == 0;
        const int s = m.nombreEspectres;
        const Lectura l =
            binari ? llegeixFitxerBinari(cami, s, m, senseGalgues) : llegeixFitxerText(cami, s, m, senseGalgues);
        if (!l.correcta()) {
            missatges.missatge(l.missatge);
            std::fprintf(stderr, "render_png: cannot read %s\n", argv[k]);
            return 1;
        }
        ++m.nombreEspectres;
    }

    // The viewer's whole range, line mode, thin solid lines, its colours.
    m.canalInicial = 0;
    m.canalFinal = 2048;
    m.canalsVisibles = 2048;
    m.modeLinia = 1;
    m.grossorLinia = 1;
    m.estilLinia = 0;
    std::copy(kColorsEspectres.begin(), kColorsEspectres.end(), m.colors.begin());
    int32_t maxim = 0;
    for (int s = 0; s < m.nombreEspectres; ++s)
        for (int i = m.canalInicial; i <= m.canalFinal; ++i)
            maxim = std::max(maxim, m.comptes(i, s));
    m.escalaVertical = kEscales.back();
    for (int32_t e : kEscales)
        if (e >= maxim) {
            m.escalaVertical = e;
            break;
        }

    LlencImatge area;
    area.posaMida(EscalaTwips::pantalla().toPixel(RectTwips{0, 0, 9135, 6015}).size()); // the viewer's PictureGeneral
    area.posaColorFons(QColor(255, 255, 255));                                          // clears the picture too
    VisorPropi visor(area, m);
    Motor motor(m, visor, missatges);
    m.ampladaGrafic = arrodoneix16(area.ampladaEscala());
    m.alcadaGrafic = arrodoneix16(area.alcadaEscala());
    // The labels are the first text: from here on Qt asks fontconfig.
    fonts.espera();
    motor.dibuixaEixos(area);
    motor.dibuixaEspectres(area);

    // A plot of a few flat colours fits a palette exactly, and a palette image compresses several times
    // faster than 32-bit pixels; one of more colours (text smoothed in colour, say) is saved as it is.
    const QImage& imatge = area.imatgeRetinguda();
    const QImage paleta = ambPaleta(imatge);
    const QImage& desada = paleta.isNull() ? imatge : paleta;
    // zlib's fastest level: on a few flat colours it packs nearly as tight as the default, in far less time.
    // No plugin directories from here on: saving would otherwise scan imageformats/ and load the GIF,
    // ICO and JPEG plugins before it falls back to Qt's own PNG writer, which it uses either way.
    QCoreApplication::setLibraryPaths({});
    if (!desada.save(QString::fromLocal8Bit(argv[1]), "PNG", 80)) {
        std::fprintf(stderr, "render_png: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%d %d %d %d %d\n", imatge.width(), imatge.height(), int(m.escalaVertical), int(m.canalInicial),
                int(m.canalsVisibles));
    // The image is written and closed. Tearing down Qt, the fonts and forty-odd libraries would give
    // back nothing the system does not take back at exit, so the process ends here.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(0);
}
