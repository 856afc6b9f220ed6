#pragma once

#include "AnalisiActivitat.h"
#include "Eficiencia.h"

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class Boto3D;
class Casella3D;
class Combo;
class Etiqueta;
class Finestres;
class Form2;
class QPlainTextEdit;
class QTreeWidget;
class QuadreText;

// The efficiency curve drawn: its points with their error bars and the fitted curve with its band
// of one sigma on log-log axes, the residuals (in sigmas) in a strip below.
class GraficEficiencia : public QWidget {
    Q_OBJECT
public:
    explicit GraficEficiencia(QWidget* parent = nullptr);
    void posaCorba(const std::vector<PuntEficiencia>& punts, const CorbaEficiencia& corba);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<PuntEficiencia> m_punts;
    CorbaEficiencia m_corba;
};

// The "Activitat" part of the " Identificar" window: the measurement (times, dates, mass or volume),
// the efficiency curve (points typed, pasted, read from a file the user picks, or made from a
// calibration source's spectrum; fitted and drawn), and the table of activities and detection limits
// of the nuclides asked for in the chosen spectrum. Nothing is written anywhere.
class PartActivitat : public QWidget {
    Q_OBJECT
public:
    static constexpr double kAmple = 11400;
    static constexpr double kAlt = 8160;

    PartActivitat(Form2& visor, Finestres& finestres, QWidget* parent = nullptr);
    ~PartActivitat() override;

    // The list of loaded spectra made again, slot `primer` first, and the measurement's fields
    // filled from what its file said (live and real time, start) where it said it.
    void actualitza(int primer);
    int espectreTriat() const;
    QWidget* focus() const;

    // The points read from a text file (read only); false, with the message shown, when it does not read.
    bool llegeixFitxerPunts(const QString& cami);

    // What the last calculation gave, for the table and the tests.
    const std::vector<FilaActivitat>& files() const { return m_files; }
    const CorbaEficiencia& corba() const { return m_corba; }
    QString textTaula() const;
    QString estat() const;

    // --- handlers ---
    void Enganxar_Click();
    void ObrirPunts_Click();
    void AjustarCorba_Click();
    void CopiarCorba_Click();
    void PuntsFont_Click();
    void CalcularActivitat_Click();
    void CopiarActivitat_Click();

protected:
    // The table takes the height the window gives beyond the part's own; the row under it follows.
    void resizeEvent(QResizeEvent* event) override;

private:
    void creaControls();
    void omplePuntsAlText(const std::vector<PuntEficiencia>& punts);
    // Live and real time and start from what the chosen spectrum's file said, where it said it.
    void ompleMesura();
    void mostraEstat(const QString& text, bool error);
    // The measurement as the fields give it, a date of reference given in `referencia` or, empty,
    // the start; false with the message shown.
    bool llegeixMesura(Mesura& m, const QString& referencia);
    bool calibratDelEspectre(int slot, CalibratCanals& c, QString& error) const;
    std::vector<double> comptesDe(int slot) const;
    void ompleTaula();

    Form2& m_visor;
    Finestres& m_finestres;
    std::vector<int> m_slots;
    CorbaEficiencia m_corba;
    std::vector<FilaActivitat> m_files;
    QString m_unitatEspecifica; // "kg", "L" or empty
    double m_quantitat = 0;
    // The sources the points came from, while the points stand unedited: each point's source and each
    // source's common relative uncertainty (certified activity and half-life).
    std::vector<int> m_grups;
    std::vector<double> m_sigmaGrups;

    Combo* m_espectre = nullptr;
    QuadreText* m_tempsViu = nullptr;
    QuadreText* m_tempsReal = nullptr;
    QuadreText* m_inici = nullptr;
    QuadreText* m_referencia = nullptr;
    QuadreText* m_massa = nullptr;
    QuadreText* m_volum = nullptr;
    Combo* m_nuclidFont = nullptr;
    QuadreText* m_activitatFont = nullptr;
    QuadreText* m_sigmaFont = nullptr;
    QuadreText* m_dataFont = nullptr;
    Boto3D* m_puntsFont = nullptr;
    Casella3D* m_afegir = nullptr;
    QPlainTextEdit* m_punts = nullptr;
    Boto3D* m_enganxar = nullptr;
    Boto3D* m_obrir = nullptr;
    Combo* m_grau = nullptr;
    Boto3D* m_ajustar = nullptr;
    Boto3D* m_copiarCorba = nullptr;
    GraficEficiencia* m_grafic = nullptr;
    QTreeWidget* m_taula = nullptr;
    QuadreText* m_nuclids = nullptr;
    Boto3D* m_calcular = nullptr;
    Boto3D* m_copiar = nullptr;
    Etiqueta* m_estat = nullptr;
};
