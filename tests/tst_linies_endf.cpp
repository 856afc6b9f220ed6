// The gamma-line library against a second, independent evaluation: the ENDF/B-VIII.1 decay files
// (NNDC's conversion of ENSDF) in tests/data/endf-b-viii.1, read here in their own ENDF-6 layout.
// Every line's energy, its intensity with its uncertainty and every half-life with its uncertainty are
// compared; the differences between the two evaluations that the library's header explains are listed
// below, and each must still be a difference, so the list cannot outlive its reason.
#include "ProvesActivitat.h"
#include "LiniesGamma.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- ENDF-6, file 8 section 457 (radioactive decay data) ----

// An ENDF-6 number of 11 columns: "1.173228+6", "-2.5-3", "1.0E+2" or an integer; blank is 0.
std::optional<double> nombreEndf(QByteArray camp)
{
    camp = camp.trimmed();
    if (camp.isEmpty())
        return 0.0;
    // The exponent's sign without its "E": put the E back before the last sign that follows a digit.
    for (qsizetype i = camp.size() - 1; i > 0; --i) {
        const char c = camp[i];
        if ((c == '+' || c == '-') && QChar::fromLatin1(camp[i - 1]).isDigit()) {
            camp.insert(i, 'E');
            break;
        }
        if (c == 'e' || c == 'E')
            break;
    }
    bool ok = false;
    const double v = camp.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

struct LiniaEndf {
    double energia = 0;    // keV
    double intensitat = 0; // per 100 decays: FD * RI
    double sigma = 0;      // FD's and RI's uncertainties combined
};

struct ModeEndf {
    double rfs = 0; // the daughter's isomeric state
    double br = 0;
    double sigmaBr = 0;
};

struct DecaimentEndf {
    double semiperiode = 0; // s
    double sigmaSemiperiode = 0;
    std::vector<ModeEndf> modes;
    std::vector<LiniaEndf> gamma; // discrete lines of the gamma spectrum (STYP 0)
};

// Reads MF 8, MT 457 of one file. An error names the record where the layout did not hold.
class LectorEndf {
public:
    explicit LectorEndf(const QByteArray& text)
    {
        for (const QByteArray& l : text.split('\n')) {
            if (l.size() < 75)
                continue;
            if (l.mid(70, 2).trimmed() == "8" && l.mid(72, 3).trimmed() == "457")
                m_registres.push_back(l.left(66).leftJustified(66, ' '));
        }
    }

    std::optional<DecaimentEndf> llegeix(QString& error)
    {
        DecaimentEndf d;
        double cap[6];
        if (!control(cap, error))
            return std::nullopt;
        const int nst = int(cap[4]);
        const int nsp = int(cap[5]);
        std::vector<double> v;
        if (!llista(cap, v, error))
            return std::nullopt;
        d.semiperiode = cap[0];
        d.sigmaSemiperiode = cap[1];
        if (!llista(cap, v, error))
            return std::nullopt;
        for (std::size_t i = 0; i + 5 < v.size(); i += 6)
            d.modes.push_back({v[i + 1], v[i + 4], v[i + 5]});
        if (nst == 1)
            return d;
        for (int s = 0; s < nsp; ++s) {
            if (!llista(cap, v, error) || v.size() < 2)
                return std::nullopt;
            const double styp = cap[1];
            const int lcon = int(cap[2]);
            const int ner = int(cap[5]);
            const double fd = v[0], sigmaFd = v[1];
            if (lcon != 1) {
                for (int e = 0; e < ner; ++e) {
                    if (!llista(cap, v, error) || v.size() < 4)
                        return std::nullopt;
                    if (styp == 0.0) {
                        const double ri = v[2], sigmaRi = v[3];
                        d.gamma.push_back(
                            {cap[0] / 1000.0, 100.0 * fd * ri, 100.0 * std::hypot(fd * sigmaRi, ri * sigmaFd)});
                    }
                }
            }
            if (lcon != 0 && !saltaContinu(error))
                return std::nullopt;
        }
        return d;
    }

private:
    bool control(double (&c)[6], QString& error)
    {
        if (m_seguent >= m_registres.size()) {
            error = QStringLiteral("record %1: the section ends early").arg(m_seguent + 1);
            return false;
        }
        const QByteArray& r = m_registres[m_seguent++];
        for (int k = 0; k < 6; ++k) {
            const auto n = nombreEndf(r.mid(11 * k, 11));
            if (!n) {
                error = QStringLiteral("record %1, field %2: not a number").arg(m_seguent).arg(k + 1);
                return false;
            }
            c[k] = *n;
        }
        return true;
    }
    // A LIST record: its control fields, then N1 numbers six to a line.
    bool llista(double (&c)[6], std::vector<double>& v, QString& error)
    {
        if (!control(c, error))
            return false;
        return nombres(std::size_t(c[4]), v, error);
    }
    bool nombres(std::size_t n, std::vector<double>& v, QString& error)
    {
        v.clear();
        double fila[6];
        while (v.size() < n) {
            if (!control(fila, error))
                return false;
            for (int k = 0; k < 6 && v.size() < n; ++k)
                v.push_back(fila[k]);
        }
        return true;
    }
    // A continuous spectrum: a TAB1 record (NR interpolation pairs, NP points), then a covariance LIST
    // when LCOV says so.
    bool saltaContinu(QString& error)
    {
        double c[6];
        std::vector<double> v;
        if (!control(c, error))
            return false;
        const int lcov = int(c[3]);
        if (!nombres(2 * std::size_t(c[4]), v, error) || !nombres(2 * std::size_t(c[5]), v, error))
            return false;
        return lcov == 0 || llista(c, v, error);
    }

    std::vector<QByteArray> m_registres;
    std::size_t m_seguent = 0;
};

// The library's nuclide name ("Ag-110m") as the ENDF file names it ("dec-047_Ag_110m1.endf").
QString nomFitxer(const QString& nuclid)
{
    static const QRegularExpression re(QStringLiteral("^([A-Z][a-z]?)-(\\d+)(m?)$"));
    const auto m = re.match(nuclid);
    if (!m.hasMatch())
        return {};
    return QStringLiteral("_%1_%2%3.endf")
        .arg(m.captured(1))
        .arg(m.captured(2).toInt(), 3, 10, QLatin1Char('0'))
        .arg(m.captured(3).isEmpty() ? QString() : QStringLiteral("m1"));
}

class Avaluacio {
public:
    Avaluacio() : m_dir(QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/endf-b-viii.1")) {}

    const DecaimentEndf* de(const QString& nuclid, QString& error)
    {
        const auto it = m_llegits.find(nuclid);
        if (it != m_llegits.end())
            return &it->second;
        const QString cua = nomFitxer(nuclid);
        const QStringList trobats = m_dir.entryList({QStringLiteral("dec-*") + cua}, QDir::Files);
        if (cua.isEmpty() || trobats.size() != 1) {
            error = nuclid + QStringLiteral(": no single ENDF file");
            return nullptr;
        }
        QFile f(m_dir.filePath(trobats[0]));
        if (!f.open(QIODevice::ReadOnly)) {
            error = trobats[0] + QStringLiteral(": cannot open");
            return nullptr;
        }
        LectorEndf lector(f.readAll());
        auto d = lector.llegeix(error);
        if (!d) {
            error = trobats[0] + QStringLiteral(": ") + error;
            return nullptr;
        }
        return &m_llegits.emplace(nuclid, std::move(*d)).first->second;
    }

private:
    QDir m_dir;
    std::map<QString, DecaimentEndf> m_llegits;
};

// Where a library nuclide's lines are in the ENDF files: its own file, and for these the file of the
// daughter that emits them. ENDF gives a daughter's gammas per decay of the daughter, so they are
// scaled by the branch that feeds it (the parent's decay mode to that isomer, RFS 1). Ru-106's lines are
// Rh-106's at 100 %.
struct OrigenLinies {
    const char* nuclid;
    const char* fill;
    bool perBranca; // scaled by the parent's branch to the isomer; otherwise at 100 %
};
constexpr OrigenLinies kFills[] = {
    {"Cs-137", "Ba-137m", true}, {"Cd-109", "Ag-109m", true}, {"Sn-113", "In-113m", true},
    {"Sb-125", "Te-125m", true}, {"Ru-106", "Rh-106", false},
};

// ---- what the two evaluations are allowed to differ in ----

// Energies agree to 0.05 keV, as the library's other second sources did.
constexpr double kToleranciaEnergia = 0.05;
// Intensities and half-lives agree within three combined standard uncertainties.
constexpr double kPullMaxim = 3.0;
// Uncertainties agree within a factor 5 either way: evaluations weigh the same measurements
// differently, but a slipped decimal point (a factor 10) shows. A ratio of exactly 5 in the printed
// digits (0.07 against 0.014) is inside, whatever its last bit in binary.
constexpr double kFactorSigma = 5.0 * (1 + 1e-9);

struct Diferencia {
    const char* nuclid;
    double energia;  // keV; 0 for the half-life
    const char* que; // "energia", "intensitat", "sigma"
};
// The differences the library's header explains, each in its own words there.
constexpr Diferencia kDiferencies[] = {
    // DDEP's energies kept where the level scheme supports them (Tl-208, Bi-212, Ba-140) or where
    // ENSDF's own are 1.7 and 2.8 of DDEP's uncertainty away (Bi-214).
    {"Bi-214", 2204.21, "energia"},
    {"Bi-214", 2447.86, "energia"},
    {"Bi-212", 1620.738, "energia"},
    {"Tl-208", 763.45, "energia"},
    {"Ba-140", 304.971, "energia"},
    {"Ba-140", 423.786, "energia"},
    {"Ba-140", 437.666, "energia"},
    // Eu-152 1112.076 keV: DDEP 13.41 (6) %, ENDF's older ENSDF-based 13.69 (7) %.
    {"Eu-152", 1112.076, "intensitat"},
    // Uncertainties of one evaluation more than 5 times the other's.
    {"Na-22", 1274.537, "sigma"},
    {"Y-88", 1836.063, "sigma"},
    {"Bi-212", 39.858, "sigma"},
    {"Fe-59", 1099.245, "sigma"},
    {"Tc-99m", 140.511, "sigma"},
    {"Ga-67", 93.310, "sigma"},
    {"Ga-67", 184.576, "sigma"},
    {"Sn-113", 391.698, "sigma"}, // ENDF's In-113m line carries 10 % of its value
    {"Pb-214", 0, "sigma"},
    {"Ce-141", 0, "sigma"},
};

bool esDiferencia(const std::string& nuclid, double energia, const char* que)
{
    for (const Diferencia& d : kDiferencies)
        if (nuclid == d.nuclid && std::fabs(energia - d.energia) < 1e-6 && std::string(que) == d.que)
            return true;
    return false;
}

// Lines ENDF's gamma lists do not carry: annihilation (ENDF gives it as a positron spectrum) and
// K X-rays (an atomic spectrum of their own).
constexpr double kAniquilacio = 510.999;
struct SenseParella {
    const char* nuclid;
    double energia;
};
constexpr SenseParella kRaigsX[] = {
    {"Cd-109", 21.9906}, {"Cd-109", 22.16317}, {"Cs-137", 31.817}, {"Cs-137", 32.194},
    {"I-125", 27.2017},  {"I-125", 27.4723},   {"Tl-201", 68.895}, {"Tl-201", 70.819},
};

bool esRaigX(const std::string& nuclid, double energia)
{
    for (const SenseParella& s : kRaigsX)
        if (nuclid == s.nuclid && std::fabs(energia - s.energia) < 1e-6)
            return true;
    return false;
}

QByteArray nom(const std::string& nuclid, double energia)
{
    return QByteArray::fromStdString(nuclid) + ' ' + QByteArray::number(energia, 'f', 3);
}

// The two evaluations side by side for one library line.
struct Parella {
    const LiniaGamma* biblioteca = nullptr;
    std::optional<LiniaEndf> endf; // nearest ENDF line within 1 keV, scaled per decay of the nuclide
};

} // namespace

class TstLiniesEndf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void lectorEndf_data();
    void lectorEndf();
    void energies();
    void intensitats();
    void semiperiodes();
    void diferenciesEncaraHiSon();

private:
    BibliotecaGamma m_biblioteca;
    Avaluacio m_endf;
    std::vector<Parella> m_parelles;
    // Which listed differences were seen, to check none is stale.
    std::set<std::string> m_vistes;
    void veu(const std::string& nuclid, double energia, const char* que)
    {
        m_vistes.insert(nom(nuclid, energia).toStdString() + ' ' + que);
    }
};

