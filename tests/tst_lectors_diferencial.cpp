// The readers of today against the readers they replaced (tests/support/antic), input by input: the
// seed corpora of the fuzzers, the samples and the real spectra, and variants of each made with a
// fixed seed (edits of separators, signs, digits and quotes, cuts, other point counts). Both must
// give the same points into the same slot, the same message, the same tables everywhere and the same
// gauge values (the old ones told each value again per point; the new ones once).
#include "Lectors.h"
#include "Linies.h"
#include "Magatzem.h"
#include "Nombres.h"
#include "antic/LectorsAntics.h"

#include <QtTest>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

struct Resultat {
    Lectura lectura;
    std::vector<int> galgues;
    std::vector<int32_t> canals, comptes;
    int16_t canalsVisibles = 0;
};

void ompleSentinelles(Magatzem& m)
{
    for (int s = 0; s < kSlots; ++s)
        for (int i = 0; i < kPunts; ++i) {
            m.canals(i, s) = -1000000 - 10 * i - s;
            m.comptes(i, s) = -2000000 - 10 * i - s;
        }
    m.canalsVisibles = 1777;
}

template <class Lector> Resultat executa(Lector lector)
{
    auto m = std::make_unique<Magatzem>();
    ompleSentinelles(*m);
    Resultat r;
    const Progres progres = [&r](int v) { r.galgues.push_back(v); };
    r.lectura = lector(*m, progres);
    for (int s = 0; s < kSlots; ++s)
        for (int i = 0; i < kPunts; ++i) {
            r.canals.push_back(m->canals(i, s));
            r.comptes.push_back(m->comptes(i, s));
        }
    r.canalsVisibles = m->canalsVisibles;
    return r;
}

std::vector<int> senseRepetits(const std::vector<int>& g)
{
    std::vector<int> r;
    for (int v : g)
        if (r.empty() || r.back() != v)
            r.push_back(v);
    return r;
}

bool estrictamentCreixents(const std::vector<int>& g)
{
    for (std::size_t k = 1; k < g.size(); ++k)
        if (g[k] <= g[k - 1])
            return false;
    return true;
}

// Where the two differ, in words; empty when they agree.
QString diferencia(const Resultat& antic, const Resultat& nou)
{
    if (antic.lectura.punts != nou.lectura.punts)
        return QStringLiteral("points %1 vs %2").arg(antic.lectura.punts).arg(nou.lectura.punts);
    if ((antic.lectura.missatge == nullptr) != (nou.lectura.missatge == nullptr) ||
        (antic.lectura.missatge && std::strcmp(antic.lectura.missatge, nou.lectura.missatge) != 0))
        return QStringLiteral("message");
    if (antic.canalsVisibles != nou.canalsVisibles)
        return QStringLiteral("canalsVisibles %1 vs %2").arg(antic.canalsVisibles).arg(nou.canalsVisibles);
    for (std::size_t k = 0; k < antic.canals.size(); ++k)
        if (antic.canals[k] != nou.canals[k] || antic.comptes[k] != nou.comptes[k])
            return QStringLiteral("table entry %1 of slot %2").arg(k % kPunts).arg(k / kPunts);
    if (!estrictamentCreixents(nou.galgues))
        return QStringLiteral("a gauge value told twice or going back");
    if (senseRepetits(antic.galgues) != nou.galgues)
        return QStringLiteral("gauges: %1 values vs %2")
            .arg(senseRepetits(antic.galgues).size())
            .arg(nou.galgues.size());
    return {};
}

QList<QByteArray> entrades()
{
    QList<QByteArray> r;
    QStringList carpetes;
    for (const QFileInfo& d : QDir(QStringLiteral(ZENTAVO_CORPUS_DIR)).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        carpetes << d.filePath();
    carpetes << QStringLiteral(ZENTAVO_SAMPLES_DIR) << QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR);
    for (const QString& c : carpetes)
        for (const QFileInfo& f : QDir(c).entryInfoList(QDir::Files, QDir::Name)) {
            QFile fitxer(f.filePath());
            if (fitxer.open(QIODevice::ReadOnly))
                r << fitxer.readAll();
        }
    return r;
}

