#pragma once

#include "AjustCerca.h"
#include "AnalisiEspectre.h"
#include "CalibratPics.h"
#include "Magatzem.h"

#include <QString>
#include <QWidget>

#include <vector>

class Boto3D;
class Combo;
class Etiqueta;
class Finestres;
class Form2;
class QDoubleSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class ImatgeEspectre;

// The "Espectre" part of the " Identificar" window: one loaded spectrum seen whole. Its peaks found
// at a threshold, each fitted; a picture of the whole spectrum on a logarithmic scale with the peaks
// marked; the peak table (a row shows its peak in the viewer and its report in the "Regió" part); the
// nuclides whose lines are found; a calibration from the peaks ticked, and one from nothing.
class PartEspectre : public QWidget {
    Q_OBJECT
public:
    // Size of the part, twips.
    static constexpr double kAmple = 11400;
    static constexpr double kAlt = 9840;

    PartEspectre(Form2& visor, Finestres& finestres, QWidget* parent = nullptr);
    ~PartEspectre() override;

    // The list of loaded spectra made again, spectrum `primer` (the region's, or -1) first, and the
    // chosen one analysed.
    void actualitza(int primer);
    // The slot of the spectrum chosen, or -1 when none is loaded.
    int espectreTriat() const;
    QWidget* focus() const;

    const AnalisiEspectre& analisi() const { return m_analisi; }
    // The weighted line through the ticked peaks as it stands (not valid with fewer than two).
    const RectaCalibrat& recta() const { return m_recta; }
    // The FWHM calibration the search uses once a calibration has been applied from peaks.
    const CalibratFwhm& calibratFwhm() const { return m_fwhm; }
    // What "Copiar" puts on the clipboard: the peak table and the nuclides, a tab between columns.
    QString textCopiat() const;

    // --- handlers ---
    void analitza();
    void MarcarTots_Click();
    void CopiarPics_Click();
    void Aplicar_Click();
    void CalibrarAuto_Click();

signals:
    // A row of the table chosen: the region of that peak, for its report.
    void picTriat(const RegioAvaluada& regio, const QString& fitxer);

private:
    void creaControls();
    void omple();
    void filaTriada(QTreeWidgetItem* item);
    void recalculaRecta();

    Form2& m_visor;
    Finestres& m_finestres;
    std::vector<int> m_slots; // slot of each entry of the list
    AjustCerca m_ajust;
    AnalisiEspectre m_analisi;
    int m_slotAnalitzat = -1;
    RectaCalibrat m_recta;
    std::vector<int> m_picsRecta; // the peaks of the line, by row
    CalibratFwhm m_fwhm;
    bool m_omplint = false;

    Etiqueta* m_etiquetaEspectre = nullptr;
    Combo* m_espectres = nullptr;
    Etiqueta* m_etiquetaLlindar = nullptr;
    QDoubleSpinBox* m_llindar = nullptr;
    Etiqueta* m_estat = nullptr;
    ImatgeEspectre* m_imatge = nullptr;
    QTreeWidget* m_pics = nullptr;
    QTreeWidget* m_nuclids = nullptr;
    Etiqueta* m_calibrat = nullptr;
    Boto3D* m_aplicar = nullptr;
    Combo* m_fonts = nullptr;
    Boto3D* m_calibrarAuto = nullptr;
    Boto3D* m_marcarTots = nullptr;
    Boto3D* m_copiar = nullptr;
};