void TstLiniesEndf::initTestCase()
{
    m_biblioteca = bibliotecaDelFitxer();
    QVERIFY(m_biblioteca.linies().size() > 200);
    QString error;
    for (const LiniaGamma& l : m_biblioteca.linies()) {
        if (!l.teIntensitat())
            continue; // annihilation of the shield and lead's fluorescence: no nuclide
        struct Font {
            const DecaimentEndf* d;
            double branca;
            double sigmaBranca;
        };
        std::vector<Font> fonts;
        const DecaimentEndf* propi = m_endf.de(QString::fromStdString(l.nuclid), error);
        QVERIFY2(propi, qPrintable(error));
        fonts.push_back({propi, 1, 0});
        for (const OrigenLinies& o : kFills) {
            if (l.nuclid != o.nuclid)
                continue;
            const DecaimentEndf* fill = m_endf.de(QString::fromLatin1(o.fill), error);
            QVERIFY2(fill, qPrintable(error));
            Font f{fill, 1, 0};
            if (o.perBranca) {
                bool trobat = false;
                for (const ModeEndf& m : propi->modes)
                    if (m.rfs == 1.0) {
                        f.branca = m.br;
                        f.sigmaBranca = m.sigmaBr;
                        trobat = true;
                    }
                QVERIFY2(trobat, o.nuclid);
            }
            fonts.push_back(f);
        }
        Parella p;
        p.biblioteca = &l;
        // The same gamma from the nuclide's own decay and from its daughter's (Sb-125's 35.49 keV in
        // equilibrium with Te-125m) adds up: each file's nearest line within 1 keV counts once.
        double varianca = 0;
        for (const Font& f : fonts) {
            const LiniaEndf* propera = nullptr;
            for (const LiniaEndf& e : f.d->gamma)
                if (std::fabs(e.energia - l.energia) <= 1.0 &&
                    (!propera || std::fabs(e.energia - l.energia) < std::fabs(propera->energia - l.energia)))
                    propera = &e;
            if (!propera)
                continue;
            if (!p.endf) {
                p.endf = LiniaEndf{propera->energia, 0, 0};
            } else if (std::fabs(propera->energia - l.energia) < std::fabs(p.endf->energia - l.energia)) {
                p.endf->energia = propera->energia;
            }
            p.endf->intensitat += f.branca * propera->intensitat;
            varianca += std::pow(f.branca * propera->sigma, 2) + std::pow(propera->intensitat * f.sigmaBranca, 2);
        }
        if (p.endf)
            p.endf->sigma = std::sqrt(varianca);
        m_parelles.push_back(p);
    }
}

