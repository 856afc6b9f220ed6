#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One gamma or X-ray line of the library: the nuclide that emits it, its energy in keV, its emission
// intensity per 100 decays (negative when none applies: annihilation, fluorescence X-rays) and its
// standard uncertainty, the nuclide's half-life as written (with its unit) and its uncertainty in that
// unit (negative when not known), and the evaluation it comes from.
struct LiniaGamma {
    std::string nuclid;
    double energia = 0;
    int decimalsEnergia = -1; // digits after the point in the library's energy field (-1: not from a text)
    double intensitat = -1;
    std::string semiperiode;
    std::string font;
    double sigmaIntensitat = -1;
    double sigmaSemiperiode = -1;

    bool teIntensitat() const { return intensitat >= 0; }
    // The half-life and its uncertainty in seconds; false when the line has no half-life that reads.
    // A missing uncertainty gives sigma 0.
    bool semiperiodeSegons(double& segons, double& sigma) const;
};

// A half-life as the gamma-line library writes it ("5.2711 a", "6.15 h"), in seconds. Units: a (the
// tropical year, 365.2422 d, as the decay data evaluations use), d, h, min, s, ms, us. Returns false for
// an empty text, an unknown unit or a value that is not a positive finite number. When unitat is given
// it receives the seconds of one unit, so that an uncertainty written in the same unit converts too.
bool semiperiodeEnSegons(std::string_view text, double& segons, double* unitat = nullptr);

// The gamma-line library, read once from its text: one line per gamma line, seven fields separated
// by semicolons (nuclide; energy keV; intensity %; sigma of the intensity %; half-life; sigma of the
// half-life in its unit; source), or the older five (nuclide; energy; intensity; half-life; source)
// with no uncertainties; blank lines and lines starting with # are skipped. A line that does not fit
// is left out and counted, never guessed at.
class BibliotecaGamma {
public:
    static BibliotecaGamma llegeix(std::string_view text);

    const std::vector<LiniaGamma>& linies() const { return m_linies; }
    std::size_t liniesRebutjades() const { return m_rebutjades; }
    // The 1-based line numbers of the text lines left out, for the test of the shipped file.
    const std::vector<std::size_t>& numerosRebutjats() const { return m_numerosRebutjats; }

    // Every line of one nuclide whose energy lies from desDe to finsA keV, both included, in the
    // library's order.
    std::vector<LiniaGamma> liniesDe(std::string_view nuclid, double desDe, double finsA) const;

private:
    std::vector<LiniaGamma> m_linies;
    std::size_t m_rebutjades = 0;
    std::vector<std::size_t> m_numerosRebutjats;
};
