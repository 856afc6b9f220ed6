// The screen read from the X server before the application object, against what Qt itself reports
// for the same server (QScreen::availableGeometry of a QGuiApplication on xcb), on virtual X servers
// of the sizes, desktop scales (Xft.dpi) and panels (_NET_WORKAREA) of the table. Skipped without Xvfb.
#include "Pantalla.h"

#include "ServidorXvfb.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

class TstPantalla : public QObject {
    Q_OBJECT
private slots:
    void disponible_data();
    void disponible();
};

void TstPantalla::disponible_data()
{
    QTest::addColumn<QSize>("pantalla");
    QTest::addColumn<int>("dpi");       // Xft.dpi, 0 for none
    QTest::addColumn<QRect>("area");    // _NET_WORKAREA, null for none
    QTest::addColumn<QSize>("esperat"); // in device-independent pixels
    QTest::newRow("1366x768, nothing set") << QSize(1366, 768) << 0 << QRect() << QSize(1366, 768);
    QTest::newRow("1920x1080 with a 48-pixel panel")
        << QSize(1920, 1080) << 0 << QRect(0, 0, 1920, 1032) << QSize(1920, 1032);
    QTest::newRow("panel on the left") << QSize(1920, 1080) << 0 << QRect(64, 0, 1856, 1080) << QSize(1856, 1080);
    QTest::newRow("2880x1620 at Xft.dpi 144 with a panel")
        << QSize(2880, 1620) << 144 << QRect(0, 0, 2880, 1572) << QSize(1920, 1048);
    QTest::newRow("3840x2160 at Xft.dpi 192") << QSize(3840, 2160) << 192 << QRect() << QSize(1920, 1080);
}

void TstPantalla::disponible()
{
    QFETCH(QSize, pantalla);
    QFETCH(int, dpi);
    QFETCH(QRect, area);
    QFETCH(QSize, esperat);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("no Xvfb here");
    ServidorXvfb x(xvfb, pantalla, 340, 400);
    QVERIFY2(x.enMarxa(), "Xvfb did not start");
    if (dpi > 0) {
        const QByteArray recursos = "Xft.antialias:\t1\nXft.dpi:\t" + QByteArray::number(dpi) + "\n";
        x.posaPropietat("RESOURCE_MANAGER", XCB_ATOM_STRING, 8, recursos.constData(), uint32_t(recursos.size()));
    }
    if (!area.isNull()) {
        const uint32_t v[4] = {uint32_t(area.x()), uint32_t(area.y()), uint32_t(area.width()), uint32_t(area.height())};
        x.posaPropietat("_NET_WORKAREA", XCB_ATOM_CARDINAL, 32, v, 4);
    }

    const std::optional<QSizeF> directe = pantalla::disponibleX11(x.display().constData());
    QVERIFY(directe);
    QCOMPARE(directe->toSize(), esperat);

    // Qt's own answer for the same server.
    qputenv("DISPLAY", x.display());
    char nom[] = "tst_pantalla";
    char opcio[] = "-platform";
    char xcb[] = "xcb";
    char* argv[] = {nom, opcio, xcb, nullptr};
    const std::optional<QSizeF> qt = pantalla::disponibleQt(3, argv);
    QVERIFY(qt);
    QCOMPARE(qt->toSize(), esperat);
}

int main(int argc, char** argv)
{
    // No application object: each row makes and drops its own QGuiApplication on its own X server.
    qunsetenv("QT_QPA_PLATFORM");
    TstPantalla t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_pantalla.moc"
