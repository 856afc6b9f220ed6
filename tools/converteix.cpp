// converteix [--agrupa K] INPUT OUTPUT
//
// Turns a spectrum from another program into Zentavo's text format (the ".cal" option): five header
// lines, then one record "channel, counts, 0" per line. INPUT is either
//   - a CSV of two columns, channel and counts (commas, semicolons, tabs or blanks between them; lines
//     that do not start with a number, such as a "channel,counts" heading, are skipped), or
//   - an ASCII .Spe file: the counts after its "$DATA:" line and the line "first last" below it.
// --agrupa K sums each K neighbouring channels into one, for spectra of more than 2050 channels.
// OUTPUT is a new file: an existing one is never overwritten. The header lines are written in quotes,
// so a comma in a title (as in many .Spe files) cannot split a field and shift the records.
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxCanals = 2050; // the program holds channels 0 to 2049

struct Espectre {
    std::vector<int64_t> canals;
    std::vector<int64_t> comptes;
    std::vector<std::string> capcalera; // up to five lines of description
};

[[noreturn]] void falla(const std::string& text)
{
    std::cerr << "converteix: " << text << "\n";
    std::exit(1);
}

std::string sensePuntes(std::string s)
{
    const auto a = s.find_first_not_of(" \t\r\n");
    const auto b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A whole number of counts from a text: decimals are rounded, halves to even, as the program's
// reader does with them.
bool nombre(const std::string& text, int64_t& valor)
{
    const std::string t = sensePuntes(text);
    if (t.empty())
        return false;
    char* fi = nullptr;
    errno = 0;
    const double v = std::strtod(t.c_str(), &fi);
    if (fi == t.c_str() || *fi != '\0' || errno == ERANGE || !std::isfinite(v))
        return false;
    if (v < -2147483648.0 || v > 2147483647.0)
        return false;
    valor = int64_t(std::nearbyint(v));
    return true;
}

std::vector<std::string> linies(const std::string& cami)
{
    std::ifstream f(cami, std::ios::binary);
    if (!f)
        falla("cannot open " + cami + ": " + std::strerror(errno));
    std::vector<std::string> out;
    std::string l;
    while (std::getline(f, l)) {
        if (!l.empty() && l.back() == '\r')
            l.pop_back();
        out.push_back(l);
    }
    return out;
}

std::string nomFitxer(const std::string& cami)
{
    const auto p = cami.find_last_of('/');
    return p == std::string::npos ? cami : cami.substr(p + 1);
}

Espectre llegeixSpe(const std::vector<std::string>& ls, const std::string& cami)
{
    Espectre e;
    e.capcalera.push_back("Converted from " + nomFitxer(cami) + " (ASCII .Spe)");
    std::string id, data, temps;
    std::size_t k = 0;
    for (; k < ls.size(); ++k) {
        const std::string clau = sensePuntes(ls[k]);
        const std::string seguent = k + 1 < ls.size() ? sensePuntes(ls[k + 1]) : std::string();
        if (clau == "$SPEC_ID:")
            id = seguent;
        else if (clau == "$DATE_MEA:")
            data = "Measured " + seguent;
        else if (clau == "$MEAS_TIM:")
            temps = "Live and real time (s): " + seguent;
        else if (clau == "$DATA:")
            break;
    }
    if (k == ls.size())
        falla(cami + ": no $DATA: line");
    if (k + 1 >= ls.size())
        falla(cami + ": nothing after $DATA:");
    std::istringstream rang(ls[k + 1]);
    int64_t primer = 0, darrer = -1;
    if (!(rang >> primer >> darrer) || darrer < primer)
        falla(cami + ": the line after $DATA: is not \"first last\"");
    const std::size_t n = std::size_t(darrer - primer + 1);
    for (std::size_t j = k + 2; j < ls.size() && e.comptes.size() < n; ++j) {
        if (sensePuntes(ls[j]).rfind('$', 0) == 0)
            break;
        std::istringstream camps(ls[j]);
        std::string camp;
        while (camps >> camp && e.comptes.size() < n) {
            int64_t v = 0;
            if (!nombre(camp, v))
                falla(cami + ":" + std::to_string(j + 1) + ": not a count: " + camp);
            e.canals.push_back(primer + int64_t(e.comptes.size()));
            e.comptes.push_back(v);
        }
    }
    if (e.comptes.size() != n)
        falla(cami + ": $DATA: announces " + std::to_string(n) + " channels, the file holds " +
              std::to_string(e.comptes.size()));
    for (const std::string& l : {id, data, temps})
        if (!l.empty())
            e.capcalera.push_back(l);
    return e;
}

Espectre llegeixCsv(const std::vector<std::string>& ls, const std::string& cami)
{
    Espectre e;
    e.capcalera.push_back("Converted from " + nomFitxer(cami) + " (channel and counts)");
    for (std::size_t j = 0; j < ls.size(); ++j) {
        std::string l = ls[j];
        for (char& c : l)
            if (c == ',' || c == ';' || c == '\t')
                c = ' ';
        std::istringstream camps(l);
        std::string a, b, resta;
        if (!(camps >> a))
            continue; // empty line
        int64_t canal = 0, compte = 0;
        if (!nombre(a, canal)) {
            if (e.comptes.empty())
                continue; // a heading before the data
            falla(cami + ":" + std::to_string(j + 1) + ": not a channel number: " + a);
        }
        if (!(camps >> b) || !nombre(b, compte))
            falla(cami + ":" + std::to_string(j + 1) + ": no counts after channel " + a);
        if (camps >> resta)
            falla(cami + ":" + std::to_string(j + 1) + ": more than two columns");
        e.canals.push_back(canal);
        e.comptes.push_back(compte);
    }
    if (e.comptes.empty())
        falla(cami + ": no line of channel and counts");
    return e;
}

Espectre agrupa(const Espectre& e, std::size_t k)
{
    Espectre g;
    g.capcalera = e.capcalera;
    g.capcalera.push_back("Each channel is the sum of " + std::to_string(k) + " channels of the source");
    for (std::size_t i = 0; i < e.comptes.size(); i += k) {
        int64_t suma = 0;
        for (std::size_t j = i; j < i + k && j < e.comptes.size(); ++j)
            suma += e.comptes[j];
        if (suma < INT32_MIN || suma > INT32_MAX)
            falla("the sum of channels " + std::to_string(i) + " to " + std::to_string(i + k - 1) +
                  " does not fit a count of the program");
        g.canals.push_back(int64_t(i / k));
        g.comptes.push_back(suma);
    }
    return g;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t k = 1;
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--agrupa" && i + 1 < argc) {
            const long v = std::strtol(argv[++i], nullptr, 10);
            if (v < 1 || v > 64)
                falla("--agrupa takes a whole number from 1 to 64");
            k = std::size_t(v);
        } else if (a == "-h" || a == "--help") {
            std::cout << "usage: converteix [--agrupa K] INPUT OUTPUT\n"
                         "  INPUT: a channel,counts CSV or an ASCII .Spe file with $DATA:\n"
                         "  OUTPUT: a new Zentavo text spectrum (load it with the .cal option)\n"
                         "  --agrupa K: sum each K neighbouring channels (for more than 2050 channels)\n";
            return 0;
        } else {
            args.push_back(a);
        }
    }
    if (args.size() != 2)
        falla("usage: converteix [--agrupa K] INPUT OUTPUT (--help says more)");
    const std::string& entrada = args[0];
    const std::string& sortida = args[1];

    const std::vector<std::string> ls = linies(entrada);
    bool spe = false;
    for (const std::string& l : ls)
        spe = spe || sensePuntes(l) == "$DATA:";
    Espectre e = spe ? llegeixSpe(ls, entrada) : llegeixCsv(ls, entrada);
    if (k > 1)
        e = agrupa(e, k);
    if (e.comptes.size() > kMaxCanals) {
        const std::size_t cal = (e.comptes.size() + kMaxCanals - 1) / kMaxCanals;
        falla(entrada + " holds " + std::to_string(e.comptes.size()) + " channels, Zentavo at most " +
              std::to_string(kMaxCanals) + "; --agrupa " + std::to_string(cal) + " sums them into fewer");
    }
    for (std::size_t i = 0; i < e.canals.size(); ++i)
        if (e.canals[i] < INT32_MIN || e.canals[i] > INT32_MAX)
            falla("channel number " + std::to_string(e.canals[i]) + " does not fit the program");

    e.capcalera[0] += ", " + std::to_string(e.comptes.size()) + " channels";
    // Five header lines, exactly: the description, cut or filled up.
    e.capcalera.resize(5);
    std::string text;
    for (std::string l : e.capcalera) {
        for (char& c : l)
            if (c == '"')
                c = '\''; // a double quote would end the quoted field early
        text += "\"" + l + "\"\r\n";
    }
    for (std::size_t i = 0; i < e.comptes.size(); ++i)
        text += std::to_string(e.canals[i]) + ", " + std::to_string(e.comptes[i]) + ", 0\r\n";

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
    std::cout << "converteix: " << e.comptes.size() << " channels written to " << sortida << "\n";
    return 0;
}
