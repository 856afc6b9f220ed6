#include "Aplicacio.h"
#include "CarpetaExecucio.h"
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

#include <sys/stat.h>

#include <cstdio>
#include <memory>

Q_DECLARE_METATYPE(std::vector<Obertura>)
Q_DECLARE_METATYPE(liniaOrdres::Fi)

namespace {

template <class T> T* control(QWidget& finestra, const QString& nom)
{
    T* c = finestra.findChild<T*>(nom);
    if (!c)
        qFatal("no control %s", qPrintable(nom));
    return c;
}

QString mostra(const char* nom)
{
    return QDir::toNativeSeparators(QStringLiteral(ZENTAVO_SAMPLES_DIR "/") + QLatin1String(nom));
}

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

std::vector<char*> argvDe(std::vector<QByteArray>& args)
{
    std::vector<char*> v;
    for (QByteArray& a : args)
        v.push_back(a.data());
    v.push_back(nullptr);
    return v;
}

// The command line as the program gets it, byte for byte.
liniaOrdres::Lectura llegeixBytes(const QByteArrayList& args)
{
    std::vector<QByteArray> bytes(args.begin(), args.end());
    std::vector<char*> argv = argvDe(bytes);
    return liniaOrdres::llegeix(int(bytes.size()), argv.data());
}

liniaOrdres::Lectura llegeixLectura(const QStringList& args)
{
    QByteArrayList bytes;
    for (const QString& a : args)
        bytes << a.toUtf8();
    return llegeixBytes(bytes);
}

liniaOrdres::Ordres llegeixOrdres(const QStringList& args)
{
    const liniaOrdres::Lectura l = llegeixLectura(args);
    if (l.fi != liniaOrdres::Fi::Continua)
        qFatal("%s", qPrintable(l.text));
    return l.ordres;
}

// A folder holding copies of the samples under names that are not UTF-8.
struct CarpetaBytes {
    QTemporaryDir dir;
    QByteArrayList copies;
    // QTemporaryDir removes by names it holds as text, which such names do not survive.
    ~CarpetaBytes()
    {
        for (const QByteArray& c : copies)
            std::remove(c.constData());
    }
    QByteArray cami(const QByteArray& nom) const { return QFile::encodeName(dir.path()) + '/' + nom; }
    void copia(const char* mostra, const QByteArray& nom)
    {
        copies << cami(nom);
        QFile font(QStringLiteral(ZENTAVO_SAMPLES_DIR "/") + QLatin1String(mostra));
        if (!font.open(QIODevice::ReadOnly))
            qFatal("no sample %s", mostra);
        const QByteArray dades = font.readAll();
        std::FILE* f = std::fopen(cami(nom).constData(), "wb");
        if (!f || std::fwrite(dades.constData(), 1, size_t(dades.size()), f) != size_t(dades.size()))
            qFatal("cannot write the copy");
        std::fclose(f);
    }
};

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
    void nomsEnBytes_data();
    void nomsEnBytes();
    void refusa_data();
    void refusa();
    void abansDeLaplicacio_data();
    void abansDeLaplicacio();

    void obreEnComencar_data();
    void obreEnComencar();
    void obreNomNoUtf8_data();
    void obreNomNoUtf8();
    void senseLlocUnMissatge_data();
    void senseLlocUnMissatge();
    void senseOrdresComencaComSempre();

    void programaRespon_data();
    void programaRespon();
    void carpetaExecucioValida_data();
    void carpetaExecucioValida();
    void senseCarpetaExecucio_data();
    void senseCarpetaExecucio();
};

