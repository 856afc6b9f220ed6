#include "Motor.h"

#include "EstatVisor.h"
#include "GeometriaGrafic.h"
#include "Magatzem.h"
#include "Nombres.h"
#include "Superficie.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// arrodoneix for the point coordinates, without a library call per point: below 2^52 adding and
// taking away 2^52 leaves the nearest whole number, halves to even, in the default rounding mode;
// anything else (large, inf, NaN) goes to arrodoneix itself.
double arrodoneixCoordenada(double v)
{
    constexpr double k2a52 = 4503599627370496.0;
    const double a = std::fabs(v);
    if (!(a < k2a52))
        return arrodoneix(v);
    const double suma = a + k2a52;
    return std::copysign(suma - k2a52, v);
}

bool finits(double x, double y) { return std::isfinite(x) && std::isfinite(y); }
} // namespace

Motor::Motor(Magatzem& magatzem, EstatVisor& visor, Missatges& missatges)
    : m_magatzem(magatzem), m_visor(visor), m_missatges(missatges)
{
}

int Motor::primerIndex(int primer) { return std::max(primer, 0); }

int Motor::darrerIndex(int darrer) { return std::min(darrer, kPunts - 1); }

void Motor::dibuixaEixos(Superficie& picture)
{
    const Magatzem& m = m_magatzem;
    const GeometriaGrafic g = GeometriaGrafic::delMagatzem(m);
    const double H = g.alcada();
    const double W = g.amplada();
    const bool tancat = m_visor.marcAmbCaixa();

    picture.posaGrossor(2);
    picture.posaEstil(0);

    picture.linia(g.esquerra(), g.baix(), g.dreta(), g.baix());
    const float pasEtiqueta = float(m.canalsVisibles) / 10.0f;
    for (int i = 0; i <= 10; ++i) {
        const double xi = g.xDivisio(i);
        picture.linia(xi, H - 330, xi, H - 270);
        const std::string t = textEtiqueta(float(m.canalInicial) + float(i) * pasEtiqueta);
        picture.text(xi - picture.ampladaText(t) / 2, H - 270, t);
    }
    if (tancat) {
        picture.linia(g.esquerra(), g.dalt(), g.dreta(), g.dalt());
        for (int i = 0; i <= 10; ++i) {
            const double xi = g.xDivisio(i);
            picture.linia(xi, 270, xi, 330);
        }
    }

    picture.linia(g.esquerra(), g.baix(), g.esquerra(), g.dalt());
    for (int i = 0; i <= 10; ++i) {
        const double yi = g.yDivisio(i);
        picture.linia(270, yi, 330, yi);
        const std::string t = textEtiqueta(float(i) / 10.0f);
        picture.text(0, yi - picture.alcadaText(t) / 2, t);
    }
    if (tancat) {
        picture.linia(g.dreta(), g.baix(), g.dreta(), g.dalt());
        for (int i = 0; i <= 10; ++i) {
            const double yi = g.yDivisio(i);
            picture.linia(W - 330, yi, W - 270, yi);
        }
    }
}

