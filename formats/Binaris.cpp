#include "Intern.h"
#include "Rapid.h"

#include <cmath>
#include <cstring>

namespace formats::intern {

namespace {

// A little-endian word as loaded on this machine.
inline std::uint32_t le32(std::uint32_t v)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return __builtin_bswap32(v);
#else
    return v;
#endif
}

void llegeixComptes32(const Entrada& e, std::uint64_t inici, std::size_t n, bool real, Registre& r)
{
    if (n > kMaxCanals)
        falla("byte " + hex(inici) + ": " + std::to_string(n) + " channels, more than " + std::to_string(kMaxCanals));
    if (inici > e.llargada() || 4 * std::uint64_t(n) > e.llargada() - inici)
        falla("byte " + hex(inici) + ": the counts of " + std::to_string(n) +
              " channels run past the end of the file (" + std::to_string(e.llargada()) + " bytes)");
    // Sized once, without zeros (every channel is written below), and converted in place by a loop
    // of whole vectors; a block at a time only when the bytes are not in memory already.
    r.comptes.clear();
    r.comptes.resize(n);
    std::vector<unsigned char> bloc;
    constexpr std::size_t kBloc = 16384;
    const std::string_view totes = e.totes();
    for (std::size_t i = 0; i < n; i += kBloc) {
        const std::size_t m = std::min(kBloc, n - i);
        const unsigned char* font = nullptr;
        if (!totes.empty()) {
            font = reinterpret_cast<const unsigned char*>(totes.data()) + inici + 4 * std::uint64_t(i);
        } else {
            bloc.resize(4 * m);
            e.llegeix(inici + 4 * std::uint64_t(i), bloc.data(), bloc.size());
            font = bloc.data();
        }
        if (real) {
            for (std::size_t j = 0; j < m; ++j) {
                std::uint32_t v;
                std::memcpy(&v, font + 4 * j, 4);
                v = le32(v);
                float x;
                std::memcpy(&x, &v, sizeof x);
                r.comptes[i + j] = double(x);
            }
            // Checked after the copy so the copy stays branch-free; the first bad one is named.
            for (std::size_t j = i; j < i + m; ++j)
                if (!std::isfinite(r.comptes[j]))
                    falla("byte " + hex(inici + 4 * j) + ": channel " + std::to_string(j) + " holds no number");
        } else {
            paraulesADoubles(font, r.comptes.data() + i, m);
        }
    }
}

// "DDMMMYY" with a last character "1" for the years from 2000 (ORTEC); hh, mm, ss apart.
std::string dataOrtec(std::string_view d, int hora, int minut, int segon)
{
    if (d.size() < 7)
        return {};
    const auto dia = enter(retalla(d.substr(0, 2)));
    const int mes = mesAngles(d.substr(2, 3));
    const auto any = enter(d.substr(5, 2));
    if (!dia || !mes || !any)
        return {};
    const bool segle21 = d.size() > 7 && d[7] == '1';
    return dataIso(int(*any + (segle21 ? 2000 : 1900)), mes, int(*dia), hora, minut, segon);
}

void calibrat(std::vector<double>& c, std::initializer_list<float> v)
{
    c.assign(v.begin(), v.end());
    netejaCalibrat(c);
}

} // namespace

Fitxer llegeixChn(const Entrada& e)
{
    // Header of 32 bytes, the counts, then a trailer of 512 bytes with the calibrations.
    Fitxer f;
    Registre r;
    const std::size_t n = u16(e, 30);
    const std::uint64_t ticksReal = u32(e, 8), ticksViu = u32(e, 12);
    r.tempsReal = double(ticksReal) / 50.0; // ticks of 20 ms
    r.tempsViu = double(ticksViu) / 50.0;
    const std::string data = text(e, 16, 8);
    const std::string hora = text(e, 24, 4);
    const std::string segons = text(e, 6, 2);
    const auto hh = enter(std::string_view(hora).substr(0, 2)),
               mm = enter(std::string_view(hora).substr(std::min<std::size_t>(2, hora.size())));
    const auto ss = enter(segons);
    {
        char d[8];
        e.llegeix(16, d, 8);
        r.dataInici =
            hh && mm ? dataOrtec(std::string_view(d, 8), int(*hh), int(*mm), int(ss.value_or(0))) : std::string();
    }
    if (n == 0)
        falla("byte 0x1e: a spectrum of 0 channels");
    llegeixComptes32(e, 32, n, false, r);
    const std::uint64_t t = 32 + 4 * std::uint64_t(n);
    if (e.llargada() >= t + 2) {
        const int marca = i16(e, t);
        if (marca == -101 || marca == -102) {
            if (e.llargada() < t + 512)
                falla("byte " + hex(t) + ": the trailer after the counts is cut short (" +
                      std::to_string(e.llargada() - t) + " of 512 bytes)");
            if (marca == -102)
                calibrat(r.calibratEnergia, {f32(e, t + 4), f32(e, t + 8), f32(e, t + 12)});
            else
                calibrat(r.calibratEnergia, {f32(e, t + 4), f32(e, t + 8)});
            calibrat(r.calibratFwhm, {f32(e, t + 16), f32(e, t + 20), f32(e, t + 24)});
            const std::size_t ld = std::min<std::size_t>(63, u16(e, t + 256) & 0xff);
            const std::size_t lm = std::min<std::size_t>(63, u16(e, t + 320) & 0xff);
            r.detector = text(e, t + 257, ld);
            r.titol = text(e, t + 321, lm);
            if (!r.calibratEnergia.empty())
                r.unitatsEnergia = "keV";
        }
    }
    f.registres.push_back(std::move(r));
    return f;
}

