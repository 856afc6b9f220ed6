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
constexpr const char* fonsB = "Fons B";
constexpr const char* capPicSignificatiu = "Cap pic significatiu a la regió";
constexpr const char* ambCentroideAjust = " (del centroide de l'ajust)";
constexpr const char* ajust = "Ajust";
constexpr const char* convergit = "convergit";
constexpr const char* noConvergit = "L'ajust no ha convergit";
constexpr const char* motiu = "Motiu";
constexpr const char* cua = "Cua";
constexpr const char* intervalAjust = "Interval de l'ajust";
constexpr const char* modelAjust = "Model";
constexpr const char* chi2 = "χ²/ndf";
constexpr const char* fonsAjust = "Fons sota l'ajust";
constexpr const char* picsAjust = "Pics de l'ajust";
constexpr const char* pic = "Pic";
constexpr const char* tempsViu = "Temps viu";
constexpr const char* tempsReal = "Temps real";
constexpr const char* inici = "Inici de la mesura";
constexpr const char* netaPerSegon = "N per segon de temps viu";
} // namespace etiquetes

namespace etiquetes {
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
template <typename F> void perPuntFinestra(const RegioAvaluada& r, F f)
{
    perCanalFinestresFons(r.roiInici, r.roiFinal, f);
}

} // namespace

namespace {

// The least-squares line of the two windows as weights on their counts: xbar, Sxx and M, and the
// coefficient of every table index j in B (W_j, summed over each time j stands in a window).
struct PesosFons {
    double M = 0, xMitja = 0, sxx = 0;
    std::vector<double> W; // by table index
};

bool pesosFons(const Magatzem& m, const RegioAvaluada& r, PesosFons& p)
{
    const int s = r.espectre;
    if (!slotValid(s))
        return false;
    double sumaX = 0;
    perPuntFinestra(r, [&](int j) {
        p.M += 1;
        sumaX += m.canals(j, s);
    });
    if (p.M < 2)
        return false;
    p.xMitja = sumaX / p.M;
    perPuntFinestra(r, [&](int j) {
        const double d = m.canals(j, s) - p.xMitja;
        p.sxx += d * d;
    });
    if (!(p.sxx > 0))
        return false;
    // sum_i w_k(x_i) = n/M + (sum_i x_i - n xbar)(x_k - xbar)/Sxx over the region's n channels.
    double n = 0, sumaRegio = 0;
    for (int i = std::max<int>(r.roiInici, 0); i <= std::min<int>(r.roiFinal, kPunts - 1); ++i) {
        n += 1;
        sumaRegio += m.canals(i, s);
    }
    const double desviacioRegio = sumaRegio - n * p.xMitja;
    p.W.assign(std::size_t(kPunts), 0.0);
    perPuntFinestra(
        r, [&](int j) { p.W[std::size_t(j)] += n / p.M + desviacioRegio * (m.canals(j, s) - p.xMitja) / p.sxx; });
    return true;
}

bool dinsRegio(const RegioAvaluada& r, int j) { return j >= r.roiInici && j <= r.roiFinal; }

} // namespace

bool varianciaFonsMinimsQuadrats(const Magatzem& m, const RegioAvaluada& r, double& variancia)
{
    variancia = 0;
    PesosFons p;
    if (!pesosFons(m, r, p))
        return false;
    double v = 0;
    for (int j = 0; j < kPunts; ++j) {
        const double W = p.W[std::size_t(j)];
        if (W != 0)
            v += W * W * std::max(double(m.comptes(j, r.espectre)), 0.0);
    }
    if (!std::isfinite(v))
        return false;
    variancia = v;
    return true;
}

int puntsCarregats(const Magatzem& m, int s)
{
    if (!slotValid(s))
        return 0;
    const int n = m.puntsCarregats[std::size_t(s)];
    return n > 0 ? std::min(n, kPunts) : kPunts;
}

