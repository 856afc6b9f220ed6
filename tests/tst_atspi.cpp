// Where a screen reader, a magnifier or a tool that clicks by accessibility finds each control, read
// through AT-SPI itself at factors 1, 1.25 and 1.75: for each row a virtual X server, a session bus
// with the accessibility bus on it, and this program once more (a child with the factor set) showing
// the main window and writing where each named control, menu item and list row is drawn, in screen
// pixels, from the X server's place of the window and the control's place in it. scripts/atspi_dump.py then reads the
// tree, and every control must be reported where it is drawn. Skipped without Xvfb, dbus-run-session,
// the accessibility bus or Python's pyatspi.
#include "Aplicacio.h"
#include "Form1.h"
#include "MissatgesFals.h"

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QRadioButton>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// --- the child ---

QPoint origenNadiu(QWidget* finestra)
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return {};
    const auto id = xcb_window_t(finestra->winId());
    const xcb_window_t arrel = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_translate_coordinates_reply_t* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, arrel, 0, 0), nullptr);
    if (!t)
        return {};
    const QPoint p(t->dst_x, t->dst_y);
    std::free(t);
    return p;
}

// Screen pixels of a rectangle given in the window's device-independent pixels: the window's own
// corner from the X server, the rest scaled as it is painted.
QRect dibuixat(QWidget* finestra, const QRect& r)
{
    const double f = finestra->devicePixelRatioF();
    const QPoint o = origenNadiu(finestra);
    const auto v = [f](int x) { return int(std::lround(x * f)); };
    return QRect(o.x() + v(r.x()), o.y() + v(r.y()), v(r.x() + r.width()) - v(r.x()), v(r.y() + r.height()) - v(r.y()));
}

int fill(int argc, char** argv)
{
    QApplication qapp(argc, argv);
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.showMaximized();
    if (!QTest::qWaitForWindowExposed(&f1))
        return 2;
    QTest::qWait(200);
    QFile sortida(QString::fromLocal8Bit(argv[2]));
    if (!sortida.open(QIODevice::WriteOnly | QIODevice::Text))
        return 3;
    // "dins": Qt reports only the part that takes the click (box or circle and caption), inside it.
    const auto escriu = [&](const QString& nom, const QRect& r, bool dins = false) {
        sortida.write(QStringLiteral("%1\t%2 %3 %4 %5\t%6\n")
                          .arg(nom)
                          .arg(r.x())
                          .arg(r.y())
                          .arg(r.width())
                          .arg(r.height())
                          .arg(dins ? QStringLiteral("dins") : QStringLiteral("igual"))
                          .toUtf8());
    };
    for (QWidget* w : f1.findChildren<QWidget*>()) {
        if (!w->isVisible() || w->isWindow() || w->width() <= 0 || w->height() <= 0)
            continue;
        QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
        const QString nom = i ? i->text(QAccessible::Name) : QString();
        if (nom.trimmed().isEmpty() || nom.contains(QLatin1Char('\t')) || nom.contains(QLatin1Char('\n')))
            continue;
        const bool dins = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
        escriu(nom, dibuixat(&f1, QRect(w->mapTo(&f1, QPoint(0, 0)), w->size())), dins);
    }
    // The rows of the folder and file lists, where the lists draw them.
    for (QListWidget* l : f1.findChildren<QListWidget*>()) {
        if (!l->isVisible())
            continue;
        for (int k = 0; k < l->count(); ++k) {
            // Rows cut by the list's edge are reported whole, as Qt lays them out: left out here.
            const QRect r = l->visualItemRect(l->item(k));
            if (!l->viewport()->rect().contains(r))
                continue;
            escriu(l->item(k)->text(), dibuixat(&f1, r.translated(l->viewport()->mapTo(&f1, QPoint(0, 0)))));
        }
    }
    // The menu bar's items, as the bar lays them out.
    QMenuBar* barra = f1.menuBar();
    for (QAction* a : barra->actions()) {
        QString nom = a->text();
        nom.remove(QRegularExpression(QStringLiteral("&(?!&)")));
        escriu(nom, dibuixat(&f1, barra->actionGeometry(a).translated(barra->mapTo(&f1, QPoint(0, 0)))));
    }
    sortida.close();
    // Kept up until the tree has been read; the session ends it.
    return qapp.exec();
}

// --- the test ---

struct Mesura {
    QString nom;
    QRect r;
};

QRect rectDe(const QString& text)
{
    const QStringList c = text.split(QRegularExpression(QStringLiteral("[ ,()]+")), Qt::SkipEmptyParts);
    return c.size() == 4 ? QRect(c[0].toInt(), c[1].toInt(), c[2].toInt(), c[3].toInt()) : QRect();
}

// Inside b, its top left corner on b's and as tall, but for a pixel's rounding.
bool dinsDe(const QRect& a, const QRect& b)
{
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 && std::abs(a.height() - b.height()) <= 1 &&
           a.width() > 0 && a.x() + a.width() <= b.x() + b.width() + 1;
}

bool prop(const QRect& a, const QRect& b)
{
    return std::abs(a.x() - b.x()) <= 1 && std::abs(a.y() - b.y()) <= 1 && std::abs(a.width() - b.width()) <= 1 &&
           std::abs(a.height() - b.height()) <= 1;
}

} // namespace

class TstAtspi : public QObject {
    Q_OBJECT
private slots:
    void extents_data();
    void extents();
};

void TstAtspi::extents_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QSize>("pantalla");
    QTest::newRow("1") << 1.0 << QSize(1280, 1024);
    QTest::newRow("1.25") << 1.25 << QSize(1600, 1200);
    QTest::newRow("1.75") << 1.75 << QSize(1920, 1080);
}

