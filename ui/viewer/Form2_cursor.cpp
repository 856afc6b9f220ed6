// The cursor marker and the readout of channel, counts and energy.

#include "Form2.h"
#include "TextQt.h"

#include "AreaDibuix.h"
#include "Magatzem.h"
#include "GeometriaGrafic.h"
#include "Nombres.h"

#include <algorithm>

namespace {

// The count under the marker; a channel or slot outside the tables reads as 0.
int32_t compteA(const Magatzem& m, int canal)
{
    return Taula::dinsTaula(canal, m.espectreSeleccionat) ? m.comptes(canal, m.espectreSeleccionat) : 0;
}

// Height of a count on the plot, on the spectrum's point. With no full scale set yet the marker
// stands on the bottom axis.
double yComptes(const Magatzem& m, int32_t compte)
{
    const GeometriaGrafic g = GeometriaGrafic::delMagatzem(m);
    if (m.escalaVertical == 0)
        return g.baix();
    return g.yEspectre(double(compte));
}

} // namespace

int16_t Form2::canalLlegit() const
{
    const double v = arrodoneix(valorInicial(LabelXmouse->caption().toStdString()));
    // A pick left of the axis or past the last channel is kept on the table (NaN reads as channel 0).
    if (!(v >= 0))
        return 0;
    if (v > kPunts - 1)
        return int16_t(kPunts - 1);
    return int16_t(v);
}

void Form2::situaCursor()
{
    const Magatzem& m = m_magatzem;
    const GeometriaGrafic g = GeometriaGrafic::delMagatzem(m);
    // With no channel span the marker stays on the left axis instead of dividing by zero.
    const double x = m.canalsVisibles == 0 ? g.esquerra() : g.x(m_cursor.canal);
    Cursor->posaX1(x);
    Cursor->posaX2(x);
    Cursor->posaY1(yComptes(m, compteA(m, m_cursor.canal)));
    Cursor->posaY2(Cursor->y1() - 250);
}

void Form2::mostraLectura()
{
    const Magatzem& m = m_magatzem;
    LabelXmouse->posaCaption(textQt(textEnter(m_cursor.canal)));
    LabelYmouse->posaCaption(textQt(textEnter(compteA(m, m_cursor.canal))));
    const GeometriaGrafic g = GeometriaGrafic::delMagatzem(m);
    if (g.ampleUtil() == 0) {
        Energia->posaCaption(QString());
        return;
    }
    const double c = g.canal(Cursor->x1());
    Energia->posaCaption(textQt(formatQuatreDecimals(c * m.calibratM + m.calibratN)));
}

void Form2::mouCursorDreta()
{
    m_cursor.canal += m_cursor.pas;
    if (m_cursor.canal >= m_magatzem.canalFinal)
        m_cursor.canal = m_magatzem.canalInicial;
    situaCursor();
}

void Form2::mouCursorEsquerra()
{
    m_cursor.canal -= m_cursor.pas;
    if (m_cursor.canal <= m_magatzem.canalInicial)
        m_cursor.canal = m_magatzem.canalFinal;
    situaCursor();
}

void Form2::PictureGeneral_MouseMove(double x, double y)
{
    if (PushMouse->valor()) {
        const Magatzem& m = m_magatzem;
        const GeometriaGrafic g = GeometriaGrafic::delMagatzem(m);
        // A plot too small to have a usable width or height has no readout on that axis.
        if (g.ampleUtil() == 0) {
            LabelXmouse->posaCaption(QString());
            Energia->posaCaption(QString());
        } else {
            const double c = g.canal(x);
            LabelXmouse->posaCaption(textQt(textSimple(c)));
            Energia->posaCaption(textQt(formatQuatreDecimals(c * m.calibratM + m.calibratN)));
        }
        if (g.altUtil() == 0)
            LabelYmouse->posaCaption(QString());
        else
            LabelYmouse->posaCaption(textQt(formatQuatreDecimals(g.comptes(y))));
    }
    mouNotaIGoma(x, y);
}

void Form2::PictureGeneral_KeyPress(int codi)
{
    if (!PushCursor->valor())
        return;
    if (codi == '6')
        mouCursorDreta();
    else if (codi == '4')
        mouCursorEsquerra();
    mostraLectura();
}

void Form2::Spin1_Up()
{
    m_cursor.pas = std::min(m_cursor.pas + 1, 75);
    velcur->posaCaption(textQt(textEnter(m_cursor.pas)));
}

void Form2::Spin1_Down()
{
    m_cursor.pas = std::max(m_cursor.pas - 1, 0);
    velcur->posaCaption(textQt(textEnter(m_cursor.pas)));
}

void Form2::Spin2_Up()
{
    mouCursorDreta();
    mostraLectura();
}

void Form2::Spin2_Down()
{
    mouCursorEsquerra();
    mostraLectura();
}

void Form2::PushCursor_Click()
{
    Framecursor->setEnabled(true);
    PictureGeneral->setFocus();
}

void Form2::PushMouse_Click()
{
    Framecursor->setEnabled(false);
    m_cursor.canal = m_magatzem.canalInicial;
    Cursor->posaX1(kMargeGrafic);
    Cursor->posaX2(Cursor->x1());
    Cursor->posaY1(yComptes(m_magatzem, compteA(m_magatzem, m_cursor.canal)));
    Cursor->posaY2(Cursor->y1() - 200);
}