Fitxer llegeixSpc(const Entrada& e)
{
    // Records of 128 bytes; the first holds the pointers (record numbers from 1) as 16-bit words.
    Fitxer f;
    Registre r;
    const int tipus = u16(e, 2);
    const auto registre = [&](int word) -> std::uint64_t {
        const std::uint64_t p = u16(e, std::uint64_t(word - 1) * 2);
        return p >= 1 ? (p - 1) * 128 : 0;
    };
    const std::uint64_t espectre = registre(31);
    const std::size_t n = u16(e, 64);
    if (espectre == 0)
        falla("byte 0x3c: no spectrum record");
    if (n == 0)
        falla("byte 0x40: a spectrum of 0 channels");
    llegeixComptes32(e, espectre, n, tipus == 5, r);
    r.tempsReal = f32(e, 0x5A);
    r.tempsViu = f32(e, 0x5E);
    if (!std::isfinite(*r.tempsReal) || !std::isfinite(*r.tempsViu) || *r.tempsReal < 0 || *r.tempsViu < 0)
        falla("byte 0x5a: live or real time is not a time (" + std::to_string(*r.tempsViu) + ", " +
              std::to_string(*r.tempsReal) + ")");
    const auto dinsFitxer = [&](std::uint64_t o) { return o > 0 && o + 128 <= e.llargada(); };
    // The acquisition record: "DD-MMM-YY1" and "hh:mm:ss" as text.
    if (const std::uint64_t a = registre(5); dinsFitxer(a)) {
        char b[32];
        e.llegeix(a + 16, b, sizeof b);
        // Its first two fields between blanks and NULs, looked at where they are.
        std::string_view cs[2];
        std::size_t nc = 0;
        for (std::size_t i = 0; i < sizeof b && nc < 2;) {
            while (i < sizeof b && (b[i] == ' ' || b[i] == '\0'))
                ++i;
            const std::size_t j = i;
            while (i < sizeof b && b[i] != ' ' && b[i] != '\0')
                ++i;
            if (i > j)
                cs[nc++] = std::string_view(b + j, i - j);
        }
        if (nc == 2 && cs[0].size() >= 9 && cs[1].size() == 8 && cs[1][2] == ':' && cs[1][5] == ':') {
            const char d[8] = {cs[0][0], cs[0][1], cs[0][3], cs[0][4], cs[0][5],
                               cs[0][7], cs[0][8], cs[0].size() > 9 ? cs[0][9] : '0'};
            const auto hh = enter(cs[1].substr(0, 2)), mm = enter(cs[1].substr(3, 2)), ss = enter(cs[1].substr(6, 2));
            if (hh && mm && ss)
                r.dataInici = dataOrtec(std::string_view(d, sizeof d), int(*hh), int(*mm), int(*ss));
        }
    }
    if (const std::uint64_t s = registre(6); dinsFitxer(s))
        r.titol = text(e, s, 128);
    if (const std::uint64_t d = registre(7); dinsFitxer(d))
        r.detector = text(e, d, 128);
    if (const std::uint64_t c = registre(18); dinsFitxer(c)) {
        calibrat(r.calibratEnergia, {f32(e, c + 20), f32(e, c + 24), f32(e, c + 28)});
        calibrat(r.calibratFwhm, {f32(e, c + 32), f32(e, c + 36), f32(e, c + 40)});
        if (!r.calibratEnergia.empty())
            r.unitatsEnergia = "keV";
    }
    f.registres.push_back(std::move(r));
    return f;
}

