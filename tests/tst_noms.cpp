// Names the lists and captions must show whole: names that are not UTF-8, control characters, long
// names and paths; the folder list holds folders only.
#include "ProgramaIniciat.h"
#include "Aplicacio.h"
#include "Control.h"
#include "Controls.h"
#include "Form1.h"
#include "Form2.h"
#include "Llistes.h"
#include "Magatzem.h"
#include "MissatgesFals.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

struct Programa : ProgramaIniciat {
    LlistaCarpetes* carpetes() { return control<LlistaCarpetes>(f1, QStringLiteral("DirObrir")); }
    LlistaFitxers* fitxers() { return control<LlistaFitxers>(f1, QStringLiteral("FileObrir")); }
    QuadreText* fitxObrir() { return control<QuadreText>(f1, QStringLiteral("FitxObrir")); }
    Etiqueta* fitxergen(int s) { return elementDe<Etiqueta>(f1, QStringLiteral("fitxergen"), s); }
    Casella3D* fitxer(int s) { return elementDe<Casella3D>(app.form2(), QStringLiteral("fitxer"), s); }

    QStringList entrades(QListWidget* l)
    {
        QStringList t;
        for (int i = 0; i < l->count(); ++i)
            t << l->item(i)->text();
        return t;
    }
    // A click on the file list's entry, as the user gives it.
    void clica(int fila)
    {
        LlistaFitxers* l = fitxers();
        QListWidgetItem* item = l->item(fila);
        QVERIFY(item);
        l->scrollToItem(item);
        QTest::mouseClick(l->viewport(), Qt::LeftButton, {}, l->visualItemRect(item).center());
    }
    void obrir() { QTest::mouseClick(elementDe<BotoPush>(f1, QStringLiteral("Command1Abrir"), 0), Qt::LeftButton); }
};

QByteArray espectre()
{
    QFile f(QStringLiteral(ZENTAVO_SAMPLES_DIR "/mostra1.cal"));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("no sample");
    return f.readAll();
}

// A name that is not UTF-8 cannot be removed through Qt's own names; this removes it by its bytes.
struct EsborraEnSortir {
    QByteArray cami;
    ~EsborraEnSortir() { ::unlink(cami.constData()); }
};

// A file under a name given byte for byte, as the folder holds it.
bool escriu(const QByteArray& cami, const QByteArray& dades)
{
    FILE* f = std::fopen(cami.constData(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(dades.constData(), 1, size_t(dades.size()), f) == size_t(dades.size());
    return std::fclose(f) == 0 && ok;
}

} // namespace

class TstNoms : public QObject {
    Q_OBJECT
private slots:
    void nomNoUtf8();
    void controlsVisibles_data();
    void controlsVisibles();
    void nomesCarpetes();
    void nomsLlargs();
    void camiSencer();
};

void TstNoms::nomNoUtf8()
{
    QTemporaryDir dir;
    const EsborraEnSortir brut{QFile::encodeName(dir.path()) + "/espectre_\xff\xfe.cal"};
    QVERIFY(escriu(brut.cami, espectre()));
    Programa p;
    QVERIFY(p.carpetes()->posaCami(dir.path()));
    // Listed, with a replacement character for each byte that is not UTF-8 ...
    QCOMPARE(p.entrades(p.fitxers()), QStringList{QStringLiteral("espectre_\uFFFD\uFFFD.cal")});
    p.clica(0);
    QCOMPARE(p.fitxObrir()->text(), dir.path() + QStringLiteral("/espectre_\uFFFD\uFFFD.cal"));
    // ... and loaded by its own bytes.
    p.obrir();
    QCOMPARE(p.missatges.mostrats, std::vector<std::string>{});
    QCOMPARE(int(p.app.magatzem().nombreEspectres), 1);
    QCOMPARE(p.fitxergen(0)->caption(), p.fitxObrir()->text());
    QVERIFY(p.fitxer(0)->isChecked());
}

void TstNoms::controlsVisibles_data()
{
    QTest::addColumn<QByteArray>("nom");
    QTest::addColumn<QString>("vist");
    QTest::newRow("line feed") << QByteArray("a\nb.cal") << QStringLiteral("a\\nb.cal");
    QTest::newRow("tab") << QByteArray("a\tb.cal") << QStringLiteral("a\\tb.cal");
    QTest::newRow("carriage return") << QByteArray("a\rb.cal") << QStringLiteral("a\\rb.cal");
    QTest::newRow("escape and delete") << QByteArray("a\x1b\x7f"
                                                     "b.cal")
                                       << QStringLiteral("a\\x1b\\x7fb.cal");
}

void TstNoms::controlsVisibles()
{
    QFETCH(QByteArray, nom);
    QFETCH(QString, vist);
    QTemporaryDir dir;
    QVERIFY(escriu(QFile::encodeName(dir.path()) + '/' + nom, espectre()));
    Programa p;
    QVERIFY(p.carpetes()->posaCami(dir.path()));
    QCOMPARE(p.entrades(p.fitxers()), QStringList{vist});
    p.clica(0);
    p.obrir();
    QCOMPARE(p.missatges.mostrats, std::vector<std::string>{});
    QCOMPARE(int(p.app.magatzem().nombreEspectres), 1);
    // Every caption shows the whole name on its one line.
    const QString cami = dir.path() + QLatin1Char('/') + vist;
    QCOMPARE(p.fitxObrir()->text(), cami);
    QCOMPARE(p.fitxergen(0)->caption(), cami);
    QCOMPARE(p.fitxer(0)->text(), cami);
}

void TstNoms::nomesCarpetes()
{
    QTemporaryDir dir;
    const QDir d(dir.path());
    QVERIFY(d.mkdir(QStringLiteral("real")));
    QVERIFY(QFile::link(d.filePath(QStringLiteral("real")), d.filePath(QStringLiteral("enllac"))));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), d.filePath(QStringLiteral("zero"))));
    QVERIFY(QFile::link(QStringLiteral("/no/such/place"), d.filePath(QStringLiteral("trencat"))));
    QVERIFY(escriu(QFile::encodeName(d.filePath(QStringLiteral("fitxer.cal"))), espectre()));
    QVERIFY(QFile::link(d.filePath(QStringLiteral("fitxer.cal")), d.filePath(QStringLiteral("enllac.cal"))));
    Programa p;
    QVERIFY(p.carpetes()->posaCami(dir.path()));
    // The folders inside come after the path's own, one per level.
    const QStringList carpetes = p.entrades(p.carpetes()).mid(p.carpetes()->currentRow() + 1);
    QCOMPARE(carpetes, (QStringList{QStringLiteral("enllac"), QStringLiteral("real")}));
    QCOMPARE(p.entrades(p.fitxers()), (QStringList{QStringLiteral("enllac.cal"), QStringLiteral("fitxer.cal")}));
}

