#include "Aplicacio.h"
#include "Arrencada.h"
#include "Controls.h"
#include "Escala.h"
#include "Form1.h"
#include "Form2.h"
#include "Imatges.h"
#include "MissatgesFals.h"
#include "Pantalla.h"

#include <QMenuBar>
#include <QScreen>
#include <QTest>

#include <optional>

Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Sets or clears an environment variable for one test and puts it back afterwards.
class Entorn {
public:
    Entorn(const char* nom, const char* valor)
        : m_nom(nom), m_abans(qEnvironmentVariableIsSet(nom) ? std::optional(qgetenv(nom)) : std::nullopt)
    {
        if (valor)
            qputenv(nom, valor);
        else
            qunsetenv(nom);
    }
    ~Entorn()
    {
        if (m_abans)
            qputenv(m_nom, *m_abans);
        else
            qunsetenv(m_nom);
    }
    Entorn(const Entorn&) = delete;
    Entorn& operator=(const Entorn&) = delete;

private:
    const char* m_nom;
    std::optional<QByteArray> m_abans;
};

// Union of what a window's layout put on its client area, in pixels.
QRect contingutDe(Finestra& f) { return f.client()->childrenRect(); }

} // namespace

class TstEscala : public QObject {
    Q_OBJECT
private slots:
    void perPantalla_data();
    void perPantalla();
    void tria_data();
    void tria();
    void llegeix_data();
    void llegeix();
    void ordreDeLesFonts_data();
    void ordreDeLesFonts();
    void aplicaNomesUnFactorTriat();
    void senseX_data();
    void senseX();
    void contingutCobreixLesFinestres();
    void senseServidorX();
    void imatgesAEscala_data();
    void imatgesAEscala();
};

void TstEscala::perPantalla_data()
{
    QTest::addColumn<QSizeF>("disponible");
    QTest::addColumn<double>("factor");
    // The windows were laid out for these screens: nothing changes.
    QTest::newRow("800x600") << QSizeF(800, 600) << 1.0;
    QTest::newRow("640x480 stays at 1") << QSizeF(640, 480) << 1.0;
    QTest::newRow("no area") << QSizeF(0, 0) << 1.0;
    QTest::newRow("1024x768") << QSizeF(1024, 768) << 1.25;
    QTest::newRow("1280x1024, width binds") << QSizeF(1280, 1024) << 1.5;
    QTest::newRow("1366x768") << QSizeF(1366, 768) << 1.25;
    QTest::newRow("1440x900") << QSizeF(1440, 900) << 1.25;
    QTest::newRow("1920x1080") << QSizeF(1920, 1080) << 1.75;
    // A panel and a title bar leave too little height for 1.75.
    QTest::newRow("1920x1080 less a 48 px panel") << QSizeF(1920, 1032) << 1.5;
    QTest::newRow("1920x1200") << QSizeF(1920, 1200) << 2.0;
    QTest::newRow("2560x1440") << QSizeF(2560, 1440) << 2.25;
    QTest::newRow("3840x2160") << QSizeF(3840, 2160) << 3.5;
    QTest::newRow("5120x2880") << QSizeF(5120, 2880) << 4.75;
    QTest::newRow("1080x1920 portrait") << QSizeF(1080, 1920) << 1.25;
    // A desktop scaled by 2 already reports 1920x1080 as 960x540.
    QTest::newRow("3840x2160 at desktop scale 2") << QSizeF(1920, 1080) << 1.75;
}

void TstEscala::perPantalla()
{
    QFETCH(QSizeF, disponible);
    QFETCH(double, factor);
    QCOMPARE(escala::perPantalla(disponible), factor);
    // What was chosen fits, and the next step would not.
    const QSizeF c = escala::contingut();
    if (factor > 1) {
        QVERIFY(c.width() * factor <= disponible.width());
        QVERIFY(c.height() * factor <= disponible.height() - escala::kBarraTitol);
        const double seguent = factor + 0.25;
        QVERIFY(c.width() * seguent > disponible.width() ||
                c.height() * seguent > disponible.height() - escala::kBarraTitol);
    }
}

