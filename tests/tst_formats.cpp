#include "Formats.h"

#include <QtTest>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <cmath>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The format readers against real files as instruments wrote them, each checked by a reading of its
// own here (the CSV files made from the .Spe files, the words of the binary layouts, Qt's XML reader),
// and against every kind of bad input.

namespace {

QString original(const QString& nom) { return QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/originals/") + nom; }

QByteArray contingut(const QString& cami)
{
    QFile f(cami);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

formats::Lectura llegeix(const QString& cami) { return formats::llegeix(QFile::encodeName(cami).toStdString()); }

// The CSV one folder up: channel,counts per line.
std::vector<double> csv(const QString& nom)
{
    std::vector<double> v;
    const QList<QByteArray> ls = contingut(QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/") + nom).split('\n');
    for (const QByteArray& l : ls) {
        const QList<QByteArray> c = l.trimmed().split(',');
        bool ok = false;
        if (c.size() == 2 && (c[1].toDouble(&ok), ok))
            v.push_back(c[1].toDouble());
    }
    return v;
}

// The counts of an ASCII .Spe read line by line: everything after "$DATA:" and its range line up to
// the next "$" line.
std::vector<double> comptesSpe(const QString& cami)
{
    std::vector<double> v;
    const QList<QByteArray> ls = contingut(cami).split('\n');
    int i = 0;
    while (i < ls.size() && ls[i].trimmed() != "$DATA:")
        ++i;
    for (i += 2; i < ls.size() && !ls[i].trimmed().startsWith('$'); ++i)
        for (const QByteArray& c : ls[i].simplified().split(' '))
            if (!c.isEmpty())
                v.push_back(c.toDouble());
    return v;
}

// The sum of the little-endian 32-bit words from `inici` for `n` channels.
double sumaParaules(const QByteArray& d, qsizetype inici, qsizetype n)
{
    double s = 0;
    for (qsizetype i = 0; i < n; ++i) {
        quint32 v;
        std::memcpy(&v, d.constData() + inici + 4 * i, 4);
        s += v;
    }
    return s;
}

// Every <ChannelData> of an N42 file through Qt's reader: total counts and channels per spectrum
// (a 0 of CountedZeroes is followed by the number of zeros it stands for).
std::vector<std::pair<double, qsizetype>> n42(const QString& cami)
{
    std::vector<std::pair<double, qsizetype>> out;
    QXmlStreamReader x(contingut(cami));
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement || x.name() != QLatin1String("ChannelData"))
            continue;
        const bool cz = x.attributes().value(QLatin1String("compressionCode")) == QLatin1String("CountedZeroes") ||
                        x.attributes().value(QLatin1String("Compression")) == QLatin1String("CountedZeroes");
        const QStringList vs = x.readElementText().simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        double total = 0;
        qsizetype n = 0;
        for (qsizetype i = 0; i < vs.size(); ++i) {
            const double v = vs[i].toDouble();
            if (cz && v == 0) {
                n += qsizetype(vs[++i].toDouble());
                continue;
            }
            total += v;
            ++n;
        }
        out.emplace_back(total, n);
    }
    return out;
}

// A line's centre under the file's calibration: the channel of most counts within 3 keV of where the
// line should be, then the counts-weighted mean of the 5 channels around it above the straight
// background through the window's two ends.
double energiaPic(const formats::Registre& r, double energia)
{
    const auto& c = r.comptes;
    int a = -1, b = -1;
    for (int i = 0; i < int(c.size()); ++i) {
        const double e = *r.energia(i);
        if (a < 0 && e >= energia - 3)
            a = i;
        if (e <= energia + 3)
            b = i;
    }
    if (a < 2 || b + 2 >= int(c.size()) || b <= a)
        return -1;
    int m = a;
    for (int i = a; i <= b; ++i)
        if (c[i] > c[m])
            m = i;
    const double fa = c[a - 1], fb = c[b + 1];
    double s = 0, sx = 0;
    for (int i = m - 2; i <= m + 2; ++i) {
        const double fons = fa + (fb - fa) * (i - (a - 1)) / double(b + 1 - (a - 1));
        const double w = std::max(0.0, c[i] - fons);
        s += w;
        sx += w * i;
    }
    return s > 0 ? *r.energia(sx / s) : -1;
}

void escriu(const QString& cami, const QByteArray& dades)
{
    QFile f(cami);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(dades), dades.size());
}

template <class T> void posa(QByteArray& d, qsizetype o, T v)
{
    if (d.size() < o + qsizetype(sizeof v))
        d.resize(o + qsizetype(sizeof v), '\0');
    std::memcpy(d.data() + o, &v, sizeof v);
}

} // namespace

class TstFormats : public QObject {
    Q_OBJECT

private slots:
    void capcalera_data();
    void capcalera();
    void comptesSpeComElCsv_data();
    void comptesSpeComElCsv();
    void totalsIndependents_data();
    void totalsIndependents();
    void linies_data();
    void linies();
    void chnSintetic_data();
    void chnSintetic();
    void spcReal();
    void csvVariants_data();
    void csvVariants();
    void dolentes_data();
    void dolentes();
    void noRegulars_data();
    void noRegulars();
    void campEnorme();
    void canviaMentreEsLlegeix_data();
    void canviaMentreEsLlegeix();
    void agrupament_data();
    void agrupament();
    void agrupaConservaTotals();
    void calibratLinial_data();
    void calibratLinial();
    void suma();
    void comptesSenseValor_data();
    void comptesSenseValor();
};

