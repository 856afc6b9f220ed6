#include "Serveis.h"
#include "TextQt.h"

#include "Textos.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QWidget>

#include <limits>

#if defined(Q_OS_WIN)
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

void preparaCaixa(QMessageBox& caixa, std::string_view text)
{
    caixa.setWindowTitle(QString::fromUtf8(textos::titol));
    caixa.setTextFormat(Qt::PlainText);
    caixa.setText(textQt(text));
    caixa.setIcon(QMessageBox::NoIcon);
}
} // namespace

void MissatgesQt::missatge(std::string_view text)
{
    QMessageBox caixa(m_pare);
    preparaCaixa(caixa, text);
    QPushButton* acceptar = caixa.addButton(QStringLiteral("Acceptar"), QMessageBox::AcceptRole);
    caixa.setDefaultButton(acceptar);
    caixa.setEscapeButton(acceptar);
    caixa.exec();
}

bool MissatgesQt::pregunta(std::string_view text)
{
    QMessageBox caixa(m_pare);
    preparaCaixa(caixa, text);
    QPushButton* si = caixa.addButton(QStringLiteral("Sí"), QMessageBox::YesRole);
    QPushButton* no = caixa.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    caixa.setDefaultButton(si);
    caixa.setEscapeButton(no);
    caixa.exec();
    return caixa.clickedButton() == si;
}

void MissatgesQt::acabaPrograma()
{
    // Nothing may show or run after this: every window goes, and the event loop ends as soon as the
    // current handler returns.
    const QWidgetList finestres = QApplication::topLevelWidgets();
    for (QWidget* w : finestres)
        w->hide();
    QCoreApplication::exit(0);
}

namespace serveis {

void posaImatgePortapapers(const QImage& imatge)
{
    QClipboard* porta = QGuiApplication::clipboard();
    if (!porta)
        return;
    porta->clear();
    porta->setImage(imatge);
}

void posaTextPortapapers(const QString& text)
{
    QClipboard* porta = QGuiApplication::clipboard();
    if (!porta)
        return;
    porta->clear();
    porta->setText(text);
}

bool iniciaPrograma(const QString& programa, const QStringList& arguments)
{
    if (programa.isEmpty())
        return false;
    return QProcess::startDetached(programa, arguments);
}

bool iniciaCalculadora()
{
#if defined(Q_OS_WIN)
    return iniciaPrograma(QStringLiteral("C:\\windows\\calc.exe"));
#else
    static const char* const calculadores[] = {"gnome-calculator", "kcalc",         "galculator",
                                               "mate-calc",        "qalculate-gtk", "xcalc"};
    for (const char* nom : calculadores) {
        const QString cami = QStandardPaths::findExecutable(QString::fromLatin1(nom));
        if (!cami.isEmpty() && iniciaPrograma(cami))
            return true;
    }
    return false;
#endif
}

uint64_t memoriaLliure()
{
#if defined(Q_OS_WIN)
    MEMORYSTATUSEX estat;
    estat.dwLength = sizeof(estat);
    if (GlobalMemoryStatusEx(&estat))
        return estat.ullAvailPhys;
    return 0;
#else
#if defined(Q_OS_LINUX)
    // A /proc file reports a size of 0, so atEnd() holds before the first read: read until a read
    // gives nothing.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly)) {
        QByteArray text;
        for (QByteArray tros; !(tros = meminfo.read(4096)).isEmpty();)
            text += tros;
        if (const uint64_t disponible = memoriaDisponible(text))
            return disponible;
    }
#endif
    const long pagines = sysconf(_SC_AVPHYS_PAGES);
    const long mida = sysconf(_SC_PAGESIZE);
    if (pagines <= 0 || mida <= 0)
        return 0;
    return uint64_t(pagines) * uint64_t(mida);
#endif
}

uint64_t memoriaDisponible(const QByteArray& meminfo)
{
    for (const QByteArray& linia : meminfo.split('\n')) {
        if (!linia.startsWith("MemAvailable:"))
            continue;
        const QList<QByteArray> camps = linia.simplified().split(' ');
        bool ok = false;
        const qulonglong kb = camps.size() >= 2 ? camps.at(1).toULongLong(&ok) : 0;
        if (!ok)
            return 0;
        constexpr uint64_t maxim = std::numeric_limits<uint64_t>::max();
        return kb > maxim / 1024 ? maxim : uint64_t(kb) * 1024;
    }
    return 0;
}

QDateTime ara() { return QDateTime::currentDateTime(); }

} // namespace serveis
