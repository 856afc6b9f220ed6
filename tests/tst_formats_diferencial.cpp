// The format readers of today against the ones they replaced (tests/support/formats_antic), input by
// input: the real spectra, the samples and the fuzzers' seeds, variants of each made with a fixed seed
// (bytes edited, numbers of 1 to 20 digits put in, signs, line ends changed, cuts), and files made
// here that put counts at every offset of a 64-byte block. Every reading, by detection and as each
// format, must give the same records bit for bit or the same message; a file read from disk too, with
// the same progress, also one too long to be read in one go.
#include "Formats.h"
#include "Rapid.h"
#include "formats_antic/FormatsAntics.h"

#include <QtTest>
#include <QTemporaryDir>

#include <cstring>
#include <random>
#include <regex>
#include <span>
#include <string>
#include <vector>

namespace fi = formats::intern;

namespace {

// The instruction set the vector paths use while it lives; the fastest again after.
struct JocTriat {
    explicit JocTriat(fi::Joc j) { fi::triaJoc(j); }
    ~JocTriat() { fi::triaJoc(fi::jocsDisponibles().back()); }
    JocTriat(const JocTriat&) = delete;
    JocTriat& operator=(const JocTriat&) = delete;
};

constexpr formats::Format kFormats[] = {formats::Format::Spe, formats::Format::Chn, formats::Format::Spc,
                                        formats::Format::Iec, formats::Format::Cnf, formats::Format::N42,
                                        formats::Format::Csv, formats::Format::TextPrograma,
                                        formats::Format::BinariPrograma};

bool mateixosBits(std::span<const double> a, std::span<const double> b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool mateixosBits(const std::optional<double>& a, const std::optional<double>& b)
{
    return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(double)) == 0);
}

// The first field in which the two readings differ; empty when they agree.
std::string diferencia(const formats::Lectura& nou, const formats_antic::Lectura& antic)
{
    if (nou.error != antic.error)
        return "message \"" + nou.error + "\" where it was \"" + antic.error + "\"";
    if (nou.correcta() != antic.correcta())
        return "read where it was not, or the other way";
    if (!nou.correcta())
        return {};
    const auto& a = *nou.fitxer;
    const auto& b = *antic.fitxer;
    if (int(a.format) != int(b.format))
        return "format " + std::to_string(int(a.format)) + " where it was " + std::to_string(int(b.format));
    if (a.registres.size() != b.registres.size())
        return std::to_string(a.registres.size()) + " records where there were " + std::to_string(b.registres.size());
    for (std::size_t i = 0; i < a.registres.size(); ++i) {
        const formats::Registre& x = a.registres[i];
        const formats_antic::Registre& y = b.registres[i];
        const std::string on = "record " + std::to_string(i) + ": ";
        if (!mateixosBits(x.comptes, y.comptes)) {
            std::size_t k = 0;
            while (k < x.comptes.size() && k < y.comptes.size() && x.comptes[k] == y.comptes[k])
                ++k;
            return on + "counts differ (" + std::to_string(x.comptes.size()) + " and " +
                   std::to_string(y.comptes.size()) + " channels, first difference at " + std::to_string(k) + ")";
        }
        if (!mateixosBits(x.tempsViu, y.tempsViu) || !mateixosBits(x.tempsReal, y.tempsReal))
            return on + "times differ";
        if (!mateixosBits(x.calibratEnergia, y.calibratEnergia) || !mateixosBits(x.calibratFwhm, y.calibratFwhm) ||
            x.fwhmEnEnergia != y.fwhmEnEnergia)
            return on + "calibrations differ";
        if (x.desviacions.size() != y.desviacions.size() ||
            (!x.desviacions.empty() && std::memcmp(x.desviacions.data(), y.desviacions.data(),
                                                   x.desviacions.size() * sizeof(x.desviacions[0])) != 0))
            return on + "deviation pairs differ";
        if (x.nom != y.nom || x.dataInici != y.dataInici || x.unitatsEnergia != y.unitatsEnergia ||
            x.detector != y.detector || x.instrument != y.instrument || x.titol != y.titol)
            return on + "texts differ (\"" + x.nom + "\", \"" + x.dataInici + "\", \"" + x.detector + "\", \"" +
                   x.titol + "\")";
    }
    return {};
}

struct Recompte {
    int entrades = 0;
    int llegides = 0; // read by detection without a message
    int perFormat = 0; // read as some format without a message
};

// Every reading of one input by both; the first difference fails the test.
void compara(const std::string& d, const QString& nom, Recompte& r)
{
    ++r.entrades;
    const formats::Lectura nou = formats::llegeixDades(d);
    const std::string dif = diferencia(nou, formats_antic::llegeixDades(d));
    if (!dif.empty())
        QFAIL(qPrintable(nom + QStringLiteral(", by detection: ") + QString::fromStdString(dif)));
    r.llegides += nou.correcta();
    for (formats::Format f : kFormats) {
        const formats::Lectura n = formats::llegeixDadesCom(f, d);
        const std::string df = diferencia(n, formats_antic::llegeixDadesCom(formats_antic::Format(int(f)), d));
        if (!df.empty())
            QFAIL(qPrintable(nom + QStringLiteral(", as ") + QString::fromUtf8(formats::nomFormat(f)) +
                             QStringLiteral(": ") + QString::fromStdString(df)));
        r.perFormat += n.correcta();
    }
}