void TstFormats::capcalera_data()
{
    // As printed in each file's header.
    QTest::addColumn<QString>("fitxer");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("registres");
    QTest::addColumn<int>("canals");
    QTest::addColumn<double>("viu");
    QTest::addColumn<double>("real");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QList<double>>("calibrat");
    using F = formats::Format;
    QTest::newRow("Eu152 .Spe") << "E-calibration-Eu152.Spe" << int(F::Spe) << 1 << 8192 << 65.0 << 70.0
                                << "2020-09-16T12:00:48" << QList<double>{16.22802, 0.3655311, -4.823573e-8};
    QTest::newRow("background .Spe") << "background-long.Spe" << int(F::Spe) << 1 << 8192 << 1124862.0 << 1125110.0
                                     << "2020-09-23T12:38:13" << QList<double>{16.22802, 0.3655311, -4.82357e-8};
    QTest::newRow("Mendocino .Spe") << "Mendocino_07-10-13_Acq-10-10-13.Spe" << int(F::Spe) << 1 << 8192 << 595642.0
                                    << 595798.0 << "2013-10-11T10:30:10" << QList<double>{0, 0.378444};
    QTest::newRow("CsI .spe") << "SGM102432.spe" << int(F::Spe) << 1 << 4094 << 300.0 << 300.0 << "2018-07-11T00:00:00"
                              << QList<double>{};
    QTest::newRow("digiBASE .spe, zero calibration") << "digibase_5min_30_1.spe" << int(F::Spe) << 1 << 1024 << 296.0
                                                     << 300.0 << "2018-02-09T10:03:36" << QList<double>{};
    QTest::newRow("NaI .spe") << "nai_detector.spe" << int(F::Spe) << 1 << 1001 << 3600.0 << 3600.0
                              << "2018-03-26T00:00:00" << QList<double>{};
    QTest::newRow("IEC 1") << "hpge_dummy_test_01.iec" << int(F::Iec) << 1 << 2048 << 3564.0 << 3600.0
                           << "2021-09-12T10:54:31" << QList<double>{-1.55656e-2, 0.8, -2.97939e-8};
    QTest::newRow("IEC 2a") << "hpge_dummy_test_02a.iec" << int(F::Iec) << 1 << 2048 << 3564.0 << 3600.0
                            << "2021-09-12T10:54:31" << QList<double>{-1.55656e-2, 0.8, -2.97939e-8};
    QTest::newRow("N42 2006, first of eight")
        << "ba133_source_640s_20100317.n42" << int(F::N42) << 8 << 16384 << 629.17 << 639.92 << "2010-04-17T17:33:19"
        << QList<double>{0.1401463, 0.187422, -2.07732e-9};
    QTest::newRow("N42 2011") << "Mn56_DetX_Shielded.n42" << int(F::N42) << 1 << 16384 << 1800.0 << 1824.650024
                              << "2013-12-26T21:15:00" << QList<double>{-0.319999993, 0.488827497};
    // The binary files print nothing: their times and coefficients as the format stores them (CNF:
    // 100 ns ticks and PDP-11 floats; SPC: IEEE floats, and its text record "900 905").
    QTest::newRow("CNF") << "01122014152731-GT01122014182338-GA37.4963000N-GO122.4633000W.cnf" << int(F::Cnf) << 1
                         << 4096 << 841.42 << 849.51 << "2014-01-12T15:12:28" << QList<double>{-0.2097135, 0.7189929};
    QTest::newRow("SPC") << "Alcatraz14.Spc" << int(F::Spc) << 1 << 8192 << 900.0 << 905.42 << "2012-09-17T13:41:07"
                         << QList<double>{0.5783317, 0.3744360, 2.985859e-7};
}

void TstFormats::capcalera()
{
    QFETCH(QString, fitxer);
    QFETCH(int, format);
    QFETCH(int, registres);
    QFETCH(int, canals);
    QFETCH(double, viu);
    QFETCH(double, real);
    QFETCH(QString, data);
    QFETCH(QList<double>, calibrat);
    const formats::Lectura l = llegeix(original(fitxer));
    QVERIFY2(l.correcta(), l.error.c_str());
    QCOMPARE(int(l.fitxer->format), format);
    QCOMPARE(int(l.fitxer->registres.size()), registres);
    const formats::Registre& r = l.fitxer->registres.front();
    QCOMPARE(int(r.comptes.size()), canals);
    QVERIFY(r.tempsViu && r.tempsReal);
    QVERIFY2(std::abs(*r.tempsViu - viu) < 5e-3, qPrintable(QString::number(*r.tempsViu, 'g', 12)));
    QVERIFY2(std::abs(*r.tempsReal - real) < 5e-3, qPrintable(QString::number(*r.tempsReal, 'g', 12)));
    QCOMPARE(QString::fromStdString(r.dataInici), data);
    QCOMPARE(int(r.calibratEnergia.size()), int(calibrat.size()));
    for (qsizetype i = 0; i < calibrat.size(); ++i)
        QVERIFY2(std::abs(r.calibratEnergia[std::size_t(i)] - calibrat[i]) <=
                     1e-6 * std::max(1e-3, std::abs(calibrat[i])),
                 qPrintable(QString::number(r.calibratEnergia[std::size_t(i)], 'g', 12)));
}

