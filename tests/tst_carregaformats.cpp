#include "Aplicacio.h"
#include "Controls.h"
#include "Form1.h"
#include "Formats.h"
#include "LiniaOrdres.h"
#include "Magatzem.h"
#include "MissatgesFals.h"

#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <cmath>
#include <memory>

// Files of the instruments' formats dropped on the main window (synthesised drops, as the window
// system delivers them) or named as plain arguments: loaded into the next slot, grouped to fit, the
// status saying so, the file's calibration offered while none is applied.

namespace {

QString original(const QString& nom) { return QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/originals/") + nom; }

bool deixa(QWidget* on, const QString& cami)
{
    QMimeData dades;
    dades.setUrls({QUrl::fromLocalFile(cami)});
    const QPoint p = on->rect().center();
    QDragEnterEvent entra(p, Qt::CopyAction, &dades, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &entra);
    if (!entra.isAccepted())
        return false;
    QDropEvent deixada(QPointF(p), Qt::CopyAction, &dades, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &deixada);
    return deixada.isAccepted();
}

template <class T> T* control(QWidget& finestra, const QString& nom)
{
    T* c = finestra.findChild<T*>(nom);
    if (!c)
        qFatal("no control %s", qPrintable(nom));
    return c;
}

} // namespace

class TstCarregaFormats : public QObject {
    Q_OBJECT

private slots:
    void deixaFitxer_data();
    void deixaFitxer();
    void diversosRegistres_data();
    void diversosRegistres();
    void calibratNoSobreescriu();
    void arguments();
    void deixaAltreFormat();
    void fitxerDolent();
};

void TstCarregaFormats::deixaFitxer_data()
{
    QTest::addColumn<QString>("fitxer");
    QTest::addColumn<int>("k");
    const char* fitxers[] = {"E-calibration-Eu152.Spe",
                             "background-long.Spe",
                             "Mendocino_07-10-13_Acq-10-10-13.Spe",
                             "SGM102432.spe",
                             "digibase_5min_30_1.spe",
                             "nai_detector.spe",
                             "01122014152731-GT01122014182338-GA37.4963000N-GO122.4633000W.cnf",
                             "Alcatraz14.Spc",
                             "hpge_dummy_test_01.iec",
                             "hpge_dummy_test_02a.iec",
                             "Mn56_DetX_Shielded.n42"};
    for (const char* f : fitxers) {
        const formats::Lectura l = formats::llegeix(QFile::encodeName(original(QLatin1String(f))).toStdString());
        QTest::newRow(f) << QString::fromLatin1(f)
                         << formats::factorAgrupament(l.fitxer->registres.front().comptes.size(), 2050);
    }
}

// Each real file dropped: the counts in the next slot are the file's, grouped by the smallest power
// of two that fits; the live time is in the slot's metadata; the calibration is offered (answered
// yes here) and applied as M = k a1, N = a0 + a1 (k - 1) / 2 for a line.
void TstCarregaFormats::deixaFitxer()
{
    QFETCH(QString, fitxer);
    QFETCH(int, k);
    MissatgesFals missatges;
    missatges.resposta = true;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.showMaximized();
    QVERIFY(deixa(&f1, original(fitxer)));
    QTRY_COMPARE(app.magatzem().nombreEspectres, int16_t(1));
    QVERIFY2(missatges.mostrats.empty(), missatges.mostrats.empty() ? "" : missatges.mostrats.front().c_str());
    const formats::Lectura l = formats::llegeix(QFile::encodeName(original(fitxer)).toStdString());
    const formats::Registre& r = l.fitxer->registres.front();
    const std::vector<double> g = formats::agrupa(r.comptes, k);
    const Magatzem& m = app.magatzem();
    for (std::size_t i = 0; i < g.size(); ++i)
        QCOMPARE(m.comptes(int(i), 0), int32_t(std::nearbyint(g[i])));
    QCOMPARE(int(m.canalsVisibles), int(g.size()));
    QCOMPARE(int(m.puntsCarregats[0]), int(g.size()));
    QCOMPARE(m.metadades[0].agrupament, k);
    QCOMPARE(*m.metadades[0].tempsViu, *r.tempsViu);
    QCOMPARE(control<Etiqueta>(f1, QStringLiteral("fitxergen(0)"))->caption(), original(fitxer));
    const QString estat = control<Panell3D>(f1, QStringLiteral("Memory"))->caption();
    QVERIFY2(estat.contains(QString::number(r.comptes.size())), qPrintable(estat));
    QCOMPARE(estat.contains(QStringLiteral("agrupats per %1: %2 punts").arg(k).arg(g.size())), k > 1);
    // The whole caption fits the panel.
    auto* panell = control<Panell3D>(f1, QStringLiteral("Memory"));
    QVERIFY2(QFontMetrics(panell->font()).horizontalAdvance(estat) < panell->width(), qPrintable(estat));
    if (r.calibratEnergia.empty()) {
        QVERIFY(missatges.preguntes.empty());
        QCOMPARE(m.calibratM, 0.0);
    } else {
        QCOMPARE(int(missatges.preguntes.size()), 1);
        const auto c = formats::calibratLinial(r, k, g.size());
        QVERIFY(std::abs(m.calibratM - c->M) < 1e-8 * std::abs(c->M));
        if (r.calibratEnergia.size() == 2 && r.desviacions.empty()) {
            QVERIFY(std::abs(m.calibratM - k * r.calibratEnergia[1]) < 1e-8);
            QVERIFY(std::abs(m.calibratN - (r.calibratEnergia[0] + r.calibratEnergia[1] * (k - 1) / 2.0)) < 1e-8);
        }
    }
}

void TstCarregaFormats::diversosRegistres_data()
{
    QTest::addColumn<int>("tria");
    QTest::newRow("the third") << 2;
    QTest::newRow("all summed") << 8;
    QTest::newRow("cancelled") << -1;
}

void TstCarregaFormats::diversosRegistres()
{
    QFETCH(int, tria);
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    QStringList oferts;
    f1.triaRegistre = [&](const QStringList& noms) {
        oferts = noms;
        return tria;
    };
    f1.showMaximized();
    const QString cami = original(QStringLiteral("ba133_source_640s_20100317.n42"));
    QVERIFY(deixa(&f1, cami));
    QTRY_COMPARE(oferts.size(), 9);
    QCOMPARE(oferts.back(), QStringLiteral("tots sumats"));
    if (tria < 0) {
        QCOMPARE(app.magatzem().nombreEspectres, int16_t(0));
        return;
    }
    QTRY_COMPARE(app.magatzem().nombreEspectres, int16_t(1));
    const formats::Lectura l = formats::llegeix(QFile::encodeName(cami).toStdString());
    const formats::Registre r = tria == 8 ? formats::suma(l.fitxer->registres) : l.fitxer->registres[std::size_t(tria)];
    double total = 0;
    for (int i = 0; i < app.magatzem().canalsVisibles; ++i)
        total += app.magatzem().comptes(i, 0);
    QCOMPARE(total, r.total());
    QCOMPARE(*app.magatzem().metadades[0].tempsViu, *r.tempsViu);
}

// A calibration the user applied is never replaced, nor asked about.
void TstCarregaFormats::calibratNoSobreescriu()
{
    MissatgesFals missatges;
    missatges.resposta = true;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.showMaximized();
    f1.aplicaCalibrat(QStringLiteral("0.75"), QStringLiteral("2"), QStringLiteral("keV"));
    QVERIFY(deixa(&f1, original(QStringLiteral("E-calibration-Eu152.Spe"))));
    QTRY_COMPARE(app.magatzem().nombreEspectres, int16_t(1));
    QVERIFY(missatges.preguntes.empty());
    QCOMPARE(app.magatzem().calibratM, 0.75);
    QCOMPARE(app.magatzem().calibratN, 2.0);
}

// Plain arguments load after the window is first shown, in their order.
void TstCarregaFormats::arguments()
{
    const QStringList fitxers{original(QStringLiteral("Alcatraz14.Spc")),
                              original(QStringLiteral("hpge_dummy_test_01.iec"))};
    QByteArrayList args{"zentavo"};
    for (const QString& f : fitxers)
        args << QFile::encodeName(f);
    std::vector<QByteArray> bytes(args.begin(), args.end());
    std::vector<char*> argv;
    for (QByteArray& a : bytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const liniaOrdres::Lectura l = liniaOrdres::llegeix(int(bytes.size()), argv.data());
    QCOMPARE(int(l.ordres.obertures.size()), 2);
    MissatgesFals missatges;
    Aplicacio app(missatges);
    app.inicia(l.ordres.obertures);
    QTRY_COMPARE(app.magatzem().nombreEspectres, int16_t(2));
    for (int s = 0; s < 2; ++s)
        QCOMPARE(control<Etiqueta>(app.finestraPrincipal(), QStringLiteral("fitxergen(%1)").arg(s))->caption(),
                 fitxers[s]);
    QCOMPARE(app.magatzem().metadades[0].agrupament, 4);
    QCOMPARE(app.magatzem().metadades[1].agrupament, 1);
}

// A drop of the program's own format keeps today's behaviour: shown in the file picker, not loaded.
void TstCarregaFormats::deixaAltreFormat()
{
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.showMaximized();
    const QString cami = QStringLiteral(ZENTAVO_SAMPLES_DIR "/mostra1.cal");
    QVERIFY(deixa(&f1, cami));
    QTest::qWait(50);
    QCOMPARE(app.magatzem().nombreEspectres, int16_t(0));
    QCOMPARE(control<QLineEdit>(f1, QStringLiteral("FitxObrir"))->text(), QDir::toNativeSeparators(cami));
}

// A plain argument that cannot be read: one message naming what and where, nothing loaded.
void TstCarregaFormats::fitxerDolent()
{
    QTemporaryDir dir;
    const QString cami = dir.filePath(QStringLiteral("tallat.Spe"));
    {
        QFile f(cami);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("$SPEC_ID:\nx\n$DATA:\n0 9\n1\n2\n");
    }
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.showMaximized();
    f1.obreFormat(cami);
    QCOMPARE(app.magatzem().nombreEspectres, int16_t(0));
    QCOMPARE(int(missatges.mostrats.size()), 1);
    QVERIFY2(QString::fromStdString(missatges.mostrats.front()).contains(QLatin1String("2 of the 10 channels")),
             missatges.mostrats.front().c_str());
}

QTEST_MAIN(TstCarregaFormats)
#include "tst_carregaformats.moc"
