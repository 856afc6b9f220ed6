#include "Identificacio.h"

#include "Magatzem.h"
#include "Nombres.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

constexpr std::size_t kMaximCandidats = 10;

// The report's own texts, in one place.
namespace etiquetes {
constexpr const char* espectre = "Espectre";
constexpr const char* primerCanal = "Primer canal";
constexpr const char* darrerCanal = "Darrer canal";
constexpr const char* fons = "Fons";
constexpr const char* fonsMinimsQuadrats = "mínims quadrats (grau 1)";
constexpr const char* fonsPunts = "per punts";
constexpr const char* bruta = "Àrea bruta G";
constexpr const char* neta = "Àrea neta N";
constexpr const char* senyal = "N/σN";
constexpr const char* centroide = "Centroide (canals)";
constexpr const char* fwhm = "FWHM (canals)";
constexpr const char* centroideEnergia = "Centroide (energia)";
constexpr const char* fwhmEnergia = "FWHM (energia)";
constexpr const char* nota = "Nota";
constexpr const char* candidats = "Candidats";
constexpr const char* calibrat = "Calibrat";
constexpr const char* aprox = " aprox.";
constexpr const char* noDisponible = "—";
constexpr const char* unitatsDesconegudes = "Unitats desconegudes: es suposa keV";
constexpr const char* senseCalibrat = "Sense calibrat en energia no es pot identificar.";
constexpr const char* capCandidat = "cap línia de la biblioteca a prop";
} // namespace etiquetes

// Fixed number of decimals, locale-free like every other number text of the program.
std::string decimals(double v, int n)
{
    if (!std::isfinite(v))
        return etiquetes::noDisponible;
    char buf[64];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, n);
    if (ec != std::errc())
        return etiquetes::noDisponible;
    std::string s(buf, p);
    if (s.find_first_not_of("-0.") == std::string::npos && !s.empty() && s.front() == '-')
        s.erase(0, 1); // no "-0.00"
    return s;
}

std::string retallat(std::string_view s)
{
    const auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blanc(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blanc(s.back()))
        s.remove_suffix(1);
    return std::string(s);
}

std::string minuscules(std::string s)
{
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return s;
}

} // namespace

double factorKeV(std::string_view unitats, bool& desconeguda)
{
    const std::string u = minuscules(retallat(unitats));
    desconeguda = false;
    if (u.empty() || u == "kev")
        return 1;
    if (u == "mev")
        return 1000;
    if (u == "ev")
        return 0.001;
    desconeguda = true;
    return 1;
}

namespace {

bool slotValid(int s) { return s >= 0 && s < kSlots; }

// The channel indices of the two least-squares windows, kept inside the table as the fit keeps them.
template <typename F>
void perPuntFinestra(const RegioAvaluada& r, F f)
{
    perCanalFinestresFons(r.roiInici, r.roiFinal, f);
}

} // namespace

bool varianciaFonsMinimsQuadrats(const Magatzem& m, const RegioAvaluada& r, double& variancia)
{
    variancia = 0;
    const int s = r.espectre;
    if (!slotValid(s))
        return false;

    double M = 0, sumaX = 0;
    perPuntFinestra(r, [&](int j) {
        M += 1;
        sumaX += m.canals(j, s);
    });
    if (M < 2)
        return false;
    const double xMitja = sumaX / M;
    double sxx = 0;
    perPuntFinestra(r, [&](int j) {
        const double d = m.canals(j, s) - xMitja;
        sxx += d * d;
    });
    if (!(sxx > 0))
        return false;

    // sum_i w_k(x_i) = n/M + (sum_i x_i - n xbar)(x_k - xbar)/Sxx over the region's n channels.
    double n = 0, sumaRegio = 0;
    for (int i = std::max<int>(r.roiInici, 0); i <= std::min<int>(r.roiFinal, kPunts - 1); ++i) {
        n += 1;
        sumaRegio += m.canals(i, s);
    }
    const double desviacioRegio = sumaRegio - n * xMitja;
    double v = 0;
    perPuntFinestra(r, [&](int j) {
        const double W = n / M + desviacioRegio * (m.canals(j, s) - xMitja) / sxx;
        v += W * W * std::max(double(m.comptes(j, s)), 0.0);
    });
    if (!std::isfinite(v))
        return false;
    variancia = v;
    return true;
}