void TstEscriptori::deixaFitxer_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("patro"); // file-type item chosen before the drop, empty for none
    QTest::addColumn<bool>("llistat");
    QTest::newRow("text file") << "a.cal" << QString() << true;
    QTest::newRow("binary file") << "b.bin" << QString() << true;
    QTest::newRow("hidden by *.bin, still taken") << "a.cal"
                                                  << "*.bin" << false;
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
    case 0:
        dades =
            ambUrls({QUrl::fromLocalFile(c.cami("a.cal")).toString(), QUrl::fromLocalFile(c.cami("b.bin")).toString()});
        break;
    case 1:
        dades = ambUrls({QUrl::fromLocalFile(c.cami("cap.cal")).toString()});
        break;
    case 2:
        dades = ambUrls({QStringLiteral("https://example.org/a.cal")});
        break;
    case 3:
        dades = std::make_unique<QMimeData>();
        dades->setText(c.cami("a.cal"));
        break;
    default:
        dades = std::make_unique<QMimeData>();
        break;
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
        // The bytes the load uses are those of the path written.
        QCOMPARE(o.obertures[i].brut, obertures[i].cami.toUtf8());
    }
}

void TstEscriptori::nomsEnBytes_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QByteArrayList>("bruts"); // the paths' bytes, in order
    QTest::addColumn<QStringList>("visibles"); // the paths as shown
    const QByteArray carpeta = QFile::encodeName(QStringLiteral(ZENTAVO_SAMPLES_DIR)) + '/';
    const QString visible = QStringLiteral(ZENTAVO_SAMPLES_DIR "/");
    const QChar substitut(0xFFFD);
    QTest::newRow("Latin-1 --cal, relative")
        << QByteArrayList{"zentavo", "--cal", "espectre_\xe9.cal"} << QByteArrayList{carpeta + "espectre_\xe9.cal"}
        << QStringList{visible + "espectre_" + substitut + ".cal"};
    QTest::newRow("--bin= with a stray byte, absolute")
        << QByteArrayList{"zentavo", "--bin=/tmp/a\xff\xfe"
                                     "b.bin"}
        << QByteArrayList{"/tmp/a\xff\xfe"
                          "b.bin"}
        << QStringList{QStringLiteral("/tmp/a") + substitut + substitut + "b.bin"};
    QTest::newRow("UTF-8 and not, mixed") << QByteArrayList{"zentavo", "--bin", "\xc3\xa9.bin", "--cal", "\xe9.cal"}
                                          << QByteArrayList{carpeta + "\xc3\xa9.bin", carpeta + "\xe9.cal"}
                                          << QStringList{visible + QChar(0xE9) + ".bin", visible + substitut + ".cal"};
    QTest::newRow("Qt's own options and their values left out")
        << QByteArrayList{"zentavo",       "-platform", "offscreen", "--cal", "a.cal",
                          "-style=fusion", "--reverse", "--bin",     "b.bin"}
        << QByteArrayList{carpeta + "a.cal", carpeta + "b.bin"} << QStringList{visible + "a.cal", visible + "b.bin"};
}

void TstEscriptori::nomsEnBytes()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QByteArrayList, bruts);
    QFETCH(QStringList, visibles);
    const liniaOrdres::Lectura l = llegeixBytes(args);
    QCOMPARE(int(l.fi), int(liniaOrdres::Fi::Continua));
    QCOMPARE(qsizetype(l.ordres.obertures.size()), bruts.size());
    for (qsizetype i = 0; i < bruts.size(); ++i) {
        QCOMPARE(l.ordres.obertures[size_t(i)].brut, bruts[i]);
        QCOMPARE(l.ordres.obertures[size_t(i)].cami, visibles[i]);
    }
}

