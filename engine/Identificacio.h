#pragma once

#include "AjustPics.h"
#include "AvaluacioRegio.h"
#include "LiniesGamma.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct Magatzem;
struct RegioAvaluada;

// A library line near the peak and how far it lies from the centroid's energy (line minus peak, keV).
struct Candidat {
    LiniaGamma linia;
    double diferencia = 0;
    int pic = -1; // the fitted peak it was found for (index into the fit's peaks), -1 the classic centroid
};

// A fitted peak in energy, with the calibration in force (valid when the report's calibrat is set).
struct PicEnergia {
    double centroide = 0, sigmaCentroide = 0; // in the calibration's unit
    double fwhm = 0, sigmaFwhm = 0;
};

// The figures of one region's report. Values whose "te..." flag is false could not be formed and are
// shown as not available.
struct InformeRegio {
    // The region's evaluation, the one the result panel shows: bounds, G, B, N, centroid, variance
    // and FWHM.
    ResultatRegio regio;

    double sigmaNeta = 0;    // sigma of N
    bool sigmaAprox = false; // point-picked background: no counting error of B is known
    bool teSenyal = false;
    double senyal = 0; // N / sigma N

    bool teSigmaCentroide = false;
    double sigmaCentroide = 0;
    // A peak worth naming: N / sigma N of at least 3 and the centroid inside the region.
    bool picSignificatiu = false;

    // The fit of the region (always tried when the region has a spectrum) and its peaks in energy.
    bool ambAjust = false;
    OpcionsAjust opcionsAjust;
    ResultatAjust ajust;
    std::vector<PicEnergia> picsEnergia;
    bool ajustSignificatiu = false; // a converged fit with a peak worth naming

    bool calibrat = false; // M != 0
    std::string unitats;   // the calibration's unit text, trimmed
    bool unitatsDesconegudes = false;
    double aKeV = 1;             // factor from the calibration's unit to keV
    double centroideEnergia = 0; // in the calibration's unit
    double fwhmEnergia = 0;      // in the calibration's unit
    double tolerancia = 0;       // keV: max(FWHM in energy, 2 |M|)
    std::vector<Candidat> candidats;

    // What the spectrum's file said of the measurement (empty for the program's own formats).
    std::optional<double> tempsViu;  // s
    std::optional<double> tempsReal; // s
    std::string dataInici;
};

// The report of region r (the region last evaluated, as the store keeps it: bounds, slot, polynomial
// and the background method) on the store as it stands. G, B, N, the centroid and the FWHM are
// avaluaRegio's, the result panel's figures.
//
// sigma N, least-squares background: the line fitted to the M window points (x_k, y_k) is
// linear in their counts, yhat(x) = sum_k w_k(x) y_k with w_k(x) = 1/M + (x - xbar)(x_k - xbar)/Sxx,
// xbar the mean of the x_k and Sxx = sum_k (x_k - xbar)^2. So B = sum_i yhat(x_i) = sum_k W_k y_k with
// W_k = sum_i w_k(x_i) (a channel in both windows, as in a one-channel region, counts twice). N is then
// linear in the counts, N = sum_j a_j y_j with a_j = [j in the region] - W_j, so for Poisson counts
// Var(N) = sum_j a_j^2 max(y_j, 0): G + Var(B) less twice the covariance of the two edge channels, which
// are in G and in the windows; sigma N = sqrt(Var(N)).
// sigma N, point-picked backgrounds: their points are readout positions, not counts, so only
// sigma N = sqrt(G + max(B, 0)) is given, marked approximate.
// sigma c, propagated in full: c = S1 / S0 with S0 = sum_i (y_i - b_i), S1 = sum_i i (y_i - b_i) over the
// region, b_i the background at channel i; with the least-squares background b_i = sum_k w_k(x_i) y_k, so
// dc/dy_j = ([j in the region] (j - c) - sum_i (i - c) w_j(x_i)) / S0 and Var(c) = sum_j (dc/dy_j)^2 y_j;
// a point-picked background takes no counts, so only the region's terms remain. Given when S0 > 0.
// With a calibration (M != 0) the centroid's energy E = M c + N and the FWHM |M| FWHM in the
// calibration's unit; the candidates are the library lines within max(FWHM, 2 |M|) keV of the peak,
// nearest first, equally near ones by higher intensity, at most ten.
//
// The fit (AjustPics.h) runs over the slot's loaded points with the options given. When it converged,
// the candidates come from its peaks worth naming, each within max(FWHM, 2 |M|) + sigma of its centroid
// in energy; otherwise from the classic centroid when that peak is worth naming; otherwise none.
// Without options (std::nullopt) no fit is tried and the report is the classic one alone.
InformeRegio calculaInforme(const Magatzem& m, const RegioAvaluada& r, const BibliotecaGamma& biblioteca,
                            const std::optional<OpcionsAjust>& opcions = OpcionsAjust{});

