/*
 * Gives the format readers their shared tools: reading bytes by absolute position, cutting text
 * into lines and fields, parsing numbers, dates and durations, and working on finished spectra.
 * Readers pull little-endian values or padded text through an Entrada, or take lines from Linies
 * and split them with camps before nombre or enter parses each field. Structural errors leave
 * through falla as ErrorFormat, which llegeixEntrada turns into the error of a Lectura. The
 * parsers of single values return an empty result instead, so the caller decides whether a bad
 * field matters.
 */
#include "Intern.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace formats::intern {

void falla(const std::string& text) { throw ErrorFormat(text); }

std::string hex(std::uint64_t v)
{
    char b[24];
    std::snprintf(b, sizeof b, "0x%llx", static_cast<unsigned long long>(v));
    return b;
}

// Reads all mida bytes or throws; a partial read is not passed on to the caller. llegeixFins is
// the variant that may return fewer.
void Entrada::llegeix(std::uint64_t posicio, void* desti, std::size_t mida) const
{
    // Comparing with the remaining length avoids posicio + mida, which could wrap for a huge
    // offset taken from a file. With 100 bytes, position 96 and size 8, 8 > 4 throws.
    if (posicio > m_llargada || mida > m_llargada - posicio)
        falla("byte " + hex(posicio) + ": " + std::to_string(mida) + " bytes needed past the end of the file (" +
              std::to_string(m_llargada) + " bytes)");
    if (llegeixFins(posicio, desti, mida) != mida)
        falla("byte " + hex(posicio) + ": the file ended before its length when opened (shrunk while read?)");
    avanca(posicio + mida);
}

void Entrada::avanca(std::uint64_t posicio) const
{
    // The zero length test also protects the division below.
    if (!m_progres || !*m_progres || m_llargada == 0)
        return;
    const int p = int(std::min<std::uint64_t>(100, posicio * 100 / m_llargada));
    // The callback runs only when the whole percentage changes, so many small reads don't flood
    // it. Reading an earlier position can report a lower figure.
    if (p != m_percent) {
        m_percent = p;
        (*m_progres)(p);
    }
}

std::size_t EntradaMemoria::llegeixFins(std::uint64_t posicio, void* desti, std::size_t mida) const
{
    // Returning here for a position at or past the end keeps the subtraction below from wrapping.
    if (posicio >= m_dades.size())
        return 0;
    const std::size_t n = std::min<std::size_t>(mida, m_dades.size() - std::size_t(posicio));
    std::memcpy(desti, m_dades.data() + posicio, n);
    return n;
}

namespace {
// Builds the value with shifts, so the result doesn't depend on the byte order or alignment of the
// host: bytes 34 12 give 0x1234. The range check and its exception come from llegeix.
template <class T> T le(const Entrada& e, std::uint64_t o)
{
    unsigned char b[sizeof(T)];
    e.llegeix(o, b, sizeof b);
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < sizeof(T); ++k)
        v |= std::uint64_t(b[k]) << (8 * k);
    return static_cast<T>(v);
}
} // namespace

std::uint16_t u16(const Entrada& e, std::uint64_t o) { return le<std::uint16_t>(e, o); }
std::int16_t i16(const Entrada& e, std::uint64_t o) { return static_cast<std::int16_t>(le<std::uint16_t>(e, o)); }
std::uint32_t u32(const Entrada& e, std::uint64_t o) { return le<std::uint32_t>(e, o); }
std::int32_t i32(const Entrada& e, std::uint64_t o) { return static_cast<std::int32_t>(le<std::uint32_t>(e, o)); }
std::uint64_t u64(const Entrada& e, std::uint64_t o) { return le<std::uint64_t>(e, o); }
float f32(const Entrada& e, std::uint64_t o)
{
    const std::uint32_t v = u32(e, o);
    float f;
    // Copying the bits reinterprets them without breaking the aliasing rules: 0x3F800000 becomes
    // 1.0.
    std::memcpy(&f, &v, sizeof f);
    return f;
}