namespace {

// The library lines within tolerancia keV of eKeV, nearest first, equally near by higher intensity, at
// most ten, each marked with the peak it was found for.
std::vector<Candidat> candidatsDe(const BibliotecaGamma& biblioteca, double eKeV, double tolerancia, int pic)
{
    std::vector<Candidat> c;
    // A calibration that overflows (M of 1e308) names no line, rather than every line.
    if (!std::isfinite(eKeV) || !std::isfinite(tolerancia))
        return c;
    for (const LiniaGamma& l : biblioteca.linies()) {
        const double d = l.energia - eKeV;
        if (std::abs(d) <= tolerancia)
            c.push_back({l, d, pic});
    }
    std::stable_sort(c.begin(), c.end(), [](const Candidat& a, const Candidat& b) {
        const double da = std::abs(a.diferencia), db = std::abs(b.diferencia);
        if (da != db)
            return da < db;
        return a.linia.intensitat > b.linia.intensitat;
    });
    if (c.size() > kMaximCandidats)
        c.resize(kMaximCandidats);
    return c;
}

bool picDigneDeNom(const RegioAvaluada& r, double senyal, double centroide)
{
    return senyal >= 3 && centroide >= r.roiInici && centroide <= r.roiFinal;
}

} // namespace

InformeRegio calculaInforme(const Magatzem& m, const RegioAvaluada& r, const BibliotecaGamma& biblioteca,
                            const std::optional<OpcionsAjust>& opcions)
{
    InformeRegio inf;
    inf.regio = avaluaRegio(m, r);
    inf.opcionsAjust = opcions.value_or(OpcionsAjust{});
    const ResultatRegio& reg = inf.regio;
    const int s = r.espectre;
    if (!slotValid(s))
        return inf;
    inf.tempsViu = m.metadades[std::size_t(s)].tempsViu;
    inf.tempsReal = m.metadades[std::size_t(s)].tempsReal;
    inf.dataInici = m.metadades[std::size_t(s)].dataInici;

    const int primer = std::max<int>(r.roiInici, 0);
    const int darrer = std::min<int>(r.roiFinal, kPunts - 1);
    const double G = std::max(double(reg.bruta), 0.0);
    PesosFons pesos;
    const bool minimsQuadrats = r.metodeFons == MetodeFons::MinimsQuadrats && pesosFons(m, r, pesos);
    if (minimsQuadrats) {
        // Var(N) = sum_j a_j^2 y_j with a_j = [j in the region] - W_j.
        double v = 0;
        for (int j = 0; j < kPunts; ++j) {
            const double a = (dinsRegio(r, j) ? 1.0 : 0.0) - pesos.W[std::size_t(j)];
            if (a != 0)
                v += a * a * std::max(double(m.comptes(j, s)), 0.0);
        }
        inf.sigmaNeta = std::sqrt(v);
    } else {
        inf.sigmaAprox = true;
        inf.sigmaNeta = std::sqrt(G + std::max(reg.fons, 0.0));
    }
    if (inf.sigmaNeta > 0 && std::isfinite(inf.sigmaNeta)) {
        inf.teSenyal = true;
        inf.senyal = double(reg.neta) / inf.sigmaNeta;
    }

    // sigma c in full: the region's own counts, and with the least-squares background every window
    // count through the line.
    if (reg.teCentroide) {
        const double c = reg.centroide;
        double S0 = 0, sumaDesv = 0, sumaDesvX = 0;
        for (int i = primer; i <= darrer; ++i) {
            const double x = m.canals(i, s);
            S0 += m.comptes(i, s) - fonsDe(r, x);
            sumaDesv += i - c;
            sumaDesvX += (i - c) * (x - pesos.xMitja);
        }
        if (S0 > 0 && std::isfinite(S0)) {
            double v = 0;
            for (int j = 0; j < kPunts; ++j) {
                double d = dinsRegio(r, j) ? j - c : 0.0;
                if (minimsQuadrats && pesos.W[std::size_t(j)] != 0) {
                    // sum_i (i - c) w_j(x_i), times the times j stands in a window (W_j / its per-window value).
                    const double wUna = sumaDesv / pesos.M + sumaDesvX * (m.canals(j, s) - pesos.xMitja) / pesos.sxx;
                    const double vegades = (j >= r.roiInici - kFinestraFons && j <= r.roiInici ? 1 : 0) +
                                           (j >= r.roiFinal && j <= r.roiFinal + kFinestraFons ? 1 : 0);
                    d -= vegades * wUna;
                }
                if (d != 0)
                    v += d * d * std::max(double(m.comptes(j, s)), 0.0);
            }
            const double sigma = std::sqrt(v) / S0;
            if (std::isfinite(sigma)) {
                inf.teSigmaCentroide = true;
                inf.sigmaCentroide = sigma;
            }
        }
    }
    inf.picSignificatiu = inf.teSenyal && reg.teCentroide && picDigneDeNom(r, inf.senyal, reg.centroide);

    // The fit over the slot's loaded points.
    if (opcions) {
        const int carregats = puntsCarregats(m, s);
        inf.ambAjust = true;
        inf.ajust = ajustaPics(std::span<const int32_t>(m.comptes.fila(s), std::size_t(carregats)), r.roiInici,
                               r.roiFinal, *opcions);
    }
    for (const PicAjustat& p : inf.ajust.pics)
        inf.ajustSignificatiu =
            inf.ajustSignificatiu || (inf.ajust.convergit && picDigneDeNom(r, p.senyal, p.centroide));

    inf.calibrat = m.calibratM != 0 && std::isfinite(m.calibratM) && std::isfinite(m.calibratN);
    inf.unitats = retallat(m.unitatsEnergia);
    inf.aKeV = factorKeV(m.unitatsEnergia, inf.unitatsDesconegudes);
    if (!inf.calibrat)
        return inf;

    const double M = m.calibratM, absM = std::abs(M);
    for (const PicAjustat& p : inf.ajust.pics)
        inf.picsEnergia.push_back(
            {M * p.centroide + m.calibratN, absM * p.sigmaCentroide, absM * p.fwhm, absM * p.sigmaFwhm});

    if (reg.teCentroide) {
        inf.centroideEnergia = M * reg.centroide + m.calibratN;
        inf.fwhmEnergia = reg.teFwhm ? absM * reg.fwhm : 0;
        inf.tolerancia = std::max(inf.fwhmEnergia * inf.aKeV, 2 * absM * inf.aKeV);
    }

    if (inf.ajust.convergit) {
        for (std::size_t k = 0; k < inf.ajust.pics.size(); ++k) {
            const PicAjustat& p = inf.ajust.pics[k];
            if (!picDigneDeNom(r, p.senyal, p.centroide))
                continue;
            const PicEnergia& e = inf.picsEnergia[k];
            const double tolerancia = std::max(e.fwhm, 2 * absM) * inf.aKeV + e.sigmaCentroide * inf.aKeV;
            const std::vector<Candidat> c = candidatsDe(biblioteca, e.centroide * inf.aKeV, tolerancia, int(k));
            inf.candidats.insert(inf.candidats.end(), c.begin(), c.end());
        }
    } else if (inf.picSignificatiu) {
        inf.candidats = candidatsDe(biblioteca, inf.centroideEnergia * inf.aKeV, inf.tolerancia, -1);
    }
    return inf;
}