void TstEscriptori::refusa_data()
{
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<QString>("missatge");
    QTest::newRow("--escala that is no factor")
        << QByteArrayList{"zentavo", "--escala", "gran"} << "--escala: \"gran\" no és un factor de 0.25 a 8.";
    QTest::newRow("an unknown option") << QByteArrayList{"zentavo", "--bogus"}
                                       << "Opció desconeguda: \"--bogus\". Les opcions, amb --help.";
    QTest::newRow("an unknown short option")
        << QByteArrayList{"zentavo", "-x"} << "Opció desconeguda: \"-x\". Les opcions, amb --help.";
    QTest::newRow("two unknown ones, before --help")
        << QByteArrayList{"zentavo", "--bogus", "--help", "--altra=3"}
        << "Opcions desconegudes: \"--bogus\", \"--altra\". Les opcions, amb --help.";
    QTest::newRow("--cal without a file")
        << QByteArrayList{"zentavo", "--bin", "a.bin", "--cal"} << "Falta el valor (FITXER) després de \"--cal\".";
    QTest::newRow("--escala without a factor")
        << QByteArrayList{"zentavo", "--escala"} << "Falta el valor (F) després de \"--escala\".";
    QTest::newRow("--version with a value")
        << QByteArrayList{"zentavo", "--version=2"} << "L'opció \"--version\" no porta cap valor.";
}

void TstEscriptori::refusa()
{
    QFETCH(QByteArrayList, args);
    QFETCH(QString, missatge);
    const liniaOrdres::Lectura l = llegeixBytes(args);
    QCOMPARE(int(l.fi), int(liniaOrdres::Fi::Error));
    QCOMPARE(l.text, missatge);
}

void TstEscriptori::abansDeLaplicacio_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<liniaOrdres::Fi>("fi");
    QTest::addColumn<double>("escala"); // 0 for none
    QTest::addColumn<int>("fitxers");
    using liniaOrdres::Fi;
    QTest::newRow("nothing") << QStringList{"zentavo"} << Fi::Continua << 0.0 << 0;
    QTest::newRow("--escala 2") << QStringList{"zentavo", "--escala", "2"} << Fi::Continua << 2.0 << 0;
    QTest::newRow("the last one counts") << QStringList{"zentavo", "--escala", "2", "--escala", "3"} << Fi::Continua
                                         << 3.0 << 0;
    QTest::newRow("a file named --escala") << QStringList{"zentavo", "--cal", "--escala"} << Fi::Continua << 0.0 << 1;
    QTest::newRow("after --") << QStringList{"zentavo", "--", "--escala", "2"} << Fi::Continua << 0.0
                              << 2; // after "--" both are file names
    QTest::newRow("--help") << QStringList{"zentavo", "--help"} << Fi::Ajuda << 0.0 << 0;
    QTest::newRow("-h") << QStringList{"zentavo", "-h"} << Fi::Ajuda << 0.0 << 0;
    QTest::newRow("-?") << QStringList{"zentavo", "-?"} << Fi::Ajuda << 0.0 << 0;
    QTest::newRow("--help before a wrong factor")
        << QStringList{"zentavo", "--help", "--escala", "x"} << Fi::Ajuda << 0.0 << 0;
    QTest::newRow("--version") << QStringList{"zentavo", "--version"} << Fi::Versio << 0.0 << 0;
    QTest::newRow("-v") << QStringList{"zentavo", "-v"} << Fi::Versio << 0.0 << 0;
    QTest::newRow("a file named --help") << QStringList{"zentavo", "--bin", "--help"} << Fi::Continua << 0.0 << 1;
}

