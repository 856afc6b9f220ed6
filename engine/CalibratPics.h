#pragma once

#include "CercaPics.h"
#include "LiniesGamma.h"

#include <span>
#include <string>
#include <vector>

// One peak taken for a calibration: its channel with sigma and the energy (keV) given to it.
struct PuntCalibrat {
    double canal = 0;
    double sigmaCanal = 0;
    double energia = 0;
};

// E = M x channel + N through the points by weighted least squares, weights 1 / (M0 sigma_channel)^2
// with M0 the slope of the unweighted line (sigma 0 or unknown: the points weigh alike).
// sigmaM, sigmaN and covMN from the weights alone; when chi^2 per degree of freedom exceeds 1 they are
// widened by its square root (the scatter says the sigmas were too small).
// The quadratic term q of the weighted parabola E = N2 + M2 x + q x^2 through the same points (three
// points at least), with its sigma, shows whether a line is enough.
struct RectaCalibrat {
    bool valida = false;
    std::string motiu; // why not, when not valid
    double M = 0, N = 0;
    double sigmaM = 0, sigmaN = 0, covMN = 0;
    double chi2 = 0;
    int graus = 0;               // points - 2
    std::vector<double> pesos;   // the weight of each point
    std::vector<double> residus; // energy minus the line's, keV, per point
    bool teQuadratic = false;
    double q = 0, sigmaQ = 0;
};
RectaCalibrat rectaPonderada(std::span<const PuntCalibrat> punts);

// FWHM(E) = sqrt(a + bE + cE^2) through (E, FWHM, sigma FWHM) points, least squares on FWHM^2 with
// weights 1 / (2 FWHM sigma)^2; three terms from three points of distinct energies, a + bE from two, a
// from one. Not valid when the result is not positive over the points' energies.
struct PuntFwhm {
    double energia = 0;
    double fwhm = 0;
    double sigmaFwhm = 0;
};
CalibratFwhm ajustaFwhm(std::span<const PuntFwhm> punts);

// The sources "Calibrar automàticament" offers, and the lines (keV, intensity %) each brings: the
// library's lines of its nuclides of at least 1 %.
struct FontCalibrat {
    std::string nom;
    std::vector<std::string> nuclids;
};
const std::vector<FontCalibrat>& fontsCalibrat();
std::vector<LiniaGamma> liniesFont(const FontCalibrat& font, const BibliotecaGamma& biblioteca);

// Calibration from nothing: the found peaks matched against the source's lines. Every pair of strong
// peaks and every pair of lines proposes a line E = M x + N (M between 0.01 and 50 keV per channel); the
// proposal whose lines meet the most peak area within tolerance (max(1 keV, FWHM) after calibration)
// is refined by rectaPonderada over its matches, twice. The matched pairs come back with the line.
struct Aparellament {
    int pic = -1; // index into the peaks given
    LiniaGamma linia;
    double residu = 0; // keV, line energy minus M x channel + N
};
struct CalibratAutomatic {
    bool trobat = false;
    std::string motiu;
    RectaCalibrat recta;
    std::vector<Aparellament> aparellats;
};
CalibratAutomatic calibraAutomaticament(std::span<const PicTrobat> pics, std::span<const LiniaGamma> linies);
