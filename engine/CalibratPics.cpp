#include "CalibratPics.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Solves the k x k system A p = b (k <= 3) by Gaussian elimination with partial pivoting; also gives
// the inverse's diagonal and the (0,1) entry for the sigmas. False when singular.
template <std::size_t K>
bool resol(std::array<std::array<double, K>, K> A, std::array<double, K> b, std::array<double, K>& p,
           std::array<std::array<double, K>, K>& inversa)
{
    std::array<std::array<double, K>, K> I{};
    for (std::size_t i = 0; i < K; ++i)
        I[i][i] = 1;
    double escala = 0;
    for (const auto& fila : A)
        for (double v : fila)
            escala = std::max(escala, std::abs(v));
    if (!(escala > 0) || !std::isfinite(escala))
        return false;
    for (std::size_t c = 0; c < K; ++c) {
        std::size_t piv = c;
        for (std::size_t r = c + 1; r < K; ++r)
            if (std::abs(A[r][c]) > std::abs(A[piv][c]))
                piv = r;
        if (std::abs(A[piv][c]) <= 1e-13 * escala)
            return false;
        std::swap(A[c], A[piv]);
        std::swap(I[c], I[piv]);
        std::swap(b[c], b[piv]);
        for (std::size_t r = 0; r < K; ++r) {
            if (r == c)
                continue;
            const double f = A[r][c] / A[c][c];
            for (std::size_t k = 0; k < K; ++k) {
                A[r][k] -= f * A[c][k];
                I[r][k] -= f * I[c][k];
            }
            b[r] -= f * b[c];
        }
    }
    for (std::size_t c = 0; c < K; ++c) {
        p[c] = b[c] / A[c][c];
        for (std::size_t k = 0; k < K; ++k)
            inversa[c][k] = I[c][k] / A[c][c];
    }
    return true;
}

// Weighted least squares of y on the powers 0..K-1 of x.
template <std::size_t K>
bool polinomi(std::span<const double> x, std::span<const double> y, std::span<const double> w, std::array<double, K>& p,
              std::array<std::array<double, K>, K>& cov)
{
    std::array<std::array<double, K>, K> A{};
    std::array<double, K> b{};
    for (std::size_t i = 0; i < x.size(); ++i) {
        std::array<double, K> f{};
        double t = 1;
        for (std::size_t k = 0; k < K; ++k) {
            f[k] = t;
            t *= x[i];
        }
        for (std::size_t r = 0; r < K; ++r) {
            b[r] += w[i] * f[r] * y[i];
            for (std::size_t c = 0; c < K; ++c)
                A[r][c] += w[i] * f[r] * f[c];
        }
    }
    return resol<K>(A, b, p, cov);
}

bool finit(const PuntCalibrat& p)
{
    return std::isfinite(p.canal) && std::isfinite(p.energia) && std::isfinite(p.sigmaCanal);
}

} // namespace

