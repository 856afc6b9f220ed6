// Region of interest, background points, the result panel and the Gaussian overlay command.

#include "Form2.h"
#include "TextQt.h"

#include "AreaDibuix.h"
#include "FormIdentificar.h"
#include "Magatzem.h"
#include "Missatges.h"
#include "Motor.h"
#include "Superficie.h"
#include "Nombres.h"
#include "Textos.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

} // namespace

void Form2::PictureGeneral_Click()
{
    // Two-click picks: the region takes the clicks when both it and the zoom are armed.
    if (m_seleccio.modeRegio == 1 || m_seleccio.modeZoom == 1) {
        if (m_seleccio.modeRegio == 1) {
            if (m_seleccio.numClic == 1)
                regioPrimerClic();
            else if (m_seleccio.numClic == 2 && !regioSegonClic())
                return;
        } else {
            if (m_seleccio.numClic == 1)
                zoomPrimerClic();
            else if (m_seleccio.numClic == 2 && !zoomSegonClic())
                return;
        }
        if (m_seleccio.numClic < std::numeric_limits<int16_t>::max())
            ++m_seleccio.numClic;
    }

    if (m_notes.modeRatlla == 1)
        ratllaClic();

    switch (m_seleccio.metodeFons) {
    case MetodeFons::Parabola:
        puntFons(3, &Motor::fonsParabola);
        break;
    case MetodeFons::Cubica:
        puntFons(4, &Motor::fonsCubica);
        break;
    case MetodeFons::Recta:
        puntFons(2, &Motor::fonsRecta);
        break;
    case MetodeFons::Cap:
    case MetodeFons::MinimsQuadrats:
        break;
    }
}

void Form2::ROI_Click()
{
    m_seleccio.modeRegio = 1;
    m_seleccio.numClic = 1;
    m_motor.desactivaOrdres();
}

void Form2::regioPrimerClic() { m_magatzem.roiInici = canalLlegit(); }

bool Form2::regioSegonClic()
{
    Magatzem& m = m_magatzem;
    m.roiFinal = canalLlegit();
    m_seleccio.modeRegio = 0;
    m_motor.comprovaUnEspectre();
    m_motor.triaEspectre();
    if (m.roiInici == m.roiFinal) {
        // Buttons stay off and the picking pointer stays until a right click in the plot.
        m_missatges.missatge(textos::operacioNoRealitzable);
        return false;
    }

    bool ajustat = true;
    if (m_seleccio.metodeFons == MetodeFons::MinimsQuadrats) {
        // The fitted line is a temporary drawing: the eraser and the next redraw remove it.
        DibuixTemporal temporal(*PictureGeneral);
        ajustat = m_motor.fonsMinimsQuadrats(temporal.superficie());
    }

    // A refused fit leaves the last region's line in force: nothing is computed on it, the labels
    // keep the last results and the Gaussian command the last region.
    if (ajustat) {
        const ResultatRegio r = m_motor.avaluaRegioEnCurs(m_seleccio.metodeFons);
        mostraResultat(r);
        // The Gaussian command and the report work on the region kept here.
        m_motor.guardaRegioAvaluada(r);
    }

    m_seleccio.numClic = 0;
    m_motor.activaOrdres();

    m_seleccio.modeRegio = 0;
    return true;
}

void Form2::mostraResultat(const ResultatRegio& r)
{
    // A region without a positive variance has no width: said before the labels change, and the
    // FWHM label shows 0.
    if (!r.teFwhm)
        m_missatges.missatge(textos::errorFons);
    ANeta->posaCaption(textQt(textEnter(r.neta)));
    Centroide->posaCaption(textQt(formatQuatreDecimals(r.centroide)));
    FWHM->posaCaption(textQt(formatQuatreDecimals(r.fwhm)));
    ABruta->posaCaption(textQt(textEnter(r.bruta)));
}

void Form2::triaMetodeFons(MetodeFons metode)
{
    m_seleccio.metodeFons = metode;
    // Points picked for an abandoned method would otherwise be counted towards this one, and a count
    // already past the new method's number of points would never complete it.
    m_seleccio.nombrePuntsFons = 0;
}

void Form2::puntFons(int punts, void (Motor::*ajust)(Superficie&))
{
    Magatzem& m = m_magatzem;
    const int darrerPunt = int(m.puntsFonsX.size()) - 1;
    punts = std::clamp(punts, 1, darrerPunt);
    // Never past the last stored point: a count that has reached the method's number starts anew.
    if (m_seleccio.nombrePuntsFons < 0 || m_seleccio.nombrePuntsFons >= punts)
        m_seleccio.nombrePuntsFons = 0;

    ++m_seleccio.nombrePuntsFons;
    m.puntsFonsX[std::size_t(m_seleccio.nombrePuntsFons)] = valorInicial(LabelXmouse->caption().toStdString());
    m.puntsFonsY[std::size_t(m_seleccio.nombrePuntsFons)] = valorInicial(LabelYmouse->caption().toStdString());

    if (m_seleccio.nombrePuntsFons == punts) {
        m_seleccio.nombrePuntsFons = 0;
        m_seleccio.metodeFons = MetodeFons::Cap;
        m_motor.triaEspectre();
        m_motor.comprovaUnEspectre();
        DibuixTemporal temporal(*PictureGeneral);
        (m_motor.*ajust)(temporal.superficie());
    }
}

void Form2::menu2ajustarg_Click()
{
    const RegioAvaluada& kept = m_magatzem.regioAvaluada;
    if (!kept.avaluada)
        return;
    const ResultatRegio r = avaluaRegio(m_magatzem, kept);
    if (!r.teFwhm)
        m_missatges.missatge(textos::errorFons);
    DibuixTemporal temporal(*PictureGeneral);
    m_motor.dibuixaGaussiana(temporal.superficie(), r);
}

void Form2::Command1_Click()
{
    const RegioAvaluada& r = m_magatzem.regioAvaluada;
    if (!m_identificar)
        m_identificar = std::make_unique<FormIdentificar>(*this, m_finestres);
    if (!r.avaluada) {
        m_identificar->mostraSenseRegio();
        return;
    }
    m_identificar->mostra(r, nomEspectre(r.espectre));
}

QString Form2::nomEspectre(int slot) const
{
    // The spectrum by its file name, as its check box shows the path.
    if (slot < 0 || slot >= int(fitxer.size()) || !fitxer[std::size_t(slot)])
        return QString();
    return QFileInfo(fitxer[std::size_t(slot)]->text()).fileName();
}

void Form2::marcaReferencies(const std::string& nuclid, const std::vector<double>& canals)
{
    // Temporary drawings, like the background curves: the eraser and the next redraw remove them.
    DibuixTemporal temporal(*PictureGeneral);
    m_motor.dibuixaLiniesReferencia(temporal.superficie(), canals, nuclid);
}
