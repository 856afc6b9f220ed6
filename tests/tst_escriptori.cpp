#include "Aplicacio.h"
#include "Controls.h"
#include "Form1.h"
#include "Form2.h"
#include "Form4.h"
#include "LiniaOrdres.h"
#include "Llistes.h"
#include "Magatzem.h"
#include "MissatgesFals.h"
#include "Textos.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <memory>

Q_DECLARE_METATYPE(std::vector<Obertura>)

namespace {

template <class T>
T* control(QWidget& finestra, const QString& nom)
{
    T* c = finestra.findChild<T*>(nom);
    if (!c)
        qFatal("no control %s", qPrintable(nom));
    return c;
}

QString mostra(const char* nom) { return QDir::toNativeSeparators(QStringLiteral(ZENTAVO_SAMPLES_DIR "/") + QLatin1String(nom)); }

// A folder with a text spectrum, a binary one and a subfolder, for the drops.
struct Carpeta {
    QTemporaryDir dir;
    Carpeta()
    {
        for (const char* nom : {"a.cal", "b.bin"}) {
            QFile f(dir.filePath(QLatin1String(nom)));
            f.open(QIODevice::WriteOnly);
            f.write("x");
        }
        QDir(dir.path()).mkdir(QStringLiteral("sub"));
    }
    QString cami(const char* nom) const { return QDir(dir.path()).absoluteFilePath(QLatin1String(nom)); }
};

std::unique_ptr<QMimeData> ambUrls(const QStringList& urls)
{
    auto m = std::make_unique<QMimeData>();
    QList<QUrl> llista;
    for (const QString& u : urls)
        llista << QUrl(u);
    m->setUrls(llista);
    return m;
}

// Drags the data over `on` and drops it there, as the window system delivers a drop; true when the
// drag was taken.
bool deixa(QWidget* on, const QMimeData* dades)
{
    const QPoint p = on->rect().center();
    QDragEnterEvent entra(p, Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, dades, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(on, &entra);
    if (!entra.isAccepted())
        return false;
    QDropEvent deixada(QPointF(p), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, dades, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(on, &deixada);
    return deixada.isAccepted();
}

liniaOrdres::Ordres llegeixOrdres(const QStringList& args)
{
    QCommandLineParser parser;
    liniaOrdres::defineix(parser);
    if (!parser.parse(args))
        qFatal("%s", qPrintable(parser.errorText()));
    QString error;
    auto ordres = liniaOrdres::llegeix(parser, &error);
    if (!ordres)
        qFatal("%s", qPrintable(error));
    return *ordres;
}

std::vector<char*> argvDe(std::vector<QByteArray>& args)
{
    std::vector<char*> v;
    for (QByteArray& a : args)
        v.push_back(a.data());
    v.push_back(nullptr);
    return v;
}

} // namespace

class TstEscriptori : public QObject {
    Q_OBJECT
private slots:
    void init() { QDir::setCurrent(QStringLiteral(ZENTAVO_SAMPLES_DIR)); }

    void deixaFitxer_data();
    void deixaFitxer();
    void deixaCarpeta();
    void ignoraLaResta_data();
    void ignoraLaResta();
    void deixaSobreUnQuadreDeText();

    void ordres_data();
    void ordres();
    void escalaDolentaEsRefusa();
    void abansDeLaplicacio_data();
    void abansDeLaplicacio();

    void obreEnComencar_data();
    void obreEnComencar();
    void senseOrdresComencaComSempre();

    void programaRespon_data();
    void programaRespon();
};

void TstEscriptori::deixaFitxer_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("patro"); // file-type item chosen before the drop, empty for none
    QTest::addColumn<bool>("llistat");
    QTest::newRow("text file") << "a.cal" << QString() << true;
    QTest::newRow("binary file") << "b.bin" << QString() << true;
    QTest::newRow("hidden by *.bin, still taken") << "a.cal" << "*.bin" << false;
}

void TstEscriptori::deixaFitxer()
{
    QFETCH(QString, nom);
    QFETCH(QString, patro);
    QFETCH(bool, llistat);
    Carpeta c;
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.showMaximized();
    if (!patro.isEmpty()) {
        auto* combo = control<QComboBox>(f1, QStringLiteral("ComboExtensions"));
        f1.ComboExtensions_Click(combo->findText(patro));
    }
    const QString cami = c.cami(nom.toLatin1().constData());
    auto dades = ambUrls({QUrl::fromLocalFile(cami).toString()});
    QVERIFY(deixa(&f1, dades.get()));

    QCOMPARE(control<LlistaCarpetes>(f1, QStringLiteral("DirObrir"))->path(), QDir(c.dir.path()).absolutePath());
    auto* fitxers = control<LlistaFitxers>(f1, QStringLiteral("FileObrir"));
    QCOMPARE(fitxers->path(), QDir(c.dir.path()).absolutePath());
    QCOMPARE(fitxers->fitxerSeleccionat(), llistat ? nom : QString());
    QCOMPARE(control<QLineEdit>(f1, QStringLiteral("FitxObrir"))->text(), QDir::toNativeSeparators(cami));
    // Nothing is loaded: the user still chooses the option and presses "Obrir".
    QCOMPARE(app.magatzem().nombreEspectres, int16_t(0));
    QVERIFY(missatges.mostrats.empty());
    // As after a click in the list, "Obrir" then loads that path.
    if (llistat) {
        fitxers->setCurrentItem(fitxers->currentItem());
        emit fitxers->clicat();
        QCOMPARE(control<QLineEdit>(f1, QStringLiteral("FitxObrir"))->text(), QDir::toNativeSeparators(cami));
    }
}

void TstEscriptori::deixaCarpeta()
{
    Carpeta c;
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.showMaximized();
    auto dades = ambUrls({QUrl::fromLocalFile(c.cami("sub")).toString()});
    QVERIFY(deixa(&f1, dades.get()));
    QCOMPARE(control<LlistaCarpetes>(f1, QStringLiteral("DirObrir"))->path(), c.cami("sub"));
    QCOMPARE(control<LlistaFitxers>(f1, QStringLiteral("FileObrir"))->path(), c.cami("sub"));
    QCOMPARE(control<QLineEdit>(f1, QStringLiteral("FitxObrir"))->text(), QString());
}

void TstEscriptori::ignoraLaResta_data()
{
    QTest::addColumn<int>("cas");
    QTest::newRow("two files") << 0;
    QTest::newRow("a file that is not there") << 1;
    QTest::newRow("a web address") << 2;
    QTest::newRow("plain text") << 3;
    QTest::newRow("no urls at all") << 4;
}

void TstEscriptori::ignoraLaResta()
{
    QFETCH(int, cas);
    Carpeta c;
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.showMaximized();
    auto* dir = control<LlistaCarpetes>(f1, QStringLiteral("DirObrir"));
    const QString abans = dir->path();
    std::unique_ptr<QMimeData> dades;
    switch (cas) {
    case 0: dades = ambUrls({QUrl::fromLocalFile(c.cami("a.cal")).toString(), QUrl::fromLocalFile(c.cami("b.bin")).toString()}); break;
    case 1: dades = ambUrls({QUrl::fromLocalFile(c.cami("cap.cal")).toString()}); break;
    case 2: dades = ambUrls({QStringLiteral("https://example.org/a.cal")}); break;
    case 3:
        dades = std::make_unique<QMimeData>();
        dades->setText(c.cami("a.cal"));
        break;
    default: dades = std::make_unique<QMimeData>(); break;
    }
    QVERIFY(!deixa(&f1, dades.get()));
    // Delivered anyway, the drop changes nothing.
    QDropEvent deixada(QPointF(5, 5), Qt::CopyAction, dades.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&f1, &deixada);
    QVERIFY(!deixada.isAccepted());
    QCOMPARE(dir->path(), abans);
    QCOMPARE(control<QLineEdit>(f1, QStringLiteral("FitxObrir"))->text(), QString());
}

void TstEscriptori::deixaSobreUnQuadreDeText()
{
    Carpeta c;
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.showMaximized();
    auto* fitx = control<QLineEdit>(f1, QStringLiteral("FitxObrir"));
    auto* eme = control<QLineEdit>(f1, QStringLiteral("eme"));
    const QString emeAbans = eme->text();
    // The file's path replaces FitxObrir instead of its address being typed into the box it fell on.
    // File managers offer the address as plain text too, which a text box would take.
    auto dades = ambUrls({QUrl::fromLocalFile(c.cami("b.bin")).toString()});
    dades->setText(QUrl::fromLocalFile(c.cami("b.bin")).toString());
    QVERIFY(deixa(eme, dades.get()));
    QCOMPARE(eme->text(), emeAbans);
    QCOMPARE(fitx->text(), QDir::toNativeSeparators(c.cami("b.bin")));
    QCOMPARE(control<LlistaFitxers>(f1, QStringLiteral("FileObrir"))->fitxerSeleccionat(), QStringLiteral("b.bin"));
}

void TstEscriptori::ordres_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<double>("escala"); // 0 for none
    QTest::addColumn<std::vector<Obertura>>("obertures");
    const QString cal = mostra("mostra1.cal");
    const QString bin = mostra("mostra1.bin");
    QTest::newRow("nothing") << QStringList{"zentavo"} << 0.0 << std::vector<Obertura>{};
    QTest::newRow("--escala") << QStringList{"zentavo", "--escala", "1.5"} << 1.5 << std::vector<Obertura>{};
    QTest::newRow("--escala=") << QStringList{"zentavo", "--escala=2"} << 2.0 << std::vector<Obertura>{};
    QTest::newRow("relative --cal, from the current folder")
        << QStringList{"zentavo", "--cal", "mostra1.cal"} << 0.0 << std::vector<Obertura>{{FormatFitxer::Text, cal}};
    QTest::newRow("mixed, in the order given")
        << QStringList{"zentavo", "--bin", bin, "--cal", "mostra1.cal", "--bin=mostra2.bin", "--cal", "cap.cal"} << 0.0
        << std::vector<Obertura>{{FormatFitxer::Binari, bin},
                                 {FormatFitxer::Text, cal},
                                 {FormatFitxer::Binari, mostra("mostra2.bin")},
                                 {FormatFitxer::Text, mostra("cap.cal")}};
    QTest::newRow("an empty name stays empty")
        << QStringList{"zentavo", "--cal", ""} << 0.0 << std::vector<Obertura>{{FormatFitxer::Text, QString()}};
}

