#include "CercaPics.h"

#include "Magatzem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numeric>

namespace {

constexpr double kSigmaPerFwhm = 0.42466090014400953; // 1 / (2 sqrt(2 ln 2))
constexpr double kFwhmMinima = 0.8;   // channels: below this a peak is one channel and the filter a spike
constexpr double kFwhmPerDefecte = 3; // when nothing tells the width

// The filter for one width: k_j = g_j - mean(g) for |j| <= m, g the Gaussian integrated over channel j,
// and sum_j k_j g_j, which turns S into a peak area.
struct Nucli {
    int m = 0;
    std::vector<double> k;
    double kg = 0;
};

Nucli nucli(double fwhm)
{
    Nucli n;
    const double s = std::max(fwhm, kFwhmMinima) * kSigmaPerFwhm;
    n.m = std::max(2, int(std::ceil(1.5 * std::max(fwhm, kFwhmMinima))));
    const int amplada = 2 * n.m + 1;
    std::vector<double> g(static_cast<std::size_t>(amplada));
    const double a = 1.0 / (s * std::sqrt(2.0));
    for (int j = -n.m; j <= n.m; ++j)
        g[std::size_t(j + n.m)] = 0.5 * (std::erf((j + 0.5) * a) - std::erf((j - 0.5) * a));
    const double mitjana = std::accumulate(g.begin(), g.end(), 0.0) / amplada;
    n.k.resize(g.size());
    for (std::size_t j = 0; j < g.size(); ++j) {
        n.k[j] = g[j] - mitjana;
        n.kg += n.k[j] * g[j];
    }
    return n;
}

// sum_j k_j g_j for a Gaussian of sigma s whose centre lies t channels off the filter's.
double guany(const Nucli& n, double s, double t)
{
    const double a = 1.0 / (s * std::sqrt(2.0));
    double kg = 0;
    for (int j = -n.m; j <= n.m; ++j)
        kg += n.k[std::size_t(j + n.m)] * 0.5 * (std::erf((j + 0.5 - t) * a) - std::erf((j - 0.5 - t) * a));
    return kg > 0 ? kg : n.kg;
}

// The offset t (within half a channel, or half a sigma when broader) where the filter moved by t (a Gaussian of sigma s
// off by t less its mean) fits the counts best, from a grid of twentieths refined by a parabola.
double centreFi(std::span<const double> y, const Nucli& n, double s, int i)
{
    const double a = 1.0 / (s * std::sqrt(2.0));
    const int N = int(y.size());
    // Least squares of A g(t) + constant: the largest S(t)^2 / sum k(t)^2, k = g - mean g.
    const int L = 2 * n.m + 1;
    auto suma = [&](double t) {
        double sg = 0, sgg = 0, sgy = 0, sy = 0;
        for (int j = -n.m; j <= n.m; ++j) {
            const int x = std::clamp(i + j, 0, N - 1);
            const double g = 0.5 * (std::erf((j + 0.5 - t) * a) - std::erf((j - 0.5 - t) * a));
            sg += g;
            sgg += g * g;
            sgy += g * y[std::size_t(x)];
            sy += y[std::size_t(x)];
        }
        const double S = sgy - sg / L * sy, kk = sgg - sg * sg / L;
        return kk > 0 ? S * std::abs(S) / kk : 0.0;
    };
    // On a steep continuum the largest z and the best fit may lie a little apart: the reach grows with
    // the width.
    const double abast = std::max(0.5, 0.5 * s);
    constexpr int kPassos = 10;
    std::array<double, 2 * kPassos + 1> v{};
    int millor = kPassos;
    for (int k = 0; k <= 2 * kPassos; ++k) {
        v[std::size_t(k)] = suma((k - kPassos) * abast / kPassos);
        if (v[std::size_t(k)] > v[std::size_t(millor)])
            millor = k;
    }
    double t = (millor - kPassos) * abast / kPassos;
    if (millor > 0 && millor < 2 * kPassos) {
        const double p = v[std::size_t(millor - 1)], q = v[std::size_t(millor)], r = v[std::size_t(millor + 1)];
        const double d = p - 2 * q + r;
        if (d < 0)
            t += std::clamp(0.5 * (p - r) / d, -1.0, 1.0) * abast / kPassos;
    }
    return std::clamp(t, -abast, abast);
}

// Filter sum S and variance at channel i; false where the window leaves the spectrum.
bool filtra(std::span<const double> y, const Nucli& n, int i, double& S, double& V)
{
    const int N = int(y.size());
    if (i - n.m < 0 || i + n.m >= N)
        return false;
    S = 0;
    V = 0;
    const double* p = y.data() + (i - n.m);
    for (std::size_t j = 0; j < n.k.size(); ++j) {
        S += n.k[j] * p[j];
        V += n.k[j] * n.k[j] * std::max(p[j], 0.0);
    }
    return true;
}

// Widths cached in steps of 2 %, so a slowly varying width makes few filters; the map keeps each
// filter where it is while others are added.
class Nuclis {
public:
    const Nucli& de(double fwhm)
    {
        const int clau = int(std::lround(std::log(std::max(fwhm, kFwhmMinima)) / std::log(1.02)));
        auto it = m_nuclis.find(clau);
        if (it == m_nuclis.end())
            it = m_nuclis.emplace(clau, nucli(std::pow(1.02, clau))).first;
        return it->second;
    }

private:
    std::map<int, Nucli> m_nuclis;
};

struct Mesura {
    double canal;
    double fwhm;
    double pes;
};

// The FWHM of the peak whose top is near channel i, measured on the counts: the top channel, a
// straight background from the means of two side windows, the half-maximum crossings interpolated,
// then the second moment of the net counts over +-1.5 of that width (less the 1/12 a channel adds).
// Negative when it cannot be measured.
double ampladaMesurada(std::span<const double> brut, int i, double guia)
{
    // A broad peak is measured on counts summed over a few channels, so one channel's noise does not
    // stop the half-maximum walk; the box's own variance comes off at the end.
    const int caixa = std::max(1, int(guia / 4));
    const int N = int(brut.size());
    std::vector<double> suau(brut.begin(), brut.end());
    if (caixa > 1) {
        for (int j = 0; j < N; ++j) {
            double s = 0;
            int n = 0;
            for (int k = j - caixa / 2; k < j - caixa / 2 + caixa; ++k)
                if (k >= 0 && k < N) {
                    s += brut[std::size_t(k)];
                    ++n;
                }
            suau[std::size_t(j)] = s / n;
        }
    }
    std::span<const double> y(suau);
    const double extra = (double(caixa) * caixa - 1) / 12;
    const int r = std::max(1, int(std::lround(guia / 2)));
    int top = i;
    for (int j = std::max(0, i - r); j <= std::min(N - 1, i + r); ++j)
        if (y[std::size_t(j)] > y[std::size_t(top)])
            top = j;
    // Side windows 1.5 to 2.5 guide widths away.
    const int d0 = std::max(2, int(std::ceil(1.5 * guia))), d1 = std::max(d0 + 2, int(std::ceil(2.5 * guia)));
    if (top - d1 < 0 || top + d1 >= N)
        return -1;
    double be = 0, bd = 0;
    for (int j = d0; j <= d1; ++j) {
        be += y[std::size_t(top - j)];
        bd += y[std::size_t(top + j)];
    }
    be /= (d1 - d0 + 1);
    bd /= (d1 - d0 + 1);
    const double xe = top - 0.5 * (d0 + d1), xd = top + 0.5 * (d0 + d1);
    auto fons = [&](double x) { return be + (bd - be) * (x - xe) / (xd - xe); };
    const double h = y[std::size_t(top)] - fons(top);
    if (h <= 0)
        return -1;
    auto net = [&](int j) { return y[std::size_t(j)] - fons(j); };
    int e = top, dr = top;
    while (e > top - d0 && net(e - 1) > h / 2)
        --e;
    while (dr < top + d0 && net(dr + 1) > h / 2)
        ++dr;
    if (e <= top - d0 || dr >= top + d0)
        return -1;
    const double xa = (e - 1) + (h / 2 - net(e - 1)) / (net(e) - net(e - 1));
    const double xb = dr + (net(dr) - h / 2) / (net(dr) - net(dr + 1));
    const double semi0 = xb - xa;
    const double semi = std::sqrt(std::max(semi0 * semi0 - extra / (kSigmaPerFwhm * kSigmaPerFwhm), 1.0));
    const int m = std::max(2, int(std::ceil(1.5 * semi0)));
    if (top - m < 0 || top + m >= N)
        return semi;
    double s0 = 0, s1 = 0, s2 = 0;
    for (int j = top - m; j <= top + m; ++j) {
        const double n = net(j);
        s0 += n;
        s1 += n * j;
    }
    if (s0 <= 0)
        return semi;
    const double mu = s1 / s0;
    for (int j = top - m; j <= top + m; ++j)
        s2 += net(j) * (j - mu) * (j - mu);
    const double var = s2 / s0 - 1.0 / 12 - extra;
    if (!(var > 0))
        return semi;
    const double moment = std::sqrt(var) / kSigmaPerFwhm;
    // The moment is the better figure unless the tails' noise has carried it far off.
    return moment > 0.6 * semi && moment < 1.6 * semi ? moment : semi;
}

// Widths of the strongest isolated peaks. The peaks: local maxima, over a ladder of trial widths, of the
// best z; each one's width measured on its counts, and kept only when no other strong maximum lies
// within 1.5 of its widths.
std::vector<Mesura> mesuraAmplades(std::span<const double> y, double llindar, int desplacament)
{
    const int N = int(y.size());
    std::vector<Nucli> nuclis;
    for (double w = 1.0; w < std::clamp(N / 8.0, 3.0, 80.0); w *= 1.3)
        nuclis.push_back(nucli(w));
    std::vector<double> millor(std::size_t(N), 0.0);
    std::vector<double> guia(std::size_t(N), 0.0);
    double w = 1.0;
    for (const Nucli& n : nuclis) {
        for (int i = 0; i < N; ++i) {
            double S, V;
            if (!filtra(y, n, i, S, V) || V <= 0)
                continue;
            const double z = S / std::sqrt(V);
            if (z > millor[std::size_t(i)]) {
                millor[std::size_t(i)] = z;
                guia[std::size_t(i)] = w;
            }
        }
        w *= 1.3;
    }
    const double fort = std::max(10.0, 3 * llindar);
    std::vector<int> maxims;
    for (int i = 1; i + 1 < N; ++i)
        if (millor[std::size_t(i)] >= fort / 2 && millor[std::size_t(i)] >= millor[std::size_t(i - 1)] &&
            millor[std::size_t(i)] > millor[std::size_t(i + 1)])
            maxims.push_back(i);
    std::vector<Mesura> mesures;
    for (int i : maxims) {
        const double z = millor[std::size_t(i)];
        if (z < fort)
            continue;
        // Side windows too close to a broad peak take its tails for background; measured again with
        // the width found until it settles.
        double f = ampladaMesurada(y, i, guia[std::size_t(i)]);
        for (int volta = 0; volta < 3 && f > 0; ++volta) {
            const double g = ampladaMesurada(y, i, f);
            if (!(g > 0) || std::abs(g / f - 1) < 0.05) {
                f = g > 0 ? g : f;
                break;
            }
            f = g;
        }
        if (!(f > 0))
            continue;
        bool sol = true;
        for (int j : maxims)
            if (j != i && std::abs(j - i) < 1.5 * f && millor[std::size_t(j)] > z / 5)
                sol = false;
        if (sol)
            mesures.push_back({double(i + desplacament), std::max(f, kFwhmMinima), z});
    }
    return mesures;
}

// FWHM^2 = a + b x as a weighted line through the measures, outliers beyond 35 % dropped in turn;
// a constant when the line cannot be trusted.
void modelAmplada(std::vector<Mesura> mesures, int inici, int fi, ResultatCerca& r)
{
    r.fwhmA = kFwhmPerDefecte * kFwhmPerDefecte;
    r.fwhmB = r.fwhmC = 0;
    r.ampladesMesurades = 0;
    for (int volta = 0; volta < 8 && !mesures.empty(); ++volta) {
        double sw = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const Mesura& m : mesures) {
            const double w = m.pes, x = m.canal, f2 = m.fwhm * m.fwhm;
            sw += w;
            sx += w * x;
            sy += w * f2;
            sxx += w * x * x;
            sxy += w * x * f2;
        }
        double a = sy / sw, b = 0;
        const double det = sw * sxx - sx * sx;
        if (mesures.size() >= 2 && det > 1e-9 * sw * sxx) {
            b = (sw * sxy - sx * sy) / det;
            a = (sy - b * sx) / sw;
        }
        // A line must stay positive over the spectrum; else the weighted mean.
        if (a + b * inici <= 0 || a + b * fi <= 0) {
            a = sy / sw;
            b = 0;
        }
        r.fwhmA = a;
        r.fwhmB = b;
        r.ampladesMesurades = int(mesures.size());
        auto pitjor = std::max_element(mesures.begin(), mesures.end(), [&](const Mesura& p, const Mesura& q) {
            return std::abs(p.fwhm / std::sqrt(a + b * p.canal) - 1) <
                   std::abs(q.fwhm / std::sqrt(a + b * q.canal) - 1);
        });
        if (std::abs(pitjor->fwhm / std::sqrt(a + b * pitjor->canal) - 1) <= 0.35)
            break;
        mesures.erase(pitjor);
    }
}

