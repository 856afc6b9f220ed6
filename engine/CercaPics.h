#pragma once

#include <span>
#include <string>
#include <vector>

struct Magatzem;

// FWHM as a function of energy, FWHM(E) = sqrt(a + b E + c E^2), in the energy's unit; valid once
// fitted from peaks (CalibratPics.h) and then used by the search while the program runs.
struct CalibratFwhm {
    double a = 0, b = 0, c = 0;
    bool valid = false;

    // NaN when not valid or when a + bE + cE^2 is not positive at E.
    double operator()(double energia) const;
};

// One peak the search found, in channels (the point number of the spectrum, as regions count them).
struct PicTrobat {
    double canal = 0;
    double sigmaCanal = 0;
    double fwhm = 0;          // channels
    double area = 0;          // net counts N
    double sigmaArea = 0;     // sigma of N
    double significancia = 0; // the search's own statistic, in sigma
    int grup = 0;             // index into ResultatCerca::grups
    bool ajustat = false;     // figures from the peak fit; false: the search's own estimates

    double senyal() const { return sigmaArea > 0 ? area / sigmaArea : 0; }
};

// Overlapping peaks, fitted together over one region of channels (both bounds included).
struct GrupPics {
    int primer = 0;
    int darrer = 0;
    std::vector<int> pics; // indices into ResultatCerca::pics, by channel
};

// What a peak fit is given for one group: the whole spectrum, the region, the search's starting values
// for each of its peaks (canal, fwhm, area set). It writes its figures into the same peaks and sets
// ajustat; false when it could not fit (the starting values then stay).
class AjustGrup {
public:
    virtual ~AjustGrup() = default;
    virtual bool ajusta(std::span<const double> comptes, int primer, int darrer, std::span<PicTrobat> pics) const = 0;
};

struct OpcionsCerca {
    double llindar = 3; // significance a peak needs, in sigma
    // The width from a FWHM calibration in energy through E = M x channel + N (when valid and M != 0);
    // otherwise estimated from the spectrum's own strongest isolated peaks.
    CalibratFwhm fwhmEnergia;
    double M = 0;
    double N = 0;
    // The fit of each group; null: the search's own estimates.
    const AjustGrup* ajust = nullptr;
};

struct ResultatCerca {
    std::vector<PicTrobat> pics; // by channel
    std::vector<GrupPics> grups;
    // The width used, in channels: FWHM(channel) = sqrt(a + b channel + c channel^2).
    double fwhmA = 9, fwhmB = 0, fwhmC = 0;
    bool ampladaDeCalibrat = false; // from the FWHM calibration; false: from the spectrum
    int ampladesMesurades = 0;      // strong isolated peaks the width was measured on
    std::string avis;               // why the search found nothing to work on ("" when it ran)

    double fwhmCanal(double canal) const;
};

// Finds the peaks of one spectrum: its counts from point 0 to the last point loaded, nothing beyond.
// The filter is a generalised second difference: at every channel the counts are weighed by a
// Gaussian of the local FWHM (integrated over each channel) minus its own mean over a window of about
// +-1.5 FWHM, so a constant or straight background gives nothing; the sum S, its Poisson variance
// V = sum k^2 y, and z = S / sqrt V, at the model's width and at seven tenths of it (the larger z
// counts). Local maxima of z at or above the threshold are peaks, none within a FWHM past the filter's
// reach from the first counting channel (a discriminator's cut); peaks whose regions (+-1.5 FWHM)
// touch form a group fitted together.
ResultatCerca cercaPics(std::span<const double> comptes, const OpcionsCerca& opcions);

// The points a slot holds from its first to its last loaded point (the store's count of points loaded;
// without one, to its last point that is not empty), as counts. Points beyond are never part of it.
std::vector<double> comptesCarregats(const Magatzem& m, int slot);
