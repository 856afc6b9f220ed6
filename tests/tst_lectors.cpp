#include "Lectors.h"
#include "Magatzem.h"
#include "Memoria.h"
#include "MissatgesFals.h"
#include "Textos.h"

#include <QtTest>
#include <qplatformdefs.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace {

enum Lector { Binari = 0, Text = 1 };
enum Cami { Fitxer = 0, Inexistent = 1, Carpeta = 2 };

// The gauges as a reader moves them, recorded.
struct GalguesGravades {
    std::vector<int> galgues;
    Progres progres()
    {
        return [this](int valor) { galgues.push_back(valor); };
    }
};

// Values the slots hold before a load, so every write and every untouched point shows.
int32_t sentinellaCanal(int i, int s) { return -1000000 - 10 * i - s; }
int32_t sentinellaCompte(int i, int s) { return -2000000 - 10 * i - s; }

// Counts of binary point k: bits spread over the whole word, sign bit included.
int32_t patro(int k) { return int32_t(uint32_t(k + 1) * 2654435761u); }

// Channel and counts of text record i.
int32_t canalText(int i) { return 3 * i + 7; }
int32_t compteText(int i) { return (i * 7919) % 100000 - 50; }

struct Banc {
    Magatzem m;
    MissatgesFals missatges;
    GalguesGravades connexio;

    Banc()
    {
        for (int s = 0; s < kSlots; ++s)
            for (int i = 0; i < kPunts; ++i) {
                m.canals(i, s) = sentinellaCanal(i, s);
                m.comptes(i, s) = sentinellaCompte(i, s);
            }
        m.canalsVisibles = 1777;
        m.canalInicial = 0;
        m.canalFinal = 2047;
        m.escalaVertical = 3333;
    }

    // A load as the load command makes it: the reader into the next slot, its message shown, the
    // spectrum counted on success. 1 when the load failed or was refused.
    int16_t carrega(Lector lector, const QString& cami, int carregats = 0)
    {
        m.nombreEspectres = int16_t(carregats);
        const std::string c = cami.toStdString();
        const Lectura l = lector == Binari ? llegeixFitxerBinari(c, carregats, m, connexio.progres())
                                           : llegeixFitxerText(c, carregats, m, connexio.progres());
        if (!l.correcta()) {
            missatges.missatge(l.missatge);
            return 1;
        }
        if (l.punts != m.canalsVisibles)
            qFatal("the reader returned %d points but set canalsVisibles to %d", l.punts, int(m.canalsVisibles));
        m.nombreEspectres = int16_t(carregats + 1);
        return 0;
    }

    // Last point of slot s written by a load, plus one.
    int escrits(int s) const
    {
        for (int i = kPunts - 1; i >= 0; --i)
            if (m.canals(i, s) != sentinellaCanal(i, s) || m.comptes(i, s) != sentinellaCompte(i, s))
                return i + 1;
        return 0;
    }

    bool altresSlotsIntactes(int slot) const
    {
        for (int s = 0; s < kSlots; ++s)
            if (s != slot && escrits(s) != 0)
                return false;
        return true;
    }
};

// A binary file: 512-byte header (n at 266, the rest filled so a stray read shows), `punts` whole
// counts, then `solts` bytes of the next value. `llargada` >= 0 cuts the file to that many bytes.
QByteArray binari(int n, int punts, int solts = 0, int llargada = -1)
{
    QByteArray b(512, char(0xAB));
    b[266] = char(n & 0xFF);
    b[267] = char((n >> 8) & 0xFF);
    auto afegeix = [&b](int32_t v, int bytes) {
        for (int k = 0; k < bytes; ++k)
            b.append(char((uint32_t(v) >> (8 * k)) & 0xFF));
    };
    for (int k = 0; k < punts; ++k)
        afegeix(patro(k), 4);
    afegeix(patro(punts), solts);
    if (llargada >= 0)
        b.truncate(llargada);
    return b;
}

const QByteArray kCapcalera = "Espectre de prova\r\nDetector 1\r\nTemps viu 600\r\nData 1994\r\nCanals\r\n";

// A text file of `registres` records "channel, counts, third"; `finals` gets the byte position after
// each record.
QByteArray text(int registres, std::vector<qsizetype>* finals = nullptr)
{
    QByteArray t = kCapcalera;
    for (int i = 0; i < registres; ++i) {
        t += QByteArray::number(canalText(i)) + ", " + QByteArray::number(compteText(i)) + ", " +
             QByteArray::number(i % 3) + ".5\r\n";
        if (finals)
            finals->push_back(t.size());
    }
    return t;
}

// The gauges of the text reader: whole 128-byte blocks consumed, as a percentage of the length.
int galgaText(qsizetype posicio, qsizetype llargada)
{
    return int(std::nearbyint(double(posicio / 128) * 12800.0 / double(llargada)));
}

QString descriuGalgues(const std::vector<int>& g)
{
    QStringList l;
    for (int v : g)
        l << QString::number(v);
    return l.join(' ');
}

