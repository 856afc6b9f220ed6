// Replays every input the fuzzers ever found a fault with (fuzz/corpus/regressions), the seed corpora
// and the samples through both readers, checking what any load must end in.
#include "PropietatLectors.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

class TstRegressions : public QObject {
    Q_OBJECT
private slots:
    void corpusPresent();
    void propietat_data();
    void propietat();

private:
    static QStringList fitxers(const QString& carpeta);
    static QStringList totsElsFitxers();
};

QStringList TstRegressions::fitxers(const QString& carpeta)
{
    QStringList llista;
    const QDir dir(carpeta);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name))
        llista << f.absoluteFilePath();
    return llista;
}

QStringList TstRegressions::totsElsFitxers()
{
    const QString corpus = QStringLiteral(ZENTAVO_CORPUS_DIR);
    return fitxers(corpus + "/regressions") + fitxers(corpus + "/fuzz_binari") + fitxers(corpus + "/fuzz_text") +
           fitxers(QStringLiteral(ZENTAVO_SAMPLES_DIR));
}

void TstRegressions::corpusPresent()
{
    // Hidden files (the folder keeper) are not inputs.
    QVERIFY(QDir(QStringLiteral(ZENTAVO_CORPUS_DIR) + "/regressions").exists());
    QVERIFY2(fitxers(QStringLiteral(ZENTAVO_CORPUS_DIR) + "/fuzz_binari").size() >= 5, "binary seeds missing");
    QVERIFY2(fitxers(QStringLiteral(ZENTAVO_CORPUS_DIR) + "/fuzz_text").size() >= 5, "text seeds missing");
}

void TstRegressions::propietat_data()
{
    QTest::addColumn<QString>("cami");
    QTest::addColumn<int>("lector");
    QTest::addColumn<int>("previs");
    for (const QString& f : totsElsFitxers()) {
        const QString nom = QFileInfo(f).dir().dirName() + "/" + QFileInfo(f).fileName();
        // First slot, the last slot each reader fills, and for the text reader the refusal when full.
        for (int previs : {0, 6, 7}) {
            QTest::addRow("%s bin %d", qPrintable(nom), previs) << f << int(propietat::Lector::Binari) << previs;
            QTest::addRow("%s cal %d", qPrintable(nom), previs) << f << int(propietat::Lector::Text) << previs;
        }
    }
}

void TstRegressions::propietat()
{
    QFETCH(QString, cami);
    QFETCH(int, lector);
    QFETCH(int, previs);
    const std::string falla = propietat::comprova(propietat::Lector(lector), cami.toStdString(), previs);
    QVERIFY2(falla.empty(), falla.c_str());
}

QTEST_GUILESS_MAIN(TstRegressions)
#include "tst_regressions.moc"