std::string text(const Entrada& e, std::uint64_t o, std::size_t mida)
{
    // Where the bytes are in memory they are looked at there; only the text kept is copied.
    std::string copia;
    std::string_view s = e.totes();
    // A range that doesn't fit the bytes in memory also goes to the other branch, where llegeix
    // throws with the position in its message.
    if (!s.empty() && o <= s.size() && mida <= s.size() - o) {
        s = s.substr(std::size_t(o), mida);
        // This path doesn't go through llegeix, so progress has to be reported here.
        e.avanca(o + mida);
    } else {
        copia.resize(mida);
        e.llegeix(o, copia.data(), mida);
        // The view points into copia, which is why copia is declared outside this block.
        s = copia;
    }
    // Control bytes read as blanks, so they are trimmed as blanks are.
    const auto buit = [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    };
    // Records padded with NULs or spaces: such runs eight bytes at a time.
    const auto farciment = [](const char* q) {
        std::uint64_t w;
        std::memcpy(&w, q, 8);
        // A block mixing NULs and spaces doesn't match; the byte loops after the fast ones deal
        // with it.
        return w == 0 || w == 0x2020202020202020ULL;
    };
    std::size_t a = 0, b = s.size();
    while (b - a >= 8 && farciment(s.data() + a))
        a += 8;
    while (a < b && buit(s[a]))
        ++a;
    while (b - a >= 8 && farciment(s.data() + b - 8))
        b -= 8;
    while (b > a && buit(s[b - 1]))
        --b;
    // The copy comes before the replacement below because s may view the input's own bytes.
    std::string t(s.substr(a, b - a));
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7f)
            c = ' ';
    return t;
}

// Gives the next line without its LF or CR LF, or false at the end. The view points into the
// window, so a later call that refills the buffer can invalidate it; copy what must outlive the
// next call.
bool Linies::seguent(std::string_view& linia)
{
    for (;;) {
        const char* const a = m_finestra ? m_finestra + m_inici : m_finestra;
        if (const void* z = m_mida > m_inici ? std::memchr(a, '\n', m_mida - m_inici) : nullptr) {
            const std::size_t n = std::size_t(static_cast<const char*>(z) - a);
            if (n > kMaxLinia)
                falla(aLinia(m_numero + 1) + "longer than " + std::to_string(kMaxLinia) + " bytes");
            linia = std::string_view(a, n);
            if (!linia.empty() && linia.back() == '\r')
                linia.remove_suffix(1);
            m_inici += n + 1;
            ++m_numero;
            return true;
        }
        // No line end was found and the unread part is already over the limit, so it stops here
        // instead of loading more and letting the window grow.
        if (m_mida - m_inici > kMaxLinia)
            falla(aLinia(m_numero + 1) + "longer than " + std::to_string(kMaxLinia) + " bytes");
        if (m_fi) {
            // Only text after the last line end is still to be given. Thus "a\nb" and "a\nb\n"
            // both yield two lines, with no empty third one.
            if (m_inici >= m_mida)
                return false;
            linia = std::string_view(a, m_mida - m_inici);
            if (!linia.empty() && linia.back() == '\r')
                linia.remove_suffix(1);
            m_inici = m_mida;
            ++m_numero;
            return true;
        }
        // The window keeps only the unread part of the line under way, so memory stays bounded.
        constexpr std::size_t kBloc = 64 * 1024;
        // m_posicio is the file offset of the next byte to load, and abans counts the bytes loaded
        // but not yet given out, which lie just before it.
        const std::size_t abans = m_mida - m_inici;
        const std::uint64_t resta = m_e.llargada() - m_posicio;
        const std::size_t demana = std::size_t(std::min<std::uint64_t>(kBloc, resta));
        const char* nous = nullptr;
        std::size_t n = 0;
        if (!m_totes.empty()) {
            n = std::size_t(std::min<std::uint64_t>(demana, m_totes.size() - std::min<std::uint64_t>(m_posicio, m_totes.size())));
            // Nothing is copied when the input is in memory: the window is moved to start at the
            // unread part. With m_posicio 65536 and 100 unread bytes it starts at 65436.
            m_finestra = m_totes.data() + (m_posicio - abans);
            m_mida = abans + n;
            nous = m_finestra + abans;
        } else {
            // Drops the consumed bytes first, so the unread part sits at the front and the new
            // block lands right behind it.
            m_buffer.erase(0, m_buffer.size() - abans);
            m_buffer.resize(abans + demana);
            n = demana ? m_e.llegeixFins(m_posicio, m_buffer.data() + abans, demana) : 0;
            m_buffer.resize(abans + n);
            m_finestra = m_buffer.data();
            m_mida = m_buffer.size();
            nous = m_finestra + abans;
        }
        m_inici = 0;
        if (n != demana)
            falla("byte " + hex(m_posicio + n) + ": the file ended before its length when opened (shrunk while read?)");
        m_posicio += n;
        m_e.avanca(m_posicio);
        // The loop goes round once more after this, so the block just loaded is still searched for
        // line ends.
        if (m_posicio >= m_e.llargada())
            m_fi = true;
        // Only the new bytes are scanned, as the carried ones were checked when loaded. m_posicio
        // has already moved on, hence the minus n in the position reported.
        if (const void* z = std::memchr(nous, '\0', n))
            falla("byte " + hex(m_posicio - n + std::uint64_t(static_cast<const char*>(z) - nous)) +
                  ": a NUL byte in a text file");
    }
}