// Each value once: the readers tell the gauges a value only when it changes.
std::vector<int> senseRepetits(const std::vector<int>& g)
{
    std::vector<int> r;
    for (int v : g)
        if (r.empty() || r.back() != v)
            r.push_back(v);
    return r;
}

// The binary gauge after point k (from 0): the bytes up to its end as a percentage of the length.
int galgaBinaria(int k, qsizetype llargada)
{
    return std::clamp(int(std::nearbyint((516.0 + 4.0 * k) * 100.0 / double(llargada))), 0, 100);
}

bool monotones(const std::vector<int>& g)
{
    for (std::size_t k = 0; k < g.size(); ++k)
        if (g[k] < 0 || g[k] > 100 || (k > 0 && g[k] < g[k - 1]))
            return false;
    return true;
}

} // namespace

class TstLectors : public QObject {
    Q_OBJECT

private slots:
    void init();

    void binariCarrega_data();
    void binariCarrega();
    void binariEnormeNomesLlegeixElQueUsa_data();
    void binariEnormeNomesLlegeixElQueUsa();

    void textCarrega_data();
    void textCarrega();
    void text1024RegistresIGalgues();
    void textGalgaArribaA100();

    void fallades_data();
    void fallades();

    void refusaMassaEspectres_data();
    void refusaMassaEspectres();

    void noRegularNoBloqueja_data();
    void noRegularNoBloqueja();

    void carregaSobreFalladaConservaPunts();

    void textEnorme_data();
    void textEnorme();
    void excepcioEsFalladaDeFormat();

    void espectresReals_data();
    void espectresReals();

    void mostres_data();
    void mostres();

private:
    QString escriu(const QString& nom, const QByteArray& contingut);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Banc> b;
};

void TstLectors::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    b = std::make_unique<Banc>();
}

QString TstLectors::escriu(const QString& nom, const QByteArray& contingut)
{
    const QString cami = m_dir->filePath(nom);
    QFile f(cami);
    if (!f.open(QIODevice::WriteOnly) || f.write(contingut) != contingut.size())
        qFatal("cannot write fixture %s", qPrintable(cami));
    return cami;
}

void TstLectors::binariCarrega_data()
{
    QTest::addColumn<QByteArray>("contingut");
    QTest::addColumn<int>("punts");
    QTest::addColumn<qint64>("darrerValor");
    QTest::addColumn<int>("primeraGalga");
    QTest::addColumn<int>("darreraGalga");

    QTest::newRow("1024 punts") << binari(1023, 1024) << 1024 << qint64(patro(1023)) << 11 << 100;
    // The hundredth point's read finds nothing left: it still counts, holding zero.
    QTest::newRow("acaba als 512+400 bytes") << binari(1023, 100) << 101 << qint64(0) << 57 << 100;
    QTest::newRow("dos bytes solts al final")
        << binari(1023, 10, 2) << 11 << qint64(uint32_t(patro(10)) & 0xFFFFu) << 93 << 100;
    QTest::newRow("tres bytes solts al final")
        << binari(1023, 10, 3) << 11 << qint64(int32_t(uint32_t(patro(10)) & 0xFFFFFFu)) << 93 << 100;
    QTest::newRow("fitxer mes llarg que n") << binari(9, 100) << 10 << qint64(patro(9)) << 57 << 61;
    QTest::newRow("n zero") << binari(0, 5) << 1 << qint64(patro(0)) << 97 << 97;
    QTest::newRow("n negatiu llegeix el canal 0") << binari(-5, 5) << 1 << qint64(patro(0)) << 97 << 97;
    QTest::newRow("n -32768") << binari(-32768, 5) << 1 << qint64(patro(0)) << 97 << 97;
    QTest::newRow("2050 punts") << binari(2049, 2050) << 2050 << qint64(patro(2049)) << 6 << 100;
    // Bytes of n beyond the end count as zero, like every read past the end.
    QTest::newRow("fitxer mes curt que la capcalera") << binari(1023, 0, 0, 100) << 1 << qint64(0) << 100 << 100;
    QTest::newRow("capcalera sense comptes") << binari(1023, 0, 0, 300) << 1 << qint64(0) << 100 << 100;
    QTest::newRow("mig punt de galga baixa al parell") << binari(0, 72) << 1 << qint64(patro(0)) << 64 << 64;
    QTest::newRow("mig punt de galga puja al parell") << binari(0, 216) << 1 << qint64(patro(0)) << 38 << 38;
}

