#include "LiniesGamma.h"

#include <charconv>
#include <cmath>

namespace {

std::string_view retalla(std::string_view s)
{
    const auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && blanc(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blanc(s.back()))
        s.remove_suffix(1);
    return s;
}

// The whole field as a number, in the C locale whatever the program's locale is; nothing may follow.
bool nombre(std::string_view s, double& valor)
{
    if (s.empty())
        return false;
    const char* fi = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), fi, valor);
    return ec == std::errc() && p == fi && std::isfinite(valor);
}

bool llegeixLinia(std::string_view linia, LiniaGamma& l)
{
    std::vector<std::string_view> camps;
    std::size_t inici = 0;
    for (;;) {
        const std::size_t p = linia.find(';', inici);
        camps.push_back(retalla(linia.substr(inici, p == std::string_view::npos ? std::string_view::npos : p - inici)));
        if (p == std::string_view::npos)
            break;
        inici = p + 1;
    }
    if ((camps.size() != 5 && camps.size() != 7) || camps[0].empty())
        return false;
    const bool set = camps.size() == 7;
    const std::string_view semi = camps[set ? 4 : 3];
    l.nuclid = std::string(camps[0]);
    if (!nombre(camps[1], l.energia) || !(l.energia > 0))
        return false;
    {
        // Shown later with as many decimals as the library gives.
        const std::size_t punt = camps[1].find('.');
        const std::size_t exponent = camps[1].find_first_of("eE");
        l.decimalsEnergia = exponent != std::string_view::npos ? -1
                            : punt == std::string_view::npos   ? 0
                                                               : int(camps[1].size() - punt - 1);
    }
    if (camps[2] == "-") {
        l.intensitat = -1;
    } else if (!nombre(camps[2], l.intensitat) || l.intensitat < 0) {
        return false;
    }
    l.semiperiode = semi == "-" ? std::string() : std::string(semi);
    l.font = std::string(camps[set ? 6 : 4]);
    if (set) {
        // "-" for an uncertainty not known; a number only where its value is given, and not below zero.
        const auto incertesa = [](std::string_view c, bool hiHaValor, double& v) {
            return c == "-" || (hiHaValor && nombre(c, v) && v >= 0);
        };
        if (!incertesa(camps[3], l.intensitat >= 0, l.sigmaIntensitat) ||
            !incertesa(camps[5], !l.semiperiode.empty(), l.sigmaSemiperiode))
            return false;
    }
    return true;
}

} // namespace

bool semiperiodeEnSegons(std::string_view text, double& segons, double* unitat)
{
    text = retalla(text);
    const std::size_t blanc = text.find(' ');
    if (blanc == std::string_view::npos)
        return false;
    double v = 0;
    if (!nombre(text.substr(0, blanc), v) || !(v > 0))
        return false;
    const std::string_view u = retalla(text.substr(blanc + 1));
    constexpr double dia = 86400.0;
    double f = 0;
    if (u == "a")
        f = 365.2422 * dia;
    else if (u == "d")
        f = dia;
    else if (u == "h")
        f = 3600;
    else if (u == "min")
        f = 60;
    else if (u == "s")
        f = 1;
    else if (u == "ms")
        f = 1e-3;
    else if (u == "us")
        f = 1e-6;
    else
        return false;
    segons = v * f;
    if (!std::isfinite(segons) || !(segons > 0))
        return false;
    if (unitat)
        *unitat = f;
    return true;
}

bool LiniaGamma::semiperiodeSegons(double& segons, double& sigma) const
{
    double unitat = 0;
    if (!semiperiodeEnSegons(semiperiode, segons, &unitat))
        return false;
    sigma = sigmaSemiperiode > 0 ? sigmaSemiperiode * unitat : 0;
    return true;
}

BibliotecaGamma BibliotecaGamma::llegeix(std::string_view text)
{
    BibliotecaGamma b;
    std::size_t numero = 0;
    while (!text.empty()) {
        const std::size_t p = text.find('\n');
        const std::string_view linia = retalla(text.substr(0, p));
        text = p == std::string_view::npos ? std::string_view() : text.substr(p + 1);
        ++numero;
        if (linia.empty() || linia.front() == '#')
            continue;
        LiniaGamma l;
        if (llegeixLinia(linia, l)) {
            b.m_linies.push_back(std::move(l));
        } else {
            ++b.m_rebutjades;
            b.m_numerosRebutjats.push_back(numero);
        }
    }
    return b;
}

std::vector<LiniaGamma> BibliotecaGamma::liniesDe(std::string_view nuclid, double desDe, double finsA) const
{
    std::vector<LiniaGamma> r;
    for (const LiniaGamma& l : m_linies) {
        if (l.nuclid == nuclid && l.energia >= desDe && l.energia <= finsA)
            r.push_back(l);
    }
    return r;
}
