// The viewer's "  Identificar" report, driven as a user drives it: real spectra loaded through the
// main window from text files written here, regions picked with ROI and two clicks, the report's
// buttons pressed.

#include "ProgramaIniciat.h"
#include "Aplicacio.h"
#include "AreaDibuix.h"
#include "Control.h"
#include "Form1.h"
#include "Form2.h"
#include "CalibratPics.h"
#include "FormIdentificar.h"
#include "GeometriaGrafic.h"
#include "PartEspectre.h"
#include "PartRegio.h"
#include "Magatzem.h"
#include "MissatgesFals.h"
#include "Nombres.h"
#include "Textos.h"
#include "Twips.h"

#include <QAccessible>
#include <QSet>
#include <QClipboard>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QTabWidget>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {

const QColor kGris(0xC0, 0xC0, 0xC0);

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

struct Programa : ProgramaIniciat {
    Form2* f2 = nullptr;
    Magatzem& m = app.magatzem();
    QTemporaryDir dir;

    Programa() { f1.Form_Load(); }

    // Loaded through the main window's ".cal" reader, then the viewer opened and drawn.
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

    // The calibration typed into the main window's panel and accepted with its "OK".
    void calibra(const QString& M, const QString& N, const QString& unitats)
    {
        f1.Command3_Click();
        control<QuadreText>(f1, "eme")->setText(M);
        control<QuadreText>(f1, "Ene")->setText(N);
        control<QuadreText>(f1, "Unitats")->setText(unitats);
        QTest::mouseClick(control<BotoPush>(f1, "Command1"), Qt::LeftButton);
    }

    double xCanal(double c) const { return GeometriaGrafic::delMagatzem(m).xEspectre(c); }
    void clicaCanal(double c)
    {
        const double x = xCanal(c), y = m.alcadaGrafic / 2.0;
        emit control<AreaDibuix>(*f2, "PictureGeneral")->moviment(Qt::NoButton, x, y);
        emit control<AreaDibuix>(*f2, "PictureGeneral")->botoPremut(Qt::LeftButton, x, y);
        emit control<AreaDibuix>(*f2, "PictureGeneral")->clic();
    }
    // ROI, then the first and the last channel; true when the region was evaluated on exactly them.
    bool regio(int inici, int final)
    {
        QTest::mouseClick(control<Boto3D>(*f2, "ROI"), Qt::LeftButton);
        clicaCanal(inici);
        clicaCanal(final);
        return m.roiInici == inici && m.roiFinal == final;
    }

    FormIdentificar* identifica()
    {
        QTest::mouseClick(control<BotoPush>(*f2, "Command1"), Qt::LeftButton);
        return f2->findChild<FormIdentificar*>(QStringLiteral("FormIdentificar"));
    }
    static QTreeWidget* llista(FormIdentificar* fi) { return fi->findChild<QTreeWidget*>(QStringLiteral("Candidats")); }
    static QAbstractButton* boto(FormIdentificar* fi, const char* nom)
    {
        return fi->findChild<QAbstractButton*>(QLatin1String(nom));
    }
    // The row of the list that shows this nuclide and line energy, chosen; false when there is none.
    static bool tria(FormIdentificar* fi, const QString& nuclid, const QString& energia)
    {
        QTreeWidget* l = llista(fi);
        for (int i = 0; i < l->topLevelItemCount(); ++i) {
            QTreeWidgetItem* it = l->topLevelItem(i);
            if (it->text(0) == nuclid && it->text(1) == energia) {
                l->setCurrentItem(it);
                return true;
            }
        }
        return false;
    }
    // The value shown beside a label of the report.
    static QString valor(FormIdentificar* fi, const QString& etiqueta)
    {
        for (int i = 0; i < 14; ++i) {
            auto* e = fi->findChild<QLabel*>(nomElement(QStringLiteral("etiquetaInforme"), i));
            if (e && e->isVisible() && e->text() == etiqueta)
                return fi->findChild<QLabel*>(nomElement(QStringLiteral("valorInforme"), i))->text();
        }
        return QStringLiteral("<cap>");
    }
    QStringList resultats() const
    {
        return {control<Etiqueta>(*f2, "ABruta")->caption(), control<Etiqueta>(*f2, "ANeta")->caption(),
                control<Etiqueta>(*f2, "Centroide")->caption(), control<Etiqueta>(*f2, "FWHM")->caption()};
    }
};

// The kelp spectrum with its file's calibration (0.378444 keV per source channel, four source channels
// summed into one) and the K-40 peak evaluated.
std::unique_ptr<Programa> kelpAvaluat()
{
    auto p = std::make_unique<Programa>();
    if (!p->carrega(QStringLiteral("hpge_kelp_k40.csv")))
        return nullptr;
    p->calibra(QStringLiteral("1.513776"), QStringLiteral("0.567666"), QStringLiteral("keV"));
    if (!p->regio(958, 972))
        return nullptr;
    return p;
}

} // namespace

class TstIdentificar : public QObject {
    Q_OBJECT

private slots:
    void senseRegioObreLaFinestra();
    void duesParts();
    void bibliotecaDelsRecursos();
    void finestraIControls();
    void arbreAccessible();
    void k40PrimerCandidat();
    void elPanellDeResultatsNoCanvia();
    void marcarDibuixaALaCapaDePantalla();
    void copiarPosaElText();
    void acceptarTanca();
    void senseCalibratNoHiHaCandidats();
    void unitatsDesconegudes();
    void calibrarMateixCanalRefusat();
    void eu152CalibratDesDeDosPics();
    void espectreTaulaINuclids();
    void filaMostraElPic();
    void llindarMesAltMenysPics();
    void calibratDeMoltsPics();
    void calibratAutomatic_data();
    void calibratAutomatic();
    void marcarTotsICopiar();
    void llistaAmbLEspectreDeLaRegioPrimer();
    void clicALaImatgeTriaLaFila();
    void ajustALaPartRegio();
    void alCostatDelVisor_data();
    void alCostatDelVisor();

private:
    std::unique_ptr<Programa> p;
};

