#include "AjustPics.h"

#include <unsupported/Eigen/LevenbergMarquardt>

#include <Eigen/Dense>

#include <algorithm>
#include <limits>
#include <cmath>
#include <numeric>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kArrel2 = 1.41421356237309504880;
constexpr double kFwhmSigma = 2.35482004503094938202; // 2 sqrt(2 ln 2)
constexpr double kTerra = 1e-6; // the smallest expected count the likelihood sees (a smooth floor)

// The fit's own texts, in one place.
namespace motius {
constexpr const char* foraDeRang = "la regió és fora dels canals carregats";
constexpr const char* pocsCanals = "massa pocs canals per als paràmetres";
constexpr const char* senseComptes = "la regió no té comptes";
constexpr const char* comptesNoValids = "comptes negatius o no finits";
constexpr const char* inicialsNoValids = "valors inicials no vàlids";
constexpr const char* noFinit = "el model dona valors no finits";
constexpr const char* massaAvaluacions = "massa avaluacions del model";
constexpr const char* singular = "paràmetres indeterminats";
} // namespace motius

double normal(double z) { return std::exp(-0.5 * z * z) / std::sqrt(2 * kPi); }

// The Gaussian's share between a and b (standard units, a < b), without cancellation in either tail.
double entre(double a, double b)
{
    if (a > 0)
        return 0.5 * (std::erfc(a / kArrel2) - std::erfc(b / kArrel2));
    if (b < 0)
        return 0.5 * (std::erfc(-b / kArrel2) - std::erfc(-a / kArrel2));
    return 1 - 0.5 * (std::erfc(-a / kArrel2) + std::erfc(b / kArrel2));
}

// The low-energy tail's density: a Gaussian (mu, sigma) folded with exp(x / tau) for x < 0, area 1.
double cua(double x, double mu, double sigma, double tau)
{
    const double A = (x - mu) / tau + sigma * sigma / (2 * tau * tau);
    const double B = ((x - mu) / sigma + sigma / tau) / kArrel2;
    double logT;
    if (B < 25) {
        logT = A + std::log(std::erfc(B));
    } else {
        // erfc(B) = exp(-B^2) / (B sqrt(pi)) (1 - 1/(2 B^2) + ...), its exponent taken with A's.
        logT = A - B * B - std::log(B * std::sqrt(kPi)) + std::log1p(-1 / (2 * B * B));
    }
    return std::exp(logT) / (2 * tau);
}

// The counts as doubles (only the loaded channels).
std::vector<double> comDoubles(std::span<const int32_t> c) { return std::vector<double>(c.begin(), c.end()); }

// Where each parameter sits in the vector, natural or internal, and how the two meet.
struct Disposicio {
    int grau = 1;
    int pics = 1;
    bool esglao = false;
    bool cua = false;
    bool comuna = true;
    double lo = 0, hi = 0;        // the centroid's range
    double sMin = 0.2, sMax = 10; // the width's range
    double tMin = 0.3, tMax = 10; // the tail length's range
    double mig = 0, mitja = 1;    // background abscissa

    int nombreAmplades() const { return comuna ? 1 : pics; }
    int iFons(int j) const { return j; }
    int iA(int k) const { return grau + 1 + 2 * k; }
    int iMu(int k) const { return grau + 2 + 2 * k; }
    int iSigma(int k) const { return grau + 1 + 2 * pics + (comuna ? 0 : k); }
    int iS(int k) const { return grau + 1 + 2 * pics + nombreAmplades() + k; }
    int iEta() const { return grau + 1 + 2 * pics + nombreAmplades() + (esglao ? pics : 0); }
    int iTau() const { return iEta() + 1; }
    int nombre() const { return grau + 1 + 2 * pics + nombreAmplades() + (esglao ? pics : 0) + (cua ? 2 : 0); }

    enum class Tipus { Lliure, Quadrat, Centroide, Amplada, Fraccio, Longitud };
    Tipus tipus(int j) const
    {
        if (j <= grau)
            return Tipus::Lliure;
        if (j < grau + 1 + 2 * pics)
            return (j - grau - 1) % 2 == 0 ? Tipus::Quadrat : Tipus::Centroide;
        if (j < grau + 1 + 2 * pics + nombreAmplades())
            return Tipus::Amplada;
        if (esglao && j < iEta())
            return Tipus::Lliure;
        return j == iEta() ? Tipus::Fraccio : Tipus::Longitud;
    }

