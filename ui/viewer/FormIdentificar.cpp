#include "FormIdentificar.h"

#include "Accessibilitat.h"
#include "Controls.h"
#include "Finestres.h"
#include "Fonts.h"
#include "Form2.h"
#include "Magatzem.h"
#include "Missatges.h"
#include "Nombres.h"
#include "Paleta.h"
#include "Serveis.h"
#include "Textos.h"
#include "Twips.h"

#include <QFile>
#include <QHeaderView>
#include <QTreeWidget>

#include <cmath>

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

constexpr double kAmple = 7800;
constexpr double kAlt = 6900;

} // namespace

FormIdentificar::FormIdentificar(Form2& visor, Finestres& finestres)
    : QDialog(&visor), m_visor(visor), m_finestres(finestres)
{
    accessibilitat::registra();
    creaControls();
    connect(m_marcar, &QAbstractButton::clicked, this, &FormIdentificar::Marcar_Click);
    connect(m_calibrar, &QAbstractButton::clicked, this, &FormIdentificar::Calibrar_Click);
    connect(m_copiar, &QAbstractButton::clicked, this, &FormIdentificar::Copiar_Click);
    connect(m_acceptar, &QAbstractButton::clicked, this, &FormIdentificar::Acceptar_Click);
    connect(m_candidats, &QTreeWidget::currentItemChanged, this, [this] {
        const bool triat = candidatTriat() != nullptr;
        m_marcar->setEnabled(triat);
        m_calibrar->setEnabled(triat);
    });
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
    setFixedSize(EscalaTwips::pantalla().toPixel(RectTwips{0, 0, kAmple, kAlt}).size());

    // The report: label and value, one item a row.
    m_panell = crea<Panell3D>(this, QStringLiteral("PanelInforme"), {120, 120, kAmple - 240, 240.0 * kFiles + 240});
    for (int i = 0; i < kFiles; ++i) {
        m_etiquetes[i] = crea<Etiqueta>(m_panell, nomElement(QStringLiteral("etiquetaInforme"), i),
                                        {120, 120 + 240.0 * i, 2175, 240}, QString());
        m_valors[i] = crea<Etiqueta>(m_panell, nomElement(QStringLiteral("valorInforme"), i),
                                     {2340, 120 + 240.0 * i, kAmple - 240 - 2460, 240}, QString());
        m_etiquetes[i]->posaColors(paleta::negre, paleta::gris);
        m_valors[i]->posaColors(paleta::negre, paleta::gris);
        m_etiquetes[i]->setBuddy(m_valors[i]);
    }

    // The candidates: nuclide, line, intensity, half-life, difference.
    const double dalt = 120 + 240.0 * kFiles + 240 + 120;
    m_candidats = crea<QTreeWidget>(this, QStringLiteral("Candidats"), {120, dalt, kAmple - 240, 2160});
    m_candidats->setColumnCount(5);
    m_candidats->setHeaderLabels({QStringLiteral("Nuclid"), QStringLiteral("Energia (keV)"),
                                  QStringLiteral("Intensitat (%)"), QStringLiteral("Semiperíode"),
                                  QStringLiteral("Diferència (keV)")});
    m_candidats->setRootIsDecorated(false);
    m_candidats->setAllColumnsShowFocus(true);
    m_candidats->setUniformRowHeights(true);
    m_candidats->setSelectionMode(QAbstractItemView::SingleSelection);
    m_candidats->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_candidats->header()->setStretchLastSection(true);
    m_candidats->header()->setSectionsMovable(false);
    const EscalaTwips escala = EscalaTwips::pantalla();
    const std::array<double, 4> amples = {1275, 1455, 1455, 1455};
    for (int c = 0; c < 4; ++c)
        m_candidats->setColumnWidth(c, escala.toPixel(amples[std::size_t(c)]));
    m_candidats->setAccessibleName(QStringLiteral("Candidats"));

    const double baix = dalt + 2160 + 120;
    m_estat = crea<Etiqueta>(this, QStringLiteral("estatCalibrat"), {120, baix, kAmple - 240, 255}, QString());
    m_estat->posaColors(paleta::negre, paleta::gris);
    m_estat->setAccessibleName(QStringLiteral("Calibrat"));

    const double botons = baix + 255 + 120;
    m_marcar = crea<Boto3D>(this, QStringLiteral("Marcar"), {120, botons, 1215, 420}, QStringLiteral("Marcar"));
    m_calibrar = crea<Boto3D>(this, QStringLiteral("Calibrar"), {1455, botons, 2775, 420},
                              QStringLiteral("Calibrar amb aquesta línia"));
    m_copiar = crea<Boto3D>(this, QStringLiteral("Copiar"), {4350, botons, 1215, 420}, QStringLiteral("Copiar"));
    m_acceptar = crea<Boto3D>(this, QStringLiteral("Acceptar"), {kAmple - 120 - 1215, botons, 1215, 420},
                              QStringLiteral(" Acceptar"));
    m_acceptar->setDefault(true);
    setTabOrder(m_candidats, m_marcar);
    setTabOrder(m_marcar, m_calibrar);
    setTabOrder(m_calibrar, m_copiar);
    setTabOrder(m_copiar, m_acceptar);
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
    m_regio = r;
    m_fitxer = fitxer;
    m_informe = calculaInforme(m_finestres.magatzem(), m_regio, biblioteca());
    omple();
    show();
    raise();
    activateWindow();
    m_candidats->setFocus();
}