// The reader on hand-made sections: numbers in ENDF's forms, a discrete gamma line scaled by FD, a
// continuous spectrum stepped over, and a section cut short named by its record.
void TstLiniesEndf::lectorEndf_data()
{
    QTest::addColumn<QByteArray>("seccio");
    QTest::addColumn<bool>("llegeix");
    QTest::addColumn<double>("semiperiode");
    QTest::addColumn<double>("energia");
    QTest::addColumn<double>("intensitat");
    QTest::addColumn<double>("sigma");

    // One line of 66 columns of data and the MAT/MF/MT columns.
    const auto r = [](std::initializer_list<const char*> camps) {
        QByteArray l;
        for (const char* c : camps)
            l += QByteArray(c).rightJustified(11, ' ');
        return l.leftJustified(66, ' ') + " 999 8457    1\n";
    };
    QByteArray base;
    base += r({"2.706000+4", "5.941896+1", "0", "0", "0", "2"}); // NST 0, NSP 2
    base += r({"1.663442+8", "1.209600+4", "0", "0", "0", "0"}); // half-life, no mean energies
    base += r({"5.000000+0", "1.000000+0", "0", "0", "6", "1"});
    base += r({"1.000000+0", "0.000000+0", "2.8239+6", "5.0+2", "1.000000+0", "0.0"});
    // A beta spectrum, continuous only (LCON 1), with a TAB1 of 2 points and no covariance.
    base += r({"0.0", "1.000000+0", "1", "0", "6", "0"});
    base += r({"1.0", "0.0", "0.0", "0.0", "0.0", "0.0"});
    base += r({"1.0", "0.0", "0", "0", "1", "2"});
    base += r({"2", "2", "", "", "", ""});
    base += r({"0.0", "1.0-6", "3.18+5", "0.0", "", ""});
    // The gamma spectrum, FD 0.5 (2 %), one line of RI 0.8 (1 %).
    base += r({"0.0", "0.0", "0", "0", "6", "1"});
    base += r({"5.000000-1", "1.000000-2", "0.0", "0.0", "0.0", "0.0"});
    base += r({"1.173228+6", "3.000000+0", "0", "0", "6", "0"});
    base += r({"1.0", "0.0", "8.000000-1", "8.000000-3", "0.0", "0.0"});
    QTest::newRow("beta then gamma") << base << true << 1.663442e8 << 1173.228 << 40.0
                                     << 100.0 * std::hypot(0.5 * 8e-3, 0.8 * 1e-2);
    QTest::newRow("cut in the line") << base.left(base.size() - 82) << false << 0.0 << 0.0 << 0.0 << 0.0;
    QByteArray torcat = base;
    torcat.replace("1.663442+8", "1.66x442+8");
    QTest::newRow("not a number") << torcat << false << 0.0 << 0.0 << 0.0 << 0.0;
}

