#include "Nombres.h"

#include <QtTest>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Doubles compared exactly (QCOMPARE would compare them fuzzily).
QString textDoble(double v) { return QString::number(v, 'g', 17); }
} // namespace

class TstNombres : public QObject {
    Q_OBJECT

private slots:
    void arrodoneixMeitatsParells_data();
    void arrodoneixMeitatsParells();
    void arrodoneixSaturat_data();
    void arrodoneixSaturat();

    void quatreDecimals_data();
    void quatreDecimals();
    void enter_data();
    void enter();
    void simple_data();
    void simple();
    void etiqueta_data();
    void etiqueta();

    void valorInicialDeText_data();
    void valorInicialDeText();

    void camps_data();
    void camps();
    void campsPerFinestres_data();
    void campsPerFinestres();
    void campsLlargs_data();
    void campsLlargs();
    void campsAturaEnFalla();
};

void TstNombres::arrodoneixMeitatsParells_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<double>("esperat");
    QTest::newRow("0.5 baixa a 0") << 0.5 << 0.0;
    QTest::newRow("1.5 puja a 2") << 1.5 << 2.0;
    QTest::newRow("2.5 baixa a 2") << 2.5 << 2.0;
    QTest::newRow("-1.5 a -2") << -1.5 << -2.0;
    QTest::newRow("-2.5 a -2") << -2.5 << -2.0;
    QTest::newRow("no meitat avall") << 2.4999 << 2.0;
    QTest::newRow("no meitat amunt") << 3.7 << 4.0;
    QTest::newRow("negatiu no meitat") << -3.7 << -4.0;
    QTest::newRow("enter") << 1024.0 << 1024.0;
}

void TstNombres::arrodoneixMeitatsParells()
{
    QFETCH(double, v);
    QFETCH(double, esperat);
    QCOMPARE(textDoble(arrodoneix(v)), textDoble(esperat));
    // The saturating forms agree inside their range.
    QCOMPARE(int(arrodoneix16(v)), int(esperat));
    QCOMPARE(qint64(arrodoneix32(v)), qint64(esperat));
}

void TstNombres::arrodoneixSaturat_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<int>("esperat16");
    QTest::addColumn<qint64>("esperat32");
    QTest::newRow("NaN") << kNaN << 0 << qint64(0);
    QTest::newRow("infinit") << kInf << 32767 << qint64(INT32_MAX);
    QTest::newRow("menys infinit") << -kInf << -32768 << qint64(INT32_MIN);
    QTest::newRow("just dins 16") << 32767.4 << 32767 << qint64(32767);
    QTest::newRow("meitat que surt de 16") << 32767.5 << 32767 << qint64(32768);
    QTest::newRow("meitat parell al limit 16") << -32768.5 << -32768 << qint64(-32768);
    QTest::newRow("fora de 16") << 40000.0 << 32767 << qint64(40000);
    QTest::newRow("fora de 16 negatiu") << -40000.0 << -32768 << qint64(-40000);
    QTest::newRow("meitat que surt de 32") << 2147483647.5 << 32767 << qint64(INT32_MAX);
    QTest::newRow("meitat parell al limit 32") << -2147483648.5 << -32768 << qint64(INT32_MIN);
    QTest::newRow("enorme") << 1e300 << 32767 << qint64(INT32_MAX);
    QTest::newRow("enorme negatiu") << -1e300 << -32768 << qint64(INT32_MIN);
}

void TstNombres::arrodoneixSaturat()
{
    QFETCH(double, v);
    QFETCH(int, esperat16);
    QFETCH(qint64, esperat32);
    QCOMPARE(int(arrodoneix16(v)), esperat16);
    QCOMPARE(qint64(arrodoneix32(v)), esperat32);
}

