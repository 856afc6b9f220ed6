// Drawing style, the frame switch, the spectrum selection and the commands that leave the window.

#include "Form2.h"

#include "AreaDibuix.h"
#include "Finestres.h"
#include "Magatzem.h"
#include "Missatges.h"
#include "Motor.h"
#include "Nombres.h"
#include "Serveis.h"
#include "Textos.h"

#include <QAction>
#include <QCloseEvent>

void Form2::posaEstilLinia(int16_t estil)
{
    m_magatzem.modeLinia = 1;
    m_magatzem.estilLinia = estil;
    redibuixaVisor();
}

void Form2::menu2punts_Click()
{
    m_magatzem.modeLinia = 0;
    redibuixaVisor();
}

void Form2::posaGrossor(int16_t grossor)
{
    m_magatzem.grossorLinia = grossor;
    redibuixaVisor();
}

void Form2::menu2boxed_Click()
{
    menu2boxed->setChecked(!menu2boxed->isChecked());
    // The frame is drawn over what is there; taking it away waits for the next full redraw.
    m_motor.dibuixaEixos(*PictureGeneral);
}

void Form2::Command3D1_Click() { redibuixaVisor(); }

void Form2::PictureGeneral_DblClick()
{
    m_magatzem.ampladaGrafic = arrodoneix16(PictureGeneral->ampladaEscala());
    m_magatzem.alcadaGrafic = arrodoneix16(PictureGeneral->alcadaEscala());
    m_motor.dibuixaEixos(*PictureGeneral);
    m_motor.dibuixaEspectres(*PictureGeneral);
}

void Form2::Eixir2_Click()
{
    m_finestres.mostraPrincipal();
    hide();
}

void Form2::closeEvent(QCloseEvent* event)
{
    // Closed, the viewer would leave no window shown, the main window being hidden while it is open.
    event->ignore();
    Eixir2_Click();
}

void Form2::menu2eixir_Click() { m_motor.confirmaSortida(); }

void Form2::Command3_Click()
{
    // Only what is kept of the plot: the background curves, notes, marker and eraser stay behind.
    serveis::posaImatgePortapapers(PictureGeneral->imatgeRetinguda());
}

void Form2::calc_Click()
{
    if (!serveis::iniciaCalculadora())
        m_missatges.missatge(textos::senseCalculadora);
}