void TstLiniesEndf::lectorEndf()
{
    QFETCH(QByteArray, seccio);
    QFETCH(bool, llegeix);
    LectorEndf lector(seccio);
    QString error;
    const auto d = lector.llegeix(error);
    QCOMPARE(d.has_value(), llegeix);
    if (!llegeix) {
        QVERIFY(error.startsWith(QStringLiteral("record ")));
        return;
    }
    QFETCH(double, semiperiode);
    QFETCH(double, energia);
    QFETCH(double, intensitat);
    QFETCH(double, sigma);
    QCOMPARE(d->semiperiode, semiperiode);
    QCOMPARE(d->gamma.size(), std::size_t(1));
    QCOMPARE(d->gamma[0].energia, energia);
    QVERIFY(std::fabs(d->gamma[0].intensitat - intensitat) < 1e-12);
    QVERIFY(std::fabs(d->gamma[0].sigma - sigma) < 1e-12);
}

// Every line with an intensity has its ENDF line within 0.05 keV, but the K X-rays and annihilation,
// which ENDF gives elsewhere, and the energies the header explains.
void TstLiniesEndf::energies()
{
    QByteArrayList fora; // differences nobody explained
    int comparades = 0;
    for (const Parella& p : m_parelles) {
        const LiniaGamma& l = *p.biblioteca;
        const QByteArray n = nom(l.nuclid, l.energia);
        if (!p.endf) {
            QVERIFY2(l.energia == kAniquilacio || esRaigX(l.nuclid, l.energia), n.constData());
            continue;
        }
        QVERIFY2(!esRaigX(l.nuclid, l.energia), n.constData());
        ++comparades;
        if (std::fabs(p.endf->energia - l.energia) > kToleranciaEnergia) {
            veu(l.nuclid, l.energia, "energia");
            if (!esDiferencia(l.nuclid, l.energia, "energia"))
                fora << n + " ENDF " + QByteArray::number(p.endf->energia, 'f', 3);
        }
    }
    QVERIFY2(fora.isEmpty(), fora.join("; ").constData());
    // Every gamma line of the library but annihilation found its partner.
    QVERIFY2(comparades > 150, QByteArray::number(comparades).constData());
}

