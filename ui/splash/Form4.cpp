#include "Form4.h"

#include "Accessibilitat.h"
#include "Controls.h"
#include "Finestres.h"
#include "Fonts.h"
#include "Imatges.h"
#include "Paleta.h"
#include "Twips.h"

#include <QPainter>
#include <QTimer>

Form4::Form4(Finestres& finestres) : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint), m_finestres(finestres)
{
    accessibilitat::registra();
    creaControls();
}

Form4::~Form4() = default;

void Form4::creaControls()
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral(" "));
    setFont(fonts::sansSerif(8.25));
    setGeometry(EscalaTwips::pantalla().toPixel(RectTwips{2295, 1530, 7560, 6615}));

    // Siblings are listed topmost first, so each new control goes under the ones made before it.
    Panelcomi = crea<Panell3D>(this, QStringLiteral("Panelcomi"), RectTwips{1800, 5280, 3975, 735});
    Panelcomi->posaCaption(QStringLiteral(" "));
    Panelcomi->lower();
    Comi =
        crea<BotoPush>(Panelcomi, QStringLiteral("Comi"), RectTwips{120, 120, 3735, 495}, QStringLiteral(" Acceptar"));
    Comi->setFont(fonts::courier(12));
    Panelcomi->hide();

    Picture1 = crea<Imatge>(this, QStringLiteral("Picture1"), RectTwips{5160, 4440, 480, 480});
    Picture1->posaColorFons(paleta::grisFosc);
    Picture1->posaPicture(imatge(Dibuix::Radiacio));
    Picture1->lower();

    Panel3D1 = crea<Panell3D>(this, QStringLiteral("Panel3D1"), RectTwips{1800, 1680, 4040, 735});
    Panel3D1->posaCaption(QStringLiteral("(c) 1996  Laboratori de Radioactivitat"));
    Panel3D1->posaColorCaption(paleta::grisFosc);
    Panel3D1->lower();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
    connect(Comi, &QPushButton::clicked, this, [this] { Comi_Click(); });
}

void Form4::inicia()
{
    // The hand-over comes 100 ms after the splash is put up, whatever its first paint costs.
    Timer1->start();
    show();
}

int Form4::espera() const { return Timer1->interval(); }

void Form4::Timer1_Timer()
{
    // The main window's start-up runs to its end while the splash is still up.
    m_finestres.mostraPrincipal();
    hide();
    Panelcomi->show();
    Timer1->stop();
    // Shown again only as the About box: its window and the screen image behind it are given back
    // until then, and made anew when it is shown.
    destroy();
}

void Form4::Comi_Click() { hide(); }

void Form4::showEvent(QShowEvent*)
{
    // Read when first shown, once the timer is running.
    if (m_fons.isNull())
        m_fons = imatgeFons(Dibuix::Splash);
}

void Form4::hideEvent(QHideEvent*)
{
    // Hidden, the splash's picture is given back; shown again (the About box) it is read again.
    m_fons = QImage();
    alliberaImatgesSenseUs();
}

void Form4::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), paleta::gris);
    p.drawImage(0, 0, m_fons);
}