// Variants of one input with a fixed seed: edits that move the readers' decisions.
QList<QByteArray> variants(const QByteArray& base, std::mt19937& aleatori)
{
    static const char kAlfabet[] = " ,\r\n\"-+.eE0123456789\t\x1a"
                                   "a";
    QList<QByteArray> r{base};
    const auto uniforme = [&aleatori](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(aleatori)); };
    for (int k = 0; k < 10; ++k) {
        QByteArray v = base;
        const int edicions = 1 + uniforme(8);
        for (int e = 0; e < edicions; ++e) {
            const int on = uniforme(int(v.size()) + 1);
            const char c = uniforme(4) == 0 ? char(uniforme(256)) : kAlfabet[uniforme(int(sizeof kAlfabet) - 1)];
            switch (uniforme(3)) {
            case 0:
                if (on < v.size())
                    v[on] = c;
                break;
            case 1:
                v.insert(on, c);
                break;
            default:
                if (on < v.size())
                    v.remove(on, 1 + uniforme(4));
            }
        }
        r << v;
    }
    for (int k = 0; k < 4 && base.size() > 1; ++k)
        r << base.left(uniforme(int(base.size())));
    // The binary point count at 266, as a short: small, negative, past the table.
    for (int n : {uniforme(2100), -uniforme(40000), 2049, 2050, 4095}) {
        QByteArray v = base.size() < 268 ? base + QByteArray(268 - base.size(), '\0') : base;
        v[266] = char(n & 0xFF);
        v[267] = char((n >> 8) & 0xFF);
        r << v;
    }
    return r;
}

