#include "Aplicacio.h"
#include "MesuraInici.h"
#include "Serveis.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zentavo"));
    mesuraInici::activa();
    MissatgesQt missatges;
    Aplicacio aplicacio(missatges);
    aplicacio.inicia();
    return QApplication::exec();
}
