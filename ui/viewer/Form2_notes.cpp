// Notes over the plot, the eraser and the free line.

#include "Form2.h"

#include "AreaDibuix.h"
#include "Motor.h"
#include "Twips.h"

#include <QAction>
#include <QRectF>

#include <algorithm>

namespace {

constexpr int kDarreraNota = 20;
constexpr double kTwipsPerCaracter = 130;
constexpr double kMidaGoma = 495;
// Colour value 1: red 1, green 0, blue 0.
constexpr int32_t kColorRatlla = 1;

// The plot's rectangle, in its twips, that a control over it covers.
QRectF cobertaTwips(const AreaDibuix& plot, const QWidget* w)
{
    const QRect r = w->geometry();
    return QRectF(plot.aTwips(r.topLeft()), plot.aTwips(QPointF(r.x() + r.width(), r.y() + r.height())));
}

} // namespace

void Form2::notas2_Click() { Panel3DNotas->show(); }

void Form2::afegeixNota()
{
    const QString nota = TextNota->text();
    if (nota.isEmpty())
        Panel3DNotas->hide();
    m_notes.nombreNotes = std::min(m_notes.nombreNotes + 1, kDarreraNota);
    menu2netejar->setEnabled(true);
    // Slots 1 to 19 hold notes; from the twentieth on nothing is placed.
    if (m_notes.nombreNotes >= kDarreraNota)
        return;
    Etiqueta* label = Label9[std::size_t(m_notes.nombreNotes)];
    label->posaCaption(nota);
    // Counted in double: a long text would pass the 16-bit range.
    ampleTwips(label, kTwipsPerCaracter * double(nota.length()));
    label->show();
}

void Form2::Command3D2_Click() { TextNota->clear(); }

void Form2::Label9_Click() { m_notes.modeMoureNota = m_notes.modeMoureNota == 0 ? 1 : 0; }

void Form2::esborraNotes()
{
    const int darrera = std::clamp(m_notes.nombreNotes, 0, kDarreraNota);
    for (int i = 0; i <= darrera; ++i) {
        Etiqueta* label = Label9[std::size_t(i)];
        label->posaCaption(QString());
        label->hide();
        mouTwips(label, 0, 0);
    }
    m_notes.nombreNotes = 0;
    menu2netejar->setEnabled(false);
}

void Form2::Borrar2_Click() { goma->show(); }

void Form2::clicGoma()
{
    m_notes.gomaActiva = 1;
    ++m_notes.clicsGoma;
    if (m_notes.clicsGoma >= 2) {
        m_notes.gomaActiva = 0;
        m_notes.clicsGoma = 0;
        goma->hide();
        // Taken away, it uncovers the place where it stopped, which loses its temporary drawings too.
        PictureGeneral->descobreix(cobertaTwips(*PictureGeneral, goma));
    }
}

void Form2::raya2_Click()
{
    m_motor.desactivaOrdres();
    // The line is aimed with the cross, not the picking arrow.
    PictureGeneral->posaPunter(Punter::Creu);
    m_notes.modeRatlla = 1;
}

void Form2::ratllaClic()
{
    ++m_notes.clicsRatlla;
    const QPointF posicio = PictureGeneral->posicioActual();
    if (m_notes.clicsRatlla == 1) {
        m_notes.ratllaX1 = posicio.x();
        m_notes.ratllaY1 = posicio.y();
        return;
    }
    m_notes.ratllaX2 = posicio.x();
    m_notes.ratllaY2 = posicio.y();
    m_notes.clicsRatlla = 0;
    m_notes.modeRatlla = 0;
    // Pen width and style stay as last set on the picture.
    PictureGeneral->linia(m_notes.ratllaX1, m_notes.ratllaY1, m_notes.ratllaX2, m_notes.ratllaY2, kColorRatlla);
    m_motor.activaOrdres();
}

void Form2::PictureGeneral_MouseDown(Qt::MouseButton boto, double x, double y)
{
    if (boto == Qt::RightButton)
        reset();
    else if (boto == Qt::LeftButton)
        PictureGeneral->posaPosicioActual(QPointF(x, y));
}

void Form2::mouNotaIGoma(double x, double y)
{
    if (m_notes.modeMoureNota == 1)
        mouTwips(Label9[std::size_t(std::clamp(m_notes.nombreNotes, 0, kDarreraNota))], x, y);
    if (m_notes.gomaActiva == 1) {
        // Where the eraser stood loses its temporary drawings; the retained image shows there.
        const QRectF abansTwips = cobertaTwips(*PictureGeneral, goma);
        mouTwips(goma, x - kMidaGoma / 2, y - kMidaGoma / 2);
        PictureGeneral->descobreix(abansTwips);
    }
}
