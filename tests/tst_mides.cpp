// No window larger than the screen's available area, at any scale factor: for each screen, panel and
// factor of the table a virtual X server of that size, and on it this program once more (a child with
// the factor set) showing every window in turn: the splash, the main window, a message box, the About
// box, the viewer and the report. Each window's device-pixel rectangle is read back from the X server
// and must lie inside the area; the main window and the viewer must fill it to within a pixel's
// rounding. Skipped without Xvfb.
#include "Aplicacio.h"
#include "DinsPantalla.h"
#include "Form1.h"
#include "Form2.h"
#include "Form4.h"
#include "Serveis.h"

#include "ServidorXvfb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// --- the child: shows the windows and prints where the X server has them ---

QRect rectangleNadiu(QWidget* w)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    const auto id = xcb_window_t(w->winId());
    xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    if (!g)
        return {};
    const xcb_window_t arrel = g->root;
    const QSize mida(g->width, g->height);
    std::free(g);
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, arrel, 0, 0), nullptr);
    if (!t)
        return {};
    const QRect r(QPoint(t->dst_x, t->dst_y), mida);
    std::free(t);
    return r;
}

// Where the window is once it shows; the splash is read at once, since its own timer hands over
// to the main window a moment later (its native window is made when it is shown, mapped or not).
void informa(const char* nom, QWidget* w, bool espera = true)
{
    if (!w || (espera && !QTest::qWaitForWindowExposed(w)) || !w->testAttribute(Qt::WA_WState_Created)) {
        std::printf("%s none\n", nom);
        return;
    }
    const QRect r = rectangleNadiu(w);
    std::printf("%s %d %d %d %d\n", nom, r.x(), r.y(), r.width(), r.height());
    std::fflush(stdout);
}

int fill(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    MissatgesQt missatges;
    Aplicacio app(missatges);
    app.inicia();
    Form4& f4 = app.finestraInici();
    informa("splash", &f4, false);
    Form1& f1 = app.finestraPrincipal();
    if (!QTest::qWaitFor([&] { return f4.isHidden() && f1.isVisible(); }, 10000))
        return 2;
    informa("main", &f1);

    // The message box runs its own loop: watched from a timer, then closed.
    QTimer rellotge;
    rellotge.setInterval(10);
    QObject::connect(&rellotge, &QTimer::timeout, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa || !caixa->windowHandle() || !caixa->windowHandle()->isExposed())
            return;
        rellotge.stop();
        informa("message", caixa);
        caixa->done(0);
    });
    rellotge.start();
    f1.Command1Abrir_Click(0);

    f1.menuabout_Click();
    informa("about", &f4);
    f4.Comi_Click();

    f1.Command3DZoom_Click();
    Form2& f2 = app.form2();
    informa("viewer", &f2);
    f2.Command1_Click();
    informa("report", f2.findChild<QWidget*>(QStringLiteral("FormIdentificar")));
    return 0;
}

// --- the test ---

} // namespace

class TstMides : public QObject {
    Q_OBJECT
private slots:
    void zonaPerArea_data();
    void zonaPerArea();
    void finestres_data();
    void finestres();
};

void TstMides::zonaPerArea_data()
{
    QTest::addColumn<QRect>("area");
    QTest::addColumn<double>("factor");
    QTest::newRow("1600x1000 at 1.5") << QRect(0, 0, 1600, 1000) << 1.5;
    QTest::newRow("1280x1024 at 1.5") << QRect(0, 0, 1280, 1024) << 1.5;
    QTest::newRow("1600x1000 at 1.75") << QRect(0, 0, 1600, 1000) << 1.75;
    QTest::newRow("panel on the left, 1.5") << QRect(64, 0, 1856, 1080) << 1.5;
    QTest::newRow("panel on top, 2.25") << QRect(0, 27, 1024, 741) << 2.25;
    QTest::newRow("odd area at 1.3") << QRect(5, 11, 1357, 763) << 1.3;
    QTest::newRow("1920x1080 at 1") << QRect(0, 0, 1920, 1080) << 1.0;
}

void TstMides::zonaPerArea()
{
    QFETCH(QRect, area);
    QFETCH(double, factor);
    const QRect z = dinsPantalla::zonaPerArea(area, factor);
    const auto nadiu = [factor](int v) { return int(std::lround(v * factor)); };
    // Inside, device pixel for device pixel, as Qt rounds a window's place and size...
    QVERIFY(nadiu(z.x()) >= area.x() && nadiu(z.y()) >= area.y());
    QVERIFY(nadiu(z.x()) + nadiu(z.width()) <= area.x() + area.width());
    QVERIFY(nadiu(z.y()) + nadiu(z.height()) <= area.y() + area.height());
    // ... and no whole device-independent pixel more would still be.
    QVERIFY(nadiu(z.x()) + nadiu(z.width() + 1) > area.x() + area.width());
    QVERIFY(nadiu(z.y()) + nadiu(z.height() + 1) > area.y() + area.height());
    QVERIFY(z.x() == 0 || nadiu(z.x() - 1) < area.x());
    QVERIFY(z.y() == 0 || nadiu(z.y() - 1) < area.y());
}

