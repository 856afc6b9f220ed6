#pragma once

#include "Identificacio.h"
#include "Magatzem.h"

#include <QDialog>
#include <QString>

#include <array>

class Boto3D;
class Etiqueta;
class Finestres;
class Form2;
class Panell3D;
class QTreeWidget;

// The "  Identificar" report: the region last evaluated with its uncertainties, the library lines
// near its peak, reference lines on the plot and the calibration from two peaks. Modal over the viewer;
// made once and shown again for every report, so the pairs of the calibration are kept between reports.
class FormIdentificar : public QDialog {
    Q_OBJECT
public:
    FormIdentificar(Form2& visor, Finestres& finestres);
    ~FormIdentificar() override;

    // Shown in front, modal, with the report of region r of the spectrum read from fitxer.
    void mostra(const RegioAvaluada& r, const QString& fitxer);

    // The library, read from the program's resources the first time a report asks for it.
    static const BibliotecaGamma& biblioteca();

    // The report as it stands: label and value pairs, and the candidate rows.
    const InformeRegio& informe() const { return m_informe; }
    // What "Copiar" puts on the clipboard.
    QString textCopiat() const;

    // --- handlers ---
    void Marcar_Click();
    void Calibrar_Click();
    void Copiar_Click();
    void Acceptar_Click();

private:
    void creaControls();
    void omple();
    // The candidate row chosen, or null.
    const Candidat* candidatTriat() const;

    Form2& m_visor;
    Finestres& m_finestres;
    RegioAvaluada m_regio;
    QString m_fitxer;
    InformeRegio m_informe;
    std::vector<ElementInforme> m_elements;
    CalibratPerPics m_calibrat;
    QString m_missatgeCalibrat;

    static constexpr int kFiles = 13;
    Panell3D* m_panell = nullptr;
    std::array<Etiqueta*, kFiles> m_etiquetes{};
    std::array<Etiqueta*, kFiles> m_valors{};
    QTreeWidget* m_candidats = nullptr;
    Etiqueta* m_estat = nullptr;
    Boto3D* m_marcar = nullptr;
    Boto3D* m_calibrar = nullptr;
    Boto3D* m_copiar = nullptr;
    Boto3D* m_acceptar = nullptr;
};