std::string bytes(const QString& cami)
{
    QFile f(cami);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), std::size_t(b.size()));
}

// The real spectra, the samples and every fuzzer's seeds (each file once).
std::vector<std::pair<QString, std::string>> corpus()
{
    std::vector<std::pair<QString, std::string>> out;
    QStringList carpetes = {QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR), QStringLiteral(ZENTAVO_SAMPLES_DIR)};
    for (const QFileInfo& d : QDir(QStringLiteral(ZENTAVO_CORPUS_DIR)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        carpetes << d.absoluteFilePath();
    QSet<QString> vistos;
    for (const QString& c : carpetes) {
        QDirIterator it(c, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString canonic = QFileInfo(f).canonicalFilePath();
            if (vistos.contains(canonic) || QFileInfo(f).size() > (8 << 20))
                continue;
            vistos.insert(canonic);
            out.emplace_back(f, bytes(f));
        }
    }
    return out;
}

constexpr char kAlfabet[] = "0123456789          \t\t\r\r\n\n\n-+.eE$,;:<>/&\"'x\0";

// A number of 1 to 20 digits (the long ones past what a double holds exactly).
std::string numero(std::mt19937_64& g)
{
    std::uniform_int_distribution<int> digits(1, 20);
    const int n = std::uniform_int_distribution<int>(0, 9)(g) < 7 ? std::uniform_int_distribution<int>(1, 7)(g)
                                                                 : digits(g);
    std::string s;
    for (int i = 0; i < n; ++i)
        s += char('0' + std::uniform_int_distribution<int>(i == 0 && n > 1 && g() % 4 ? 1 : 0, 9)(g));
    return s;
}

// One to four edits of `d`.
std::string variant(std::string d, std::mt19937_64& g)
{
    const auto pos = [&](std::size_t n) { return n ? std::size_t(g() % n) : std::size_t(0); };
    const int edits = 1 + int(g() % 4);
    for (int k = 0; k < edits; ++k) {
        switch (g() % 9) {
        case 0: // a byte changed
            if (!d.empty())
                d[pos(d.size())] = kAlfabet[pos(sizeof kAlfabet - 1)];
            break;
        case 1: { // a run put in
            std::string run;
            for (int i = 0, n = 1 + int(g() % 12); i < n; ++i)
                run += kAlfabet[pos(sizeof kAlfabet - 1)];
            d.insert(pos(d.size() + 1), run);
            break;
        }
        case 2: // a run taken out
            if (!d.empty()) {
                const std::size_t a = pos(d.size());
                d.erase(a, 1 + pos(32));
            }
            break;
        case 3: // cut short
            d.resize(pos(d.size() + 1));
            break;
        case 4: { // line ends the other way
            std::string o;
            const bool crlf = d.find("\r\n") == std::string::npos;
            for (std::size_t i = 0; i < d.size(); ++i) {
                if (crlf && d[i] == '\n')
                    o += "\r\n";
                else if (!crlf && d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n')
                    continue;
                else
                    o += d[i];
            }
            d = o;
            break;
        }
        case 5: { // a number of any length where a digit was
            const std::size_t a = d.find_first_of("0123456789", pos(d.size()));
            if (a != std::string::npos) {
                std::size_t b = a;
                while (b < d.size() && d[b] >= '0' && d[b] <= '9')
                    ++b;
                d.replace(a, b - a, numero(g));
            }
            break;
        }
        case 6: { // a sign or a decimal point on a number
            const std::size_t a = d.find_first_of("0123456789", pos(d.size()));
            if (a != std::string::npos)
                d.insert(a, std::string(1, "-+."[g() % 3]));
            break;
        }
        case 7: { // blanks become tabs or lone CRs
            const std::size_t a = d.find(' ', pos(d.size()));
            if (a != std::string::npos)
                d[a] = g() % 2 ? '\t' : '\r';
            break;
        }
        default: { // a line doubled
            const std::size_t a = d.find('\n', pos(d.size()));
            if (a != std::string::npos) {
                const std::size_t b = d.find('\n', a + 1);
                if (b != std::string::npos)
                    d.insert(b + 1, d.substr(a + 1, b - a));
            }
            break;
        }
        }
    }
    return d;
}

// Blanks between counts as instruments and programs write them, and odd ones.
std::string separador(std::mt19937_64& g, bool crlf, bool& salt)
{
    salt = false;
    switch (g() % 10) {
    case 0:
    case 1:
    case 2:
        salt = true;
        return crlf ? "\r\n" : "\n";
    case 3:
        return "\t";
    case 4:
        return std::string(1 + g() % 20, ' ');
    case 5:
        return g() % 4 ? " " : "\r";
    case 6:
        salt = true;
        return crlf ? " \r\n\r\n" : "\n\n";
    default:
        return " ";
    }
}

std::string speSintetic(std::mt19937_64& g)
{
    const bool crlf = g() % 2;
    const std::string nl = crlf ? "\r\n" : "\n";
    const std::size_t canals = 1 + g() % 300;
    std::string s = "$SPEC_ID:" + nl + std::string(g() % 64, 'x') + nl + "$MEAS_TIM:" + nl + "100 110" + nl +
                    "$DATA:" + nl + "0 " + std::to_string(canals - 1) + nl;
    // Fixed-width counts (as ORTEC writes them) or counts of every width between any blanks.
    const bool fixa = g() % 2;
    const std::size_t escrits = g() % 8 ? canals : canals + (g() % 3) - 1;
    for (std::size_t i = 0; i < escrits; ++i) {
        std::string n = g() % 3 ? std::to_string(g() % (g() % 2 ? 100 : 100000000)) : numero(g);
        if (fixa) {
            s += std::string(n.size() < 8 ? 8 - n.size() : 0, ' ') + n + nl;
        } else {
            bool salt = false;
            s += n + separador(g, crlf, salt);
        }
    }
    if (g() % 2)
        s += "$ROI:" + nl + "0" + nl + "$ENER_FIT:" + nl + "1.5 0.25" + nl;
    return g() % 6 ? s : variant(s, g);
}

std::string iecSintetic(std::mt19937_64& g)
{
    const std::string nl = g() % 2 ? "\r\n" : "\n";
    const std::size_t canals = 1 + g() % 400;
    // Lines padded to 60 bytes after the code, some to either side of 64.
    const auto linia = [&](const std::string& t) {
        return "A004" + t + std::string((t.size() < 60 ? 60 - t.size() : 0) + (g() % 4 ? 0 : g() % 9), ' ') + nl;
    };
    std::string s = linia("DET  HPGE") + linia("     3564.00     3600.00  " + std::to_string(canals)) +
                    linia("09/12/21 10:54:31 08/25/21 11:34:36") + linia("-1.5E-02 8.0E-01-2.9E-08") + linia(" 0.1 0.02");
    for (int i = 0; i < 5; ++i)
        s += linia(i == 1 ? "Dummy" : "");
    for (std::size_t c = 0; c < canals + (g() % 6 == 0 ? 5 : 0); c += 5) {
        std::string t = (g() % 20 ? std::string(6 - std::min<std::size_t>(6, std::to_string(c).size()), ' ') : "\t") +
                        std::to_string(g() % 50 ? c : c + 1);
        for (int k = 0; k < 5; ++k) {
            const std::string n = c + std::size_t(k) >= canals ? "0" : g() % 10 ? std::to_string(g() % 100000) : numero(g);
            t += std::string(g() % 25 ? 10 - std::min<std::size_t>(9, n.size()) : 1, ' ') + n;
        }
        s += linia(t);
    }
    // Blank records after the data (as some writers pad), so the last data line is not the file's last.
    for (int i = 0, n = int(g() % 3); i < n; ++i)
        s += linia("");
    return g() % 6 ? s : variant(s, g);
}

// Count records as ORTEC writes them, "%8d" and the line end `nl` (or as others do, of another
// width), and (where `raros`) some of every other shape: numbers of 1 to 20 digits (past the width),
// narrower fields, the other line end, blank fields, a tab, a sign, a CR before the field or the end.
std::string registresSintetics(std::mt19937_64& g, const std::string& nl, std::size_t n, bool raros, std::size_t amplada)
{
    const auto xifres = [&](std::size_t m) {
        std::string x;
        for (std::size_t k = 0; k < m; ++k)
            x += char('0' + g() % 10);
        return x;
    };
    const auto camp = [&](const std::string& x) { return std::string(x.size() < amplada ? amplada - x.size() : 0, ' ') + x; };
    std::string d;
    for (std::size_t i = 0; i < n; ++i) {
        const std::string x = xifres(1 + g() % amplada);
        std::string r = camp(x) + nl;
        if (raros && g() % 30 == 0) {
            const std::string curt = x.substr(0, std::max<std::size_t>(1, amplada) - 1);
            switch (g() % 8) {
            case 0:
                r = camp(xifres(1 + g() % 20)) + nl;
                break;
            case 1: // narrower
                r = std::string(g() % amplada, ' ') + x.substr(0, 1) + nl;
                break;
            case 2:
                r = camp(x) + (nl == "\n" ? "\r\n" : "\n");
                break;
            case 3:
                r = std::string(amplada, ' ') + nl;
                break;
            case 4:
                r = "\t" + camp(curt).substr(1) + nl;
                break;
            case 5:
                r = camp(std::string(1, "-+"[g() % 2]) + curt) + nl;
                break;
            case 6:
                r = camp(x) + "\r" + nl;
                break;
            default:
                r = "\r" + camp(curt).substr(1) + nl;
                break;
            }
        }
        d += r;
    }
    return d;
}

// What the fixed-width reading must take from `d`, by a reading of its own (patterns): the width and
// line end of the first record, then groups of eight records of that length, each blanks then digits
// filling the field and that line end, while 80 bytes are left and no more than `lliures` counts are
// taken. The counts to `valors`.
std::size_t fixosEsperats(std::string_view d, std::size_t lliures, std::vector<double>& valors)
{
    valors.clear();
    static const std::regex primer("^([ 0-9]{1,8}?)(\r?\n)");
    std::cmatch m;
    if (d.size() < 80 || !std::regex_search(d.data(), d.data() + 10, m, primer) || m.length(1) == 0)
        return 0;
    const std::size_t amplada = std::size_t(m.length(1)), mida = std::size_t(m.length(0));
    const std::string fi = m.str(2);
    static const std::regex camp("^ *[0-9]+$");
    std::size_t pos = 0;
    while (d.size() - pos >= 80 && valors.size() + 8 <= lliures) {
        std::vector<double> grup;
        for (std::size_t j = 0; j < 8; ++j) {
            const std::string r(d.substr(pos + j * mida, mida));
            if (!std::regex_match(r.substr(0, amplada), camp) || r.substr(amplada) != fi)
                return valors.size();
            grup.push_back(std::stod(r.substr(0, amplada)));
        }
        valors.insert(valors.end(), grup.begin(), grup.end());
        pos += 8 * mida;
    }
    return valors.size();
}

// IEC 61455 files of `canals` channels whose data lines are of every length to either side of 64
// bytes: channel and counts in fields of any width (1 to 9 numbers a line, 1 to 9 digits, now and
// then up to 20), zeros or not past the last channel, the last line with or without its end; with
// `estranys`, tabs, lone CRs, signs, points and other bytes put in at any place, now and then a
// wrong channel or record code.
std::string iecLinies(std::mt19937_64& g, std::size_t canals, bool estranys)
{
    const std::string nl = g() % 3 ? "\r\n" : "\n";
    const std::string cap = "A004DET  HPGE" + nl + "A004     3564.00     3600.00  " + std::to_string(canals) + nl +
                            "A00409/12/21 10:54:31 08/25/21 11:34:36" + nl + "A004-1.5E-02 8.0E-01" + nl +
                            "A004 0.1 0.02" + nl + "A004 Dummy" + nl + "A004" + nl + "A004" + nl + "A004" + nl +
                            "A004" + nl;
    std::string s = cap;
    const auto nombre = [&]() -> std::string {
        switch (g() % 12) {
        case 0:
            return "0";
        case 1:
            return std::string(1 + g() % 9, '9');
        case 2:
            return numero(g);
        default:
            return std::to_string(g() % (g() % 2 ? 100000 : 1000000000));
        }
    };
    // The first data line as writers put it (channel 0, five counts), so the reader takes it for data.
    for (std::size_t canal = 0, l = 0; canal < canals; ++l) {
        const std::size_t quants = l == 0 ? 5 : g() % 10 ? 1 + g() % 8 : g() % 10;
        const std::size_t ample = 1 + g() % 10; // of each field, numbers right-aligned in it
        const bool malament = estranys && g() % 40 == 0;
        std::string t = std::string(g() % 4, ' ') + std::to_string(malament ? canal + 1 + g() % 3 : canal);
        for (std::size_t k = 0; k < quants; ++k) {
            const std::string n = canal + k >= canals && g() % 8 ? "0" : nombre();
            t += std::string(n.size() < ample ? ample - n.size() : 1, ' ') + n;
        }
        t += std::string(g() % 3 == 0 ? g() % 8 : 0, ' ');
        if (estranys && g() % 25 == 0) {
            static const char kEstranys[] = "\t\r x.-+,0\x0b\x80" "E";
            const std::size_t on = g() % (t.size() + 1);
            t.insert(on, 1, kEstranys[g() % (sizeof kEstranys - 1)]);
        }
        s += (estranys && g() % 60 == 0 ? "A005" : "A004") + t + (g() % 30 ? nl : "\r" + nl);
        canal += quants;
    }
    // Blank records after the data (as some writers pad), or no line end after the last line.
    if (g() % 2)
        for (int i = 0, n = 1 + int(g() % 3); i < n; ++i)
            s += "A004" + std::string(g() % 70, ' ') + nl;
    else if (g() % 2)
        s.resize(s.size() - nl.size());
    return s;
}

std::string n42Sintetic(std::mt19937_64& g)
{
    const bool zeros = g() % 2, comes = g() % 8 == 0;
    std::string dades;
    const std::size_t n = 1 + g() % 600;
    for (std::size_t i = 0; i < n; ++i) {
        std::string v = g() % 3 == 0 ? "0" : g() % 10 ? std::to_string(g() % 3000) : numero(g);
        if (zeros && v == "0" && g() % 5)
            v += " " + std::to_string(1 + g() % 40);
        bool salt = false;
        dades += v + (comes ? std::string(", ") : separador(g, g() % 2, salt));
    }
    std::string s;
    if (g() % 2) {
        s = "<?xml version=\"1.0\"?>\n<N42InstrumentData><Measurement><Spectrum Detector=\"A1\">"
            "<RealTime>PT10.5S</RealTime><LiveTime>PT10S</LiveTime><Calibration Type=\"Energy\" EnergyUnits=\"keV\">"
            "<Equation><Coefficients>0.5 0.25 1e-7</Coefficients></Equation></Calibration><ChannelData" +
            std::string(zeros ? " Compression=\"CountedZeroes\"" : "") + ">" + dades +
            "</ChannelData></Spectrum></Measurement></N42InstrumentData>\n";
    } else {
        s = "<?xml version=\"1.0\"?>\n<RadInstrumentData><EnergyCalibration id=\"c\"><CoefficientValues>-0.3 0.49 0"
            "</CoefficientValues></EnergyCalibration><RadMeasurement id=\"M\"><Spectrum id=\"s\" "
            "energyCalibrationReference=\"c\"><LiveTimeDuration>PT5S</LiveTimeDuration><ChannelData" +
            std::string(zeros ? " compressionCode=\"CountedZeroes\"" : "") + ">" + dades +
            "</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>\n";
    }
    return g() % 6 ? s : variant(s, g);
}

} // namespace

class TstFormatsDiferencial : public QObject {
    Q_OBJECT
private slots:
    void perEntrada_data();
    void perEntrada();
    void fitxers_data();
    void fitxers();
    void senseSimd();
    void registresFixos_data();
    void registresFixos();
    void lecturaDinsLectura_data();
    void lecturaDinsLectura();
    void liniesIec_data();
    void liniesIec();
    void blocsPerJoc_data();
    void blocsPerJoc();
};

void TstFormatsDiferencial::perEntrada_data()
{
    QTest::addColumn<int>("tipus");
    QTest::addColumn<int>("quantes");
    QTest::addColumn<int>("llegidesPerCent"); // at least so many read without a message
    QTest::addColumn<int>("joc");             // the instruction set the vector paths use
    for (const fi::Joc j : fi::jocsDisponibles()) {
        const auto fila = [&](const char* nom) {
            return &QTest::newRow(qPrintable(QString::fromUtf8(nom) + QStringLiteral(", vector set ") +
                                             QString::fromUtf8(fi::nomJoc(j))));
        };
        *fila("real spectra, samples and fuzz seeds") << 0 << 0 << 25 << int(j);
        *fila("variants of each of them") << 1 << 40 << 10 << int(j);
        *fila(".Spe made here") << 2 << 3000 << 25 << int(j);
        *fila("IEC 61455 made here") << 3 << 1500 << 25 << int(j);
        *fila("N42 made here") << 4 << 1500 << 25 << int(j);
    }
}

void TstFormatsDiferencial::perEntrada()
{
    QFETCH(int, tipus);
    QFETCH(int, quantes);
    QFETCH(int, llegidesPerCent);
    QFETCH(int, joc);
    const JocTriat triat{fi::Joc(joc)};
    std::mt19937_64 g(20261225u + unsigned(tipus));
    Recompte r;
    if (tipus <= 1) {
        const auto fitxers = corpus();
        QVERIFY(fitxers.size() >= 30);
        for (const auto& [nom, d] : fitxers) {
            if (tipus == 0) {
                compara(d, nom, r);
                continue;
            }
            for (int k = 0; k < quantes; ++k)
                compara(variant(d, g), nom + QStringLiteral(" variant ") + QString::number(k), r);
            if (QTest::currentTestFailed())
                return;
        }
    } else {
        for (int k = 0; k < quantes && !QTest::currentTestFailed(); ++k) {
            const std::string d = tipus == 2 ? speSintetic(g) : tipus == 3 ? iecSintetic(g) : n42Sintetic(g);
            compara(d, QStringLiteral("made here %1").arg(k), r);
        }
    }
    if (QTest::currentTestFailed())
        return;
    // The inputs must reach the readings, not only their first checks: many are read.
    qInfo("%d inputs, %d read by detection, %d readings as one format", r.entrades, r.llegides, r.perFormat);
    QVERIFY2(r.llegides * 100 >= llegidesPerCent * r.entrades, "too few of the inputs read");
}

void TstFormatsDiferencial::fitxers_data()
{
    QTest::addColumn<int>("joc");
    for (const fi::Joc j : fi::jocsDisponibles())
        QTest::newRow(fi::nomJoc(j)) << int(j);
}

void TstFormatsDiferencial::fitxers()
{
    QFETCH(int, joc);
    const JocTriat triat{fi::Joc(joc)};
    // From disk: the one-go path and the windowed one (a file past 16 MiB), with their progress.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    std::vector<std::pair<QString, std::string>> casos;
    for (const QFileInfo& f : QDir(QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/originals")).entryInfoList(QDir::Files))
        casos.emplace_back(f.absoluteFilePath(), std::string());
    std::mt19937_64 g(7);
    std::string gran = "$SPEC_ID:\nbig\n$DATA:\n0 1048575\n";
    for (std::size_t i = 0; i < (std::size_t(1) << 20); ++i) {
        const std::string n = std::to_string(g() % 100000000);
        gran += std::string(16 - n.size(), ' ') + n + (i % 3 ? "\n" : "\r\n");
    }
    QVERIFY(gran.size() > (std::size_t(16) << 20));
    casos.emplace_back(dir.filePath(QStringLiteral("gran.Spe")), gran);
    // The same with a bad count far in, and as IEC-like and CSV text, so each reader takes the windows.
    std::string malmes = gran;
    malmes[malmes.size() - 1000] = 'x';
    casos.emplace_back(dir.filePath(QStringLiteral("malmes.Spe")), malmes);
    std::string csv;
    for (std::size_t i = 0; i < 1000000; ++i) {
        const std::string n = std::to_string(g() % 1000000);
        csv += std::to_string(i) + "," + std::string(10 - n.size(), ' ') + n + "\n";
    }
    QVERIFY(csv.size() > (std::size_t(16) << 20));
    casos.emplace_back(dir.filePath(QStringLiteral("gran.csv")), csv);
    for (const auto& [cami, contingut] : casos) {
        if (!contingut.empty()) {
            QFile f(cami);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(contingut.data(), qint64(contingut.size())), qint64(contingut.size()));
        }
        const std::string c = QFile::encodeName(cami).toStdString();
        std::vector<int> pn, pa;
        const formats::Lectura n = formats::llegeix(c, [&](int p) { pn.push_back(p); });
        const formats_antic::Lectura a = formats_antic::llegeix(c, [&](int p) { pa.push_back(p); });
        const std::string dif = diferencia(n, a);
        QVERIFY2(dif.empty(), qPrintable(cami + QStringLiteral(": ") + QString::fromStdString(dif)));
        QCOMPARE(pn, pa);
        QVERIFY(!pn.empty());
    }
}

void TstFormatsDiferencial::senseSimd()
{
    // The vector paths against the plain loops a machine without SSE2 takes: blocks of every byte
    // value and of the bytes counts are written with, at every alignment; words of every size.
    std::mt19937_64 g(99);
    std::vector<char> b(64 + 16);
    for (int k = 0; k < 20000; ++k) {
        const bool text = k % 2;
        for (char& c : b)
            c = text ? "0123456789 \t\r\n\n-+.$x\0\x0b\x7f\x80/:"[g() % 23] : char(g());
        const char* p = b.data() + g() % 16;
        const fi::Mascares a = fi::classifica(p), z = fi::classificaPortable(p);
        QCOMPARE(a.digits, z.digits);
        QCOMPARE(a.blancs, z.blancs);
        QCOMPARE(a.salts, z.salts);
    }
    for (int k = 0; k < 2000; ++k) {
        const std::size_t n = g() % 40;
        std::vector<unsigned char> w(4 * n + 3);
        for (auto& c : w)
            c = (k % 3 == 0) ? 0xff : static_cast<unsigned char>(g());
        const std::size_t o = g() % 4;
        std::vector<double> z(n);
        fi::paraulesADoublesPortable(w.data() + o, z.data(), n);
        for (const fi::Joc j : fi::jocsDisponibles()) {
            const JocTriat triat{j};
            std::vector<double> a(n);
            fi::paraulesADoubles(w.data() + o, a.data(), n);
            QVERIFY2(mateixosBits(a, z), fi::nomJoc(j));
        }
    }
}

void TstFormatsDiferencial::registresFixos_data()
{
    QTest::addColumn<int>("joc");
    QTest::addColumn<QString>("final"); // the records' line end
    QTest::addColumn<int>("tipus");    // 0 plain, 1 a bad byte at each offset of a group, 2 odd records among them
    QTest::addColumn<int>("amplada");  // of the fields: ORTEC's 8, others' 6, 0 for any of 1 to 8 by case
    for (const fi::Joc j : fi::jocsDisponibles())
        for (const char* nl : {"\n", "\r\n"})
            for (int t = 0; t < 3; ++t)
                for (int a : {8, 6, 0})
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3, width %4")
                                                 .arg(QString::fromUtf8(fi::nomJoc(j)),
                                                      QString::fromUtf8(nl[0] == '\n' ? "LF" : "CRLF"),
                                                      QString::fromUtf8(t == 0   ? "plain records"
                                                                        : t == 1 ? "a bad byte at each offset"
                                                                                 : "odd records among them"),
                                                      a ? QString::number(a) : QStringLiteral("1 to 8"))))
                        << int(j) << QString::fromUtf8(nl) << t << a;
}