namespace {

// A 0 before a leading point, and no point after a whole number.
std::string ambZero(std::string t)
{
    if (!t.empty() && t.back() == '.')
        t.pop_back();
    if (t.empty() || t == "-")
        return "0";
    if (t.front() == '.')
        t.insert(t.begin(), '0');
    else if (t.size() > 1 && t[0] == '-' && t[1] == '.')
        t.insert(t.begin() + 1, '0');
    return t;
}

} // namespace

std::string numeroInforme(double v)
{
    if (!std::isfinite(v))
        return etiquetes::noDisponible;
    return ambZero(formatQuatreDecimals(v));
}

namespace {

std::string ambSigma(double v, double sigma) { return numeroInforme(v) + " ± " + numeroInforme(sigma); }

std::string unitatDe(const InformeRegio& inf) { return " " + (inf.unitats.empty() ? std::string("keV") : inf.unitats); }

} // namespace

std::vector<ElementInforme> elementsInforme(const InformeRegio& inf, std::string_view fitxer)
{
    namespace e = etiquetes;
    std::vector<ElementInforme> r;
    const auto afegeix = [&r](std::string etiqueta, std::string valor) {
        r.push_back({std::move(etiqueta), std::move(valor)});
    };
    afegeix(e::espectre, std::string(fitxer));
    if (inf.tempsViu)
        afegeix(e::tempsViu, numeroInforme(*inf.tempsViu) + " s");
    if (inf.tempsReal)
        afegeix(e::tempsReal, numeroInforme(*inf.tempsReal) + " s");
    if (!inf.dataInici.empty())
        afegeix(e::inici, inf.dataInici);
    const ResultatRegio& reg = inf.regio;
    afegeix(e::primerCanal, textEnter(reg.regio.roiInici));
    afegeix(e::darrerCanal, textEnter(reg.regio.roiFinal));
    afegeix(e::fons, inf.sigmaAprox ? e::fonsPunts : e::fonsMinimsQuadrats);
    afegeix(e::bruta, textEnter(reg.bruta));
    afegeix(e::fonsB, decimals(reg.fons, 1));
    afegeix(e::neta, textEnter(reg.neta) + " ± " + decimals(inf.sigmaNeta, 1) + (inf.sigmaAprox ? e::aprox : ""));
    if (inf.tempsViu && *inf.tempsViu > 0)
        afegeix(e::netaPerSegon, numeroInforme(reg.neta / *inf.tempsViu) + " ± " +
                                     numeroInforme(inf.sigmaNeta / *inf.tempsViu) + " s⁻¹" +
                                     (inf.sigmaAprox ? e::aprox : ""));
    afegeix(e::senyal, inf.teSenyal ? decimals(inf.senyal, 1) : e::noDisponible);
    afegeix(e::centroide, reg.teCentroide ? (inf.teSigmaCentroide ? ambSigma(reg.centroide, inf.sigmaCentroide)
                                                                  : numeroInforme(reg.centroide))
                                          : e::noDisponible);
    afegeix(e::fwhm, reg.teFwhm ? numeroInforme(reg.fwhm) : e::noDisponible);
    if (inf.calibrat) {
        const std::string unitat = unitatDe(inf);
        afegeix(e::centroideEnergia, reg.teCentroide ? numeroInforme(inf.centroideEnergia) + unitat : e::noDisponible);
        afegeix(e::fwhmEnergia, reg.teFwhm ? numeroInforme(inf.fwhmEnergia) + unitat : e::noDisponible);
        if (inf.unitatsDesconegudes)
            afegeix(e::nota, e::unitatsDesconegudes);
        const bool delAjust = !inf.candidats.empty() && inf.candidats.front().pic >= 0;
        if (!inf.picSignificatiu && !delAjust)
            afegeix(e::candidats, e::capPicSignificatiu);
        else
            afegeix(e::candidats, inf.candidats.empty()
                                      ? e::capCandidat
                                      : textEnter(long(inf.candidats.size())) + (delAjust ? e::ambCentroideAjust : ""));
    } else {
        afegeix(e::candidats, e::senseCalibrat);
    }
    return r;
}

