#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// One gamma or X-ray line of the library: the nuclide that emits it, its energy in keV, its emission
// intensity per 100 decays (negative when none applies: annihilation, fluorescence X-rays), the
// nuclide's half-life as written (with its unit) and the evaluation it comes from.
struct LiniaGamma {
    std::string nuclid;
    double energia = 0;
    double intensitat = -1;
    std::string semiperiode;
    std::string font;

    bool teIntensitat() const { return intensitat >= 0; }
};

// The gamma-line library, read once from its text: one line per gamma line, five fields separated by
// semicolons (nuclide; energy keV; intensity %; half-life; source); blank lines and lines starting
// with # are skipped. A line that does not fit is left out and counted, never guessed at.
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
