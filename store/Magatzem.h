#pragma once

#include "Metadades.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

// Number of points per spectrum and of slots in the tables (slot 8 exists but no window shows it).
inline constexpr int kPunts = 2050;
inline constexpr int kSlots = 9;
// Slots the windows can show.
inline constexpr int kSlotsVisibles = 8;

// One table of 2050 x 9 32-bit entries, allocated once and never resized.
// An index outside the table never reaches memory: strict builds (sanitizers) abort so the fault is
// seen, ordinary builds clamp it into the table.
class Taula {
public:
    Taula() : m_dades(std::make_unique<int32_t[]>(std::size_t(kPunts) * kSlots)) {}

    int32_t& operator()(int i, int s) { return m_dades[index(i, s)]; }
    int32_t operator()(int i, int s) const { return m_dades[index(i, s)]; }

    static bool dinsTaula(int i, int s) { return i >= 0 && i < kPunts && s >= 0 && s < kSlots; }

    // The points 0 to kPunts - 1 of slot s, one after the other, for loops that walk a spectrum
    // without a checked access per point; the loop keeps its indices inside 0..kPunts - 1.
    const int32_t* fila(int s) const { return &m_dades[index(0, s)]; }

private:
    static std::size_t index(int i, int s);
    std::unique_ptr<int32_t[]> m_dades;
};

// The spectrum colours of slots 0 to 7 (red + 256 x green + 65536 x blue), the store's colours from
// the start.
inline constexpr std::array<int32_t, 8> kColorsEspectres = {
    0x000000, 0xFF0000, 0x0000FF, 0x00FF00, 0xC0C000, 0xC000C0, 0x00C0C0, 0x404000,
};

// How the background under a region is formed: the least-squares line through the windows beside
// it, or a curve through points picked on the plot (a parabola through three, a cubic through four, a
// line through two). Cap: no method chosen, the polynomial in force is the last point fit's.
enum class MetodeFons : int16_t { Cap = 0, MinimsQuadrats = 1, Parabola = 2, Cubica = 3, Recta = 4 };

// The region last evaluated, as the evaluation left it: its bounds, the spectrum, the viewer's
// background method at the time and the background polynomial. The Gaussian command works on it, and
// so may others.
struct RegioAvaluada {
    bool avaluada = false; // no region has been evaluated yet
    int16_t roiInici = 0;
    int16_t roiFinal = 0;
    int16_t espectre = 0;
    MetodeFons metodeFons = MetodeFons::Cap;
    double fonsA = 0;
    double fonsB = 0;
    double fonsC = 0;
    double fonsD = 0;
};

// The program-wide shared store. Fields keep the program's own names; every window and routine
// reads and writes them directly. Everything starts at zero or empty but the spectrum colours.
struct Magatzem {
    // Spectrum tables
    Taula canals;
    Taula comptes;
    int16_t nombreEspectres = 0;

    // Display state
    int16_t canalInicial = 0;
    int16_t canalFinal = 0;
    int16_t canalsVisibles = 0;
    int32_t escalaVertical = 0;
    int16_t ampladaGrafic = 0;
    int16_t alcadaGrafic = 0;
    int16_t grossorLinia = 0;
    int16_t estilLinia = 0;
    int16_t modeLinia = 0;
    // Entries 8 to 10 are never shown.
    std::array<int32_t, 11> colors = {kColorsEspectres[0], kColorsEspectres[1], kColorsEspectres[2],
                                      kColorsEspectres[3], kColorsEspectres[4], kColorsEspectres[5],
                                      kColorsEspectres[6], kColorsEspectres[7]};
    int16_t espectreDibuixat = 0;

    // Energy calibration
    double calibratM = 0;
    double calibratN = 0;
    std::string unitatsEnergia;

    // Region analysis
    int16_t roiInici = 0;
    int16_t roiFinal = 0;
    int16_t espectreSeleccionat = 0;
    double fonsA = 0;
    double fonsB = 0;
    double fonsC = 0;
    double fonsD = 0;
    std::array<double, 5> puntsFonsX{};
    std::array<double, 5> puntsFonsY{};
    RegioAvaluada regioAvaluada;

    // Points each slot's load put into the tables (0: not known, the whole table counts); the points
    // beyond are never data. Set with the counts by whoever loads the slot, moved with them.
    std::array<int16_t, kSlots> puntsCarregats{};

    // What each slot's file said about its measurement (live and real time, date, calibrations);
    // empty for the program's own formats. Set with the counts by whoever loads the slot.
    std::array<MetadadesEspectre, kSlots> metadades{};
};

// Takes the spectrum in `slot` out of the store: the spectra after it move down one slot each, in
// their order, whole (every point of the table, the rest of an earlier load included, and what its
// file said of the measurement), so each
// stands where a load in that order would have put it; the slot freed at the top is zeroed as at
// start-up. The region fields follow their spectrum: the evaluated region of the spectrum taken out
// is forgotten. False, nothing changed, for a slot that holds no spectrum.
bool treuEspectre(Magatzem& magatzem, int slot);

// Light grey of every overlay the engine draws.
inline constexpr int32_t kGrisClar = 0xC0C0C0;

// The channel window the program starts with, and the viewer's reset comes back to: 2050 points
// across the plot, channels 0 to 2047 listed.
inline void posaFinestraInicial(Magatzem& m)
{
    m.canalsVisibles = 2050;
    m.canalInicial = 0;
    m.canalFinal = 2047;
}

// The whole display state the program starts with: that window, spectra as solid one-pixel points.
inline void posaVistaInicial(Magatzem& m)
{
    posaFinestraInicial(m);
    m.grossorLinia = 1;
    m.modeLinia = 0;
    m.estilLinia = 0;
}