void TstNombres::quatreDecimals_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("esperat");
    QTest::newRow("quatre decimals arrodonits") << 1234.56789 << "1234.5679";
    QTest::newRow("sense zero davant") << 0.25 << ".25";
    QTest::newRow("enter amb punt") << 12.0 << "12.";
    QTest::newRow("zero") << 0.0 << ".";
    QTest::newRow("zero negatiu") << -0.0 << ".";
    QTest::newRow("negatiu sense zero") << -0.5 << "-.5";
    QTest::newRow("negatiu") << -1234.56789 << "-1234.5679";
    QTest::newRow("arrodoneix a zero") << 0.00004 << ".";
    QTest::newRow("negatiu que arrodoneix a zero") << -0.00004 << ".";
    QTest::newRow("arrodoneix cap amunt fins l'enter") << 1.99996 << "2.";
    QTest::newRow("zeros finals fora") << 100.1 << "100.1";
    QTest::newRow("decimal petit") << 0.0001 << ".0001";
    QTest::newRow("deu es manté") << 10.0 << "10.";
    QTest::newRow("gran") << 1e20 << "100000000000000000000.";
    QTest::newRow("NaN") << kNaN << "NaN";
    QTest::newRow("infinit") << kInf << "Inf";
    QTest::newRow("menys infinit") << -kInf << "-Inf";
}

void TstNombres::quatreDecimals()
{
    QFETCH(double, v);
    QFETCH(QString, esperat);
    QCOMPARE(QString::fromStdString(formatQuatreDecimals(v)), esperat);
}

void TstNombres::enter_data()
{
    QTest::addColumn<qint64>("v");
    QTest::addColumn<QString>("esperat");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("positiu sense blanc") << qint64(345) << "345";
    QTest::newRow("negatiu") << qint64(-5) << "-5";
    QTest::newRow("maxim 32") << qint64(INT32_MAX) << "2147483647";
    QTest::newRow("minim 64") << qint64(LLONG_MIN) << "-9223372036854775808";
}

void TstNombres::enter()
{
    QFETCH(qint64, v);
    QFETCH(QString, esperat);
    QCOMPARE(QString::fromStdString(textEnter(v)), esperat);
}

void TstNombres::simple_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("esperat");
    QTest::newRow("un decimal") << 563.2 << "563.2";
    QTest::newRow("51.2") << 51.2 << "51.2";
    QTest::newRow("set xifres") << 1234.567 << "1234.567";
    QTest::newRow("s'arrodoneix a set xifres") << 2189.77272727 << "2189.773";
    QTest::newRow("negatiu a set xifres") << -139.77272727 << "-139.7727";
    QTest::newRow("enter negatiu") << -3.0 << "-3";
    QTest::newRow("enter") << 1025.0 << "1025";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("zero negatiu") << -0.0 << "0";
    QTest::newRow("fraccio sense zero davant") << 0.1 << ".1";
    QTest::newRow("fraccio negativa") << -0.5 << "-.5";
    QTest::newRow("fraccio de canal") << 2050.0 / 4400.0 << ".4659091";
    QTest::newRow("suma en simple") << 0.1 + 0.2 << ".3";
    QTest::newRow("simple perd el detall") << 1.00000005 << "1";
    QTest::newRow("set xifres enteres") << 1234567.0 << "1234567";
    QTest::newRow("vuit xifres amb exponent") << 12345678.0 << "1.234568E+07";
    QTest::newRow("deu milions") << 1e7 << "1E+07";
    QTest::newRow("petit sense exponent") << 0.0001 << ".0001";
    QTest::newRow("molt petit amb exponent") << 0.00001 << "1E-05";
    QTest::newRow("enorme saturat") << 1e40 << "3.402823E+38";
    QTest::newRow("enorme negatiu saturat") << -1e300 << "-3.402823E+38";
    QTest::newRow("NaN") << kNaN << "NaN";
    QTest::newRow("infinit") << kInf << "Inf";
}

void TstNombres::simple()
{
    QFETCH(double, v);
    QFETCH(QString, esperat);
    QCOMPARE(QString::fromStdString(textSimple(v)), esperat);
}

