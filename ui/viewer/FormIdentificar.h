#pragma once

#include "Identificacio.h"
#include "Magatzem.h"

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>
#include <QString>

class Boto3D;
class Finestres;
class Form2;
class PartActivitat;
class PartEspectre;
class PartRegio;
class QScrollArea;
class QTabWidget;

// The " Identificar" window: a tab of parts, each a widget of its own ("Regió", the report of the region
// last evaluated; "Espectre", the whole spectrum at once), and " Acceptar" below them. Modal over the
// viewer; made once and shown again, so what each part holds is kept between showings.
class FormIdentificar : public QDialog {
    Q_OBJECT
public:
    FormIdentificar(Form2& visor, Finestres& finestres);
    ~FormIdentificar() override;

    // Shown in front, modal, on the "Regió" part with the report of region r of the spectrum read from
    // fitxer.
    void mostra(const RegioAvaluada& r, const QString& fitxer);
    // Shown in front, modal, when no region has been evaluated: the "Regió" part says so and the window
    // opens on the "Espectre" part.
    void mostraSenseRegio();

    // The library, read from the program's resources the first time a part asks for it.
    static const BibliotecaGamma& biblioteca();
    // Where the window goes beside the viewer's controls (visor) on the screen's free area: right of
    // them, else left of them, top aligned with them and kept on the screen; none when neither side has
    // room for the window's size.
    static std::optional<QPoint> posicioAlCostat(const QRect& lliure, const QRect& visor, const QSize& mida);

    PartRegio& partRegio() { return *m_regio; }
    PartEspectre& partEspectre() { return *m_espectre; }
    PartActivitat& partActivitat() { return *m_activitat; }
    QTabWidget& parts() { return *m_parts; }

    // The "Regió" report as it stands, and what its "Copiar" puts on the clipboard.
    const InformeRegio& informe() const;
    QString textCopiat() const;

    void Acceptar_Click();

private:
    void creaControls();
    void colocaAlCostat();
    void encabeix();
    // The parts' scroll area, " Acceptar" and the window laid out within maxim (the window's size).
    void disposa(const QSize& maxim);
    void mostraDavant(QWidget* focus);

    Form2& m_visor;
    Finestres& m_finestres;
    QTabWidget* m_parts = nullptr;
    QScrollArea* m_desplacament = nullptr;
    QSize m_mida; // what the parts need
    PartRegio* m_regio = nullptr;
    PartEspectre* m_espectre = nullptr;
    PartActivitat* m_activitat = nullptr;
    Boto3D* m_acceptar = nullptr;
};
