#pragma once

#include "Obertura.h"

#include <vector>

class QString;
class Motor;
class Missatges;
struct Magatzem;

// How the windows reach each other and the shared services: intents, never another window's controls
// or its class. Each window is created once and afterwards only shown and hidden; the first intent for
// the viewer runs its creation steps, the first for the main window or the splash makes it.
class Finestres {
public:
    virtual ~Finestres() = default;
    virtual Magatzem& magatzem() = 0;
    virtual Missatges& missatges() = 0;
    virtual Motor& motor() = 0;

    // --- the viewer ---
    // Slot s holds the spectrum read from cami: its check box shows the path, ticked.
    virtual void afegeixEspectre(int slot, const QString& cami) = 0;
    // The spectrum of slot s taken out: the slots after it move up one.
    virtual void treuEspectre(int slot) = 0;
    // Shown in front, measured and drawn at full scale "1 K"; the main window hidden (and its images
    // given back) when asked.
    virtual void mostraIDibuixaVisor(bool amagaPrincipal) = 0;
    // Shown in front as it stands.
    virtual void mostraVisorDavant() = 0;

    // --- the main window ---
    virtual void mostraPrincipal() = 0; // maximized
    virtual void amagaPrincipal() = 0;  // hidden, its images given back until it is shown
    // Its calibration boxes take M, N and the unit, applied as its "OK" applies them.
    virtual void aplicaCalibrat(const QString& M, const QString& N, const QString& unitats) = 0;
    // The files named at start that wait for the main window to be shown, in order: whether there
    // are any, and all of them, taken out of the queue.
    virtual bool hiHaObertures() const = 0;
    virtual std::vector<Obertura> prenObertures() = 0;

    // --- the splash window ---
    virtual void mostraQuantA() = 0; // the About box, in front
};
