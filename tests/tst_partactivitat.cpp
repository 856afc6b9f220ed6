// The " Identificar" window's "Activitat" part, driven as a user drives it: the real Eu-152 spectrum
// loaded through the main window, an efficiency made from its own lines, the table of activities and
// limits, the copies, and refused input.
#include "Aplicacio.h"
#include "Control.h"
#include "Form1.h"
#include "Form2.h"
#include "FormIdentificar.h"
#include "Magatzem.h"
#include "MissatgesFals.h"
#include "PartActivitat.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>

namespace {

// A real spectrum of tests/data (channel,counts CSV) written into the program's text format.
QString comAText(const QTemporaryDir& dir, const QString& csv)
{
    QFile f(QString(ZENTAVO_REAL_SPECTRA_DIR "/") + csv);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    f.readLine();
    QByteArray cal = "Espectre real\r\n" + csv.toLatin1() + "\r\n\r\n\r\n\r\n";
    while (!f.atEnd()) {
        const QList<QByteArray> camps = f.readLine().trimmed().split(',');
        if (camps.size() >= 2)
            cal += camps[0] + ", " + camps[1] + ", 0\r\n";
    }
    const QString cami = dir.filePath(QFileInfo(csv).completeBaseName() + QStringLiteral(".cal"));
    QFile o(cami);
    if (!o.open(QIODevice::WriteOnly) || o.write(cal) != cal.size())
        return {};
    return cami;
}

// hpge_eu152's own calibration, E = 16.228 + 0.365531 x - 4.82e-8 x^2 on the file's channels, x = 4 j
// + 1.5 for point j: the straight line through points 72 and 951 (121.8 and 1408 keV).
double energiaEu152(double j)
{
    const double x = 4 * j + 1.5;
    return 16.228 + 0.365531 * x - 4.82e-8 * x * x;
}

struct Programa {
    MissatgesFals missatges;
    Aplicacio app{missatges};
    Form1& f1 = app.finestraPrincipal();
    Form2* f2 = nullptr;
    Magatzem& m = app.magatzem();
    QTemporaryDir dir;
    Programa()
    {
        f1.showMaximized();
        f1.Form_Load();
    }
    bool carrega(const QString& csv)
    {
        const QString cami = comAText(dir, csv);
        if (cami.isEmpty())
            return false;
        control<QuadreText>(f1, "FitxObrir")->setText(cami);
        elementDe<Opcio3D>(f1, "OptionEx", 0)->setChecked(true);
        QTest::mouseClick(elementDe<BotoPush>(f1, "Command1Abrir", 0), Qt::LeftButton);
        f1.Command3DZoom_Click();
        f2 = &app.form2();
        return missatges.mostrats.empty() && m.nombreEspectres >= 1;
    }
    void calibra(const QString& M, const QString& N, const QString& unitats)
    {
        f1.Command3_Click();
        control<QuadreText>(f1, "eme")->setText(M);
        control<QuadreText>(f1, "Ene")->setText(N);
        control<QuadreText>(f1, "Unitats")->setText(unitats);
        QTest::mouseClick(control<BotoPush>(f1, "Command1"), Qt::LeftButton);
    }
    PartActivitat* activitat()
    {
        QTest::mouseClick(control<BotoPush>(*f2, "Command1"), Qt::LeftButton);
        FormIdentificar* fi = f2->findChild<FormIdentificar*>(QStringLiteral("FormIdentificar"));
        if (!fi)
            return nullptr;
        PartActivitat* p = fi->findChild<PartActivitat*>(QStringLiteral("PartActivitat"));
        fi->parts().setCurrentWidget(p);
        return p;
    }
    // hpge_eu152 loaded and calibrated, the Activitat part shown with its measurement typed.
    PartActivitat* eu152()
    {
        if (!carrega(QStringLiteral("hpge_eu152.csv")))
            return nullptr;
        const double M = (energiaEu152(951) - energiaEu152(72)) / (951 - 72);
        const double N = energiaEu152(72) - M * 72;
        calibra(QString::number(M, 'g', 10), QString::number(N, 'g', 10), QStringLiteral("keV"));
        PartActivitat* p = activitat();
        if (!p)
            return nullptr;
        camp(p, "TempsViu")->setText(QStringLiteral("65"));
        camp(p, "TempsReal")->setText(QStringLiteral("70"));
        camp(p, "Inici")->setText(QStringLiteral("2020-09-16 12:00:48"));
        return p;
    }
    static QuadreText* camp(PartActivitat* p, const char* nom) { return p->findChild<QuadreText*>(QLatin1String(nom)); }
    static void clica(PartActivitat* p, const char* nom)
    {
        QTest::mouseClick(p->findChild<QAbstractButton*>(QLatin1String(nom)), Qt::LeftButton);
    }
    static const FilaActivitat* fila(PartActivitat* p, const std::string& n)
    {
        for (const FilaActivitat& f : p->files())
            if (f.nuclid == n)
                return &f;
        return nullptr;
    }
};

} // namespace

