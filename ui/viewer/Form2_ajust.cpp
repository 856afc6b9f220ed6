#include "Form2.h"

#include "AreaDibuix.h"
#include "DibuixAjust.h"
#include "Superficie.h"

#include <QRectF>

void Form2::dibuixaAjust(const ResultatAjust* ajust)
{
    // Only the layer goes: what lies under the curve in the retained picture shows through again.
    if (m_ajustFinsA > m_ajustDesDe)
        PictureGeneral->descobreix(
            QRectF(m_ajustDesDe, 0, m_ajustFinsA - m_ajustDesDe, PictureGeneral->alcadaEscala()));
    m_ajustDesDe = m_ajustFinsA = 0;
    if (!ajust || !ajust->convergit)
        return;
    DibuixTemporal temporal(*PictureGeneral);
    const FranjaDibuix f = ::dibuixaAjust(temporal.superficie(), GeometriaGrafic::delMagatzem(m_magatzem), *ajust);
    if (!f.buida()) {
        m_ajustDesDe = f.desDe;
        m_ajustFinsA = f.finsA;
    }
}