void TstEscriptori::abansDeLaplicacio()
{
    QFETCH(QStringList, args);
    QFETCH(liniaOrdres::Fi, fi);
    QFETCH(double, escala);
    QFETCH(int, fitxers);
    const liniaOrdres::Lectura l = llegeixLectura(args);
    QCOMPARE(int(l.fi), int(fi));
    QCOMPARE(l.ordres.escala.value_or(0.0), escala);
    QCOMPARE(int(l.ordres.obertures.size()), fitxers);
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
    QTest::newRow("text then binary") << QStringList{"zentavo", "--cal", "mostra1.cal", "--bin", "mostra1.bin"}
                                      << QStringList{} << QStringList{mostra("mostra1.cal"), mostra("mostra1.bin")}
                                      << 1;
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
    QTRY_COMPARE(int(fals.mostrats.size()) + app.magatzem().nombreEspectres, int(missatges.size() + carregats.size()));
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

void TstEscriptori::obreNomNoUtf8_data()
{
    QTest::addColumn<QByteArray>("opcio");
    QTest::addColumn<QByteArray>("mostra");
    QTest::addColumn<QByteArray>("nom");
    QTest::addColumn<int>("boto"); // OptionEx checked afterwards
    QTest::newRow("--cal, Latin-1") << QByteArray("--cal") << QByteArray("mostra1.cal")
                                    << QByteArray("espectre_\xe9.cal") << 0;
    QTest::newRow("--bin, a stray byte") << QByteArray("--bin") << QByteArray("mostra2.bin")
                                         << QByteArray("\xff"
                                                       "a.bin")
                                         << 1;
}

// A file whose name is not UTF-8, named on the command line, loads as one picked in the list.
void TstEscriptori::obreNomNoUtf8()
{
    QFETCH(QByteArray, opcio);
    QFETCH(QByteArray, mostra);
    QFETCH(QByteArray, nom);
    QFETCH(int, boto);
    CarpetaBytes c;
    c.copia(mostra.constData(), nom);
    QVERIFY(QDir::setCurrent(c.dir.path()));
    const liniaOrdres::Lectura l = llegeixBytes({"zentavo", opcio, nom});
    QCOMPARE(int(l.fi), int(liniaOrdres::Fi::Continua));
    MissatgesFals fals;
    Aplicacio app(fals);
    app.inicia(l.ordres.obertures);
    QTRY_COMPARE(int(fals.mostrats.size()) + app.magatzem().nombreEspectres, 1);
    QCOMPARE(int(fals.mostrats.size()), 0);
    Form1& f1 = app.finestraPrincipal();
    QVERIFY(control<QAbstractButton>(f1, QStringLiteral("OptionEx(%1)").arg(boto))->isChecked());
    QCOMPARE(control<Etiqueta>(f1, QStringLiteral("fitxergen(0)"))->caption(), QFile::decodeName(c.cami(nom)));
}

void TstEscriptori::senseLlocUnMissatge_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("altres");    // the messages before the one for want of room
    QTest::addColumn<QStringList>("senseLloc"); // the names it lists, all of them
    QTest::addColumn<int>("carregats");
    const QString cal = mostra("mostra1.cal");
    const QString bin = mostra("mostra1.bin");
    auto repetit = [](int n, const QString& opcio, const QString& nom) {
        QStringList l;
        for (int i = 0; i < n; ++i)
            l << opcio << nom;
        return l;
    };
    // The text reader takes seven spectra, the binary one eight.
    QTest::newRow("eight --cal: seven load, the eighth named in the message")
        << QStringList{"zentavo"} + repetit(8, "--cal", "mostra1.cal") << QStringList{} << QStringList{cal} << 7;
    QTest::newRow("a thousand --cal: one message") << QStringList{"zentavo"} + repetit(1000, "--cal", "mostra1.cal")
                                                   << QStringList{} << QStringList(993, cal) << 7;
    QTest::newRow("ten --bin: eight load")
        << QStringList{"zentavo"} + repetit(10, "--bin", "mostra1.bin") << QStringList{} << QStringList{bin, bin} << 8;
    QTest::newRow("a --bin after the refused --cal still loads")
        << QStringList{"zentavo"} + repetit(9, "--cal", "mostra1.cal") + QStringList{"--bin", "mostra1.bin"}
        << QStringList{} << QStringList{cal, cal} << 8;
    QTest::newRow("a missing file keeps its own message")
        << QStringList{"zentavo", "--cal", "cap.cal"} + repetit(8, "--cal", "mostra1.cal")
        << QStringList{QString::fromUtf8(textos::formatIncorrecte)} << QStringList{cal} << 7;
    QTest::newRow("room for all: no such message")
        << QStringList{"zentavo"} + repetit(7, "--cal", "mostra1.cal") << QStringList{} << QStringList{} << 7;
}