void TstMides::finestres_data()
{
    QTest::addColumn<QSize>("pantalla");
    QTest::addColumn<QRect>("area"); // _NET_WORKAREA, null for none
    QTest::addColumn<double>("factor");
    QTest::newRow("1600x1000 at 1") << QSize(1600, 1000) << QRect() << 1.0;
    QTest::newRow("1600x1000 at 1.25") << QSize(1600, 1000) << QRect() << 1.25;
    QTest::newRow("1600x1000 at 1.5") << QSize(1600, 1000) << QRect() << 1.5;
    QTest::newRow("1600x1000 at 1.75") << QSize(1600, 1000) << QRect() << 1.75;
    QTest::newRow("1600x1000 at 2") << QSize(1600, 1000) << QRect() << 2.0;
    QTest::newRow("1280x1024 at 1.5") << QSize(1280, 1024) << QRect() << 1.5;
    QTest::newRow("1366x768 at 1.75") << QSize(1366, 768) << QRect() << 1.75;
    QTest::newRow("1920x1080 with a panel, 1.75") << QSize(1920, 1080) << QRect(0, 0, 1920, 1032) << 1.75;
    QTest::newRow("1920x1080, panel on the left, 1.5") << QSize(1920, 1080) << QRect(64, 0, 1856, 1080) << 1.5;
    QTest::newRow("1024x768 at 2.25") << QSize(1024, 768) << QRect() << 2.25;
    QTest::newRow("800x600 at 3") << QSize(800, 600) << QRect() << 3.0;
}

void TstMides::finestres()
{
    QFETCH(QSize, pantalla);
    QFETCH(QRect, area);
    QFETCH(double, factor);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("no Xvfb here");
    ServidorXvfb x(xvfb, pantalla, 420, 480);
    QVERIFY2(x.enMarxa(), "Xvfb did not start");
    if (!area.isNull())
        x.posaArea(area);
    const QRect lliure = area.isNull() ? QRect(QPoint(0, 0), pantalla) : area;

    QProcess fill;
    fill.setProcessEnvironment(x.entorn(factor));
    fill.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--finestres")});
    QVERIFY(fill.waitForFinished(60000));
    const QString sortida = QString::fromLocal8Bit(fill.readAllStandardOutput());
    QVERIFY2(fill.exitStatus() == QProcess::NormalExit && fill.exitCode() == 0,
             qPrintable(sortida + QString::fromLocal8Bit(fill.readAllStandardError())));

    QStringList vistes;
    for (const QString& linia : sortida.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList c = linia.split(QLatin1Char(' '));
        QVERIFY2(c.size() == 5, qPrintable(linia));
        vistes << c[0];
        const QRect r(c[1].toInt(), c[2].toInt(), c[3].toInt(), c[4].toInt());
        QVERIFY2(!r.isEmpty() && lliure.contains(r), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 outside %6,%7 %8x%9")
                                                                    .arg(c[0])
                                                                    .arg(r.x())
                                                                    .arg(r.y())
                                                                    .arg(r.width())
                                                                    .arg(r.height())
                                                                    .arg(lliure.x())
                                                                    .arg(lliure.y())
                                                                    .arg(lliure.width())
                                                                    .arg(lliure.height())));
        if (c[0] == QLatin1String("main") || c[0] == QLatin1String("viewer")) {
            // Filled but for what whole device-independent pixels cannot reach.
            const int folgat = int(std::ceil(factor));
            QVERIFY2(r.left() - lliure.left() <= folgat && r.top() - lliure.top() <= folgat &&
                         lliure.right() - r.right() <= folgat && lliure.bottom() - r.bottom() <= folgat,
                     qPrintable(linia));
        }
    }
    QCOMPARE(vistes, (QStringList{QStringLiteral("splash"), QStringLiteral("main"), QStringLiteral("message"),
                                  QStringLiteral("about"), QStringLiteral("viewer"), QStringLiteral("report")}));
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--finestres") == 0)
        return fill(argc, argv);
    qunsetenv("QT_QPA_PLATFORM");
    QCoreApplication app(argc, argv);
    TstMides t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_mides.moc"