void TstFormats::comptesSpeComElCsv_data()
{
    QTest::addColumn<QString>("fitxer");
    QTest::addColumn<QString>("csv");
    QTest::newRow("Eu152") << "E-calibration-Eu152.Spe"
                           << "hpge_eu152.csv";
    QTest::newRow("background") << "background-long.Spe"
                                << "hpge_background.csv";
    QTest::newRow("Mendocino") << "Mendocino_07-10-13_Acq-10-10-13.Spe"
                               << "hpge_kelp_k40.csv";
    QTest::newRow("CsI") << "SGM102432.spe"
                         << "csi_d3s_ba133_cs137.csv";
    QTest::newRow("digiBASE") << "digibase_5min_30_1.spe"
                              << "nai_digibase.csv";
}

// The CSV files were made from these .Spe files by summing k neighbouring channels.
void TstFormats::comptesSpeComElCsv()
{
    QFETCH(QString, fitxer);
    QFETCH(QString, csv);
    const std::vector<double> esperat = ::csv(csv);
    QVERIFY(!esperat.empty());
    const formats::Lectura l = llegeix(original(fitxer));
    QVERIFY2(l.correcta(), l.error.c_str());
    const auto& c = l.fitxer->registres.front().comptes;
    const int k = int((c.size() + esperat.size() - 1) / esperat.size());
    const int kProgram = formats::factorAgrupament(c.size(), 2050);
    QCOMPARE(kProgram, k);
    const std::vector<double> g = formats::agrupa(c, k);
    QCOMPARE(g.size(), esperat.size());
    for (std::size_t i = 0; i < g.size(); ++i)
        QCOMPARE(g[i], esperat[i]);
}

void TstFormats::totalsIndependents_data()
{
    QTest::addColumn<QString>("fitxer");
    QTest::newRow("NaI .spe") << "nai_detector.spe";
    QTest::newRow("Eu152 .Spe") << "E-calibration-Eu152.Spe";
    QTest::newRow("IEC 1") << "hpge_dummy_test_01.iec";
    QTest::newRow("IEC 2a") << "hpge_dummy_test_02a.iec";
    QTest::newRow("N42 2006") << "ba133_source_640s_20100317.n42";
    QTest::newRow("N42 2011") << "Mn56_DetX_Shielded.n42";
    QTest::newRow("CNF") << "01122014152731-GT01122014182338-GA37.4963000N-GO122.4633000W.cnf";
    QTest::newRow("SPC") << "Alcatraz14.Spc";
}

// Each file's counts summed by a reading of its own here.
void TstFormats::totalsIndependents()
{
    QFETCH(QString, fitxer);
    const formats::Lectura l = llegeix(original(fitxer));
    QVERIFY2(l.correcta(), l.error.c_str());
    const QByteArray d = contingut(original(fitxer));
    std::vector<std::pair<double, qsizetype>> esperat;
    if (fitxer.endsWith(QLatin1String(".spe"), Qt::CaseInsensitive)) {
        const std::vector<double> v = comptesSpe(original(fitxer));
        esperat.emplace_back(std::accumulate(v.begin(), v.end(), 0.0), qsizetype(v.size()));
    } else if (fitxer.endsWith(QLatin1String(".iec"))) {
        // Data lines: the record code, a channel number that is a multiple of 5, five counts.
        double t = 0;
        for (const QByteArray& l : d.split('\n')) {
            const QList<QByteArray> c = l.mid(4).simplified().split(' ');
            bool ok = true;
            for (const QByteArray& x : c)
                ok = ok && (x.toLongLong(&ok), ok);
            if (c.size() == 6 && ok)
                for (int i = 1; i < 6; ++i)
                    t += c[i].toDouble();
        }
        esperat.emplace_back(t, 2048);
    } else if (fitxer.endsWith(QLatin1String(".n42"))) {
        esperat = n42(original(fitxer));
    } else if (fitxer.endsWith(QLatin1String(".cnf"))) {
        // The data section (kind 0x12005, 13th entry of the table at 0x70) at byte 0x28600: a 512-byte header, then
        // 4096 words.
        esperat.emplace_back(sumaParaules(d, 0x28600 + 0x200, 4096), 4096);
    } else {
        // Record 22 (word 31 of the first record) holds the 8192 channels (word 33).
        esperat.emplace_back(sumaParaules(d, 21 * 128, 8192), 8192);
    }
    QCOMPARE(l.fitxer->registres.size(), esperat.size());
    for (std::size_t i = 0; i < esperat.size(); ++i) {
        QCOMPARE(l.fitxer->registres[i].total(), esperat[i].first);
        QCOMPARE(qsizetype(l.fitxer->registres[i].comptes.size()), esperat[i].second);
    }
}