// Intensities agree within 3 combined sigmas, and their sigmas within a factor 5.
void TstLiniesEndf::intensitats()
{
    QByteArrayList fora;
    for (const Parella& p : m_parelles) {
        if (!p.endf)
            continue;
        const LiniaGamma& l = *p.biblioteca;
        const LiniaEndf& e = *p.endf;
        const QByteArray n = nom(l.nuclid, l.energia) + ": " + QByteArray::number(l.intensitat) + " (" +
                             QByteArray::number(l.sigmaIntensitat) + "), ENDF " + QByteArray::number(e.intensitat) +
                             " (" + QByteArray::number(e.sigma, 'g', 3) + ")";
        QVERIFY2(e.sigma > 0, n.constData());
        if (l.sigmaIntensitat < 0) {
            // Ru-103, listed from ENSDF without uncertainties: the values themselves must agree.
            QVERIFY2(std::fabs(l.intensitat - e.intensitat) <= kPullMaxim * e.sigma, n.constData());
            continue;
        }
        const double pull = (l.intensitat - e.intensitat) / std::hypot(l.sigmaIntensitat, e.sigma);
        if (std::fabs(pull) > kPullMaxim) {
            veu(l.nuclid, l.energia, "intensitat");
            if (!esDiferencia(l.nuclid, l.energia, "intensitat"))
                fora << n + " [intensitat]";
        }
        const double r = l.sigmaIntensitat / e.sigma;
        if (r > kFactorSigma || r < 1.0 / kFactorSigma) {
            veu(l.nuclid, l.energia, "sigma");
            if (!esDiferencia(l.nuclid, l.energia, "sigma"))
                fora << n + " [sigma]";
        }
    }
    QVERIFY2(fora.isEmpty(), fora.join("; ").constData());
}

