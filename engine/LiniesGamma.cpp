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
    if (camps.size() != 5 || camps[0].empty())
        return false;
    l.nuclid = std::string(camps[0]);
    if (!nombre(camps[1], l.energia) || !(l.energia > 0))
        return false;
    if (camps[2] == "-") {
        l.intensitat = -1;
    } else if (!nombre(camps[2], l.intensitat) || l.intensitat < 0) {
        return false;
    }
    l.semiperiode = camps[3] == "-" ? std::string() : std::string(camps[3]);
    l.font = std::string(camps[4]);
    return true;
}

} // namespace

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
