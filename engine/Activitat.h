#pragma once

#include "Eficiencia.h"
#include "LiniesGamma.h"

#include <string>
#include <vector>

// The measurement: live and real time in seconds, start and reference date in seconds since
// 1970-01-01 UTC, and an optional mass (kg) or volume (L), zero when none.
struct Mesura {
    double tempsViu = 0;
    double tempsReal = 0;
    double inici = 0;
    double referencia = 0;
    double massa = 0;
    double volum = 0;
};

// Checks the measurement: live and real time positive and finite, live time not beyond real time,
// both dates finite, mass and volume not negative and not both given. The message names what is wrong.
bool comprovaMesura(const Mesura& m, std::string& error);

// The factor that turns N / (eps I t_live) into the activity at the reference date:
//   C = lambda t_real / (1 - exp(-lambda t_real)) * exp(lambda (t_start - t_reference)),
// the first for decay during the count, the second from the start back (or forward) to the reference
// date; and d ln C / d lambda, through which the half-life's uncertainty reaches the activity.
struct FactorDecaiment {
    double duranteCompte = 1;
    double finsReferencia = 1;
    double total = 1;
    double derivadaLn = 0; // d ln C / d lambda, seconds
};
// lambda = ln 2 / T1/2. Refused (false, a message) for an invalid measurement, a half-life that is not
// a positive finite number, or a factor that overflows (a reference date many half-lives away).
bool factorDecaiment(const Mesura& m, double semiperiode, FactorDecaiment& f, std::string& error);

// A full-energy peak taken for one line of a nuclide: line energy (keV), the line's emission
// probability per decay (a fraction, not %) with its uncertainty, and the peak's net area with its.
struct LiniaMesurada {
    double energia = 0;
    double intensitat = 0;
    double sigmaIntensitat = 0;
    double area = 0;
    double sigmaArea = 0;
};

// The activity one line gives and its uncertainty: total and the parts of counting, efficiency,
// emission probability and half-life (each a standard uncertainty in Bq).
struct ActivitatLinia {
    double energia = 0;
    double activitat = 0;
    double sigma = 0;
    double sigmaComptatge = 0;
    double sigmaEficiencia = 0;
    double sigmaIntensitat = 0;
    double sigmaSemiperiode = 0;
};

// A nuclide's activity at the reference date, Bq: the lines' activities and their weighted mean. The
// mean is the generalised least-squares mean with the lines' covariance: counting and emission
// probability independent between lines, the efficiency's part correlated as the curve's covariance
// gives it. The half-life's part is a factor common to every line: it is left out of the weighting and
// added to the mean's uncertainty. chi2 = r^T V^-1 r of the residuals r (ndf = lines - 1).
struct ActivitatNuclid {
    std::string nuclid;
    std::vector<ActivitatLinia> linies;
    double activitat = 0;
    double sigma = 0;
    double chi2 = 0;
    int graus = 0;
};
// Refused (false and a message) for no lines, a line of non-positive area, intensity or energy, a
// negative uncertainty, an invalid curve or measurement, or an efficiency that is not positive.
bool calculaActivitat(const std::string& nuclid, const std::vector<LiniaMesurada>& linies, const CorbaEficiencia& corba,
                      const Mesura& mesura, double semiperiode, double sigmaSemiperiode, ActivitatNuclid& resultat,
                      std::string& error);

// Efficiency points from a calibration source of certified activity A (Bq, at its reference date in
// mesura.referencia) with sigma A: eps_i = N_i C / (A I_i t_live), C the decay factor above. Each point
// carries the independent parts of its uncertainty (counting, emission probability); the parts common
// to every point (the certified activity and the half-life) go to sigmaRelativaComuna, which the curve
// fit adds to the covariance of its constant term, since a common factor scales the whole curve.
struct PuntsDeFont {
    std::vector<PuntEficiencia> punts;
    double sigmaRelativaComuna = 0;
};
bool puntsDeFont(const std::vector<LiniaMesurada>& linies, double activitat, double sigmaActivitat,
                 const Mesura& mesura, double semiperiode, double sigmaSemiperiode, PuntsDeFont& resultat,
                 std::string& error);

// The continuum around a line: a window of n channels centred on the line (n the FWHM in channels,
// rounded, at least 1) and two bands of n channels each, one on each side, starting 2 FWHM from the
// centre so that the peak's tails (below 1e-5 of its area there) do not raise them. B = the bands' sum
// scaled to the window (by n / 2n), its variance the bands' Poisson variance scaled alike (B / 2).
// Counts below zero count as zero.
struct FonsFinestra {
    int primer = 0;   // the window's first channel (index into the counts)
    int darrer = 0;   // the window's last channel
    double bruta = 0; // the window's gross counts
    double fons = 0;  // B in the window
    double varianciaFons = 0;
    double fraccio = 0; // the part of a Gaussian peak of that centre and FWHM inside the window
};
// Refused when the window and both bands do not fit inside the counts, or the centre or the FWHM is
// not finite (FWHM positive).
bool fonsFinestra(const std::vector<double>& comptes, double canalCentre, double fwhmCanals, FonsFinestra& f,
                  std::string& error);

// Decision threshold and detection limit of a line with background B (counts in its window, variance
// varB) and w the activity per net count in that window (Bq per count: the decay factor over
// eps I t_live f, f the window's fraction of the peak), with relative uncertainty urelW.
//   Currie, for a background known as well as a paired blank of the window's width would give it
//   (varB = B): L_C = 2.33 sqrt(B), L_D = 2.71 + 4.65 sqrt(B) counts; for another varB the same with
//   (B + varB) / 2 in place of B, so that alpha and beta stay 5 %. MDA = w L_D.
//   ISO 11929 (alpha = beta = 0.05, k = 1.645): y* = k sqrt(B + varB), a* = w y*,
//             a# = (2 a* + k^2 w) / (1 - k^2 urelW^2), which exists only while k urelW < 1.
struct LimitDeteccio {
    double fons = 0;
    double lcCurrie = 0;
    double ldCurrie = 0;
    double mdaCurrie = 0;
    double llindarIso = 0;   // counts
    double llindarIsoBq = 0; // a*, Bq
    bool teLimitIso = false;
    double limitIsoBq = 0; // a#, Bq
};
bool limitDeteccio(double fons, double varianciaFons, double w, double urelW, LimitDeteccio& l, std::string& error);

// Currie's decision threshold above: L_C = 2.33 sqrt((B + varB) / 2).
double llindarCurrie(double fons, double varianciaFons);
// Whether a net area N counts as a detection: above that threshold.
bool detectat(double neta, double fons, double varianciaFons);
