#include "Llistes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList entrades(const QListWidget& l)
{
    QStringList res;
    for (int i = 0; i < l.count(); ++i)
        res << l.item(i)->text();
    return res;
}

void creaFitxer(const QString& cami)
{
    QFile f(cami);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("1\n");
}

} // namespace

class TstLlistes : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void patrons_data();
    void patrons();
    void coincideix_data();
    void coincideix();
    void fitxerSeleccionatIClic();
    void fitxersDUnaCarpetaQueNoHiEs();
    void carpetesMostraElCamiIElsFills();
    void carpetesRefusaElQueNoHiEs_data();
    void carpetesRefusaElQueNoHiEs();
    void carpetesDobleClicIEntrar();
    void unitats();

private:
    QTemporaryDir m_dir;
};

void TstLlistes::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QDir d(m_dir.path());
    for (const char* nom : {"b.bin", "A.BIN", "c.cal", "NOEXT", "d.Cal", "e.pca", "espectre.zsp.txt"})
        creaFitxer(d.filePath(QString::fromLatin1(nom)));
    // Folders are never files, whatever their names look like.
    QVERIFY(d.mkdir(QStringLiteral("sub.bin")));
    QVERIFY(d.mkdir(QStringLiteral("Beta")));
    QVERIFY(d.mkdir(QStringLiteral("alpha")));
    creaFitxer(d.filePath(QStringLiteral("alpha/dins.cal")));
}

void TstLlistes::patrons_data()
{
    QTest::addColumn<QString>("patro");
    QTest::addColumn<QStringList>("esperat");
    const QStringList tots{"A.BIN", "b.bin", "c.cal", "d.Cal", "e.pca", "espectre.zsp.txt", "NOEXT"};
    QTest::newRow("*.* is every file") << "*.*" << tots;
    QTest::newRow("*.* with the combo's blank") << " *.*" << tots;
    QTest::newRow("empty pattern") << "" << tots;
    QTest::newRow("*.bin, any case") << "*.bin" << QStringList{"A.BIN", "b.bin"};
    QTest::newRow("*.BIN upper case") << "*.BIN" << QStringList{"A.BIN", "b.bin"};
    QTest::newRow("*.cal") << "*.cal" << QStringList{"c.cal", "d.Cal"};
    QTest::newRow("two patterns") << "*.cal;*.pca" << QStringList{"c.cal", "d.Cal", "e.pca"};
    QTest::newRow("two patterns with blanks") << "*.pca ; *.bin" << QStringList{"A.BIN", "b.bin", "e.pca"};
    QTest::newRow("*.zsp matches whole extensions only") << "*.zsp" << QStringList{};
    QTest::newRow("question mark") << "?.bin" << QStringList{"A.BIN", "b.bin"};
    QTest::newRow("exact name") << "noext" << QStringList{"NOEXT"};
}

void TstLlistes::patrons()
{
    QFETCH(QString, patro);
    QFETCH(QStringList, esperat);
    LlistaFitxers l;
    l.posaCami(m_dir.path());
    l.posaPatro(patro);
    QCOMPARE(l.pattern(), patro);
    QCOMPARE(l.path(), m_dir.path());
    QCOMPARE(entrades(l), esperat);
    // Changing the pattern back lists everything again.
    l.posaPatro(QStringLiteral("*.*"));
    QCOMPARE(l.count(), 7);
}

void TstLlistes::coincideix_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("patro");
    QTest::addColumn<bool>("esperat");
    QTest::newRow("no dot, *.*") << "README"
                                 << "*.*" << true;
    QTest::newRow("dot file, *.*") << ".cal"
                                   << "*.*" << true;
    QTest::newRow("case") << "SPECTRUM.Pca"
                          << "*.pca" << true;
    QTest::newRow("other extension") << "a.cal"
                                     << "*.bin" << false;
    QTest::newRow("extension is a suffix") << "a.binx"
                                           << "*.bin" << false;
    QTest::newRow("second of two") << "a.bin"
                                   << "*.cal;*.bin" << true;
}

void TstLlistes::coincideix()
{
    QFETCH(QString, nom);
    QFETCH(QString, patro);
    QFETCH(bool, esperat);
    QCOMPARE(LlistaFitxers::coincideix(nom, patro), esperat);
}

void TstLlistes::fitxerSeleccionatIClic()
{
    LlistaFitxers l;
    l.resize(200, 150);
    l.posaCami(m_dir.path());
    l.posaPatro(QStringLiteral("*.bin"));
    l.show();
    QVERIFY(QTest::qWaitForWindowExposed(&l));
    QCOMPARE(l.fitxerSeleccionat(), QString());
    QSignalSpy clicat(&l, &LlistaFitxers::clicat);
    const QRect r = l.visualItemRect(l.item(1));
    QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(clicat.count(), 1);
    QCOMPARE(l.fitxerSeleccionat(), QStringLiteral("b.bin"));
    QCOMPARE(l.currentRow(), 1);
    // The keys pick a file as a click does.
    QTest::keyClick(&l, Qt::Key_Up);
    QCOMPARE(clicat.count(), 2);
    QCOMPARE(l.fitxerSeleccionat(), QStringLiteral("A.BIN"));
    // A click below the entries picks nothing.
    QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, QPoint(10, 140));
    QCOMPARE(clicat.count(), 2);
    l.posaPatro(QStringLiteral("*.cal"));
    QCOMPARE(l.fitxerSeleccionat(), QString());
}

