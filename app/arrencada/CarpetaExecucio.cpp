#include "CarpetaExecucio.h"

#include <QString>
#include <QtGlobal>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace carpetaExecucio {

namespace {

// A path under a file that is not a folder: mkdir there fails at once (ENOTDIR) and makes nothing.
constexpr const char* kOnNoEsPotCrear = "/dev/null";

QtMessageHandler g_anterior = nullptr;

void filtra(QtMsgType tipus, const QMessageLogContext& context, const QString& text)
{
    if (text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
        text.contains(QLatin1String(" '/dev/null/runtime-")))
        return;
    if (g_anterior)
        g_anterior(tipus, context, text);
}

} // namespace

bool valida(const QByteArray& cami)
{
    struct stat st {};
    if (cami.isEmpty() || ::lstat(cami.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0700;
}

SenseCrear::SenseCrear()
{
    if (valida(qgetenv("XDG_RUNTIME_DIR")))
        return;
    m_actiu = true;
    if (qEnvironmentVariableIsSet("TMPDIR"))
        m_tmpdir = qgetenv("TMPDIR");
    qputenv("TMPDIR", kOnNoEsPotCrear);
    g_anterior = qInstallMessageHandler(filtra);
}

SenseCrear::~SenseCrear()
{
    if (!m_actiu)
        return;
    qInstallMessageHandler(g_anterior);
    g_anterior = nullptr;
    if (m_tmpdir)
        qputenv("TMPDIR", *m_tmpdir);
    else
        qunsetenv("TMPDIR");
}

} // namespace carpetaExecucio
