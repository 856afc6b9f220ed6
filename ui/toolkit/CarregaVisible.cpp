#include "CarregaVisible.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace {

CarregaVisible::Rellotge& rellotgeDeProva()
{
    static CarregaVisible::Rellotge r;
    return r;
}

} // namespace

CarregaVisible::CarregaVisible(QWidget* finestra) : m_finestra(finestra) {}

std::chrono::nanoseconds CarregaVisible::ara()
{
    if (rellotgeDeProva())
        return rellotgeDeProva()();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

void CarregaVisible::posaRellotge(Rellotge rellotge) { rellotgeDeProva() = std::move(rellotge); }

std::chrono::nanoseconds CarregaVisible::fotograma() const
{
    const QScreen* pantalla = m_finestra ? m_finestra->screen() : nullptr;
    const double hz = pantalla ? pantalla->refreshRate() : 60.0;
    // A screen that says nothing sensible is taken at 60 Hz.
    const double periode = 1e9 / (hz >= 20 && hz <= 500 ? hz : 60.0);
    return std::chrono::nanoseconds(static_cast<long long>(periode));
}

CarregaVisible::Guarda::Guarda(CarregaVisible& carrega) : c(carrega)
{
    c.m_enCurs = true;
    c.m_darrer = ara();
}

CarregaVisible::Guarda::~Guarda()
{
    c.m_enCurs = false;
    std::vector<std::function<void()>> accions;
    accions.swap(c.m_perDespres);
    // After the handler that ran the task has finished too (the preview drawn after a load).
    for (auto& accio : accions)
        QTimer::singleShot(0, QCoreApplication::instance(), std::move(accio));
}

void CarregaVisible::avanca()
{
    if (!m_enCurs)
        return;
    const std::chrono::nanoseconds t = ara();
    if (t - m_darrer < fotograma())
        return;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_darrer = ara();
}

void CarregaVisible::enAcabar(std::function<void()> accio)
{
    if (m_enCurs)
        m_perDespres.push_back(std::move(accio));
    else
        accio();
}
