#include "MemoriaSistema.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Where each block is written, so the compiler cannot drop a malloc/free pair it sees unused.
void* volatile g_vist = nullptr;

// Resident memory of this process, in bytes.
long long residents()
{
    long long paginesTotal = 0, paginesResidents = 0;
    FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    const int llegits = std::fscanf(f, "%lld %lld", &paginesTotal, &paginesResidents);
    std::fclose(f);
    return llegits == 2 ? paginesResidents * sysconf(_SC_PAGESIZE) : -1;
}

// A block with every page touched, as a picture being drawn is.
char* tocat(std::size_t mida)
{
    auto* p = static_cast<char*>(std::malloc(mida));
    if (p)
        std::memset(p, 0x5a, mida);
    g_vist = p;
    return p;
}

// Threads of this process now.
int fils()
{
    const QDir tasques(QStringLiteral("/proc/self/task"));
    return tasques.exists() ? int(tasques.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size()) : -1;
}

bool sotaSanejador()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    return false;
}

// What the small blocks and the test itself may add meanwhile.
constexpr long long kMarge = 256 * 1024;

} // namespace

class TstMemoria : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void blocsGransTornen_data();
    void blocsGransTornen();
    void llindarRefusat();
    void unFilDeQt_data();
    void unFilDeQt();
};

void TstMemoria::initTestCase()
{
    QVERIFY(residents() > 0);
    QVERIFY(fils() > 0);
    if (!sotaSanejador())
        QVERIFY(arrencada::retornaBlocsGrans());
}

void TstMemoria::blocsGransTornen_data()
{
    QTest::addColumn<qsizetype>("primer");
    QTest::addColumn<qsizetype>("despres");
    QTest::addColumn<int>("quants");
    // A large block freed first (the enlargement of a picture), then smaller ones than it, each made
    // between small blocks that stay (what a window makes meanwhile), all freed at the end.
    QTest::newRow("marble then picture") << qsizetype(7600 * 1024) << qsizetype(5800 * 1024) << 1;
    QTest::newRow("picture then plot") << qsizetype(5800 * 1024) << qsizetype(3000 * 1024) << 1;
    QTest::newRow("plot then icons") << qsizetype(1024 * 1024) << qsizetype(300 * 1024) << 6;
    QTest::newRow("just above the threshold")
        << qsizetype(2 * 1024 * 1024) << qsizetype(arrencada::kLlindarBlocGran + 4096) << 12;
    QTest::newRow("many after one") << qsizetype(4 * 1024 * 1024) << qsizetype(1024 * 1024) << 8;
}

// Frees a block of `primer` bytes, then makes `quants` blocks of `despres` bytes, each followed by a
// small block that stays (what a window makes meanwhile), and frees the large ones: how many bytes
// of them stay resident. Fails the test when the held blocks are not seen resident.
static long long quedenResidents(qsizetype primer, qsizetype despres, int quants)
{
    std::free(tocat(std::size_t(primer)));
    const long long abans = residents();
    std::vector<char*> grans, petits;
    for (int i = 0; i < quants; ++i) {
        grans.push_back(tocat(std::size_t(despres)));
        petits.push_back(tocat(64));
    }
    bool tots = true;
    for (char* p : grans)
        tots = tots && p;
    const long long amb = residents();
    for (char* p : grans)
        std::free(p);
    const long long despresDeTornar = residents();
    for (char* p : petits)
        std::free(p);
    if (!tots)
        return -1;
    // Held, they are resident: the measure sees them.
    if (amb - abans < (long long)(despres)*quants * 9 / 10) {
        qWarning("%lld bytes held, %lld more resident", (long long)(despres)*quants, amb - abans);
        return -1;
    }
    return despresDeTornar - abans;
}

void TstMemoria::blocsGransTornen()
{
    if (sotaSanejador())
        QSKIP("the sanitizer's allocator keeps freed blocks in quarantine and ignores the setting");
    QFETCH(qsizetype, primer);
    QFETCH(qsizetype, despres);
    QFETCH(int, quants);
    QVERIFY(despres * quants >= 4 * kMarge);

    const long long queda = quedenResidents(primer, despres, quants);
    QVERIFY(queda >= 0);
    // Freed, they are gone from the process, though small blocks made after them are still held.
    QVERIFY2(queda < kMarge,
             qPrintable(QStringLiteral("%1 bytes freed, %2 still resident").arg(despres * quants).arg(queda)));
}

void TstMemoria::llindarRefusat()
{
    if (sotaSanejador())
        QSKIP("the sanitizer's allocator keeps freed blocks in quarantine and ignores the setting");
    // Beyond what the allocator takes for a threshold: said, and the setting stays as it was.
    QVERIFY(!arrencada::retornaBlocsGrans(std::size_t(1) << 40));
    const long long queda = quedenResidents(4 * 1024 * 1024, 2 * 1024 * 1024, 1);
    QVERIFY(queda >= 0);
    QVERIFY2(queda < kMarge, qPrintable(QString::number(queda)));
}

void TstMemoria::unFilDeQt_data()
{
    QTest::addColumn<int>("operacio");
    // What Qt spreads over its threads: large fills from a picture of another format, smooth
    // scalings and conversions.
    QTest::newRow("grey picture painted") << 0;
    QTest::newRow("smooth scaling") << 1;
    QTest::newRow("conversion") << 2;
}

void TstMemoria::unFilDeQt()
{
    QFETCH(int, operacio);
    if (QThread::idealThreadCount() < 2)
        QSKIP("one core: Qt starts a single helper thread anyway");
    arrencada::limitaFilsDeQt();
    const int abans = fils();
    QImage grisos(2400, 1500, QImage::Format_Grayscale8);
    for (int y = 0; y < grisos.height(); ++y)
        std::memset(grisos.scanLine(y), (y / 64) * 10, std::size_t(grisos.bytesPerLine())); // bands of 64 rows
    QImage resultat;
    if (operacio == 0) {
        resultat = QImage(grisos.size(), QImage::Format_RGB32);
        QPainter p(&resultat);
        p.drawImage(0, 0, grisos);
    } else if (operacio == 1) {
        resultat = grisos.convertToFormat(QImage::Format_RGB32)
                       .scaled(1700, 1100, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    } else {
        resultat = grisos.convertToFormat(QImage::Format_ARGB32);
    }
    QVERIFY(!resultat.isNull());
    // The work was done (the middle of a band keeps its grey), and not spread over a thread per core.
    QCOMPARE(qGray(resultat.pixel(10, 288 * resultat.height() / grisos.height())), 40);
    QVERIFY2(fils() <= abans + 1, qPrintable(QStringLiteral("%1 threads, %2 before").arg(fils()).arg(abans)));
}

QTEST_APPLESS_MAIN(TstMemoria)
#include "tst_memoriasistema.moc"
