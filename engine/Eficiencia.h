#pragma once

#include <string>
#include <vector>

// One point of a full-energy-peak efficiency: energy in keV, efficiency (counts in the peak per photon
// emitted) and its standard uncertainty.
struct PuntEficiencia {
    double energia = 0;
    double eficiencia = 0;
    double sigma = 0;
};

// The efficiency curve ln eps = sum_{i=0..grau} a_i (ln E)^i, E in keV, fitted by weighted least
// squares to ln eps with weights 1 / (sigma_eps / eps)^2. The covariance of the a_i is the inverse of
// the weighted normal matrix (the points' uncertainties taken as they are, not scaled by chi2/ndf).
class CorbaEficiencia {
public:
    static constexpr int kGrauMinim = 1;
    static constexpr int kGrauMaxim = 5;

    // Fits the curve; on refusal returns false, leaves the curve invalid and puts a message in error.
    // Refused: a degree outside 1..5, a point whose energy, efficiency or sigma is not a positive
    // finite number, fewer distinct energies than parameters, a system that cannot be solved.
    // sigmaRelativaComuna is a relative uncertainty common to every point (a source's certified
    // activity): it scales the whole curve, so it is added to the variance of a_0.
    bool ajusta(const std::vector<PuntEficiencia>& punts, int grau, std::string& error, double sigmaRelativaComuna = 0);
    // The points of several sources (a mixed set, or sources measured one after another): point i
    // belongs to group grups[i] (-1: none), and the points of group g share a relative uncertainty
    // sigmaGrups[g] (that source's certified activity and half-life). The fit is then the generalised
    // least squares with that covariance of the ln eps_i: V = diag(u_i^2) + sum_g s_g^2 1_g 1_g^T.
    // With one group holding every point it is the fit above.
    bool ajusta(const std::vector<PuntEficiencia>& punts, int grau, std::string& error, const std::vector<int>& grups,
                const std::vector<double>& sigmaGrups);

    // A curve given by its parameters a_0..a_grau and their covariance ((grau+1)^2 values, row major),
    // as a user keeps them from an earlier fit. Refused for a degree outside 1..5, sizes that do not
    // match, values that are not finite, or a covariance that is not symmetric with a diagonal >= 0.
    bool fixa(const std::vector<double>& parametres, const std::vector<double>& covariancia, std::string& error);

    bool valida() const { return m_valida; }
    int grau() const { return m_grau; }
    const std::vector<double>& parametres() const { return m_a; }
    // Covariance of a_i and a_j.
    double covariancia(int i, int j) const;
    double chi2() const { return m_chi2; }
    // The largest common relative uncertainty of the fit's groups (0 with none).
    double sigmaRelativaComuna() const { return m_sigmaComuna; }
    int graus() const { return m_ndf; } // degrees of freedom: points minus parameters
    const std::vector<PuntEficiencia>& punts() const { return m_punts; }
    // Energies the points span, keV; outside them the curve is an extrapolation.
    double energiaMinima() const { return m_eMin; }
    double energiaMaxima() const { return m_eMax; }

    // eps(E) and its standard uncertainty, from the parameters' covariance. E must be positive.
    double eficiencia(double energia) const;
    double sigma(double energia) const;
    // Covariance of eps(E1) and eps(E2): eps1 eps2 g1^T C g2, g the powers of ln E.
    double covariancia(double e1, double e2) const;
    // Relative covariance of eps(E1), eps(E2): g1^T C g2 (the covariance of ln eps).
    double covarianciaRelativa(double e1, double e2) const;

    // Points and parameters as text: a header line, one line per point (E, eps, sigma, fitted,
    // residual in sigmas), then the parameters, their covariance and chi2/ndf; tab separated.
    std::string text() const;

    // Reads points from text: one point per line, three numbers (E keV, eps, sigma eps) separated by
    // blanks, tabs or semicolons (a comma is then a decimal comma), or by commas on a line that has
    // none of those. Lines starting with # and blank lines are skipped, and so is a first line that is not
    // numbers (a header). Any other line that does not read is a refusal with its number in error.
    static bool llegeixPunts(const std::string& text, std::vector<PuntEficiencia>& punts, std::string& error);

private:
    std::vector<double> potencies(double energia) const;

    bool m_valida = false;
    int m_grau = 0;
    std::vector<double> m_a;
    std::vector<double> m_cov; // (grau+1)^2, row major
    double m_chi2 = 0;
    double m_sigmaComuna = 0;
    int m_ndf = 0;
    double m_eMin = 0;
    double m_eMax = 0;
    std::vector<PuntEficiencia> m_punts;
};
