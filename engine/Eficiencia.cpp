#include "Eficiencia.h"

#include <Eigen/Dense>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <sstream>

namespace {

bool positiu(double v) { return std::isfinite(v) && v > 0; }

std::string numero(double v)
{
    char b[40];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

} // namespace

bool CorbaEficiencia::ajusta(const std::vector<PuntEficiencia>& punts, int grau, std::string& error,
                             double sigmaRelativaComuna)
{
    if (!(std::isfinite(sigmaRelativaComuna) && sigmaRelativaComuna >= 0)) {
        *this = CorbaEficiencia();
        error = "La incertesa comuna de l'eficiència no és un nombre vàlid.";
        return false;
    }
    if (sigmaRelativaComuna == 0)
        return ajusta(punts, grau, error, {}, {});
    return ajusta(punts, grau, error, std::vector<int>(punts.size(), 0), {sigmaRelativaComuna});
}

bool CorbaEficiencia::ajusta(const std::vector<PuntEficiencia>& punts, int grau, std::string& error,
                             const std::vector<int>& grups, const std::vector<double>& sigmaGrups)
{
    *this = CorbaEficiencia();
    if (grau < kGrauMinim || grau > kGrauMaxim) {
        error = "El grau de la corba d'eficiència ha de ser de " + std::to_string(kGrauMinim) + " a " +
                std::to_string(kGrauMaxim) + ".";
        return false;
    }
    if (!grups.empty() && grups.size() != punts.size()) {
        error = "Els grups dels punts no corresponen als punts.";
        return false;
    }
    for (double s : sigmaGrups) {
        if (!(std::isfinite(s) && s >= 0 && s < 1e3)) {
            error = "La incertesa comuna de l'eficiència no és un nombre vàlid.";
            return false;
        }
    }
    for (int g : grups) {
        if (g < -1 || g >= static_cast<int>(sigmaGrups.size())) {
            error = "Un punt és d'un grup que no existeix.";
            return false;
        }
    }
    std::set<double> energies;
    for (std::size_t k = 0; k < punts.size(); ++k) {
        const PuntEficiencia& p = punts[k];
        const std::string quin = "El punt " + std::to_string(k + 1);
        if (!positiu(p.energia)) {
            error = quin + " té una energia que no és positiva.";
            return false;
        }
        if (!positiu(p.eficiencia)) {
            error = quin + " té una eficiència que no és positiva (ε ≤ 0).";
            return false;
        }
        if (!positiu(p.sigma) || !positiu(p.sigma / p.eficiencia)) {
            error = quin + " té una incertesa que no és positiva.";
            return false;
        }
        energies.insert(p.energia);
    }
    const int n = static_cast<int>(punts.size());
    const int m = grau + 1;
    if (static_cast<int>(energies.size()) < m) {
        error = "Un ajust de grau " + std::to_string(grau) + " necessita punts a " + std::to_string(m) +
                " energies diferents com a mínim; n'hi ha " + std::to_string(energies.size()) + ".";
        return false;
    }

    // The covariance of the ln eps_i, and the design and data whitened by its Cholesky factor:
    // with V = L L^T, L^-1 X and L^-1 y make it an ordinary least-squares problem.
    Eigen::MatrixXd V = Eigen::MatrixXd::Zero(n, n);
    Eigen::MatrixXd X(n, m);
    Eigen::VectorXd y(n);
    for (int k = 0; k < n; ++k) {
        const double u = punts[k].sigma / punts[k].eficiencia;
        V(k, k) = u * u;
        const double x = std::log(punts[k].energia);
        double pot = 1;
        for (int j = 0; j < m; ++j) {
            X(k, j) = pot;
            pot *= x;
        }
        y(k) = std::log(punts[k].eficiencia);
        if (!grups.empty() && grups[k] >= 0)
            for (int l = 0; l < n; ++l)
                if (grups[l] == grups[k])
                    V(k, l) += sigmaGrups[grups[k]] * sigmaGrups[grups[k]];
    }
    const Eigen::LLT<Eigen::MatrixXd> llt(V);
    if (llt.info() != Eigen::Success) {
        error = "La covariància dels punts no és definida positiva.";
        return false;
    }
    Eigen::MatrixXd A = llt.matrixL().solve(X);
    const Eigen::VectorXd b = llt.matrixL().solve(y);
    // Columns scaled to unit norm before the QR, so that powers of ln E of very different size do not
    // decide the pivoting or the rank.
    Eigen::VectorXd escala(m);
    for (int j = 0; j < m; ++j) {
        escala(j) = A.col(j).norm();
        if (!positiu(escala(j))) {
            error = "Els punts no determinen la corba.";
            return false;
        }
        A.col(j) /= escala(j);
    }
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(A);
    qr.setThreshold(1e-13);
    if (qr.rank() < m) {
        error = "Els punts no determinen una corba de grau " + std::to_string(grau) + ".";
        return false;
    }
    const Eigen::VectorXd xs = qr.solve(b);
    // (A^T A)^-1 through R: A P = Q R, so (A^T A)^-1 = P R^-1 R^-T P^T.
    const Eigen::MatrixXd R = qr.matrixR().topLeftCorner(m, m).triangularView<Eigen::Upper>();
    const Eigen::MatrixXd Rinv = R.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(m, m));
    const Eigen::MatrixXd P = qr.colsPermutation();
    const Eigen::MatrixXd Cs = P * (Rinv * Rinv.transpose()) * P.transpose();