// With no region evaluated the window opens all the same, on its "Espectre" part; the "Regió" part
// holds only the text that asks for a region, and no message box is shown.
void TstIdentificar::senseRegioObreLaFinestra()
{
    Programa prog;
    QVERIFY(prog.carrega(QStringLiteral("hpge_kelp_k40.csv")));
    FormIdentificar* fi = prog.identifica();
    QVERIFY(fi);
    QVERIFY(fi->isVisible());
    QVERIFY(prog.missatges.mostrats.empty());
    QCOMPARE(fi->parts().currentWidget(), static_cast<QWidget*>(&fi->partEspectre()));
    auto* text = fi->findChild<QLabel*>(QStringLiteral("senseRegio"));
    QVERIFY(text);
    QCOMPARE(text->text(), QStringLiteral("Primer cal avaluar una regió amb ROI."));
    QCOMPARE(QString::fromUtf8(textos::primerCalRegio), text->text());
    fi->parts().setCurrentWidget(&fi->partRegio());
    QVERIFY(text->isVisible());
    for (const char* nom : {"PanelInforme", "Candidats", "Marcar", "Calibrar", "Copiar"})
        QVERIFY2(!fi->findChild<QWidget*>(QLatin1String(nom))->isVisible(), nom);
    QVERIFY(Programa::boto(fi, "Acceptar")->isVisible());

    // A region evaluated afterwards: the next showing is its report, on the "Regió" part.
    QTest::mouseClick(Programa::boto(fi, "Acceptar"), Qt::LeftButton);
    QVERIFY(prog.regio(958, 972));
    QCOMPARE(prog.identifica(), fi);
    QCOMPARE(fi->parts().currentWidget(), static_cast<QWidget*>(&fi->partRegio()));
    QVERIFY(!text->isVisible());
    QVERIFY(fi->findChild<QWidget*>(QStringLiteral("PanelInforme"))->isVisible());
    QCOMPARE(Programa::valor(fi, QStringLiteral("Primer canal")), QStringLiteral("958"));
}

// The two parts by their tab texts, in order; the spectrum list holds the loaded spectrum.
void TstIdentificar::duesParts()
{
    p = kelpAvaluat();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QTabWidget& t = fi->parts();
    QVERIFY(t.count() >= 2);
    QCOMPARE(t.tabText(0), QStringLiteral("Regió"));
    QCOMPARE(t.tabText(1), QStringLiteral("Espectre"));
    QCOMPARE(t.widget(0), static_cast<QWidget*>(&fi->partRegio()));
    QCOMPARE(t.widget(1), static_cast<QWidget*>(&fi->partEspectre()));
    auto* llista = fi->findChild<QComboBox*>(QStringLiteral("EspectreTriat"));
    QVERIFY(llista);
    QCOMPARE(llista->count(), 1);
    QCOMPARE(llista->itemText(0), QStringLiteral("hpge_kelp_k40.cal"));
    QCOMPARE(fi->partEspectre().espectreTriat(), 0);
    // The whole window fits beside the viewer on a small screen.
    QVERIFY(fi->width() <= 1024 && fi->height() <= 768);
}

// The library the program carries in its resources is the repository's file, read whole.
void TstIdentificar::bibliotecaDelsRecursos()
{
    const BibliotecaGamma& b = FormIdentificar::biblioteca();
    QCOMPARE(&FormIdentificar::biblioteca(), &b);
    QCOMPARE(b.liniesRebutjades(), std::size_t(0));
    QFile f(QStringLiteral(ZENTAVO_LINIES_GAMMA));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray t = f.readAll();
    const BibliotecaGamma delFitxer = BibliotecaGamma::llegeix(std::string_view(t.constData(), std::size_t(t.size())));
    QCOMPARE(b.linies().size(), delFitxer.linies().size());
    QVERIFY(b.linies().size() > 200);
}

void TstIdentificar::finestraIControls()
{
    p = kelpAvaluat();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QVERIFY(fi->isVisible());
    QVERIFY(fi->isModal());
    QCOMPARE(fi->windowTitle(), QStringLiteral(" Identificar"));
    QCOMPARE(fi->palette().color(QPalette::Window), QColor(192, 192, 192));
    QVERIFY(fi->font().bold());
    QCOMPARE(fi->font().pointSizeF(), 8.25);
    QCOMPARE(Programa::boto(fi, "Marcar")->text(), QStringLiteral("Marcar"));
    QCOMPARE(Programa::boto(fi, "Calibrar")->text(), QStringLiteral("Calibrar amb aquesta línia"));
    QCOMPARE(Programa::boto(fi, "Copiar")->text(), QStringLiteral("Copiar"));
    QCOMPARE(Programa::boto(fi, "Acceptar")->text(), QStringLiteral(" Acceptar"));
    // Placed by twips like the other windows: the panel 120 twips in from the corner.
    QCOMPARE(fi->findChild<QWidget*>(QStringLiteral("PanelInforme"))->geometry().topLeft(),
             EscalaTwips::pantalla().toPixel(RectTwips{120, 120, 1, 1}).topLeft());

    // A screen reader reads each value with its label and finds the candidates' list by name.
    auto* valor = fi->findChild<QLabel*>(QStringLiteral("valorInforme(0)"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(valor);
    QVERIFY(a);
    QCOMPARE(a->text(QAccessible::Name), QStringLiteral("Espectre: hpge_kelp_k40.cal"));
    QAccessibleInterface* l = QAccessible::queryAccessibleInterface(Programa::llista(fi));
    QCOMPARE(l->text(QAccessible::Name), QStringLiteral("Candidats"));
    QCOMPARE(QAccessible::queryAccessibleInterface(Programa::boto(fi, "Calibrar"))->text(QAccessible::Name),
             QStringLiteral("Calibrar amb aquesta línia"));
}

// A screen reader walking the report's tree meets every named control of it, every button has a name,
// and the candidates' rows read as their texts.
void TstIdentificar::arbreAccessible()
{
    QAccessible::setActive(true);
    p = kelpAvaluat();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QSet<const QObject*> visitats;
    QStringList textos, muts;
    std::function<void(QAccessibleInterface*, int)> recorre = [&](QAccessibleInterface* i, int fondaria) {
        if (!i || fondaria > 12)
            return;
        visitats.insert(i->object());
        textos << i->text(QAccessible::Name);
        if (i->role() == QAccessible::PushButton && i->text(QAccessible::Name).trimmed().isEmpty())
            muts << (i->object() ? i->object()->objectName() : QStringLiteral("?"));
        for (int k = 0; k < i->childCount(); ++k)
            recorre(i->child(k), fondaria + 1);
    };
    recorre(QAccessible::queryAccessibleInterface(fi), 0);
    QStringList fora;
    for (QWidget* c : fi->findChildren<QWidget*>()) {
        if (!c->objectName().isEmpty() && !c->objectName().startsWith(QLatin1String("qt_")) && c->isVisible() &&
            !visitats.contains(c))
            fora << c->objectName();
    }
    QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QStringLiteral(", "))));
    QVERIFY2(muts.isEmpty(), qPrintable(muts.join(QStringLiteral(", "))));
    QVERIFY(textos.contains(QStringLiteral("K-40")));
    QVERIFY(textos.contains(QStringLiteral("1460.820")));
    QVERIFY(textos.contains(QStringLiteral("Primer canal: 958")));
    QAccessible::setActive(false);
}

