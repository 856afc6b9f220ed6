#pragma once
// A virtual X server of a given size for one test, on the first free display number of a range, with
// one client kept on it so that it does not reset (and forget the root window's properties) each time
// the client measured leaves.
// The number is ours only when the server's lock file holds our Xvfb's PID: another test choosing the
// same number at the same moment would otherwise lead us to connect to its server, of another size.

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

class ServidorXvfb {
public:
    ServidorXvfb(const QString& xvfb, const QSize& mida, int primer, int darrer)
    {
        for (int n = primer; n < darrer && !m_client; ++n) {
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
                if (!xcb_connection_has_error(c) && propi(n)) {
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
    ~ServidorXvfb()
    {
        if (m_client)
            xcb_disconnect(m_client);
        m_proces.terminate();
        if (!m_proces.waitForFinished(3000))
            m_proces.kill();
    }
    ServidorXvfb(const ServidorXvfb&) = delete;
    ServidorXvfb& operator=(const ServidorXvfb&) = delete;

    bool enMarxa() const { return m_client != nullptr; }

    // The environment of a child of the test that shows its windows on this server at a scale factor.
    QProcessEnvironment entorn(double factor) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_display));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(factor));
        env.remove(QStringLiteral("XAUTHORITY"));
        return env;
    }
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

    // The desktop's work area (_NET_WORKAREA of the first desktop).
    void posaArea(const QRect& area)
    {
        const uint32_t v[4] = {uint32_t(area.x()), uint32_t(area.y()), uint32_t(area.width()), uint32_t(area.height())};
        posaPropietat("_NET_WORKAREA", XCB_ATOM_CARDINAL, 32, v, 4);
    }

private:
    bool propi(int n) const
    {
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(n));
        if (!lock.open(QIODevice::ReadOnly))
            return false;
        return lock.readAll().trimmed().toLongLong() == m_proces.processId();
    }

    QProcess m_proces;
    QByteArray m_display;
    xcb_connection_t* m_client = nullptr;
};