void TstNoms::nomsLlargs()
{
    // Two names that differ only at their end do not look alike in the list.
    QTemporaryDir dir;
    const QString arrel = QStringLiteral("espectre_de_prova_del_detector_de_germani_hiperpur_");
    for (const char* final : {"0001.cal", "0002.cal"})
        QVERIFY(escriu(QFile::encodeName(dir.path() + QLatin1Char('/') + arrel + QLatin1String(final)), espectre()));
    Programa p;
    QVERIFY(p.carpetes()->posaCami(dir.path()));
    LlistaFitxers* l = p.fitxers();
    QCOMPARE(l->count(), 2);
    // What shows of each row.
    const QRect r0 = l->visualItemRect(l->item(0)).intersected(l->viewport()->rect());
    const QRect r1 = l->visualItemRect(l->item(1)).intersected(l->viewport()->rect());
    QVERIFY2(l->fontMetrics().horizontalAdvance(l->item(0)->text()) > r0.width(), "the names fit: nothing to show");
    const QImage fila0 = l->viewport()->grab(r0).toImage();
    const QImage fila1 = l->viewport()->grab(r1).toImage();
    QCOMPARE(fila0.size(), fila1.size());
    QVERIFY(fila0 != fila1);
}

void TstNoms::camiSencer()
{
    // A path far longer than the labels: the caption stays, the whole path is the tooltip and the
    // accessible description.
    QTemporaryDir dir;
    const QString carpeta =
        dir.path() + QStringLiteral("/mesures_del_laboratori_de_radioactivitat/campanya_de_primavera");
    QVERIFY(QDir().mkpath(carpeta));
    QVERIFY(escriu(QFile::encodeName(carpeta + QStringLiteral("/mostra.cal")), espectre()));
    Programa p;
    QVERIFY(p.carpetes()->posaCami(carpeta));
    p.clica(0);
    const QString cami = carpeta + QStringLiteral("/mostra.cal");
    QCOMPARE(p.fitxObrir()->text(), cami);
    // Its start shows, as in a text box the program sets.
    QCOMPARE(p.fitxObrir()->cursorPosition(), 0);
    p.obrir();
    QCOMPARE(int(p.app.magatzem().nombreEspectres), 1);
    for (QWidget* w : {static_cast<QWidget*>(p.fitxergen(0)), static_cast<QWidget*>(p.fitxer(0))}) {
        QCOMPARE(w->toolTip(), cami);
        QCOMPARE(w->accessibleDescription(), cami);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        QVERIFY(a);
        QCOMPARE(a->text(QAccessible::Description), cami);
    }
    QCOMPARE(p.fitxergen(0)->caption(), cami);
    QCOMPARE(p.fitxer(0)->text(), cami);
}

QTEST_MAIN(TstNoms)
#include "tst_noms.moc"