std::vector<ElementInforme> elementsAjust(const InformeRegio& inf)
{
    namespace e = etiquetes;
    std::vector<ElementInforme> r;
    if (!inf.ambAjust)
        return r;
    const ResultatAjust& a = inf.ajust;
    if (!a.convergit) {
        r.push_back({e::ajust, e::noConvergit});
        r.push_back({e::motiu, a.motiu});
        return r;
    }
    r.push_back({e::ajust, e::convergit});
    r.push_back({e::intervalAjust, textEnter(a.primerCanal) + " – " + textEnter(a.darrerCanal)});
    std::string model = "fons grau " + textEnter(a.grauFons);
    if (a.esglao)
        model += ", esglaó";
    if (a.cua)
        model += ", cua";
    if (a.pics.size() > 1)
        model += a.ampladaComuna ? ", amplada comuna" : ", amplades lliures";
    r.push_back({e::modelAjust, model});
    if (a.cua)
        r.push_back({e::cua, "η " + decimals(a.cuaFraccio, 2) + ", τ " + decimals(a.cuaLongitud, 2) + " canals"});
    r.push_back({e::chi2, decimals(a.chi2PerGrau(), 2) + " (ndf " + textEnter(a.ndf) + ")"});
    r.push_back({e::fonsAjust, decimals(a.fonsSota, 1)});
    r.push_back({e::picsAjust, inf.ajustSignificatiu ? textEnter(long(a.pics.size())) : e::capPicSignificatiu});
    return r;
}