void TstEscriptori::ordres()
{
    QFETCH(QStringList, args);
    QFETCH(double, escala);
    QFETCH(std::vector<Obertura>, obertures);
    const liniaOrdres::Ordres o = llegeixOrdres(args);
    QCOMPARE(o.escala.value_or(0.0), escala);
    QCOMPARE(o.obertures.size(), obertures.size());
    for (std::size_t i = 0; i < obertures.size(); ++i) {
        QCOMPARE(int(o.obertures[i].format), int(obertures[i].format));
        QCOMPARE(o.obertures[i].cami, obertures[i].cami);
    }
}

void TstEscriptori::escalaDolentaEsRefusa()
{
    QCommandLineParser parser;
    liniaOrdres::defineix(parser);
    QVERIFY(parser.parse({"zentavo", "--escala", "gran"}));
    QString error;
    QVERIFY(!liniaOrdres::llegeix(parser, &error));
    QVERIFY(error.contains(QStringLiteral("gran")));
}

void TstEscriptori::abansDeLaplicacio_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("escala"); // null for none
    QTest::addColumn<bool>("nomesText");
    QTest::newRow("nothing") << QStringList{"zentavo"} << QString() << false;
    QTest::newRow("--escala 2") << QStringList{"zentavo", "--escala", "2"} << "2" << false;
    QTest::newRow("--escala=1.5") << QStringList{"zentavo", "--escala=1.5"} << "1.5" << false;
    QTest::newRow("the last one counts") << QStringList{"zentavo", "--escala", "2", "--escala", "3"} << "3" << false;
    QTest::newRow("a file named --escala") << QStringList{"zentavo", "--cal", "--escala", "x"} << QString() << false;
    QTest::newRow("after --") << QStringList{"zentavo", "--", "--escala", "2"} << QString() << false;
    QTest::newRow("--help") << QStringList{"zentavo", "--help"} << QString() << true;
    QTest::newRow("-h") << QStringList{"zentavo", "-h"} << QString() << true;
    QTest::newRow("--version") << QStringList{"zentavo", "--version"} << QString() << true;
    QTest::newRow("a file named --help") << QStringList{"zentavo", "--bin", "--help"} << QString() << false;
}