void TstLectors::binariCarrega()
{
    QFETCH(QByteArray, contingut);
    QFETCH(int, punts);
    QFETCH(qint64, darrerValor);
    QFETCH(int, primeraGalga);
    QFETCH(int, darreraGalga);

    const QString cami = escriu("espectre.bin", contingut);
    QCOMPARE(b->carrega(Binari, cami, 2), int16_t(0));
    QVERIFY2(b->missatges.mostrats.empty(), b->missatges.mostrats.empty() ? "" : b->missatges.mostrats[0].c_str());
    QCOMPARE(int(b->m.nombreEspectres), 3);
    QCOMPARE(int(b->m.canalsVisibles), punts);
    QCOMPARE(b->escrits(2), punts);
    QVERIFY(b->altresSlotsIntactes(2));
    for (int i = 0; i < punts - 1; ++i) {
        QCOMPARE(b->m.canals(i, 2), i);
        QCOMPARE(b->m.comptes(i, 2), patro(i));
    }
    QCOMPARE(b->m.canals(punts - 1, 2), punts - 1);
    QCOMPARE(qint64(b->m.comptes(punts - 1, 2)), darrerValor);
    // The display range and scale belong to the load command, not to the reader.
    QCOMPARE(int(b->m.canalInicial), 0);
    QCOMPARE(int(b->m.canalFinal), 2047);
    QCOMPARE(b->m.escalaVertical, 3333);

    const auto& g = b->connexio.galgues;
    std::vector<int> esperades;
    for (int k = 0; k < punts; ++k)
        esperades.push_back(galgaBinaria(k, contingut.size()));
    QCOMPARE(g, senseRepetits(esperades));
    QVERIFY2(monotones(g), qPrintable(descriuGalgues(g)));
    QCOMPARE(g.front(), primeraGalga);
    QCOMPARE(g.back(), darreraGalga);
}

void TstLectors::binariEnormeNomesLlegeixElQueUsa_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("falla");
    QTest::newRow("1024 punts") << 1023 << false;
    // Point 2049 is the last one read whole; the index 2050 still fails as in a short file.
    QTest::newRow("4095 arriba al punt 2050") << 4095 << true;
}

// A file of a terabyte (sparse: it takes no room) with a spectrum at its start: the reader takes
// what it uses and never tries to hold the whole file, and the gauges count against the whole length.
void TstLectors::binariEnormeNomesLlegeixElQueUsa()
{
    QFETCH(int, n);
    QFETCH(bool, falla);
    const QString cami = escriu("enorme.bin", binari(n, std::min(n + 1, kPunts + 1)));
    const qint64 terabyte = qint64(1) << 40;
    {
        QFile f(cami);
        if (!f.resize(terabyte))
            QSKIP("this file system cannot hold a sparse file of a terabyte");
    }
    QCOMPARE(QFileInfo(cami).size(), terabyte);

    QCOMPARE(b->carrega(Binari, cami, 4), int16_t(falla ? 1 : 0));
    const int punts = falla ? kPunts : n + 1;
    QCOMPARE(b->escrits(4), punts);
    for (int i = 0; i < punts; ++i) {
        QCOMPARE(b->m.canals(i, 4), i);
        QCOMPARE(b->m.comptes(i, 4), patro(i));
    }
    if (falla) {
        QCOMPARE(b->missatges.mostrats, std::vector<std::string>{textos::formatIncorrecte});
        QCOMPARE(int(b->m.nombreEspectres), 4);
        QCOMPARE(int(b->m.canalsVisibles), 1777);
    } else {
        QVERIFY(b->missatges.mostrats.empty());
        QCOMPARE(int(b->m.nombreEspectres), 5);
        QCOMPARE(int(b->m.canalsVisibles), punts);
    }
    // Against a terabyte the gauges never leave 0, and are told so once.
    QCOMPARE(b->connexio.galgues, std::vector<int>{0});
}

void TstLectors::textCarrega_data()
{
    QTest::addColumn<QByteArray>("registres");
    QTest::addColumn<QList<qint64>>("canals");
    QTest::addColumn<QList<qint64>>("comptes");

    QTest::newRow("camps amb comes") << QByteArray("12, 345, 0.5\r\n13, 346, x\r\n") << QList<qint64>{12, 13}
                                     << QList<qint64>{345, 346};
    QTest::newRow("nombres separats per blancs")
        << QByteArray("12 345 x\r\n14 0 y\r\n") << QList<qint64>{12, 14} << QList<qint64>{345, 0};
    QTest::newRow("fraccions i exponents")
        << QByteArray("1, 2.5, a\r\n2, 3.5, b\r\n3, -2.5, c\r\n4, 1e3, d\r\n5, 7.49, e\r\n")
        << QList<qint64>{1, 2, 3, 4, 5} << QList<qint64>{2, 4, -2, 1000, 7};
    QTest::newRow("sense salt de linia final") << QByteArray("5,6,7") << QList<qint64>{5} << QList<qint64>{6};
    QTest::newRow("tercer camp entre cometes amb comes")
        << QByteArray("1, 2, \"a, b\"\r\n3, 4, x\r\n") << QList<qint64>{1, 3} << QList<qint64>{2, 4};
    QTest::newRow("linies buides al final")
        << QByteArray("1,2,3\r\n\r\n  \r\n") << QList<qint64>{1} << QList<qint64>{2};
    QTest::newRow("salts de linia Unix") << QByteArray("1,2,3\n4,5,6\n") << QList<qint64>{1, 4} << QList<qint64>{2, 5};
    QTest::newRow("limits de 32 bits") << QByteArray("2147483647, -2147483648, x\n2, 2147483646.5, y\n")
                                       << QList<qint64>{2147483647, 2} << QList<qint64>{-2147483648LL, 2147483646};
    QTest::newRow("canals repetits i negatius")
        << QByteArray("-5, 1, x\r\n-5, 2, x\r\n") << QList<qint64>{-5, -5} << QList<qint64>{1, 2};
}