std::array<std::string, 7> columnesPicAjustat(const InformeRegio& inf, std::size_t k)
{
    std::array<std::string, 7> c;
    if (k >= inf.ajust.pics.size())
        return c;
    const PicAjustat& p = inf.ajust.pics[k];
    c[0] = textEnter(long(k + 1));
    c[1] = ambSigma(p.centroide, p.sigmaCentroide);
    c[3] = ambSigma(p.fwhm, p.sigmaFwhm);
    if (inf.calibrat && k < inf.picsEnergia.size()) {
        const PicEnergia& e = inf.picsEnergia[k];
        c[2] = ambSigma(e.centroide, e.sigmaCentroide) + unitatDe(inf);
        c[4] = ambSigma(e.fwhm, e.sigmaFwhm) + unitatDe(inf);
    } else {
        c[2] = c[4] = etiquetes::noDisponible;
    }
    c[5] = decimals(p.area, 1) + " ± " + decimals(p.sigmaArea, 1);
    c[6] = decimals(p.senyal, 1);
    return c;
}

std::string textAjust(const InformeRegio& inf)
{
    std::string t;
    for (const ElementInforme& e : elementsAjust(inf))
        t += e.etiqueta + '\t' + e.valor + '\n';
    if (!inf.ajust.convergit)
        return t;
    for (std::size_t k = 0; k < inf.ajust.pics.size(); ++k) {
        const auto c = columnesPicAjustat(inf, k);
        t += std::string(etiquetes::pic) + ' ' + c[0] + "\tcentroide " + c[1] + " canals, " + c[2] + "; FWHM " + c[3] +
             " canals, " + c[4] + "; N " + c[5] + "; N/σN " + c[6] + '\n';
    }
    return t;
}

std::array<std::string, 5> columnesCandidat(const Candidat& c)
{
    const LiniaGamma& l = c.linia;
    std::string diferencia = decimals(c.diferencia, 2);
    if (c.diferencia > 0 && diferencia.find_first_not_of("0.") != std::string::npos)
        diferencia = '+' + diferencia;
    const std::string energia =
        l.decimalsEnergia >= 0 ? decimals(l.energia, std::min(l.decimalsEnergia, 12)) : numeroInforme(l.energia);
    return {l.nuclid, energia,
            l.teIntensitat() ? ambZero(textSimple(l.intensitat)) : std::string(etiquetes::noDisponible),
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
        t += "Candidat " + textEnter(++n) + '\t' + col[0] + ", " + col[1] + " keV, " + col[2] + " %, " + col[3] + ", " +
             col[4] + " keV\n";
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