    static double entreLimits(double p, double a, double b) { return a + (b - a) * 0.5 * (1 + std::tanh(p)); }
    static double derivadaLimits(double p, double a, double b)
    {
        const double t = std::tanh(p);
        return (b - a) * 0.5 * (1 - t * t);
    }
    static double inversLimits(double v, double a, double b)
    {
        const double u = std::clamp(2 * (v - a) / (b - a) - 1, -0.995, 0.995);
        return std::atanh(u);
    }

    // Natural value of internal parameter j, and its derivative.
    double natural(int j, double p, double* derivada) const
    {
        switch (tipus(j)) {
        case Tipus::Quadrat:
            if (derivada)
                *derivada = 2 * p;
            return p * p;
        case Tipus::Centroide:
            if (derivada)
                *derivada = derivadaLimits(p, lo, hi);
            return entreLimits(p, lo, hi);
        case Tipus::Amplada:
            if (derivada)
                *derivada = derivadaLimits(p, sMin, sMax);
            return entreLimits(p, sMin, sMax);
        case Tipus::Fraccio:
            if (derivada)
                *derivada = derivadaLimits(p, 0, 1);
            return entreLimits(p, 0, 1);
        case Tipus::Longitud:
            if (derivada)
                *derivada = derivadaLimits(p, tMin, tMax);
            return entreLimits(p, tMin, tMax);
        case Tipus::Lliure:
            break;
        }
        if (derivada)
            *derivada = 1;
        return p;
    }
    double intern(int j, double v) const
    {
        switch (tipus(j)) {
        case Tipus::Quadrat:
            return std::sqrt(std::max(v, 0.0));
        case Tipus::Centroide:
            return inversLimits(v, lo, hi);
        case Tipus::Amplada:
            return inversLimits(v, sMin, sMax);
        case Tipus::Fraccio:
            return inversLimits(v, 0, 1);
        case Tipus::Longitud:
            return inversLimits(v, tMin, tMax);
        case Tipus::Lliure:
            break;
        }
        return v;
    }
};

// The model at channel i from the natural parameters th; with gradient (size nombre()) when asked and
// the tail is off (the tail's gradient is taken by differences by the caller).
double model(const Disposicio& d, const double* th, double i, double* grad)
{
    const double t = (i - d.mig) / d.mitja;
    double f = th[0];
    if (grad) {
        std::fill(grad, grad + d.nombre(), 0.0);
        grad[0] = 1;
    }
    double tp = 1;
    for (int j = 1; j <= d.grau; ++j) {
        tp *= t;
        f += th[j] * tp;
        if (grad)
            grad[j] = tp;
    }
    const double eta = d.cua ? th[d.iEta()] : 0;
    const double tau = d.cua ? th[d.iTau()] : 1;
    for (int k = 0; k < d.pics; ++k) {
        const double A = th[d.iA(k)], mu = th[d.iMu(k)], sigma = th[d.iSigma(k)];
        const double a = (i - 0.5 - mu) / sigma, b = (i + 0.5 - mu) / sigma;
        const double g = entre(a, b);
        double forma = g;
        if (d.cua)
            forma = (1 - eta) * g + eta * cua(i, mu, sigma, tau);
        f += A * forma;
        const double z = (i - mu) / sigma;
        const double q = d.esglao ? 0.5 * std::erfc(z / kArrel2) : 0;
        const double s = d.esglao ? th[d.iS(k)] : 0;
        f += s * A * q;
        if (grad) {
            const double pa = normal(a), pb = normal(b), pz = normal(z);
            grad[d.iA(k)] += g + s * q;
            grad[d.iMu(k)] += A * (pa - pb) / sigma + s * A * pz / sigma;
            grad[d.iSigma(k)] += A * (a * pa - b * pb) / sigma + s * A * pz * z / sigma;
            if (d.esglao)
                grad[d.iS(k)] += A * q;
        }
    }
    return f;
}

