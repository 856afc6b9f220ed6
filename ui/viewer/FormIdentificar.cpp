#include "FormIdentificar.h"

#include "Accessibilitat.h"
#include "Controls.h"
#include "DinsPantalla.h"
#include "Finestres.h"
#include "Fonts.h"
#include "Form2.h"
#include "Paleta.h"
#include "PartActivitat.h"
#include "PartEspectre.h"
#include "PartRegio.h"
#include "Twips.h"

#include <QFile>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>

FormIdentificar::FormIdentificar(Form2& visor, Finestres& finestres)
    : QDialog(&visor), m_visor(visor), m_finestres(finestres)
{
    accessibilitat::registra();
    creaControls();
    connect(m_acceptar, &QAbstractButton::clicked, this, &FormIdentificar::Acceptar_Click);
    // A peak chosen in the table: its report in the "Regió" part, which stays behind its tab.
    connect(m_espectre, &PartEspectre::picTriat, this,
            [this](const RegioAvaluada& r, const QString& fitxer) { m_regio->mostra(r, fitxer); });
}

FormIdentificar::~FormIdentificar() = default;

void FormIdentificar::creaControls()
{
    setObjectName(QStringLiteral("FormIdentificar"));
    setWindowTitle(QStringLiteral(" Identificar"));
    setModal(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, paleta::gris);
    p.setColor(QPalette::Button, paleta::gris);
    setPalette(p);
    setAutoFillBackground(true);
    setFont(fonts::sansSerif(8.25));

    // Each part is a widget of its own files; a new part is one more addTab here.
    m_parts = new QTabWidget(this);
    m_parts->setObjectName(QStringLiteral("Parts"));
    m_parts->setDocumentMode(false);
    m_parts->tabBar()->setExpanding(false);
    m_regio = new PartRegio(m_visor, m_finestres);
    m_espectre = new PartEspectre(m_visor, m_finestres);
    m_parts->addTab(m_regio, QStringLiteral("Regió"));
    m_parts->addTab(m_espectre, QStringLiteral("Espectre"));
    m_activitat = new PartActivitat(m_visor, m_finestres);
    m_parts->addTab(m_activitat, QStringLiteral("Activitat"));
    m_parts->setAccessibleName(QStringLiteral("Parts"));

    // The tabs as large as their largest part needs, in a scroll area as large as they are, so it
    // only scrolls on a screen too small for them; " Acceptar" under it, at the right, always in view.
    const EscalaTwips escala = EscalaTwips::pantalla();
    m_mida = m_parts->minimumSizeHint().expandedTo(m_parts->sizeHint());
    m_parts->resize(m_mida);
    m_desplacament = new QScrollArea(this);
    m_desplacament->setObjectName(QStringLiteral("DesplacamentParts"));
    m_desplacament->setFrameShape(QFrame::NoFrame);
    m_desplacament->setWidgetResizable(false);
    m_desplacament->setWidget(m_parts);
    m_desplacament->setFocusPolicy(Qt::NoFocus);
    m_acceptar = new Boto3D(this);
    m_acceptar->setObjectName(QStringLiteral("Acceptar"));
    m_acceptar->setText(QStringLiteral(" Acceptar"));
    m_acceptar->resize(escala.toPixel(RectTwips{0, 0, 1215, 420}).size());
    m_acceptar->setDefault(true);
    setTabOrder(m_parts, m_acceptar);
    disposa(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

void FormIdentificar::disposa(const QSize& maxim)
{
    const QPoint origen = EscalaTwips::pantalla().toPixel(RectTwips{120, 120, 1, 1}).topLeft();
    const int marge = origen.x();
    const QSize boto = m_acceptar->size();
    // Room left for the parts once the margins and the button's row are taken.
    const int lliureAmple = maxim.width() - 2 * marge;
    const int lliureAlt = maxim.height() - (origen.y() + marge + boto.height() + marge);
    const int barra = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_desplacament);
    bool vertical = m_mida.height() > lliureAlt;
    bool horitzontal = m_mida.width() + (vertical ? barra : 0) > lliureAmple;
    vertical = m_mida.height() + (horitzontal ? barra : 0) > lliureAlt;
    horitzontal = m_mida.width() + (vertical ? barra : 0) > lliureAmple;
    const QSize vista(std::min(m_mida.width() + (vertical ? barra : 0), std::max(lliureAmple, 0)),
                      std::min(m_mida.height() + (horitzontal ? barra : 0), std::max(lliureAlt, 0)));
    m_desplacament->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_desplacament->setHorizontalScrollBarPolicy(horitzontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_desplacament->setGeometry(QRect(origen, vista));
    const int ample = std::max(marge + vista.width() + marge, marge + boto.width() + marge);
    m_acceptar->move(ample - marge - boto.width(), origen.y() + vista.height() + marge);
    setFixedSize(ample, m_acceptar->geometry().bottom() + 1 + marge);
}

// As large as the parts need where the screen has room; else as large as the screen's area less
// the window's frame, the parts scrolling inside.
void FormIdentificar::encabeix()
{
    const QScreen* pantalla = m_visor.screen();
    if (!pantalla)
        return;
    const QRect zona = dinsPantalla::zona(pantalla);
    const QRect marc = frameGeometry(), interior = geometry();
    const QSize vora(marc.width() - interior.width(), marc.height() - interior.height());
    disposa(zona.size() - vora.expandedTo(QSize(0, 0)));
    // Each showing from the top, where the report's figures and the tabs are.
    m_desplacament->verticalScrollBar()->setValue(0);
    m_desplacament->horizontalScrollBar()->setValue(0);
}

const BibliotecaGamma& FormIdentificar::biblioteca()
{
    static const BibliotecaGamma b = [] {
        QFile f(QStringLiteral(":/dades/linies_gamma.txt"));
        if (!f.open(QIODevice::ReadOnly))
            return BibliotecaGamma{};
        const QByteArray t = f.readAll();
        return BibliotecaGamma::llegeix(std::string_view(t.constData(), std::size_t(t.size())));
    }();
    return b;
}

void FormIdentificar::mostra(const RegioAvaluada& r, const QString& fitxer)
{
    m_regio->mostra(r, fitxer);
    m_espectre->actualitza(r.espectre);
    m_activitat->actualitza(r.espectre);
    m_parts->setCurrentWidget(m_regio);
    mostraDavant(m_regio->focus());
}

void FormIdentificar::mostraSenseRegio()
{
    m_regio->mostraSenseRegio();
    m_espectre->actualitza(-1);
    m_activitat->actualitza(-1);
    m_parts->setCurrentWidget(m_espectre);
    mostraDavant(m_espectre->focus());
}

void FormIdentificar::mostraDavant(QWidget* focus)
{
    encabeix();
    colocaAlCostat();
    show();
    raise();
    activateWindow();
    if (focus)
        focus->setFocus();
}

// Beside the viewer where the screen has room for the whole window, right first, then left, so the
// plot with its marks and the fit stays in view; otherwise where the window system puts it.
void FormIdentificar::colocaAlCostat()
{
    const QScreen* pantalla = m_visor.screen();
    if (!pantalla)
        return;
    const QRect lliure = pantalla->availableGeometry();
    // What the viewer's controls take of it: a maximised viewer keeps its layout at the top left.
    const auto* finestra = qobject_cast<const QMainWindow*>(&m_visor);
    const QWidget* centre = finestra && finestra->centralWidget() ? finestra->centralWidget() : &m_visor;
    const QRect fills = centre->childrenRect();
    const QRect visor = fills.isEmpty() ? m_visor.frameGeometry()
                                        : QRect(centre->mapToGlobal(fills.topLeft()), fills.size())
                                              .united(QRect(m_visor.frameGeometry().topLeft(), QSize(1, 1)));
    if (const std::optional<QPoint> p = posicioAlCostat(lliure, visor, frameGeometry().size().expandedTo(size())))
        move(*p);
}

std::optional<QPoint> FormIdentificar::posicioAlCostat(const QRect& lliure, const QRect& visor, const QSize& mida)
{
    const int y = std::clamp(visor.top(), lliure.top(), std::max(lliure.top(), lliure.bottom() + 1 - mida.height()));
    if (visor.right() + 1 + mida.width() <= lliure.right() + 1)
        return QPoint(visor.right() + 1, y);
    if (visor.left() - mida.width() >= lliure.left())
        return QPoint(visor.left() - mida.width(), y);
    return std::nullopt;
}

const InformeRegio& FormIdentificar::informe() const { return m_regio->informe(); }
QString FormIdentificar::textCopiat() const { return m_regio->textCopiat(); }

void FormIdentificar::Acceptar_Click() { accept(); }
