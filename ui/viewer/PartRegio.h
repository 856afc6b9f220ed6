#pragma once

#include "Identificacio.h"
#include "Magatzem.h"

#include <QString>
#include <QWidget>

#include <array>

class Boto3D;
class Casella3D;
class Etiqueta;
class QComboBox;
class Finestres;
class Form2;
class Panell3D;
class QTreeWidget;

// The "Regió" part of the " Identificar" window: the report of one region with its uncertainties,
// the library lines near its peak, reference lines on the plot and the calibration from two peaks; or,
// before any region has been evaluated, the one line that says so. The pairs of the calibration are
// kept between reports.
class PartRegio : public QWidget {
    Q_OBJECT
public:
    // Size of the part, twips.
    static constexpr double kAmple = 11400;
    static constexpr double kAlt = 9840;
    // The classic column's width; the fit's column takes the rest.
    static constexpr double kAmpleClassic = 5160;

    PartRegio(Form2& visor, Finestres& finestres, QWidget* parent = nullptr);
    ~PartRegio() override;

    // The report of region r of the spectrum read from fitxer.
    void mostra(const RegioAvaluada& r, const QString& fitxer);
    // No region evaluated: only the text that asks for one.
    void mostraSenseRegio();
    bool teInforme() const { return m_teInforme; }
    // The control that takes the focus when the part is shown.
    QWidget* focus() const;

    // The report as it stands: label and value pairs, and the candidate rows.
    const InformeRegio& informe() const { return m_informe; }
    const RegioAvaluada& regio() const { return m_regio; }
    // What "Copiar" puts on the clipboard.
    QString textCopiat() const;

    // The fit's options as the controls set them.
    const OpcionsAjust& opcionsAjust() const { return m_opcions; }

    // --- handlers ---
    // Any of the fit's controls changed: the region fitted again at once, and drawn again.
    void opcionsAjust_Change();
    void DibuixarAjust_Click();
    void Marcar_Click();
    void Calibrar_Click();
    void Copiar_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void creaControls();
    void creaControlsAjust(double dalt);
    void dibuixaAjust();
    void calcula();
    void omple();
    // The candidate row chosen, or null.
    const Candidat* candidatTriat() const;

    Form2& m_visor;
    Finestres& m_finestres;
    bool m_teInforme = false;
    RegioAvaluada m_regio;
    QString m_fitxer;
    InformeRegio m_informe;
    std::vector<ElementInforme> m_elements;
    CalibratPerPics m_calibrat;
    QString m_missatgeCalibrat;

    OpcionsAjust m_opcions;
    bool m_omplint = false; // the controls are being set from the options, not by the user

    static constexpr int kFiles = 14;
    static constexpr int kFilesAjust = 7;
    Panell3D* m_panellAjust = nullptr;
    std::array<Etiqueta*, kFilesAjust> m_etiquetesAjust{};
    std::array<Etiqueta*, kFilesAjust> m_valorsAjust{};
    QComboBox* m_nombrePics = nullptr;
    QComboBox* m_grauFons = nullptr;
    Casella3D* m_esglao = nullptr;
    Casella3D* m_cua = nullptr;
    Casella3D* m_ampladaComuna = nullptr;
    Casella3D* m_dibuixar = nullptr;
    QTreeWidget* m_picsAjustats = nullptr;
    Etiqueta* m_senseRegio = nullptr;
    Panell3D* m_panell = nullptr;
    std::array<Etiqueta*, kFiles> m_etiquetes{};
    std::array<Etiqueta*, kFiles> m_valors{};
    QTreeWidget* m_candidats = nullptr;
    Etiqueta* m_estat = nullptr;
    Boto3D* m_marcar = nullptr;
    Boto3D* m_calibrar = nullptr;
    Boto3D* m_copiar = nullptr;
};
