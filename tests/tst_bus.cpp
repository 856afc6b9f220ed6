// With no session bus given the program starts no D-Bus helper and writes no file: a dbus-launch of
// the test's own, first on the PATH, records whether anybody started it.
#include "Sessio.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A folder whose dbus-launch (and dbus-daemon) only leave a mark and fail.
struct LlancadorFals {
    QTemporaryDir dir;
    QString marca() const { return dir.filePath(QStringLiteral("iniciat")); }
    QString bin() const { return dir.filePath(QStringLiteral("bin")); }
    QString home() const { return dir.filePath(QStringLiteral("home")); }

    LlancadorFals()
    {
        QDir(dir.path()).mkpath(QStringLiteral("bin"));
        QDir(dir.path()).mkpath(QStringLiteral("home"));
        for (const char* nom : {"dbus-launch", "dbus-daemon"}) {
            QFile f(QDir(bin()).filePath(QLatin1String(nom)));
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write %s", qPrintable(f.fileName()));
            f.write(QStringLiteral("#!/bin/sh\necho \"$0 $*\" >> '%1'\nexit 1\n").arg(marca()).toLocal8Bit());
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    QString iniciats() const
    {
        QFile f(marca());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
};

} // namespace

class TstBus : public QObject {
    Q_OBJECT
private slots:
    void busDonat_data();
    void busDonat();
    void senseBus();
    void programaSenseBus();
};

void TstBus::busDonat_data()
{
    QTest::addColumn<QByteArray>("adreca");
    QTest::newRow("unix socket") << QByteArray("unix:path=/run/user/1000/bus");
    QTest::newRow("abstract socket and guid") << QByteArray("unix:abstract=/tmp/dbus-x,guid=0123456789abcdef");
}

void TstBus::busDonat()
{
    // A bus the session gives is kept: accessibility and everything else go through it.
    QFETCH(QByteArray, adreca);
    const QByteArray abans = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", adreca);
    QVERIFY(!sessio::preparaBus());
    QCOMPARE(qgetenv("DBUS_SESSION_BUS_ADDRESS"), adreca);
    qputenv("DBUS_SESSION_BUS_ADDRESS", abans);
}

void TstBus::senseBus()
{
    LlancadorFals fals;
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", fals.bin().toLocal8Bit() + ':' + path);
    QVERIFY(sessio::preparaBus());
    // Asking for the session bus now fails at once, without starting anything.
    QVERIFY(!QDBusConnection::sessionBus().isConnected());
    qputenv("PATH", path);
    QCOMPARE(fals.iniciats(), QString());
    QVERIFY(QDir(fals.home()).isEmpty());
}

void TstBus::programaSenseBus()
{
    // The whole program, on the platform the test runs on (on X the accessibility bridge asks for the
    // bus as the application object starts).
    LlancadorFals fals;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
    env.insert(QStringLiteral("PATH"), fals.bin() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("HOME"), fals.home());
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), fals.home());
    // Reports when each window is first painted.
    env.insert(QStringLiteral("ZENTAVO_TEMPS_INICI"), QStringLiteral("1"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ZENTAVO_PROGRAMA), {});
    QVERIFY(p.waitForStarted(10000));
    QByteArray sortida;
    QTRY_VERIFY_WITH_TIMEOUT((sortida += p.readAllStandardOutput()).contains("pintada Form1"), 20000);
    // Up and drawn; a helper started at start-up would have left its mark by now.
    QTest::qWait(500);
    p.kill();
    p.waitForFinished(10000);
    QCOMPARE(fals.iniciats(), QString());
    QVERIFY2(!QFileInfo::exists(QDir(fals.home()).filePath(QStringLiteral(".dbus"))), "~/.dbus was written");
}

QTEST_GUILESS_MAIN(TstBus)
#include "tst_bus.moc"
