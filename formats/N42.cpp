#include "Intern.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>

namespace formats::intern {

namespace {

std::string_view local(const char* nom)
{
    const char* d = std::strchr(nom, ':');
    return d ? std::string_view(d + 1) : std::string_view(nom);
}

pugi::xml_node fill(pugi::xml_node n, std::string_view nom)
{
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && local(c.name()) == nom)
            return c;
    return {};
}

// The child of `n` or of its nearest ancestor that has one.
pugi::xml_node fillAmunt(pugi::xml_node n, std::string_view nom)
{
    for (; n; n = n.parent())
        if (pugi::xml_node c = fill(n, nom))
            return c;
    return {};
}

std::string textDe(pugi::xml_node n) { return n ? std::string(retalla(n.child_value())) : std::string(); }

pugi::xml_attribute atribut(pugi::xml_node n, std::string_view nom)
{
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
        if (local(a.name()) == nom)
            return a;
    return {};
}

std::string lloc(pugi::xml_node n)
{
    return "element <" + std::string(local(n.name())) + "> at byte " + std::to_string(n.offset_debug()) + ": ";
}

// Every number of an element's text, in order, to `valor`: blanks alone read many at once, commas
// too field by field; a field that is not a number ends the reading with the element named.
template <class Valor> void valorsDe(pugi::xml_node n, std::string_view t, Valor&& valor)
{
    const auto afegeix = [&](std::string_view c) {
        double x;
        if (!nombreRapid(c, x))
            falla(lloc(n) + "not a number: " + cita(c));
        valor(x);
    };
    if (t.find(',') == std::string_view::npos)
        perNombres(t, valor, afegeix);
    else
        for (std::string_view c : camps(t, " \t\r\n,"))
            afegeix(c);
}

// The values of an element, into a std::vector<double> or the counts of a record.
template <class V = std::vector<double>> V nombres(pugi::xml_node n)
{
    V v;
    const std::string_view t = n.child_value();
    v.reserve(std::min<std::size_t>(t.size() / 2 + 1, kMaxCanals));
    valorsDe(n, t, [&](double x) {
        if (v.size() >= kMaxCanals)
            falla(lloc(n) + "more than " + std::to_string(kMaxCanals) + " values");
        v.push_back(x);
    });
    return v;
}

std::optional<double> temps(pugi::xml_node n)
{
    if (!n)
        return std::nullopt;
    const auto d = durada(n.child_value());
    if (!d || *d < 0)
        falla(lloc(n) + "not a duration: " + cita(n.child_value()));
    return d;
}

std::string dataXml(pugi::xml_node n)
{
    const std::string t = textDe(n);
    if (t.size() < 19 || t[4] != '-' || t[7] != '-' || t[10] != 'T')
        return {};
    const auto a = enter(std::string_view(t).substr(0, 4)), m = enter(std::string_view(t).substr(5, 2)),
               d = enter(std::string_view(t).substr(8, 2)), h = enter(std::string_view(t).substr(11, 2)),
               mi = enter(std::string_view(t).substr(14, 2)), s = enter(std::string_view(t).substr(17, 2));
    if (!a || !m || !d || !h || !mi || !s)
        return {};
    return dataIso(int(*a), int(*m), int(*d), int(*h), int(*mi), int(*s));
}

Comptes comptes(pugi::xml_node dades)
{
    std::string compressio;
    for (const char* nom : {"compressionCode", "Compression"})
        if (pugi::xml_attribute a = atribut(dades, nom))
            compressio = a.value();
    if (compressio != "CountedZeroes")
        return nombres<Comptes>(dades);
    // "0 n" stands for n zeros; read in one pass.
    const std::string_view t = dades.child_value();
    // Expanded into a buffer kept from one spectrum (and one file) to the next, then copied out at
    // its exact length: the zeros put in never move what came before, and the record holds no spare
    // room. The buffer is let go when it grew past a quarter of a mebibyte.
    thread_local std::vector<double> out;
    struct Buida {
        ~Buida()
        {
            out.clear();
            if (out.capacity() > (std::size_t(256) << 10) / sizeof(double))
                std::vector<double>().swap(out);
        }
    } buida;
    out.clear();
    out.reserve(std::min<std::size_t>(t.size() / 2 + 16, kMaxCanals));
    bool zeros = false;
    std::vector<double>& o = out;
    // A count, a 0 or the length of a run of zeros: the first two inline, the rest apart.
    const auto altre = [&](double x) {
        if (zeros) {
            zeros = false;
            const double z = x;
            if (z < 0 || z != std::floor(z) || z > double(kMaxCanals - o.size()))
                falla(lloc(dades) + "CountedZeroes: " + std::to_string(z) + " zeros, not a count that fits");
            // Most runs are short: a few stores beat the library's general fill.
            if (z <= 8 && o.size() + 8 <= o.capacity())
                for (std::size_t k = 0; k < std::size_t(z); ++k)
                    o.push_back(0.0);
            else
                o.resize(o.size() + std::size_t(z), 0.0);
            return;
        }
        if (x == 0) {
            zeros = true;
            return;
        }
        falla(lloc(dades) + "more than " + std::to_string(kMaxCanals) + " channels");
    };
    const auto valor = [&](double x) {
        if (!zeros && x != 0 && o.size() < kMaxCanals) {
            o.push_back(x);
            return;
        }
        // A short run of zeros inline too: what altre does for it, without the call.
        if (zeros && x >= 0 && x <= 8 && o.size() + 8 <= o.capacity() && x <= double(kMaxCanals - o.size())) {
            const std::size_t z = std::size_t(x);
            if (double(z) == x) {
                zeros = false;
                for (std::size_t k = 0; k < z; ++k)
                    o.push_back(0.0);
                return;
            }
        }
        altre(x);
    };
    valorsDe(dades, t, valor);
    if (zeros)
        falla(lloc(dades) + "CountedZeroes: a 0 at the end without its count");
    // Sized without zeros and copied over whole (the range constructor of Comptes goes element by
    // element).
    Comptes c;
    c.resize(out.size());
    std::copy(out.begin(), out.end(), c.begin());
    return c;
}

struct Calibrat2011 {
    std::vector<double> coef;
    std::vector<std::pair<double, double>> desv;
};

} // namespace