void TstEscriptori::abansDeLaplicacio()
{
    QFETCH(QStringList, args);
    QFETCH(QString, escala);
    QFETCH(bool, nomesText);
    std::vector<QByteArray> bytes;
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv = argvDe(bytes);
    const int argc = int(bytes.size());
    const std::optional<QString> e = liniaOrdres::escalaEscrita(argc, argv.data());
    QCOMPARE(e.has_value(), !escala.isNull());
    if (e)
        QCOMPARE(*e, escala);
    QCOMPARE(liniaOrdres::nomesText(argc, argv.data()), nomesText);
}

void TstEscriptori::obreEnComencar_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("missatges");
    QTest::addColumn<QStringList>("carregats"); // captions of fitxergen(0), (1), ...
    QTest::addColumn<int>("opcio");             // OptionEx checked afterwards
    const QString f = QString::fromUtf8(textos::formatIncorrecte);
    QTest::newRow("a missing file: the format message, and the program starts")
        << QStringList{"zentavo", "--cal", "cap.cal"} << QStringList{f} << QStringList{} << 0;
    QTest::newRow("text then binary")
        << QStringList{"zentavo", "--cal", "mostra1.cal", "--bin", "mostra1.bin"} << QStringList{}
        << QStringList{mostra("mostra1.cal"), mostra("mostra1.bin")} << 1;
    QTest::newRow("a failure between two loads")
        << QStringList{"zentavo", "--bin", "mostra2.bin", "--cal", "mostra1.bin", "--cal", "mostra2.cal"}
        << QStringList{f} << QStringList{mostra("mostra2.bin"), mostra("mostra2.cal")} << 0;
    QTest::newRow("an empty name, as Obrir with nothing chosen")
        << QStringList{"zentavo", "--cal", ""} << QStringList{QString::fromUtf8(textos::seleccionaArxiu)}
        << QStringList{} << 0;
}

