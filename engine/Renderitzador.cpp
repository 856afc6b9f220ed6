#include "Motor.h"

#include "EstatVisor.h"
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

bool finits(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y);
}
} // namespace

Motor::Motor(Magatzem& magatzem, EstatVisor& visor, Missatges& missatges)
    : m_magatzem(magatzem), m_visor(visor), m_missatges(missatges)
{
}

bool Motor::escalaXValida() const
{
    return m_magatzem.ampladaGrafic > 2 * kMargeGrafic && m_magatzem.canalsVisibles > 0;
}

bool Motor::escalaYValida() const
{
    return m_magatzem.alcadaGrafic > 2 * kMargeGrafic && m_magatzem.escalaVertical > 0;
}

Motor::Transformacio Motor::transformacio() const
{
    const Magatzem& m = m_magatzem;
    Transformacio t;
    t.W = m.ampladaGrafic;
    t.H = m.alcadaGrafic;
    t.F = m.escalaVertical;
    t.R = m.canalsVisibles;
    t.c0 = m.canalInicial;
    t.pas = (t.W - 2 * kMargeGrafic) / t.R;
    return t;
}

// The plot's x for a fractional channel: the units per channel first, then the offset,
// (canal - c0) x ((W - 600) / R) + 300. The background curve, the Gaussian overlay and the
// reference lines place their points with it, unrounded. dibuixaEspectres and dibuixaDarrerEspectre
// keep arithmetic of their own, on purpose.
double Motor::Transformacio::x(double canal) const
{
    return (canal - c0) * pas + kMargeGrafic;
}

double Motor::Transformacio::y(double comptes) const
{
    return (H - kMargeGrafic) - (H - 2 * kMargeGrafic) * (comptes / F);
}

int Motor::primerIndex(int primer)
{
    return std::max(primer, 0);
}

int Motor::darrerIndex(int darrer)
{
    return std::min(darrer, kPunts - 1);
}

void Motor::dibuixaEixos(Superficie& picture)
{
    const Magatzem& m = m_magatzem;
    const double W = m.ampladaGrafic;
    const double H = m.alcadaGrafic;
    const bool tancat = m_visor.marcAmbCaixa();

    picture.posaGrossor(2);
    picture.posaEstil(0);

    picture.linia(kMargeGrafic, H - kMargeGrafic, W - kMargeGrafic, H - kMargeGrafic);
    const float pasEtiqueta = float(m.canalsVisibles) / 10.0f;
    for (int i = 0; i <= 10; ++i) {
        const double xi = kMargeGrafic + i * ((W - 2 * kMargeGrafic) / 10);
        picture.linia(xi, H - 330, xi, H - 270);
        const std::string t = textEtiqueta(float(m.canalInicial) + float(i) * pasEtiqueta);
        picture.text(xi - picture.ampladaText(t) / 2, H - 270, t);
    }
    if (tancat) {
        picture.linia(kMargeGrafic, kMargeGrafic, W - kMargeGrafic, kMargeGrafic);
        for (int i = 0; i <= 10; ++i) {
            const double xi = kMargeGrafic + i * ((W - 2 * kMargeGrafic) / 10);
            picture.linia(xi, 270, xi, 330);
        }
    }

    picture.linia(kMargeGrafic, H - kMargeGrafic, kMargeGrafic, kMargeGrafic);
    for (int i = 0; i <= 10; ++i) {
        const double yi = (H - kMargeGrafic) - i * ((H - 2 * kMargeGrafic) / 10);
        picture.linia(270, yi, 330, yi);
        const std::string t = textEtiqueta(float(i) / 10.0f);
        picture.text(0, yi - picture.alcadaText(t) / 2, t);
    }
    if (tancat) {
        picture.linia(W - kMargeGrafic, H - kMargeGrafic, W - kMargeGrafic, kMargeGrafic);
        for (int i = 0; i <= 10; ++i) {
            const double yi = (H - kMargeGrafic) - i * ((H - 2 * kMargeGrafic) / 10);
            picture.linia(W - 330, yi, W - 270, yi);
        }
    }
}