namespace {

// A PDP-11 (VAX F) float: the two 16-bit halves swapped, exponent bias 128, hidden bit before 0.1.
double pdp11(const Entrada& e, std::uint64_t o)
{
    const std::uint32_t w0 = u16(e, o), w1 = u16(e, o + 2);
    const std::uint32_t v = (w0 << 16) | w1;
    const int exp = int((v >> 23) & 0xff);
    if (exp == 0)
        return 0.0;
    const double mant = 1.0 + double(v & 0x7fffff) / double(1 << 23);
    const double x = std::ldexp(mant, exp - 129);
    return (v & 0x80000000u) ? -x : x;
}

// VMS times: 100 ns ticks since 1858-11-17; intervals as negative counts.
std::string dataVms(std::uint64_t t)
{
    if (t == 0)
        return {};
    return dataIsoUnix(std::int64_t(t / 10000000ULL) - 3506716800LL);
}

double duradaVms(std::uint64_t t)
{
    const std::int64_t v = static_cast<std::int64_t>(t);
    const double ticks = v < 0 ? -double(v) : double(v);
    return ticks / 1e7;
}

} // namespace

Fitxer llegeixCnf(const Entrada& e)
{
    // A table of 48-byte section headers from byte 0x70: the section's kind and its offset.
    Fitxer f;
    Registre r;
    std::uint64_t parametres = 0, dades = 0, mostra = 0;
    for (int i = 0; i < 256; ++i) {
        const std::uint64_t h = 0x70 + 0x30 * std::uint64_t(i);
        if (h + 0x30 > e.llargada())
            break;
        const std::uint32_t id = u32(e, h);
        if (id == 0)
            break;
        const std::uint64_t o = u32(e, h + 10);
        if (o >= e.llargada())
            falla("byte " + hex(h + 10) + ": section " + hex(id) + " at " + hex(o) + ", past the end of the file");
        if (id == 0x00012000 && !parametres)
            parametres = o;
        else if (id == 0x00012005 && !dades)
            dades = o;
        else if (id == 0x00012001 && !mostra)
            mostra = o;
    }
    if (!parametres)
        falla("byte 0x70: no acquisition parameters section (0x12000)");
    if (!dades)
        falla("byte 0x70: no channel data section (0x12005)");
    const std::size_t n = std::size_t(u16(e, parametres + 0xB9));
    if (n == 0)
        falla("byte " + hex(parametres + 0xB9) + ": a spectrum of 0 channels");
    llegeixComptes32(e, dades + 0x200, n, false, r);

    const std::uint64_t calib = parametres + 0x30 + u16(e, parametres + 0x22);
    for (int k = 0; k < 4; ++k)
        r.calibratEnergia.push_back(pdp11(e, calib + 0x44 + 4 * std::uint64_t(k)));
    netejaCalibrat(r.calibratEnergia);
    if (!r.calibratEnergia.empty()) {
        r.unitatsEnergia = text(e, calib + 0x5C, 8);
        if (r.unitatsEnergia.empty())
            r.unitatsEnergia = "keV";
    }
    const std::uint64_t temps = parametres + 0x30 + u16(e, parametres + 0x24);
    r.dataInici = dataVms(u64(e, temps + 1));
    r.tempsReal = duradaVms(u64(e, temps + 9));
    r.tempsViu = duradaVms(u64(e, temps + 17));
    if (mostra)
        r.titol = text(e, mostra + 0x30, 64);
    f.registres.push_back(std::move(r));
    return f;
}

Fitxer llegeixBinariPrograma(const Entrada& e)
{
    // The program's own: the last point's index at byte 266, the counts from byte 512.
    Fitxer f;
    Registre r;
    const int n = i16(e, 266);
    if (n < 0 || n >= 2050)
        falla("byte 0x10a: last point " + std::to_string(n) + " is not one of 0 to 2049");
    const std::uint64_t disponibles = e.llargada() > 512 ? (e.llargada() - 512) / 4 : 0;
    const std::size_t punts = std::size_t(std::min<std::uint64_t>(std::uint64_t(n) + 1, disponibles));
    if (punts == 0)
        falla("byte 0x200: no counts after the header");
    llegeixComptes32(e, 512, punts, false, r);
    for (double& v : r.comptes)
        v = double(static_cast<std::int32_t>(static_cast<std::uint32_t>(v)));
    f.registres.push_back(std::move(r));
    return f;
}

} // namespace formats::intern