Fitxer llegeixN42(const Entrada& e)
{
    if (e.llargada() > kMaxXml)
        falla("an XML file of " + std::to_string(e.llargada()) + " bytes; at most " + std::to_string(kMaxXml) +
              " are read");
    // Parsed in place: in the reading's own buffer when there is one, else in a copy (not zero-filled).
    const std::size_t mida = std::size_t(e.llargada());
    std::unique_ptr<char[]> copia;
    char* dades = e.modificable();
    if (!dades) {
        copia.reset(new char[mida]);
        e.llegeix(0, copia.get(), mida);
        dades = copia.get();
    }
    pugi::xml_document doc;
    // No DOCTYPE processing and no entities beyond XML's own five.
    const pugi::xml_parse_result res =
        doc.load_buffer_inplace(dades, mida, pugi::parse_default & ~pugi::parse_doctype, pugi::encoding_auto);
    if (!res)
        falla("byte " + std::to_string(res.offset) + ": XML error: " + res.description());
    pugi::xml_node arrel = doc.document_element();
    const std::string_view nomArrel = local(arrel.name());
    if (nomArrel != "N42InstrumentData" && nomArrel != "RadInstrumentData")
        falla("the XML root element is <" + std::string(nomArrel) + ">, not N42InstrumentData or RadInstrumentData");

    // N42.42-2011 keeps calibrations and detectors apart, named by id.
    std::map<std::string, Calibrat2011> calibrats;
    std::map<std::string, std::string> detectors;
    std::string instrument;
    for (pugi::xml_node n = arrel.first_child(); n; n = n.next_sibling()) {
        const std::string_view nom = local(n.name());
        if (nom == "EnergyCalibration") {
            Calibrat2011 c;
            if (pugi::xml_node v = fill(n, "CoefficientValues"))
                c.coef = nombres(v);
            const pugi::xml_node ev = fill(n, "EnergyValues"), dv = fill(n, "EnergyDeviationValues");
            if (ev && dv) {
                const std::vector<double> a = nombres(ev), b = nombres(dv);
                if (a.size() != b.size())
                    falla(lloc(dv) + std::to_string(b.size()) + " deviations for " + std::to_string(a.size()) +
                          " energies");
                for (std::size_t i = 0; i < a.size(); ++i)
                    c.desv.emplace_back(a[i], b[i]);
            }
            calibrats[atribut(n, "id").value()] = std::move(c);
        } else if (nom == "RadDetectorInformation") {
            std::string d = textDe(fill(n, "RadDetectorKindCode"));
            if (const std::string m = textDe(fill(n, "RadDetectorDescription")); !m.empty())
                d += (d.empty() ? "" : " ") + m;
            detectors[atribut(n, "id").value()] = d;
        } else if (nom == "RadInstrumentInformation") {
            instrument = textDe(fill(n, "RadInstrumentManufacturerName"));
            if (const std::string m = textDe(fill(n, "RadInstrumentModelName")); !m.empty())
                instrument += (instrument.empty() ? "" : " ") + m;
        }
    }
    // N42.42-2006: the instrument anywhere below the root.
    if (instrument.empty())
        if (pugi::xml_node ii =
                arrel.find_node([](pugi::xml_node n) { return local(n.name()) == "InstrumentInformation"; })) {
            instrument = textDe(fill(ii, "Manufacturer"));
            if (const std::string m = textDe(fill(ii, "InstrumentModel")); !m.empty())
                instrument += (instrument.empty() ? "" : " ") + m;
        }

    Fitxer f;
    // Every <Spectrum> with channel data, in document order.
    struct Cerca : pugi::xml_tree_walker {
        std::vector<pugi::xml_node> espectres;
        bool for_each(pugi::xml_node& n) override
        {
            if (n.type() == pugi::node_element && local(n.name()) == "Spectrum" && fill(n, "ChannelData"))
                espectres.push_back(n);
            return espectres.size() <= kMaxRegistres;
        }
    } cerca;
    pugi::xml_node(arrel).traverse(cerca);
    if (cerca.espectres.size() > kMaxRegistres)
        falla("more than " + std::to_string(kMaxRegistres) + " spectra");
    std::size_t total = 0;
    for (pugi::xml_node s : cerca.espectres) {
        Registre r;
        r.comptes = comptes(fill(s, "ChannelData"));
        // CountedZeroes makes a few bytes stand for many channels: the file's whole is bounded too.
        total += r.comptes.size();
        if (total > kMaxCanalsTotal)
            falla(lloc(s) + "the spectra of the file hold more than " + std::to_string(kMaxCanalsTotal) +
                  " channels in all");
        r.tempsViu = temps(fill(s, "LiveTimeDuration") ? fill(s, "LiveTimeDuration") : fill(s, "LiveTime"));
        pugi::xml_node real = fill(s, "RealTime");
        if (!real)
            real = fillAmunt(s, "RealTimeDuration");
        if (!real)
            real = fillAmunt(s, "SampleRealTime");
        r.tempsReal = temps(real);
        pugi::xml_node inici = fillAmunt(s, "StartDateTime");
        if (!inici)
            inici = fillAmunt(s, "StartTime");
        r.dataInici = dataXml(inici);
        r.instrument = instrument;
        std::string nom;
        if (pugi::xml_attribute a = atribut(s, "Detector"))
            nom = a.value();
        if (pugi::xml_attribute a = atribut(s, "radDetectorInformationReference")) {
            nom = a.value();
            r.detector = detectors[a.value()];
        }
        if (r.detector.empty())
            r.detector = textDe(fill(s, "DetectorType"));
        if (pugi::xml_attribute a = atribut(s, "SampleNumber"))
            nom += std::string(nom.empty() ? "" : ", ") + "sample " + a.value();
        if (pugi::xml_node m = s.parent(); m && local(m.name()) == "RadMeasurement")
            if (pugi::xml_attribute a = atribut(m, "id"))
                nom = std::string(a.value()) + (nom.empty() ? "" : ", " + nom);
        r.nom = nom.empty() ? "spectrum " + std::to_string(f.registres.size() + 1) : nom;
        if (const std::string rem = textDe(fill(s, "Remark")); !rem.empty())
            r.titol = rem;
        // 2006: <Calibration Type="Energy|FWHM"><Equation><Coefficients>, on the spectrum or above it.
        for (pugi::xml_node n = s; n; n = n.parent()) {
            bool trobat = false;
            for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
                if (local(c.name()) != "Calibration")
                    continue;
                const std::string tipus = atribut(c, "Type").value();
                pugi::xml_node coef = fill(fill(c, "Equation"), "Coefficients");
                if (!coef)
                    continue;
                if (tipus == "Energy" && r.calibratEnergia.empty()) {
                    r.calibratEnergia = nombres(coef);
                    r.unitatsEnergia = atribut(c, "EnergyUnits").value();
                    trobat = true;
                } else if (tipus == "FWHM" && r.calibratFwhm.empty()) {
                    r.calibratFwhm = nombres(coef);
                    r.fwhmEnEnergia = std::string(atribut(c, "FWHMUnits").value()) != "Channels";
                }
            }
            if (trobat)
                break;
        }
        // 2011: by reference.
        if (pugi::xml_attribute a = atribut(s, "energyCalibrationReference")) {
            const auto it = calibrats.find(a.value());
            if (it == calibrats.end())
                falla(lloc(s) + "energy calibration " + cita(a.value()) + " is not in the file");
            r.calibratEnergia = it->second.coef;
            r.desviacions = it->second.desv;
        }
        netejaCalibrat(r.calibratEnergia);
        netejaCalibrat(r.calibratFwhm);
        if (r.calibratEnergia.empty())
            r.desviacions.clear();
        if (!r.calibratEnergia.empty() && r.unitatsEnergia.empty())
            r.unitatsEnergia = "keV";
        f.registres.push_back(std::move(r));
    }
    if (f.registres.empty())
        falla("no <Spectrum> with <ChannelData>");
    return f;
}

} // namespace formats::intern
