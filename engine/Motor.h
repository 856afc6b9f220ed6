#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

struct Magatzem;
class EstatVisor;
class Missatges;
class Superficie;

// The margin left on every side of a plot, in picture units: the axes lie this far in, and every
// readout of a position on the plot takes it off again.
inline constexpr double kMargeGrafic = 300;

// The analysis and plotting engine: renders spectra into a surface and computes on the store.
// Routines keep their classic shape: no arguments beyond the picture to draw into (and a channel range
// for the background curve); they communicate through the store.
class Motor {
public:
    Motor(Magatzem& magatzem, EstatVisor& visor, Missatges& missatges);

    // Renderer
    void dibuixaEixos(Superficie& picture);
    void dibuixaEspectres(Superficie& picture);
    void dibuixaDarrerEspectre(Superficie& picture);
    void dibuixaCorbaFons(int canalDesDe, int canalFinsA);

    // Region and background fits
    void comprovaUnEspectre();
    void triaEspectre();
    // False when no line can be formed from the windows: the message is shown and the polynomial in
    // force stays, so the caller must not go on as if this region had been fitted.
    bool fonsMinimsQuadrats();
    void fonsRecta();
    void fonsParabola();
    void fonsCubica();
    void desactivaOrdres();
    void activaOrdres();

    // The region last evaluated, kept in the store (regioAvaluada): kept with the background method it
    // was evaluated with, and put back in force for as long as fes runs, the region in force coming back
    // afterwards; false, fes not run, while no region has been evaluated.
    void guardaRegioAvaluada(int16_t metodeFons);
    bool ambRegioAvaluada(const std::function<void()>& fes);

    // Peak statistics
    // areaBruta plus the stored counts of roiInici to roiFinal (none when roiFinal is the smaller).
    void calculaAreaBruta();
    void calculaAreaNeta();
    void calculaCentroide();
    void calculaFwhm();

    // Gaussian overlay
    void dibuixaGaussiana();

    // Reference lines of the identification report: a thin light-grey vertical stroke at each
    // (fractional) channel across the plot frame, the nuclide's name at its top, the names of close
    // lines on rows one under the other; nothing outside the displayed range. Drawn on the plot in
    // whatever retained-image mode it is in; the pen is left as it was.
    void dibuixaLiniesReferencia(const std::vector<double>& canals, std::string_view nom);

    // Exit confirmation
    void confirmaSortida();

private:
    // The background polynomial fons at x.
    double fons(double x) const;
    // A transform is usable only with a positive usable size and a positive divisor; otherwise nothing
    // is drawn through it.
    bool escalaXValida() const;
    bool escalaYValida() const;
    // The plot's sizes from the store as it stands, and its transforms from channel and counts to plot
    // units inside the frame's margins.
    struct Transformacio {
        double W;   // picture width
        double H;   // picture height
        double F;   // full scale
        double R;   // channels across the plot
        double c0;  // first channel shown
        double pas; // plot units per channel
        double x(double canal) const;
        double y(double comptes) const;
    };
    Transformacio transformacio() const;
    // The first and last table index of a loop over first..last, kept inside the table.
    static int primerIndex(int primer);
    static int darrerIndex(int darrer);

    Magatzem& m_magatzem;
    EstatVisor& m_visor;
    Missatges& m_missatges;

    // Line-mode work arrays: the picture x and y last computed for each channel index.
    std::array<double, 2051> m_liniaX{};
    std::array<double, 2051> m_liniaY{};
    double m_mitjanaPic = 0;
};
