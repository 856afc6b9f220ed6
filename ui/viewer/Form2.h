#pragma once

#include "Controls.h"
#include "EstatVisor.h"
#include "Magatzem.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class AreaDibuix;
class FormIdentificar;
class Finestres;
class QAction;
class QCloseEvent;
class QMenu;
class Motor;
class Missatges;
class Superficie;
struct ResultatAjust;
struct ResultatRegio;

// What a pick under way has reached (16-bit where the program keeps them so): the two-click zoom and
// region picks, the click count they share, the background method and its points picked so far.
struct EstatSeleccio {
    int16_t modeZoom = 0;
    int16_t numClic = 0;
    int16_t zoomInici = 0;
    int16_t zoomFinal = 0;
    int16_t modeRegio = 0;
    MetodeFons metodeFons = MetodeFons::Cap;
    int16_t nombrePuntsFons = 0;
};

// The cursor marker: its channel and the step of a key or spin press.
struct EstatCursor {
    int canal = 0;
    int pas = 0;
};

// Notes, the eraser and the free line.
struct EstatNotes {
    int nombreNotes = 0;
    int16_t modeMoureNota = 0;
    int16_t gomaActiva = 0;
    int16_t clicsGoma = 0;
    int16_t modeRatlla = 0;
    int16_t clicsRatlla = 0;
    double ratllaX1 = 0, ratllaY1 = 0, ratllaX2 = 0, ratllaY2 = 0;
};

// The viewer window: the large plot and every analysis tool. Its controls are its own, each carrying
// its layout name as objectName (array elements in std::array at their own index; indices that do not
// exist stay nullptr). The other windows ask it for intents; handlers are public so tests drive them by
// name, and its state is read through seleccio(), cursor() and notes().
class Form2 : public Finestra, public EstatVisor {
    Q_OBJECT
public:
    explicit Form2(Finestres& finestres);
    ~Form2() override;

    // The window's creation steps (modes, the unit label, the marker's first place), from the store as
    // it stands: run once, the first time another window refers to the viewer.
    void carrega();
    bool carregat() const { return m_carregat; }

    // --- what the other windows ask of it ---
    // Slot s holds the spectrum read from cami: its check box shows the path, ticked.
    void afegeixEspectre(int slot, const QString& cami);
    // The spectrum of slot s has been taken out of the store: the check boxes after it move up one,
    // each with its caption and tick, the last one freed as before its first load; the plot is drawn
    // again at its own size.
    void treuEspectre(int slot);
    // Shown in front, the plot measured and drawn over what it holds at full scale "1 K"; the main
    // window hidden when asked.
    void mostraIDibuixa(bool amagaPrincipal);
    // Shown in front as it stands.
    void mostraDavant();
    // The file name (no folder) of the spectrum in slot s, as its check box shows it; empty when none.
    QString nomEspectre(int slot) const;

    // --- EstatVisor: what the engine reads and sets ---
    bool espectreVisible(int slot) const override;
    bool marcAmbCaixa() const override;
    void posaOrdresActives(bool actives) override;

    // --- the window's state, for tests to read ---
    const EstatSeleccio& seleccio() const { return m_seleccio; }
    const EstatCursor& cursor() const { return m_cursor; }
    const EstatNotes& notes() const { return m_notes; }
    // The marker's channel, as the keys and the spin buttons leave it; placed by situaCursor.
    void posaCanalCursor(int canal) { m_cursor.canal = canal; }

    // --- scale and range (Form2_escala.cpp) ---
    void redibuixaVisor();
    void posaEscala(int32_t valor, const QString& etiqueta);
    void posaFinestraCanals(int a, int b, bool desarmaZoom);
    void Zoom2_Click();
    void zoomPrimerClic();
    // false when it left the click handler early ("Espectre no definit")
    bool zoomSegonClic();
    void reset(); // right button pressed in the plot