void TstNombres::etiqueta_data()
{
    QTest::addColumn<double>("v");
    QTest::addColumn<QString>("esperat");
    QTest::newRow("zero") << 0.0 << " 0";
    QTest::newRow("zero negatiu") << -0.0 << " 0";
    QTest::newRow("enter") << 205.0 << " 205";
    QTest::newRow("decimal") << 51.2 << " 51.2";
    QTest::newRow("fraccio") << 0.1 << " .1";
    QTest::newRow("negatiu sense blanc") << -3.0 << "-3";
    QTest::newRow("negatiu petit que es zero en simple") << -1e-50 << " 0";
    QTest::newRow("gran") << 1e8 << " 1E+08";
}

void TstNombres::etiqueta()
{
    QFETCH(double, v);
    QFETCH(QString, esperat);
    QCOMPARE(QString::fromStdString(textEtiqueta(v)), esperat);
}

void TstNombres::valorInicialDeText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("esperat");
    QTest::newRow("lletres") << QByteArray("abc") << 0.0;
    QTest::newRow("buit") << QByteArray("") << 0.0;
    QTest::newRow("un blanc") << QByteArray(" ") << 0.0;
    QTest::newRow("coma acaba") << QByteArray("1,5") << 1.0;
    QTest::newRow("unitats darrere") << QByteArray("0.66 keV") << 0.66;
    QTest::newRow("blanc dins") << QByteArray("1 200") << 1200.0;
    QTest::newRow("tabulador i salt de linia dins") << QByteArray("\t1\n2\r\n3") << 123.0;
    QTest::newRow("blancs entre signe i punt") << QByteArray(" - 3 . 5") << -3.5;
    QTest::newRow("negatiu") << QByteArray("-3") << -3.0;
    QTest::newRow("signe mes") << QByteArray("+3") << 3.0;
    QTest::newRow("nomes menys") << QByteArray("-") << 0.0;
    QTest::newRow("nomes punt") << QByteArray(".") << 0.0;
    QTest::newRow("menys punt") << QByteArray("-.") << 0.0;
    QTest::newRow("punt inicial") << QByteArray("-.5") << -0.5;
    QTest::newRow("dos signes") << QByteArray("--5") << 0.0;
    QTest::newRow("segon punt acaba") << QByteArray("1.2.3") << 1.2;
    QTest::newRow("exponent") << QByteArray("1e3") << 1000.0;
    QTest::newRow("exponent negatiu majuscula") << QByteArray("1E-2") << 0.01;
    QTest::newRow("exponent amb blancs") << QByteArray("2 e + 2") << 200.0;
    QTest::newRow("E sense xifres") << QByteArray("2e") << 2.0;
    QTest::newRow("E i signe sense xifres") << QByteArray("2e+") << 2.0;
    QTest::newRow("E seguida de lletra") << QByteArray("2ex") << 2.0;
    QTest::newRow("exponent sense mantissa") << QByteArray("e5") << 0.0;
    QTest::newRow("lletres darrere") << QByteArray("12abc") << 12.0;
    QTest::newRow("zeros davant i darrere") << QByteArray("00012.50") << 12.5;
    QTest::newRow("massa gran") << QByteArray("1e999") << DBL_MAX;
    QTest::newRow("massa gran negatiu") << QByteArray("-1e999") << -DBL_MAX;
    QTest::newRow("massa petit") << QByteArray("1e-999") << 0.0;
    QTest::newRow("zero amb exponent enorme") << QByteArray("0e999999999999") << 0.0;
    QTest::newRow("fraccio amb exponent enorme") << QByteArray("0.001e400") << DBL_MAX;
    QTest::newRow("inf no es nombre") << QByteArray("inf") << 0.0;
}

void TstNombres::valorInicialDeText()
{
    QFETCH(QByteArray, text);
    QFETCH(double, esperat);
    QCOMPARE(textDoble(valorInicial(std::string_view(text.constData(), std::size_t(text.size())))), textDoble(esperat));
}