void TstLectors::textCarrega()
{
    QFETCH(QByteArray, registres);
    QFETCH(QList<qint64>, canals);
    QFETCH(QList<qint64>, comptes);

    const QString cami = escriu("espectre.cal", kCapcalera + registres);
    QCOMPARE(b->carrega(Text, cami, 1), int16_t(0));
    QVERIFY(b->missatges.mostrats.empty());
    QCOMPARE(int(b->m.nombreEspectres), 2);
    QCOMPARE(int(b->m.canalsVisibles), int(canals.size()));
    QCOMPARE(b->escrits(1), int(canals.size()));
    QVERIFY(b->altresSlotsIntactes(1));
    QList<qint64> llegitsCanals, llegitsComptes;
    for (int i = 0; i < canals.size(); ++i) {
        llegitsCanals << b->m.canals(i, 1);
        llegitsComptes << b->m.comptes(i, 1);
    }
    QCOMPARE(llegitsCanals, canals);
    QCOMPARE(llegitsComptes, comptes);
    // At least one value, none told twice.
    const auto& g = b->connexio.galgues;
    QVERIFY(!g.empty() && g.size() <= std::size_t(canals.size()));
    QCOMPARE(senseRepetits(g), g);
}

void TstLectors::text1024RegistresIGalgues()
{
    std::vector<qsizetype> finals;
    const QByteArray contingut = text(1024, &finals);
    QVERIFY(contingut.size() % 128 != 0);
    const QString cami = escriu("espectre.cal", contingut);
    QCOMPARE(b->carrega(Text, cami), int16_t(0));
    QCOMPARE(int(b->m.canalsVisibles), 1024);
    QCOMPARE(b->escrits(0), 1024);
    QVERIFY(b->altresSlotsIntactes(0));
    for (int i = 0; i < 1024; ++i) {
        QCOMPARE(b->m.canals(i, 0), canalText(i));
        QCOMPARE(b->m.comptes(i, 0), compteText(i));
    }
    // The gauge after each record, in whole 128-byte blocks, each value told once, ending just below 100.
    const auto& g = b->connexio.galgues;
    std::vector<int> esperades;
    for (qsizetype f : finals)
        esperades.push_back(galgaText(f, contingut.size()));
    QCOMPARE(g, senseRepetits(esperades));
    QVERIFY(g.size() > 50);
    QVERIFY2(monotones(g), qPrintable(descriuGalgues(g)));
    QVERIFY(g.back() < 100);
    QVERIFY(g.back() >= 99);
}

void TstLectors::textGalgaArribaA100()
{
    // A length that is a whole number of 128-byte blocks lets the last gauge value reach 100.
    QByteArray contingut = text(300);
    const qsizetype falten = (128 - contingut.size() % 128) % 128;
    contingut.insert(0, QByteArray(falten, 'x'));
    QCOMPARE(contingut.size() % 128, 0);
    const QString cami = escriu("ple.cal", contingut);
    QCOMPARE(b->carrega(Text, cami), int16_t(0));
    QCOMPARE(int(b->m.canalsVisibles), 300);
    QCOMPARE(b->connexio.galgues.back(), 100);
    QVERIFY2(monotones(b->connexio.galgues), qPrintable(descriuGalgues(b->connexio.galgues)));
}