void TstFormatsDiferencial::registresFixos()
{
    // The fixed-width records eight at a time against the plain loop and against a reading of the
    // test's own, at every alignment of their first byte, then the same records as a whole .Spe file
    // against the reader they replaced.
    QFETCH(int, joc);
    QFETCH(QString, final);
    QFETCH(int, tipus);
    QFETCH(int, amplada);
    const JocTriat triat{fi::Joc(joc)};
    const std::string nl = final.toStdString();
    std::mt19937_64 g(4242u + unsigned(tipus) * 7u + unsigned(amplada) * 31u + nl.size());
    static const char kDolents[] = "0123456789 \t\r\n-+.$x,\0\x80\xff";
    constexpr std::size_t kD = sizeof kDolents - 1;
    // A bad byte: each of them at each offset of the second group (of the widest records when the
    // width changes by case).
    const int casos = tipus == 1 ? int(8 * (8 + nl.size()) * kD) : 300;
    Recompte r;
    std::size_t presos = 0;
    for (int c = 0; c < casos && !QTest::currentTestFailed(); ++c) {
        const std::size_t a = amplada ? std::size_t(amplada) : 1 + g() % 8, mida = a + nl.size();
        const std::size_t n = tipus == 1 ? 40 : 1 + g() % 90;
        std::string d = registresSintetics(g, nl, n, tipus == 2, a);
        if (tipus == 1)
            d[8 * mida + (std::size_t(c) / kD) % (8 * mida)] = kDolents[std::size_t(c) % kD];
        const std::string cua = "$ROI:" + nl + "0" + nl;
        const std::size_t k0 = g() % 3, maxim = k0 + (g() % 4 ? n : g() % (n + 1));
        std::vector<double> esperats;
        const std::size_t quants = fixosEsperats(d + cua, maxim - k0, esperats);
        for (std::size_t o = 0; o < 64; ++o) {
            // Exactly as long as the bytes, so a read past them is a fault under the address sanitizer.
            std::vector<char> b(o + d.size() + cua.size());
            std::memcpy(b.data() + o, d.data(), d.size());
            std::memcpy(b.data() + o + d.size(), cua.data(), cua.size());
            const char* const p = b.data() + o;
            const char* const fiB = b.data() + b.size();
            std::vector<double> va(maxim + 8, -1.0), vz(maxim + 8, -1.0);
            std::size_t ka = k0, kz = k0, la = 3, lz = 3;
            const char* const ea = fi::registresFixos(p, fiB, va.data(), ka, maxim, la);
            const char* const ez = fi::registresFixosPortable(p, fiB, vz.data(), kz, maxim, lz);
            const QString on = QStringLiteral("case %1, alignment %2").arg(c).arg(o);
            QVERIFY2(ea - p == ez - p && ka == kz && la == lz, qPrintable(on));
            QVERIFY2(mateixosBits(va, vz), qPrintable(on));
            QVERIFY2(ka - k0 == quants && std::size_t(ea - p) == quants / 8 * 8 * mida && la == 3 + quants,
                     qPrintable(on + QStringLiteral(": %1 counts taken where %2 were due").arg(ka - k0).arg(quants)));
            QVERIFY2(std::equal(esperats.begin(), esperats.end(), va.begin() + std::ptrdiff_t(k0)), qPrintable(on));
            if (QTest::currentTestFailed())
                return;
        }
        presos += quants;
        // The whole file, its records at alignment c % 64, sometimes one count too many or too few.
        const std::size_t canals = g() % 6 ? n : n + 1 - g() % 3;
        const std::string cap = "$SPEC_ID:" + nl + "x" + nl + "$DATA:" + nl + "0 " + std::to_string(canals - 1) + nl;
        const std::string fitxer = cap + d + cua;
        std::vector<char> b(64 + fitxer.size());
        const std::size_t o = (64 + std::size_t(c) % 64 - cap.size() % 64) % 64;
        std::memcpy(b.data() + o, fitxer.data(), fitxer.size());
        compara(std::string(b.data() + o, fitxer.size()), QStringLiteral("file of case %1").arg(c), r);
        const std::string_view vista(b.data() + o, fitxer.size());
        const std::string dif = diferencia(formats::llegeixDades(vista), formats_antic::llegeixDades(vista));
        QVERIFY2(dif.empty(), qPrintable(QStringLiteral("file of case %1 in place: ").arg(c) + QString::fromStdString(dif)));
    }
    if (QTest::currentTestFailed())
        return;
    qInfo("%d files, %d read; %zu counts taken eight at a time", r.entrades, r.llegides, presos);
    // The cases must reach the eight-at-a-time reading, and the files the counts.
    QVERIFY(presos * 4 >= std::size_t(casos) * (tipus == 1 ? 8 : 10));
    QVERIFY(r.llegides * 100 >= (tipus == 1 ? 5 : 25) * r.entrades);
}

