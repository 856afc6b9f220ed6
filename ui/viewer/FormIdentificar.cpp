#include "FormIdentificar.h"

#include "Accessibilitat.h"
#include "Controls.h"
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

    // The tabs as large as their largest part needs; " Acceptar" under them, at the right.
    const EscalaTwips escala = EscalaTwips::pantalla();
    const QSize tabs = m_parts->minimumSizeHint().expandedTo(m_parts->sizeHint());
    const QPoint origen = escala.toPixel(RectTwips{120, 120, 1, 1}).topLeft();
    m_parts->setGeometry(QRect(origen, tabs));
    const QSize boto = escala.toPixel(RectTwips{0, 0, 1215, 420}).size();
    const int marge = origen.x();
    const int ample = marge + tabs.width() + marge;
    m_acceptar = new Boto3D(this);
    m_acceptar->setObjectName(QStringLiteral("Acceptar"));
    m_acceptar->setText(QStringLiteral(" Acceptar"));
    m_acceptar->setGeometry(QRect(QPoint(ample - marge - boto.width(), origen.y() + tabs.height() + marge), boto));
    m_acceptar->setDefault(true);
    setFixedSize(ample, m_acceptar->geometry().bottom() + 1 + marge);
    setTabOrder(m_parts, m_acceptar);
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
                                        : QRect(centre->mapToGlobal(fills.topLeft()), fills.size()).united(
                                              QRect(m_visor.frameGeometry().topLeft(), QSize(1, 1)));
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