// A text spectrum file made with a fixed seed around the lines the vector reading takes: headers of
// every length (so the records fall at every offset of a 16, 32 and 64-byte block), numbers of 1 to 20
// digits with leading zeros and signs, blanks and tabs around the separators, the three line ends,
// lines of 30 to 34 bytes, and now and then a line that only the field-by-field reading takes or that
// ends the load with an error; some files cut short, some with blank lines or end marks at the end.
QByteArray fitxerLinies(std::mt19937& aleatori)
{
    const auto uniforme = [&aleatori](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(aleatori)); };
    const auto tria = [&uniforme](std::initializer_list<const char*> opcions) {
        return QByteArray(*(opcions.begin() + uniforme(int(opcions.size()))));
    };
    // The usual shape of every line of a file, and how often a line departs from it.
    const QByteArray separador = tria({",", ", ", ",\t", ",  "});
    const QByteArray final = tria({"\r\n", "\n", "\r\n", "\n"});
    const int rars = 20 + uniforme(2000);
    // Texts that are numbers too, so records moved onto other lines by an odd line still load.
    const bool textsNombres = uniforme(2) == 0;
    const auto nombre = [&]() {
        QByteArray n;
        const int signe = uniforme(10);
        if (signe == 0)
            n += '-';
        else if (signe == 1)
            n += '+';
        // Up to 9 significant digits after up to 11 zeros (1 to 20 digits); past 10 now and then.
        if (uniforme(4) == 0)
            n += QByteArray(uniforme(12), '0');
        const int xifres = uniforme(rars * 4) == 0 ? 10 + uniforme(11) : 1 + uniforme(uniforme(3) == 0 ? 9 : 5);
        for (int k = 0; k < xifres; ++k)
            n += char('0' + (k == 0 ? 1 + uniforme(9) : uniforme(10)));
        return n;
    };
    QByteArray f;
    for (int k = 0; k < 5; ++k)
        f += QByteArray(uniforme(70), 'a' + char(k)) + final;
    const int punts = uniforme(5) == 0 ? 1 + uniforme(2100) : 2040 + uniforme(12);
    for (int i = 0; i < punts; ++i) {
        QByteArray l;
        if (uniforme(rars) == 0) {
            // A line away from the usual shape that the readers still take, which may move the
            // fields of the records after it onto other lines.
            switch (uniforme(13)) {
            case 0:
                l = nombre() + " " + nombre() + "\t" + "x y" + final;
                break;
            case 1:
                l = "\t" + nombre() + " ,\t" + nombre() + " , 0.5" + final;
                break;
            case 2:
                l = nombre() + separador + nombre() + separador + "\"a,b\"" + final;
                break;
            case 3:
                l = nombre() + separador + nombre() + separador + tria({"x,", "x,7", ",", "1,2,", "7,8", "5,"}) + final;
                break;
            case 4:
                l = nombre() + separador + nombre() + separador + "t\r";
                break;
            case 5:
                l = nombre() + separador + nombre() + separador + "t" + final + tria({"\r\n", "\n", " \n"});
                break;
            case 6:
                l = nombre() + separador + nombre() + separador + QByteArray(20 + uniforme(30), 'k') + final;
                break;
            case 7:
                l = nombre() + separador + nombre() + final;
                break;
            case 8:
                // A quote that opens the text and closes lines later, or a CR inside it.
                l = nombre() + separador + nombre() + separador + tria({"\"q", "t\rb", "t\r7", "\"", "t\r7, 8, 9"}) +
                    final;
                break;
            case 9:
                // Fields the readers refuse (empty, a sign alone or after a digit) or read as two.
                l = tria({"", "-", "+", "7-", "1 2", "1-2", "+-3", "- 4", "5\t6"}) + separador + nombre() + separador +
                    "t" + final;
                break;
            case 10:
                l = nombre() + separador + tria({"", "-", " +"}) + separador + "a\"b\x1a\t" + final;
                break;
            case 11:
                // Fields whose blanks run over one or two blocks of 64 bytes.
                l = QByteArray(uniforme(150), ' ') + nombre() + separador + QByteArray(uniforme(80), '\t') + nombre() +
                    separador + "t" + final;
                break;
            default:
                // A text that takes the line over two or four blocks of 64 bytes.
                l = nombre() + separador + nombre() + separador + QByteArray(60 + uniforme(150), 'k') + final;
            }
        } else if (uniforme(rars * 40) == 0) {
            // One that ends the load.
            l = tria({"1e", "x", "--1", "1-", "99999999999"}) + separador + nombre() + separador + final;
        } else {
            l = nombre() + separador + nombre() + separador;
            // Texts that bring the line near 32 bytes now and then.
            const int text =
                uniforme(6) == 0 ? std::max(0, 30 + uniforme(5) - int(l.size()) - int(final.size())) : uniforme(8);
            for (int k = 0; k < text; ++k)
                l += textsNombres ? char('0' + uniforme(10)) : "0123456789. keV"[uniforme(15)];
            l += final;
        }
        f += l;
    }
    f += tria({"", "", "\r\n", "\r\n\r\n", "\x1a", " \t\n"});
    if (uniforme(6) == 0)
        f.truncate(uniforme(int(f.size()) + 1));
    return f;
}

} // namespace

class TstLectorsDiferencial : public QObject {
    Q_OBJECT

private slots:
    void igualsQueAbans();
    void liniesIgualsQueAbans_data();
    void liniesIgualsQueAbans();
    void liniesLlegides_data();
    void liniesLlegides();
    void liniaRaraACadaLloc_data();
    void liniaRaraACadaLloc();
    void nombresCurtsILlargs_data();
    void nombresCurtsILlargs();
};