void TstFormatsDiferencial::lecturaDinsLectura_data()
{
    // The bytes of a file go to a buffer the thread keeps between readings; a reading started from
    // another's progress call must not write into the one under way, shorter or longer than it.
    QTest::addColumn<QString>("exterior");
    QTest::addColumn<QString>("interior");
    const QString o = QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/originals/");
    const QString gran = o + QStringLiteral("E-calibration-Eu152.Spe"), petit = o + QStringLiteral("digibase_5min_30_1.spe"),
                  n42 = o + QStringLiteral("ba133_source_640s_20100317.n42");
    QTest::newRow("a shorter file within") << gran << petit;
    QTest::newRow("a longer file within") << petit << gran;
    QTest::newRow("N42 (read in place) within .Spe") << petit << n42;
    QTest::newRow(".Spe within N42") << n42 << gran;
}

void TstFormatsDiferencial::lecturaDinsLectura()
{
    QFETCH(QString, exterior);
    QFETCH(QString, interior);
    const std::string a = QFile::encodeName(exterior).toStdString(), b = QFile::encodeName(interior).toStdString();
    std::optional<formats::Lectura> dins;
    const formats::Lectura fora = formats::llegeix(a, [&](int) {
        if (!dins)
            dins = formats::llegeix(b);
    });
    QVERIFY(dins.has_value());
    QVERIFY(fora.correcta() && dins->correcta());
    const std::string df = diferencia(fora, formats_antic::llegeix(a)), di = diferencia(*dins, formats_antic::llegeix(b));
    QVERIFY2(df.empty(), df.c_str());
    QVERIFY2(di.empty(), di.c_str());
    // And again one after the other, each in the buffer the one before left.
    for (const std::string& c : {a, b, a}) {
        const std::string d = diferencia(formats::llegeix(c), formats_antic::llegeix(c));
        QVERIFY2(d.empty(), d.c_str());
    }
}