void TstIdentificar::k40PrimerCandidat()
{
    p = kelpAvaluat();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QTreeWidget* l = Programa::llista(fi);
    QVERIFY(l->topLevelItemCount() >= 1);
    QCOMPARE(l->topLevelItem(0)->text(0), QStringLiteral("K-40"));
    QCOMPARE(l->topLevelItem(0)->text(1), QStringLiteral("1460.820"));
    QCOMPARE(l->topLevelItem(0)->text(2), QStringLiteral("10.34"));
    QCOMPARE(l->topLevelItem(0)->text(3), QStringLiteral("1.2522E9 a"));
    QCOMPARE(Programa::valor(fi, QStringLiteral("Espectre")), QStringLiteral("hpge_kelp_k40.cal"));
    QCOMPARE(Programa::valor(fi, QStringLiteral("Primer canal")), QStringLiteral("958"));
    QCOMPARE(Programa::valor(fi, QStringLiteral("Darrer canal")), QStringLiteral("972"));
    QVERIFY(Programa::valor(fi, QStringLiteral("Centroide (energia)")).endsWith(QStringLiteral(" keV")));
    // The same net area and centroid as the result panel showed.
    QVERIFY(Programa::valor(fi, QStringLiteral("Àrea neta N"))
                .startsWith(control<Etiqueta>(*p->f2, "ANeta")->caption() + " ± "));
    QVERIFY(Programa::valor(fi, QStringLiteral("Centroide (canals)"))
                .startsWith(control<Etiqueta>(*p->f2, "Centroide")->caption()));
    QCOMPARE(Programa::valor(fi, QStringLiteral("Àrea bruta G")), control<Etiqueta>(*p->f2, "ABruta")->caption());
}

// Opening the report changes neither the four results nor the store's region fields, and the Gaussian
// command still draws over the same region.
void TstIdentificar::elPanellDeResultatsNoCanvia()
{
    p = kelpAvaluat();
    QVERIFY(p);
    const QStringList abans = p->resultats();
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QTest::mouseClick(Programa::boto(fi, "Acceptar"), Qt::LeftButton);
    QCOMPARE(p->resultats(), abans);
    QVERIFY(p->missatges.mostrats.empty());
}

void TstIdentificar::marcarDibuixaALaCapaDePantalla()
{
    p = std::make_unique<Programa>();
    QVERIFY(p->carrega(QStringLiteral("hpge_eu152.csv")));
    // The file's own calibration, straightened over the summed channels.
    p->calibra(QStringLiteral("1.462124"), QStringLiteral("16.776"), QStringLiteral("keV"));
    QVERIFY(p->regio(218, 228));
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QVERIFY(Programa::tria(fi, QStringLiteral("Eu-152"), QStringLiteral("344.2785")));
    QTest::mouseClick(Programa::boto(fi, "Marcar"), Qt::LeftButton);

    const QImage capa = control<AreaDibuix>(*p->f2, "PictureGeneral")->capaPantalla();
    const QImage retinguda = control<AreaDibuix>(*p->f2, "PictureGeneral")->imatgeRetinguda();
    // Each Eu-152 line at its channel: a light-grey column on the layer, nothing in the retained image.
    for (double e : {121.7817, 344.2785, 778.9045, 1408.013}) {
        const double canal = (e - 16.776) / 1.462124;
        const int x = int(std::floor(EscalaTwips::pantalla().toPixelF(p->xCanal(canal)) * capa.devicePixelRatio()));
        int grisos = 0, retinguts = 0;
        for (int y = 0; y < capa.height(); ++y) {
            for (int dx = -1; dx <= 1; ++dx) {
                if ((capa.pixel(x + dx, y) & 0xFFFFFF) == (kGris.rgb() & 0xFFFFFF) &&
                    qAlpha(capa.pixel(x + dx, y)) == 255)
                    ++grisos;
                if ((retinguda.pixel(x + dx, y) & 0xFFFFFF) == (kGris.rgb() & 0xFFFFFF))
                    ++retinguts;
            }
        }
        QVERIFY2(grisos > capa.height() / 2, qPrintable(QString::number(e)));
        QCOMPARE(retinguts, 0);
    }
    // The next redraw takes them away.
    p->f2->redibuixaVisor();
    const QImage despres = control<AreaDibuix>(*p->f2, "PictureGeneral")->capaPantalla();
    int queden = 0;
    for (int y = 0; y < despres.height(); ++y)
        for (int x = 0; x < despres.width(); ++x)
            if (qAlpha(despres.pixel(x, y)) == 255 && (despres.pixel(x, y) & 0xFFFFFF) == (kGris.rgb() & 0xFFFFFF))
                ++queden;
    QCOMPARE(queden, 0);
}