// Continues at another byte offset, discarding the window. linies is how many lines the caller
// passed over by itself, so that line numbers in later errors stay right.
void Linies::saltaA(std::uint64_t posicio, std::size_t linies)
{
    m_buffer.clear();
    m_finestra = nullptr;
    m_mida = 0;
    m_inici = 0;
    m_posicio = posicio;
    m_numero += linies;
    // Setting the end flag here makes seguent return false for an offset past the end, before it
    // subtracts that offset from the length.
    m_fi = posicio >= m_e.llargada();
}

namespace {
inline bool blanc(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
} // namespace

// Returns a view into the same bytes, so it lives no longer than its argument. Unlike text, it
// doesn't trim NULs.
std::string_view retalla(std::string_view s)
{
    // Runs of spaces (records padded to their width) eight bytes at a time.
    constexpr std::uint64_t kEspais = 0x2020202020202020ULL;
    std::size_t a = 0, b = s.size();
    std::uint64_t w;
    while (b - a >= 8 && (std::memcpy(&w, s.data() + a, 8), w == kEspais))
        a += 8;
    while (a < b && blanc(s[a]))
        ++a;
    while (b - a >= 8 && (std::memcpy(&w, s.data() + b - 8, 8), w == kEspais))
        b -= 8;
    while (b > a && blanc(s[b - 1]))
        --b;
    return s.substr(a, b - a);
}

bool comencaAmb(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Runs of separators count as one, so empty fields disappear: "1,,2" split at commas gives two
// fields, not three. The fields are views into linia.
std::vector<std::string_view> camps(std::string_view linia, std::string_view separadors)
{
    // The separators as a set of 256 bits, so each byte is one lookup.
    std::uint64_t sep[4] = {0, 0, 0, 0};
    for (char c : separadors) {
        const unsigned u = static_cast<unsigned char>(c);
        // The top two bits of the byte choose the word and the low six the bit: '|' is 124, so
        // word 1, bit 60.
        sep[u >> 6] |= std::uint64_t(1) << (u & 63);
    }
    const auto es = [&](char c) {
        const unsigned u = static_cast<unsigned char>(c);
        return (sep[u >> 6] >> (u & 63)) & 1;
    };
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < linia.size()) {
        while (i < linia.size() && es(linia[i]))
            ++i;
        std::size_t j = i;
        while (j < linia.size() && !es(linia[j]))
            ++j;
        if (j > i)
            out.push_back(linia.substr(i, j - i));
        i = j;
    }
    return out;
}

// Accepts a field only if all of it is a number. from_chars ignores the locale and refuses a
// leading '+', which is therefore removed first.
std::optional<double> nombre(std::string_view camp)
{
    if (!camp.empty() && camp.front() == '+')
        camp.remove_prefix(1);
    if (camp.empty() || camp.size() > 64)
        return std::nullopt;
    double v = 0;
    const auto r = std::from_chars(camp.data(), camp.data() + camp.size(), v);
    // The pointer test refuses trailing text such as "1.5x"; the finite test is needed because
    // from_chars accepts "inf" and "nan".
    if (r.ec != std::errc() || r.ptr != camp.data() + camp.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<std::int64_t> enter(std::string_view camp)
{
    if (!camp.empty() && camp.front() == '+')
        camp.remove_prefix(1);
    std::int64_t v = 0;
    const auto r = std::from_chars(camp.data(), camp.data() + camp.size(), v);
    // "12.0" is refused, since parsing stops at the point, and a value beyond 64 bits sets ec.
    if (camp.empty() || r.ec != std::errc() || r.ptr != camp.data() + camp.size())
        return std::nullopt;
    return v;
}

std::string aLinia(std::size_t numero) { return "line " + std::to_string(numero) + ": "; }

std::string cita(std::string_view s)
{
    std::string t(s.substr(0, 40));
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return "\"" + t + (s.size() > 40 ? "...\"" : "\"");
}

// Returns an empty string for a part out of range, so callers can pass on unchecked numbers. A
// second of 60 is let through for leap seconds.
std::string dataIso(int any, int mes, int dia, int hora, int minut, int segon)
{
    static constexpr int kDies[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (any < 1 || any > 9999 || mes < 1 || mes > 12 || dia < 1 || dia > kDies[mes - 1] || hora < 0 || hora > 23 ||
        minut < 0 || minut > 59 || segon < 0 || segon > 60)
        return {};
    // Every part is in range here, so fixed widths hold it.
    char b[19];
    const auto posa = [&](int pos, int v, int digits) {
        // Digits are written from the right, giving leading zeros: 7 in two digits becomes "07".
        for (int k = digits - 1; k >= 0; --k, v /= 10)
            b[pos + k] = char('0' + v % 10);
    };
    posa(0, any, 4);
    b[4] = '-';
    posa(5, mes, 2);
    b[7] = '-';
    posa(8, dia, 2);
    b[10] = 'T';
    posa(11, hora, 2);
    b[13] = ':';
    posa(14, minut, 2);
    b[16] = ':';
    posa(17, segon, 2);
    // b holds no terminating NUL, so the length must be given.
    return std::string(b, sizeof b);
}

// The limits are the first second of year 1 and the last of year 9999, the years dataIso can
// write; outside them the result is empty.
std::string dataIsoUnix(std::int64_t s)
{
    // Days to a civil date (proleptic Gregorian), so no time zone or locale takes part.
    if (s < -62135596800LL || s > 253402300799LL)
        return {};
    // Rounds down for negative times too: -1 gives day -1 and a remainder of 86399, which is
    // 23:59:59 of the day before.
    std::int64_t dies = s >= 0 ? s / 86400 : -((-s + 86399) / 86400);
    const std::int64_t resta = s - dies * 86400;
    // Moves day zero from 1970-01-01 to 0000-03-01. With years starting in March, the leap day
    // falls at the end of the year and month lengths follow a fixed pattern.
    dies += 719468;
    const std::int64_t era = (dies >= 0 ? dies : dies - 146096) / 146097;
    const std::int64_t doe = dies - era * 146097;
    // Removes the leap days before dividing by 365. For s = 0, dies is 719468, era 4, doe 135080
    // and yoe 369; then doy is 306, mp 10, day 1, month 1, year 1970.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int dia = int(doy - (153 * mp + 2) / 5 + 1);
    const int mes = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year.
    const int any = int(yoe + era * 400 + (mes <= 2));
    return dataIso(any, mes, dia, int(resta / 3600), int(resta % 3600 / 60), int(resta % 60));
}

// Looks at the first three letters in any case, so "september" gives 9. The 0 for an unknown name
// makes dataIso return an empty string.
int mesAngles(std::string_view nom)
{
    static constexpr std::string_view kMesos[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                  "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    std::string n(nom.substr(0, 3));
    for (char& c : n)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < 12; ++i)
        if (n == kMesos[i])
            return i + 1;
    return 0;
}

// Turns an ISO 8601 duration into seconds: "PT1H2M3.5S" gives 3600 + 120 + 3.5 = 3723.5.
std::optional<double> durada(std::string_view t)
{
    t = retalla(t);
    if (t.empty() || t.front() != 'P')
        return std::nullopt;
    t.remove_prefix(1);
    double total = 0;
    bool temps = false, algun = false;
    while (!t.empty()) {
        if (t.front() == 'T') {
            if (temps)
                return std::nullopt;
            temps = true;
            t.remove_prefix(1);
            continue;
        }
        std::size_t i = 0;
        while (i < t.size() && (std::isdigit(static_cast<unsigned char>(t[i])) || t[i] == '.'))
            ++i;
        // Either a unit has no number before it or a number has no unit after it.
        if (i == 0 || i == t.size())
            return std::nullopt;
        const std::optional<double> v = nombre(t.substr(0, i));
        if (!v)
            return std::nullopt;
        double unitat = 0;
        // The same letter depends on the side of the 'T': M is a month before it and a minute
        // after. A unit left at 0 marks an unknown or misplaced letter, refused below.
        switch (t[i]) {
        case 'Y':
            unitat = temps ? 0 : 365.25 * 86400;
            break;
        case 'D':
            unitat = temps ? 0 : 86400;
            break;
        case 'H':
            unitat = temps ? 3600 : 0;
            break;
        case 'M':
            unitat = temps ? 60 : 30.4375 * 86400;
            break;
        case 'S':
            unitat = temps ? 1 : 0;
            break;
        default:
            break;
        }
        if (unitat == 0)
            return std::nullopt;
        total += *v * unitat;
        algun = true;
        t.remove_prefix(i + 1);
    }
    // A bare "P" or "PT" has no parts and is not taken as zero seconds.
    if (!algun || !std::isfinite(total))
        return std::nullopt;
    return total;
}

void afegeixCompte(Comptes& comptes, double v, const std::string& on)
{
    if (comptes.size() >= kMaxCanals)
        falla(on + "more than " + std::to_string(kMaxCanals) + " channels");
    comptes.push_back(v);
}

// Leaves an empty vector for an unusable calibration, which energia reads as none. Dropping
// trailing zeros lets the size tell the degree: {0, 0.5, 0} becomes {0, 0.5}, which calibratLinial
// can treat as straight.
void netejaCalibrat(std::vector<double>& c)
{
    const bool valid = std::all_of(c.begin(), c.end(), [](double v) { return std::isfinite(v); }) &&
                       std::any_of(c.begin(), c.end(), [](double v) { return v != 0; });
    if (!valid) {
        c.clear();
        return;
    }
    while (!c.empty() && c.back() == 0)
        c.pop_back();
}

} // namespace formats::intern

namespace formats {

std::optional<double> Registre::energia(double x) const
{
    if (calibratEnergia.empty())
        return std::nullopt;
    double e = 0;
    // Horner's scheme from the highest coefficient down: {1, 2, 3} at x = 2 goes 3, 8, 17.
    for (auto it = calibratEnergia.rbegin(); it != calibratEnergia.rend(); ++it)
        e = e * x + *it;
    // Deviation pairs: the offset at the energy, interpolated between pairs, the end ones held.
    if (!desviacions.empty()) {
        // The pairs must be in ascending order of energy for the end tests and the search to work.
        const auto& d = desviacions;
        double corr = 0;
        if (e <= d.front().first)
            corr = d.front().second;
        else if (e >= d.back().first)
            corr = d.back().second;
        else
            for (std::size_t i = 1; i < d.size(); ++i)
                if (e <= d[i].first) {
                    const double span = d[i].first - d[i - 1].first;
                    // Two pairs at the same energy would divide by zero. For pairs (100, 2) and
                    // (200, 4), e = 150 gives t = 0.5 and an offset of 3.
                    const double t = span > 0 ? (e - d[i - 1].first) / span : 0;
                    corr = d[i - 1].second + t * (d[i].second - d[i - 1].second);
                    break;
                }
        e += corr;
    }
    return e;
}

double Registre::total() const
{
    double t = 0;
    for (double v : comptes)
        t += v;
    return t;
}

// Finds the smallest power of two that brings the points down to maxim, counting a partial last
// group: 8192 channels with a limit of 3000 need 4, giving 2048. A maxim of 0 means no limit.
int factorAgrupament(std::size_t canals, std::size_t maxim)
{
    if (maxim == 0)
        return 1;
    int k = 1;
    // The cap on k keeps the doubling within int.
    while ((canals + std::size_t(k) - 1) / std::size_t(k) > maxim && k < (1 << 30))
        k *= 2;
    return k;
}

std::vector<double> agrupa(std::span<const double> comptes, int k)
{
    if (k <= 1)
        return std::vector<double>(comptes.begin(), comptes.end());
    // Rounded up so leftover channels get a point: 10 channels by 4 make 3 points, the last
    // summing two.
    std::vector<double> out((comptes.size() + std::size_t(k) - 1) / std::size_t(k), 0.0);
    for (std::size_t i = 0; i < comptes.size(); ++i)
        out[i / std::size_t(k)] += comptes[i];
    return out;
}

// Adds channel by channel, up to the longest spectrum. Everything else, calibration included,
// comes from the first record.
Registre suma(const std::vector<Registre>& registres)
{
    Registre r;
    if (registres.empty())
        return r;
    r = registres.front();
    r.nom = "all summed";
    // The loop adds the first record as well, so its copied counts must go or they would be
    // counted twice.
    r.comptes.clear();
    std::optional<double> viu = 0.0, real = 0.0;
    for (const Registre& x : registres) {
        if (x.comptes.size() > r.comptes.size())
            r.comptes.resize(x.comptes.size(), 0.0);
        for (std::size_t i = 0; i < x.comptes.size(); ++i)
            r.comptes[i] += x.comptes[i];
        // One record without a time leaves the sum unknown, and it stays unknown for the rest of
        // the loop.
        viu = viu && x.tempsViu ? std::optional<double>(*viu + *x.tempsViu) : std::nullopt;
        real = real && x.tempsReal ? std::optional<double>(*real + *x.tempsReal) : std::nullopt;
    }
    r.tempsViu = viu;
    r.tempsReal = real;
    return r;
}

// Finds the line M * p + N giving the energy of point p, where each point groups k channels. Its
// centre lies at channel p * k + (k - 1) / 2.
std::optional<CalibratLinial> calibratLinial(const Registre& registre, int k, std::size_t punts)
{
    const std::vector<double>& c = registre.calibratEnergia;
    if (c.empty() || k < 1 || punts == 0)
        return std::nullopt;
    CalibratLinial r;
    const double a0 = c[0];
    const double a1 = c.size() > 1 ? c[1] : 0.0;
    r.corbat = c.size() > 2 || !registre.desviacions.empty();
    if (!r.corbat) {
        r.M = k * a1;
        // With k = 4, a0 = 0 and a1 = 0.5, M is 2 and N is 0.75, the mean energy of channels 0 to
        // 3.
        r.N = a0 + a1 * (k - 1) / 2.0;
        return r;
    }
    // Least squares over the point centres p = 0 .. punts - 1.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double n = double(punts);
    for (std::size_t p = 0; p < punts; ++p) {
        // Dereferencing is valid because an empty calibration, the one case where energia gives
        // nothing, was refused above.
        const double e = *registre.energia(double(p) * k + (k - 1) / 2.0);
        sx += double(p);
        sy += e;
        sxx += double(p) * double(p);
        sxy += double(p) * e;
    }
    const double den = n * sxx - sx * sx;
    // A single point makes den zero; the line is then flat at that point's energy.
    r.M = den != 0 ? (n * sxy - sx * sy) / den : 0.0;
    r.N = (sy - r.M * sx) / n;
    // A second pass, since the largest distance between curve and line needs the final M and N.
    for (std::size_t p = 0; p < punts; ++p) {
        const double e = *registre.energia(double(p) * k + (k - 1) / 2.0);
        r.desviacioMaxima = std::max(r.desviacioMaxima, std::abs(e - (r.M * double(p) + r.N)));
    }
    if (!std::isfinite(r.M) || !std::isfinite(r.N))
        return std::nullopt;
    return r;
}

} // namespace formats
