#include "Aplicacio.h"
#include "AplicacioProtegida.h"
#include "Arrencada.h"
#include "CarpetaExecucio.h"
#include "FontsSistema.h"
#include "LiniaOrdres.h"
#include "MemoriaSistema.h"
#include "MesuraInici.h"
#include "Serveis.h"
#include "Sessio.h"

#include <QApplication>

#include <cstdio>
#include <optional>

int main(int argc, char** argv)
{
    // Before anything large is made.
    arrencada::retornaBlocsGrans();
    // Read first: --help, --version and a refused option are answered without a display.
    liniaOrdres::Lectura lectura = liniaOrdres::llegeix(argc, argv);
    if (lectura.fi != liniaOrdres::Fi::Continua)
        return liniaOrdres::respon(lectura);
    if (arrencada::senseX(argc, argv)) {
        std::fputs("Zentavo necessita una pantalla i no n'hi ha cap: DISPLAY no està definida (ni "
                   "WAYLAND_DISPLAY).\n",
                   stderr);
        return 1;
    }
    QCoreApplication::setApplicationName(QStringLiteral("Zentavo"));
    QCoreApplication::setApplicationVersion(liniaOrdres::versio());
    // No D-Bus helper of our own starting when the session has no bus.
    sessio::preparaBus();
    arrencada::Escala escala = arrencada::tria(lectura.ordres.escala, argc, argv);
    const bool escalat = arrencada::aplica(escala);
    std::optional<carpetaExecucio::SenseCrear> senseCarpeta(std::in_place);
    // The fonts' thread reads the environment: it runs only while the program leaves the environment
    // alone, since setting a variable may move the table another thread's getenv is reading (it
    // crashed the start about once in 150 at 1.75x).
    fontsSistema::Preparacio fonts;
    AplicacioProtegida app(argc, argv);
    fonts.espera();
    senseCarpeta.reset();
    arrencada::limitaFilsDeQt();
    escala.connexio.reset();
    // Read by now; programs started from here are not scaled by it.
    if (escalat)
        qunsetenv("QT_SCALE_FACTOR");
    mesuraInici::activa();
    MissatgesQt missatges;
    app.posaMissatges(&missatges);
    Aplicacio aplicacio(missatges);
    aplicacio.inicia(std::move(lectura.ordres.obertures));
    return QApplication::exec();
}