// The expected count the likelihood sees: f itself above the floor, below it a smooth positive
// continuation (value and slope meet at the floor), so an excursion never reaches log(0).
double sota(double f, double* derivada)
{
    if (f >= kTerra) {
        *derivada = 1;
        return f;
    }
    const double e = std::exp(std::max(f / kTerra - 1, -700.0));
    *derivada = e;
    return std::max(kTerra * e, 1e-300);
}

// Deviance residual of count y under expectation f > 0, and its derivative by f.
double residuDesviacio(double y, double f, double* derivada)
{
    if (y <= 0) {
        *derivada = -1 / std::sqrt(2 * f);
        return -std::sqrt(2 * f);
    }
    const double u = f / y - 1;
    if (std::abs(u) < 1e-4) {
        // u - log1p(u) by its series, where the difference would cancel.
        const double serie = u * u * (0.5 - u / 3 + u * u / 4);
        const double D = 2 * y * serie;
        *derivada = -std::sqrt(y) / (f * std::sqrt(1 - 2 * u / 3 + u * u / 2));
        return (u > 0 ? -1 : 1) * std::sqrt(std::max(D, 0.0));
    }
    // Far from y the logarithms are taken apart, since f / y may underflow to 0 (u to -1).
    const double D =
        std::max(u > -0.5 && u < 1 ? 2 * y * (u - std::log1p(u)) : 2 * (f - y + y * (std::log(y) - std::log(f))), 0.0);
    const double arrel = std::sqrt(D);
    *derivada = arrel > 0 ? -std::abs(f - y) / (f * arrel) : -1 / std::sqrt(f);
    return (y > f ? 1 : -1) * arrel;
}

struct Funcio : Eigen::DenseFunctor<double> {
    const Disposicio& d;
    const std::vector<double>& y; // the fit range's counts, from channel primer
    int primer;
    mutable int avaluacions = 0;

    Funcio(const Disposicio& disp, const std::vector<double>& comptes, int p)
        : DenseFunctor<double>(disp.nombre(), int(comptes.size())), d(disp), y(comptes), primer(p)
    {
    }

    void naturals(const InputType& p, std::vector<double>& th, std::vector<double>* derivades) const
    {
        th.resize(std::size_t(d.nombre()));
        if (derivades)
            derivades->resize(th.size());
        for (int j = 0; j < d.nombre(); ++j)
            th[std::size_t(j)] = d.natural(j, p[j], derivades ? &(*derivades)[std::size_t(j)] : nullptr);
    }

    int operator()(const InputType& p, ValueType& r) const
    {
        ++avaluacions;
        std::vector<double> th;
        naturals(p, th, nullptr);
        for (int i = 0; i < values(); ++i) {
            double dfe, dr;
            const double f = sota(model(d, th.data(), primer + i, nullptr), &dfe);
            r[i] = residuDesviacio(y[std::size_t(i)], f, &dr);
            if (!std::isfinite(r[i]))
                return -1;
        }
        return 0;
    }

    int df(const InputType& p, JacobianType& J) const
    {
        std::vector<double> th, dth;
        naturals(p, th, &dth);
        Eigen::MatrixXd Jn;
        jacobiaNatural(d, th, primer, values(), Jn);
        for (int i = 0; i < values(); ++i) {
            double dfe, dr;
            const double f = sota(model(d, th.data(), primer + i, nullptr), &dfe);
            residuDesviacio(y[std::size_t(i)], f, &dr);
            for (int j = 0; j < d.nombre(); ++j)
                J(i, j) = dr * dfe * Jn(i, j) * dth[std::size_t(j)];
        }
        return J.allFinite() ? 0 : -1;
    }

