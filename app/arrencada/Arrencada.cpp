#include "Arrencada.h"

#include "Escala.h"
#include "Pantalla.h"

#include <QByteArrayList>
#include <QString>
#include <QtGlobal>

#include <string_view>

namespace arrencada {

namespace {

std::optional<QByteArray> entorn(const char* nom)
{
    if (!qEnvironmentVariableIsSet(nom))
        return std::nullopt;
    return qgetenv(nom);
}

// The platform plugin Qt will load: -platform, else QT_QPA_PLATFORM, else what the session is.
QByteArray plataforma(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string_view(argv[i]) == "-platform" || std::string_view(argv[i]) == "--platform")
            return QByteArray(argv[i + 1]);
    if (const auto p = entorn("QT_QPA_PLATFORM"); p && !p->isEmpty())
        return *p;
    if (qgetenv("XDG_SESSION_TYPE") == "wayland" && qEnvironmentVariableIsSet("WAYLAND_DISPLAY"))
        return "wayland";
    return "xcb";
}

std::optional<QSizeF> disponible(int argc, char** argv, std::shared_ptr<void>& connexio)
{
    const QByteArray p = plataforma(argc, argv);
    // The first plugin of a list such as "wayland;xcb" is the one tried first.
    const QByteArray primer = p.split(';').value(0).split(':').value(0);
    if (primer == "xcb") {
        const QByteArray display = qgetenv("DISPLAY");
        return pantalla::disponibleX11(display.constData(), &connexio);
    }
    // Pictures in memory and test runs have no screen worth scaling for.
    if (primer == "offscreen" || primer == "minimal" || primer == "vnc")
        return std::nullopt;
    return pantalla::disponibleQt(argc, argv);
}

} // namespace

Escala tria(std::optional<double> ordre, int argc, char** argv)
{
    if (const auto u = entorn("QT_SCALE_FACTOR"); u && !u->isEmpty())
        return {1, Origen::Usuari, {}};
    if (ordre)
        return {*ordre, Origen::Ordre, {}};
    if (const auto e = entorn("ZENTAVO_ESCALA")) {
        if (const auto f = escala::llegeix(QString::fromLocal8Bit(*e)))
            return {*f, Origen::Entorn, {}};
        qWarning("ZENTAVO_ESCALA=\"%s\" no és un factor de 0.25 a 8; la tria la pantalla.", e->constData());
    }
    std::shared_ptr<void> connexio;
    if (const auto d = disponible(argc, argv, connexio))
        return {escala::perPantalla(*d), Origen::Pantalla, std::move(connexio)};
    return {1, Origen::Cap, std::move(connexio)};
}

bool senseX(int argc, char** argv)
{
    for (const QByteArray& p : plataforma(argc, argv).split(';'))
        if (p.split(':').value(0) != "xcb")
            return false;
    for (int i = 1; i + 1 < argc; ++i)
        if ((std::string_view(argv[i]) == "-display" || std::string_view(argv[i]) == "--display") && *argv[i + 1])
            return false;
    return qgetenv("DISPLAY").isEmpty();
}

bool aplica(const Escala& escala)
{
    if (escala.origen == Origen::Usuari || escala.origen == Origen::Cap || escala.factor == 1)
        return false;
    qputenv("QT_SCALE_FACTOR", QByteArray::number(escala.factor));
    return true;
}

} // namespace arrencada
