// converteix [--agrupa K] [--registre N | --suma] INPUT OUTPUT
//
// Turns a spectrum file of any format the program reads (ORTEC .Spe/.Chn/.Spc, IEC 61455, Canberra
// CNF, N42, CSV, the program's own) into Zentavo's text format (the ".cal" option): five header
// lines, then one record "channel, counts, 0" per line, and prints the file's energy calibration
// converted for the grouping (M and N of the calibration panel). The input is read through a window
// of fixed size and only regular files are read, so neither a long file nor a pipe or device holds
// it up. --agrupa K sums each K neighbouring channels into one, for spectra of more than 2050
// channels. OUTPUT is a new file: an existing one is never overwritten.
#include "Formats.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxCanals = 2050; // the program holds channels 0 to 2049

[[noreturn]] void falla(const std::string& text)
{
    std::cerr << "converteix: " << text << "\n";
    std::exit(1);
}

std::string nomFitxer(const std::string& cami)
{
    const auto p = cami.find_last_of('/');
    return p == std::string::npos ? cami : cami.substr(p + 1);
}

std::string numero(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.10g", v);
    return b;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t k = 1;
    long registre = -1;
    bool suma = false;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--agrupa" && i + 1 < argc) {
            char* fi = nullptr;
            const long v = std::strtol(argv[++i], &fi, 10);
            if (*fi != '\0' || v < 1 || v > 64)
                falla("--agrupa takes a whole number from 1 to 64");
            k = std::size_t(v);
        } else if (a == "--registre" && i + 1 < argc) {
            char* fi = nullptr;
            registre = std::strtol(argv[++i], &fi, 10);
            if (*fi != '\0' || registre < 1)
                falla("--registre takes the number of a record, from 1");
        } else if (a == "--suma") {
            suma = true;
        } else if (a == "-h" || a == "--help") {
            std::cout << "usage: converteix [--agrupa K] [--registre N | --suma] INPUT OUTPUT\n"
                         "  INPUT: a spectrum file: ORTEC .Spe, .Chn or .Spc, IEC 61455, Canberra CNF, N42,\n"
                         "         a channel,counts CSV or one column of counts, or the program's own formats\n"
                         "  OUTPUT: a new Zentavo text spectrum (load it with the .cal option)\n"
                         "  --agrupa K: sum each K neighbouring channels (for more than 2050 channels)\n"
                         "  --registre N: the Nth spectrum of a file of several; --suma: all of them summed\n";
            return 0;
        } else {
            args.push_back(a);
        }
    }
    if (args.size() != 2)
        falla("usage: converteix [--agrupa K] [--registre N | --suma] INPUT OUTPUT (--help says more)");
    const std::string& entrada = args[0];
    const std::string& sortida = args[1];

    const formats::Lectura lectura = formats::llegeix(entrada);
    if (!lectura.correcta())
        falla(entrada + ": " + lectura.error);
    const formats::Fitxer& fitxer = *lectura.fitxer;
    const auto& rs = fitxer.registres;
    formats::Registre r;
    if (suma) {
        r = formats::suma(rs);
    } else if (registre > 0) {
        if (std::size_t(registre) > rs.size())
            falla(entrada + " holds " + std::to_string(rs.size()) + " spectra, not " + std::to_string(registre));
        r = rs[std::size_t(registre - 1)];
    } else if (rs.size() > 1) {
        std::string llista;
        for (std::size_t i = 0; i < rs.size(); ++i)
            llista += "\n  " + std::to_string(i + 1) + ": " + rs[i].nom;
        falla(entrada + " holds " + std::to_string(rs.size()) +
              " spectra; choose one with --registre N or sum them with --suma:" + llista);
    } else {
        r = rs.front();
    }

    const std::size_t canalsFitxer = r.comptes.size();
    const std::vector<double> comptes = formats::agrupa(r.comptes, int(k));
    if (comptes.size() > kMaxCanals) {
        const int cal = formats::factorAgrupament(comptes.size() * k, kMaxCanals);
        falla(entrada + " holds " + std::to_string(canalsFitxer) + " channels, Zentavo at most " +
              std::to_string(kMaxCanals) + "; --agrupa " + std::to_string(cal) + " sums them into fewer");
    }
    std::vector<int32_t> enters(comptes.size());
    for (std::size_t i = 0; i < comptes.size(); ++i) {
        const double v = std::nearbyint(comptes[i]);
        if (!(v >= -2147483648.0 && v <= 2147483647.0))
            falla("the counts of channel " + std::to_string(i) + " (" + numero(comptes[i]) +
                  ") do not fit a count of the program");
        enters[i] = int32_t(v);
    }

    std::vector<std::string> capcalera;
    capcalera.push_back("Converted from " + nomFitxer(entrada) + " (" + formats::nomFormat(fitxer.format) + "), " +
                        std::to_string(comptes.size()) + " channels");
    if (!r.titol.empty())
        capcalera.push_back(r.titol);
    if (!r.dataInici.empty())
        capcalera.push_back("Measured " + r.dataInici);
    if (r.tempsViu && r.tempsReal)
        capcalera.push_back("Live and real time (s): " + numero(*r.tempsViu) + " " + numero(*r.tempsReal));
    if (k > 1)
        capcalera.push_back("Each channel is the sum of " + std::to_string(k) + " channels of the source");
    // Five header lines, exactly: the description, cut or filled up.
    capcalera.resize(5);
    std::string text;
    for (std::string l : capcalera) {
        for (char& c : l)
            if (c == '"' || c == '\r' || c == '\n')
                c = '\''; // a double quote would end the quoted field early
        text += "\"" + l + "\"\r\n";
    }
    for (std::size_t i = 0; i < enters.size(); ++i)
        text += std::to_string(i) + ", " + std::to_string(enters[i]) + ", 0\r\n";

    // "x": the file must be new; an existing one is left as it is.
    std::FILE* f = std::fopen(sortida.c_str(), "wbx");
    if (!f) {
        if (errno == EEXIST)
            falla(sortida + " already exists; it is left as it is (name a new file)");
        falla("cannot create " + sortida + ": " + std::strerror(errno));
    }
    const bool escrit = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (std::fclose(f) != 0 || !escrit) {
        std::remove(sortida.c_str());
        falla("cannot write " + sortida);
    }
    std::cout << "converteix: " << comptes.size() << " channels written to " << sortida << "\n";
    if (const auto c = formats::calibratLinial(r, int(k), comptes.size())) {
        std::cout << "converteix: the file's energy calibration for this grouping: M = " << numero(c->M)
                  << ", N = " << numero(c->N) << " " << (r.unitatsEnergia.empty() ? "keV" : r.unitatsEnergia);
        if (c->corbat)
            std::cout << " (the best line of a curved calibration; at most " << numero(c->desviacioMaxima)
                      << " from it)";
        std::cout << "\n";
    } else {
        std::cout << "converteix: the file has no energy calibration\n";
    }
    return 0;
}
