// The " Identificar" window on small screens: for each screen and factor of the table a virtual X
// server of that size, and on it this program once more (a child with the factor set) that loads a
// real spectrum, evaluates a region and opens the window. On each part every button, and the tab bar,
// brought into view as a user scrolls to it, must lie inside the screen's available area (read back
// from the X server) and be wholly in the visible part of the window. Skipped without Xvfb.
#include "Aplicacio.h"
#include "AreaDibuix.h"
#include "Control.h"
#include "Form1.h"
#include "Form2.h"
#include "FormIdentificar.h"
#include "GeometriaGrafic.h"
#include "Magatzem.h"
#include "MissatgesFals.h"

#include "ServidorXvfb.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// --- the child ---

QPoint origenNadiu(QWidget* w)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    const auto id = xcb_window_t(w->winId());
    const xcb_window_t arrel = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, arrel, 0, 0), nullptr);
    if (!t)
        return {};
    const QPoint p(t->dst_x, t->dst_y);
    std::free(t);
    return p;
}

// The kelp spectrum in the program's text format, with the main window's calibration typed in.
bool carregaICalibra(Form1& f1, Magatzem& m, const QTemporaryDir& dir)
{
    QFile f(QStringLiteral(ZENTAVO_REAL_SPECTRA_DIR "/hpge_kelp_k40.csv"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    f.readLine();
    QByteArray cal = "Espectre real\r\nhpge_kelp_k40.csv\r\n\r\n\r\n\r\n";
    while (!f.atEnd()) {
        const QList<QByteArray> camps = f.readLine().trimmed().split(',');
        if (camps.size() >= 2)
            cal += camps[0] + ", " + camps[1] + ", 0\r\n";
    }
    const QString cami = dir.filePath(QStringLiteral("kelp.cal"));
    QFile o(cami);
    if (!o.open(QIODevice::WriteOnly) || o.write(cal) != cal.size())
        return false;
    o.close();
    control<QuadreText>(f1, QStringLiteral("FitxObrir"))->setText(cami);
    elementDe<Opcio3D>(f1, QStringLiteral("OptionEx"), 0)->setChecked(true);
    QTest::mouseClick(elementDe<BotoPush>(f1, QStringLiteral("Command1Abrir"), 0), Qt::LeftButton);
    f1.Command3_Click();
    control<QuadreText>(f1, QStringLiteral("eme"))->setText(QStringLiteral("1.513776"));
    control<QuadreText>(f1, QStringLiteral("Ene"))->setText(QStringLiteral("0.567666"));
    control<QuadreText>(f1, QStringLiteral("Unitats"))->setText(QStringLiteral("keV"));
    QTest::mouseClick(control<BotoPush>(f1, QStringLiteral("Command1")), Qt::LeftButton);
    return m.nombreEspectres >= 1;
}

// ROI and two clicks on the plot: the K-40 peak.
bool avaluaRegio(Form2& f2, Magatzem& m, int inici, int final)
{
    QTest::mouseClick(control<Boto3D>(f2, QStringLiteral("ROI")), Qt::LeftButton);
    auto* area = control<AreaDibuix>(f2, QStringLiteral("PictureGeneral"));
    for (int c : {inici, final}) {
        const double x = GeometriaGrafic::delMagatzem(m).xEspectre(c), y = m.alcadaGrafic / 2.0;
        emit area->moviment(Qt::NoButton, x, y);
        emit area->botoPremut(Qt::LeftButton, x, y);
        emit area->clic();
    }
    return m.regioAvaluada.avaluada;
}

// One line a control: part, name, its device rectangle on the screen, whether it is wholly visible.
void informa(int part, const QString& nom, QWidget* w, FormIdentificar* fi, double factor)
{
    for (QWidget* p = w->parentWidget(); p && p != fi; p = p->parentWidget())
        if (auto* a = qobject_cast<QScrollArea*>(p->parentWidget() ? p->parentWidget() : nullptr);
            a && a->viewport() == p)
            a->ensureWidgetVisible(w, 0, 0);
    QCoreApplication::processEvents();
    const QPoint o = origenNadiu(fi);
    const QPoint l = w->mapTo(fi, QPoint(0, 0));
    const int x = o.x() + int(std::lround(l.x() * factor)), y = o.y() + int(std::lround(l.y() * factor));
    const int x2 = o.x() + int(std::lround((l.x() + w->width()) * factor));
    const int y2 = o.y() + int(std::lround((l.y() + w->height()) * factor));
    const bool vist = w->visibleRegion() == QRegion(w->rect());
    std::printf("%d %s %d %d %d %d %d\n", part, qPrintable(QString(nom).replace(QLatin1Char(' '), QLatin1Char('_'))), x,
                y, x2 - x, y2 - y, vist ? 1 : 0);
}

int fill(int argc, char** argv, double factor)
{
    QApplication qapp(argc, argv);
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.showMaximized();
    f1.Form_Load();
    QTemporaryDir dir;
    if (!carregaICalibra(f1, app.magatzem(), dir))
        return 2;
    f1.Command3DZoom_Click();
    Form2& f2 = app.form2();
    if (!QTest::qWaitForWindowExposed(&f2) || !avaluaRegio(f2, app.magatzem(), 958, 972))
        return 3;
    QTest::mouseClick(control<BotoPush>(f2, QStringLiteral("Command1")), Qt::LeftButton);
    auto* fi = f2.findChild<FormIdentificar*>(QStringLiteral("FormIdentificar"));
    if (!fi || !QTest::qWaitForWindowExposed(fi))
        return 4;
    for (int i = 0; i < fi->parts().count(); ++i) {
        fi->parts().setCurrentIndex(i);
        QCoreApplication::processEvents();
        informa(i, QStringLiteral("tabs"), fi->parts().tabBar(), fi, factor);
        for (QAbstractButton* b : fi->findChildren<QAbstractButton*>()) {
            if (!b->isVisible() || qobject_cast<QTabBar*>(b->parentWidget()))
                continue;
            informa(i, b->objectName().isEmpty() ? b->text() : b->objectName(), b, fi, factor);
        }
    }
    std::fflush(stdout);
    return 0;
}

// --- the test ---

} // namespace

class TstIdentificarPantalla : public QObject {
    Q_OBJECT
private slots:
    void botonsALaVista_data();
    void botonsALaVista();
};

void TstIdentificarPantalla::botonsALaVista_data()
{
    QTest::addColumn<QSize>("pantalla");
    QTest::addColumn<QRect>("area"); // _NET_WORKAREA, null for none
    QTest::addColumn<double>("factor");
    QTest::newRow("1920x1080 at 1") << QSize(1920, 1080) << QRect() << 1.0;
    QTest::newRow("1920x1080 at 1.25") << QSize(1920, 1080) << QRect() << 1.25;
    QTest::newRow("1920x1080 at 1.75") << QSize(1920, 1080) << QRect() << 1.75;
    QTest::newRow("1920x1080 with a panel, 1.75") << QSize(1920, 1080) << QRect(0, 0, 1920, 1032) << 1.75;
    QTest::newRow("1600x1000 at 1.5") << QSize(1600, 1000) << QRect() << 1.5;
    QTest::newRow("1280x1024 at 1.5") << QSize(1280, 1024) << QRect() << 1.5;
    QTest::newRow("1366x768 at 1.25") << QSize(1366, 768) << QRect() << 1.25;
    QTest::newRow("1366x768 at 1.75") << QSize(1366, 768) << QRect() << 1.75;
    QTest::newRow("1024x768 at 1") << QSize(1024, 768) << QRect() << 1.0;
    QTest::newRow("800x600 at 1") << QSize(800, 600) << QRect() << 1.0;
    QTest::newRow("800x600, panel on top, 1") << QSize(800, 600) << QRect(0, 32, 800, 568) << 1.0;
    QTest::newRow("800x600 at 1.5") << QSize(800, 600) << QRect() << 1.5;
}

void TstIdentificarPantalla::botonsALaVista()
{
    QFETCH(QSize, pantalla);
    QFETCH(QRect, area);
    QFETCH(double, factor);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        QSKIP("no Xvfb here");
    ServidorXvfb x(xvfb, pantalla, 480, 540);
    QVERIFY2(x.enMarxa(), "Xvfb did not start");
    if (!area.isNull())
        x.posaArea(area);
    const QRect lliure = area.isNull() ? QRect(QPoint(0, 0), pantalla) : area;

    QProcess fill;
    fill.setProcessEnvironment(x.entorn(factor));
    fill.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--finestra"), QString::number(factor)});
    QVERIFY(fill.waitForFinished(60000));
    const QString sortida = QString::fromLocal8Bit(fill.readAllStandardOutput());
    QVERIFY2(fill.exitStatus() == QProcess::NormalExit && fill.exitCode() == 0,
             qPrintable(sortida + QString::fromLocal8Bit(fill.readAllStandardError())));

    QSet<QString> vistos;
    for (const QString& linia : sortida.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList c = linia.split(QLatin1Char(' '));
        QVERIFY2(c.size() == 7, qPrintable(linia));
        vistos << c[0] + QLatin1Char(' ') + c[1];
        const QRect r(c[2].toInt(), c[3].toInt(), c[4].toInt(), c[5].toInt());
        QVERIFY2(!r.isEmpty() && lliure.contains(r),
                 qPrintable(QStringLiteral("part %1: %2 at %3,%4 %5x%6 outside %7,%8 %9x%10")
                                .arg(c[0], c[1])
                                .arg(r.x())
                                .arg(r.y())
                                .arg(r.width())
                                .arg(r.height())
                                .arg(lliure.x())
                                .arg(lliure.y())
                                .arg(lliure.width())
                                .arg(lliure.height())));
        QVERIFY2(c[6] == QLatin1String("1"),
                 qPrintable(QStringLiteral("part %1: %2 not wholly in view").arg(c[0], c[1])));
    }
    // The buttons named in the report's parts are all among them.
    for (const char* nom :
         {"0 tabs", "0 Marcar", "0 Calibrar", "0 Copiar", "0 Acceptar", "1 tabs", "1 Acceptar", "2 tabs", "2 Acceptar"})
        QVERIFY2(vistos.contains(QLatin1String(nom)), nom);
}

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--finestra") == 0)
        return fill(argc, argv, std::atof(argv[2]));
    qunsetenv("QT_QPA_PLATFORM");
    QCoreApplication app(argc, argv);
    TstIdentificarPantalla t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_identificar_pantalla.moc"