void TstEscala::tria_data()
{
    QTest::addColumn<QSizeF>("disponible");
    QTest::addColumn<QSizeF>("contingut");
    QTest::addColumn<double>("factor");
    QTest::newRow("exactly twice") << QSizeF(200, 100) << QSizeF(100, 50) << 2.0;
    QTest::newRow("a pixel short of twice") << QSizeF(199, 100) << QSizeF(100, 50) << 1.75;
    QTest::newRow("exactly 1.25") << QSizeF(125, 125) << QSizeF(100, 100) << 1.25;
    QTest::newRow("height binds") << QSizeF(1000, 130) << QSizeF(100, 100) << 1.25;
    QTest::newRow("smaller than the contents") << QSizeF(50, 50) << QSizeF(100, 100) << 1.0;
    QTest::newRow("no contents") << QSizeF(100, 100) << QSizeF(0, 0) << 1.0;
    QTest::newRow("huge screen, at most 8") << QSizeF(100000, 100000) << QSizeF(100, 100) << 8.0;
    QTest::newRow("not a number") << QSizeF(qQNaN(), 100) << QSizeF(100, 100) << 1.0;
}

void TstEscala::tria()
{
    QFETCH(QSizeF, disponible);
    QFETCH(QSizeF, contingut);
    QFETCH(double, factor);
    QCOMPARE(escala::tria(disponible, contingut), factor);
}

void TstEscala::llegeix_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<double>>("factor");
    QTest::newRow("1") << "1" << std::optional(1.0);
    QTest::newRow("1.5") << "1.5" << std::optional(1.5);
    QTest::newRow("blanks") << " 2 " << std::optional(2.0);
    QTest::newRow("0.25, the smallest") << "0.25" << std::optional(0.25);
    QTest::newRow("8, the largest") << "8" << std::optional(8.0);
    QTest::newRow("0") << "0" << std::optional<double>();
    QTest::newRow("negative") << "-1" << std::optional<double>();
    QTest::newRow("too large") << "9" << std::optional<double>();
    QTest::newRow("comma") << "1,5" << std::optional<double>();
    QTest::newRow("word") << "gran" << std::optional<double>();
    QTest::newRow("empty") << "" << std::optional<double>();
    QTest::newRow("nan") << "nan" << std::optional<double>();
    QTest::newRow("inf") << "inf" << std::optional<double>();
}

void TstEscala::llegeix()
{
    QFETCH(QString, text);
    QFETCH(std::optional<double>, factor);
    QCOMPARE(escala::llegeix(text), factor);
}

void TstEscala::ordreDeLesFonts_data()
{
    QTest::addColumn<QByteArray>("qtScale"); // QT_SCALE_FACTOR, empty for unset
    QTest::addColumn<QString>("ordre");      // --escala, null for absent
    QTest::addColumn<QByteArray>("zentavo"); // ZENTAVO_ESCALA, empty for unset
    QTest::addColumn<int>("origen");
    QTest::addColumn<double>("factor");
    using O = arrencada::Origen;
    QTest::newRow("the user's QT_SCALE_FACTOR wins over --escala")
        << QByteArray("1.5") << QStringLiteral("2") << QByteArray("3") << int(O::Usuari) << 1.0;
    QTest::newRow("--escala wins over ZENTAVO_ESCALA")
        << QByteArray() << QStringLiteral("2") << QByteArray("3") << int(O::Ordre) << 2.0;
    QTest::newRow("--escala 1 is the original size")
        << QByteArray() << QStringLiteral("1") << QByteArray() << int(O::Ordre) << 1.0;
    // An --escala that is no factor never gets here: the command line refuses it first.
    QTest::newRow("ZENTAVO_ESCALA") << QByteArray() << QString() << QByteArray("1.5") << int(O::Entorn) << 1.5;
    // The offscreen platform of the tests has no screen to choose for.
    QTest::newRow("ZENTAVO_ESCALA that is no factor leaves it to the screen")
        << QByteArray() << QString() << QByteArray("x") << int(O::Cap) << 1.0;
    QTest::newRow("nothing given") << QByteArray() << QString() << QByteArray() << int(O::Cap) << 1.0;
}