void Motor::dibuixaEspectres(Superficie& picture)
{
    Magatzem& m = m_magatzem;
    picture.posaGrossor(m.grossorLinia);
    picture.posaEstil(m.estilLinia);
    const GeometriaGrafic g = GeometriaGrafic::delMagatzem(m);
    if (!g.xValida() || !g.yValida())
        return;

    const int primer = primerIndex(m.canalInicial);
    const int darrer = darrerIndex(m.canalFinal);
    const int nombre = std::clamp<int>(m.nombreEspectres, 0, kSlotsVisibles);

    // n / F < 1 and n / F < H, the tests of the two modes, compared as whole numbers: for whole n and
    // a positive whole F the quotient rounded to a double is below the whole bound exactly when n is
    // below bound x F, and the comparison costs no division.
    const int64_t limitPunts = m.escalaVertical;
    const int64_t limitLinies = int64_t(m.escalaVertical) * m.alcadaGrafic;

    // The spectra multiply before they divide (GeometriaGrafic::xEspectre, yEspectre).
    auto xCanal = [&g](int32_t c) { return g.xEspectre(double(c)); };
    auto yComptes = [&g](int32_t n) { return g.yEspectre(double(n)); };

    // The transforms of a whole slot are computed first, in loops without calls that the compiler can
    // vectorise; the drawing loop then only tests, rounds and draws. Slots usually share their channel
    // numbers, so the x of the last slot transformed is kept while the numbers are the same.
    std::array<double, kPunts> xs;
    std::array<double, kPunts> ys;
    const int32_t* canalsDeXs = nullptr;
    auto transforma = [&](const int32_t* K, const int32_t* C) {
        if (canalsDeXs == nullptr || !std::equal(K + primer, K + darrer + 1, canalsDeXs + primer)) {
            for (int j = primer; j <= darrer; ++j)
                xs[std::size_t(j)] = xCanal(K[j]);
            canalsDeXs = K;
        }
        for (int j = primer; j <= darrer; ++j)
            ys[std::size_t(j)] = yComptes(C[j]);
    };

    // espectreDibuixat is the 1-based number of the spectrum being drawn.
    for (m.espectreDibuixat = 1; m.espectreDibuixat <= nombre; ++m.espectreDibuixat) {
        const int s = m.espectreDibuixat - 1;
        const bool marcat = m_visor.espectreVisible(s);
        const int32_t color = m.colors[std::size_t(s)];
        const int32_t* K = m.canals.fila(s);
        const int32_t* C = m.comptes.fila(s);
        if (primer > darrer)
            continue;
        if (m.modeLinia == 0) {
            if (!marcat)
                continue;
            transforma(K, C);
            for (int j = primer; j <= darrer; ++j) {
                if (C[j] < limitPunts) {
                    const double x = arrodoneixCoordenada(xs[std::size_t(j)]);
                    const double y = arrodoneixCoordenada(ys[std::size_t(j)]);
                    if (finits(x, y))
                        picture.punt(x, y, color);
                }
            }
        } else {
            m_liniaX[std::size_t(primer)] = xCanal(K[primer]);
            m_liniaY[std::size_t(primer)] = yComptes(C[primer]);
            if (!marcat)
                continue;
            transforma(K, C);
            for (int j = primer + 1; j <= darrer; ++j) {
                if (C[j] < limitLinies) {
                    const std::size_t k = std::size_t(j);
                    m_liniaX[k] = xs[k];
                    m_liniaY[k] = ys[k];
                    if (finits(m_liniaX[k - 1], m_liniaY[k - 1]) && finits(m_liniaX[k], m_liniaY[k]))
                        picture.linia(m_liniaX[k - 1], m_liniaY[k - 1], m_liniaX[k], m_liniaY[k], color);
                }
            }
        }
    }
}

void Motor::dibuixaDarrerEspectre(Superficie& picture)
{
    const Magatzem& m = m_magatzem;
    picture.posaGrossor(m.grossorLinia);
    picture.posaEstil(m.estilLinia);
    const int s = m.nombreEspectres - 1;
    const GeometriaGrafic g = GeometriaGrafic::delMagatzem(m);
    if (s < 0 || s >= kSlots || !g.xValida() || !g.yValida())
        return;

    const int32_t color = m.colors[std::size_t(s)];

    // The preview's x counts from channel 0, not from c0, as the main window's pointer readout over
    // the preview does (GeometriaGrafic::xDesDeZero).
    // Every second channel from c0; a start below the table keeps its parity.
    int j = m.canalInicial;
    if (j < 0)
        j += (1 - j) / 2 * 2;
    for (; j <= darrerIndex(m.canalFinal); j += 2) {
        const int32_t n = m.comptes(j, s);
        if (double(n) / g.escala() < 1) {
            const double x = arrodoneix(g.xDesDeZero(double(m.canals(j, s))));
            const double y = arrodoneix(g.yEspectre(double(n)));
            if (finits(x, y))
                picture.punt(x, y, color);
        }
    }
}

void Motor::dibuixaCorbaFons(Superficie& picture, int canalDesDe, int canalFinsA)
{
    const GeometriaGrafic g = GeometriaGrafic::delMagatzem(m_magatzem);
    if (canalFinsA < canalDesDe || !g.xValida() || !g.yValida())
        return;

    // Channels whose point would lie far outside the picture are clipped away anyway; leaving them out
    // keeps a wild channel range from running a loop of billions of invisible points.
    const double visibleDesDe = std::floor(g.canalDeCorba(-g.amplada()));
    const double visibleFinsA = std::ceil(g.canalDeCorba(2 * g.amplada()));
    const double desDe = std::max<double>(canalDesDe, visibleDesDe);
    const double finsA = std::min<double>(canalFinsA, visibleFinsA);
    if (finsA < desDe)
        return;

    for (double j = desDe; j <= finsA; j += 1) {
        const double v = fons(j);
        const double x = g.x(j);
        const double y = g.y(v);
        if (finits(x, y))
            picture.punt(x, y, kGrisClar);
    }
}