class TstPartActivitat : public QObject {
    Q_OBJECT
private slots:
    void init() { QGuiApplication::clipboard()->clear(); }
    void tercerPart();
    void deLaFontALaMostra();
    void puntsDeFitxer_data();
    void puntsDeFitxer();
    void entradaDolenta_data();
    void entradaDolenta();
    void tempsDelFitxer();
    void duesFonts();
};

// "Afegir-los" adds a second source's points to the first's, each source its own group: twice the
// points, and the fit says it took two sources.
void TstPartActivitat::duesFonts()
{
    Programa p;
    PartActivitat* a = p.eu152();
    QVERIFY(a);
    Programa::camp(a, "ActivitatFont")->setText(QStringLiteral("5000"));
    Programa::camp(a, "SigmaFont")->setText(QStringLiteral("100"));
    Programa::clica(a, "PuntsFont");
    QPlainTextEdit* text = a->findChild<QPlainTextEdit*>(QStringLiteral("PuntsEficiencia"));
    const int una = text->toPlainText().count(QLatin1Char('\n'));
    a->findChild<QAbstractButton*>(QStringLiteral("AfegirPunts"))->setChecked(true);
    Programa::camp(a, "ActivitatFont")->setText(QStringLiteral("5100"));
    Programa::clica(a, "PuntsFont");
    QCOMPARE(text->toPlainText().count(QLatin1Char('\n')), 2 * una - 1);
    Programa::clica(a, "AjustarCorba");
    QVERIFY2(a->corba().valida(), qPrintable(a->estat()));
    QVERIFY2(a->estat().contains(QStringLiteral("2 fonts")), qPrintable(a->estat()));
    // Edited by hand, the points are plain points again.
    text->setPlainText(text->toPlainText() + QStringLiteral("\n"));
    Programa::clica(a, "AjustarCorba");
    QVERIFY(a->corba().valida());
    QVERIFY(!a->estat().contains(QStringLiteral("fonts")));
}

// The third tab, "Activitat", after "Regió" and "Espectre".
void TstPartActivitat::tercerPart()
{
    Programa p;
    QVERIFY(p.carrega(QStringLiteral("hpge_eu152.csv")));
    PartActivitat* a = p.activitat();
    QVERIFY(a);
    FormIdentificar* fi = p.f2->findChild<FormIdentificar*>(QStringLiteral("FormIdentificar"));
    QCOMPARE(fi->parts().count(), 3);
    QCOMPARE(fi->parts().tabText(2), QStringLiteral("Activitat"));
    QCOMPARE(fi->parts().widget(2), static_cast<QWidget*>(a));
    const QComboBox* e = a->findChild<QComboBox*>(QStringLiteral("EspectreActivitat"));
    QCOMPARE(e->count(), 1);
    QCOMPARE(a->espectreTriat(), 0);
}

