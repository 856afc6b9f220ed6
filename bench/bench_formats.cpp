// Reading each real file of tests/data/originals through the format readers, beside the cheapest way
// to get the same bytes into memory (open, fstat, one read, close), in the same process. For the N42
// files two rows more measure what any reader giving the same value must do at least: the plain read
// and pugixml's parse of the bytes in place (the library's own), and the plain read and the writing
// of the records' doubles into fresh vectors.

#include "Formats.h"

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kCarpeta = ZENTAVO_REAL_SPECTRA_DIR "/originals/";

// (short name for the table, file)
const std::vector<std::pair<std::string, std::string>> kFitxers = {
    {"Spe-HPGe-8192ch", "E-calibration-Eu152.Spe"},
    {"Spe-HPGe-8192ch-CRLF", "Mendocino_07-10-13_Acq-10-10-13.Spe"},
    {"Spe-NaI-1024ch", "digibase_5min_30_1.spe"},
    {"IEC61455-2048ch", "hpge_dummy_test_01.iec"},
    {"N42-2006-8x16384ch", "ba133_source_640s_20100317.n42"},
    {"N42-2011-16384ch", "Mn56_DetX_Shielded.n42"},
    {"CNF-4096ch", "01122014152731-GT01122014182338-GA37.4963000N-GO122.4633000W.cnf"},
    {"Spc-8192ch", "Alcatraz14.Spc"},
};

void lecturaPlana(benchmark::State& state, const std::string& cami)
{
    for (auto _ : state) {
        const int fd = ::open(cami.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) {
            state.SkipWithError("file missing");
            break;
        }
        std::unique_ptr<char[]> dades(new char[std::size_t(st.st_size)]);
        const ssize_t n = ::read(fd, dades.get(), std::size_t(st.st_size));
        ::close(fd);
        if (n != st.st_size)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(dades.get());
        benchmark::ClobberMemory();
    }
}

// The plain read into `dades`, as lecturaPlana does it; false if it failed.
bool llegeixPla(const std::string& cami, std::unique_ptr<char[]>& dades, std::size_t& mida)
{
    const int fd = ::open(cami.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size <= 0) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    mida = std::size_t(st.st_size);
    dades.reset(new char[mida]);
    const ssize_t n = ::read(fd, dades.get(), mida);
    ::close(fd);
    return n == st.st_size;
}

// The plain read and pugixml's parse in place, with the reader's flags.
void lecturaIParseXml(benchmark::State& state, const std::string& cami)
{
    for (auto _ : state) {
        std::unique_ptr<char[]> dades;
        std::size_t mida = 0;
        if (!llegeixPla(cami, dades, mida)) {
            state.SkipWithError("file missing");
            break;
        }
        pugi::xml_document doc;
        const pugi::xml_parse_result r = doc.load_buffer_inplace(dades.get(), mida, pugi::parse_default & ~pugi::parse_doctype,
                                                                 pugi::encoding_auto);
        if (!r) {
            state.SkipWithError("XML error");
            break;
        }
        benchmark::DoNotOptimize(doc.first_child().internal_object());
    }
}

// The plain read and the records' doubles written into fresh vectors of the lengths the reader gives.
void lecturaIDoubles(benchmark::State& state, const std::string& cami, const std::vector<std::size_t>& mides)
{
    for (auto _ : state) {
        std::unique_ptr<char[]> dades;
        std::size_t mida = 0;
        if (!llegeixPla(cami, dades, mida)) {
            state.SkipWithError("file missing");
            break;
        }
        std::vector<std::vector<double>> registres;
        registres.reserve(mides.size());
        // Each filled with one value of the file: the least writing a reader of the same value does.
        for (const std::size_t n : mides)
            registres.emplace_back(n, double(static_cast<unsigned char>(dades[registres.size() % mida])));
        benchmark::DoNotOptimize(registres.back().data());
        benchmark::ClobberMemory();
    }
}

void llegeix(benchmark::State& state, const std::string& cami)
{
    for (auto _ : state) {
        const formats::Lectura l = formats::llegeix(cami);
        if (!l.correcta()) {
            state.SkipWithError(l.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(l.fitxer->registres.front().comptes.data());
    }
}

} // namespace

int main(int argc, char** argv)
{
    for (const auto& [nom, fitxer] : kFitxers) {
        const std::string cami = kCarpeta + fitxer;
        benchmark::RegisterBenchmark(("BM_baseline_LecturaPlanaFormat/" + nom).c_str(),
                                     [cami](benchmark::State& s) { lecturaPlana(s, cami); });
        benchmark::RegisterBenchmark(("BM_llegeixFormat/" + nom).c_str(),
                                     [cami](benchmark::State& s) { llegeix(s, cami); });
        if (nom.rfind("N42", 0) == 0) {
            std::vector<std::size_t> mides;
            if (const formats::Lectura l = formats::llegeix(cami); l.correcta())
                for (const formats::Registre& r : l.fitxer->registres)
                    mides.push_back(r.comptes.size());
            benchmark::RegisterBenchmark(("BM_terraParseXml/" + nom).c_str(),
                                         [cami](benchmark::State& s) { lecturaIParseXml(s, cami); });
            benchmark::RegisterBenchmark(("BM_terraDoubles/" + nom).c_str(),
                                         [cami, mides](benchmark::State& s) { lecturaIDoubles(s, cami, mides); });
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
