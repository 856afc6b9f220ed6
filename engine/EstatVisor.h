#pragma once

class Superficie;

// The viewer's seven command buttons that picking sequences switch off and on, in their order.
enum class Ordre { ROI, Zoom2, calc, raya2, Borrar2, notas2, Command1 };

// Pointer shapes of the plot: 2 cross, 10 up arrow.
enum class Punter { Creu = 2, FletxaAmunt = 10 };

// What the engine reads and sets on the viewer window. Calls are not const: referring to the viewer
// creates it (hidden) the first time.
class EstatVisor {
public:
    virtual ~EstatVisor() = default;
    // Check box fitxer(s), s = 0 to 7.
    virtual bool fitxerMarcat(int s) = 0;
    // Check mark of the menu item menu2boxed.
    virtual bool boxedMarcat() = 0;
    // The plot surface PictureGeneral.
    virtual Superficie& pictureGeneral() = 0;
    virtual void habilitaOrdre(Ordre ordre, bool habilitat) = 0;
    virtual void posaPunterGeneral(Punter punter) = 0;
};
