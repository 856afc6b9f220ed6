#pragma once

#include <cstdint>
#include <string_view>

// The drawing surface the renderer draws through: a picture area in its own scale (twips), origin top
// left, y downwards, fractional coordinates allowed. Colours are red + 256 x green + 65536 x blue.
class Superficie {
public:
    static constexpr int32_t kColorPrimerPla = -1; // the surface's foreground colour

    virtual ~Superficie() = default;

    // Inner scale width and height.
    virtual double ampladaEscala() const = 0;
    virtual double alcadaEscala() const = 0;

    // Pen width in pixels and style (0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot); both stay set.
    virtual void posaGrossor(int pixels) = 0;
    virtual int grossor() const = 0;
    virtual void posaEstil(int estil) = 0;
    virtual int estil() const = 0;

    virtual void linia(double x1, double y1, double x2, double y2, int32_t color = kColorPrimerPla) = 0;
    // A dot of the pen's width.
    virtual void punt(double x, double y, int32_t color) = 0;

    // Text measurement in the surface's font, in its scale; text output at a top-left corner.
    virtual double ampladaText(std::string_view text) = 0;
    virtual double alcadaText(std::string_view text) = 0;
    virtual void text(double x, double y, std::string_view text) = 0;

    // Erase everything drawn.
    virtual void neteja() = 0;
    // Retained-image mode: on, drawing goes into the retained image; off, into the screen-only layer.
    virtual void posaModeRetingut(bool actiu) = 0;
    virtual bool modeRetingut() const = 0;
};

// A temporary drawing: for as long as it lives the surface draws into its screen-only layer (retained
// mode off), which the eraser and the next redraw remove; when it ends retained mode is on again.
class DibuixTemporal {
public:
    explicit DibuixTemporal(Superficie& superficie) : m_superficie(superficie) { m_superficie.posaModeRetingut(false); }
    ~DibuixTemporal() { m_superficie.posaModeRetingut(true); }
    DibuixTemporal(const DibuixTemporal&) = delete;
    DibuixTemporal& operator=(const DibuixTemporal&) = delete;

    Superficie& superficie() { return m_superficie; }

private:
    Superficie& m_superficie;
};