RectaCalibrat rectaPonderada(std::span<const PuntCalibrat> punts)
{
    RectaCalibrat r;
    if (punts.size() < 2) {
        r.motiu = "Cal triar dos pics o més.";
        return r;
    }
    if (!std::all_of(punts.begin(), punts.end(), finit)) {
        r.motiu = "Un dels pics no té un canal o una energia vàlids.";
        return r;
    }
    std::vector<double> x, y, w(punts.size(), 1.0);
    for (const PuntCalibrat& p : punts) {
        x.push_back(p.canal);
        y.push_back(p.energia);
    }
    std::array<double, 2> p{};
    std::array<std::array<double, 2>, 2> cov{};
    if (!polinomi<2>(x, y, w, p, cov)) {
        r.motiu = "Els pics han de ser en canals diferents.";
        return r;
    }
    // Weights from the channel sigmas through the unweighted slope; all alike when any is unknown.
    const double M0 = p[1];
    const bool ambSigmes =
        std::all_of(punts.begin(), punts.end(), [](const PuntCalibrat& q) { return q.sigmaCanal > 0; });
    if (ambSigmes) {
        for (std::size_t i = 0; i < punts.size(); ++i) {
            const double s = M0 * punts[i].sigmaCanal;
            w[i] = s != 0 && std::isfinite(1 / (s * s)) ? 1 / (s * s) : 1.0;
        }
        if (!polinomi<2>(x, y, w, p, cov)) {
            r.motiu = "Els pics han de ser en canals diferents.";
            return r;
        }
    }
    r.valida = true;
    r.N = p[0];
    r.M = p[1];
    r.pesos = w;
    r.graus = int(punts.size()) - 2;
    for (std::size_t i = 0; i < punts.size(); ++i) {
        const double d = y[i] - (r.M * x[i] + r.N);
        r.residus.push_back(d);
        r.chi2 += w[i] * d * d;
    }
    // Without known sigmas the scatter alone sets the uncertainties; with them, widened when the
    // scatter says so.
    double f = 1;
    if (r.graus > 0 && (!ambSigmes || r.chi2 / r.graus > 1))
        f = r.chi2 / r.graus;
    if (!ambSigmes && r.graus == 0)
        f = 0;
    r.sigmaN = std::sqrt(cov[0][0] * f);
    r.sigmaM = std::sqrt(cov[1][1] * f);
    r.covMN = cov[0][1] * f;
    if (punts.size() >= 3) {
        std::array<double, 3> p3{};
        std::array<std::array<double, 3>, 3> cov3{};
        if (polinomi<3>(x, y, w, p3, cov3)) {
            double chi3 = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double d = y[i] - (p3[0] + p3[1] * x[i] + p3[2] * x[i] * x[i]);
                chi3 += w[i] * d * d;
            }
            const int g3 = int(x.size()) - 3;
            double f3 = 1;
            if (g3 > 0 && (!ambSigmes || chi3 / g3 > 1))
                f3 = chi3 / g3;
            if (!ambSigmes && g3 == 0)
                f3 = 0;
            r.teQuadratic = true;
            r.q = p3[2];
            r.sigmaQ = std::sqrt(cov3[2][2] * f3);
        }
    }
    return r;
}

CalibratFwhm ajustaFwhm(std::span<const PuntFwhm> punts)
{
    CalibratFwhm c;
    std::vector<double> x, y, w;
    for (const PuntFwhm& p : punts) {
        if (!std::isfinite(p.energia) || !std::isfinite(p.fwhm) || !(p.fwhm > 0))
            continue;
        x.push_back(p.energia);
        y.push_back(p.fwhm * p.fwhm);
        const double s = 2 * p.fwhm * p.sigmaFwhm;
        w.push_back(p.sigmaFwhm > 0 && std::isfinite(1 / (s * s)) ? 1 / (s * s) : 1.0);
    }
    if (x.empty())
        return c;
    std::vector<double> diferents = x;
    std::sort(diferents.begin(), diferents.end());
    diferents.erase(std::unique(diferents.begin(), diferents.end()), diferents.end());
    bool be = false;
    if (diferents.size() >= 3) {
        std::array<double, 3> p{};
        std::array<std::array<double, 3>, 3> cov{};
        if ((be = polinomi<3>(x, y, w, p, cov))) {
            c.a = p[0];
            c.b = p[1];
            c.c = p[2];
        }
    }
    if (!be && diferents.size() >= 2) {
        std::array<double, 2> p{};
        std::array<std::array<double, 2>, 2> cov{};
        if ((be = polinomi<2>(x, y, w, p, cov))) {
            c.a = p[0];
            c.b = p[1];
            c.c = 0;
        }
    }
    if (!be) {
        double sw = 0, swy = 0;
        for (std::size_t i = 0; i < y.size(); ++i) {
            sw += w[i];
            swy += w[i] * y[i];
        }
        c.a = swy / sw;
        c.b = c.c = 0;
    }
    c.valid = true;
    for (double e : x)
        if (!(c(e) > 0))
            c.valid = false;
    return c;
}