    // d f_i / d theta_j: analytic without the tail, central differences with it.
    static void jacobiaNatural(const Disposicio& d, const std::vector<double>& th, int primer, int n,
                               Eigen::MatrixXd& Jn)
    {
        const int np = d.nombre();
        Jn.resize(n, np);
        std::vector<double> g(static_cast<std::size_t>(np));
        if (!d.cua) {
            for (int i = 0; i < n; ++i) {
                model(d, th.data(), primer + i, g.data());
                for (int j = 0; j < np; ++j)
                    Jn(i, j) = g[std::size_t(j)];
            }
            return;
        }
        std::vector<double> t = th;
        for (int j = 0; j < np; ++j) {
            const double h = 1e-5 * std::max(std::abs(th[std::size_t(j)]), 1e-2);
            for (int i = 0; i < n; ++i) {
                t[std::size_t(j)] = th[std::size_t(j)] + h;
                const double mes = model(d, t.data(), primer + i, nullptr);
                t[std::size_t(j)] = th[std::size_t(j)] - h;
                const double menys = model(d, t.data(), primer + i, nullptr);
                Jn(i, j) = (mes - menys) / (2 * h);
            }
            t[std::size_t(j)] = th[std::size_t(j)];
        }
    }
};

ResultatAjust fracas(ResultatAjust r, const char* motiu)
{
    r.convergit = false;
    r.motiu = motiu;
    return r;
}

// The Ricker kernel (minus the second derivative of a Gaussian of width w), made to sum to zero so a
// straight background gives nothing.
std::vector<double> nucli(double w, int& J)
{
    J = std::max(1, int(std::ceil(3 * w)));
    std::vector<double> k(std::size_t(2 * J + 1));
    double suma = 0;
    for (int j = -J; j <= J; ++j) {
        const double u = double(j) / w;
        k[std::size_t(j + J)] = (1 - u * u) * std::exp(-0.5 * u * u);
        suma += k[std::size_t(j + J)];
    }
    for (double& v : k)
        v -= suma / double(k.size());
    return k;
}

// S / sigma S of the smoothed second difference at every channel of [primer, darrer].
std::vector<double> significancies(std::span<const double> y, int primer, int darrer, double w, std::vector<double>* S)
{
    int J = 0;
    const std::vector<double> k = nucli(w, J);
    const int n = int(y.size());
    std::vector<double> z(std::size_t(darrer - primer + 1), 0.0);
    if (S)
        S->assign(z.size(), 0.0);
    for (int i = primer; i <= darrer; ++i) {
        double s = 0, v = 0;
        for (int j = -J; j <= J; ++j) {
            const double c = y[std::size_t(std::clamp(i + j, 0, n - 1))];
            const double kj = k[std::size_t(j + J)];
            s += kj * c;
            v += kj * kj * std::max(c, 1.0);
        }
        z[std::size_t(i - primer)] = v > 0 ? s / std::sqrt(v) : 0;
        if (S)
            (*S)[std::size_t(i - primer)] = s;
    }
    return z;
}

} // namespace

PicsInicials trobaPicsInicials(std::span<const double> y, int primer, int darrer)
{
    PicsInicials r;
    const int n = int(y.size());
    primer = std::max(primer, 0);
    darrer = std::min(darrer, n - 1);
    if (darrer < primer)
        return r;

    // The width that answers best: the largest significance over a ladder of widths up to a twelfth of
    // the region (a region spans some 14 sigma of a lone peak; wider kernels would merge neighbours).
    double millor = -1, wMillor = 1;
    const double amplada = double(darrer - primer + 1);
    for (double w = 0.6; w <= std::max(0.6, amplada / 12); w *= 1.15) {
        const std::vector<double> z = significancies(y, primer, darrer, w, nullptr);
        const double m = *std::max_element(z.begin(), z.end());
        if (m > millor) {
            millor = m;
            wMillor = w;
        }
    }
    r.sigma = wMillor;

    // The peaks: local maxima of S / sigma S of at least 3 at a somewhat narrower width, so close peaks
    // stay apart; each at the top of a parabola through its three channels.
    const double w = std::max(0.6, 0.75 * wMillor);
    std::vector<double> S;
    const std::vector<double> z = significancies(y, primer, darrer, w, &S);
    struct Maxim {
        double z, c;
    };
    std::vector<Maxim> maxims;
    const int m = int(z.size());
    for (int i = 0; i < m; ++i) {
        const double esq = i > 0 ? z[std::size_t(i - 1)] : -1e300;
        const double dre = i + 1 < m ? z[std::size_t(i + 1)] : -1e300;
        if (!(z[std::size_t(i)] >= 3 && z[std::size_t(i)] > esq && z[std::size_t(i)] >= dre))
            continue;
        double c = primer + i;
        if (i > 0 && i + 1 < m) {
            const double a = S[std::size_t(i - 1)], b = S[std::size_t(i)], d = S[std::size_t(i + 1)];
            const double den = a - 2 * b + d;
            if (den < 0)
                c += std::clamp(0.5 * (a - d) / den, -0.5, 0.5);
        }
        maxims.push_back({z[std::size_t(i)], c});
    }
    std::stable_sort(maxims.begin(), maxims.end(), [](const Maxim& a, const Maxim& b) { return a.z > b.z; });
    for (const Maxim& mx : maxims) {
        if (int(r.centroides.size()) == kMaximPicsAjust)
            break;
        r.centroides.push_back(mx.c);
    }
    return r;
}

