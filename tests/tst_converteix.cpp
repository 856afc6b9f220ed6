// tools/converteix on the real spectra of tests/data: each CSV, and an ASCII .Spe made from it, is
// converted and then loaded by the program's own text reader, which must find the same channels and
// counts. A spectrum of more channels than the program holds is refused unless grouped, and an
// existing output file is never overwritten.
#include "Lectors.h"
#include "Magatzem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <vector>

#include <sys/stat.h>

namespace {

struct Espectre {
    std::vector<int32_t> canals;
    std::vector<int32_t> comptes;
};

Espectre llegeixCsv(const QString& cami)
{
    Espectre e;
    QFile f(cami);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        qFatal("cannot read %s", qPrintable(cami));
    f.readLine(); // "channel,counts"
    while (!f.atEnd()) {
        const QList<QByteArray> camps = f.readLine().trimmed().split(',');
        if (camps.size() == 2) {
            e.canals.push_back(camps[0].toInt());
            e.comptes.push_back(camps[1].toInt());
        }
    }
    return e;
}

// An ORTEC-style ASCII .Spe of the given counts, with commas and quotes in its title.
QByteArray spe(const std::vector<int32_t>& comptes, int perLinia)
{
    QByteArray t = "$SPEC_ID:\r\nDetector 3, \"Ba-133, Cs-137\", lead cave\r\n$SPEC_REM:\r\nDET# 1\r\n"
                   "$DATE_MEA:\r\n09/16/2020 12:00:48\r\n$MEAS_TIM:\r\n65 70\r\n$DATA:\r\n0 " +
                   QByteArray::number(qsizetype(comptes.size()) - 1) + "\r\n";
    for (std::size_t i = 0; i < comptes.size(); ++i)
        t += QByteArray::number(comptes[i]).rightJustified(8) + ((i + 1) % perLinia ? "" : "\r\n");
    return t + "\r\n$ROI:\r\n0\r\n$ENER_FIT:\r\n0.000000 0.365531\r\n";
}

const char* const kReals[] = {"hpge_eu152.csv", "hpge_background.csv", "hpge_kelp_k40.csv", "csi_d3s_ba133_cs137.csv",
                              "nai_digibase.csv"};

} // namespace

class TstConverteix : public QObject {
    Q_OBJECT

private slots:
    void init();

