#pragma once

#include "Activitat.h"
#include "AjustPics.h"
#include "Eficiencia.h"
#include "LiniesGamma.h"

#include <functional>
#include <span>
#include <string>
#include <vector>

// From a spectrum to its nuclides' activities: each library line looked for where the energy
// calibration puts it, the peaks there found and fitted, matched to the line, and what a laboratory
// reports made of them. No Qt, no store.

// The energy (keV) of a channel of the loaded counts, channel k the k-th count (its middle), and the
// number of loaded channels. The energy must rise with the channel over the spectrum.
struct CalibratCanals {
    std::function<double(double)> energia;
    int canals = 0;

    bool valid() const;
    // The channel at energy e (keV), by bisection; false outside the spectrum.
    bool canalDe(double e, double& canal) const;
};

// One line looked for: the peak taken for it, if any, and whether it is a detection.
struct PicDeLinia {
    LiniaGamma linia;
    double canalEsperat = 0; // where the calibration puts the line
    bool ajustat = false;    // a fitted peak lies on the line
    PicAjustat pic;          // that peak (channels)
    double fonsFinestra = 0; // B in a window one FWHM wide on the peak, from the fit's background
    double fraccio = 0;      // the peak's share inside that window
    bool detectat = false;   // N f above Currie's L_C of that B
    std::string motiu;       // why not, when not fitted
};

// Looks for each line (energies in keV, intensities in % as the library has them) in the counts: the
// region around the expected channel, fitted with peaks started at the line, the other lines of the
// list in the region, the search's peaks there and the peaks the fit's finder sees (four at most); the fitted peak
// nearest the line taken when its centroid lies within max(1 channel, FWHM / 2) of it. Lines of several nuclides looked
// for together are fitted as the multiplets they make. picsCerca: the channels of the peaks a search of the whole
// spectrum found (cercaPics), started too where they fall in a region, after the lines.
std::vector<PicDeLinia> ajustaLinies(std::span<const double> comptes, const CalibratCanals& calibrat,
                                     const std::vector<LiniaGamma>& linies, std::span<const double> picsCerca = {});

// FWHM (channels) against energy, FWHM^2 = a + b E fitted to the detected peaks (one peak: FWHM
// proportional to sqrt E). Invalid with no peak.
struct ModelFwhm {
    bool valid = false;
    double a = 0, b = 0;
    double fwhm(double energia) const;
    static ModelFwhm dePics(const std::vector<PicDeLinia>& pics, const CalibratCanals& calibrat);
};

// The lines of one nuclide in the library that a measurement can use: with an intensity, inside the
// spectrum and the efficiency curve's energies, not the annihilation energy (whose peak every source
// of positrons and pair production shares).
std::vector<LiniaGamma> liniesUtils(const BibliotecaGamma& b, const std::string& nuclid, double eMin, double eMax);
// The library's nuclides with a half-life, in the library's order.
std::vector<std::string> nuclidsAmbSemiperiode(const BibliotecaGamma& b);

// A row of the table: whether the nuclide is detected (one of its lines is), its activity then from
// every line with a fitted peak of positive area, or why there is none; and the detection limit of
// its most sensitive line (largest eps I) from the continuum there.
struct FilaActivitat {
    std::string nuclid;
    std::vector<PicDeLinia> pics; // its lines as looked for
    bool detectat = false;        // some line detected
    bool teActivitat = false;
    ActivitatNuclid activitat;
    bool teLimit = false;
    double energiaLimit = 0; // the line the limit is of
    LimitDeteccio limit;
    std::string missatge; // why a figure is missing
};

FilaActivitat analitzaNuclid(const std::string& nuclid, const std::vector<LiniaGamma>& linies,
                             const std::vector<PicDeLinia>& pics, std::span<const double> comptes,
                             const CalibratCanals& calibrat, const ModelFwhm& fwhm, const CorbaEficiencia& corba,
                             const Mesura& mesura);

// Efficiency points from a calibration source's spectrum: its nuclide's lines found and fitted, the
// detected ones made into points with puntsDeFont. False with a message when no line is detected or
// the input is refused.
bool puntsDeFontEspectre(const std::vector<LiniaGamma>& linies, const std::vector<PicDeLinia>& pics, double activitat,
                         double sigmaActivitat, const Mesura& mesura, PuntsDeFont& punts, std::string& error);
