#pragma once

#include "CarregaVisible.h"
#include "Controls.h"
#include "Obertura.h"

#include <QByteArray>
#include <QDate>
#include <QFontMetrics>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class AreaDibuix;
class Finestres;
class LlistaCarpetes;
class LlistaFitxers;
class LlistaUnitats;
class Missatges;
class Motor;
class QAction;
class QGroupBox;
class QMenu;
class QMimeData;
struct Magatzem;

// The main window: file picker and loading, the list of loaded spectra, the preview, the gauges, the
// calibration panel and the status bar. Its controls are its own, each carrying its layout name as
// objectName (array elements at their own index; indices that do not exist stay nullptr); handlers are
// public so tests drive them by name.
class Form1 : public Finestra {
    Q_OBJECT
public:
    explicit Form1(Finestres& finestres);
    ~Form1() override;

    // Reads the pictures the window opens with, ahead of building it (while the splash is up).
    static void llegeixImatges();

    // --- window variables ---
    // Free bytes for the "Memòria" button; tests put in a count of their own.
    std::function<uint64_t()> fontMemoria;

    // --- start-up and status ---
    void Form_Load();
    void Command2_Click();   // free memory
    void Command3D2_Click(); // clock
    void menu1eixir_Click();
    void Command3DEixir_Click();
    void menuabout_Click();
    void Command3DZoom_Click();     // "Visor": viewer instead of this window, drawn
    void PictureTitular_DblClick(); // viewer beside this window, drawn
    void menuzoom_Click();          // viewer shown as it stands
    void Picture1_DblClick();

    // --- file selection and loading ---
    void DriveObrir_Change();
    void DirObrir_Change();
    void ComboExtensions_Click(int index);
    void FileObrir_Click();
    void Command1Abrir_Click(int index);

    // --- removing a spectrum: Supr on its line of the list, or "Treu l'espectre" in the line's menu ---
    void fitxergen_KeyDown(int index, int tecla);
    // The line's context menu, for the spectrum in that slot; nothing for a line without one.
    void mostraMenuEspectre(int index, const QPoint& global);
    void menutreu_Click(); // "Treu l'espectre", for the line the menu was opened on
    // Asks, then takes the spectrum out: those after it move up one line each, as if loaded in that
    // order (colours and check boxes by their new slot, each box keeping its tick), and the viewer and
    // the preview are drawn again. Nothing happens for a line without a spectrum or on No.
    void treuEspectre(int slot);

    // --- intents of the desktop: files named on the command line or dropped on the window ---
    // Loads a file as "Obrir" does with that option chosen; path and option stay in the window as
    // if the user had put them there.
    void obre(const Obertura& obertura);
    // A file of any format the format readers know, loaded into the next slot as "Obrir" loads;
    // grouped to fit, the status saying so, the file's calibration offered while none is applied.
    void obreFormat(const QString& cami, const QByteArray& brut = {});
    // Asks which record of a file of several to load: an index into the names (the last is "all
    // summed"), or -1 for none. Tests put in a choice of their own.
    std::function<int(const QStringList&)> triaRegistre;
    // A file as a click in the file list takes it: its folder in DirObrir, the file selected in
    // FileObrir and its path in FitxObrir; a folder opens in DirObrir. False for anything else.
    bool mostraAlSelector(const QString& cami);

    // --- calibration and preview readout ---
    void Command3_Click();
    void Command1_Click();
    // What another window may ask: these texts in the boxes eme, Ene and Unitats, then "OK".
    void aplicaCalibrat(const QString& M, const QString& N, const QString& unitats);
    void PictureTitular_MouseMove(double x, double y);