// Each row reads `dades` with a list of orders (T text field, N numeric field) and compares every
// result: "t:<text>", "n:<value>", "FINAL" (nothing left to read) or "NONUM" (not a number). Then the
// end of the data and the bytes consumed.
void TstNombres::camps_data()
{
    QTest::addColumn<QByteArray>("dades");
    QTest::addColumn<QString>("ordres");
    QTest::addColumn<QStringList>("esperat");
    QTest::addColumn<bool>("final");
    QTest::addColumn<int>("posicio");

    QTest::newRow("capcalera d'un camp per linia")
        << QByteArray("Titol\r\nLinia2\r\n") << "TT" << QStringList{"t:Titol", "t:Linia2"} << true << 15;
    QTest::newRow("registre amb comes") << QByteArray("12, 345, 0.5\r\n") << "NNT"
                                        << QStringList{"n:12", "n:345", "t:0.5"} << true << 14;
    QTest::newRow("nombres separats per blancs")
        << QByteArray("12 345 x\r\n") << "NNT" << QStringList{"n:12", "n:345", "t:x"} << true << 10;
    QTest::newRow("blancs abans del separador")
        << QByteArray("12  ,  345  ,  x  \r\n") << "NNT" << QStringList{"n:12", "n:345", "t:x"} << true << 20;
    QTest::newRow("tabuladors") << QByteArray("\t12\t345\tx\n") << "NNT" << QStringList{"n:12", "n:345", "t:x"} << true
                                << 10;
    QTest::newRow("text entre cometes amb una coma")
        << QByteArray("\"a, b\" , 7\n") << "TN" << QStringList{"t:a, b", "n:7"} << true << 11;
    QTest::newRow("res despres de les cometes")
        << QByteArray("\"ab\"cd, 5\n") << "TN" << QStringList{"t:ab", "n:5"} << true << 10;
    QTest::newRow("cometes sense tancar") << QByteArray("\"abc") << "TT" << QStringList{"t:abc", "FINAL"} << true << 4;
    QTest::newRow("dues columnes prenen la linia seguent")
        << QByteArray("1, 2\r\n3, 4, 5\r\n") << "NNTNNT" << QStringList{"n:1", "n:2", "t:3", "n:4", "n:5", "FINAL"}
        << true << 15;
    QTest::newRow("linia buida es un text buit")
        << QByteArray("a\r\n\r\nb\r\n") << "TTT" << QStringList{"t:a", "t:", "t:b"} << true << 8;
    QTest::newRow("salts de linia sols") << QByteArray("1\n2\r3\r\n") << "NNN" << QStringList{"n:1", "n:2", "n:3"}
                                         << true << 7;
    QTest::newRow("salts de linia abans d'un nombre")
        << QByteArray("\r\n\r\n  42,") << "N" << QStringList{"n:42"} << true << 9;
    QTest::newRow("lletres darrere el nombre")
        << QByteArray("12abc, 3\r\n") << "NN" << QStringList{"NONUM", "n:3"} << true << 10;
    QTest::newRow("camp numeric buit") << QByteArray(",5\r\n") << "NN" << QStringList{"NONUM", "n:5"} << true << 4;
    QTest::newRow("nomes signe o punt") << QByteArray("-, .\n") << "NN" << QStringList{"NONUM", "NONUM"} << true << 5;
    QTest::newRow("exponent sense xifres no es nombre")
        << QByteArray("1e, 2") << "NN" << QStringList{"NONUM", "n:2"} << true << 5;
    QTest::newRow("signe, fraccio i exponent")
        << QByteArray("-1.5e2, +.5, 1E+3\n") << "NNN" << QStringList{"n:-150", "n:0.5", "n:1000"} << true << 18;
    QTest::newRow("enters llargs i signe")
        << QByteArray("123456789012345, 1234567890123456789, +7, -0\n") << "NNNN"
        << QStringList{"n:123456789012345", "n:1234567890123456789", "n:7", "n:0"} << true << 45;
    QTest::newRow("nombre massa gran") << QByteArray("1e999, 2\n") << "NN"
                                       << QStringList{"n:1.7976931348623157e308", "n:2"} << true << 9;
    QTest::newRow("fitxer buit") << QByteArray("") << "TN" << QStringList{"FINAL", "FINAL"} << true << 0;
    QTest::newRow("nomes blancs i salts") << QByteArray("  \r\n ") << "N" << QStringList{"FINAL"} << true << 5;
    QTest::newRow("final sense salt de linia")
        << QByteArray("7, 8, z") << "NNT" << QStringList{"n:7", "n:8", "t:z"} << true << 7;
    QTest::newRow("blancs i marca de final despres del darrer registre")
        << QByteArray("7,8,z\r\n  \r\n\x1a") << "NNT" << QStringList{"n:7", "n:8", "t:z"} << true << 7;
    QTest::newRow("queda un registre") << QByteArray("7,8,z\r\n9,") << "NNT" << QStringList{"n:7", "n:8", "t:z"}
                                       << false << 7;
}

