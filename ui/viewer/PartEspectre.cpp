#include "PartEspectre.h"

#include "Controls.h"
#include "Finestres.h"
#include "Form2.h"
#include "Magatzem.h"
#include "Paleta.h"
#include "Twips.h"

#include <QSignalBlocker>

#include <algorithm>

PartEspectre::PartEspectre(Form2& visor, Finestres& finestres, QWidget* parent)
    : QWidget(parent), m_visor(visor), m_finestres(finestres)
{
    creaControls();
}

PartEspectre::~PartEspectre() = default;

void PartEspectre::creaControls()
{
    setObjectName(QStringLiteral("PartEspectre"));
    setMinimumSize(EscalaTwips::pantalla().toPixel(RectTwips{0, 0, kAmple, kAlt}).size());
    m_etiquetaEspectre = crea<Etiqueta>(this, QStringLiteral("etiquetaEspectre"), {120, 165, 855, 255},
                                        QStringLiteral("Espectre:"));
    m_etiquetaEspectre->posaColors(paleta::negre, paleta::gris);
    m_espectres = crea<Combo>(this, QStringLiteral("EspectreTriat"), {975, 120, 4200, 315});
    m_espectres->setAccessibleName(QStringLiteral("Espectre"));
    m_etiquetaEspectre->setBuddy(m_espectres);
}

void PartEspectre::actualitza(int primer)
{
    const Magatzem& m = m_finestres.magatzem();
    const int n = std::clamp<int>(m.nombreEspectres, 0, kSlotsVisibles);
    m_slots.clear();
    if (primer >= 0 && primer < n)
        m_slots.push_back(primer);
    for (int s = 0; s < n; ++s)
        if (s != primer)
            m_slots.push_back(s);
    const QSignalBlocker bloqueja(m_espectres);
    m_espectres->clear();
    for (int s : m_slots)
        m_espectres->addItem(m_visor.nomEspectre(s));
    m_espectres->setEnabled(!m_slots.empty());
    if (!m_slots.empty())
        m_espectres->setCurrentIndex(0);
}

int PartEspectre::espectreTriat() const
{
    const int i = m_espectres->currentIndex();
    return i >= 0 && i < int(m_slots.size()) ? m_slots[std::size_t(i)] : -1;
}

QWidget* PartEspectre::focus() const { return m_espectres; }