    // --- texts, kept pure so they can be checked on their own ---
    // "dd-mmmm-yyyy" with the full month name of the locale (its stand-alone form).
    static QString textData(const QDate& data, const QLocale& locale = QLocale::system());
    // "hh:mm:ss", 24-hour clock.
    static QString textHora(const QTime& hora);
    // A blank, the free kilobytes and " KB de Memória Lliure.".
    static QString textMemoria(uint64_t bytes);
    // The one message for the files named at start that found no room: the refusal, the first
    // twenty names and how many more.
    static std::string textSenseLloc(const QStringList& noms);
    // Folder and file name joined by one native separator.
    static QString camiComplet(const QString& carpeta, const QString& fitxer);
    // Preview readout: channel and counts under the pointer; empty when the divisor is 0.
    static QString textCoordX(double x, int canalsVisibles, int ampladaGrafic);
    static QString textCoordY(double y, int alcadaGrafic);
    // A caption broken into lines at blanks only (the blanks at a break dropped), each within the width.
    static QStringList liniesPerBlancs(const QString& text, const QFontMetrics& metriques, int amplada);

protected:
    bool eventFilter(QObject* objecte, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // The close box asks like the exit command; the window itself is never closed.
    void closeEvent(QCloseEvent* event) override;

private:
    // --- controls (layout) ---
    Galga* Gauge2 = nullptr;
    Panell3D* Panel3D10 = nullptr;
    Galga* Gauge1 = nullptr;
    Panell3D* Panel3D11 = nullptr;
    Panell3D* Panel3D9 = nullptr;
    std::array<Etiqueta*, 8> fitxergen{};
    std::array<Etiqueta*, 8> fitxertitcol{};
    Panell3D* Panel3D4 = nullptr;
    AreaDibuix* PictureTitular = nullptr;
    Etiqueta* escalatitular = nullptr;
    Etiqueta* Label1 = nullptr;
    Panell3D* coordenades = nullptr;
    std::array<Etiqueta*, 2> Label3{};
    Etiqueta* coordy = nullptr;
    Etiqueta* coordx = nullptr;
    Panell3D* panell = nullptr;
    Etiqueta* fetxa = nullptr;
    Panell3D* Memory = nullptr;
    Marc3D* Frame3D1 = nullptr;
    Panell3D* PanelCalibrat = nullptr;
    Panell3D* Panel3D1 = nullptr;
    std::array<Panell3D*, 3> Panel3D6{};
    QuadreText* eme = nullptr;
    QuadreText* Ene = nullptr;
    QuadreText* Unitats = nullptr;
    Etiqueta* Label5 = nullptr;
    std::array<Etiqueta*, 2> Label6{};
    Panell3D* Panel3D8 = nullptr;
    BotoPush* Command1 = nullptr;
    Etiqueta* Label2 = nullptr;
    Etiqueta* Label4 = nullptr;
    Imatge* Picture1 = nullptr;
    BotoPush* Command3 = nullptr;
    BotoPush* Command2 = nullptr;
    Boto3D* Command3D2 = nullptr;
    Panell3D* Panel3D2 = nullptr;
    std::array<Panell3D*, 2> Panel3D7{}; // Panel3D7(1)
    QuadreText* FitxObrir = nullptr;
    LlistaFitxers* FileObrir = nullptr;
    LlistaCarpetes* DirObrir = nullptr;
    Panell3D* Panel3D5 = nullptr;
    std::array<Opcio3D*, 2> OptionEx{};
    std::array<BotoPush*, 1> Command1Abrir{};
    std::array<QGroupBox*, 1> Frame1{};
    Combo* ComboExtensions = nullptr;
    LlistaUnitats* DriveObrir = nullptr;
    Boto3D* Command3DEixir = nullptr;
    Boto3D* Command3DZoom = nullptr;
    Etiqueta* relontxe = nullptr;

    // --- menus (objectName = the item's name) ---
    QMenu* menufitxer = nullptr;
    QAction* menu1eixir = nullptr;
    QMenu* menuopcions = nullptr;
    QAction* menuzoom = nullptr;
    QAction* menuabout = nullptr;
    QMenu* menuespectre = nullptr; // a spectrum line's context menu
    QAction* menutreu = nullptr;

    void creaControls(); // the layout table
    void creaMenus();
    void connecta();
    // The preview drawn anew as the loads of the spectra now held, in slot order, draw it; the
    // store's display state stays as it was.
    void redibuixaPrevia();
    // Both gauges; the window repaints at the next pass of the event loop.
    void posaGalgues(int valor);
    // The one local file or folder a drag carries; empty for anything else.
    static QString camiArrossegat(const QMimeData* dades);
    bool arrossegament(QEvent* event);

    Finestres& m_finestres;
    Magatzem& m_magatzem;
    Missatges& m_missatges;
    // FitxObrir set from the file list: the text it showed then and the path's own bytes, which the
    // load uses while the text is unchanged (a name need not be UTF-8, nor show as it is).
    void posaFitxObrir(const QString& text, const QByteArray& brut = {});
    // After a load into slot s: the list line, the viewer, the preview.
    void afegeixCarregat(int s, int punts, const QString& cami);
    QString m_textTriat;
    QByteArray m_camiTriat;
    // While the files named at start load: where the refusals for want of room go.
    QStringList* m_senseLloc = nullptr;
    // Points each slot's load read (what that load set canalsVisibles to), for the preview's redraw.
    std::array<int, 8> m_puntsLlegits{};
    int m_liniaMenu = -1; // the line menuespectre was opened on
    // A load keeps the window drawn; another load or the exit question waits for its end.
    CarregaVisible m_carrega{this};
};
