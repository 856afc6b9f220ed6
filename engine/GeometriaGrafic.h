#pragma once

struct Magatzem;

// The margin left on every side of a plot, in picture units: the axes lie this far in, and every
// readout of a position on the plot takes it off again.
inline constexpr double kMargeGrafic = 300;

// Where channels and counts fall on a plot of a given size, channel range and full scale, and the
// readouts back from a position: the one place this arithmetic is written. The plot's frame lies
// kMargeGrafic inside the picture on every side; counts grow upwards.
//
// Two orders of arithmetic are kept on purpose, each under its own name: the spectra's points and
// lines multiply before they divide (xEspectre, yEspectre), the curves drawn over them take the units
// per channel first (x, y). The two differ in the last bit, and a spectrum point is rounded to a whole
// unit, so one order for both would move a point lying on a half unit.
class GeometriaGrafic {
public:
    // W and H the picture's size, F the full scale, R the channels across the plot, c0 the first
    // channel shown.
    GeometriaGrafic(double W, double H, double F, double R, double c0)
        : m_W(W), m_H(H), m_F(F), m_R(R), m_c0(c0), m_ampleUtil(W - 2 * kMargeGrafic), m_altUtil(H - 2 * kMargeGrafic)
    {
    }
    // The plot as the store describes it: ampladaGrafic, alcadaGrafic, escalaVertical, canalsVisibles
    // and canalInicial.
    static GeometriaGrafic delMagatzem(const Magatzem& m);

    double amplada() const { return m_W; }
    double alcada() const { return m_H; }
    double escala() const { return m_F; }
    double canals() const { return m_R; }
    double canalInicial() const { return m_c0; }
    // The frame's width and height inside the margins, and the plot units per channel.
    double ampleUtil() const { return m_ampleUtil; }
    double altUtil() const { return m_altUtil; }
    double pas() const { return m_ampleUtil / m_R; }

    // Usable only with a positive frame and a positive divisor; otherwise nothing is drawn through it.
    bool xValida() const { return m_W > 2 * kMargeGrafic && m_R > 0; }
    bool yValida() const { return m_H > 2 * kMargeGrafic && m_F > 0; }

    // The frame's edges.
    double esquerra() const { return kMargeGrafic; }
    double dreta() const { return m_W - kMargeGrafic; }
    double dalt() const { return kMargeGrafic; }
    double baix() const { return m_H - kMargeGrafic; }

    // Curves: (canal - c0) x ((W - 600) / R) + 300 and (H - 300) - (H - 600) x (n / F).
    double x(double canal) const { return (canal - m_c0) * pas() + kMargeGrafic; }
    double y(double comptes) const { return (m_H - kMargeGrafic) - m_altUtil * (comptes / m_F); }
    // Spectra: (canal - c0) x (W - 600) / R + 300 and (H - 300) - n x (H - 600) / F.
    double xEspectre(double canal) const { return (canal - m_c0) * m_ampleUtil / m_R + kMargeGrafic; }
    double yEspectre(double comptes) const { return (m_H - kMargeGrafic) - comptes * m_altUtil / m_F; }
    // The main window's preview counts its channels from 0, not from c0: canal x ((W - 600) / R) + 300.
    double xDesDeZero(double canal) const { return canal * pas() + kMargeGrafic; }
    // A width of d channels in plot units, d x (W - 600) / R.
    double ampleDe(double canals) const { return canals * m_ampleUtil / m_R; }

    // Readouts of a position: the fractional channel under x, ((x - 300) x R) / (W - 600) + c0, and
    // from channel 0 for the preview; the counts at height y, ((H - 300) - y) x F / (H - 600).
    double canal(double x) const { return ((x - kMargeGrafic) * m_R) / m_ampleUtil + m_c0; }
    double canalDesDeZero(double x) const { return (x - kMargeGrafic) * m_R / m_ampleUtil; }
    double comptes(double y) const { return ((m_H - kMargeGrafic) - y) * m_F / m_altUtil; }
    // The inverse of x, c0 + (x - 300) / pas: where a curve's point at x comes from.
    double canalDeCorba(double x) const { return m_c0 + (x - kMargeGrafic) / pas(); }

    // The ten divisions of each axis: tick i (0 to 10) from the left and from the bottom.
    double xDivisio(int i) const { return kMargeGrafic + i * (m_ampleUtil / 10); }
    double yDivisio(int i) const { return (m_H - kMargeGrafic) - i * (m_altUtil / 10); }

private:
    double m_W;
    double m_H;
    double m_F;
    double m_R;
    double m_c0;
    double m_ampleUtil;
    double m_altUtil;
};