namespace {

// A reader over a text in memory read a window of `finestra` bytes at a time, as a file is.
LectorCamps perFinestres(const QByteArray& dades, std::size_t finestra)
{
    return LectorCamps(
        [dades](std::size_t p, char* desti, std::size_t mida) {
            const std::size_t n = std::min(mida, std::size_t(dades.size()) - std::min(p, std::size_t(dades.size())));
            std::memcpy(desti, dades.constData() + p, n);
            return n;
        },
        std::size_t(dades.size()), finestra);
}

// The reads of `ordres` ('T' text, 'N' number), each as "t:<text>", "n:<value>", "FINAL" or "NONUM".
QStringList llegeix(LectorCamps& lector, const QString& ordres)
{
    QStringList obtingut;
    for (QChar ordre : ordres) {
        LectorCamps::Resultat r;
        QString valor;
        if (ordre == 'T') {
            std::string t;
            r = lector.llegeixText(t);
            valor = "t:" + QString::fromStdString(t);
        } else {
            double v = -1;
            r = lector.llegeixNombre(v);
            valor = "n:" + textDoble(v);
        }
        if (r == LectorCamps::Resultat::FinalFitxer)
            obtingut << "FINAL";
        else if (r == LectorCamps::Resultat::NoNumeric)
            obtingut << "NONUM";
        else
            obtingut << valor;
    }
    return obtingut;
}

QStringList normalitza(const QStringList& esperat)
{
    QStringList normalitzat;
    for (const QString& e : esperat)
        normalitzat << (e.startsWith("n:") ? "n:" + textDoble(e.mid(2).toDouble()) : e);
    return normalitzat;
}

} // namespace

void TstNombres::camps()
{
    QFETCH(QByteArray, dades);
    QFETCH(QString, ordres);
    QFETCH(QStringList, esperat);
    QFETCH(bool, final);
    QFETCH(int, posicio);
    QCOMPARE(ordres.size(), esperat.size());

    LectorCamps lector(std::string_view(dades.constData(), std::size_t(dades.size())));
    QCOMPARE(llegeix(lector, ordres), normalitza(esperat));
    QCOMPARE(lector.finalFitxer(), final);
    QCOMPARE(int(lector.posicio()), posicio);
}

void TstNombres::campsPerFinestres_data() { camps_data(); }

// The same reads of a file held a window at a time: every field may be cut at any byte.
void TstNombres::campsPerFinestres()
{
    QFETCH(QByteArray, dades);
    QFETCH(QString, ordres);
    QFETCH(QStringList, esperat);
    QFETCH(bool, final);
    QFETCH(int, posicio);
    for (std::size_t finestra : {1, 2, 3, 5, 8, 4096}) {
        LectorCamps lector = perFinestres(dades, finestra);
        QCOMPARE(llegeix(lector, ordres), normalitza(esperat));
        QCOMPARE(lector.finalFitxer(), final);
        QCOMPARE(int(lector.posicio()), posicio);
        QVERIFY(!lector.errorFont());
    }
}