void TstLectors::fallades_data()
{
    QTest::addColumn<int>("lector");
    QTest::addColumn<int>("cami");
    QTest::addColumn<QByteArray>("contingut");
    QTest::addColumn<int>("escrits");

    QTest::newRow("binari buit") << int(Binari) << int(Fitxer) << QByteArray() << 0;
    QTest::newRow("binari inexistent") << int(Binari) << int(Inexistent) << QByteArray() << 0;
    QTest::newRow("binari carpeta") << int(Binari) << int(Carpeta) << QByteArray() << 0;
    // Points 0 to 2049 are read before the index 2050 fails; they stay in the slot.
    QTest::newRow("binari 4095 arriba al punt 2050") << int(Binari) << int(Fitxer) << binari(4095, 4096) << 2050;
    QTest::newRow("binari 2050 amb un punt mes") << int(Binari) << int(Fitxer) << binari(2050, 2051) << 2050;

    QTest::newRow("text buit") << int(Text) << int(Fitxer) << QByteArray() << 0;
    QTest::newRow("text inexistent") << int(Text) << int(Inexistent) << QByteArray() << 0;
    QTest::newRow("text carpeta") << int(Text) << int(Carpeta) << QByteArray() << 0;
    QTest::newRow("text nomes capcalera") << int(Text) << int(Fitxer) << kCapcalera << 0;
    QTest::newRow("text capcalera incompleta") << int(Text) << int(Fitxer) << QByteArray("a\r\nb\r\nc\r\n") << 0;
    QTest::newRow("text nomes blancs") << int(Text) << int(Fitxer) << QByteArray(" \r\n \r\n") << 0;
    QTest::newRow("text canal no numeric") << int(Text) << int(Fitxer) << kCapcalera + "1,2,x\r\nabc,3,x\r\n" << 1;
    // The channel of the second record is already in the slot when its counts fail.
    QTest::newRow("text comptes no numerics") << int(Text) << int(Fitxer) << kCapcalera + "1,2,x\r\n2,3a,x\r\n" << 2;
    QTest::newRow("text camp numeric buit") << int(Text) << int(Fitxer) << kCapcalera + "1,,x\r\n" << 1;
    QTest::newRow("text comptes fora de 32 bits") << int(Text) << int(Fitxer) << kCapcalera + "1, 2147483648, x\r\n"
                                                  << 1;
    QTest::newRow("text negatiu fora de 32 bits") << int(Text) << int(Fitxer) << kCapcalera + "1, -2147483649, x\r\n"
                                                  << 1;
    QTest::newRow("text fraccio que arrodoneix fora")
        << int(Text) << int(Fitxer) << kCapcalera + "1, 2147483647.5, x\r\n"
        << 1;
    QTest::newRow("text canal fora de 32 bits") << int(Text) << int(Fitxer) << kCapcalera + "1e10, 1, x\r\n" << 0;
    QTest::newRow("text exponent enorme") << int(Text) << int(Fitxer) << kCapcalera + "1, 1e999, x\r\n" << 1;
    QTest::newRow("text dues columnes al final") << int(Text) << int(Fitxer) << kCapcalera + "1,2,x\r\n3,4\r\n" << 2;
    QTest::newRow("text 2051 registres") << int(Text) << int(Fitxer) << text(2051) << 2050;
}

void TstLectors::fallades()
{
    QFETCH(int, lector);
    QFETCH(int, cami);
    QFETCH(QByteArray, contingut);
    QFETCH(int, escrits);

    QString ruta;
    if (cami == Fitxer)
        ruta = escriu("espectre", contingut);
    else if (cami == Inexistent)
        ruta = m_dir->filePath("no/existeix.bin");
    else
        ruta = m_dir->path();

    QCOMPARE(b->carrega(Lector(lector), ruta, 3), int16_t(1));
    QCOMPARE(b->missatges.mostrats, std::vector<std::string>{textos::formatIncorrecte});
    QVERIFY(b->missatges.preguntes.empty());
    QCOMPARE(int(b->m.nombreEspectres), 3);
    QCOMPARE(int(b->m.canalsVisibles), 1777);
    QCOMPARE(b->m.escalaVertical, 3333);
    QCOMPARE(b->escrits(3), escrits);
    QVERIFY(b->altresSlotsIntactes(3));
    for (int i = 0; i < escrits && lector == Binari; ++i) {
        QCOMPARE(b->m.canals(i, 3), i);
        QCOMPARE(b->m.comptes(i, 3), patro(i));
    }
    for (int i = 0; i + 1 < escrits && escrits > 100 && lector == Text; ++i) {
        QCOMPARE(b->m.canals(i, 3), canalText(i));
        QCOMPARE(b->m.comptes(i, 3), compteText(i));
    }
    QVERIFY2(monotones(b->connexio.galgues), qPrintable(descriuGalgues(b->connexio.galgues)));
    if (cami == Inexistent) {
        QVERIFY(!QFileInfo::exists(ruta));
        QVERIFY(!QFileInfo::exists(m_dir->filePath("no")));
    }
    if (cami == Fitxer) {
        QFile f(ruta);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), contingut);
    }
}

enum NoRegular { FifoSenseEscriptor, FifoAmbEspectre, FifoEnLlocDelFitxer, EnllacAFifo, Dispositiu };

void TstLectors::noRegularNoBloqueja_data()
{
    QTest::addColumn<int>("lector");
    QTest::addColumn<int>("cas");
    for (int lector : {int(Binari), int(Text)}) {
        const char* nom = lector == Binari ? "binari" : "text";
        QTest::addRow("%s: fifo sense escriptor", nom) << lector << int(FifoSenseEscriptor);
        // A writer that holds it open with a whole spectrum in it: what was opened is no regular file.
        QTest::addRow("%s: fifo amb un espectre", nom) << lector << int(FifoAmbEspectre);
        // The file the user picked, replaced by a pipe before "Obrir".
        QTest::addRow("%s: fifo en lloc del fitxer", nom) << lector << int(FifoEnLlocDelFitxer);
        QTest::addRow("%s: enllac a una fifo", nom) << lector << int(EnllacAFifo);
        QTest::addRow("%s: dispositiu", nom) << lector << int(Dispositiu);
    }
}

