#pragma once

#include <QString>
#include <QWidget>

#include <vector>

class Combo;
class Etiqueta;
class Finestres;
class Form2;

// The "Espectre" part of the " Identificar" window: one loaded spectrum seen whole, chosen in a list of
// the loaded ones.
class PartEspectre : public QWidget {
    Q_OBJECT
public:
    // Size of the part, twips.
    static constexpr double kAmple = 11400;
    static constexpr double kAlt = 8160;

    PartEspectre(Form2& visor, Finestres& finestres, QWidget* parent = nullptr);
    ~PartEspectre() override;

    // The list of loaded spectra made again, spectrum `primer` (the region's, or -1) first.
    void actualitza(int primer);
    // The slot of the spectrum chosen, or -1 when none is loaded.
    int espectreTriat() const;
    QWidget* focus() const;

private:
    void creaControls();

    Form2& m_visor;
    Finestres& m_finestres;
    std::vector<int> m_slots; // slot of each entry of the list
    Etiqueta* m_etiquetaEspectre = nullptr;
    Combo* m_espectres = nullptr;
};
