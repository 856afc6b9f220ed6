#pragma once

#include "CercaPics.h"
#include "LiniesGamma.h"

#include <span>
#include <string>
#include <vector>

// One row of the peak table: the peak, its energy through the calibration, and what explains it.
struct PicIdentificat {
    PicTrobat pic;
    bool teEnergia = false;  // a calibration is in force
    double energia = 0;      // keV
    double sigmaEnergia = 0; // keV
    double fwhmEnergia = 0;  // keV
    bool teCandidat = false;
    LiniaGamma candidat;   // the best library line
    double diferencia = 0; // keV, line minus peak
    // How the peak is explained when no nuclide's line is its candidate: "escapament simple",
    // "escapament doble", "suma" (of two other peaks), or empty.
    std::string regla;
    bool explicat() const { return teCandidat || !regla.empty(); }
};

// A nuclide whose lines are found, with the figures of its score.
struct NuclidTrobat {
    std::string nuclid;
    double puntuacio = 0;
    int trobades = 0;  // its lines of >= 1 % met by a peak
    int esperades = 0; // its lines of >= 1 % in range and above the detection limit
    std::vector<LiniaGamma> liniesTrobades;
    std::vector<int> pics;           // the peak of each line found (index into the table)
    std::vector<LiniaGamma> absents; // strong expected lines with no peak
};

// The whole spectrum at once: the search, the energies, the nuclides and each peak's candidate.
// Without a calibration (M = 0) only the search is made.
//
// The score of a nuclide, over its lines of at least 1 % inside the spectrum's energy range, is a sum
// of evidence in units of z^2 (z = N / sigma N of a peak, the square a log-likelihood ratio's scale):
// - a line is met when a peak lies within max(0.6 FWHM, min(3 sigma E, FWHM), 0.3 keV) of it; it adds q z^2,
//   q = exp(-(dE / tolerance)^2) the closeness (consistent energies weigh fully);
// - the nuclide's size A is the intensity-weighted median of N / (I eps(E)) over its lines met (eps a
//   rough efficiency shape: flat to 150 keV, E^-0.8 above, falling below 60 keV), so each line not met
//   has an expected N = A I eps(E); it counts as expected when that is above the detection limit
//   L = 2.71 + 4.65 sqrt(B) there (B the counts within 1.25 FWHM of its channel), and a missing line
//   expected at three times L or more takes off the z^2 it would have had, N^2 / (N + B);
// - the nuclides are taken greedily, best first; a peak already explained by a nuclide taken before
//   (or by an annihilation or X-ray line) counts a tenth for the next ones, so one peak does not make
//   many nuclides, and a nuclide none of whose lines met is a peak still unexplained is not taken.
// Nuclides whose score reaches the square of the search's threshold (one line at the threshold) are
// listed, in the order taken.
struct AnalisiEspectre {
    ResultatCerca cerca;
    std::vector<PicIdentificat> pics;
    std::vector<NuclidTrobat> nuclids;
    bool calibrat = false;
    double energiaMinima = 0, energiaMaxima = 0; // keV, the spectrum's range
};

// counts: the slot's loaded points; E = (M x channel + N) x aKeV keV.
AnalisiEspectre analitzaEspectre(std::span<const double> comptes, double M, double N, double aKeV,
                                 const OpcionsCerca& opcions, const BibliotecaGamma& biblioteca);

struct Magatzem;
struct RegioAvaluada;

// The region of a found peak as the viewer would evaluate it picked by ROI: its centre +- 1.5 FWHM
// (whole channels, kept in the loaded points), slot s, the least-squares line over the classic
// windows beside it. Not evaluated (avaluada false) when no line can be formed there.
RegioAvaluada regioDelPic(const Magatzem& m, int slot, const PicTrobat& pic, int punts);
