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

QTEST_APPLESS_MAIN(TstLectorsDiferencial)
#include "tst_lectors_diferencial.moc"
