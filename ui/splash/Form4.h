#pragma once

#include <QImage>
#include <QWidget>

class BotoPush;
class Finestres;
class Imatge;
class Panell3D;
class QTimer;

// The splash window: shown at program start while the main window is built, then kept hidden and shown
// again as the About box, where its " Acceptar" button closes it.
class Form4 : public QWidget {
    Q_OBJECT
public:
    explicit Form4(Finestres& finestres);
    ~Form4() override;

    // Program start: the splash is the first window; its timer hands over to the main window.
    void inicia();
    // How long the splash stays up before the hand-over, in milliseconds.
    int espera() const;

    // --- handlers ---
    void Timer1_Timer(); // hand-over to the main window
    void Comi_Click();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void creaControls();

    // --- controls (layout) ---
    Panell3D* Panelcomi = nullptr;
    BotoPush* Comi = nullptr;
    Imatge* Picture1 = nullptr;
    Panell3D* Panel3D1 = nullptr;
    QTimer* Timer1 = nullptr;

    Finestres& m_finestres;
    QImage m_fons;
};