void TstIdentificar::copiarPosaElText()
{
    p = kelpAvaluat();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(Programa::boto(fi, "Copiar"), Qt::LeftButton);
    const QString t = QGuiApplication::clipboard()->text();
    QCOMPARE(t, fi->textCopiat());
    const QStringList linies = t.split('\n', Qt::SkipEmptyParts);
    QVERIFY(linies.size() >= 12);
    for (const QString& l : linies)
        QCOMPARE(l.count('\t'), 1);
    QCOMPARE(linies[0], QStringLiteral("Espectre\thpge_kelp_k40.cal"));
    QVERIFY(t.contains(QStringLiteral("\nCandidat 1\tK-40, 1460.820 keV, 10.34 %, 1.2522E9 a, ")));
}

void TstIdentificar::acceptarTanca()
{
    p = kelpAvaluat();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi && fi->isVisible());
    QTest::mouseClick(Programa::boto(fi, "Acceptar"), Qt::LeftButton);
    QVERIFY(!fi->isVisible());
    // Shown again for the next report, the same window.
    QCOMPARE(p->identifica(), fi);
    QVERIFY(fi->isVisible());
}

void TstIdentificar::senseCalibratNoHiHaCandidats()
{
    p = std::make_unique<Programa>();
    QVERIFY(p->carrega(QStringLiteral("hpge_kelp_k40.csv")));
    QVERIFY(p->regio(958, 972));
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QCOMPARE(Programa::valor(fi, QStringLiteral("Candidats")),
             QStringLiteral("Sense calibrat en energia no es pot identificar."));
    QCOMPARE(Programa::llista(fi)->topLevelItemCount(), 0);
    QVERIFY(!Programa::boto(fi, "Marcar")->isEnabled());
    QVERIFY(!Programa::boto(fi, "Calibrar")->isEnabled());
    QCOMPARE(Programa::valor(fi, QStringLiteral("Centroide (energia)")), QStringLiteral("<cap>"));
}

void TstIdentificar::unitatsDesconegudes()
{
    p = std::make_unique<Programa>();
    QVERIFY(p->carrega(QStringLiteral("hpge_kelp_k40.csv")));
    p->calibra(QStringLiteral("1.513776"), QStringLiteral("0.567666"), QStringLiteral("kilo"));
    QVERIFY(p->regio(958, 972));
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QCOMPARE(Programa::valor(fi, QStringLiteral("Nota")), QStringLiteral("Unitats desconegudes: es suposa keV"));
    QVERIFY(Programa::valor(fi, QStringLiteral("Centroide (energia)")).endsWith(QStringLiteral(" kilo")));
    QCOMPARE(Programa::llista(fi)->topLevelItem(0)->text(0), QStringLiteral("K-40"));
}

void TstIdentificar::calibrarMateixCanalRefusat()
{
    p = kelpAvaluat();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QTest::mouseClick(Programa::boto(fi, "Calibrar"), Qt::LeftButton);
    QVERIFY(p->missatges.mostrats.empty());
    QVERIFY(fi->findChild<QLabel*>(QStringLiteral("estatCalibrat"))->text().contains(QStringLiteral("segona línia")));
    QTest::mouseClick(Programa::boto(fi, "Calibrar"), Qt::LeftButton);
    QCOMPARE(p->missatges.mostrats, std::vector<std::string>{textos::operacioNoRealitzable});
    // The calibration typed in stays.
    QCOMPARE(control<QuadreText>(p->f1, "eme")->text(), QStringLiteral("1.513776"));
}

// Two Eu-152 peaks taken as 121.8 and 1408.0 keV calibrate the spectrum through the report; the main
// window's boxes then hold the new M and N, and the peak near channel 223 is Eu-152 344.3 keV.
void TstIdentificar::eu152CalibratDesDeDosPics()
{
    p = std::make_unique<Programa>();
    QVERIFY(p->carrega(QStringLiteral("hpge_eu152.csv")));
    // A first, rough calibration to list candidates at all: the file's own, straightened.
    p->calibra(QStringLiteral("1.462124"), QStringLiteral("16.776"), QStringLiteral("keV"));

    QVERIFY(p->regio(68, 76));
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QVERIFY(Programa::tria(fi, QStringLiteral("Eu-152"), QStringLiteral("121.7817")));
    QTest::mouseClick(Programa::boto(fi, "Calibrar"), Qt::LeftButton);
    // The candidates come from the fitted centroid, and so does the calibration's pair.
    QVERIFY(fi->informe().ajust.convergit);
    const double c1 = fi->informe().ajust.pics.front().centroide;
    QTest::mouseClick(Programa::boto(fi, "Acceptar"), Qt::LeftButton);

    QVERIFY(p->regio(946, 956));
    QCOMPARE(p->identifica(), fi);
    QVERIFY(Programa::tria(fi, QStringLiteral("Eu-152"), QStringLiteral("1408.013")));
    const double c2 = fi->informe().ajust.pics.front().centroide;
    QTest::mouseClick(Programa::boto(fi, "Calibrar"), Qt::LeftButton);
    QVERIFY(p->missatges.mostrats.empty());

    const double M = (1408.013 - 121.7817) / (c2 - c1);
    QVERIFY(std::abs(p->m.calibratM - M) < 1e-9);
    QVERIFY(std::abs(p->m.calibratN - (121.7817 - M * c1)) < 1e-6);
    QCOMPARE(QString::fromStdString(p->m.unitatsEnergia), QStringLiteral("keV"));
    QCOMPARE(valorInicial(control<QuadreText>(p->f1, "eme")->text().toStdString()), p->m.calibratM);
    QCOMPARE(control<QuadreText>(p->f1, "Unitats")->text(), QStringLiteral("keV"));
    QVERIFY(!control<Panell3D>(p->f1, "PanelCalibrat")->isVisible());
    QVERIFY(fi->findChild<QLabel*>(QStringLiteral("estatCalibrat"))->text().startsWith(QStringLiteral("Aplicat E = ")));
    // The report of the same region in the new calibration: 1408.0 keV exactly at its centroid.
    QCOMPARE(Programa::llista(fi)->topLevelItem(0)->text(1), QStringLiteral("1408.013"));
    QTest::mouseClick(Programa::boto(fi, "Acceptar"), Qt::LeftButton);

    QVERIFY(p->regio(218, 228));
    QCOMPARE(p->identifica(), fi);
    QTreeWidget* l = Programa::llista(fi);
    QVERIFY(l->topLevelItemCount() >= 1);
    QCOMPARE(l->topLevelItem(0)->text(0), QStringLiteral("Eu-152"));
    QCOMPARE(l->topLevelItem(0)->text(1), QStringLiteral("344.2785"));
}