void TstFormats::linies_data()
{
    QTest::addColumn<QString>("fitxer");
    QTest::addColumn<int>("registre");
    QTest::addColumn<double>("energia");
    QTest::newRow("Eu152 .Spe, Eu-152 121.8") << "E-calibration-Eu152.Spe" << 0 << 121.78;
    QTest::newRow("Eu152 .Spe, Eu-152 1408.0") << "E-calibration-Eu152.Spe" << 0 << 1408.01;
    QTest::newRow("background .Spe, K-40") << "background-long.Spe" << 0 << 1460.8;
    QTest::newRow("background .Spe, Tl-208") << "background-long.Spe" << 0 << 2614.5;
    QTest::newRow("Mendocino .Spe, K-40") << "Mendocino_07-10-13_Acq-10-10-13.Spe" << 0 << 1460.8;
    QTest::newRow("CNF, K-40") << "01122014152731-GT01122014182338-GA37.4963000N-GO122.4633000W.cnf" << 0 << 1460.8;
    QTest::newRow("CNF, Tl-208") << "01122014152731-GT01122014182338-GA37.4963000N-GO122.4633000W.cnf" << 0 << 2614.5;
    QTest::newRow("SPC, K-40") << "Alcatraz14.Spc" << 0 << 1460.8;
    QTest::newRow("N42 2006 A1, Ba-133") << "ba133_source_640s_20100317.n42" << 0 << 356.0;
    QTest::newRow("N42 2006 B4, Ba-133") << "ba133_source_640s_20100317.n42" << 7 << 356.0;
    QTest::newRow("N42 2011, Mn-56 846.8") << "Mn56_DetX_Shielded.n42" << 0 << 846.8;
    QTest::newRow("N42 2011, K-40") << "Mn56_DetX_Shielded.n42" << 0 << 1460.8;
}

void TstFormats::linies()
{
    QFETCH(QString, fitxer);
    QFETCH(int, registre);
    QFETCH(double, energia);
    const formats::Lectura l = llegeix(original(fitxer));
    QVERIFY2(l.correcta(), l.error.c_str());
    const double e = energiaPic(l.fitxer->registres.at(std::size_t(registre)), energia);
    QVERIFY2(std::abs(e - energia) <= 1.0, qPrintable(QStringLiteral("line at %1 keV").arg(e, 0, 'f', 2)));
}

void TstFormats::chnSintetic_data()
{
    QTest::addColumn<int>("marca");
    QTest::addColumn<int>("canals");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("iso");
    QTest::newRow("-102, 2000s") << -102 << 4096 << QByteArray("16SEP201") << "2020-09-16T12:34:56";
    QTest::newRow("-101, 1900s") << -101 << 1024 << QByteArray("03JAN990") << "1999-01-03T12:34:56";
    QTest::newRow("no trailer") << 0 << 512 << QByteArray("29FEB241") << "2024-02-29T12:34:56";
}

// A .Chn written here from known values is read back as written.
void TstFormats::chnSintetic()
{
    QFETCH(int, marca);
    QFETCH(int, canals);
    QFETCH(QByteArray, data);
    QFETCH(QString, iso);
    std::mt19937 gen{uint32_t(canals)};
    std::vector<quint32> comptes(static_cast<std::size_t>(canals));
    for (auto& c : comptes)
        c = gen() % 100000;
    QByteArray d;
    posa<qint16>(d, 0, -1);
    posa<quint16>(d, 2, 1);
    d.replace(6, 2, "56");
    posa<quint32>(d, 8, 50u * 905u); // real time, 20 ms ticks
    posa<quint32>(d, 12, 50u * 900u + 25u);
    d.replace(16, 8, data);
    d.replace(24, 4, "1234");
    posa<quint16>(d, 30, quint16(canals));
    for (int i = 0; i < canals; ++i)
        posa<quint32>(d, 32 + 4 * i, comptes[std::size_t(i)]);
    const qsizetype t = d.size();
    if (marca) {
        posa<qint16>(d, t, qint16(marca));
        posa<float>(d, t + 4, 1.5f);
        posa<float>(d, t + 8, 0.25f);
        posa<float>(d, t + 12, marca == -102 ? 1e-6f : 0.0f);
        posa<float>(d, t + 16, 2.0f);
        d.resize(t + 512, '\0');
        d[t + 256] = 5;
        d.replace(t + 257, 5, "HPGe1");
    }
    QTemporaryDir dir;
    const QString cami = dir.filePath(QStringLiteral("x.chn"));
    escriu(cami, d);
    const formats::Lectura l = llegeix(cami);
    QVERIFY2(l.correcta(), l.error.c_str());
    QCOMPARE(int(l.fitxer->format), int(formats::Format::Chn));
    const formats::Registre& r = l.fitxer->registres.front();
    QCOMPARE(int(r.comptes.size()), canals);
    for (int i = 0; i < canals; ++i)
        QCOMPARE(r.comptes[std::size_t(i)], double(comptes[std::size_t(i)]));
    QCOMPARE(*r.tempsReal, 905.0);
    QCOMPARE(*r.tempsViu, 900.5);
    QCOMPARE(QString::fromStdString(r.dataInici), iso);
    if (marca) {
        QCOMPARE(r.calibratEnergia.size(), std::size_t(marca == -102 ? 3 : 2));
        QCOMPARE(r.calibratEnergia[1], 0.25);
        QCOMPARE(QString::fromStdString(r.detector), QStringLiteral("HPGe1"));
    } else {
        QVERIFY(r.calibratEnergia.empty());
    }
}