void TstLlistes::fitxersDUnaCarpetaQueNoHiEs()
{
    LlistaFitxers l;
    l.posaCami(m_dir.path());
    QVERIFY(l.count() > 0);
    l.posaCami(m_dir.filePath(QStringLiteral("no-such-folder")));
    QCOMPARE(l.count(), 0);
    QCOMPARE(l.fitxerSeleccionat(), QString());
}

void TstLlistes::carpetesMostraElCamiIElsFills()
{
    LlistaCarpetes l;
    QSignalSpy canvi(&l, &LlistaCarpetes::canvi);
    QVERIFY(l.posaCami(m_dir.path()));
    const QString cami = QDir::cleanPath(QDir(m_dir.path()).absolutePath());
    QCOMPARE(l.path(), cami);
    QCOMPARE(canvi.count(), 1);
    // The path's folders from the root down, then the folders inside, sorted without regard to case.
    QStringList esperat{QDir::toNativeSeparators(QDir::rootPath())};
    for (const QString& part : cami.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        esperat << part;
    if (esperat.size() > 1 && esperat.at(1).endsWith(QLatin1Char(':')))
        esperat.removeAt(1); // a drive letter is the root itself
    const int nivells = int(esperat.size());
    esperat << "alpha"
            << "Beta"
            << "sub.bin";
    QCOMPARE(entrades(l), esperat);
    QCOMPARE(l.currentRow(), nivells - 1); // the current folder is picked
    // Setting the same path again changes nothing and raises nothing.
    QVERIFY(l.posaCami(m_dir.path()));
    QCOMPARE(canvi.count(), 1);
}

void TstLlistes::carpetesRefusaElQueNoHiEs_data()
{
    QTest::addColumn<QString>("relatiu");
    QTest::newRow("missing folder") << "no-such-folder";
    QTest::newRow("missing nested folder") << "alpha/no/such";
    QTest::newRow("a file, not a folder") << "c.cal";
    QTest::newRow("empty") << "";
}

void TstLlistes::carpetesRefusaElQueNoHiEs()
{
    QFETCH(QString, relatiu);
    LlistaCarpetes l;
    QVERIFY(l.posaCami(m_dir.filePath(QStringLiteral("alpha"))));
    const QString abans = l.path();
    const QStringList entradesAbans = entrades(l);
    QSignalSpy canvi(&l, &LlistaCarpetes::canvi);
    const QString desti = relatiu.isEmpty() ? QString() : m_dir.filePath(relatiu);
    QVERIFY(!l.posaCami(desti));
    QCOMPARE(l.path(), abans);
    QCOMPARE(entrades(l), entradesAbans);
    QCOMPARE(canvi.count(), 0);
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("no-such-folder")))); // nothing was created
}

void TstLlistes::carpetesDobleClicIEntrar()
{
    LlistaCarpetes l;
    l.resize(300, 400);
    QVERIFY(l.posaCami(m_dir.path()));
    l.show();
    QVERIFY(QTest::qWaitForWindowExposed(&l));
    QSignalSpy canvi(&l, &LlistaCarpetes::canvi);
    const QList<QListWidgetItem*> alpha = l.findItems(QStringLiteral("alpha"), Qt::MatchExactly);
    QCOMPARE(alpha.size(), 1);
    l.scrollToItem(alpha.first());
    const QPoint centre = l.visualItemRect(alpha.first()).center();
    QTest::mouseClick(l.viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(canvi.count(), 0); // one click only picks it
    QTest::mouseDClick(l.viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(canvi.count(), 1);
    QCOMPARE(l.path(), QDir::cleanPath(QDir(m_dir.path()).absoluteFilePath(QStringLiteral("alpha"))));
    // Enter on the folder above goes back up.
    l.setCurrentRow(l.currentRow() - 1);
    QTest::keyClick(&l, Qt::Key_Return);
    QCOMPARE(canvi.count(), 2);
    QCOMPARE(l.path(), QDir::cleanPath(QDir(m_dir.path()).absolutePath()));
}

void TstLlistes::unitats()
{
    LlistaUnitats u;
    QVERIFY(u.count() >= 1);
#ifdef Q_OS_WIN
    QVERIFY(u.itemText(0).endsWith(QLatin1Char(':')));
#else
    QCOMPARE(u.itemText(0), QStringLiteral("/"));
    QCOMPARE(u.unitat(), QStringLiteral("/"));
    for (int i = 0; i < u.count(); ++i)
        QVERIFY(QDir(u.itemText(i)).exists());
#endif
    QSignalSpy canvi(&u, &LlistaUnitats::canvi);
    u.actualitza();
    QCOMPARE(canvi.count(), 0); // refilling is no choice of the user
    QVERIFY(u.posaUnitat(u.itemData(0).toString()));
    QVERIFY(!u.posaUnitat(QStringLiteral("/no/such/drive")));
    if (u.count() > 1) {
        u.setCurrentIndex(1);
        QCOMPARE(canvi.count(), 1);
        QCOMPARE(u.unitat(), u.itemData(1).toString());
    }
}

QTEST_MAIN(TstLlistes)
#include "tst_llistes.moc"