void TstLectorsDiferencial::igualsQueAbans()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string cami = dir.filePath(QStringLiteral("entrada")).toStdString();
    std::mt19937 aleatori(20261225);
    const QList<QByteArray> bases = entrades();
    QVERIFY2(bases.size() > 40, "the corpora and samples are not there");
    int comparacions = 0, carregades = 0;
    for (const QByteArray& base : bases)
        for (const QByteArray& entrada : variants(base, aleatori)) {
            QFile f(QString::fromStdString(cami));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(f.write(entrada), entrada.size());
            f.close();
            const auto compara = [&](const Resultat& a, const Resultat& n, const char* que) {
                ++comparacions;
                if (n.lectura.correcta())
                    ++carregades;
                const QString d = diferencia(a, n);
                if (!d.isEmpty())
                    QFAIL(qPrintable(QStringLiteral("%1 of an input of %2 bytes: %3\n%4")
                                         .arg(QLatin1String(que))
                                         .arg(entrada.size())
                                         .arg(d, QString::fromLatin1(entrada.left(200).toPercentEncoding(" ,.\"")))));
            };
            for (int slot : {0, 7, 8}) {
                compara(executa([&](Magatzem& m, const Progres& p) {
                            return antic::llegeixFitxerBinari(cami, slot, m, p);
                        }),
                        executa([&](Magatzem& m, const Progres& p) { return llegeixFitxerBinari(cami, slot, m, p); }),
                        "binary reader");
            }
            std::vector<std::size_t> finestres{LectorCamps::kFinestra};
            if (entrada.size() <= 4096)
                finestres.insert(finestres.end(), {1, 2, 3, 5, 7, 13, 17, 64});
            else
                finestres.insert(finestres.end(), {1021, 4096});
            for (std::size_t finestra : finestres)
                for (int slot : {0, 6}) {
                    compara(executa([&](Magatzem& m, const Progres& p) {
                                return antic::llegeixFitxerText(cami, slot, m, p, finestra);
                            }),
                            executa([&](Magatzem& m, const Progres& p) {
                                return llegeixFitxerText(cami, slot, m, p, finestra);
                            }),
                            "text reader");
                }
            if (QTest::currentTestFailed())
                return;
        }
    qInfo("%d loads compared, %d of them read a spectrum, over %lld inputs", comparacions, carregades,
          qlonglong(bases.size()));
    // The variants must reach both outcomes of both readers, or the comparison proves little.
    QVERIFY(carregades > comparacions / 10);
    QVERIFY(carregades < comparacions - comparacions / 10);
}

void TstLectorsDiferencial::liniesIgualsQueAbans_data()
{
    QTest::addColumn<int>("joc");
    for (linies::Joc joc : linies::disponibles())
        QTest::newRow(linies::nom(joc)) << int(joc);
}

