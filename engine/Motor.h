#pragma once

#include "AvaluacioRegio.h"
#include "GeometriaGrafic.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

struct Magatzem;
class EstatVisor;
class Missatges;
class Superficie;

// The analysis and plotting engine: renders spectra into a surface and computes on the store.
// Every routine that draws is handed the picture to draw into, first; the plot's sizes, the spectra
// and the region in force come from the store.
class Motor {
public:
    Motor(Magatzem& magatzem, EstatVisor& visor, Missatges& missatges);

    // Renderer
    void dibuixaEixos(Superficie& picture);
    void dibuixaEspectres(Superficie& picture);
    void dibuixaDarrerEspectre(Superficie& picture);
    void dibuixaCorbaFons(Superficie& picture, int canalDesDe, int canalFinsA);

    // Region and background fits; each fit draws its curve into the picture.
    void comprovaUnEspectre();
    void triaEspectre();
    // False when no line can be formed from the windows: the message is shown and the polynomial in
    // force stays, so the caller must not go on as if this region had been fitted.
    bool fonsMinimsQuadrats(Superficie& picture);
    void fonsRecta(Superficie& picture);
    void fonsParabola(Superficie& picture);
    void fonsCubica(Superficie& picture);
    void desactivaOrdres();
    void activaOrdres();

    // The region in force (roiInici, roiFinal, espectreSeleccionat and the polynomial) evaluated,
    // with the background method it was formed by.
    ResultatRegio avaluaRegioEnCurs(MetodeFons metode) const;
    // The region of an evaluation kept in the store (regioAvaluada) for the commands that work on it.
    void guardaRegioAvaluada(const ResultatRegio& resultat);

    // Gaussian overlay of an evaluated region: the bell of its centroid and variance over its
    // background, from the mean of the five channels around the centroid.
    void dibuixaGaussiana(Superficie& picture, const ResultatRegio& resultat);

    // Reference lines of the identification report: a thin light-grey vertical stroke at each
    // (fractional) channel across the plot frame, the nuclide's name at its top, the names of close
    // lines on rows one under the other; nothing outside the displayed range. Drawn on the plot in
    // whatever retained-image mode it is in; the pen is left as it was.
    void dibuixaLiniesReferencia(Superficie& picture, const std::vector<double>& canals, std::string_view nom);

    // Exit confirmation
    void confirmaSortida();

private:
    // The background polynomial fons at x.
    double fons(double x) const;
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
