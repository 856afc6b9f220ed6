#include "Aplicacio.h"

#include "Form1.h"
#include "Form2.h"
#include "DinsPantalla.h"
#include "Form4.h"
#include "RetornTeclat.h"

#include <QTimer>

Aplicacio::Aplicacio(Missatges& missatges)
    : m_missatges(missatges), m_motor(m_magatzem, *this, missatges), m_form2(std::make_unique<Form2>(*this))
{
    retornTeclat::installa();
    dinsPantalla::installa();
}

Aplicacio::~Aplicacio() = default;

Form4& Aplicacio::finestraInici()
{
    if (!m_form4)
        m_form4 = std::make_unique<Form4>(*this);
    return *m_form4;
}

Form1& Aplicacio::finestraPrincipal()
{
    if (!m_form1)
        m_form1 = std::make_unique<Form1>(*this);
    return *m_form1;
}

void Aplicacio::afegeixEspectre(int slot, const QString& cami) { form2().afegeixEspectre(slot, cami); }
void Aplicacio::treuEspectre(int slot) { form2().treuEspectre(slot); }
void Aplicacio::mostraIDibuixaVisor(bool amagaPrincipal) { form2().mostraIDibuixa(amagaPrincipal); }
void Aplicacio::mostraVisorDavant() { form2().mostraDavant(); }
void Aplicacio::mostraPrincipal() { finestraPrincipal().showMaximized(); }
void Aplicacio::amagaPrincipal() { finestraPrincipal().amagaIAllibera(); }

void Aplicacio::aplicaCalibrat(const QString& M, const QString& N, const QString& unitats)
{
    finestraPrincipal().aplicaCalibrat(M, N, unitats);
}

std::vector<Obertura> Aplicacio::prenObertures()
{
    std::vector<Obertura> o = std::move(m_perObrir);
    m_perObrir.clear();
    return o;
}

void Aplicacio::mostraQuantA()
{
    Form4& f4 = finestraInici();
    f4.show();
    f4.raise();
    f4.activateWindow();
}

Form2& Aplicacio::form2()
{
    m_form2->carrega();
    return *m_form2;
}

bool Aplicacio::visorCarregat() const { return m_form2->carregat(); }

bool Aplicacio::espectreVisible(int slot) const { return m_form2->espectreVisible(slot); }
bool Aplicacio::marcAmbCaixa() const { return m_form2->marcAmbCaixa(); }
void Aplicacio::posaOrdresActives(bool actives) { m_form2->posaOrdresActives(actives); }

void Aplicacio::inicia()
{
    Form4& splash = finestraInici();
    splash.inicia();
    // Halfway through the wait, the splash's picture long on the screen.
    QTimer::singleShot(splash.espera() / 2, &splash, [this] { preparaPrincipal(); });
}

void Aplicacio::preparaPrincipal()
{
    // Nothing of the main window can be seen or used before the hand-over shows it.
    Form1::llegeixImatges();
    finestraPrincipal();
}

void Aplicacio::inicia(std::vector<Obertura> obertures)
{
    m_perObrir = std::move(obertures);
    inicia();
}