ResultatAjust ajustaPics(std::span<const int32_t> comptes, int primer, int darrer, const OpcionsAjust& o)
{
    const std::vector<double> y = comDoubles(comptes);
    return ajustaPics(std::span<const double>(y), primer, darrer, o);
}

ResultatAjust ajustaPics(std::span<const double> y, int primer, int darrer, const OpcionsAjust& o)
{
    ResultatAjust r;
    r.grauFons = std::clamp(o.grauFons, 0, 2);
    r.esglao = o.esglao;
    r.cua = o.cua;
    r.primerCanal = primer;
    r.darrerCanal = darrer;
    const int carregats = int(std::min<std::size_t>(y.size(), 1u << 30));
    if (primer > darrer)
        std::swap(primer, darrer);
    primer = std::max(primer, 0);
    darrer = std::min(darrer, carregats - 1);
    if (carregats <= 0 || primer > darrer)
        return fracas(r, motius::foraDeRang);

    // The number of peaks and their start values.
    std::vector<double> inicials;
    double sigma0 = 0;
    const bool donats = !o.centroidesInicials.empty();
    if (donats) {
        for (double c : o.centroidesInicials) {
            if (std::isfinite(c) && int(inicials.size()) < kMaximPicsAjust)
                inicials.push_back(c);
        }
        if (inicials.empty())
            return fracas(r, motius::inicialsNoValids);
    }
    const PicsInicials trobats = trobaPicsInicials(y, primer, darrer);
    sigma0 = o.sigmaInicial > 0 && std::isfinite(o.sigmaInicial) ? o.sigmaInicial : trobats.sigma;
    int pics = donats ? int(inicials.size())
                      : (o.nombrePics > 0 ? std::min(o.nombrePics, kMaximPicsAjust)
                                          : std::clamp(int(trobats.centroides.size()), 1, kMaximPicsAjust));
    r.picsTrobats = !donats && o.nombrePics <= 0;

    Disposicio d;
    d.grau = r.grauFons;
    d.pics = pics;
    d.esglao = o.esglao;
    d.cua = o.cua;
    d.comuna = o.ampladaComuna || pics == 1;
    r.ampladaComuna = o.ampladaComuna;

    // The fit range: the region, widened on both sides until it has the parameters plus three channels.
    const int necessaris = d.nombre() + 3;
    if (carregats < necessaris)
        return fracas(r, motius::pocsCanals);
    while (darrer - primer + 1 < necessaris) {
        if (primer > 0)
            --primer;
        if (darrer - primer + 1 < necessaris && darrer < carregats - 1)
            ++darrer;
    }
    r.primerCanal = primer;
    r.darrerCanal = darrer;
    const int n = darrer - primer + 1;
    r.ndf = n - d.nombre();

    std::vector<double> c(y.begin() + primer, y.begin() + darrer + 1);
    double total = 0;
    for (double v : c) {
        if (!std::isfinite(v) || v < 0)
            return fracas(r, motius::comptesNoValids);
        total += v;
    }
    if (!(total > 0))
        return fracas(r, motius::senseComptes);

    d.lo = primer;
    d.hi = darrer;
    d.sMin = 0.1;
    d.sMax = std::max(3.0, 0.75 * n);
    d.tMin = 0.3;
    d.tMax = std::max(3.0, double(n));
    d.mig = 0.5 * (primer + darrer);
    d.mitja = std::max(1.0, 0.5 * (darrer - primer));
    sigma0 = std::clamp(sigma0, d.sMin * 1.05, d.sMax * 0.9);

    // The background's start: a line through the means of a few channels at each end.
    const int k = std::max(1, std::min(3, n / 6));
    double yl = 0, yr = 0;
    for (int j = 0; j < k; ++j) {
        yl += c[std::size_t(j)];
        yr += c[std::size_t(n - 1 - j)];
    }
    yl /= k;
    yr /= k;
    const double xl = primer + 0.5 * (k - 1), xr = darrer - 0.5 * (k - 1);
    const double pendent = xr > xl ? (yr - yl) / (xr - xl) : 0;
    const auto fons0 = [&](double x) { return std::max(0.0, yl + pendent * (x - xl)); };

    // Start centroids: given, found, or filled in from the highest counts left over.
    if (!donats) {
        for (double cc : trobats.centroides) {
            if (int(inicials.size()) < pics)
                inicials.push_back(cc);
        }
    }
    while (int(inicials.size()) < pics) {
        double millor = -1e300, on = 0.5 * (primer + darrer);
        for (int i = 0; i < n; ++i) {
            const double x = primer + i;
            bool aprop = false;
            for (double cc : inicials)
                aprop = aprop || std::abs(x - cc) < 1.5 * sigma0;
            const double v = c[std::size_t(i)] - fons0(x);
            if (!aprop && v > millor) {
                millor = v;
                on = x;
            }
        }
        if (millor == -1e300) // every channel near a start already: spread around the first
            on = inicials.empty() ? on : inicials.front() + sigma0 * (int(inicials.size()) % 2 ? 1 : -1);
        inicials.push_back(on);
    }
    std::sort(inicials.begin(), inicials.end());

    // A second start width from the moments of the counts above the start background, since the
    // smoothed second difference can answer best at a wrong width on few counts.
    double m0 = 0, m1 = 0, m2 = 0;
    for (int i = 0; i < n; ++i) {
        const double v = std::max(c[std::size_t(i)] - fons0(primer + i), 0.0);
        m0 += v;
        m1 += v * (primer + i);
    }
    const double cm = m0 > 0 ? m1 / m0 : d.mig;
    for (int i = 0; i < n; ++i) {
        const double v = std::max(c[std::size_t(i)] - fons0(primer + i), 0.0);
        m2 += v * (primer + i - cm) * (primer + i - cm);
    }
    std::vector<double> arrencades = {sigma0};
    const double sigmaMoments = m0 > 0 ? std::sqrt(m2 / m0) / pics : 0;
    if (o.sigmaInicial <= 0 && std::isfinite(sigmaMoments) && sigmaMoments > d.sMin &&
        std::abs(sigmaMoments - sigma0) > 0.2 * sigma0)
        arrencades.push_back(std::clamp(sigmaMoments, d.sMin * 1.05, d.sMax * 0.9));

    const auto valorsInicials = [&](double s0) {
        std::vector<double> t(std::size_t(d.nombre()), 0.0);
        if (d.grau == 0) {
            t[0] = 0.5 * (yl + yr);
        } else {
            t[0] = std::max(0.0, yl + pendent * (d.mig - xl));
            t[1] = pendent * d.mitja;
        }
        for (int q = 0; q < pics; ++q) {
            const double cc = std::clamp(inicials[std::size_t(q)], d.lo, d.hi);
            const int ic = std::clamp(int(std::lround(cc)), primer, darrer);
            const double alcada = std::max(c[std::size_t(ic - primer)] - fons0(ic), 1.0);
            t[std::size_t(d.iA(q))] = alcada * std::sqrt(2 * kPi) * s0;
            t[std::size_t(d.iMu(q))] = cc;
            t[std::size_t(d.iSigma(q))] = s0;
        }
        if (d.cua) {
            t[std::size_t(d.iEta())] = 0.2;
            t[std::size_t(d.iTau())] = std::clamp(s0, d.tMin * 1.05, d.tMax * 0.9);
        }
        return t;
    };

    // One minimisation from each start; the converged one of least deviance is kept.
    Funcio funcio(d, c, primer);
    Eigen::VectorXd p;
    const char* motiu = nullptr;
    double millorDesviacio = std::numeric_limits<double>::infinity();
    for (double s0 : arrencades) {
        std::vector<double> t = valorsInicials(s0);
        Eigen::VectorXd q(d.nombre());
        for (int j = 0; j < d.nombre(); ++j)
            q[j] = d.intern(j, t[std::size_t(j)]);
        if (!q.allFinite()) {
            motiu = motiu ? motiu : motius::inicialsNoValids;
            continue;
        }
        Eigen::LevenbergMarquardt<Funcio> lm(funcio);
        lm.setMaxfev(std::max(10, o.maximAvaluacions));
        const Eigen::LevenbergMarquardtSpace::Status estat = lm.minimize(q);
        switch (estat) {
        case Eigen::LevenbergMarquardtSpace::RelativeReductionTooSmall:
        case Eigen::LevenbergMarquardtSpace::RelativeErrorTooSmall:
        case Eigen::LevenbergMarquardtSpace::RelativeErrorAndReductionTooSmall:
        case Eigen::LevenbergMarquardtSpace::CosinusTooSmall:
        case Eigen::LevenbergMarquardtSpace::FtolTooSmall:
        case Eigen::LevenbergMarquardtSpace::XtolTooSmall:
        case Eigen::LevenbergMarquardtSpace::GtolTooSmall:
            if (lm.fnorm() < millorDesviacio && std::isfinite(lm.fnorm())) {
                millorDesviacio = lm.fnorm();
                p = q;
            }
            break;
        case Eigen::LevenbergMarquardtSpace::TooManyFunctionEvaluation:
            motiu = motius::massaAvaluacions;
            break;
        case Eigen::LevenbergMarquardtSpace::UserAsked:
            motiu = motius::noFinit;
            break;
        default:
            motiu = motiu ? motiu : motius::inicialsNoValids;
            break;
        }
    }
    r.avaluacions = funcio.avaluacions;
    if (p.size() == 0)
        return fracas(r, motiu ? motiu : motius::inicialsNoValids);

    std::vector<double> th;
    funcio.naturals(p, th, nullptr);
    if (!std::all_of(th.begin(), th.end(), [](double v) { return std::isfinite(v); }))
        return fracas(r, motius::noFinit);

    // Covariance: the inverse of the Fisher information sum_i grad f_i grad f_i^T / f_i, in natural
    // parameters, taken with Jacobi scaling so the widely different units do not spoil the pivots.
    Eigen::MatrixXd Jn;
    Funcio::jacobiaNatural(d, th, primer, n, Jn);
    Eigen::VectorXd f(n), pes(n);
    r.chi2 = 0;
    r.desviacio = 0;
    for (int i = 0; i < n; ++i) {
        double dfe, dr;
        f[i] = sota(model(d, th.data(), primer + i, nullptr), &dfe);
        // Through the floor the information is (d f_eff)^2 / f_eff, never the floor's 1 / f_eff alone.
        pes[i] = dfe * dfe / f[i];
        const double res = residuDesviacio(c[std::size_t(i)], f[i], &dr);
        r.desviacio += res * res;
        r.chi2 += (c[std::size_t(i)] - f[i]) * (c[std::size_t(i)] - f[i]) / f[i];
    }
    // A model that leaves counts far below its floor has not described them, whatever the minimiser says.
    if (!std::isfinite(r.chi2) || !std::isfinite(r.desviacio))
        return fracas(r, motius::noFinit);
    const Eigen::MatrixXd F = Jn.transpose() * pes.asDiagonal() * Jn;
    const Eigen::VectorXd escala = F.diagonal().cwiseMax(0.0).cwiseSqrt();
    if (!(escala.minCoeff() > 0) || !F.allFinite())
        return fracas(r, motius::singular);
    const Eigen::VectorXd inv = escala.cwiseInverse();
    const Eigen::MatrixXd Fs = inv.asDiagonal() * F * inv.asDiagonal();
    const Eigen::LDLT<Eigen::MatrixXd> ldlt(Fs);
    const Eigen::VectorXd diag = ldlt.vectorD();
    if (ldlt.info() != Eigen::Success || !(diag.minCoeff() > 1e-12 * std::max(1.0, diag.maxCoeff())))
        return fracas(r, motius::singular);
    const Eigen::MatrixXd cov =
        inv.asDiagonal() * ldlt.solve(Eigen::MatrixXd::Identity(d.nombre(), d.nombre())) * inv.asDiagonal();
    if (!cov.allFinite())
        return fracas(r, motius::singular);
    const auto sigmaDe = [&](int j) { return std::sqrt(std::max(cov(j, j), 0.0)); };

    ResultatAjust::Parametres& P = r.parametres;
    P.mig = d.mig;
    P.mitjaAmplada = d.mitja;
    for (int j = 0; j <= d.grau; ++j)
        P.b[j] = th[std::size_t(j)];
    std::vector<int> ordre(static_cast<std::size_t>(pics));
    std::iota(ordre.begin(), ordre.end(), 0);
    std::stable_sort(ordre.begin(), ordre.end(),
                     [&](int a, int b) { return th[std::size_t(d.iMu(a))] < th[std::size_t(d.iMu(b))]; });
    for (int q : ordre) {
        PicAjustat pk;
        pk.area = th[std::size_t(d.iA(q))];
        pk.sigmaArea = sigmaDe(d.iA(q));
        pk.centroide = th[std::size_t(d.iMu(q))];
        pk.sigmaCentroide = sigmaDe(d.iMu(q));
        pk.fwhm = kFwhmSigma * th[std::size_t(d.iSigma(q))];
        pk.sigmaFwhm = kFwhmSigma * sigmaDe(d.iSigma(q));
        if (d.esglao) {
            pk.esglao = th[std::size_t(d.iS(q))];
            pk.sigmaEsglao = sigmaDe(d.iS(q));
        }
        pk.senyal = pk.sigmaArea > 0 ? pk.area / pk.sigmaArea : 0;
        r.pics.push_back(pk);
        P.A.push_back(pk.area);
        P.mu.push_back(pk.centroide);
        P.sigma.push_back(th[std::size_t(d.iSigma(q))]);
        P.s.push_back(d.esglao ? pk.esglao : 0);
    }
    if (d.cua) {
        P.eta = r.cuaFraccio = th[std::size_t(d.iEta())];
        P.tau = r.cuaLongitud = th[std::size_t(d.iTau())];
    }
    for (int i = primer; i <= darrer; ++i)
        r.fonsSota += r.fons(i);
    r.convergit = true;
    return r;
}