// Every nuclide's half-life agrees within 3 combined sigmas, its sigma within a factor 5.
void TstLiniesEndf::semiperiodes()
{
    QByteArrayList fora;
    std::set<std::string> fets;
    QString error;
    for (const LiniaGamma& l : m_biblioteca.linies()) {
        if (!l.teIntensitat() || !fets.insert(l.nuclid).second)
            continue;
        const DecaimentEndf* d = m_endf.de(QString::fromStdString(l.nuclid), error);
        QVERIFY2(d, qPrintable(error));
        double t = 0, s = 0;
        QVERIFY2(l.semiperiodeSegons(t, s), l.nuclid.c_str());
        const QByteArray n = QByteArray::fromStdString(l.nuclid) + ": " + QByteArray::number(t) + " (" +
                             QByteArray::number(s) + ") s, ENDF " + QByteArray::number(d->semiperiode) + " (" +
                             QByteArray::number(d->sigmaSemiperiode) + ") s";
        QVERIFY2(d->sigmaSemiperiode > 0, n.constData());
        if (l.sigmaSemiperiode < 0) {
            QVERIFY2(std::fabs(t - d->semiperiode) <= kPullMaxim * d->sigmaSemiperiode, n.constData());
            continue;
        }
        QVERIFY2(std::fabs(t - d->semiperiode) <= kPullMaxim * std::hypot(s, d->sigmaSemiperiode), n.constData());
        const double r = s / d->sigmaSemiperiode;
        if (r > kFactorSigma || r < 1.0 / kFactorSigma) {
            veu(l.nuclid, 0, "sigma");
            if (!esDiferencia(l.nuclid, 0, "sigma"))
                fora << n + " [sigma]";
        }
    }
    QVERIFY2(fora.isEmpty(), fora.join("; ").constData());
    QVERIFY(fets.size() > 50);
}

// Each listed difference was met by the comparisons above.
void TstLiniesEndf::diferenciesEncaraHiSon()
{
    for (const Diferencia& d : kDiferencies) {
        const std::string clau = nom(d.nuclid, d.energia).toStdString() + ' ' + d.que;
        QVERIFY2(m_vistes.count(clau), clau.c_str());
    }
}

QTEST_GUILESS_MAIN(TstLiniesEndf)
#include "tst_linies_endf.moc"