// The points of slot s that hold data: the ones its load put there, the whole table when not known.
int puntsCarregats(const Magatzem& m, int s);

// The variance of the least-squares background under region r as the formula above gives it, and
// whether it could be formed (two distinct window channels at least).
bool varianciaFonsMinimsQuadrats(const Magatzem& m, const RegioAvaluada& r, double& variancia);

// keV per unit of the calibration's unit text: "MeV" and "eV" in any case, keV or an empty text 1;
// any other text 1 with desconeguda set.
double factorKeV(std::string_view unitats, bool& desconeguda);

// The report as label and value pairs in the order shown; the candidates follow as rows of five
// columns (nuclide, energy keV, intensity %, half-life, difference keV).
struct ElementInforme {
    std::string etiqueta;
    std::string valor;
};
std::vector<ElementInforme> elementsInforme(const InformeRegio& informe, std::string_view fitxer);
std::array<std::string, 5> columnesCandidat(const Candidat& c);
// The fitted part: its label and value pairs (state, fit range, model, chi2/ndf, candidates), and one
// row of seven columns per fitted peak (number, centroid channels, centroid energy, FWHM channels,
// FWHM energy, N, N / sigma N), each value with its sigma.
std::vector<ElementInforme> elementsAjust(const InformeRegio& informe);
std::array<std::string, 7> columnesPicAjustat(const InformeRegio& informe, std::size_t pic);
// The fitted part as text: its pairs and one line per peak.
std::string textAjust(const InformeRegio& informe);
// A number of the report: "#.####" with a 0 before a leading point and no point after a whole number
// (0.0126, 12, 0, -0.5).
std::string numeroInforme(double v);
// One text: every item on its own line, a tab between label and value; the candidates one a line.
std::string textInforme(const std::vector<ElementInforme>& elements, const std::vector<Candidat>& candidats,
                        std::string_view missatgeCalibrat);

// Energy calibration from two peaks: each pair is a region's centroid channel and the energy (keV) of
// the line taken for it. Two pairs of different channels give E = M x channel + N; a third pair
// replaces the older one.
class CalibratPerPics {
public:
    enum class Resultat { Refusat, Guardat, Calculat };
    struct Parella {
        double canal = 0;
        double energia = 0;
    };

    // Refused (and nothing kept) when the pair's channel rounds to the channel of the pair it would
    // be paired with, or when channel or energy is not a finite number.
    Resultat afegeix(double canal, double energia);
    int nombreParelles() const { return m_nombre; }
    const std::array<Parella, 2>& parelles() const { return m_parelles; }
    double M() const { return m_M; }
    double N() const { return m_N; }

private:
    std::array<Parella, 2> m_parelles{};
    int m_nombre = 0;
    double m_M = 0;
    double m_N = 0;
};

// A calibration number as the calibration boxes hold it: enough digits that reading it back gives the
// same value to ten significant digits, a full stop as decimal point.
std::string textCalibrat(double v);