const std::vector<FontCalibrat>& fontsCalibrat()
{
    static const std::vector<FontCalibrat> f = {
        {"Eu-152", {"Eu-152"}},
        {"Ba-133", {"Ba-133"}},
        {"Co-60", {"Co-60"}},
        {"Cs-137 + Co-60", {"Cs-137", "Co-60"}},
        {"Cadena del Th-232", {"Ac-228", "Pb-212", "Bi-212", "Tl-208"}},
        {"Cadena de l'U-238", {"Th-234", "Pa-234m", "Ra-226", "Pb-214", "Bi-214"}},
        {"Fons natural (K-40, Tl-208, Bi-214, Pb-214)", {"K-40", "Tl-208", "Bi-214", "Pb-214"}},
    };
    return f;
}

std::vector<LiniaGamma> liniesFont(const FontCalibrat& font, const BibliotecaGamma& biblioteca)
{
    std::vector<LiniaGamma> l;
    for (const std::string& n : font.nuclids)
        for (const LiniaGamma& g : biblioteca.liniesDe(n, 0, 1e300))
            if (g.intensitat >= 1)
                l.push_back(g);
    std::sort(l.begin(), l.end(), [](const LiniaGamma& a, const LiniaGamma& b) { return a.energia < b.energia; });
    return l;
}

namespace {

struct Proposta {
    double M = 0, N = 0;
    double puntuacio = 0;
};

// The tolerance a line meets a peak within, keV.
double tolerancia(const PicTrobat& p, double M) { return std::max(1.0, std::abs(M) * p.fwhm); }

// Each line's nearest peak within tolerance (each peak taken once, by the nearer line), and the score:
// the lines' intensities met plus a little for the peak's significance, so many strong lines beat a
// few.
double aparella(std::span<const PicTrobat> pics, std::span<const LiniaGamma> linies, double M, double N,
                std::vector<Aparellament>* sortida)
{
    std::vector<int> pres(pics.size(), -1);
    std::vector<double> dist(pics.size(), 1e300);
    std::vector<int> deLinia(linies.size(), -1);
    for (std::size_t l = 0; l < linies.size(); ++l) {
        const double canal = (linies[l].energia - N) / M;
        // The peaks are sorted by channel.
        auto it =
            std::lower_bound(pics.begin(), pics.end(), canal, [](const PicTrobat& p, double c) { return p.canal < c; });
        int millor = -1;
        double dm = 1e300;
        for (auto jt : {it - 1, it}) {
            if (jt < pics.begin() || jt >= pics.end())
                continue;
            const double d = std::abs(linies[l].energia - (M * jt->canal + N));
            if (d <= tolerancia(*jt, M) && d < dm) {
                dm = d;
                millor = int(jt - pics.begin());
            }
        }
        if (millor >= 0 && dm < dist[std::size_t(millor)]) {
            if (pres[std::size_t(millor)] >= 0)
                deLinia[std::size_t(pres[std::size_t(millor)])] = -1;
            pres[std::size_t(millor)] = int(l);
            dist[std::size_t(millor)] = dm;
            deLinia[l] = millor;
        }
    }
    double s = 0;
    if (sortida)
        sortida->clear();
    for (std::size_t l = 0; l < linies.size(); ++l) {
        const int k = deLinia[l];
        if (k < 0)
            continue;
        const PicTrobat& p = pics[std::size_t(k)];
        const double q = 1 - dist[std::size_t(k)] / (2 * tolerancia(p, M));
        s += q * (std::min(linies[l].intensitat, 100.0) / 10 + 1 + 0.02 * std::min(p.significancia, 50.0));
        if (sortida)
            sortida->push_back({k, linies[l], linies[l].energia - (M * p.canal + N)});
    }
    return s;
}

} // namespace