void TstEscala::ordreDeLesFonts()
{
    QFETCH(QByteArray, qtScale);
    QFETCH(QString, ordre);
    QFETCH(QByteArray, zentavo);
    QFETCH(int, origen);
    QFETCH(double, factor);
    Entorn plataforma("QT_QPA_PLATFORM", "offscreen");
    Entorn qt("QT_SCALE_FACTOR", qtScale.isEmpty() ? nullptr : qtScale.constData());
    Entorn z("ZENTAVO_ESCALA", zentavo.isEmpty() ? nullptr : zentavo.constData());
    char nom[] = "zentavo";
    char* argv[] = {nom, nullptr};
    const auto e = arrencada::tria(ordre.isNull() ? std::nullopt : escala::llegeix(ordre), 1, argv);
    QCOMPARE(int(e.origen), origen);
    QCOMPARE(e.factor, factor);
}

void TstEscala::senseX_data()
{
    QTest::addColumn<QByteArray>("plataforma"); // QT_QPA_PLATFORM, empty for unset
    QTest::addColumn<QByteArray>("display");    // DISPLAY, empty for unset
    QTest::addColumn<QByteArray>("wayland");    // WAYLAND_DISPLAY with XDG_SESSION_TYPE=wayland, empty for neither
    QTest::addColumn<QByteArrayList>("args");
    QTest::addColumn<bool>("senseX");
    QTest::newRow("Qt's default, no DISPLAY")
        << QByteArray() << QByteArray() << QByteArray() << QByteArrayList{} << true;
    QTest::newRow("Qt's default, DISPLAY")
        << QByteArray() << QByteArray(":9") << QByteArray() << QByteArrayList{} << false;
    QTest::newRow("xcb with an option, no DISPLAY")
        << QByteArray("xcb:nograb") << QByteArray() << QByteArray() << QByteArrayList{} << true;
    QTest::newRow("offscreen") << QByteArray("offscreen") << QByteArray() << QByteArray() << QByteArrayList{} << false;
    QTest::newRow("xcb, then offscreen to fall back on")
        << QByteArray("xcb;offscreen") << QByteArray() << QByteArray() << QByteArrayList{} << false;
    QTest::newRow("-platform offscreen") << QByteArray() << QByteArray() << QByteArray()
                                         << QByteArrayList{"-platform", "offscreen"} << false;
    QTest::newRow("-display names one") << QByteArray() << QByteArray() << QByteArray()
                                        << QByteArrayList{"-display", ":9"} << false;
    QTest::newRow("a Wayland session") << QByteArray() << QByteArray() << QByteArray("wayland-0") << QByteArrayList{}
                                       << false;
}

void TstEscala::senseX()
{
    QFETCH(QByteArray, plataforma);
    QFETCH(QByteArray, display);
    QFETCH(QByteArray, wayland);
    QFETCH(QByteArrayList, args);
    QFETCH(bool, senseX);
    Entorn p("QT_QPA_PLATFORM", plataforma.isEmpty() ? nullptr : plataforma.constData());
    Entorn d("DISPLAY", display.isEmpty() ? nullptr : display.constData());
    Entorn w("WAYLAND_DISPLAY", wayland.isEmpty() ? nullptr : wayland.constData());
    Entorn t("XDG_SESSION_TYPE", wayland.isEmpty() ? nullptr : "wayland");
    std::vector<QByteArray> bytes{"zentavo"};
    bytes.insert(bytes.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QCOMPARE(arrencada::senseX(int(bytes.size()), argv.data()), senseX);
}

void TstEscala::aplicaNomesUnFactorTriat()
{
    using O = arrencada::Origen;
    {
        Entorn qt("QT_SCALE_FACTOR", nullptr);
        QVERIFY(arrencada::aplica({1.75, O::Pantalla, {}}));
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("1.75"));
    }
    {
        Entorn qt("QT_SCALE_FACTOR", "3");
        QVERIFY(!arrencada::aplica({1.0, O::Usuari, {}}));
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("3"));
    }
    {
        Entorn qt("QT_SCALE_FACTOR", nullptr);
        QVERIFY(!arrencada::aplica({1.0, O::Ordre, {}}));
        QVERIFY(!arrencada::aplica({1.0, O::Pantalla, {}}));
        QVERIFY(!qEnvironmentVariableIsSet("QT_SCALE_FACTOR"));
    }
}

