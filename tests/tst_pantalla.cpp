// The screen read from the X server before the application object, against what Qt itself reports
// for the same server (QScreen::availableGeometry of a QGuiApplication on xcb), on virtual X servers
// of the sizes, desktop scales (Xft.dpi) and panels (_NET_WORKAREA) of the table. Skipped without Xvfb.
#include "Pantalla.h"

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

namespace {

// A virtual X server of its own, and one client kept on it so that it does not reset (and forget
// the root window's properties) each time the client measured leaves.
class ServidorX {
public:
    ServidorX(const QString& xvfb, const QSize& mida)
    {
        for (int n = 340; n < 400 && !m_client; ++n) {
            if (QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_display = QStringLiteral(":%1").arg(n).toLatin1();
            m_proces.start(xvfb, {QString::fromLatin1(m_display), QStringLiteral("-screen"), QStringLiteral("0"),
                                  QStringLiteral("%1x%2x24").arg(mida.width()).arg(mida.height()),
                                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_proces.waitForStarted(5000))
                return;
            for (int i = 0; i < 100 && m_proces.state() == QProcess::Running; ++i) {
                xcb_connection_t* c = xcb_connect(m_display.constData(), nullptr);
                if (!xcb_connection_has_error(c)) {
                    m_client = c;
                    break;
                }
                xcb_disconnect(c);
                QThread::msleep(50);
            }
            if (!m_client) {
                m_proces.kill();
                m_proces.waitForFinished();
            }
        }
    }
    ~ServidorX()
    {
        if (m_client)
            xcb_disconnect(m_client);
        m_proces.terminate();
        if (!m_proces.waitForFinished(3000))
            m_proces.kill();
    }
    ServidorX(const ServidorX&) = delete;
    ServidorX& operator=(const ServidorX&) = delete;

    bool enMarxa() const { return m_client != nullptr; }
    const QByteArray& display() const { return m_display; }

    void posaPropietat(const char* nom, xcb_atom_t tipus, int format, const void* dades, uint32_t elements)
    {
        xcb_intern_atom_reply_t* a =
            xcb_intern_atom_reply(m_client, xcb_intern_atom(m_client, 0, uint16_t(std::strlen(nom)), nom), nullptr);
        const xcb_window_t arrel = xcb_setup_roots_iterator(xcb_get_setup(m_client)).data->root;
        xcb_change_property(m_client, XCB_PROP_MODE_REPLACE, arrel, a->atom, tipus, uint8_t(format), elements, dades);
        std::free(a);
        std::free(xcb_get_input_focus_reply(m_client, xcb_get_input_focus(m_client), nullptr));
    }

private:
    QProcess m_proces;
    QByteArray m_display;
    xcb_connection_t* m_client = nullptr;
};

} // namespace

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
    QTest::newRow("1920x1080 with a 48-pixel panel") << QSize(1920, 1080) << 0 << QRect(0, 0, 1920, 1032)
                                                      << QSize(1920, 1032);
    QTest::newRow("panel on the left") << QSize(1920, 1080) << 0 << QRect(64, 0, 1856, 1080) << QSize(1856, 1080);
    QTest::newRow("2880x1620 at Xft.dpi 144 with a panel") << QSize(2880, 1620) << 144 << QRect(0, 0, 2880, 1572)
                                                            << QSize(1920, 1048);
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
    ServidorX x(xvfb, pantalla);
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