CalibratAutomatic calibraAutomaticament(std::span<const PicTrobat> pics, std::span<const LiniaGamma> linies)
{
    CalibratAutomatic c;
    if (pics.size() < 2 || linies.size() < 2) {
        c.motiu = pics.size() < 2 ? "Cal que la cerca trobi dos pics o més." : "La font no té prou línies.";
        return c;
    }
    std::vector<PicTrobat> ordenats(pics.begin(), pics.end());
    std::vector<int> index(pics.size());
    for (std::size_t i = 0; i < index.size(); ++i)
        index[i] = int(i);
    std::sort(index.begin(), index.end(),
              [&](int a, int b) { return pics[std::size_t(a)].canal < pics[std::size_t(b)].canal; });
    for (std::size_t i = 0; i < index.size(); ++i)
        ordenats[i] = pics[std::size_t(index[i])];

    // The strongest peaks propose; every peak may be met.
    std::vector<int> forts(ordenats.size());
    for (std::size_t i = 0; i < forts.size(); ++i)
        forts[i] = int(i);
    std::sort(forts.begin(), forts.end(), [&](int a, int b) {
        return ordenats[std::size_t(a)].significancia > ordenats[std::size_t(b)].significancia;
    });
    forts.resize(std::min<std::size_t>(forts.size(), 24));
    std::vector<const LiniaGamma*> lf;
    for (const LiniaGamma& l : linies)
        lf.push_back(&l);
    std::sort(lf.begin(), lf.end(),
              [](const LiniaGamma* a, const LiniaGamma* b) { return a->intensitat > b->intensitat; });
    lf.resize(std::min<std::size_t>(lf.size(), 16));

    Proposta millor;
    for (std::size_t a = 0; a < forts.size(); ++a)
        for (std::size_t b = 0; b < forts.size(); ++b) {
            const PicTrobat& pa = ordenats[std::size_t(forts[a])];
            const PicTrobat& pb = ordenats[std::size_t(forts[b])];
            if (pb.canal <= pa.canal)
                continue;
            for (const LiniaGamma* la : lf)
                for (const LiniaGamma* lb : lf) {
                    if (lb->energia <= la->energia)
                        continue;
                    const double M = (lb->energia - la->energia) / (pb.canal - pa.canal);
                    if (!(M >= 0.01 && M <= 50))
                        continue;
                    const double N = la->energia - M * pa.canal;
                    const double s = aparella(ordenats, linies, M, N, nullptr);
                    if (s > millor.puntuacio)
                        millor = {M, N, s};
                }
        }
    if (millor.puntuacio <= 0) {
        c.motiu = "Cap parell de pics no s'avé amb les línies de la font.";
        return c;
    }
    double M = millor.M, N = millor.N;
    std::vector<Aparellament> ap;
    for (int volta = 0; volta < 3; ++volta) {
        aparella(ordenats, linies, M, N, &ap);
        if (ap.size() < 2)
            break;
        std::vector<PuntCalibrat> punts;
        for (const Aparellament& x : ap)
            punts.push_back(
                {ordenats[std::size_t(x.pic)].canal, ordenats[std::size_t(x.pic)].sigmaCanal, x.linia.energia});
        c.recta = rectaPonderada(punts);
        if (!c.recta.valida)
            break;
        M = c.recta.M;
        N = c.recta.N;
    }
    if (!c.recta.valida || ap.size() < 2) {
        c.motiu = "Cap parell de pics no s'avé amb les línies de la font.";
        return c;
    }
    // Residuals to the line given; matches in the caller's numbering.
    for (Aparellament& x : ap) {
        x.residu = x.linia.energia - (M * ordenats[std::size_t(x.pic)].canal + N);
        x.pic = index[std::size_t(x.pic)];
    }
    c.aparellats = std::move(ap);
    c.trobat = true;
    return c;
}
