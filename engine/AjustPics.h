#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// Peak fit of one region: one to four peaks over a local polynomial background, by maximum likelihood
// for Poisson counts (Eigen's Levenberg-Marquardt on the deviance residuals), uncertainties from the
// inverse Fisher information at the optimum. No Qt, no store: plain counts in, a plain value out.
//
// Model, per channel i (x = i, the channel's index):
//   f(i) = b(t) + sum_k [ A_k ((1 - eta) G_k(i) + eta T_k(i)) + s_k A_k Q_k(i) ]
//   b(t)   = b0 + b1 t + b2 t^2 with t = (i - middle of the fit range) / half its span;
//   G_k(i) = the Gaussian (centroid mu_k, width sigma_k) integrated over the channel [i - 1/2, i + 1/2];
//   T_k(i) = the low-energy exponential tail: the Gaussian folded with exp((x - mu)/tau) on its low side,
//            normalised to 1 (taken at the channel's middle); eta the tail's share, tau its length;
//   Q_k(i) = erfc((i - mu_k) / (sqrt 2 sigma_k)) / 2, the step of incomplete charge collection, with s_k
//            its height per channel as a fraction of the peak's area.
// The peak's area N_k = A_k counts is the Gaussian's, and with the tail on, the Gaussian's and the
// tail's together (both are full-energy counts); the step is not part of it.

inline constexpr int kMaximPicsAjust = 4;

struct OpcionsAjust {
    int nombrePics = 0;        // 0: found from the region; 1 to 4 as asked
    int grauFons = 1;          // 0, 1 or 2
    bool esglao = false;       // the step under each peak
    bool cua = false;          // the low-energy tail
    bool ampladaComuna = true; // one width for every peak of the multiplet
    // Start centroids (channels) when the caller knows them (a peak search): they give the number of
    // peaks (at most four) and override nombrePics; empty, the fit finds its own.
    std::vector<double> centroidesInicials;
    double sigmaInicial = 0;    // start width (Gaussian sigma, channels); 0 finds one
    int maximAvaluacions = 400; // bound on model evaluations of the minimiser
};

struct PicAjustat {
    double area = 0, sigmaArea = 0;           // N and sigma N, counts
    double centroide = 0, sigmaCentroide = 0; // channels
    double fwhm = 0, sigmaFwhm = 0;           // channels (2 sqrt(2 ln 2) sigma)
    double esglao = 0, sigmaEsglao = 0;       // s_k, when the step is on
    double senyal = 0;                        // N / sigma N (0 when sigma N is 0)
};

struct ResultatAjust {
    bool convergit = false;
    std::string motiu; // why not, when it did not converge (Catalan, for the report)

    int primerCanal = 0; // the fit range actually used, both included
    int darrerCanal = 0;
    int grauFons = 1;
    bool esglao = false;
    bool cua = false;
    bool ampladaComuna = true;
    bool picsTrobats = false; // the number of peaks was found by the program

    std::vector<PicAjustat> pics;           // by increasing centroid
    double cuaFraccio = 0, cuaLongitud = 0; // eta and tau (channels), with the tail on

    double chi2 = 0;      // Pearson's sum (y - f)^2 / f over the fit range
    int ndf = 0;          // channels minus free parameters
    double desviacio = 0; // the Poisson deviance at the optimum
    int avaluacions = 0;  // model evaluations the minimiser took
    double fonsSota = 0;  // the background's counts summed over the fit range

    double chi2PerGrau() const { return ndf > 0 ? chi2 / ndf : 0; }

    // The fitted curves as counts per channel at any x (channels), for drawing and for tests: the
    // whole model, the background alone, and the background with peak k alone (its step included).
    double model(double x) const;
    double fons(double x) const;
    double fonsMesPic(int k, double x) const;

    // The fitted parameters, as the model above names them (for drawing and the fuzz target's checks).
    struct Parametres {
        double mig = 0, mitjaAmplada = 1; // t = (x - mig) / mitjaAmplada
        double b[3] = {0, 0, 0};
        std::vector<double> A, mu, sigma, s;
        double eta = 0, tau = 1;
    } parametres;
};

// Fits the region [primer, darrer] of a spectrum whose loaded channels are comptes[0..size-1] (only
// those are ever data). The fit range is the region, widened symmetrically when it has fewer channels
// than the free parameters plus three, never beyond the loaded channels. Never throws; a fit that
// cannot be made or does not converge is a result with convergit false and the reason.
ResultatAjust ajustaPics(std::span<const double> comptes, int primer, int darrer, const OpcionsAjust& opcions = {});
ResultatAjust ajustaPics(std::span<const int32_t> comptes, int primer, int darrer, const OpcionsAjust& opcions = {});

// The peaks the fit would start from in [primer, darrer]: the significant local maxima (S / sigma S of
// at least 3) of the second difference smoothed at the width that answers best, strongest first, at
// most four; with the width found (Gaussian sigma, channels).
struct PicsInicials {
    std::vector<double> centroides;
    double sigma = 1;
};
PicsInicials trobaPicsInicials(std::span<const double> comptes, int primer, int darrer);