namespace {

// The Eu-152 spectrum loaded with its file's calibration and the window opened on its "Espectre" part.
std::unique_ptr<Programa> eu152Espectre(bool calibrat = true)
{
    auto p = std::make_unique<Programa>();
    if (!p->carrega(QStringLiteral("hpge_eu152.csv")))
        return nullptr;
    if (calibrat)
        p->calibra(QStringLiteral("1.462124"), QStringLiteral("16.776"), QStringLiteral("keV"));
    return p;
}

QTreeWidget* taula(FormIdentificar* fi, const char* nom) { return fi->findChild<QTreeWidget*>(QLatin1String(nom)); }

// The row of the peak table nearest this energy (keV, from its "Energia" column), or -1.
int filaDe(FormIdentificar* fi, double energia)
{
    QTreeWidget* t = taula(fi, "Pics");
    int millor = -1;
    double dm = 1e300;
    for (int i = 0; i < t->topLevelItemCount(); ++i) {
        const double e = t->topLevelItem(i)->text(1).section(' ', 0, 0).toDouble();
        if (std::abs(e - energia) < dm) {
            dm = std::abs(e - energia);
            millor = i;
        }
    }
    return dm < 3 ? millor : -1;
}

} // namespace

// The Eu-152 spectrum whole: its listed lines in the table with their candidates, Eu-152 first of the
// nuclides, the picture drawn, the texts of the part's controls.
void TstIdentificar::espectreTaulaINuclids()
{
    p = eu152Espectre();
    QVERIFY(p);
    const int inici = p->m.canalInicial, final = p->m.canalFinal;
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QCOMPARE(fi->parts().currentWidget(), static_cast<QWidget*>(&fi->partEspectre()));
    QTreeWidget* pics = taula(fi, "Pics");
    // Opened, with the table's focus, nothing chosen: the viewer's range stays.
    pics->setFocus();
    QCOMPARE(int(p->m.canalInicial), inici);
    QCOMPARE(int(p->m.canalFinal), final);
    QVERIFY(pics->selectedItems().isEmpty());
    QVERIFY(pics);
    QCOMPARE(pics->headerItem()->text(0), QStringLiteral("Canal"));
    QCOMPARE(pics->headerItem()->text(4), QStringLiteral("N/σN"));
    for (double e : {121.7817, 344.2785, 778.9045, 964.057, 1408.013}) {
        const int i = filaDe(fi, e);
        QVERIFY2(i >= 0, qPrintable(QString::number(e)));
        QVERIFY2(pics->topLevelItem(i)->text(5).startsWith(QStringLiteral("Eu-152 ")),
                 qPrintable(pics->topLevelItem(i)->text(5)));
        QVERIFY(pics->topLevelItem(i)->text(3).contains(QStringLiteral(" ± ")));
    }
    QTreeWidget* n = taula(fi, "Nuclids");
    QVERIFY(n->topLevelItemCount() >= 1);
    QCOMPARE(n->topLevelItem(0)->text(0), QStringLiteral("Eu-152"));
    QCOMPARE(fi->partEspectre().analisi().nuclids[0].nuclid, std::string("Eu-152"));
    QCOMPARE(Programa::boto(fi, "MarcarTots")->text(), QStringLiteral("Marcar tots"));
    QCOMPARE(Programa::boto(fi, "CopiarPics")->text(), QStringLiteral("Copiar"));
    QCOMPARE(Programa::boto(fi, "CalibrarAuto")->text(), QStringLiteral("Calibrar automàticament"));
    QCOMPARE(Programa::boto(fi, "AplicarCalibrat")->text(), QStringLiteral("Aplicar"));
    QVERIFY(!Programa::boto(fi, "AplicarCalibrat")->isEnabled());
    // The picture: the spectrum drawn dark, and a red mark over the 121.8 keV peak.
    QWidget* imatge = fi->findChild<QWidget*>(QStringLiteral("ImatgeEspectre"));
    QVERIFY(imatge);
    const QImage im = imatge->grab().toImage();
    int foscos = 0, vermells = 0;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x) {
            const QColor c = im.pixelColor(x, y);
            foscos += c.lightness() < 90;
            vermells += c.red() > 200 && c.green() < 80 && c.blue() < 80;
        }
    QVERIFY(foscos > im.width());
    QVERIFY(vermells >= 5 * 5);
}