void TstFormatsDiferencial::liniesIec_data()
{
    QTest::addColumn<int>("joc");
    QTest::addColumn<int>("tipus"); // 0 plain lines, 1 odd bytes among them, 2 files past a 64 KiB window
    for (const fi::Joc j : fi::jocsDisponibles())
        for (int t = 0; t < 3; ++t)
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(
                QString::fromUtf8(fi::nomJoc(j)),
                QString::fromUtf8(t == 0 ? "plain lines" : t == 1 ? "odd bytes among them" : "past a window"))))
                << int(j) << t;
}

void TstFormatsDiferencial::liniesIec()
{
    // IEC data lines of every length around 64 bytes, each file at every alignment of its first byte
    // in a buffer exactly as long as it (a read past its end is a fault under the address sanitizer),
    // against the reader it replaced.
    QFETCH(int, joc);
    QFETCH(int, tipus);
    const JocTriat triat{fi::Joc(joc)};
    std::mt19937_64 g(6145u + unsigned(tipus));
    const int fitxers = tipus == 2 ? 12 : 300;
    Recompte r;
    for (int c = 0; c < fitxers && !QTest::currentTestFailed(); ++c) {
        const std::string d = iecLinies(g, tipus == 2 ? 8000 + g() % 2000 : 1 + g() % 200, tipus == 1);
        QVERIFY(tipus != 2 || d.size() > (std::size_t(64) << 10));
        for (std::size_t o = 0; o < 64; o += tipus == 2 ? 7 : 1) {
            std::vector<char> b(o + d.size());
            std::memcpy(b.data() + o, d.data(), d.size());
            const std::string_view vista(b.data() + o, d.size());
            ++r.entrades;
            const formats::Lectura n = formats::llegeixDades(vista);
            const std::string dif = diferencia(n, formats_antic::llegeixDades(vista));
            QVERIFY2(dif.empty(), qPrintable(QStringLiteral("file %1, alignment %2: ").arg(c).arg(o) +
                                             QString::fromStdString(dif)));
            r.llegides += n.correcta();
        }
    }
    if (QTest::currentTestFailed())
        return;
    qInfo("%d readings, %d without a message", r.entrades, r.llegides);
    // Most plain files must be read whole, so their lines reach the counts; odd ones still often.
    QVERIFY(r.llegides * 100 >= (tipus == 1 ? 5 : 40) * r.entrades);
}