    void carregaIgual_data();
    void carregaIgual();
    void massaCanals_data();
    void massaCanals();
    void noSobreescriu();
    void originals_data();
    void originals();
    void entradesNoRegulars_data();
    void entradesNoRegulars();
    void memoriaFitada_data();
    void memoriaFitada();
    void primerDarrerExtrems_data();
    void primerDarrerExtrems();

private:
    QString escriu(const QString& nom, const QByteArray& contingut);
    int converteix(const QStringList& args, QByteArray* error = nullptr, QByteArray* sortida = nullptr,
                   const QString& limit = {});

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstConverteix::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TstConverteix::escriu(const QString& nom, const QByteArray& contingut)
{
    const QString cami = m_dir->filePath(nom);
    QFile f(cami);
    if (!f.open(QIODevice::WriteOnly) || f.write(contingut) != contingut.size())
        qFatal("cannot write fixture %s", qPrintable(cami));
    return cami;
}

int TstConverteix::converteix(const QStringList& args, QByteArray* error, QByteArray* sortida, const QString& limit)
{
    QProcess p;
    if (limit.isEmpty()) {
        p.start(QStringLiteral(ZENTAVO_CONVERTEIX), args);
    } else {
        // Under a limit of virtual memory (KiB) set by the shell just before the program starts.
        QStringList a{QStringLiteral("-c"), QStringLiteral("ulimit -v %1 && exec \"$0\" \"$@\"").arg(limit),
                      QStringLiteral(ZENTAVO_CONVERTEIX)};
        p.start(QStringLiteral("bash"), a + args);
    }
    if (!p.waitForFinished(30000))
        return -1;
    if (error)
        *error = p.readAllStandardError();
    if (sortida)
        *sortida = p.readAllStandardOutput();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TstConverteix::carregaIgual_data()
{
    QTest::addColumn<QString>("csv");
    QTest::addColumn<QString>("forma"); // csv, spe (one or eight counts a line), spe2 (twice the channels)
    for (const char* nom : kReals)
        for (const char* forma : {"csv", "spe1", "spe8", "spe2"})
            QTest::addRow("%s %s", nom, forma) << QString(ZENTAVO_REAL_SPECTRA_DIR "/") + nom << QString(forma);
}

void TstConverteix::carregaIgual()
{
    QFETCH(QString, csv);
    QFETCH(QString, forma);
    const Espectre real = llegeixCsv(csv);
    QVERIFY(real.comptes.size() >= 1024);

    QString entrada = csv;
    QStringList opcions;
    if (forma == "spe1" || forma == "spe8") {
        entrada = escriu("entrada.Spe", spe(real.comptes, forma == "spe1" ? 1 : 8));
    } else if (forma == "spe2") {
        // Each channel split into two source channels whose sum is the original.
        std::vector<int32_t> doble;
        for (int32_t c : real.comptes) {
            doble.push_back(c / 2);
            doble.push_back(c - c / 2);
        }
        entrada = escriu("entrada.Spe", spe(doble, 1));
        opcions = {QStringLiteral("--agrupa"), QStringLiteral("2")};
    }
    const QString sortida = m_dir->filePath(QStringLiteral("sortida.cal"));
    QByteArray error;
    QCOMPARE(converteix(opcions + QStringList{entrada, sortida}, &error), 0);
    QVERIFY2(error.isEmpty(), error.constData());

    Magatzem m;
    const Lectura lectura = llegeixFitxerText(sortida.toStdString(), 0, m, [](int) {});
    QVERIFY2(lectura.correcta(), lectura.missatge);
    QCOMPARE(lectura.punts, int(real.comptes.size()));
    QCOMPARE(int(m.canalsVisibles), int(real.comptes.size()));
    for (int i = 0; i < int(real.comptes.size()); ++i) {
        QCOMPARE(m.canals(i, 0), real.canals[std::size_t(i)]);
        QCOMPARE(m.comptes(i, 0), real.comptes[std::size_t(i)]);
    }
}

void TstConverteix::massaCanals_data()
{
    QTest::addColumn<int>("canals");
    QTest::addColumn<QStringList>("opcions");
    QTest::addColumn<bool>("accepta");
    QTest::newRow("2050 canals") << 2050 << QStringList{} << true;
    QTest::newRow("2051 canals") << 2051 << QStringList{} << false;
    QTest::newRow("8192 canals") << 8192 << QStringList{} << false;
    QTest::newRow("8192 canals agrupats de 4") << 8192 << QStringList{"--agrupa", "4"} << true;
    QTest::newRow("8192 canals agrupats de 3") << 8192 << QStringList{"--agrupa", "3"} << false;
}

void TstConverteix::massaCanals()
{
    QFETCH(int, canals);
    QFETCH(QStringList, opcions);
    QFETCH(bool, accepta);
    const Espectre real = llegeixCsv(QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/hpge_kelp_k40.csv"));
    std::vector<int32_t> comptes;
    for (int i = 0; i < canals; ++i)
        comptes.push_back(real.comptes[std::size_t(i) % real.comptes.size()]);
    const QString entrada = escriu("gran.Spe", spe(comptes, 1));
    const QString sortida = m_dir->filePath(QStringLiteral("gran.cal"));
    QByteArray error;
    const int codi = converteix(opcions + QStringList{entrada, sortida}, &error);
    QCOMPARE(codi == 0, accepta);
    QCOMPARE(QFile::exists(sortida), accepta);
    if (!accepta)
        QVERIFY2(error.contains("at most 2050"), error.constData());
}

void TstConverteix::noSobreescriu()
{
    const QString csv = QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/nai_digibase.csv");
    const QByteArray abans = "not to be touched\r\n";
    const QString sortida = escriu("existent.cal", abans);
    QByteArray error;
    QVERIFY(converteix({csv, sortida}, &error) != 0);
    QVERIFY2(error.contains("already exists"), error.constData());
    QFile f(sortida);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), abans);
}

void TstConverteix::originals_data()
{
    // Each real file, grouped as the program would, and its calibration as printed in its header,
    // converted here for the grouping: M = k a1, N = a0 + a1 (k - 1) / 2 for a line.
    QTest::addColumn<QString>("fitxer");
    QTest::addColumn<QStringList>("opcions");
    QTest::addColumn<int>("punts");
    QTest::addColumn<QList<double>>("calibrat");
    QTest::newRow("Mendocino .Spe") << "Mendocino_07-10-13_Acq-10-10-13.Spe" << QStringList{"--agrupa", "4"} << 2048
                                    << QList<double>{0, 0.378444};
    QTest::newRow("NaI .spe") << "nai_detector.spe" << QStringList{} << 1001 << QList<double>{};
    QTest::newRow("IEC") << "hpge_dummy_test_01.iec" << QStringList{} << 2048 << QList<double>{};
    QTest::newRow("CNF") << "01122014152731-GT01122014182338-GA37.4963000N-GO122.4633000W.cnf"
                         << QStringList{"--agrupa", "2"} << 2048 << QList<double>{-0.2097135, 0.7189929};
    QTest::newRow("SPC") << "Alcatraz14.Spc" << QStringList{"--agrupa", "4"} << 2048 << QList<double>{};
    QTest::newRow("N42 2006 summed") << "ba133_source_640s_20100317.n42" << QStringList{"--agrupa", "8", "--suma"}
                                     << 2048 << QList<double>{};
    QTest::newRow("N42 2006 record 3") << "ba133_source_640s_20100317.n42"
                                       << QStringList{"--agrupa", "8", "--registre", "3"} << 2048 << QList<double>{};
    QTest::newRow("N42 2011") << "Mn56_DetX_Shielded.n42" << QStringList{"--agrupa", "8"} << 2048 << QList<double>{};
}

void TstConverteix::originals()
{
    QFETCH(QString, fitxer);
    QFETCH(QStringList, opcions);
    QFETCH(int, punts);
    QFETCH(QList<double>, calibrat);
    const QString entrada = QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/originals/") + fitxer;
    const QString sortida = m_dir->filePath(QStringLiteral("o.cal"));
    QByteArray error, text;
    QCOMPARE(converteix(opcions + QStringList{entrada, sortida}, &error, &text), 0);
    Magatzem m;
    const Lectura l = llegeixFitxerText(QFile::encodeName(sortida).toStdString(), 0, m, [](int) {});
    QVERIFY2(l.correcta(), l.missatge);
    QCOMPARE(l.punts, punts);
    QVERIFY(text.contains("channels written"));
    if (calibrat.size() == 2) {
        const int k = opcions.size() >= 2 ? opcions[1].toInt() : 1;
        const QRegularExpressionMatch mn =
            QRegularExpression(QStringLiteral("M = ([-0-9.e+]+), N = ([-0-9.e+]+)")).match(QString::fromUtf8(text));
        QVERIFY2(mn.hasMatch(), text.constData());
        const double M = k * calibrat[1], N = calibrat[0] + calibrat[1] * (k - 1) / 2.0;
        QVERIFY2(std::abs(mn.captured(1).toDouble() - M) < 1e-6 * std::abs(M), text.constData());
        QVERIFY2(std::abs(mn.captured(2).toDouble() - N) < 1e-5, text.constData());
    } else {
        QVERIFY2(text.contains("M = ") || text.contains("no energy calibration"), text.constData());
    }
}

void TstConverteix::entradesNoRegulars_data()
{
    QTest::addColumn<QString>("tipus");
    QTest::addColumn<QByteArray>("missatge");
    QTest::newRow("/dev/zero") << "/dev/zero" << QByteArray("device");
    QTest::newRow("FIFO without a writer") << "fifo" << QByteArray("FIFO");
    QTest::newRow("folder") << "carpeta" << QByteArray("folder");
}

// Refused at once: a FIFO opened without blocking, a device that never ends, a folder.
void TstConverteix::entradesNoRegulars()
{
    QFETCH(QString, tipus);
    QFETCH(QByteArray, missatge);
    QString cami = tipus;
    if (tipus == QLatin1String("fifo")) {
        cami = m_dir->filePath(tipus);
        QCOMPARE(::mkfifo(QFile::encodeName(cami).constData(), 0600), 0);
    } else if (tipus == QLatin1String("carpeta")) {
        cami = m_dir->filePath(tipus);
        QVERIFY(QDir(m_dir->path()).mkdir(tipus));
    }
    QByteArray error;
    QCOMPARE(converteix({cami, m_dir->filePath(QStringLiteral("x.cal"))}, &error), 1);
    QVERIFY2(error.contains(missatge), error.constData());
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("x.cal"))));
}