void Motor::dibuixaEspectres(Superficie& picture)
{
    Magatzem& m = m_magatzem;
    picture.posaGrossor(m.grossorLinia);
    picture.posaEstil(m.estilLinia);
    if (!escalaXValida() || !escalaYValida())
        return;

    const Transformacio t = transformacio();
    const double ampleUtil = t.W - 2 * kMargeGrafic;
    const double altUtil = t.H - 2 * kMargeGrafic;
    const int primer = primerIndex(m.canalInicial);
    const int darrer = darrerIndex(m.canalFinal);
    const int nombre = std::clamp<int>(m.nombreEspectres, 0, kSlotsVisibles);

    // n / F < 1 and n / F < H, the tests of the two modes, compared as whole numbers: for whole n and
    // a positive whole F the quotient rounded to a double is below the whole bound exactly when n is
    // below bound x F, and the comparison costs no division.
    const int64_t limitPunts = m.escalaVertical;
    const int64_t limitLinies = int64_t(m.escalaVertical) * m.alcadaGrafic;

    // The spectra multiply before they divide, (K - c0) x (W - 600) / R + 300, not by the units per
    // channel of Transformacio::x: the two orders differ in the last bit, and a point is rounded to a
    // whole unit, so a point on a half unit would move by one.
    auto xCanal = [&](int32_t c) { return (double(c) - t.c0) * ampleUtil / t.R + kMargeGrafic; };
    auto yComptes = [&](int32_t n) { return (t.H - kMargeGrafic) - double(n) * altUtil / t.F; };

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
    if (s < 0 || s >= kSlots || !escalaXValida() || !escalaYValida())
        return;

    const Transformacio t = transformacio();
    const double altUtil = t.H - 2 * kMargeGrafic;
    const int32_t color = m.colors[std::size_t(s)];

    // The preview's x, K x ((W - 600) / R) + 300, counts from channel 0, not from c0, as the main
    // window's pointer readout over the preview does; it takes the units per channel first, as
    // Transformacio::x, but not its offset.
    // Every second channel from c0; a start below the table keeps its parity.
    int j = m.canalInicial;
    if (j < 0)
        j += (1 - j) / 2 * 2;
    for (; j <= darrerIndex(m.canalFinal); j += 2) {
        const int32_t n = m.comptes(j, s);
        if (double(n) / t.F < 1) {
            const double x = arrodoneix(double(m.canals(j, s)) * t.pas + kMargeGrafic);
            const double y = arrodoneix((t.H - kMargeGrafic) - double(n) * altUtil / t.F);
            if (finits(x, y))
                picture.punt(x, y, color);
        }
    }
}

void Motor::dibuixaCorbaFons(int canalDesDe, int canalFinsA)
{
    if (canalFinsA < canalDesDe || !escalaXValida() || !escalaYValida())
        return;

    const Transformacio t = transformacio();

    // Channels whose point would lie far outside the picture are clipped away anyway; leaving them out
    // keeps a wild channel range from running a loop of billions of invisible points.
    const double visibleDesDe = std::floor(t.c0 + (-t.W - kMargeGrafic) / t.pas);
    const double visibleFinsA = std::ceil(t.c0 + (2 * t.W - kMargeGrafic) / t.pas);
    const double desDe = std::max<double>(canalDesDe, visibleDesDe);
    const double finsA = std::min<double>(canalFinsA, visibleFinsA);
    if (finsA < desDe)
        return;

    Superficie& picture = m_visor.superficie();
    for (double j = desDe; j <= finsA; j += 1) {
        const double v = fons(j);
        const double x = t.x(j);
        const double y = t.y(v);
        if (finits(x, y))
            picture.punt(x, y, kGrisClar);
    }
}