void FormIdentificar::omple()
{
    m_elements = elementsInforme(m_informe, m_fitxer.toStdString());
    for (int i = 0; i < kFiles; ++i) {
        const bool hiHa = i < int(m_elements.size());
        m_etiquetes[i]->posaCaption(hiHa ? text(m_elements[std::size_t(i)].etiqueta) : QString());
        m_valors[i]->posaCaption(hiHa ? text(m_elements[std::size_t(i)].valor) : QString());
        m_etiquetes[i]->setVisible(hiHa);
        m_valors[i]->setVisible(hiHa);
        // A screen reader meets the value with its label, as one line of the report.
        m_valors[i]->setAccessibleName(hiHa ? m_etiquetes[i]->caption() + QStringLiteral(": ") + m_valors[i]->caption()
                                            : QString());
    }
    m_candidats->clear();
    for (const Candidat& c : m_informe.candidats) {
        const auto col = columnesCandidat(c);
        auto* item = new QTreeWidgetItem(m_candidats);
        for (int k = 0; k < 5; ++k) {
            item->setText(k, text(col[std::size_t(k)]));
            if (k > 0)
                item->setTextAlignment(k, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    m_candidats->setEnabled(!m_informe.candidats.empty());
    if (m_candidats->topLevelItemCount() > 0)
        m_candidats->setCurrentItem(m_candidats->topLevelItem(0));
    const bool triat = candidatTriat() != nullptr;
    m_marcar->setEnabled(triat);
    m_calibrar->setEnabled(triat);
    m_estat->posaCaption(m_missatgeCalibrat);
}

const Candidat* FormIdentificar::candidatTriat() const
{
    const int i = m_candidats->indexOfTopLevelItem(m_candidats->currentItem());
    if (i < 0 || i >= int(m_informe.candidats.size()))
        return nullptr;
    return &m_informe.candidats[std::size_t(i)];
}

QString FormIdentificar::textCopiat() const
{
    return text(textInforme(m_elements, m_informe.candidats, m_missatgeCalibrat.toStdString()));
}

void FormIdentificar::Marcar_Click()
{
    const Candidat* c = candidatTriat();
    const Magatzem& m = m_finestres.magatzem();
    if (!c || !m_informe.calibrat)
        return;
    // Library energies (keV) back to channels through the calibration in force.
    std::vector<double> canals;
    for (const LiniaGamma& l : biblioteca().liniesDe(c->linia.nuclid, 0, 1e300)) {
        const double canal = (l.energia / m_informe.aKeV - m.calibratN) / m.calibratM;
        if (std::isfinite(canal) && canal >= m.canalInicial && canal <= m.canalFinal)
            canals.push_back(canal);
    }
    m_visor.marcaReferencies(c->linia.nuclid, canals);
}

void FormIdentificar::Calibrar_Click()
{
    const Candidat* c = candidatTriat();
    if (!c)
        return;
    const double energia = c->linia.energia;
    const std::string nuclid = c->linia.nuclid;
    if (!m_informe.teCentroide ||
        m_calibrat.afegeix(m_informe.centroide, energia) == CalibratPerPics::Resultat::Refusat) {
        m_finestres.missatges().missatge(textos::operacioNoRealitzable);
        return;
    }
    const auto& p = m_calibrat.parelles();
    if (m_calibrat.nombreParelles() < 2) {
        m_missatgeCalibrat = QStringLiteral("Canal %1 = %2 keV (%3); cal una segona línia en un altre canal.")
                                 .arg(text(formatQuatreDecimals(p[0].canal)), text(formatQuatreDecimals(p[0].energia)),
                                      text(nuclid));
        omple();
        return;
    }
    const QString M = text(textCalibrat(m_calibrat.M()));
    const QString N = text(textCalibrat(m_calibrat.N()));
    m_finestres.aplicaCalibrat(M, N, QStringLiteral("keV"));
    m_missatgeCalibrat = QStringLiteral("Aplicat E = %1 × canal + %2 keV, de %3 i %4 keV.")
                             .arg(M, N, text(formatQuatreDecimals(p[0].energia)), text(formatQuatreDecimals(p[1].energia)));
    // The same region in the new calibration.
    m_informe = calculaInforme(m_finestres.magatzem(), m_regio, biblioteca());
    omple();
}

void FormIdentificar::Copiar_Click() { serveis::posaTextPortapapers(textCopiat()); }

void FormIdentificar::Acceptar_Click() { accept(); }
