#include "AplicacioProtegida.h"

#include "Missatges.h"
#include "Textos.h"

AplicacioProtegida::AplicacioProtegida(int& argc, char** argv) : QApplication(argc, argv) {}

bool AplicacioProtegida::notify(QObject* receptor, QEvent* event)
{
    try {
        return QApplication::notify(receptor, event);
    } catch (...) {
        avisa();
    }
    return false;
}

void AplicacioProtegida::avisa()
{
    // The message box runs events of its own; one that fails too is not shown again over it.
    if (!m_missatges || m_avisant)
        return;
    m_avisant = true;
    try {
        m_missatges->missatge(textos::errorInesperat);
    } catch (...) {
    }
    m_avisant = false;
}