// The real-valued .Spc: the same layout as the integer one (word 2 = 5), counts as 32-bit floats.
void TstFormats::spcReal()
{
    QByteArray d = contingut(original(QStringLiteral("Alcatraz14.Spc")));
    QVERIFY(!d.isEmpty());
    const formats::Lectura enter = llegeix(original(QStringLiteral("Alcatraz14.Spc")));
    QVERIFY(enter.correcta());
    posa<quint16>(d, 2, 5);
    for (int i = 0; i < 8192; ++i) {
        quint32 v;
        std::memcpy(&v, d.constData() + 21 * 128 + 4 * i, 4);
        posa<float>(d, 21 * 128 + 4 * i, float(v) + 0.5f);
    }
    QTemporaryDir dir;
    const QString cami = dir.filePath(QStringLiteral("real.spc"));
    escriu(cami, d);
    const formats::Lectura l = llegeix(cami);
    QVERIFY2(l.correcta(), l.error.c_str());
    const auto& a = enter.fitxer->registres.front().comptes;
    const auto& b = l.fitxer->registres.front().comptes;
    QCOMPARE(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
        QCOMPARE(b[i], a[i] + 0.5);
}

void TstFormats::csvVariants_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<double>>("comptes");
    QTest::newRow("heading, commas") << QByteArray("channel,counts\n0,5\n1,7\n2,9\n") << QList<double>{5, 7, 9};
    QTest::newRow("tabs, CRLF") << QByteArray("0\t5\r\n1\t7\r\n") << QList<double>{5, 7};
    QTest::newRow("semicolons, gap") << QByteArray("0;5\n3;7\n") << QList<double>{5, 0, 0, 7};
    QTest::newRow("one column") << QByteArray("5\n7\n9\n11\n") << QList<double>{5, 7, 9, 11};
    QTest::newRow("own text") << QByteArray("\"a\"\n\"b\"\n\"c\"\n\"d\"\n\"e\"\n0, 4, 0\n1, 6, 0.5\n")
                              << QList<double>{4, 6};
}

void TstFormats::csvVariants()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<double>, comptes);
    const formats::Lectura l = formats::llegeixDades(std::string_view(text.constData(), std::size_t(text.size())));
    QVERIFY2(l.correcta(), l.error.c_str());
    const auto& c = l.fitxer->registres.front().comptes;
    QCOMPARE(QList<double>(c.begin(), c.end()), comptes);
}