    // --- cursor and readout (Form2_cursor.cpp) ---
    void situaCursor();
    void mostraLectura();
    void mouCursorDreta();
    void mouCursorEsquerra();
    void PictureGeneral_MouseMove(double x, double y);
    void PictureGeneral_KeyPress(int codi);
    void Spin1_Up();
    void Spin1_Down();
    void Spin2_Up();
    void Spin2_Down();
    void PushMouse_Click();
    void PushCursor_Click();
    // picked channel: LabelXmouse read back and rounded, kept inside 0..2049
    int16_t canalLlegit() const;

    // --- regions and results (Form2_regio.cpp) ---
    void PictureGeneral_Click(); // the dispatcher: region/zoom picks, free line, background points
    void ROI_Click();
    void regioPrimerClic();
    // false when it left the click handler early ("Operació no realitzable")
    bool regioSegonClic();
    void triaMetodeFons(MetodeFons metode); // the four "&Noise" items
    void puntFons(int punts, void (Motor::*ajust)(Superficie&));
    void menu2ajustarg_Click();
    // "  Identificar": the window of the report of the region last evaluated and of the whole spectrum.
    void Command1_Click();
    // Reference lines of a nuclide at these channels, on the plot's screen-only layer.
    void marcaReferencies(const std::string& nuclid, const std::vector<double>& canals);
    // The report's fit on the plot's screen-only layer (Form2_ajust.cpp): the stretch the last one was
    // drawn over is uncovered first; null (or a fit that did not converge) only uncovers it.
    void dibuixaAjust(const ResultatAjust* ajust);

    // --- notes, eraser, free line (Form2_notes.cpp) ---
    void notas2_Click();
    void afegeixNota();      // Command3D3
    void Command3D2_Click(); // clears TextNota
    void Label9_Click();
    void esborraNotes(); // menu2netejar
    void Borrar2_Click();
    void clicGoma();
    void raya2_Click();
    void ratllaClic();
    void PictureGeneral_MouseDown(Qt::MouseButton boto, double x, double y); // right: reset; left: position
    // steps of the mouse move that follow the pointer: the newest note and the eraser
    void mouNotaIGoma(double x, double y);

    // --- style, selection and window commands (Form2_ordres.cpp) ---
    void posaEstilLinia(int16_t estil); // the five line items
    void menu2punts_Click();
    void posaGrossor(int16_t grossor); // menu21 .. menu24
    void menu2boxed_Click();
    void Command3D1_Click(); // "  OK  "
    void PictureGeneral_DblClick();
    void Eixir2_Click();
    void menu2eixir_Click();
    void Command3_Click(); // clipboard copy
    void calc_Click();

protected:
    // The close box returns to the main window as Eixir2 does: the viewer is only ever hidden.
    void closeEvent(QCloseEvent* event) override;

private:
    // --- controls (layout) ---
    std::array<Panell3D*, 2> wt{}; // wt(1)
    Etiqueta* Unit = nullptr;
    Etiqueta* Label5 = nullptr;
    Etiqueta* Energia = nullptr;
    Etiqueta* LabelXmouse = nullptr;
    std::array<Etiqueta*, 6> Label1{}; // Label1(0) .. Label1(5)
    Panell3D* Panel3D5 = nullptr;
    std::array<Casella3D*, 8> fitxer{};
    Boto3D* Command3D1 = nullptr; // "  OK  "
    Marc3D* Frame3D4 = nullptr;
    BotoPush* Command1 = nullptr; // "  Identificar"
    Marc3D* Framecursor = nullptr;
    Marc3D* Frame3D6 = nullptr;
    BotoGir* Spin2 = nullptr;
    Marc3D* Frame3D5 = nullptr;
    BotoGir* Spin1 = nullptr;
    Etiqueta* velcur = nullptr;
    Marc3D* Frame3D2 = nullptr;
    BotoDosEstats* PushMouse = nullptr;
    BotoDosEstats* PushCursor = nullptr;
    std::array<Etiqueta*, 16> fitxergencol{}; // fitxergencol(8) .. (15)
    Etiqueta* Label6 = nullptr;
    std::array<Panell3D*, 3> Panel3D1{}; // Panel3D1(2)
    Etiqueta* LabelYmouse = nullptr;
    Panell3D* Panel3D4 = nullptr;
    AreaDibuix* PictureGeneral = nullptr;
    double m_ajustDesDe = 0, m_ajustFinsA = 0; // the stretch the report's fit was last drawn over
    Imatge* goma = nullptr;
    Panell3D* Panel3DNotas = nullptr;
    QuadreText* TextNota = nullptr;
    Boto3D* Command3D3 = nullptr;
    Boto3D* Command3D2 = nullptr;
    LiniaControl* Cursor = nullptr;
    std::array<Etiqueta*, 21> Label9{};
    std::array<Etiqueta*, 22> etiqueta{}; // etiqueta(21)
    Etiqueta* escalageneral = nullptr;
    Etiqueta* Label2 = nullptr;
    Panell3D* Panel3D2 = nullptr;
    std::array<Panell3D*, 4> Panel3D3{};
    Etiqueta* FWHM = nullptr;
    Etiqueta* Centroide = nullptr;
    Etiqueta* ABruta = nullptr;
    Etiqueta* ANeta = nullptr;
    Marc3D* Frame3D1 = nullptr;
    Boto3D* Borrar2 = nullptr;
    Boto3D* Command3 = nullptr;
    Boto3D* ROI = nullptr;
    Boto3D* raya2 = nullptr;
    Boto3D* notas2 = nullptr;
    Boto3D* Eixir2 = nullptr;
    Boto3D* calc = nullptr;
    Boto3D* Zoom2 = nullptr;
    Etiqueta* Label4 = nullptr;