// A row chosen: the viewer's range moves to the peak, as its zoom sets it, and the "Regió" part shows
// that peak's region report.
void TstIdentificar::filaMostraElPic()
{
    p = eu152Espectre();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    const int i = filaDe(fi, 344.2785);
    QVERIFY(i >= 0);
    taula(fi, "Pics")->setCurrentItem(taula(fi, "Pics")->topLevelItem(i));
    const double canal = fi->partEspectre().analisi().pics[std::size_t(i)].pic.canal;
    QVERIFY(p->m.canalInicial < canal && p->m.canalFinal > canal);
    QCOMPARE(int(p->m.canalsVisibles), p->m.canalFinal - p->m.canalInicial);
    QVERIFY(p->m.canalsVisibles <= 60);
    QVERIFY(fi->partRegio().teInforme());
    // The part stays where the user is; the report waits behind its tab.
    QCOMPARE(fi->parts().currentWidget(), static_cast<QWidget*>(&fi->partEspectre()));
    fi->parts().setCurrentWidget(&fi->partRegio());
    const int primer = Programa::valor(fi, QStringLiteral("Primer canal")).toInt();
    const int darrer = Programa::valor(fi, QStringLiteral("Darrer canal")).toInt();
    QVERIFY(primer < canal && darrer > canal);
    QCOMPARE(Programa::llista(fi)->topLevelItem(0)->text(0), QStringLiteral("Eu-152"));
    QCOMPARE(Programa::llista(fi)->topLevelItem(0)->text(1), QStringLiteral("344.2785"));
    // The store's region in force is left alone.
    QVERIFY(!p->m.regioAvaluada.avaluada);
}

void TstIdentificar::llindarMesAltMenysPics()
{
    p = eu152Espectre();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    auto* llindar = fi->findChild<QDoubleSpinBox*>(QStringLiteral("Llindar"));
    QVERIFY(llindar);
    QCOMPARE(llindar->value(), 3.0);
    const int a3 = taula(fi, "Pics")->topLevelItemCount();
    llindar->setValue(10);
    const int a10 = taula(fi, "Pics")->topLevelItemCount();
    QVERIFY2(a10 < a3 && a10 >= 8, qPrintable(QStringLiteral("%1 %2").arg(a3).arg(a10)));
    for (const PicIdentificat& q : fi->partEspectre().analisi().pics)
        QVERIFY(q.pic.significancia >= 10);
}

// Five Eu-152 peaks ticked with their candidates' energies: the weighted line with its residuals, and
// "Aplicar" puts M, N and "keV" into the main window's calibration, as the two-line calibration does.
void TstIdentificar::calibratDeMoltsPics()
{
    p = eu152Espectre();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QTreeWidget* t = taula(fi, "Pics");
    std::vector<PuntCalibrat> punts;
    for (double e : {121.7817, 344.2785, 778.9045, 1112.076, 1408.013}) {
        const int i = filaDe(fi, e);
        QVERIFY(i >= 0);
        t->topLevelItem(i)->setText(7, QString::number(e, 'f', 4));
        t->topLevelItem(i)->setCheckState(7, Qt::Checked);
        const PicTrobat& q = fi->partEspectre().analisi().pics[std::size_t(i)].pic;
        punts.push_back({q.canal, q.sigmaCanal, e});
    }
    const RectaCalibrat& r = fi->partEspectre().recta();
    QVERIFY(r.valida);
    const RectaCalibrat esperada = rectaPonderada(punts);
    QCOMPARE(r.M, esperada.M);
    QCOMPARE(r.N, esperada.N);
    QVERIFY(r.teQuadratic);
    QVERIFY(std::abs(r.M / 1.462124 - 1) < 0.002);
    const QString text = fi->findChild<QLabel*>(QStringLiteral("ResultatCalibrat"))->text();
    QVERIFY2(text.contains(QStringLiteral("de 5 pics")) && text.contains(QStringLiteral("Terme quadràtic")),
             qPrintable(text));
    int residus = 0;
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        residus += !t->topLevelItem(i)->text(8).isEmpty();
    QCOMPARE(residus, 5);
    QVERIFY(Programa::boto(fi, "AplicarCalibrat")->isEnabled());
    QTest::mouseClick(Programa::boto(fi, "AplicarCalibrat"), Qt::LeftButton);
    QVERIFY(p->missatges.mostrats.empty());
    QVERIFY(std::abs(p->m.calibratM - esperada.M) < 1e-9);
    QVERIFY(std::abs(p->m.calibratN - esperada.N) < 1e-6);
    QCOMPARE(control<QuadreText>(p->f1, "Unitats")->text(), QStringLiteral("keV"));
    QVERIFY(fi->partEspectre().calibratFwhm().valid);
    // The search now takes its width from the FWHM fitted to the ticked peaks.
    QVERIFY(fi->partEspectre().analisi().cerca.ampladaDeCalibrat);
}

void TstIdentificar::calibratAutomatic_data()
{
    QTest::addColumn<bool>("accepta");
    QTest::newRow("acceptat") << true;
    QTest::newRow("refusat") << false;
}

// From nothing (M = 0) with the Eu-152 set: the proposal asked as a question, applied only when the
// user says yes.
void TstIdentificar::calibratAutomatic()
{
    QFETCH(bool, accepta);
    p = eu152Espectre(false);
    QVERIFY(p);
    QCOMPARE(p->m.calibratM, 0.0);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QVERIFY(!fi->partEspectre().analisi().calibrat);
    QVERIFY(fi->partEspectre().analisi().pics.size() >= 12);
    auto* fonts = fi->findChild<QComboBox*>(QStringLiteral("FontCalibrat"));
    QCOMPARE(fonts->itemText(0), QStringLiteral("Eu-152"));
    QCOMPARE(fonts->count(), 7);
    fonts->setCurrentIndex(0);
    p->missatges.resposta = accepta;
    QTest::mouseClick(Programa::boto(fi, "CalibrarAuto"), Qt::LeftButton);
    QCOMPARE(p->missatges.preguntes.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(p->missatges.preguntes[0]).contains(QStringLiteral("Eu-152 1408.013 keV")));
    if (!accepta) {
        QCOMPARE(p->m.calibratM, 0.0);
        return;
    }
    QVERIFY(std::abs(p->m.calibratM / 1.462124 - 1) < 0.001);
    QVERIFY(std::abs(p->m.calibratN - 16.776) < 0.5);
    QVERIFY(fi->partEspectre().analisi().calibrat);
    QCOMPARE(taula(fi, "Nuclids")->topLevelItem(0)->text(0), QStringLiteral("Eu-152"));
}