// Every instruction set this machine runs reads the lines as the readers of before did.
void TstLectorsDiferencial::liniesIgualsQueAbans()
{
    QFETCH(int, joc);
    const linies::Joc abans = linies::triat();
    linies::tria(linies::Joc(joc));
    QCOMPARE(int(linies::triat()), joc);
    const auto torna = qScopeGuard([abans] { linies::tria(abans); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string cami = dir.filePath(QStringLiteral("linies")).toStdString();
    std::mt19937 aleatori(20261226);
    int comparacions = 0, carregades = 0;
    for (int n = 0; n < 240; ++n) {
        const QByteArray entrada = fitxerLinies(aleatori);
        QFile f(QString::fromStdString(cami));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(entrada), entrada.size());
        f.close();
        for (std::size_t finestra : {LectorCamps::kFinestra, std::size_t(97), std::size_t(1000), std::size_t(4096)}) {
            const int slot = n % 7;
            const Resultat a = executa(
                [&](Magatzem& m, const Progres& p) { return antic::llegeixFitxerText(cami, slot, m, p, finestra); });
            const Resultat nou =
                executa([&](Magatzem& m, const Progres& p) { return llegeixFitxerText(cami, slot, m, p, finestra); });
            ++comparacions;
            if (nou.lectura.correcta())
                ++carregades;
            const QString d = diferencia(a, nou);
            if (!d.isEmpty())
                QFAIL(qPrintable(QStringLiteral("file %1 (%2 bytes), window %3: %4")
                                     .arg(n)
                                     .arg(entrada.size())
                                     .arg(finestra)
                                     .arg(d)));
        }
    }
    qInfo("%s: %d loads compared, %d of them read a spectrum", linies::nom(linies::Joc(joc)), comparacions, carregades);
    QVERIFY(carregades > comparacions / 10);
    QVERIFY(carregades < comparacions - comparacions / 10);
}

void TstLectorsDiferencial::liniesLlegides_data() { liniesIgualsQueAbans_data(); }

namespace {

struct Avisos {
    std::vector<std::size_t> posicions;
    std::size_t pas = 0;
};

std::size_t avisa(void* context, std::size_t posicio)
{
    Avisos& a = *static_cast<Avisos*>(context);
    a.posicions.push_back(posicio);
    return posicio + a.pas;
}

// The lines from q to fi read by the vector reading in the set in use, one reading after another from
// where each stopped, at most `maxim` into a and b; each stop checked against the line ends `finals`
// (counted from q). The gauges count from `origen` at q.
void llegeixLinies(const char* q, const char* fi, const std::vector<std::size_t>& finals, int maxim,
                   std::size_t origen, linies::Galga& galga, std::vector<int32_t>& a, std::vector<int32_t>& b,
                   int& llegides)
{
    llegides = 0;
    for (const char* p = q; llegides < maxim;) {
        galga.origen = origen + std::size_t(p - q);
        const char* despres = p;
        const int k =
            linies::llegeix(p, fi, a.data() + llegides, b.data() + llegides, maxim - llegides, galga, despres);
        if (k == 0)
            break;
        QVERIFY(k > 0 && k <= maxim - llegides);
        llegides += k;
        QCOMPARE(std::size_t(despres - q), finals[std::size_t(llegides - 1)]);
        p = despres;
    }
}

// What the reading of file n took: every set but none takes each line with more than 136 bytes after
// it (a check that refuses good lines only slows the reading), and the numbers read are those written.
void comprovaLlegides(linies::Joc joc, int n, std::size_t mida, const std::vector<std::size_t>& finals, int maxim,
                      int llegides, const std::vector<int32_t>& a, const std::vector<int32_t>& b,
                      const std::vector<int32_t>& primers, const std::vector<int32_t>& segons)
{
    int segur = 0;
    while (segur < maxim && finals[std::size_t(segur)] + 136 <= mida)
        ++segur;
    if (joc == linies::Joc::Cap)
        QCOMPARE(llegides, 0);
    else
        QVERIFY2(llegides >= segur, qPrintable(QStringLiteral("file %1: %2 lines of %3").arg(n).arg(llegides).arg(segur)));
    for (int i = 0; i < llegides; ++i)
        if (a[std::size_t(i)] != primers[std::size_t(i)] || b[std::size_t(i)] != segons[std::size_t(i)])
            QFAIL(qPrintable(QStringLiteral("file %1, line %2: %3, %4 read as %5, %6")
                                 .arg(n)
                                 .arg(i)
                                 .arg(primers[std::size_t(i)])
                                 .arg(segons[std::size_t(i)])
                                 .arg(a[std::size_t(i)])
                                 .arg(b[std::size_t(i)])));
}

} // namespace

// Good lines made with a fixed seed, their numbers known, read straight by the vector reading of
// each instruction set: the numbers it gives are those written and none past `maxim`, it takes every
// line but those near the end of the data (a check that refuses good lines only slows the reading,
// so it is looked at here), and it tells the gauges after exactly the lines that reach each
// threshold. With AVX-512 the lines also run over one or more blocks of 64 bytes.
void TstLectorsDiferencial::liniesLlegides()
{
    QFETCH(int, joc);
    const linies::Joc abans = linies::triat();
    linies::tria(linies::Joc(joc));
    const auto torna = qScopeGuard([abans] { linies::tria(abans); });
    const bool llargues = linies::Joc(joc) == linies::Joc::Avx512;
    std::mt19937 aleatori(20261227);
    const auto uniforme = [&aleatori](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(aleatori)); };
    constexpr int32_t kSentinella = -777777777;
    int preses = 0;
    for (int n = 0; n < 300; ++n) {
        const std::size_t marge = std::size_t(uniforme(128));
        std::string d(marge, '#');
        std::vector<int32_t> primers, segons;
        std::vector<std::size_t> finals; // after each LF, counted from the first line
        const int quantes = 20 + uniforme(300);
        const bool crlf = uniforme(2) == 0;
        for (int i = 0; i < quantes; ++i) {
            std::string l;
            int32_t v[2];
            for (int c = 0; c < 2; ++c) {
                l += std::string(std::size_t(llargues && uniforme(20) == 0 ? 60 + uniforme(80) : uniforme(3)),
                                 uniforme(2) ? ' ' : '\t');
                const int signe = uniforme(8);
                const int xifres = 1 + uniforme(uniforme(4) == 0 ? 7 : 4);
                std::string t;
                for (int k = 0; k < xifres; ++k)
                    t += char('0' + uniforme(10));
                v[c] = int32_t(std::stol(t)) * (signe == 0 ? -1 : 1);
                l += (signe == 0 ? "-" : signe == 1 ? "+" : "") + t + ",";
            }
            const int text = llargues && uniforme(15) == 0 ? 64 + uniforme(150) : uniforme(12);
            for (int k = 0; k < text; ++k)
                l += "0123456789. keV"[uniforme(15)];
            l += crlf ? "\r\n" : "\n";
            d += l;
            primers.push_back(v[0]);
            segons.push_back(v[1]);
            finals.push_back(d.size() - marge);
        }
        const char* const q = d.data() + marge;
        const char* const fi = d.data() + d.size();
        const int maxim = uniforme(4) == 0 ? 1 + uniforme(quantes) : quantes;
        std::vector<int32_t> a(std::size_t(quantes) + 8, kSentinella), b(std::size_t(quantes) + 8, kSentinella);
        Avisos avisos;
        avisos.pas = std::size_t(uniforme(3) == 0 ? 0 : uniforme(400));
        const std::size_t origen = 1000 + std::size_t(uniforme(1000));
        linies::Galga galga{origen, origen + std::size_t(uniforme(200)), avisa, &avisos};
        const std::size_t primerLlindar = galga.finsA;
        int llegides = 0;
        llegeixLinies(q, fi, finals, maxim, origen, galga, a, b, llegides);
        if (QTest::currentTestFailed())
            return;
        preses += llegides;
        comprovaLlegides(linies::Joc(joc), n, std::size_t(fi - q), finals, maxim, llegides, a, b, primers, segons);
        if (QTest::currentTestFailed())
            return;
        // Past `maxim` nothing is written.
        for (std::size_t i = std::size_t(maxim); i < a.size(); ++i)
            QVERIFY(a[i] == kSentinella && b[i] == kSentinella);
        std::vector<std::size_t> esperats;
        std::size_t llindar = primerLlindar;
        for (int i = 0; i < llegides; ++i)
            if (origen + finals[std::size_t(i)] >= llindar) {
                esperats.push_back(origen + finals[std::size_t(i)]);
                llindar = origen + finals[std::size_t(i)] + avisos.pas;
            }
        QVERIFY2(avisos.posicions == esperats, qPrintable(QStringLiteral("file %1: gauges told %2 times, %3 expected")
                                                              .arg(n).arg(avisos.posicions.size()).arg(esperats.size())));
    }
    qInfo("%s: %d lines read", linies::nom(linies::Joc(joc)), preses);
}