// A pipe, or a device, where a spectrum file was: refused with the format message at once. A reader
// that waited in the open would never come back; the watch thread below opens the pipe's other end
// to let it go, and the case fails.
void TstLectors::noRegularNoBloqueja()
{
    QFETCH(int, lector);
    QFETCH(int, cas);
    const QByteArray contingut = lector == Binari ? binari(1023, 1024) : text(100);
    const QString fifo = m_dir->filePath("espectre");
    QString ruta = fifo;
    if (cas == FifoEnLlocDelFitxer) {
        escriu("espectre", contingut);
        QCOMPARE(b->carrega(Lector(lector), fifo, 0), int16_t(0));
        QVERIFY(QFile::remove(fifo));
    }
    if (cas != Dispositiu)
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    if (cas == EnllacAFifo) {
        ruta = m_dir->filePath("enllac");
        QVERIFY(QFile::link(fifo, ruta));
    }
    if (cas == Dispositiu)
        ruta = QStringLiteral("/dev/zero");

    int escriptor = -1;
    if (cas == FifoAmbEspectre) {
        // Read and write, so the open does not wait for a reader; the spectrum fits the pipe's buffer.
        escriptor = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
        QVERIFY(escriptor >= 0);
        QCOMPARE(::write(escriptor, contingut.constData(), size_t(contingut.size())), ssize_t(contingut.size()));
    }
    std::atomic<bool> acabat{false}, alliberat{false};
    std::thread vigia([&] {
        for (int k = 0; k < 200 && !acabat; ++k)
            QThread::msleep(50);
        if (!acabat) {
            alliberat = true;
            const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    const int16_t fallat = b->carrega(Lector(lector), ruta, 1);
    acabat = true;
    vigia.join();
    const bool aTemps = !alliberat;
    if (escriptor >= 0)
        ::close(escriptor);
    QVERIFY2(aTemps, "the reader waited in the open of a pipe");
    QCOMPARE(fallat, int16_t(1));
    const std::vector<std::string> esperats = {textos::formatIncorrecte};
    QCOMPARE(b->missatges.mostrats, esperats);
    QCOMPARE(b->escrits(1), 0);
    QVERIFY(b->connexio.galgues.empty() || cas == FifoEnLlocDelFitxer);
    QCOMPARE(int(b->m.nombreEspectres), 1);
}

void TstLectors::refusaMassaEspectres_data()
{
    QTest::addColumn<int>("lector");
    QTest::addColumn<int>("carregats");
    QTest::addColumn<bool>("refusat");

    QTest::newRow("text amb 6 carregats entra al slot 6") << int(Text) << 6 << false;
    QTest::newRow("text amb 7 carregats es refusa") << int(Text) << 7 << true;
    QTest::newRow("binari amb 7 carregats entra al slot 7") << int(Binari) << 7 << false;
    QTest::newRow("binari amb 8 carregats es refusa") << int(Binari) << 8 << true;
}

void TstLectors::refusaMassaEspectres()
{
    QFETCH(int, lector);
    QFETCH(int, carregats);
    QFETCH(bool, refusat);

    const QString cami = lector == Binari ? escriu("a.bin", binari(99, 100)) : escriu("a.cal", text(100));
    const int16_t error = b->carrega(Lector(lector), cami, carregats);
    if (refusat) {
        QCOMPARE(error, int16_t(1));
        QCOMPARE(b->missatges.mostrats, std::vector<std::string>{textos::massaEspectres});
        QCOMPARE(int(b->m.nombreEspectres), carregats);
        QCOMPARE(int(b->m.canalsVisibles), 1777);
        // Refused before the file is opened: a path that does not exist is refused the same way.
        QVERIFY(b->connexio.galgues.empty());
        QVERIFY(b->altresSlotsIntactes(-1));
        b->missatges.buida();
        QCOMPARE(b->carrega(Lector(lector), m_dir->filePath("no/existeix"), carregats), int16_t(1));
        QCOMPARE(b->missatges.mostrats, std::vector<std::string>{textos::massaEspectres});
    } else {
        QCOMPARE(error, int16_t(0));
        QVERIFY(b->missatges.mostrats.empty());
        QCOMPARE(int(b->m.nombreEspectres), carregats + 1);
        QCOMPARE(int(b->m.canalsVisibles), 100);
        QCOMPARE(b->escrits(carregats), 100);
        QVERIFY(b->altresSlotsIntactes(carregats));
    }
}

void TstLectors::carregaSobreFalladaConservaPunts()
{
    // A text load that fails after 1501 records leaves points 0 to 1500 in slot 0.
    const QString dolent = escriu("dolent.cal", text(1501) + "x, 1, 2\r\n");
    QCOMPARE(b->carrega(Text, dolent), int16_t(1));
    QCOMPARE(int(b->m.nombreEspectres), 0);
    QCOMPARE(b->escrits(0), 1501);

    b->missatges.buida();
    const QString bo = escriu("bo.bin", binari(1023, 1024));
    QCOMPARE(b->carrega(Binari, bo), int16_t(0));
    QCOMPARE(int(b->m.nombreEspectres), 1);
    QCOMPARE(int(b->m.canalsVisibles), 1024);
    QCOMPARE(int(b->m.canalInicial), 0);
    QCOMPARE(int(b->m.canalFinal), 2047);
    for (int i = 0; i < 1024; ++i)
        QCOMPARE(b->m.comptes(i, 0), patro(i));
    for (int i = 1024; i <= 1500; ++i) {
        QCOMPARE(b->m.canals(i, 0), canalText(i));
        QCOMPARE(b->m.comptes(i, 0), compteText(i));
    }
    QCOMPARE(b->m.canals(1501, 0), sentinellaCanal(1501, 0));
}

void TstLectors::textEnorme_data()
{
    QTest::addColumn<QByteArray>("inici");
    QTest::addColumn<QByteArray>("final");
    QTest::addColumn<int>("punts"); // points read; -1 when the load fails
    QTest::addColumn<int>("escrits");
    QTest::addColumn<qint64>("llargada");
    const qint64 gib = qint64(1) << 30;

    // What "truncate -s" makes: no comma, no line end, so the first field would be the whole file.
    QTest::newRow("nomes zeros") << QByteArray() << QByteArray() << -1 << 0 << 4 * gib + gib / 2;
    // The counts after three records begin with a zero byte: no number, refused there.
    QTest::newRow("registres i despres zeros") << kCapcalera + "1, 2, a\r\n3, 4, b\r\n5, 6, c\r\n"
                                               << QByteArray() << -1 << 3 << 4 * gib + gib / 2;
    // A quoted third field may hold anything up to its closing quote: a valid file of one record.
    QTest::newRow("text entre cometes que ho travessa")
        << kCapcalera + "7, 8, \"" << QByteArray("\"\r\n") << 1 << 1 << gib + 77;
    QTest::newRow("capcalera que ho travessa")
        << QByteArray("a") << QByteArray("\r\nb\r\nc\r\nd\r\ne\r\n9, 10, x\r\n") << 1 << 1 << gib + 77;
}

// A text file of gigabytes (sparse: zeros that take no room; 4.5 GiB passes every 32-bit offset)
// through ".cal": the reader holds
// only a window of it, so memory stays flat; it stops as soon as the file cannot be a spectrum, keeps
// exactly what a file of that content gives, and the spectrum loaded before stays.
void TstLectors::textEnorme()
{
    QFETCH(QByteArray, inici);
    QFETCH(QByteArray, final);
    QFETCH(int, punts);
    QFETCH(int, escrits);
    QFETCH(qint64, llargada);

    QCOMPARE(b->carrega(Text, escriu("abans.cal", text(100)), 0), int16_t(0));
    b->connexio.galgues.clear();
    const std::vector<int32_t> abans = [this] {
        std::vector<int32_t> v;
        for (int i = 0; i < kPunts; ++i)
            v.push_back(b->m.comptes(i, 0));
        return v;
    }();

    const QString cami = m_dir->filePath("enorme.cal");
    {
        QFile f(cami);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(inici), inici.size());
        if (!f.resize(llargada - final.size()) || !f.seek(llargada - final.size()) || f.write(final) != final.size())
            QSKIP("this file system cannot hold a file of several GiB");
    }
    QT_STATBUF st;
    QVERIFY(QT_STAT(QFile::encodeName(cami).constData(), &st) == 0);
    if (qint64(st.st_blocks) * 512 > 64 * 1024 * 1024) {
        QFile::remove(cami);
        QSKIP("this file system cannot make sparse files");
    }
    QCOMPARE(QFileInfo(cami).size(), llargada);

    const qint64 pic = picMemoria();
    const int16_t error = b->carrega(Text, cami, 1);
    const qint64 creixement = picMemoria() - pic;
    QFile::remove(cami);
    QVERIFY2(creixement < 32 * 1024 * 1024, qPrintable(QStringLiteral("peak memory grew by %1 bytes").arg(creixement)));

    const auto& g = b->connexio.galgues;
    QVERIFY2(monotones(g), qPrintable(descriuGalgues(g)));
    if (punts < 0) {
        QCOMPARE(error, int16_t(1));
        QCOMPARE(b->missatges.mostrats, std::vector<std::string>{textos::formatIncorrecte});
        QCOMPARE(int(b->m.nombreEspectres), 1);
        QCOMPARE(int(b->m.canalsVisibles), 100);
    } else {
        QCOMPARE(error, int16_t(0));
        QVERIFY(b->missatges.mostrats.empty());
        QCOMPARE(int(b->m.nombreEspectres), 2);
        QCOMPARE(int(b->m.canalsVisibles), punts);
        // The gauges moved while the long field was read, and end where the last record ends.
        QVERIFY2(g.size() > 10, qPrintable(descriuGalgues(g)));
        QCOMPARE(g.back(), galgaText(llargada, llargada));
    }
    QCOMPARE(b->escrits(1), escrits);
    for (int i = 0; i < kPunts; ++i)
        QCOMPARE(b->m.comptes(i, 0), abans[std::size_t(i)]);
    QVERIFY(b->altresSlotsIntactes(-1) || b->escrits(0) == 100);
}

// Whatever goes wrong inside a read, even memory running out, ends as a format error: the message,
// the count left as it was.
void TstLectors::excepcioEsFalladaDeFormat()
{
    const QString cami = escriu("a.cal", text(50));
    for (Lector lector : {Text, Binari}) {
        Magatzem m;
        m.canalsVisibles = 1234;
        int crides = 0;
        const Progres progres = [&crides](int) {
            if (++crides == 3)
                throw std::bad_alloc();
        };
        const std::string c = cami.toStdString();
        const Lectura l = lector == Text ? llegeixFitxerText(c, 2, m, progres) : llegeixFitxerBinari(c, 2, m, progres);
        QVERIFY(!l.correcta());
        QCOMPARE(std::string(l.missatge), std::string(textos::formatIncorrecte));
        QCOMPARE(l.punts, 0);
        QCOMPARE(int(m.canalsVisibles), 1234);
        QCOMPARE(crides, 3);
    }
}

void TstLectors::espectresReals_data()
{
    QTest::addColumn<QString>("csv");
    for (const char* nom :
         {"hpge_eu152.csv", "hpge_background.csv", "hpge_kelp_k40.csv", "csi_d3s_ba133_cs137.csv", "nai_digibase.csv"})
        QTest::newRow(nom) << QString(ZENTAVO_REAL_SPECTRA_DIR "/") + nom;
}

void TstLectors::espectresReals()
{
    QFETCH(QString, csv);
    QFile f(csv);
    QVERIFY2(f.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(csv));
    std::vector<int32_t> comptes;
    QVERIFY(f.readLine().startsWith("channel"));
    while (!f.atEnd()) {
        const QList<QByteArray> camps = f.readLine().trimmed().split(',');
        if (camps.size() < 2)
            continue;
        QCOMPARE(camps[0].toInt(), int(comptes.size()));
        bool ok = false;
        comptes.push_back(camps[1].toInt(&ok));
        QVERIFY(ok);
    }
    QVERIFY(comptes.size() >= 1024 && comptes.size() <= std::size_t(kPunts));
    const int n = int(comptes.size());

    QByteArray bin(512, '\0');
    bin[266] = char((n - 1) & 0xFF);
    bin[267] = char(((n - 1) >> 8) & 0xFF);
    QByteArray cal = "Espectre real\r\n" + QFileInfo(csv).fileName().toLatin1() + "\r\n\r\n\r\n\r\n";
    for (int i = 0; i < n; ++i) {
        for (int k = 0; k < 4; ++k)
            bin.append(char((uint32_t(comptes[i]) >> (8 * k)) & 0xFF));
        cal += QByteArray::number(i) + ", " + QByteArray::number(comptes[i]) + ", 0\r\n";
    }
    const QString camiBin = escriu("real.bin", bin);
    const QString camiCal = escriu("real.cal", cal);

    QCOMPARE(b->carrega(Binari, camiBin, 0), int16_t(0));
    QCOMPARE(b->carrega(Text, camiCal, 1), int16_t(0));
    QVERIFY(b->missatges.mostrats.empty());
    QCOMPARE(int(b->m.nombreEspectres), 2);
    QCOMPARE(int(b->m.canalsVisibles), n);
    for (int i = 0; i < n; ++i) {
        QCOMPARE(b->m.comptes(i, 0), comptes[i]);
        QCOMPARE(b->m.comptes(i, 1), comptes[i]);
        QCOMPARE(b->m.canals(i, 0), i);
        QCOMPARE(b->m.canals(i, 1), i);
    }
    QCOMPARE(b->escrits(0), n);
    QCOMPARE(b->escrits(1), n);
}

void TstLectors::mostres_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("punts");
    QTest::newRow("mostra1") << "mostra1" << 2048;
    QTest::newRow("mostra2") << "mostra2" << 2050;
}

void TstLectors::mostres()
{
    // The project's sample files: both formats of one sample hold the same spectrum.
    QFETCH(QString, nom);
    QFETCH(int, punts);
    const QString base = QString(ZENTAVO_SAMPLES_DIR "/") + nom;
    QCOMPARE(b->carrega(Binari, base + ".bin", 0), int16_t(0));
    QCOMPARE(int(b->m.canalsVisibles), punts);
    QCOMPARE(b->carrega(Text, base + ".cal", 1), int16_t(0));
    QCOMPARE(int(b->m.canalsVisibles), punts);
    QVERIFY(b->missatges.mostrats.empty());
    long long total = 0;
    for (int i = 0; i < punts; ++i) {
        QCOMPARE(b->m.canals(i, 1), i);
        QCOMPARE(b->m.comptes(i, 1), b->m.comptes(i, 0));
        QVERIFY(b->m.comptes(i, 0) >= 0);
        total += b->m.comptes(i, 0);
    }
    QVERIFY(total > 100000);
    QCOMPARE(b->connexio.galgues.back(), 100);
}

QTEST_GUILESS_MAIN(TstLectors)
#include "tst_lectors.moc"