double ResultatAjust::fons(double x) const
{
    const Parametres& P = parametres;
    const double t = (x - P.mig) / P.mitjaAmplada;
    double f = P.b[0];
    double tp = 1;
    for (int j = 1; j <= grauFons && j < 3; ++j) {
        tp *= t;
        f += P.b[j] * tp;
    }
    return f;
}

namespace {
// Peak k's counts per channel at x (a density, for drawing), its step included.
double picEn(const ResultatAjust& r, std::size_t k, double x)
{
    const ResultatAjust::Parametres& P = r.parametres;
    if (k >= P.A.size() || !(P.sigma[k] > 0))
        return 0;
    const double z = (x - P.mu[k]) / P.sigma[k];
    double forma = normal(z) / P.sigma[k];
    if (r.cua)
        forma = (1 - P.eta) * forma + P.eta * cua(x, P.mu[k], P.sigma[k], P.tau);
    double v = P.A[k] * forma;
    if (r.esglao)
        v += P.s[k] * P.A[k] * 0.5 * std::erfc(z / kArrel2);
    return v;
}
} // namespace

double ResultatAjust::fonsMesPic(int k, double x) const
{
    return fons(x) + (k >= 0 ? picEn(*this, std::size_t(k), x) : 0);
}

double ResultatAjust::model(double x) const
{
    double f = fons(x);
    for (std::size_t k = 0; k < parametres.A.size(); ++k)
        f += picEn(*this, k, x);
    return f;
}