InformeRegio calculaInforme(const Magatzem& m, const RegioAvaluada& r, const BibliotecaGamma& biblioteca)
{
    InformeRegio inf;
    inf.regio = avaluaRegio(m, r);
    const ResultatRegio& reg = inf.regio;
    if (!slotValid(r.espectre))
        return inf;

    const double G = std::max(double(reg.bruta), 0.0);
    double varB = 0;
    if (r.metodeFons == MetodeFons::MinimsQuadrats && varianciaFonsMinimsQuadrats(m, r, varB)) {
        inf.sigmaNeta = std::sqrt(G + varB);
    } else {
        inf.sigmaAprox = true;
        inf.sigmaNeta = std::sqrt(G + std::max(reg.fons, 0.0));
    }
    if (inf.sigmaNeta > 0 && std::isfinite(inf.sigmaNeta)) {
        inf.teSenyal = true;
        inf.senyal = double(reg.neta) / inf.sigmaNeta;
    }

    if (reg.teFwhm && reg.neta > 0) {
        inf.teSigmaCentroide = true;
        inf.sigmaCentroide = std::sqrt(reg.variancia) / std::sqrt(double(reg.neta));
    }

    inf.calibrat = m.calibratM != 0 && std::isfinite(m.calibratM) && std::isfinite(m.calibratN);
    inf.unitats = retallat(m.unitatsEnergia);
    inf.aKeV = factorKeV(m.unitatsEnergia, inf.unitatsDesconegudes);
    if (!inf.calibrat || !reg.teCentroide)
        return inf;

    inf.centroideEnergia = m.calibratM * reg.centroide + m.calibratN;
    inf.fwhmEnergia = reg.teFwhm ? std::abs(m.calibratM) * reg.fwhm : 0;
    const double eKeV = inf.centroideEnergia * inf.aKeV;
    inf.tolerancia = std::max(inf.fwhmEnergia * inf.aKeV, 2 * std::abs(m.calibratM) * inf.aKeV);

    for (const LiniaGamma& l : biblioteca.linies()) {
        const double d = l.energia - eKeV;
        if (std::abs(d) <= inf.tolerancia)
            inf.candidats.push_back({l, d});
    }
    std::stable_sort(inf.candidats.begin(), inf.candidats.end(), [](const Candidat& a, const Candidat& b) {
        const double da = std::abs(a.diferencia), db = std::abs(b.diferencia);
        if (da != db)
            return da < db;
        return a.linia.intensitat > b.linia.intensitat;
    });
    if (inf.candidats.size() > kMaximCandidats)
        inf.candidats.resize(kMaximCandidats);
    return inf;
}