void TstNombres::campsLlargs_data()
{
    QTest::addColumn<QByteArray>("camp");
    const QByteArray milZeros(1000000, '0');
    QTest::newRow("un milio de zeros davant") << milZeros + "42";
    QTest::newRow("un milio de zeros darrere el punt") << "3." + milZeros + "7";
    QTest::newRow("zeros de la fraccio i exponent") << "0." + milZeros + "5e1000003";
    QTest::newRow("xifres que compensen l'exponent") << "1" + QByteArray(5000, '0') + "e-5000";
    // 2^53 + 1 lies halfway between two doubles; a nonzero digit far behind decides the rounding.
    QTest::newRow("mig cami decidit lluny") << "9007199254740993" + QByteArray(3000, '0') + "1e-3000";
    QTest::newRow("mig cami sense res darrere") << "9007199254740993" + QByteArray(3000, '0') + "e-3000";
    QTest::newRow("negatiu llarg") << "-" + QByteArray(2000, '9') + "e-1990";
    QTest::newRow("desborda") << "1" + QByteArray(400, '0');
    QTest::newRow("massa petit") << "0." + QByteArray(400, '0') + "1";
}

// Fields far longer than any window read as the same double as the whole text (checked against the
// standard library's conversion of the whole field), in bounded memory.
void TstNombres::campsLlargs()
{
    QFETCH(QByteArray, camp);
    double esperat = 0;
    const auto [ptr, ec] = std::from_chars(camp.constData(), camp.constData() + camp.size(), esperat);
    QCOMPARE(ptr, camp.constData() + camp.size());
    if (ec == std::errc::result_out_of_range)
        esperat = camp.contains("e-") || camp.startsWith("0.") ? 0.0 : std::numeric_limits<double>::max();
    if (camp.startsWith('-'))
        esperat = std::copysign(esperat, -1.0);
    const QByteArray dades = camp + ", 1\r\n";
    for (std::size_t finestra : {std::size_t(7), std::size_t(4096), LectorCamps::kFinestra}) {
        LectorCamps lector = perFinestres(dades, finestra);
        double v = -1;
        QCOMPARE(lector.llegeixNombre(v), LectorCamps::Resultat::Ok);
        QCOMPARE(textDoble(v), textDoble(esperat));
        QCOMPARE(lector.posicio(), std::size_t(camp.size() + 1));
    }
}

// A reader that gives up at the first field that is no number hears so at the first byte that rules
// the number out, not at the end of the field.
void TstNombres::campsAturaEnFalla()
{
    const QByteArray dades = "12, 3x" + QByteArray(100000, 'y') + ", 5\r\n";
    LectorCamps lector = perFinestres(dades, 16);
    double v = -1;
    QCOMPARE(lector.llegeixNombreOAtura(v), LectorCamps::Resultat::Ok);
    QCOMPARE(v, 12.0);
    QCOMPARE(lector.llegeixNombreOAtura(v), LectorCamps::Resultat::NoNumeric);
    QCOMPARE(v, 0.0);
    QCOMPARE(lector.posicio(), std::size_t(5));
    // The reading that goes on consumes the whole field.
    LectorCamps segueix = perFinestres(dades, 16);
    QCOMPARE(segueix.llegeixNombre(v), LectorCamps::Resultat::Ok);
    QCOMPARE(segueix.llegeixNombre(v), LectorCamps::Resultat::NoNumeric);
    QCOMPARE(segueix.llegeixNombre(v), LectorCamps::Resultat::Ok);
    QCOMPARE(v, 5.0);
}

QTEST_GUILESS_MAIN(TstNombres)
#include "tst_nombres.moc"