// The Eu-152 source's own lines make the efficiency (activity given); the same spectrum analysed as a
// sample gives that activity back, Cs-137 and Co-60 are not detected and get a limit, an unknown name
// is said to be unknown; "Copiar" copies the table tab separated with its units.
void TstPartActivitat::deLaFontALaMostra()
{
    Programa p;
    PartActivitat* a = p.eu152();
    QVERIFY(a);
    Programa::camp(a, "ActivitatFont")->setText(QStringLiteral("5000"));
    Programa::camp(a, "SigmaFont")->setText(QStringLiteral("50"));
    Programa::camp(a, "DataFont")->setText(QStringLiteral("2020-09-16 12:00:48"));
    Programa::clica(a, "PuntsFont");
    QVERIFY2(a->estat().contains(QStringLiteral("punts de Eu-152")), qPrintable(a->estat()));
    const QString punts = a->findChild<QPlainTextEdit*>(QStringLiteral("PuntsEficiencia"))->toPlainText();
    QVERIFY(punts.count(QLatin1Char('\n')) >= 8);
    Programa::clica(a, "AjustarCorba");
    QVERIFY2(a->corba().valida(), qPrintable(a->estat()));
    QCOMPARE(a->corba().grau(), 3);
    QVERIFY(a->corba().chi2() / a->corba().graus() < 3);

    Programa::camp(a, "Massa")->setText(QStringLiteral("0.5"));
    Programa::camp(a, "NuclidsDemanats")->setText(QStringLiteral("Eu-152, Cs-137 Co-60 Xx-999"));
    Programa::clica(a, "CalcularActivitat");
    QCOMPARE(a->files().size(), std::size_t(4));
    const FilaActivitat* eu = Programa::fila(a, "Eu-152");
    QVERIFY(eu && eu->detectat && eu->teActivitat);
    QVERIFY2(std::fabs(eu->activitat.activitat - 5000) < 2 * eu->activitat.sigma,
             qPrintable(QString::number(eu->activitat.activitat)));
    for (const char* n : {"Cs-137", "Co-60"}) {
        const FilaActivitat* f = Programa::fila(a, n);
        QVERIFY(f);
        QVERIFY2(!f->detectat, n);
        QVERIFY2(f->teLimit && f->limit.mdaCurrie > 0, f->missatge.c_str());
    }
    QVERIFY(!Programa::fila(a, "Xx-999")->missatge.empty());
    QVERIFY(Programa::fila(a, "Xx-999")->pics.empty());

    Programa::clica(a, "CopiarActivitat");
    const QString t = QGuiApplication::clipboard()->text();
    const QStringList linies = t.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(linies.size(), 5);
    const QStringList cap = linies[0].split(QLatin1Char('\t'));
    QVERIFY(cap.contains(QStringLiteral("A (Bq)")));
    QVERIFY(cap.contains(QStringLiteral("A (Bq/kg)")));
    QVERIFY(cap.contains(QStringLiteral("MDA (Bq)")));
    const QStringList eu152 = linies[1].split(QLatin1Char('\t'));
    QCOMPARE(eu152.size(), cap.size());
    QCOMPARE(eu152[0], QStringLiteral("Eu-152"));
    QCOMPARE(eu152[cap.indexOf(QStringLiteral("Estat"))], QStringLiteral("detectat"));
    // Per kg: twice the activity for half a kilogram.
    const double bq = eu152[cap.indexOf(QStringLiteral("A (Bq)"))].toDouble();
    const double bqkg = eu152[cap.indexOf(QStringLiteral("A (Bq/kg)"))].toDouble();
    QVERIFY(std::fabs(bqkg / bq - 2) < 0.01);
    QCOMPARE(linies[2].split(QLatin1Char('\t'))[cap.indexOf(QStringLiteral("Estat"))], QStringLiteral("no detectat"));
    // The unknown name: neither detected nor not, its note says why.
    const QStringList desconegut = linies[4].split(QLatin1Char('\t'));
    QCOMPARE(desconegut[cap.indexOf(QStringLiteral("Estat"))], QStringLiteral("-"));
    QVERIFY(desconegut[cap.indexOf(QStringLiteral("Nota"))].contains(QStringLiteral("biblioteca")));

    Programa::clica(a, "CopiarCorba");
    QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("χ²/ndf")));
}

void TstPartActivitat::puntsDeFitxer_data()
{
    QTest::addColumn<QByteArray>("contingut");
    QTest::addColumn<int>("punts");
    QTest::newRow("cinc punts")
        << QByteArray(
               "E eps s\n122 0.05 0.001\n244 0.04 0.0008\n344 0.03 0.0006\n779 0.012 0.0002\n1408 0.008 0.0002\n")
        << 5;
    QTest::newRow("una línia dolenta") << QByteArray("122 0.05 0.001\nabc\n") << -1;
    QTest::newRow("buit") << QByteArray() << -1;
}