void TstEscriptori::obreEnComencar()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, missatges);
    QFETCH(QStringList, carregats);
    QFETCH(int, opcio);
    MissatgesFals fals;
    Aplicacio app(fals);
    app.inicia(llegeixOrdres(args).obertures);
    // The splash comes first, exactly as without a command line; nothing is loaded yet.
    QVERIFY(app.finestraInici().isVisible());
    QCOMPARE(app.magatzem().nombreEspectres, int16_t(0));
    Form1& f1 = app.finestraPrincipal();
    QTRY_VERIFY(f1.isVisible());
    QTRY_COMPARE(int(fals.mostrats.size()) + app.magatzem().nombreEspectres,
                 int(missatges.size() + carregats.size()));
    QVERIFY(!app.finestraInici().isVisible());
    QStringList mostrats;
    for (const std::string& m : fals.mostrats)
        mostrats << QString::fromStdString(m);
    QCOMPARE(mostrats, missatges);
    QCOMPARE(app.magatzem().nombreEspectres, int16_t(carregats.size()));
    for (int s = 0; s < carregats.size(); ++s) {
        QCOMPARE(control<Etiqueta>(f1, QStringLiteral("fitxergen(%1)").arg(s))->caption(), carregats[s]);
        auto* casella = control<QAbstractButton>(app.form2(), QStringLiteral("fitxer(%1)").arg(s));
        QCOMPARE(casella->text(), carregats[s]);
        QVERIFY(casella->isChecked());
    }
    QVERIFY(control<QAbstractButton>(f1, QStringLiteral("OptionEx(%1)").arg(opcio))->isChecked());
    // The last path stays in FitxObrir, as after a load by hand.
    const liniaOrdres::Ordres o = llegeixOrdres(args);
    QCOMPARE(control<QLineEdit>(f1, QStringLiteral("FitxObrir"))->text(), o.obertures.back().cami);
    // Its start shows, as for a path the file list puts there.
    QCOMPARE(control<QLineEdit>(f1, QStringLiteral("FitxObrir"))->cursorPosition(), 0);
}

void TstEscriptori::senseOrdresComencaComSempre()
{
    MissatgesFals fals;
    Aplicacio app(fals);
    app.inicia(llegeixOrdres({"zentavo"}).obertures);
    QVERIFY(app.finestraInici().isVisible());
    Form1& f1 = app.finestraPrincipal();
    QTRY_VERIFY(f1.isVisible());
    QTest::qWait(50);
    QVERIFY(fals.mostrats.empty());
    QCOMPARE(app.magatzem().nombreEspectres, int16_t(0));
    QCOMPARE(control<QLineEdit>(f1, QStringLiteral("FitxObrir"))->text(), QString());
    QVERIFY(control<QAbstractButton>(f1, QStringLiteral("OptionEx(0)"))->isChecked());
}

void TstEscriptori::programaRespon_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("codi");
    QTest::addColumn<QString>("sortida"); // expected in standard output
    QTest::addColumn<QString>("errors");  // expected in standard error
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Zentavo 1.1 (" << QString();
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--cal <FITXER>" << QString();
    QTest::newRow("--help lists --bin") << QStringList{"--help"} << 0 << "--bin <FITXER>" << QString();
    QTest::newRow("--help lists --escala") << QStringList{"--help"} << 0 << "--escala <F>" << QString();
    QTest::newRow("--escala that is no factor") << QStringList{"--escala", "gran"} << 1 << QString() << "gran";
    QTest::newRow("an unknown option") << QStringList{"--desconeguda"} << 1 << QString() << "desconeguda";
    QTest::newRow("--cal without a file") << QStringList{"--cal"} << 1 << QString() << "cal";
}

void TstEscriptori::programaRespon()
{
    QFETCH(QStringList, args);
    QFETCH(int, codi);
    QFETCH(QString, sortida);
    QFETCH(QString, errors);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // --help and --version need no display at all; the errors are found on the offscreen platform.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    if (codi == 0)
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    else
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZENTAVO_PROGRAMA), args);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), codi);
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(p.readAllStandardError());
    if (!sortida.isEmpty())
        QVERIFY2(out.contains(sortida), qPrintable(out));
    if (!errors.isEmpty())
        QVERIFY2(err.contains(errors), qPrintable(err));
}

QTEST_MAIN(TstEscriptori)
#include "tst_escriptori.moc"