std::vector<ElementInforme> elementsInforme(const InformeRegio& inf, std::string_view fitxer)
{
    namespace e = etiquetes;
    std::vector<ElementInforme> r;
    const auto afegeix = [&r](std::string etiqueta, std::string valor) {
        r.push_back({std::move(etiqueta), std::move(valor)});
    };
    afegeix(e::espectre, std::string(fitxer));
    const ResultatRegio& reg = inf.regio;
    afegeix(e::primerCanal, textEnter(reg.regio.roiInici));
    afegeix(e::darrerCanal, textEnter(reg.regio.roiFinal));
    afegeix(e::fons, inf.sigmaAprox ? e::fonsPunts : e::fonsMinimsQuadrats);
    afegeix(e::bruta, textEnter(reg.bruta));
    afegeix(e::neta, textEnter(reg.neta) + " ± " + decimals(inf.sigmaNeta, 1) + (inf.sigmaAprox ? e::aprox : ""));
    afegeix(e::senyal, inf.teSenyal ? decimals(inf.senyal, 1) : e::noDisponible);
    afegeix(e::centroide, reg.teCentroide ? formatQuatreDecimals(reg.centroide) +
                                                (inf.teSigmaCentroide ? " ± " + formatQuatreDecimals(inf.sigmaCentroide) : "")
                                          : e::noDisponible);
    afegeix(e::fwhm, reg.teFwhm ? formatQuatreDecimals(reg.fwhm) : e::noDisponible);
    if (inf.calibrat) {
        const std::string unitat = " " + (inf.unitats.empty() ? std::string("keV") : inf.unitats);
        afegeix(e::centroideEnergia, reg.teCentroide ? formatQuatreDecimals(inf.centroideEnergia) + unitat : e::noDisponible);
        afegeix(e::fwhmEnergia, reg.teFwhm ? formatQuatreDecimals(inf.fwhmEnergia) + unitat : e::noDisponible);
        if (inf.unitatsDesconegudes)
            afegeix(e::nota, e::unitatsDesconegudes);
        afegeix(e::candidats, inf.candidats.empty() ? e::capCandidat : textEnter(long(inf.candidats.size())));
    } else {
        afegeix(e::candidats, e::senseCalibrat);
    }
    return r;
}

std::array<std::string, 5> columnesCandidat(const Candidat& c)
{
    const LiniaGamma& l = c.linia;
    std::string diferencia = decimals(c.diferencia, 2);
    if (c.diferencia > 0 && diferencia.find_first_not_of("0.") != std::string::npos)
        diferencia = '+' + diferencia;
    return {l.nuclid, formatQuatreDecimals(l.energia),
            l.teIntensitat() ? textSimple(l.intensitat) : std::string(etiquetes::noDisponible),
            l.semiperiode.empty() ? std::string(etiquetes::noDisponible) : l.semiperiode, diferencia};
}

std::string textInforme(const std::vector<ElementInforme>& elements, const std::vector<Candidat>& candidats,
                        std::string_view missatgeCalibrat)
{
    std::string t;
    for (const ElementInforme& e : elements)
        t += e.etiqueta + '\t' + e.valor + '\n';
    int n = 0;
    for (const Candidat& c : candidats) {
        const auto col = columnesCandidat(c);
        t += "Candidat " + textEnter(++n) + '\t' + col[0] + ", " + col[1] + " keV, " + col[2] + " %, " + col[3] +
             ", " + col[4] + " keV\n";
    }
    if (!missatgeCalibrat.empty())
        t += std::string(etiquetes::calibrat) + '\t' + std::string(missatgeCalibrat) + '\n';
    return t;
}

CalibratPerPics::Resultat CalibratPerPics::afegeix(double canal, double energia)
{
    if (!std::isfinite(canal) || !std::isfinite(energia))
        return Resultat::Refusat;
    if (m_nombre == 0) {
        m_parelles[0] = {canal, energia};
        m_nombre = 1;
        return Resultat::Guardat;
    }
    // The new pair goes with the only one kept, or with the newer of two (the older is replaced).
    const Parella company = m_parelles[std::size_t(m_nombre - 1)];
    if (arrodoneix(company.canal) == arrodoneix(canal))
        return Resultat::Refusat;
    const double M = (energia - company.energia) / (canal - company.canal);
    const double N = company.energia - M * company.canal;
    // Two lines of one energy would give M = 0, which is no calibration at all.
    if (!(M != 0) || !std::isfinite(M) || !std::isfinite(N))
        return Resultat::Refusat;
    m_parelles = {company, Parella{canal, energia}};
    m_nombre = 2;
    m_M = M;
    m_N = N;
    return Resultat::Calculat;
}

std::string textCalibrat(double v)
{
    if (!std::isfinite(v))
        return "0";
    char buf[64];
    const auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
    return ec == std::errc() ? std::string(buf, p) : std::string("0");
}