void TstConverteix::memoriaFitada_data()
{
    QTest::addColumn<QByteArray>("inici");
    QTest::addColumn<QByteArray>("farciment");
    QTest::addColumn<QByteArray>("final");
    QTest::addColumn<int>("codi");
    QTest::newRow("20 MB of newlines in a CSV") << QByteArray("0,1\n") << QByteArray("\n") << QByteArray("1,2\n") << 0;
    QTest::newRow("20 MB of blank lines in a .Spe")
        << QByteArray("$DATA:\n0 1\n5\n") << QByteArray("\r\n") << QByteArray("6\n") << 0;
    QTest::newRow("one 20 MB field") << QByteArray("0,1\n1,") << QByteArray("9") << QByteArray("\n") << 1;
}

// 20 MB of input under a 200 MB limit of virtual memory (the old converter needed a gigabyte).
void TstConverteix::memoriaFitada()
{
#ifdef ZENTAVO_STRICT_INDEX
    QSKIP("the sanitizers reserve more virtual memory than the limit");
#endif
    QFETCH(QByteArray, inici);
    QFETCH(QByteArray, farciment);
    QFETCH(QByteArray, final);
    QFETCH(int, codi);
    const QString entrada =
        escriu(QStringLiteral("gran.txt"), inici + farciment.repeated(20'000'000 / farciment.size()) + final);
    QByteArray error;
    QCOMPARE(converteix({entrada, m_dir->filePath(QStringLiteral("g.cal"))}, &error, nullptr, QStringLiteral("200000")),
             codi);
    if (codi != 0)
        QVERIFY2(error.contains("line 2: longer than"), error.constData());
}

void TstConverteix::primerDarrerExtrems_data()
{
    QTest::addColumn<QByteArray>("rang");
    QTest::newRow("int64 extremes") << QByteArray("-9223372036854775808 9223372036854775807");
    QTest::newRow("0 to int64 max") << QByteArray("0 9223372036854775807");
    QTest::newRow("past 64 bits") << QByteArray("0 184467440737095516160");
    QTest::newRow("int32 edges") << QByteArray("-2147483648 2147483647");
    QTest::newRow("reversed") << QByteArray("5 1");
}

// The "first last" line of extreme values is refused with its line, no file is written.
void TstConverteix::primerDarrerExtrems()
{
    QFETCH(QByteArray, rang);
    const QString entrada = escriu(QStringLiteral("x.Spe"), "$SPEC_ID:\nx\n$DATA:\n" + rang + "\n1\n2\n");
    QByteArray error;
    QCOMPARE(converteix({entrada, m_dir->filePath(QStringLiteral("x.cal"))}, &error), 1);
    QVERIFY2(error.contains("line 4"), error.constData());
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("x.cal"))));
}

QTEST_GUILESS_MAIN(TstConverteix)
#include "tst_converteix.moc"