void TstFormatsDiferencial::blocsPerJoc_data()
{
    QTest::addColumn<int>("joc");
    for (const fi::Joc j : fi::jocsDisponibles())
        QTest::newRow(fi::nomJoc(j)) << int(j);
}

void TstFormatsDiferencial::blocsPerJoc()
{
    // The 64-byte scan of whole numbers with the set in use against the plain one: numbers of 1 to 20
    // digits between blanks of every kind, now and then a byte that stops it, at every alignment and
    // with room for fewer counts than there are.
    QFETCH(int, joc);
    const JocTriat triat{fi::Joc(joc)};
    std::mt19937_64 g(515u);
    static const char kBlancs[] = " \t\r\n";
    std::size_t presos = 0;
    for (int c = 0; c < 3000; ++c) {
        std::string d;
        const int llargMax = c % 3 == 0 ? 20 : c % 3 == 1 ? 8 : 3;
        while (d.size() < 300) {
            for (int k = 0, n = 1 + int(g() % std::uint64_t(llargMax)); k < n; ++k)
                d += char('0' + g() % 10);
            for (int k = 0, n = 1 + int(g() % (g() % 4 ? 2 : 12)); k < n; ++k)
                d += kBlancs[g() % 4];
        }
        if (c % 4 == 0)
            d[g() % d.size()] = "x-.+$\0"[g() % 6];
        const std::size_t o = std::size_t(c) % 64;
        std::vector<char> b(o + 1 + d.size());
        b[o] = ' ';
        std::memcpy(b.data() + o + 1, d.data(), d.size());
        const char* const p = b.data() + o + 1;
        const char* const fiB = b.data() + b.size();
        const std::size_t maxim = g() % 3 ? d.size() : g() % 60;
        std::vector<double> va(maxim + 8, -1.0), vz(maxim + 8, -1.0);
        std::size_t ka = 0, kz = 0;
        const char* const ea = fi::blocsEntersJoc(p, fiB, va.data(), ka, maxim);
        const char* const ez = fi::blocsEnters(p, fiB, vz.data(), kz, maxim);
        QVERIFY2(ea == ez && ka == kz && mateixosBits(va, vz),
                 qPrintable(QStringLiteral("case %1: stopped at %2 with %3 counts where the plain scan stopped at %4 "
                                           "with %5")
                                .arg(c)
                                .arg(ea - p)
                                .arg(ka)
                                .arg(ez - p)
                                .arg(kz)));
        presos += kz;
    }
    QVERIFY(presos >= 3000 * 10); // the scan is reached, not only its first checks
}

QTEST_GUILESS_MAIN(TstFormatsDiferencial)
#include "tst_formats_diferencial.moc"