void TstFormats::dolentes_data()
{
    // Each bad file and a piece of the message, which names where the fault is.
    QTest::addColumn<QByteArray>("dades");
    QTest::addColumn<QString>("missatge");
    const QByteArray spe = contingut(original(QStringLiteral("E-calibration-Eu152.Spe")));
    const QByteArray cnf =
        contingut(original(QStringLiteral("01122014152731-GT01122014182338-GA37.4963000N-GO122.4633000W.cnf")));
    const QByteArray spc = contingut(original(QStringLiteral("Alcatraz14.Spc")));
    const QByteArray iec = contingut(original(QStringLiteral("hpge_dummy_test_01.iec")));
    const QByteArray n42 = contingut(original(QStringLiteral("Mn56_DetX_Shielded.n42")));
    QTest::newRow("empty") << QByteArray() << "empty";
    QTest::newRow("binary, not a spectrum") << QByteArray("\x7f\x45\x4c\x46\x02\x01\x01\x00", 8) << "not a spectrum";
    QTest::newRow("text of no numbers") << QByteArray("hello\nworld\n") << "no line of counts";
    QTest::newRow(".Spe cut in its data") << spe.left(spe.size() / 2) << "of the 8192 channels";
    QTest::newRow(".Spe first last extreme")
        << QByteArray("$SPEC_ID:\nx\n$DATA:\n-9223372036854775808 9223372036854775807\n1\n") << "line 4";
    QTest::newRow(".Spe first last beyond 64 bits")
        << QByteArray("$SPEC_ID:\nx\n$DATA:\n0 99999999999999999999999\n1\n") << "line 4";
    QTest::newRow(".Spe last before first") << QByteArray("$DATA:\n10 3\n1\n") << "line 2";
    QTest::newRow(".Spe letters in the counts") << QByteArray("$DATA:\n0 2\n1\nzz\n3\n") << "line 4";
    QTest::newRow(".Spe no $DATA") << QByteArray("$SPEC_ID:\nx\n") << "no $DATA";
    QTest::newRow(".Spe bad times") << QByteArray("$MEAS_TIM:\nx y\n$DATA:\n0 0\n1\n") << "line 2";
    QTest::newRow(".Spe NUL byte") << QByteArray("$DATA:\n0 3000\n") + QByteArray("1\n").repeated(2600) +
                                          QByteArray(1, '\0')
                                   << "byte 0x145e: a NUL byte";
    QTest::newRow("CNF cut") << cnf.left(0x28600 + 0x200 + 100) << "byte 0x28800";
    QTest::newRow("CNF without sections") << cnf.left(0x70 + 4) + QByteArray(0x40, '\0') << "no acquisition";
    {
        QByteArray c = cnf;
        posa<quint32>(c, 0x70 + 10, 0x7fffffffu);
        QTest::newRow("CNF section past the end") << c << "byte 0x7a";
    }
    QTest::newRow("SPC cut") << spc.left(spc.size() - 1024) << "byte 0xa80";
    {
        QByteArray s = spc;
        posa<quint16>(s, 64, 0xffff);
        QTest::newRow("SPC too many channels") << s << "byte 0xa80";
    }
    QTest::newRow("IEC cut") << iec.left(iec.size() / 2) << "channels";
    QTest::newRow("IEC bad line 2") << QByteArray("A004 x\nA004 a b c\n") << "line 2";
    QTest::newRow("IEC wrong code") << QByteArray("A004 x\nA005 1 2 3\n") << "line 2";
    QTest::newRow("N42 cut") << n42.left(n42.size() / 2) << "XML error";
    QTest::newRow("N42 not N42") << QByteArray("<?xml version=\"1.0\"?><html/>") << "<html>";
    QTest::newRow("N42 no spectrum") << QByteArray("<RadInstrumentData/>") << "no <Spectrum>";
    QTest::newRow("N42 CountedZeroes huge")
        << QByteArray("<RadInstrumentData><RadMeasurement><Spectrum><ChannelData compressionCode=\"CountedZeroes\">"
                      "1 0 1e15 2</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>")
        << "CountedZeroes";
    {
        // 64 spectra of a million zeros each, from some 3 KB of XML.
        QByteArray x("<RadInstrumentData><RadMeasurement>");
        for (int i = 0; i < 64; ++i)
            x += "<Spectrum><ChannelData compressionCode=\"CountedZeroes\">0 1048575 1</ChannelData></Spectrum>";
        QTest::newRow("N42 CountedZeroes, many spectra") << x + "</RadMeasurement></RadInstrumentData>"
                                                         << "in all";
    }
    QTest::newRow("N42 CountedZeroes ends in 0")
        << QByteArray("<RadInstrumentData><RadMeasurement><Spectrum><ChannelData compressionCode=\"CountedZeroes\">"
                      "1 2 0</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>")
        << "at byte";
    QTest::newRow("N42 entity expansion")
        << QByteArray(
               "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
               "<RadInstrumentData><RadMeasurement><Spectrum><ChannelData>&b;</ChannelData></Spectrum></"
               "RadMeasurement></RadInstrumentData>")
        << "not a number: \"&b;\"";
    QTest::newRow("N42 bad duration")
        << QByteArray("<RadInstrumentData><RadMeasurement><Spectrum><LiveTimeDuration>soon</LiveTimeDuration>"
                      "<ChannelData>1 2</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>")
        << "LiveTimeDuration";
    QTest::newRow("N42 missing calibration")
        << QByteArray("<RadInstrumentData><RadMeasurement><Spectrum energyCalibrationReference=\"x\">"
                      "<ChannelData>1 2</ChannelData></Spectrum></RadMeasurement></RadInstrumentData>")
        << "is not in the file";
    {
        QByteArray c(32, '\0');
        posa<qint16>(c, 0, -1);
        posa<quint16>(c, 30, 1000);
        QTest::newRow("CHN counts past the end") << c + QByteArray(3000, '\0') << "byte 0x20";
        QByteArray t = c + QByteArray(4000, '\0');
        posa<qint16>(t, 4032, -102);
        QTest::newRow("CHN trailer cut") << t << "trailer";
    }
    QTest::newRow("CSV three columns") << QByteArray("0,1,2\n") << "3 columns";
    QTest::newRow("CSV channel back") << QByteArray("0,1\n5,2\n3,4\n") << "line 3";
    QTest::newRow("CSV channel negative") << QByteArray("0,1\n-5,2\n") << "line 2";
    QTest::newRow("CSV ragged") << QByteArray("0,1\n1\n") << "line 2";
}

void TstFormats::dolentes()
{
    QFETCH(QByteArray, dades);
    QFETCH(QString, missatge);
    const formats::Lectura l = formats::llegeixDades(std::string_view(dades.constData(), std::size_t(dades.size())));
    QVERIFY(!l.correcta());
    QVERIFY2(QString::fromStdString(l.error).contains(missatge), l.error.c_str());
    // The same through a file.
    QTemporaryDir dir;
    const QString cami = dir.filePath(QStringLiteral("dolent"));
    escriu(cami, dades);
    const formats::Lectura f = llegeix(cami);
    QVERIFY(!f.correcta());
    QCOMPARE(f.error, l.error);
}