    // --- menus (each QAction/QMenu carries its name as objectName) ---
    QMenu* menu2escala = nullptr;
    QAction *menu2es100 = nullptr, *menu2es256 = nullptr, *menu2es512 = nullptr, *menu2es1k = nullptr,
            *menu2es2K = nullptr, *menu2es4K = nullptr, *menu2es8K = nullptr, *menu2es16K = nullptr,
            *menu2es32K = nullptr, *menu2es64K = nullptr, *menu2es128k = nullptr, *menu3es256K = nullptr,
            *menu2es512K = nullptr, *menu2es1M = nullptr;
    QMenu* menu2_opcions = nullptr;
    QAction *menu2netejar = nullptr, *menu2boxed = nullptr;
    QMenu* menu2roi = nullptr;
    QAction *menu2recta = nullptr, *menu2grado1 = nullptr, *menu2roigrado2 = nullptr, *menu2roigrado3 = nullptr,
            *menu2ajustarg = nullptr;
    QMenu* menu2display = nullptr;
    QAction* menu2total = nullptr;
    QMenu *menu2mitat = nullptr, *menu2cuart = nullptr, *menu2octau = nullptr;
    std::array<QAction*, 3> menu2mitatN{}; // menu2mitat1, menu2mitat2 at [1], [2]
    std::array<QAction*, 5> menu2cuartN{}; // menu2cuart1 .. 4
    std::array<QAction*, 9> menu2octauN{}; // menu2octau1 .. 8
    QMenu* menu2formateix = nullptr;
    QMenu* menu2linia = nullptr;
    QAction *menu2cont = nullptr, *menu2estilo1 = nullptr, *menu2estilo2 = nullptr, *menu2estilo3 = nullptr,
            *menu2estilo4 = nullptr, *menu2punts = nullptr;
    QMenu* menu2grossor = nullptr;
    std::array<QAction*, 5> menu2N{}; // menu21 .. menu24
    QAction* menu2eixir = nullptr;

    // The four result labels, after the message when the region has no width.
    void mostraResultat(const ResultatRegio& r);

    void creaControls(); // the layout table
    void creaMenus();
    void connecta();

    Finestres& m_finestres;
    Magatzem& m_magatzem;
    Motor& m_motor;
    Missatges& m_missatges;
    bool m_carregat = false;
    EstatSeleccio m_seleccio;
    EstatCursor m_cursor;
    EstatNotes m_notes;
    std::unique_ptr<FormIdentificar> m_identificar; // made at the first report
};