void TstEscala::contingutCobreixLesFinestres()
{
    if (QGuiApplication::primaryScreen()->logicalDotsPerInch() != 96)
        QSKIP("the contents are given at 96 dpi");
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.showMaximized();
    Form2& f2 = app.form2();
    const QSizeF c = escala::contingut();
    for (Finestra* f : {static_cast<Finestra*>(&f1), static_cast<Finestra*>(&f2)}) {
        const QRect r = contingutDe(*f);
        const int menus = f->menuBar()->sizeHint().height();
        QVERIFY2(r.right() + 1 <= c.width(), qPrintable(f->objectName()));
        QVERIFY2(r.bottom() + 1 + menus <= c.height(), qPrintable(f->objectName()));
    }
    // And no more than the main window needs: its controls reach the right edge and the bottom.
    const QRect r1 = contingutDe(f1);
    QVERIFY(c.width() - (r1.right() + 1) < 1.0);
    QVERIFY(c.height() - (r1.bottom() + 1) - f1.menuBar()->sizeHint().height() < 8);
}

void TstEscala::senseServidorX()
{
    QVERIFY(!pantalla::disponibleX11(nullptr));
    QVERIFY(!pantalla::disponibleX11(""));
    QVERIFY(!pantalla::disponibleX11("/nonexistent/socket:0"));
}

void TstEscala::imatgesAEscala_data()
{
    QTest::addColumn<double>("escala");
    QTest::newRow("1, unchanged") << 1.0;
    QTest::newRow("below 1, unchanged") << 0.5;
    QTest::newRow("2, whole pixels") << 2.0;
    QTest::newRow("3, whole pixels") << 3.0;
    QTest::newRow("1.25") << 1.25;
    QTest::newRow("1.75") << 1.75;
    QTest::newRow("2.5") << 2.5;
}

void TstEscala::imatgesAEscala()
{
    QFETCH(double, escala);
    // Squares of 2x2 pixels in clashing colours, with one odd pixel, so that any square lost or
    // smeared over its neighbours shows.
    constexpr int k = 2;
    QImage origen(7 * k, 5 * k, QImage::Format_RGB32);
    for (int y = 0; y < origen.height(); ++y)
        for (int x = 0; x < origen.width(); ++x)
            origen.setPixel(x, y, (x / k + y / k) % 2 ? qRgb(255, 255, 0) : qRgb(0, 0, 160 + 10 * (x / k)));
    const QImage e = aEscalaDePantalla(origen, escala);
    if (escala <= 1) {
        QCOMPARE(e, origen);
        QCOMPARE(e.devicePixelRatio(), 1.0);
        return;
    }
    // The same size on the screen (within half a screen pixel, the scaled size being whole pixels),
    // at the screen's own pixels.
    QCOMPARE(e.devicePixelRatio(), escala);
    QCOMPARE(e.size(), QSize(qRound(origen.width() * escala), qRound(origen.height() * escala)));
    QVERIFY(std::abs(e.deviceIndependentSize().width() - origen.width()) * escala <= 0.5 + 1e-9);
    QVERIFY(std::abs(e.deviceIndependentSize().height() - origen.height()) * escala <= 0.5 + 1e-9);
    const bool sencera = escala == std::floor(escala);
    for (int y = 0; y < origen.height(); ++y)
        for (int x = 0; x < origen.width(); ++x) {
            const QRgb a = origen.pixel(x, y);
            if (sencera) {
                // At whole scales each pixel becomes a square of its own colour.
                for (int dy = 0; dy < int(escala); ++dy)
                    for (int dx = 0; dx < int(escala); ++dx)
                        QCOMPARE(e.pixel(int(x * escala) + dx, int(y * escala) + dy), a);
            } else if (x % k == 0 && y % k == 0) {
                // Otherwise the middle of each square keeps its colour.
                const QRgb b = e.pixel(int((x + 1) * escala), int((y + 1) * escala));
                QVERIFY2(std::abs(qRed(a) - qRed(b)) <= 40 && std::abs(qGreen(a) - qGreen(b)) <= 40 &&
                             std::abs(qBlue(a) - qBlue(b)) <= 40,
                         qPrintable(QStringLiteral("square at %1,%2").arg(x).arg(y)));
            }
        }
}

QTEST_MAIN(TstEscala)
#include "tst_escala.moc"