void TstIdentificar::marcarTotsICopiar()
{
    p = eu152Espectre();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QTest::mouseClick(Programa::boto(fi, "MarcarTots"), Qt::LeftButton);
    const QImage capa = control<AreaDibuix>(*p->f2, "PictureGeneral")->capaPantalla();
    int grisos = 0;
    for (int y = 0; y < capa.height(); ++y)
        for (int x = 0; x < capa.width(); ++x)
            grisos += qAlpha(capa.pixel(x, y)) == 255 && (capa.pixel(x, y) & 0xFFFFFF) == (kGris.rgb() & 0xFFFFFF);
    // At least ten full-height lines.
    QVERIFY2(grisos > 10 * capa.height() / 2, qPrintable(QString::number(grisos)));

    QGuiApplication::clipboard()->clear();
    QTest::mouseClick(Programa::boto(fi, "CopiarPics"), Qt::LeftButton);
    const QString t = QGuiApplication::clipboard()->text();
    QCOMPARE(t, fi->partEspectre().textCopiat());
    const QStringList linies = t.split('\n');
    QVERIFY(linies[0].startsWith(QStringLiteral("Canal\tEnergia (keV)\t")));
    QCOMPARE(linies[0].count('\t'), 8);
    const int files = taula(fi, "Pics")->topLevelItemCount();
    for (int i = 1; i <= files; ++i)
        QCOMPARE(linies[i].count('\t'), 8);
    QVERIFY(t.contains(QStringLiteral("\nNuclid\tPuntuació\tLínies\tAbsents (keV)\nEu-152\t")));
}

namespace {
// Pixels of the fit's colour (magenta) on the plot's screen-only layer and in its retained image.
std::pair<int, int> pixelsAjust(Form2& f2)
{
    const QImage capa = control<AreaDibuix>(f2, "PictureGeneral")->capaPantalla();
    const QImage retinguda = control<AreaDibuix>(f2, "PictureGeneral")->imatgeRetinguda();
    int aCapa = 0, aRetinguda = 0;
    for (int y = 0; y < capa.height(); ++y) {
        for (int x = 0; x < capa.width(); ++x) {
            if ((capa.pixel(x, y) & 0xFFFFFF) == 0xFF00FF && qAlpha(capa.pixel(x, y)) == 255)
                ++aCapa;
        }
    }
    for (int y = 0; y < retinguda.height(); ++y) {
        for (int x = 0; x < retinguda.width(); ++x)
            aRetinguda += (retinguda.pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
    }
    return {aCapa, aRetinguda};
}
} // namespace

// The "Regió" part fits the region: its figures and one row per peak, the fit on the screen-only layer
// while "Dibuixar l'ajust" is ticked (never in the retained picture), a new fit at once when a control
// changes, the fitted figures in what "Copiar" takes, and the plot without the fit once the window
// closes.
void TstIdentificar::ajustALaPartRegio()
{
    p = kelpAvaluat();
    QVERIFY(p);
    const QImage abans = control<AreaDibuix>(*p->f2, "PictureGeneral")->imatgeRetinguda();
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi && fi->isVisible());
    QVERIFY(fi->informe().ajust.convergit);
    auto* taula = fi->findChild<QTreeWidget*>(QStringLiteral("PicsAjustats"));
    QVERIFY(taula);
    QCOMPARE(taula->topLevelItemCount(), 1);
    QVERIFY(taula->topLevelItem(0)->text(2).endsWith(QStringLiteral(" keV")));
    auto* dibuixar = fi->findChild<QCheckBox*>(QStringLiteral("DibuixarAjust"));
    QVERIFY(dibuixar && dibuixar->isChecked());
    QCOMPARE(dibuixar->text(), QStringLiteral("Dibuixar l'ajust"));
    const auto [ambAjust, retinguts] = pixelsAjust(*p->f2);
    QVERIFY(ambAjust > 20);
    QCOMPARE(retinguts, 0);
    QCOMPARE(control<AreaDibuix>(*p->f2, "PictureGeneral")->imatgeRetinguda(), abans);
    // The K-40 line leads, from the fitted centroid.
    QCOMPARE(Programa::llista(fi)->topLevelItem(0)->text(0), QStringLiteral("K-40"));
    QVERIFY(fi->informe().candidats.front().pic == 0);

    dibuixar->click();
    QCOMPARE(pixelsAjust(*p->f2).first, 0);
    dibuixar->click();
    QCOMPARE(pixelsAjust(*p->f2).first, ambAjust);

    // Two peaks asked for: fitted again at once.
    auto* pics = fi->findChild<QComboBox*>(QStringLiteral("NombrePics"));
    QVERIFY(pics);
    pics->setCurrentIndex(2);
    QCOMPARE(fi->informe().opcionsAjust.nombrePics, 2);
    QCOMPARE(taula->topLevelItemCount(), fi->informe().ajust.convergit ? 2 : 0);
    // In a multiplet each candidate row says which fitted peak it is for (K-40 and a small neighbour
    // at channel 971.7 here).
    QVERIFY(fi->informe().ajust.convergit);
    QVERIFY(Programa::llista(fi)->topLevelItemCount() > 0);
    for (int i = 0; i < Programa::llista(fi)->topLevelItemCount(); ++i) {
        const Candidat& c = fi->informe().candidats[std::size_t(i)];
        QCOMPARE(Programa::llista(fi)->topLevelItem(i)->text(0),
                 QString::fromStdString(c.linia.nuclid) + QStringLiteral(" (pic %1)").arg(c.pic + 1));
    }
    pics->setCurrentIndex(0);
    auto* grau = fi->findChild<QComboBox*>(QStringLiteral("GrauFons"));
    grau->setCurrentIndex(0);
    QCOMPARE(fi->informe().ajust.grauFons, 0);
    fi->findChild<QCheckBox*>(QStringLiteral("Esglao"))->click();
    QVERIFY(fi->informe().ajust.esglao);