    m_a.resize(m);
    m_cov.assign(static_cast<std::size_t>(m) * m, 0);
    for (int i = 0; i < m; ++i) {
        m_a[i] = xs(i) / escala(i);
        for (int j = 0; j < m; ++j)
            m_cov[static_cast<std::size_t>(i) * m + j] = Cs(i, j) / (escala(i) * escala(j));
    }
    for (double v : m_a) {
        if (!std::isfinite(v)) {
            error = "L'ajust de la corba d'eficiència no ha donat paràmetres finits.";
            *this = CorbaEficiencia();
            return false;
        }
    }
    m_grau = grau;
    m_valida = true;
    for (double s : sigmaGrups)
        m_sigmaComuna = std::max(m_sigmaComuna, s);
    m_punts = punts;
    const Eigen::VectorXd r = A * xs - b;
    m_chi2 = r.squaredNorm();
    m_ndf = n - m;
    m_eMin = *energies.begin();
    m_eMax = *energies.rbegin();
    return true;
}

bool CorbaEficiencia::fixa(const std::vector<double>& a, const std::vector<double>& cov, std::string& error)
{
    *this = CorbaEficiencia();
    const int grau = static_cast<int>(a.size()) - 1;
    if (grau < kGrauMinim || grau > kGrauMaxim) {
        error = "La corba necessita de 2 a 6 paràmetres.";
        return false;
    }
    const std::size_t m = a.size();
    if (cov.size() != m * m) {
        error = "La covariància no té la mida dels paràmetres.";
        return false;
    }
    for (double v : a) {
        if (!std::isfinite(v)) {
            error = "Un paràmetre de la corba no és un nombre finit.";
            return false;
        }
    }
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t j = 0; j < m; ++j) {
            const double v = cov[i * m + j];
            if (!std::isfinite(v) || (i == j && v < 0) ||
                std::fabs(v - cov[j * m + i]) > 1e-12 * (std::fabs(v) + 1e-300)) {
                error = "La covariància dels paràmetres no és vàlida.";
                return false;
            }
        }
    }
    m_a = a;
    m_cov = cov;
    m_grau = grau;
    m_valida = true;
    return true;
}

double CorbaEficiencia::covariancia(int i, int j) const
{
    const int m = m_grau + 1;
    if (!m_valida || i < 0 || j < 0 || i >= m || j >= m)
        return 0;
    return m_cov[static_cast<std::size_t>(i) * m + j];
}

std::vector<double> CorbaEficiencia::potencies(double energia) const
{
    std::vector<double> g(static_cast<std::size_t>(m_grau) + 1);
    const double x = std::log(energia);
    double pot = 1;
    for (double& v : g) {
        v = pot;
        pot *= x;
    }
    return g;
}

double CorbaEficiencia::eficiencia(double energia) const
{
    if (!m_valida || !positiu(energia))
        return 0;
    const std::vector<double> g = potencies(energia);
    double s = 0;
    for (std::size_t i = 0; i < g.size(); ++i)
        s += m_a[i] * g[i];
    return std::exp(s);
}

