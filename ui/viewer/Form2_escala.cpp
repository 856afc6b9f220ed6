// Vertical full scale, displayed channel window, zoom pick and the right-button reset.

#include "Form2.h"

#include "AreaDibuix.h"
#include "Magatzem.h"
#include "Missatges.h"
#include "Motor.h"
#include "Textos.h"

void Form2::redibuixaVisor()
{
    PictureGeneral->neteja();
    m_motor.dibuixaEixos(*PictureGeneral);
    m_motor.dibuixaEspectres(*PictureGeneral);
}

void Form2::posaEscala(int32_t valor, const QString& etiqueta)
{
    m_magatzem.escalaVertical = valor;
    escalageneral->posaCaption(etiqueta);
    redibuixaVisor();
}

void Form2::posaFinestraCanals(int a, int b, bool desarmaZoom)
{
    m_magatzem.canalInicial = int16_t(a);
    m_magatzem.canalFinal = int16_t(b);
    m_magatzem.canalsVisibles = int16_t(b - a);
    redibuixaVisor();
    if (desarmaZoom)
        m_seleccio.modeZoom = 0;
}

void Form2::Zoom2_Click()
{
    m_seleccio.modeZoom = 1;
    m_seleccio.numClic = 1;
    m_motor.desactivaOrdres();
}

void Form2::zoomPrimerClic() { m_seleccio.zoomInici = canalLlegit(); }

bool Form2::zoomSegonClic()
{
    m_seleccio.zoomFinal = canalLlegit();
    m_magatzem.canalInicial = m_seleccio.zoomInici;
    m_magatzem.canalFinal = m_seleccio.zoomFinal;
    if (m_magatzem.canalInicial == m_magatzem.canalFinal) {
        // Still armed at the second pick: the next click is taken against the same first channel.
        m_missatges.missatge(textos::espectreNoDefinit);
        return false;
    }
    // Both picks lie in 0..2049, so the span fits 16 bits; a right-to-left pick gives a negative one.
    m_magatzem.canalsVisibles = int16_t(m_magatzem.canalFinal - m_magatzem.canalInicial);
    redibuixaVisor();
    m_seleccio.modeZoom = 0;
    m_motor.activaOrdres();
    m_seleccio.numClic = 0;
    PictureGeneral->posaPunter(Punter::Creu);
    return true;
}

void Form2::reset()
{
    PictureGeneral->posaPunter(Punter::Creu);
    PictureGeneral->neteja();
    // The start-up window, not the one of "&Total".
    posaFinestraInicial(m_magatzem);
    m_seleccio.numClic = 0;
    m_motor.dibuixaEixos(*PictureGeneral);
    m_motor.dibuixaEspectres(*PictureGeneral);
    m_motor.activaOrdres();
}