void TstLectorsDiferencial::liniaRaraACadaLloc_data()
{
    QTest::addColumn<QByteArray>("linia");
    QTest::newRow("lone CR in the text") << QByteArray("7, 8, t\rb\r\n");
    QTest::newRow("lone CR ending the line") << QByteArray("7, 8, t\r");
    QTest::newRow("CR in a field") << QByteArray("7\r, 8, t\r\n");
    QTest::newRow("third comma") << QByteArray("7, 8, a,b\r\n");
    QTest::newRow("one comma") << QByteArray("7, 8\r\n");
    QTest::newRow("no comma") << QByteArray("7\n");
    QTest::newRow("empty field") << QByteArray(", 8, t\r\n");
    QTest::newRow("blank after a digit") << QByteArray("7 , 8, t\r\n");
    QTest::newRow("sign after a digit") << QByteArray("7-, 8, t\r\n");
    QTest::newRow("two signs") << QByteArray("+-7, 8, t\r\n");
    QTest::newRow("blank after a sign") << QByteArray("- 7, 8, t\r\n");
    QTest::newRow("nine digits") << QByteArray("123456789, 8, t\r\n");
    QTest::newRow("nine digits, second") << QByteArray("7, -000000001, t\r\n");
    QTest::newRow("eight digits and signs") << QByteArray("-12345678, +87654321, t\r\n");
    QTest::newRow("eleven digits") << QByteArray("99999999999, 8, t\n");
    QTest::newRow("eight digits, second") << QByteArray("7, 12345678, t\r\n");
    QTest::newRow("twelve digits, second") << QByteArray("7, 123456789012, t\r\n");
    QTest::newRow("quote") << QByteArray("7, 8, \"q\"\r\n");
    QTest::newRow("letter in a field") << QByteArray("7x, 8, t\r\n");
    QTest::newRow("long text") << QByteArray("7, 8, ") + QByteArray(150, 'k') + "\r\n";
    QTest::newRow("long blanks") << QByteArray(100, ' ') + "7,\t" + QByteArray(70, ' ') + "-3, t\n";
    QTest::newRow("empty text") << QByteArray("7,8,\n");
    QTest::newRow("end mark in the text") << QByteArray("7, 8, t\x1a\r\n");
    QTest::newRow("blank line") << QByteArray("\r\n");
}