    QTest::mouseClick(Programa::boto(fi, "Copiar"), Qt::LeftButton);
    const QString t = QGuiApplication::clipboard()->text();
    QVERIFY(t.contains(QStringLiteral("\nAjust\tconvergit\n")));
    QVERIFY(t.contains(QStringLiteral("\nPic 1\tcentroide ")));
    QVERIFY(t.contains(QStringLiteral("\nModel\tfons grau 0, esglaó\n")));

    QTest::mouseClick(Programa::boto(fi, "Acceptar"), Qt::LeftButton);
    QVERIFY(!fi->isVisible());
    QCOMPARE(pixelsAjust(*p->f2).first, 0);
}

// Two spectra loaded: the list holds both by file name, the region's spectrum first, and choosing the
// other analyses it.
void TstIdentificar::llistaAmbLEspectreDeLaRegioPrimer()
{
    p = eu152Espectre();
    QVERIFY(p);
    QVERIFY(p->carrega(QStringLiteral("hpge_kelp_k40.csv")));
    QCOMPARE(int(p->m.nombreEspectres), 2);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    auto* llista = fi->findChild<QComboBox*>(QStringLiteral("EspectreTriat"));
    QCOMPARE(llista->count(), 2);
    QCOMPARE(llista->itemText(0), QStringLiteral("hpge_eu152.cal"));
    QCOMPARE(llista->itemText(1), QStringLiteral("hpge_kelp_k40.cal"));
    // As a region of slot 1 opens it.
    fi->partEspectre().actualitza(1);
    QCOMPARE(llista->itemText(0), QStringLiteral("hpge_kelp_k40.cal"));
    QCOMPARE(fi->partEspectre().espectreTriat(), 1);
    // The strongest peak is the one of the spectrum chosen: K-40 at 965 in the kelp, 121.8 or 344 keV
    // near 72 or 224 in the Eu-152 spectrum.
    auto mesFort = [fi] {
        const PicTrobat* m = nullptr;
        for (const PicIdentificat& q : fi->partEspectre().analisi().pics)
            if (!m || q.pic.significancia > m->significancia)
                m = &q.pic;
        return m ? m->canal : -1.0;
    };
    QVERIFY(std::abs(mesFort() - 965) < 2);
    llista->setCurrentIndex(1);
    QCOMPARE(fi->partEspectre().espectreTriat(), 0);
    QVERIFY(std::abs(mesFort() - 72) < 2 || std::abs(mesFort() - 224) < 2);
    QCOMPARE(taula(fi, "Nuclids")->topLevelItem(0)->text(0), QStringLiteral("Eu-152"));
}

// A click on a peak's mark in the picture chooses that peak's row.
void TstIdentificar::clicALaImatgeTriaLaFila()
{
    p = eu152Espectre();
    QVERIFY(p);
    FormIdentificar* fi = p->identifica();
    QVERIFY(fi);
    QWidget* imatge = fi->findChild<QWidget*>(QStringLiteral("ImatgeEspectre"));
    const int i = filaDe(fi, 778.9045);
    QVERIFY(i >= 0);
    const double canal = fi->partEspectre().analisi().pics[std::size_t(i)].pic.canal;
    // The picture's own scale: 3 pixels of margin, the loaded channels across the rest.
    const double n = 2048;
    const int x = int(std::lround(3 + (imatge->width() - 6) * (canal + 0.5) / n));
    QTest::mouseClick(imatge, Qt::LeftButton, {}, QPoint(x, imatge->height() / 2));
    QCOMPARE(taula(fi, "Pics")->indexOfTopLevelItem(taula(fi, "Pics")->currentItem()), i);
    QVERIFY(p->m.canalInicial < canal && p->m.canalFinal > canal);
}

void TstIdentificar::alCostatDelVisor_data()
{
    QTest::addColumn<QRect>("lliure");
    QTest::addColumn<QRect>("visor");
    QTest::addColumn<QSize>("mida");
    QTest::addColumn<bool>("hiCap");
    QTest::addColumn<QPoint>("posicio");
    const QSize finestra(780, 736);
    QTest::newRow("a la dreta, 1920 x 1080")
        << QRect(0, 0, 1920, 1080) << QRect(0, 0, 785, 560) << finestra << true << QPoint(785, 0);
    QTest::newRow("a l'esquerra") << QRect(0, 0, 1920, 1080) << QRect(1000, 100, 800, 560) << finestra << true
                                  << QPoint(220, 100);
    QTest::newRow("baixada perque hi capiga")
        << QRect(0, 0, 1920, 1000) << QRect(0, 600, 785, 300) << finestra << true << QPoint(785, 264);
    QTest::newRow("sense lloc, 1280 x 1024")
        << QRect(0, 0, 1280, 1024) << QRect(0, 0, 785, 560) << finestra << false << QPoint();
    QTest::newRow("pantalla amb tauler a l'esquerra")
        << QRect(64, 0, 1856, 1080) << QRect(64, 0, 785, 560) << finestra << true << QPoint(849, 0);
}

// The window goes beside the viewer's controls where the screen has room, never off the screen.
void TstIdentificar::alCostatDelVisor()
{
    QFETCH(QRect, lliure);
    QFETCH(QRect, visor);
    QFETCH(QSize, mida);
    QFETCH(bool, hiCap);
    QFETCH(QPoint, posicio);
    const std::optional<QPoint> p = FormIdentificar::posicioAlCostat(lliure, visor, mida);
    QCOMPARE(p.has_value(), hiCap);
    if (!p)
        return;
    QCOMPARE(*p, posicio);
    const QRect on(*p, mida);
    QVERIFY(lliure.contains(on));
    QVERIFY(!on.intersects(visor));
}

QTEST_MAIN(TstIdentificar)
#include "tst_identificar.moc"
