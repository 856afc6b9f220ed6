#include "Intern.h"
#include "Rapid.h"
#include "Vectorial.h"

#include <cmath>
#include <cstring>

namespace formats::intern {

namespace {

// "mm/dd/yyyy hh:mm:ss" (ORTEC), the year may have two digits.
std::string dataAmericana(std::string_view t)
{
    const auto cs = camps(t, " \t/:-");
    if (cs.size() < 3)
        return {};
    std::int64_t v[6] = {0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < 6 && i < cs.size(); ++i) {
        const auto x = enter(cs[i]);
        if (!x)
            return {};
        v[i] = *x;
    }
    std::int64_t any = v[2];
    if (any < 100)
        any += any < 70 ? 2000 : 1900;
    return dataIso(int(any), int(v[0]), int(v[1]), int(v[3]), int(v[4]), int(v[5]));
}

std::vector<double> coeficients(std::string_view linia, std::string* unitats)
{
    std::vector<double> c;
    for (std::string_view camp : camps(linia)) {
        if (const auto v = nombre(camp))
            c.push_back(*v);
        else if (unitats)
            *unitats = std::string(camp);
    }
    return c;
}

// The counts after "$DATA:" straight from memory, while they are plain whole numbers between blanks
// and line ends; anything else (a "$" line, a decimal, a sign, a NUL) is left, from the start of its
// line, to the reading line by line.
void llegeixComptesDirecte(const Entrada& e, Linies& ls, Comptes& comptes, std::size_t esperats)
{
    const std::string_view d = e.totes();
    if (d.empty())
        return;
    const char* const base = d.data();
    const char* p = base + ls.seguentByte();
    const char* const fi = base + d.size();
    const char* inicLinia = p;
    std::size_t comptesLinia = comptes.size();
    std::size_t linies = 0;
    // Whole blocks of 64 bytes first, while they hold only digits and blanks. The loop byte by byte
    // below takes over where they stop (it stops within that block: at the byte that is neither, at a
    // number of 16 digits or more, or at the count one too many) and for the last bytes; it is given
    // the lines gone over and the start of the last one.
    if (fi - p >= 80) {
        std::size_t k = comptes.size();
        comptes.resize(esperats);
        // Fixed-width records (ORTEC's "%8d") eight at a time first: they end at a record's start,
        // where the 64-byte scan goes on as it would have from there.
        p = registresFixos(p, fi, comptes.data(), k, esperats, linies);
        const char* const desDe = p;
        p = blocsEntersJoc(p, fi, comptes.data(), k, esperats);
        comptes.resize(k);
        if (p > base + ls.seguentByte()) {
            if (const std::size_t n = linies + compta(desDe, p, '\n')) {
                linies = n;
                inicLinia = p;
                while (inicLinia[-1] != '\n')
                    --inicLinia;
            }
            // The counts of the line under way: its numbers' first digits.
            std::size_t sota = 0;
            for (const char* q = inicLinia; q < p; ++q)
                sota += unsigned(static_cast<unsigned char>(*q)) - unsigned('0') <= 9 &&
                        (q == inicLinia || unsigned(static_cast<unsigned char>(q[-1])) - unsigned('0') > 9);
            comptesLinia = k - sota;
        }
    }
    while (p < fi) {
        const char c = *p;
        if (c == ' ') {
            // A run of blanks eight bytes at a time: the first byte that is not one, found at once.
            while (fi - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                const std::uint64_t x = w ^ 0x2020202020202020ULL;
                if (x) {
                    p += __builtin_ctzll(x) / 8;
                    break;
                }
                p += 8;
            }
            if (fi - p < 8)
                while (p < fi && *p == ' ')
                    ++p;
            continue;
        }
        if (c == '\t' || (c == '\r' && (fi - p < 2 || p[1] != '\n'))) {
            ++p;
            continue;
        }
        if (c == '\n' || c == '\r') {
            p += c == '\r' ? 2 : 1; // CRLF as one line end
            ++linies;
            inicLinia = p;
            comptesLinia = comptes.size();
            continue;
        }
        const unsigned x = unsigned(static_cast<unsigned char>(c)) - unsigned('0');
        if (x > 9)
            break;
        std::uint64_t v = 0;
        const char* a = p;
        while (p < fi && unsigned(static_cast<unsigned char>(*p)) - unsigned('0') <= 9 && p - a < 15)
            v = v * 10 + (unsigned(static_cast<unsigned char>(*p++)) - unsigned('0'));
        if (p < fi && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            break;
        if (comptes.size() >= esperats)
            falla(aLinia(ls.numero() + linies + 1) + "more counts than $DATA: announced (" + std::to_string(esperats) +
                  ")");
        comptes.push_back(double(v));
    }
    if (p >= fi) {
        inicLinia = fi;
        comptesLinia = comptes.size();
    }
    comptes.resize(comptesLinia);
    ls.saltaA(std::uint64_t(inicLinia - base), linies);
}

} // namespace

Fitxer llegeixSpe(const Entrada& e)
{
    Fitxer f;
    Registre r;
    Linies ls(e);
    std::string_view l;
    std::string seccio;
    std::vector<double> enerFit;
    bool teDades = false;
    std::size_t canalsEsperats = 0;
    std::size_t liniaSeccio = 0;
    bool enDades = false;
    while (ls.seguent(l)) {
        const std::string_view t = retalla(l);
        // The counts, most of the file: fields scanned in place.
        if (enDades && liniaSeccio >= 1 && !t.empty() && t.front() != '$') {
            ++liniaSeccio;
            perCamps(t, [&](std::string_view camp) {
                double v;
                if (!nombreRapid(camp, v))
                    falla(aLinia(ls.numero()) + "not a count: " + cita(camp));
                if (r.comptes.size() >= canalsEsperats)
                    falla(aLinia(ls.numero()) + "more counts than $DATA: announced (" + std::to_string(canalsEsperats) +
                          ")");
                r.comptes.push_back(v);
            });
            continue;
        }
        if (!t.empty() && t.front() == '$') {
            if (seccio == "$DATA:" && r.comptes.size() != canalsEsperats)
                falla(aLinia(ls.numero()) + "$DATA: announced " + std::to_string(canalsEsperats) + " channels, " +
                      std::to_string(r.comptes.size()) + " came before " + cita(t));
            seccio = std::string(t);
            enDades = seccio == "$DATA:";
            liniaSeccio = 0;
            continue;
        }
        ++liniaSeccio;
        if (seccio == "$SPEC_ID:") {
            if (!t.empty())
                r.titol += (r.titol.empty() ? "" : " ") + std::string(t);
        } else if (seccio == "$SPEC_REM:") {
            if (comencaAmb(t, "DETDESC#"))
                r.detector = std::string(retalla(t.substr(8)));
            else if (comencaAmb(t, "AP#"))
                r.instrument = std::string(retalla(t.substr(3)));
        } else if (seccio == "$DATE_MEA:" && liniaSeccio == 1) {
            r.dataInici = dataAmericana(t);
        } else if (seccio == "$MEAS_TIM:" && liniaSeccio == 1) {
            const auto cs = camps(t);
            if (cs.size() < 2 || !nombre(cs[0]) || !nombre(cs[1]) || *nombre(cs[0]) < 0 || *nombre(cs[1]) < 0)
                falla(aLinia(ls.numero()) + "$MEAS_TIM: is not \"live real\" in seconds: " + cita(t));
            r.tempsViu = *nombre(cs[0]);
            r.tempsReal = *nombre(cs[1]);
        } else if (seccio == "$DATA:") {
            if (liniaSeccio == 1) {
                if (teDades)
                    falla(aLinia(ls.numero()) + "a second $DATA: section");
                teDades = true;
                const auto cs = camps(t);
                const auto a = cs.size() == 2 ? enter(cs[0]) : std::nullopt;
                const auto b = cs.size() == 2 ? enter(cs[1]) : std::nullopt;
                if (!a || !b)
                    falla(aLinia(ls.numero()) + "the line after $DATA: is not \"first last\": " + cita(t));
                // Compared before any arithmetic, so extreme values cannot overflow.
                if (*a < 0 || *b < *a || *b >= std::int64_t(kMaxCanals))
                    falla(aLinia(ls.numero()) + "$DATA: channels " + std::to_string(*a) + " to " + std::to_string(*b) +
                          " are not a range of 0 to " + std::to_string(kMaxCanals - 1));
                canalsEsperats = std::size_t(*b) + 1;
                r.comptes.assign(std::size_t(*a), 0.0);
                r.comptes.reserve(canalsEsperats);
                llegeixComptesDirecte(e, ls, r.comptes, canalsEsperats);
                continue;
            }
            for (std::string_view camp : camps(t)) {
                const auto v = nombre(camp);
                if (!v)
                    falla(aLinia(ls.numero()) + "not a count: " + cita(camp));
                if (r.comptes.size() >= canalsEsperats)
                    falla(aLinia(ls.numero()) + "more counts than $DATA: announced (" + std::to_string(canalsEsperats) +
                          ")");
                r.comptes.push_back(*v);
            }
        } else if (seccio == "$ENER_FIT:" && liniaSeccio == 1) {
            enerFit = coeficients(t, nullptr);
        } else if (seccio == "$MCA_CAL:" && liniaSeccio == 2) {
            r.calibratEnergia = coeficients(t, &r.unitatsEnergia);
        } else if (seccio == "$SHAPE_CAL:" && liniaSeccio == 2) {
            r.calibratFwhm = coeficients(t, nullptr);
        }
    }
    if (!teDades)
        falla("no $DATA: section");
    if (seccio == "$DATA:" && r.comptes.size() != canalsEsperats)
        falla("the file ends after " + std::to_string(r.comptes.size()) + " of the " + std::to_string(canalsEsperats) +
              " channels $DATA: announced");
    if (r.calibratEnergia.empty())
        r.calibratEnergia = enerFit;
    netejaCalibrat(r.calibratEnergia);
    netejaCalibrat(r.calibratFwhm);
    if (r.calibratEnergia.empty())
        r.unitatsEnergia.clear();
    else if (r.unitatsEnergia.empty())
        r.unitatsEnergia = "keV";
    f.registres.push_back(std::move(r));
    return f;
}

namespace {

// Whole data lines of an IEC 61455 file straight from the window of lines: each the record code, a
// channel number and counts, all plain whole numbers of up to 15 digits between blanks. Stops before
// the first line that is anything else (or where a count is one too many), which the reading line by
// line then takes, with its message if the line is wrong.
void liniesIecDirectes(Linies& ls, std::string_view prefix, std::int64_t canals, Comptes& comptes,
                       const char* fiDades)
{
    const std::string_view w = ls.finestra();
    std::size_t fet = 0, linies = 0;
    const auto blanc = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    // The vector path writes the counts in place: `comptes` then holds zeros past the k read
    // (folgat), grown by twice as many each time, taken off again before the plain path or the end.
    const bool avx512 = jocTriat() == Joc::Avx512;
    std::size_t k = comptes.size();
    bool folgat = false;
    std::size_t creix = 64;
    while (fet < w.size()) {
        // Short plain lines in one go; any other left to the loops below.
        if (avx512) {
            for (;;) {
                if (comptes.size() < std::min(k + 8, std::size_t(canals))) {
                    comptes.resize(std::min(k + creix, std::size_t(canals)));
                    creix = std::min<std::size_t>(2 * creix, 8192);
                    folgat = true;
                }
                const std::size_t b = liniesIecAvx512(w.data() + fet, std::size_t(fiDades - (w.data() + fet)),
                                                      w.size() - fet, prefix.data(), canals, comptes.data(), k,
                                                      comptes.size(), linies);
                fet += b;
                // Stopped for want of room: more, and on.
                if (b == 0 || comptes.size() >= std::min(k + 8, std::size_t(canals)))
                    break;
            }
            if (fet >= w.size())
                break;
        }
        if (folgat) {
            comptes.resize(k);
            folgat = false;
            creix = 64;
        }
        const char* const a = w.data() + fet;
        const void* z = std::memchr(a, '\n', w.size() - fet);
        if (!z)
            break;
        const std::size_t llarg = std::size_t(static_cast<const char*>(z) - a);
        if (llarg > 1024)
            break;
        std::string_view l(a, llarg);
        if (!l.empty() && l.back() == '\r')
            l.remove_suffix(1);
        if (l.size() < 4 || l.substr(0, 4) != prefix)
            break;
        const char* p = l.data() + 4;
        const char* const fi = l.data() + l.size();
        const std::size_t abans = comptes.size();
        std::int64_t canal = -1;
        bool bona = true;
        // One number of the line: first its channel, which must be the next one, then its counts. The
        // last line is written whole: places past the last channel hold zeros. False where the line
        // is not such.
        const auto pren = [&](std::uint64_t v) {
            if (canal < 0) {
                canal = std::int64_t(v);
                return canal == std::int64_t(comptes.size());
            }
            if (std::int64_t(comptes.size()) >= canals)
                return v == 0 && canal + 5 > canals;
            comptes.push_back(double(v));
            return true;
        };
        // A line of under 64 bytes after its code, with 72 bytes to read there: its fields found by
        // classifying it at once (the bytes after the line masked off).
        const std::size_t mida = std::size_t(fi - p);
        if (mida < 64 && fiDades - p >= 72) {
            const Mascares m = classifica(p);
            const std::uint64_t dins = (std::uint64_t(1) << mida) - 1;
            std::uint64_t llargs = m.digits & (m.digits >> 1);
            llargs &= llargs >> 2;
            llargs &= llargs >> 4;
            llargs &= llargs >> 8;
            if (((m.digits | m.blancs) & dins) != dins || (llargs & dins))
                break;
            const std::uint64_t digits = m.digits & dins;
            std::uint64_t inicis = digits & ~(digits << 1);
            std::uint64_t finals = ~digits & (digits << 1);
            while (inicis) {
                const unsigned i = unsigned(__builtin_ctzll(inicis));
                const unsigned j = unsigned(__builtin_ctzll(finals));
                inicis &= inicis - 1;
                finals &= finals - 1;
                if (!pren(intern::digits(p + i, j - i))) {
                    bona = false;
                    break;
                }
            }
        } else {
            for (;;) {
                while (p < fi && blanc(*p))
                    ++p;
                if (p >= fi)
                    break;
                const char* const c = p;
                std::uint64_t v = 0;
                while (p < fi && unsigned(static_cast<unsigned char>(*p)) - unsigned('0') <= 9 && p - c < 16)
                    v = v * 10 + (unsigned(static_cast<unsigned char>(*p++)) - unsigned('0'));
                if (p == c || p - c > 15 || (p < fi && !blanc(*p)) || !pren(v)) {
                    bona = false;
                    break;
                }
            }
        }
        if (!bona) {
            comptes.resize(abans);
            break;
        }
        fet += llarg + 1;
        ++linies;
        k = comptes.size();
    }
    if (folgat)
        comptes.resize(k);
    ls.avancaDins(fet, linies);
}

} // namespace

Fitxer llegeixIec(const Entrada& e)
{
    Fitxer f;
    Registre r;
    Linies ls(e);
    std::string_view l;
    std::string prefix;
    std::int64_t canals = -1;
    std::vector<std::string> descripcio;
    bool dades = false;
    while (ls.seguent(l)) {
        if (l.size() < 4)
            falla(aLinia(ls.numero()) + "shorter than its record code");
        if (prefix.empty())
            prefix = std::string(l.substr(0, 4));
        else if (l.substr(0, 4) != prefix)
            falla(aLinia(ls.numero()) + "does not start with the record code " + cita(prefix));
        const std::string_view t = l.substr(4);
        const std::size_t n = ls.numero();
        if (n == 1) {
            r.detector = std::string(retalla(t));
        } else if (n == 2) {
            const auto cs = camps(t);
            if (cs.size() < 3 || !nombre(cs[0]) || !nombre(cs[1]) || !enter(cs[2]))
                falla(aLinia(n) + "is not \"live real channels\": " + cita(t));
            r.tempsViu = *nombre(cs[0]);
            r.tempsReal = *nombre(cs[1]);
            canals = *enter(cs[2]);
            if (canals <= 0 || canals > std::int64_t(kMaxCanals) || *r.tempsViu < 0 || *r.tempsReal < 0)
                falla(aLinia(n) + "channel count or times out of range: " + cita(t));
            r.comptes.reserve(std::size_t(canals));
        } else if (n == 3) {
            // Dates "xx/yy/yy hh:mm:ss"; the order of day and month is taken from a field above 12.
            const auto cs = camps(t, " \t/:");
            bool diaPrimer = false;
            for (std::size_t i = 0; i + 1 < cs.size(); i += 6)
                if (const auto v = enter(cs[i]); v && *v > 12)
                    diaPrimer = true;
            if (cs.size() >= 6) {
                std::int64_t v[6];
                bool ok = true;
                for (int i = 0; i < 6; ++i) {
                    const auto x = enter(cs[std::size_t(i)]);
                    ok = ok && x;
                    v[i] = x.value_or(0);
                }
                if (ok) {
                    const std::int64_t any = v[2] < 100 ? v[2] + (v[2] < 70 ? 2000 : 1900) : v[2];
                    r.dataInici = diaPrimer ? dataIso(int(any), int(v[1]), int(v[0]), int(v[3]), int(v[4]), int(v[5]))
                                            : dataIso(int(any), int(v[0]), int(v[1]), int(v[3]), int(v[4]), int(v[5]));
                }
            }
        } else if (n == 4 || n == 5) {
            // Values may run into each other ("-1.5E-02 8.0E-01-2.9E-08"): a sign that does not follow an
            // exponent's E starts a new value.
            std::vector<double> c;
            for (std::string_view camp : camps(t)) {
                std::size_t a = 0;
                for (std::size_t i = 1; i <= camp.size(); ++i) {
                    const bool tall = i == camp.size() ||
                                      ((camp[i] == '-' || camp[i] == '+') && camp[i - 1] != 'E' && camp[i - 1] != 'e');
                    if (!tall)
                        continue;
                    const auto v = nombre(camp.substr(a, i - a));
                    if (!v)
                        falla(aLinia(n) + "not a coefficient: " + cita(camp.substr(a, i - a)));
                    c.push_back(*v);
                    a = i;
                }
            }
            (n == 4 ? r.calibratEnergia : r.calibratFwhm) = c;
        } else if (!dades) {
            // A blank record is neither data nor description.
            const std::string_view rt = retalla(t);
            if (rt.empty())
                continue;
            // A byte no whole number holds (a point, a letter) rules the record out as data at once;
            // the fields are split only when it might be.
            bool enters = true;
            for (char c : rt)
                if (!((c >= '0' && c <= '9') || c == ' ' || c == '\t' || c == '+' || c == '-')) {
                    enters = false;
                    break;
                }
            std::vector<std::string_view> cs;
            if (enters) {
                cs = camps(t);
                enters = !cs.empty() && cs.size() <= 6;
                for (std::string_view c : cs)
                    enters = enters && enter(c);
            }
            if (enters && *enter(cs[0]) == 0 && cs.size() >= 2) {
                dades = true;
            } else {
                if (n >= 6 && n <= 9 && !retalla(t).empty())
                    descripcio.emplace_back(retalla(t));
                continue;
            }
        }
        if (!dades)
            continue;
        // A data line: the first channel's number, then its counts and the next ones'.
        bool primer = true;
        std::optional<std::int64_t> canal;
        perCamps(t, [&](std::string_view camp) {
            if (primer) {
                primer = false;
                canal = enter(camp);
                if (!canal || *canal != std::int64_t(r.comptes.size()))
                    falla(aLinia(n) + "channel number " + cita(camp) + " where " + std::to_string(r.comptes.size()) +
                          " was due");
                return;
            }
            double v;
            if (!nombreRapid(camp, v))
                falla(aLinia(n) + "not a count: " + cita(camp));
            // The last line is written whole: places past the last channel hold zeros.
            if (std::int64_t(r.comptes.size()) >= canals) {
                if (v != 0 || *canal + 5 <= canals)
                    falla(aLinia(n) + "more counts than the " + std::to_string(canals) + " channels of line 2");
                return;
            }
            r.comptes.push_back(v);
        });
        if (!e.totes().empty())
            liniesIecDirectes(ls, prefix, canals, r.comptes, e.totes().data() + e.totes().size());
    }
    if (canals < 0)
        falla("the file ends before line 2 (live and real time, channels)");
    if (std::int64_t(r.comptes.size()) != canals)
        falla("the file ends after " + std::to_string(r.comptes.size()) + " of the " + std::to_string(canals) +
              " channels");
    for (const std::string& d : descripcio)
        r.titol += (r.titol.empty() ? "" : "; ") + d;
    netejaCalibrat(r.calibratEnergia);
    netejaCalibrat(r.calibratFwhm);
    if (!r.calibratEnergia.empty())
        r.unitatsEnergia = "keV";
    f.registres.push_back(std::move(r));
    return f;
}

namespace {

// Records of numbers after `saltades` lines: one column of counts, or channel and counts (and, in
// the program's own text, a third column that is not read).
Fitxer columnes(const Entrada& e, std::size_t saltades, bool capcaleraOpcional, std::size_t maxColumnes)
{
    Fitxer f;
    Registre r;
    Linies ls(e);
    std::string_view l;
    std::size_t columnes = 0;
    std::vector<std::string> capcalera;
    while (ls.seguent(l)) {
        const std::string_view t = retalla(l);
        if (ls.numero() <= saltades) {
            if (!t.empty())
                capcalera.emplace_back(t);
            continue;
        }
        if (t.empty())
            continue;
        const auto cs = camps(t, " \t,;");
        if (capcaleraOpcional && r.comptes.empty() && columnes == 0 && !cs.empty() && !nombre(cs[0])) {
            capcaleraOpcional = false;
            continue;
        }
        if (columnes == 0) {
            columnes = cs.size();
            if (columnes == 0 || columnes > maxColumnes)
                falla(aLinia(ls.numero()) + std::to_string(columnes) +
                      " columns; 1 (counts) or 2 (channel, counts) are read");
        }
        if (cs.size() != columnes)
            falla(aLinia(ls.numero()) + std::to_string(cs.size()) + " columns where the lines before have " +
                  std::to_string(columnes));
        const std::string on = aLinia(ls.numero());
        if (columnes == 1) {
            const auto v = nombre(cs[0]);
            if (!v)
                falla(on + "not a count: " + cita(cs[0]));
            afegeixCompte(r.comptes, *v, on);
            continue;
        }
        const auto canal = nombre(cs[0]);
        const auto v = nombre(cs[1]);
        if (!canal || *canal != std::floor(*canal) || *canal < 0 || *canal >= double(kMaxCanals))
            falla(on + "not a channel number of 0 to " + std::to_string(kMaxCanals - 1) + ": " + cita(cs[0]));
        if (!v)
            falla(on + "not a count: " + cita(cs[1]));
        const std::size_t c = std::size_t(*canal);
        if (c < r.comptes.size())
            falla(on + "channel " + std::to_string(c) + " after channel " + std::to_string(r.comptes.size() - 1));
        r.comptes.resize(c, 0.0); // channels left out hold nothing
        afegeixCompte(r.comptes, *v, on);
    }
    if (r.comptes.empty())
        falla("no line of counts");
    for (const std::string& c : capcalera)
        r.titol += (r.titol.empty() ? "" : "; ") + c;
    f.registres.push_back(std::move(r));
    return f;
}

} // namespace

Fitxer llegeixCsv(const Entrada& e) { return columnes(e, 0, true, 2); }

Fitxer llegeixTextPrograma(const Entrada& e)
{
    // Five lines of description, then "channel, counts[, energy]" per line.
    Fitxer f = columnes(e, 5, false, 3);
    return f;
}

} // namespace formats::intern