void TstEscriptori::senseLlocUnMissatge()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, altres);
    QFETCH(QStringList, senseLloc);
    QFETCH(int, carregats);
    MissatgesFals fals;
    Aplicacio app(fals);
    app.inicia(llegeixOrdres(args).obertures);
    const int missatges = int(altres.size()) + (senseLloc.isEmpty() ? 0 : 1);
    QTRY_COMPARE(int(fals.mostrats.size()) + app.magatzem().nombreEspectres, missatges + carregats);
    // Give a late message the time to come.
    QTest::qWait(50);
    QCOMPARE(int(fals.mostrats.size()), missatges);
    QCOMPARE(int(app.magatzem().nombreEspectres), carregats);
    for (int i = 0; i < altres.size(); ++i)
        QCOMPARE(QString::fromStdString(fals.mostrats[size_t(i)]), altres[i]);
    if (senseLloc.isEmpty())
        return;
    // The refusal, then the first twenty names one a line, then how many more.
    QStringList linies = QString::fromStdString(fals.mostrats.back()).split(QLatin1Char('\n'));
    QCOMPARE(linies.takeFirst(), QString::fromUtf8(textos::massaEspectres));
    QCOMPARE(linies.takeFirst(), QString());
    QCOMPARE(linies.takeFirst(), QStringLiteral("No s'han obert:"));
    const qsizetype mostrats = std::min<qsizetype>(senseLloc.size(), 20);
    QCOMPARE(linies.mid(0, mostrats), senseLloc.mid(0, mostrats));
    if (senseLloc.size() > 20)
        QCOMPARE(linies.mid(mostrats), QStringList{QStringLiteral("i %1 més.").arg(senseLloc.size() - 20)});
    else
        QCOMPARE(linies.size(), mostrats);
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
    QTest::addColumn<QString>("errors");  // standard error, whole; null when only the output is looked at
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "Zentavo 1.1 ("
                               << "";
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Ús: zentavo [opcions] [fitxer...]\n"
                            << "";
    QTest::newRow("--help lists --cal") << QStringList{"--help"} << 0 << "--cal <FITXER>"
                                        << "";
    QTest::newRow("--help lists --bin") << QStringList{"--help"} << 0 << "--bin <FITXER>"
                                        << "";
    QTest::newRow("--help lists --escala") << QStringList{"--help"} << 0 << "--escala <F>"
                                           << "";
    QTest::newRow("--help in Catalan") << QStringList{"--help"} << 0 << "-h, -?, --help"
                                       << "";
    QTest::newRow("--help after Qt's -platform") << QStringList{"-platform", "xcb", "--help"} << 0 << "Opcions:\n"
                                                 << "";
    QTest::newRow("--escala that is no factor")
        << QStringList{"--escala", "gran"} << 1 << QString() << "--escala: \"gran\" no és un factor de 0.25 a 8.\n";
    QTest::newRow("an unknown option") << QStringList{"--bogus"} << 1 << QString()
                                       << "Opció desconeguda: \"--bogus\". Les opcions, amb --help.\n";
    QTest::newRow("--cal without a file")
        << QStringList{"--cal"} << 1 << QString() << "Falta el valor (FITXER) després de \"--cal\".\n";
    const QString senseX = QString::fromUtf8("Zentavo necessita una pantalla i no n'hi ha cap: DISPLAY no està "
                                             "definida (ni WAYLAND_DISPLAY).\n");
    QTest::newRow("a file and no display: said, not aborted")
        << QStringList{"--cal", "mostra1.cal"} << 1 << QString() << senseX;
    QTest::newRow("no options and no display") << QStringList{} << 1 << QString() << senseX;
}