double CorbaEficiencia::covarianciaRelativa(double e1, double e2) const
{
    if (!m_valida || !positiu(e1) || !positiu(e2))
        return 0;
    const std::vector<double> g1 = potencies(e1);
    const std::vector<double> g2 = potencies(e2);
    const std::size_t m = g1.size();
    double s = 0;
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < m; ++j)
            s += g1[i] * m_cov[i * m + j] * g2[j];
    return s;
}

double CorbaEficiencia::covariancia(double e1, double e2) const
{
    return eficiencia(e1) * eficiencia(e2) * covarianciaRelativa(e1, e2);
}

double CorbaEficiencia::sigma(double energia) const
{
    return eficiencia(energia) * std::sqrt(std::max(0.0, covarianciaRelativa(energia, energia)));
}

std::string CorbaEficiencia::text() const
{
    std::ostringstream o;
    o << "E (keV)\tε\tσε\tε ajustada\tresidu (σ)\n";
    for (const PuntEficiencia& p : m_punts) {
        const double f = eficiencia(p.energia);
        o << numero(p.energia) << '\t' << numero(p.eficiencia) << '\t' << numero(p.sigma) << '\t' << numero(f) << '\t'
          << numero(m_valida ? (std::log(p.eficiencia) - std::log(f)) / (p.sigma / p.eficiencia) : 0) << '\n';
    }
    if (!m_valida)
        return o.str();
    o << "ln ε = Σ a_i (ln E/keV)^i, grau " << m_grau << '\n';
    const int m = m_grau + 1;
    for (int i = 0; i < m; ++i)
        o << 'a' << i << '\t' << numero(m_a[i]) << '\t' << numero(std::sqrt(std::max(0.0, covariancia(i, i)))) << '\n';
    o << "covariància";
    for (int i = 0; i < m; ++i)
        o << "\ta" << i;
    o << '\n';
    for (int i = 0; i < m; ++i) {
        o << 'a' << i;
        for (int j = 0; j < m; ++j)
            o << '\t' << numero(covariancia(i, j));
        o << '\n';
    }
    o << "χ²/ndf\t" << numero(m_chi2) << '/' << m_ndf << '\n';
    return o.str();
}

namespace {

bool nombreText(std::string s, double& v)
{
    if (s.empty())
        return false;
    std::replace(s.begin(), s.end(), ',', '.');
    if (s.front() == '+')
        s.erase(0, 1);
    const char* fi = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), fi, v);
    return ec == std::errc() && p == fi && std::isfinite(v);
}

} // namespace

bool CorbaEficiencia::llegeixPunts(const std::string& text, std::vector<PuntEficiencia>& punts, std::string& error)
{
    punts.clear();
    std::istringstream in(text);
    std::string linia;
    int numero = 0;
    bool primera = true;
    while (std::getline(in, linia)) {
        ++numero;
        while (!linia.empty() && (linia.back() == '\r' || linia.back() == ' ' || linia.back() == '\t'))
            linia.pop_back();
        std::size_t ini = linia.find_first_not_of(" \t");
        if (ini == std::string::npos || linia[ini] == '#')
            continue;
        // Separators: blanks, tabs and semicolons always; a comma too when the line has three or more
        // fields without it only if commas are not decimal commas.
        std::string l = linia.substr(ini);
        const bool ambPuntComa =
            l.find(';') != std::string::npos || l.find('\t') != std::string::npos || l.find(' ') != std::string::npos;
        std::vector<std::string> camps;
        std::string actual;
        for (char c : l) {
            const bool sep = c == ' ' || c == '\t' || c == ';' || (c == ',' && !ambPuntComa);
            if (sep) {
                if (!actual.empty())
                    camps.push_back(actual);
                actual.clear();
            } else {
                actual += c;
            }
        }
        if (!actual.empty())
            camps.push_back(actual);
        double v[3];
        bool bo = camps.size() == 3;
        for (int k = 0; bo && k < 3; ++k)
            bo = nombreText(camps[k], v[k]);
        if (!bo) {
            if (primera) {
                primera = false;
                continue; // a header line
            }
            error = "La línia " + std::to_string(numero) + " no és un punt: cal E (keV), ε i σε.";
            punts.clear();
            return false;
        }
        primera = false;
        punts.push_back({v[0], v[1], v[2]});
    }
    if (punts.empty()) {
        error = "El text no té cap punt d'eficiència.";
        return false;
    }
    return true;
}
