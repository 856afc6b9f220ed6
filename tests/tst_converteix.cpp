// tools/converteix on the real spectra of tests/data: each CSV, and an ASCII .Spe made from it, is
// converted and then loaded by the program's own text reader, which must find the same channels and
// counts. A spectrum of more channels than the program holds is refused unless grouped, and an
// existing output file is never overwritten.
#include "Lectors.h"
#include "Magatzem.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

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

const char* const kReals[] = {"hpge_eu152.csv", "hpge_background.csv", "hpge_kelp_k40.csv",
                              "csi_d3s_ba133_cs137.csv", "nai_digibase.csv"};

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

private:
    QString escriu(const QString& nom, const QByteArray& contingut);
    int converteix(const QStringList& args, QByteArray* error = nullptr);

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

int TstConverteix::converteix(const QStringList& args, QByteArray* error)
{
    QProcess p;
    p.start(QStringLiteral(ZENTAVO_CONVERTEIX), args);
    if (!p.waitForFinished(30000))
        return -1;
    if (error)
        *error = p.readAllStandardError();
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

QTEST_GUILESS_MAIN(TstConverteix)
#include "tst_converteix.moc"