void TstFormats::noRegulars_data()
{
    QTest::addColumn<QString>("tipus");
    QTest::addColumn<QString>("missatge");
    QTest::newRow("FIFO") << "fifo"
                          << "FIFO";
    QTest::newRow("folder") << "carpeta"
                            << "folder";
    QTest::newRow("device") << "/dev/zero"
                            << "device";
    QTest::newRow("missing") << "cap"
                             << "cannot open";
}

// Opened without blocking and checked on the open descriptor: a FIFO with no writer does not hang.
void TstFormats::noRegulars()
{
    QFETCH(QString, tipus);
    QFETCH(QString, missatge);
    QTemporaryDir dir;
    QString cami = tipus.startsWith(QLatin1Char('/')) ? tipus : dir.filePath(tipus);
    if (tipus == QLatin1String("fifo"))
        QCOMPARE(::mkfifo(QFile::encodeName(cami).constData(), 0600), 0);
    else if (tipus == QLatin1String("carpeta"))
        QVERIFY(QDir(dir.path()).mkdir(tipus));
    const formats::Lectura l = llegeix(cami);
    QVERIFY(!l.correcta());
    QVERIFY2(QString::fromStdString(l.error).contains(missatge), l.error.c_str());
}

// A field of gigabytes: a sparse file whose text line never ends; the reader stops at its line limit
// without reading on, and a hole of NULs is refused as text.
void TstFormats::campEnorme()
{
    QTemporaryDir dir;
    const QString cami = dir.filePath(QStringLiteral("enorme.csv"));
    {
        QFile f(cami);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("0,1\n1,"));
        f.write(QByteArray(1 << 20, '7'));
        QVERIFY(f.resize(qint64(4) << 30)); // 4 GiB, mostly a hole
    }
    const formats::Lectura l = llegeix(cami);
    QVERIFY(!l.correcta());
    QVERIFY2(QString::fromStdString(l.error).contains(QLatin1String("line 2: longer than")), l.error.c_str());
}

void TstFormats::canviaMentreEsLlegeix_data()
{
    QTest::addColumn<QString>("canvi");
    QTest::addColumn<int>("mida"); // lines of the CSV; past 16 MiB the file is read a window at a time
    for (int mida : {1000, 520000}) {
        QTest::addRow("grows, %d lines", mida) << "creix" << mida;
        QTest::addRow("shrinks, %d lines", mida) << "minva" << mida;
        QTest::addRow("replaced, %d lines", mida) << "substitueix" << mida;
    }
}

// The file changed under the reader (at its first report of progress): what it held when opened is
// read, or a file cut short says so; never more than that length, never a hang.
void TstFormats::canviaMentreEsLlegeix()
{
    QFETCH(QString, canvi);
    QFETCH(int, mida);
    QTemporaryDir dir;
    const QString cami = dir.filePath(QStringLiteral("canvia.csv"));
    const QByteArray linia = QByteArray("1234567890123456789012345678901\n");
    escriu(cami, linia.repeated(mida));
    bool fet = false;
    const formats::Progres progres = [&](int) {
        if (fet)
            return;
        fet = true;
        if (canvi == QLatin1String("creix")) {
            QFile f(cami);
            if (f.open(QIODevice::Append))
                f.write(linia.repeated(1000));
        } else if (canvi == QLatin1String("minva")) {
            QFile::resize(cami, linia.size() * (mida / 2));
        } else {
            const QString altre = dir.filePath(QStringLiteral("altre.csv"));
            escriu(altre, QByteArray("5\n"));
            ::rename(QFile::encodeName(altre).constData(), QFile::encodeName(cami).constData());
        }
    };
    const formats::Lectura l = formats::llegeix(QFile::encodeName(cami).toStdString(), progres);
    QVERIFY(fet);
    const bool finestra = qint64(linia.size()) * mida > (qint64(16) << 20);
    if (canvi == QLatin1String("minva") && finestra) {
        QVERIFY(!l.correcta());
        QVERIFY2(QString::fromStdString(l.error).contains(QLatin1String("shrunk while read")), l.error.c_str());
        return;
    }
    // Read in one go before the change, or the change not seen: the file as it was when opened.
    QVERIFY2(l.correcta(), l.error.c_str());
    QCOMPARE(int(l.fitxer->registres.front().comptes.size()), mida);
}

