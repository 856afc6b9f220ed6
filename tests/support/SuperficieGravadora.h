#pragma once

#include "Superficie.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A drawing surface without a display: it keeps every call with the pen state in force, so tests can
// check coordinates, colours, widths and texts. With nomesCompta set it keeps only the counts, which
// is what a benchmark needs.
class SuperficieGravadora : public Superficie {
public:
    enum class Tipus { Grossor, Estil, Linia, Punt, Text, Neteja, ModeRetingut };

    struct Crida {
        Tipus tipus = Tipus::Punt;
        double x1 = 0;
        double y1 = 0;
        double x2 = 0;
        double y2 = 0;
        int32_t color = kColorPrimerPla;
        int grossor = 1; // pen width in force (the new width for Grossor)
        int estil = 0;   // pen style in force (the new style for Estil)
        bool retingut = true;
        std::string text;
    };

    // Text metric: every character is this wide and every text this high, in the surface's scale.
    static constexpr double kAmpladaCaracter = 90;
    static constexpr double kAlcadaText = 195;

    explicit SuperficieGravadora(double amplada = 9600, double alcada = 6000, bool nomesCompta = false);

    void posaMida(double amplada, double alcada);
    // Forgets the recorded calls and counts; the pen state and the size stay.
    void buida();

    double ampladaEscala() const override { return m_amplada; }
    double alcadaEscala() const override { return m_alcada; }
    void posaGrossor(int pixels) override;
    int grossor() const override { return m_grossor; }
    void posaEstil(int estil) override;
    int estil() const override { return m_estil; }
    void linia(double x1, double y1, double x2, double y2, int32_t color = kColorPrimerPla) override;
    void punt(double x, double y, int32_t color) override;
    double ampladaText(std::string_view text) override;
    double alcadaText(std::string_view text) override;
    void text(double x, double y, std::string_view text) override;
    void neteja() override;
    void posaModeRetingut(bool actiu) override;
    bool modeRetingut() const override { return m_retingut; }

    const std::vector<Crida>& crides() const { return m_crides; }
    // The recorded calls of one kind, in order.
    std::vector<Crida> crides(Tipus tipus) const;
    std::vector<Crida> linies() const { return crides(Tipus::Linia); }
    std::vector<Crida> punts() const { return crides(Tipus::Punt); }
    std::vector<Crida> textos() const { return crides(Tipus::Text); }

    // Counts are kept in both variants.
    std::size_t nombreLinies() const { return m_nombreLinies; }
    std::size_t nombrePunts() const { return m_nombrePunts; }
    std::size_t nombreTextos() const { return m_nombreTextos; }
    // Drawing calls (line, point, text) whose coordinates were not all finite.
    std::size_t nombreNoFinits() const { return m_nombreNoFinits; }

private:
    void grava(Crida crida);

    double m_amplada;
    double m_alcada;
    bool m_nomesCompta;
    int m_grossor = 1;
    int m_estil = 0;
    bool m_retingut = true;
    std::vector<Crida> m_crides;
    std::size_t m_nombreLinies = 0;
    std::size_t m_nombrePunts = 0;
    std::size_t m_nombreTextos = 0;
    std::size_t m_nombreNoFinits = 0;
};