// The answers that end the program need no display: run with none, on Qt's default platform (xcb),
// which would abort the program if it were started.
void TstEscriptori::programaRespon()
{
    QFETCH(QStringList, args);
    QFETCH(int, codi);
    QFETCH(QString, sortida);
    QFETCH(QString, errors);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* nom : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QLatin1String(nom));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZENTAVO_PROGRAMA), args);
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), codi);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (!sortida.isEmpty())
        QVERIFY2(out.contains(sortida), qPrintable(out));
    if (!errors.isNull())
        QCOMPARE(err, errors);
    if (codi != 0)
        QCOMPARE(out, QString());
}

void TstEscriptori::carpetaExecucioValida_data()
{
    QTest::addColumn<QString>("cas");
    QTest::addColumn<bool>("valida");
    QTest::newRow("a folder of one's own, 0700") << "propia" << true;
    QTest::newRow("0755") << "oberta" << false;
    QTest::newRow("0500") << "nomesLectura" << false;
    QTest::newRow("a link to a good one") << "enllac" << false;
    QTest::newRow("a file") << "fitxer" << false;
    QTest::newRow("not there") << "cap" << false;
    QTest::newRow("empty") << "" << false;
}

void TstEscriptori::carpetaExecucioValida()
{
    QFETCH(QString, cas);
    QFETCH(bool, valida);
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + '/';
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("propia")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("oberta")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("nomesLectura")));
    QVERIFY(::chmod(base + "propia", 0700) == 0 && ::chmod(base + "oberta", 0755) == 0 &&
            ::chmod(base + "nomesLectura", 0500) == 0);
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("propia")), dir.filePath(QStringLiteral("enllac"))));
    QFile f(dir.filePath(QStringLiteral("fitxer")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    QCOMPARE(carpetaExecucio::valida(cas.isEmpty() ? QByteArray() : base + cas.toUtf8()), valida);
}

void TstEscriptori::senseCarpetaExecucio_data()
{
    QTest::addColumn<QString>("runtime"); // "" unset, else a folder made under the temporary one
    QTest::addColumn<int>("mode");
    QTest::newRow("no XDG_RUNTIME_DIR") << QString() << 0;
    QTest::newRow("XDG_RUNTIME_DIR open to others") << "oberta" << 0755;
    QTest::newRow("a usable XDG_RUNTIME_DIR") << "propia" << 0700;
}

// Started without a usable runtime folder, the program makes none (Qt's fallback would go under TMPDIR)
// and says nothing about it; the run goes as far as the main window's first paint.
void TstEscriptori::senseCarpetaExecucio()
{
    QFETCH(QString, runtime);
    QFETCH(int, mode);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("tmp")));
    const QString tmp = dir.filePath(QStringLiteral("tmp"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ZENTAVO_TEMPS_INICI"), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty()) {
        QVERIFY(QDir(dir.path()).mkdir(runtime));
        QVERIFY(::chmod(QFile::encodeName(dir.filePath(runtime)).constData(), mode_t(mode)) == 0);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(runtime));
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZENTAVO_PROGRAMA), QStringList{});
    QVERIFY(p.waitForStarted());
    QByteArray sortida;
    while (!sortida.contains("pintada Form1") && p.state() == QProcess::Running && p.waitForReadyRead(20000))
        sortida += p.readAllStandardOutput();
    p.kill();
    p.waitForFinished();
    QVERIFY2(sortida.contains("pintada Form1"), sortida.constData());
    QCOMPARE(QDir(tmp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System), QStringList());
    if (!runtime.isEmpty())
        QCOMPARE(QDir(dir.filePath(runtime)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList());
    const QByteArray errors = p.readAllStandardError();
    QVERIFY2(!errors.contains("XDG_RUNTIME_DIR not set") && !errors.contains("runtime-"), errors.constData());
}

QTEST_MAIN(TstEscriptori)
#include "tst_escriptori.moc"
