#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// What a spectrum's file said about its measurement, kept beside the counts of its slot. A file of
// the program's own two formats says none of it: every field stays empty. Channels here are the
// file's own channels; `agrupament` says how many of them each point of the slot sums.
struct MetadadesEspectre {
    std::optional<double> tempsViu;  // live time, seconds
    std::optional<double> tempsReal; // real time, seconds
    std::string dataInici;           // start of the measurement, ISO 8601 "yyyy-mm-ddThh:mm:ss"; empty if unknown
    // Energy of file channel x: sum of calibratEnergia[i] * x^i (usually keV); empty if the file has none.
    std::vector<double> calibratEnergia;
    std::string unitatsEnergia; // "keV" unless the file says otherwise; empty without a calibration
    // Deviation pairs (energy, offset to add) where the file gives them.
    std::vector<std::pair<double, double>> desviacions;
    // FWHM as the file gives it: coefficients of its polynomial in file channels (or in energy, see below).
    std::vector<double> calibratFwhm;
    bool fwhmEnEnergia = false; // the FWHM polynomial's variable is energy (N42), not the channel
    std::string detector;       // the detector's description
    std::string instrument;     // the instrument's or the acquisition program's description
    std::string titol;          // the file's own title or sample description
    std::string format;         // the format the file was read as, e.g. "ORTEC .Spe"
    int agrupament = 1;         // file channels summed into each point of the slot (1, 2, 4 ...)
    int canalsFitxer = 0;       // the file's channel count before grouping; 0 if unknown

    // Energy at slot point p (the centre of its group of file channels), if the file had a calibration.
    std::optional<double> energiaPunt(double p) const
    {
        if (calibratEnergia.empty())
            return std::nullopt;
        const double x = p * agrupament + (agrupament - 1) / 2.0;
        double e = 0;
        for (auto it = calibratEnergia.rbegin(); it != calibratEnergia.rend(); ++it)
            e = e * x + *it;
        return e;
    }
};