double limitaFwhm(double f) { return std::isfinite(f) ? std::max(f, kFwhmMinima) : kFwhmPerDefecte; }

} // namespace

double CalibratFwhm::operator()(double energia) const
{
    if (!valid)
        return std::numeric_limits<double>::quiet_NaN();
    const double f2 = a + b * energia + c * energia * energia;
    return f2 > 0 ? std::sqrt(f2) : std::numeric_limits<double>::quiet_NaN();
}

double ResultatCerca::fwhmCanal(double canal) const
{
    const double f2 = fwhmA + fwhmB * canal + fwhmC * canal * canal;
    return limitaFwhm(f2 > 0 ? std::sqrt(f2) : std::numeric_limits<double>::quiet_NaN());
}

ResultatCerca cercaPics(std::span<const double> comptes, const OpcionsCerca& o)
{
    ResultatCerca r;
    const int N = int(comptes.size());
    if (N < 7) {
        r.avis = "L'espectre té massa pocs canals per a cercar-hi pics.";
        return r;
    }
    // Counts as they are, but nothing that is not a finite number.
    std::vector<double> y(comptes.begin(), comptes.end());
    bool tot0 = true;
    for (double& v : y) {
        if (!std::isfinite(v))
            v = 0;
        tot0 = tot0 && v == 0;
    }
    if (tot0) {
        r.avis = "L'espectre no té comptes.";
        return r;
    }
    const double llindar = std::isfinite(o.llindar) && o.llindar > 0 ? o.llindar : 3.0;
    // Only from the first to the last channel that counted: a discriminator's empty channels at either
    // end are not part of the spectrum, and a filter reaching into them sees a step, not a peak.
    int inici = 0, fi = N - 1;
    while (inici < N && y[std::size_t(inici)] <= 0)
        ++inici;
    // Counts that are all 0 or below: nothing counted, as for an empty spectrum.
    if (inici == N) {
        r.avis = "L'espectre no té comptes.";
        return r;
    }
    while (y[std::size_t(fi)] <= 0)
        --fi;
    const std::span<const double> w(y.data() + inici, std::size_t(fi - inici + 1));
    const int n = int(w.size());

    // The width: from the FWHM calibration through the energy calibration, or from the spectrum.
    if (o.fwhmEnergia.valid && o.M != 0 && std::isfinite(o.M) && std::isfinite(o.N)) {
        // FWHM_ch(x)^2 = (a + b E + c E^2) / M^2 with E = M x + N, a quadratic in x.
        const CalibratFwhm& f = o.fwhmEnergia;
        const double M = o.M, Nn = o.N, M2 = M * M;
        r.fwhmA = (f.a + f.b * Nn + f.c * Nn * Nn) / M2;
        r.fwhmB = (f.b * M + 2 * f.c * M * Nn) / M2;
        r.fwhmC = f.c;
        r.ampladaDeCalibrat = true;
    } else {
        modelAmplada(mesuraAmplades(w, llindar, inici), inici, fi, r);
    }

    // z at every channel with its own width.
    Nuclis nuclis;
    std::vector<double> z(std::size_t(n), 0.0), S(std::size_t(n), 0.0), V(std::size_t(n), 0.0);
    std::vector<const Nucli*> quin(std::size_t(n), nullptr);
    std::vector<double> amplada(std::size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        // The model's width, and seven tenths of it for a peak narrower than its neighbours say.
        for (double f : {1.0, 0.7}) {
            const double fw = std::max(f * r.fwhmCanal(i + inici), kFwhmMinima);
            const Nucli& k = nuclis.de(fw);
            double s, v;
            if (!filtra(w, k, i, s, v) || v <= 0 || s / std::sqrt(v) <= z[std::size_t(i)])
                continue;
            S[std::size_t(i)] = s;
            V[std::size_t(i)] = v;
            z[std::size_t(i)] = s / std::sqrt(v);
            quin[std::size_t(i)] = &k;
            amplada[std::size_t(i)] = fw;
        }
    }

    // Local maxima at or above the threshold; of two closer than half a FWHM the larger.
    for (int i = 1; i + 1 < n; ++i) {
        const double zi = z[std::size_t(i)];
        if (zi < llindar || zi < z[std::size_t(i - 1)] || zi <= z[std::size_t(i + 1)] || !quin[std::size_t(i)])
            continue;
        const double fwhm = amplada[std::size_t(i)];
        // Within a FWHM of the first counting channel (beyond the filter's own window) the rise from a
        // discriminator's cut looks like a peak's left side; nothing there is taken for one.
        if (i - quin[std::size_t(i)]->m < fwhm)
            continue;
        if (!r.pics.empty() && i + inici - r.pics.back().canal < 0.5 * fwhm) {
            if (zi > r.pics.back().significancia)
                r.pics.pop_back();
            else
                continue;
        }
        // The centre between channels: where the filter, moved by t, meets the counts best.
        const double t = centreFi(w, *quin[std::size_t(i)], std::max(fwhm, kFwhmMinima) * kSigmaPerFwhm, i);
        PicTrobat p;
        p.canal = i + inici + t;
        p.fwhm = fwhm;
        p.significancia = zi;
        // The filter meets the peak off its centre by t: its gain for that offset turns S into N.
        const Nucli& k = *quin[std::size_t(i)];
        const double kg = guany(k, std::max(fwhm, kFwhmMinima) * kSigmaPerFwhm, t);
        p.area = S[std::size_t(i)] / kg;
        p.sigmaArea = std::sqrt(V[std::size_t(i)]) / kg;
        // sigma of the centre: the peak's sigma over the square root of its counts, widened by the
        // noise the background adds (the area's own relative error carries it).
        const double sigma = fwhm * kSigmaPerFwhm;
        p.sigmaCanal =
            p.area > 0 ? sigma * std::max(1.0, std::sqrt(p.area) * p.sigmaArea / p.area) / std::sqrt(p.area) : sigma;
        r.pics.push_back(p);
    }

    // Two peaks closer than half a FWHM once their centres are refined are one: the stronger stays.
    std::vector<PicTrobat> units;
    for (const PicTrobat& p : r.pics) {
        if (!units.empty() && p.canal - units.back().canal < 0.5 * std::max(p.fwhm, units.back().fwhm)) {
            if (p.significancia > units.back().significancia)
                units.back() = p;
            continue;
        }
        units.push_back(p);
    }
    r.pics = std::move(units);

    // Groups: peaks whose regions (centre +- 1.5 FWHM) touch.
    for (std::size_t k = 0; k < r.pics.size(); ++k) {
        const PicTrobat& p = r.pics[k];
        const int primer = std::max(0, int(std::floor(p.canal - 1.5 * p.fwhm)));
        const int darrer = std::min(N - 1, int(std::ceil(p.canal + 1.5 * p.fwhm)));
        if (!r.grups.empty() && primer <= r.grups.back().darrer) {
            r.grups.back().darrer = std::max(r.grups.back().darrer, darrer);
            r.grups.back().pics.push_back(int(k));
        } else {
            r.grups.push_back({primer, darrer, {int(k)}});
        }
        r.pics[k].grup = int(r.grups.size()) - 1;
    }

    // Each group fitted together when a fit is given.
    if (o.ajust) {
        for (const GrupPics& g : r.grups) {
            std::vector<PicTrobat> ps;
            for (int k : g.pics)
                ps.push_back(r.pics[std::size_t(k)]);
            if (!o.ajust->ajusta(std::span<const double>(y), g.primer, g.darrer, ps))
                continue;
            for (std::size_t j = 0; j < ps.size(); ++j) {
                const PicTrobat& q = ps[j];
                if (!std::isfinite(q.canal) || !std::isfinite(q.area) || !std::isfinite(q.sigmaArea) ||
                    !std::isfinite(q.fwhm) || !std::isfinite(q.sigmaCanal))
                    continue;
                PicTrobat& p = r.pics[std::size_t(g.pics[j])];
                p.canal = q.canal;
                p.sigmaCanal = q.sigmaCanal;
                p.fwhm = q.fwhm;
                p.area = q.area;
                p.sigmaArea = q.sigmaArea;
                p.ajustat = true;
            }
        }
    }
    return r;
}

std::vector<double> comptesCarregats(const Magatzem& m, int slot)
{
    if (slot < 0 || slot >= kSlots)
        return {};
    // The points the load put there; when the store does not know, up to the last point that is not
    // empty (a slot is filled from point 0 on).
    const int32_t* k = m.canals.fila(slot);
    const int32_t* c = m.comptes.fila(slot);
    int n = std::clamp<int>(m.puntsCarregats[std::size_t(slot)], 0, kPunts);
    if (n == 0) {
        n = kPunts;
        while (n > 0 && k[n - 1] == 0 && c[n - 1] == 0)
            --n;
    }
    return std::vector<double>(c, c + n);
}
