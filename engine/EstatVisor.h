#pragma once

// What the engine asks of the viewer and tells it, in the viewer's own terms: the viewer alone knows
// which of its controls answer.
class EstatVisor {
public:
    virtual ~EstatVisor() = default;
    // Whether the spectrum in slot s is to be drawn; only slots 0 to 7 ever are.
    virtual bool espectreVisible(int slot) const = 0;
    // Whether the plot's frame is closed all round (top and right edges too).
    virtual bool marcAmbCaixa() const = 0;
    // The commands on, or off while a pick is under way; while they are off the plot shows the picking
    // pointer.
    virtual void posaOrdresActives(bool actives) = 0;
};