// A points file the user picks is read (never written); a file that does not read leaves the points
// as they were and says why.
void TstPartActivitat::puntsDeFitxer()
{
    QFETCH(QByteArray, contingut);
    QFETCH(int, punts);
    Programa p;
    QVERIFY(p.carrega(QStringLiteral("hpge_eu152.csv")));
    PartActivitat* a = p.activitat();
    const QString cami = p.dir.filePath(QStringLiteral("punts.txt"));
    QFile f(cami);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(contingut);
    f.close();
    const QDateTime abans = QFileInfo(cami).lastModified();
    QPlainTextEdit* text = a->findChild<QPlainTextEdit*>(QStringLiteral("PuntsEficiencia"));
    text->setPlainText(QStringLiteral("1 1 1"));
    const bool ok = a->llegeixFitxerPunts(cami);
    QCOMPARE(ok, punts > 0);
    QCOMPARE(QFileInfo(cami).lastModified(), abans);
    if (ok) {
        Programa::clica(a, "AjustarCorba");
        QVERIFY(a->corba().valida());
        QCOMPARE(int(a->corba().punts().size()), punts);
    } else {
        QCOMPARE(text->toPlainText(), QStringLiteral("1 1 1"));
        QVERIFY(!a->estat().isEmpty());
    }
    QVERIFY(!a->llegeixFitxerPunts(p.dir.filePath(QStringLiteral("no_hi_es.txt"))));
}

// Bad input gives a message in the part and no table; nothing crashes.
void TstPartActivitat::entradaDolenta_data()
{
    QTest::addColumn<QString>("camp");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("missatge");
    QTest::newRow("temps viu zero") << "TempsViu"
                                    << "0"
                                    << "temps viu";
    QTest::newRow("temps viu negatiu") << "TempsViu"
                                       << "-65"
                                       << "temps viu";
    QTest::newRow("temps viu més que el real") << "TempsViu"
                                               << "100"
                                               << "temps viu";
    QTest::newRow("data que no és una data") << "Referencia"
                                             << "ahir"
                                             << "data de referència";
    QTest::newRow("massa i volum") << "Volum"
                                   << "2"
                                   << "massa";
    QTest::newRow("un sol punt") << "PuntsEficiencia"
                                 << "122 0.05 0.001"
                                 << "energies diferents";
    QTest::newRow("punts a una energia") << "PuntsEficiencia"
                                         << "122 0.05 0.001\n122 0.04 0.001"
                                         << "energies diferents";
    QTest::newRow("eficiència zero") << "PuntsEficiencia"
                                     << "122 0.05 0.001\n344 0 0.001"
                                     << "ε ≤ 0";
}

void TstPartActivitat::entradaDolenta()
{
    QFETCH(QString, camp);
    QFETCH(QString, valor);
    QFETCH(QString, missatge);
    Programa p;
    PartActivitat* a = p.eu152();
    QVERIFY(a);
    QPlainTextEdit* punts = a->findChild<QPlainTextEdit*>(QStringLiteral("PuntsEficiencia"));
    punts->setPlainText(QStringLiteral("122 0.05 0.001\n344 0.03 0.0006\n779 0.012 0.0002\n1408 0.008 0.0002\n"));
    Programa::camp(a, "Massa")->setText(QStringLiteral("1"));
    if (camp == QStringLiteral("PuntsEficiencia"))
        punts->setPlainText(valor);
    else
        Programa::camp(a, camp.toLatin1().constData())->setText(valor);
    Programa::clica(a, "AjustarCorba");
    if (camp == QStringLiteral("PuntsEficiencia")) {
        QVERIFY(!a->corba().valida());
        QVERIFY2(a->estat().contains(missatge), qPrintable(a->estat()));
        return;
    }
    QVERIFY(a->corba().valida());
    Programa::clica(a, "CalcularActivitat");
    QVERIFY(a->files().empty());
    QVERIFY2(a->estat().contains(missatge, Qt::CaseInsensitive), qPrintable(a->estat()));
    QVERIFY(p.missatges.mostrats.empty());
}

// The live and real time and the start a file gave fill the fields when the spectrum is chosen.
void TstPartActivitat::tempsDelFitxer()
{
    Programa p;
    QVERIFY(p.carrega(QStringLiteral("hpge_eu152.csv")));
    p.m.metadades[0].tempsViu = 65;
    p.m.metadades[0].tempsReal = 70.5;
    p.m.metadades[0].dataInici = "2020-09-16T12:00:48";
    PartActivitat* a = p.activitat();
    QCOMPARE(Programa::camp(a, "TempsViu")->text(), QStringLiteral("65"));
    QCOMPARE(Programa::camp(a, "TempsReal")->text(), QStringLiteral("70.5"));
    QCOMPARE(Programa::camp(a, "Inici")->text(), QStringLiteral("2020-09-16 12:00:48"));
}

QTEST_MAIN(TstPartActivitat)
#include "tst_partactivitat.moc"
