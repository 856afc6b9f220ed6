// One format reader on any bytes (the format chosen at build time, FORMAT), then the whole reading
// with detection: a read either ends with a message or gives records of at least one channel, no
// more than the readers keep, of finite counts, times and coefficients; grouping keeps the total.
#include "Formats.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string_view>

namespace {

[[noreturn]] void trenca(const char* que)
{
    std::fprintf(stderr, "format readers: %s\n", que);
    __builtin_trap();
}

void comprova(const formats::Lectura& l)
{
    if (!l.correcta()) {
        if (l.error.empty())
            trenca("a failed read without a message");
        return;
    }
    if (l.fitxer->registres.empty() || l.fitxer->registres.size() > formats::kMaxRegistres)
        trenca("a file of no records or of too many");
    for (const formats::Registre& r : l.fitxer->registres) {
        if (r.comptes.empty() || r.comptes.size() > formats::kMaxCanals)
            trenca("a record of no channels or of too many");
        double total = 0;
        for (double v : r.comptes) {
            if (!std::isfinite(v))
                trenca("a count that is not a number");
            total += v;
        }
        for (const auto& t : {r.tempsViu, r.tempsReal})
            if (t && !std::isfinite(*t))
                trenca("a time that is not a number");
        for (double c : r.calibratEnergia)
            if (!std::isfinite(c))
                trenca("a coefficient that is not a number");
        const int k = formats::factorAgrupament(r.comptes.size(), 2050);
        const std::vector<double> g = formats::agrupa(r.comptes, k);
        if (g.size() > 2050)
            trenca("grouping left more than 2050 points");
        double tg = 0;
        for (double v : g)
            tg += v;
        if (std::isfinite(total) && std::abs(tg - total) > 1e-6 * std::max(1.0, std::abs(total)))
            trenca("grouping changed the total");
        if (const auto c = formats::calibratLinial(r, k, g.size()); c && (!std::isfinite(c->M) || !std::isfinite(c->N)))
            trenca("a converted calibration that is not a number");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* dades, size_t mida)
{
    const std::string_view d(reinterpret_cast<const char*>(dades), mida);
    comprova(formats::llegeixDadesCom(formats::Format::FORMAT, d));
    comprova(formats::llegeixDades(d));
    return 0;
}