// One odd line among good ones, at every offset from a block of 64 bytes (the good line before it
// made 0 to 63 bytes longer), read by every instruction set as the readers of before read it.
void TstLectorsDiferencial::liniaRaraACadaLloc()
{
    QFETCH(QByteArray, linia);
    const linies::Joc abans = linies::triat();
    const auto torna = qScopeGuard([abans] { linies::tria(abans); });
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string cami = dir.filePath(QStringLiteral("rara")).toStdString();
    for (int desplacament = 0; desplacament < 64; ++desplacament) {
        QByteArray f = "a\r\nb\r\nc\r\nd\r\ne\r\n";
        for (int i = 0; i < 30; ++i)
            f += QByteArray::number(i) + ", " + QByteArray::number(100 + 7 * i) + ", " +
                 (i == 29 ? QByteArray(desplacament, 'x') : QByteArray("t")) + "\r\n";
        f += linia;
        for (int i = 30; i < 60; ++i)
            f += QByteArray::number(i) + ", -" + QByteArray::number(100 + 7 * i) + ", t\r\n";
        QFile fitxer(QString::fromStdString(cami));
        QVERIFY(fitxer.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(fitxer.write(f), f.size());
        fitxer.close();
        const Resultat a = executa([&](Magatzem& m, const Progres& p) {
            return antic::llegeixFitxerText(cami, 0, m, p, LectorCamps::kFinestra);
        });
        for (linies::Joc joc : linies::disponibles()) {
            linies::tria(joc);
            const Resultat nou = executa(
                [&](Magatzem& m, const Progres& p) { return llegeixFitxerText(cami, 0, m, p, LectorCamps::kFinestra); });
            const QString d = diferencia(a, nou);
            if (!d.isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1, %2 bytes later: %3").arg(linies::nom(joc)).arg(desplacament).arg(d)));
        }
    }
}

void TstLectorsDiferencial::nombresCurtsILlargs_data() { liniesIgualsQueAbans_data(); }

// Lines shaped like a channel, its counts and an energy, made with a fixed seed: their numbers mostly
// of up to 4 digits, now and then of 4 with a sign before or of 5 to 7, anywhere among up to 16
// numbers in 128 bytes. Every instruction set reads them as written and takes every line but those
// near the end of the data.
void TstLectorsDiferencial::nombresCurtsILlargs()
{
    QFETCH(int, joc);
    const linies::Joc abans = linies::triat();
    linies::tria(linies::Joc(joc));
    const auto torna = qScopeGuard([abans] { linies::tria(abans); });
    std::mt19937 aleatori(20261228);
    const auto uniforme = [&aleatori](int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(aleatori)); };
    int preses = 0, llargs = 0, signats = 0;
    for (int n = 0; n < 200; ++n) {
        const std::size_t marge = std::size_t(uniforme(64));
        std::string d(marge, '#');
        std::vector<int32_t> primers, segons;
        std::vector<std::size_t> finals; // after each LF, counted from the first line
        const int quantes = 50 + uniforme(400);
        // How rare the longer numbers and the signs are in this file.
        const int rarLlarg = 2 + uniforme(60), rarSigne = 2 + uniforme(40);
        const bool crlf = uniforme(2) == 0;
        for (int i = 0; i < quantes; ++i) {
            std::string l(std::size_t(uniforme(4) == 0 ? uniforme(3) : 0), ' ');
            int32_t v[2];
            for (int c = 0; c < 2; ++c) {
                if (c == 1)
                    l += std::string(std::size_t(uniforme(3)), ' ');
                const bool llarg = uniforme(rarLlarg) == 0;
                const int xifres = llarg ? 5 + uniforme(3) : uniforme(3) == 0 ? 4 : 1 + uniforme(4);
                const int signe = uniforme(rarSigne) == 0 ? 1 + uniforme(2) : 0;
                std::string t(1, char('0' + (xifres > 1 ? 1 + uniforme(9) : uniforme(10))));
                for (int k = 1; k < xifres; ++k)
                    t += char('0' + uniforme(10));
                v[c] = int32_t(std::stol(t)) * (signe == 1 ? -1 : 1);
                l += (signe == 1 ? "-" : signe == 2 ? "+" : "") + t + ",";
                llargs += xifres > 4 ? 1 : 0;
                signats += signe != 0 && xifres == 4 ? 1 : 0;
            }
            const int text = 2 + uniforme(9);
            l += ' ';
            for (int k = 0; k < text; ++k)
                l += "0123456789."[uniforme(11)];
            l += crlf ? "\r\n" : "\n";
            d += l;
            primers.push_back(v[0]);
            segons.push_back(v[1]);
            finals.push_back(d.size() - marge);
        }
        const char* const q = d.data() + marge;
        const char* const fi = d.data() + d.size();
        std::vector<int32_t> a(std::size_t(quantes) + 8), b(std::size_t(quantes) + 8);
        Avisos avisos;
        avisos.pas = 1 + std::size_t(uniforme(500));
        linies::Galga galga{0, std::size_t(uniforme(300)), avisa, &avisos};
        int llegides = 0;
        llegeixLinies(q, fi, finals, quantes, 0, galga, a, b, llegides);
        if (QTest::currentTestFailed())
            return;
        preses += llegides;
        comprovaLlegides(linies::Joc(joc), n, std::size_t(fi - q), finals, quantes, llegides, a, b, primers, segons);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo("%s: %d lines read; %d numbers of 5 digits or more, %d of 4 with a sign", linies::nom(linies::Joc(joc)),
          preses, llargs, signats);
}

QTEST_APPLESS_MAIN(TstLectorsDiferencial)
#include "tst_lectors_diferencial.moc"