void TstFormats::agrupament_data()
{
    QTest::addColumn<int>("canals");
    for (int n : {1, 1024, 2050, 2051, 4094, 4100, 4101, 8192, 16384, 65536, 1 << 20})
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

// The smallest power of two that fits: the factor fits and half of it would not.
void TstFormats::agrupament()
{
    QFETCH(int, canals);
    const int k = formats::factorAgrupament(std::size_t(canals), 2050);
    QVERIFY(k >= 1 && (k & (k - 1)) == 0);
    QVERIFY((canals + k - 1) / k <= 2050);
    if (k > 1)
        QVERIFY((canals + k / 2 - 1) / (k / 2) > 2050);
}

void TstFormats::agrupaConservaTotals()
{
    std::mt19937 gen(2050);
    for (int cas = 0; cas < 100; ++cas) {
        std::vector<double> c(gen() % 20000 + 1);
        for (double& v : c)
            v = double(gen() % 1000);
        const int k = 1 << (gen() % 6);
        const std::vector<double> g = formats::agrupa(c, k);
        QCOMPARE(g.size(), (c.size() + std::size_t(k) - 1) / std::size_t(k));
        QCOMPARE(std::accumulate(g.begin(), g.end(), 0.0), std::accumulate(c.begin(), c.end(), 0.0));
        const std::size_t j = gen() % g.size();
        double s = 0;
        for (std::size_t i = j * std::size_t(k); i < std::min(c.size(), (j + 1) * std::size_t(k)); ++i)
            s += c[i];
        QCOMPARE(g[j], s);
    }
}

void TstFormats::calibratLinial_data()
{
    QTest::addColumn<QList<double>>("coef");
    QTest::addColumn<int>("k");
    QTest::newRow("line k 1") << QList<double>{16.228, 0.365531} << 1;
    QTest::newRow("line k 4") << QList<double>{16.228, 0.365531} << 4;
    QTest::newRow("curve k 4") << QList<double>{16.22802, 0.3655311, -4.823573e-8} << 4;
    QTest::newRow("curve k 8") << QList<double>{0.1401463, 0.187422, -2.07732e-09} << 8;
}

// A line converts exactly; a curve's line is the least-squares one, its largest deviation the
// largest difference at any point.
void TstFormats::calibratLinial()
{
    QFETCH(QList<double>, coef);
    QFETCH(int, k);
    formats::Registre r;
    r.calibratEnergia.assign(coef.begin(), coef.end());
    const std::size_t punts = 2048;
    const auto c = formats::calibratLinial(r, k, punts);
    QVERIFY(c);
    double maxim = 0;
    double sumaResidus = 0;
    for (std::size_t p = 0; p < punts; ++p) {
        const double e = *r.energia(double(p) * k + (k - 1) / 2.0);
        const double res = e - (c->M * double(p) + c->N);
        maxim = std::max(maxim, std::abs(res));
        sumaResidus += res;
    }
    if (coef.size() == 2) {
        QVERIFY(!c->corbat);
        QCOMPARE(c->M, k * coef[1]);
        QCOMPARE(c->N, coef[0] + coef[1] * (k - 1) / 2.0);
        QVERIFY(maxim < 1e-9);
    } else {
        QVERIFY(c->corbat);
        QVERIFY(std::abs(c->desviacioMaxima - maxim) < 1e-9);
        QVERIFY(std::abs(sumaResidus) < 1e-6 * double(punts)); // least squares: residuals sum to zero
    }
}

void TstFormats::suma()
{
    const formats::Lectura l = llegeix(original(QStringLiteral("ba133_source_640s_20100317.n42")));
    QVERIFY(l.correcta());
    const formats::Registre s = formats::suma(l.fitxer->registres);
    double total = 0, viu = 0;
    for (const formats::Registre& r : l.fitxer->registres) {
        total += r.total();
        viu += *r.tempsViu;
    }
    QCOMPARE(s.total(), total);
    QCOMPARE(*s.tempsViu, viu);
    QCOMPARE(s.comptes.size(), l.fitxer->registres.front().comptes.size());
}

QTEST_APPLESS_MAIN(TstFormats)
void TstFormats::comptesSenseValor_data()
{
    QTest::addColumn<int>("canals");
    for (int n : {1, 7, 8, 9, 4099})
        QTest::newRow(qPrintable(QString::number(n))) << n;
}

void TstFormats::comptesSenseValor()
{
    // The counts' allocator leaves only what is made without a value unset: a value given is kept,
    // also over memory that held other counts.
    QFETCH(int, canals);
    const std::size_t n = std::size_t(canals);
    formats::Comptes c(n, 7.0);
    for (std::size_t i = 0; i < n; ++i)
        QCOMPARE(c[i], 7.0);
    const std::size_t meitat = n / 2;
    c.resize(meitat);
    c.resize(n, 0.0);
    for (std::size_t i = meitat; i < n; ++i)
        QCOMPARE(c[i], 0.0);
    c.push_back(3.5);
    c.insert(c.begin(), -1.25);
    QCOMPARE(c.size(), n + 2);
    QCOMPARE(c.front(), -1.25);
    QCOMPARE(c.back(), 3.5);
    const formats::Comptes copia = c;
    const std::vector<double> pla(c.begin(), c.end());
    QCOMPARE(copia.size(), c.size());
    QVERIFY(std::memcmp(copia.data(), c.data(), c.size() * sizeof(double)) == 0);
    QVERIFY(std::memcmp(pla.data(), c.data(), c.size() * sizeof(double)) == 0);
    // Grouping takes them as any other counts.
    QCOMPARE(formats::agrupa(c, 1), pla);
#ifdef ZENTAVO_MARCA_NO_ESCRITS
    // The checked builds: what is made without a value is a NaN, never a count.
    formats::Comptes sense;
    sense.resize(n);
    for (double v : sense)
        QVERIFY(std::isnan(v));
#endif
}

#include "tst_formats.moc"
