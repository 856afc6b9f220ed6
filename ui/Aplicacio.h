#pragma once

#include "EstatVisor.h"
#include "Finestres.h"
#include "Magatzem.h"
#include "Motor.h"

#include <memory>
#include <vector>

class Form1;
class Form2;
class Form4;

// Owns the store, the engine and the three windows. The viewer is made, hidden, with the application
// object, so that what the engine asks of it never makes a window; the first time another window
// refers to it, it runs its creation steps. The splash and main windows are made on first reference.
class Aplicacio : public Finestres, public EstatVisor {
public:
    explicit Aplicacio(Missatges& missatges);
    ~Aplicacio() override;

    Magatzem& magatzem() override { return m_magatzem; }
    Missatges& missatges() override { return m_missatges; }
    Motor& motor() override { return m_motor; }

    // Finestres: the intents, each answered by the window it is for
    void afegeixEspectre(int slot, const QString& cami) override;
    void treuEspectre(int slot) override;
    void mostraIDibuixaVisor(bool amagaPrincipal) override;
    void mostraVisorDavant() override;
    void mostraPrincipal() override;
    void amagaPrincipal() override;
    void aplicaCalibrat(const QString& M, const QString& N, const QString& unitats) override;
    void mostraQuantA() override;
    bool hiHaObertures() const override { return !m_perObrir.empty(); }
    std::vector<Obertura> prenObertures() override;

    // The windows themselves, for the program's start and for tests. The first reference to the viewer
    // runs its creation steps.
    Form1& finestraPrincipal();
    Form4& finestraInici();
    Form2& form2();
    // Whether any window has referred to the viewer yet (its creation steps have run).
    bool visorCarregat() const;

    // EstatVisor, answered by the viewer
    bool espectreVisible(int slot) const override;
    bool marcAmbCaixa() const override;
    void posaOrdresActives(bool actives) override;

    // Program start: shows the splash window, whose timer hands over to the main window. The files
    // given are loaded, in order, once the main window is up.
    void inicia();
    void inicia(std::vector<Obertura> obertures);
    // What the splash's wait is used for, halfway through it: the main window built, hidden, with the
    // pictures it opens with, so the hand-over only shows it.
    void preparaPrincipal();

private:
    Magatzem m_magatzem;
    Missatges& m_missatges;
    Motor m_motor;
    std::unique_ptr<Form2> m_form2;
    std::unique_ptr<Form4> m_form4;
    std::unique_ptr<Form1> m_form1;
    std::vector<Obertura> m_perObrir; // the one queue of files to load once the main window is up
};
