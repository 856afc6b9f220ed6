#include "Aplicacio.h"
#include "AplicacioProtegida.h"
#include "Arrencada.h"
#include "FontsSistema.h"
#include "Form1.h"
#include "LiniaOrdres.h"
#include "MesuraInici.h"
#include "Serveis.h"
#include "Sessio.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // No D-Bus helper of our own starting when the session has no bus.
    sessio::preparaBus();
    // --help and --version are answered without a display.
    if (liniaOrdres::nomesText(argc, argv)) {
        QCoreApplication text(argc, argv);
        liniaOrdres::processa(text);
    }
    fontsSistema::Preparacio fonts;
    arrencada::Escala escala = arrencada::tria(liniaOrdres::escalaEscrita(argc, argv), argc, argv);
    const bool escalat = arrencada::aplica(escala);
    AplicacioProtegida app(argc, argv);
    escala.connexio.reset();
    // Read by now; programs started from here are not scaled by it.
    if (escalat)
        qunsetenv("QT_SCALE_FACTOR");
    // Joined before the options are read: a refused option ends the process at once, and it must
    // not end while the other thread is still inside fontconfig.
    fonts.espera();
    liniaOrdres::Ordres ordres = liniaOrdres::processa(app);
    mesuraInici::activa();
    MissatgesQt missatges;
    app.posaMissatges(&missatges);
    Aplicacio aplicacio(missatges);
    aplicacio.inicia(std::move(ordres.obertures));
    return QApplication::exec();
}