void TstAtspi::extents()
{
    QFETCH(double, factor);
    QFETCH(QSize, pantalla);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString sessio = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
    const QString bus = QStringLiteral("/usr/libexec/at-spi-bus-launcher");
    const QString python = QStringLiteral("/usr/bin/python3");
    if (xvfb.isEmpty() || sessio.isEmpty() || !QFileInfo::exists(bus) || !QFileInfo::exists(python))
        QSKIP("needs Xvfb, dbus-run-session, at-spi2-core and python3 (deps.sh test)");
    if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) != 0)
        QSKIP("needs Python's pyatspi (python3-pyatspi, deps.sh test)");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString veritat = dir.filePath(QStringLiteral("dibuixats.txt"));
    const QString script =
        QStringLiteral("set -u\n"
                       // The number is ours once the server's lock holds our Xvfb's PID; another test may start one
                       // on the same number at the same moment.
                       "n=540\n"
                       "while :; do\n"
                       "  while [ -e /tmp/.X$n-lock ] || [ -e /tmp/.X11-unix/X$n ]; do n=$((n + 1)); done\n"
                       "  [ $n -lt 600 ] || exit 3\n"
                       "  \"$XVFB\" :$n -screen 0 \"$MIDA\"x24 -nolisten tcp >/dev/null 2>&1 & x=$!\n"
                       "  for i in $(seq 100); do [ -e /tmp/.X11-unix/X$n ] && break; sleep 0.05; done\n"
                       "  [ \"$(tr -d ' \\n' </tmp/.X$n-lock 2>/dev/null)\" = \"$x\" ] && break\n"
                       "  kill $x 2>/dev/null; wait $x 2>/dev/null; n=$((n + 1))\n"
                       "done\n"
                       "export DISPLAY=:$n\n"
                       "\"$BUS\" --launch-immediately >/dev/null 2>&1 & b=$!\n"
                       "sleep 0.5\n"
                       "QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_SCALE_FACTOR=\"$FACTOR\" \"$FILL\" "
                       "--dibuixats \"$VERITAT\" & p=$!\n"
                       "for i in $(seq 300); do [ -s \"$VERITAT\" ] && break; sleep 0.05; done\n"
                       "\"$PYTHON\" \"$DUMP\" --app tst_atspi --extents --wait 20; r=$?\n"
                       "kill $p $b $x 2>/dev/null; wait 2>/dev/null\n"
                       "exit $r\n");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XVFB"), xvfb);
    env.insert(QStringLiteral("MIDA"), QStringLiteral("%1x%2").arg(pantalla.width()).arg(pantalla.height()));
    env.insert(QStringLiteral("BUS"), bus);
    env.insert(QStringLiteral("FACTOR"), QString::number(factor));
    env.insert(QStringLiteral("FILL"), QCoreApplication::applicationFilePath());
    env.insert(QStringLiteral("VERITAT"), veritat);
    env.insert(QStringLiteral("PYTHON"), python);
    env.insert(QStringLiteral("DUMP"), QStringLiteral(ZENTAVO_SCRIPTS_DIR "/atspi_dump.py"));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    p.start(sessio, {QStringLiteral("--"), QStringLiteral("bash"), QStringLiteral("-c"), script});
    QVERIFY(p.waitForFinished(120000));
    const QString arbre = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(p.exitCode() == 0, qPrintable(arbre + QString::fromLocal8Bit(p.readAllStandardError())));

    // What AT-SPI reports: each line's name and extents.
    std::vector<Mesura> llegides;
    const QRegularExpression linia(QStringLiteral("name='((?:[^'\\\\]|\\\\.)*)'.*extents=(\\([^)]*\\))"));
    for (const QString& l : arbre.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = linia.match(l);
        if (m.hasMatch())
            llegides.push_back({m.captured(1), rectDe(m.captured(2))});
    }
    QFile f(veritat);
    QVERIFY(f.open(QIODevice::ReadOnly | QIODevice::Text));
    int comparats = 0;
    for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList c = l.split(QLatin1Char('\t'));
        QCOMPARE(c.size(), 3);
        const QRect esperat = rectDe(c[1]);
        const bool dins = c[2] == QLatin1String("dins");
        // Names the dump writes escaped (quotes, accents beyond Latin-1) are left to the others.
        bool llegit = false;
        bool lloc = false;
        QStringList vistos;
        for (const Mesura& m : llegides) {
            if (m.nom != c[0])
                continue;
            llegit = true;
            vistos << QStringLiteral("(%1, %2, %3, %4)").arg(m.r.x()).arg(m.r.y()).arg(m.r.width()).arg(m.r.height());
            lloc = lloc || (dins ? dinsDe(m.r, esperat) : prop(m.r, esperat));
        }
        if (!llegit)
            continue;
        ++comparats;
        QVERIFY2(lloc, qPrintable(QStringLiteral("%1 drawn at (%2, %3, %4, %5), reported at %6")
                                      .arg(c[0])
                                      .arg(esperat.x())
                                      .arg(esperat.y())
                                      .arg(esperat.width())
                                      .arg(esperat.height())
                                      .arg(vistos.join(QStringLiteral(" ")))));
    }
    // The controls that matter were all there to compare.
    QVERIFY2(comparats >= 20, qPrintable(QString::number(comparats)));
}

int main(int argc, char** argv)
{
    if (argc > 2 && std::strcmp(argv[1], "--dibuixats") == 0)
        return fill(argc, argv);
    QCoreApplication app(argc, argv);
    TstAtspi t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_atspi.moc"
