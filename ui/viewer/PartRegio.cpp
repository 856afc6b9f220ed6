#include "PartRegio.h"

#include "Controls.h"
#include "FormIdentificar.h"
#include "Finestres.h"
#include "Form2.h"
#include "Magatzem.h"
#include "Missatges.h"
#include "Nombres.h"
#include "Paleta.h"
#include "Serveis.h"
#include "Textos.h"
#include "Twips.h"

#include <QHeaderView>
#include <QTreeWidget>

#include <cmath>

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

} // namespace

PartRegio::PartRegio(Form2& visor, Finestres& finestres, QWidget* parent)
    : QWidget(parent), m_visor(visor), m_finestres(finestres)
{
    creaControls();
    connect(m_marcar, &QAbstractButton::clicked, this, &PartRegio::Marcar_Click);
    connect(m_calibrar, &QAbstractButton::clicked, this, &PartRegio::Calibrar_Click);
    connect(m_copiar, &QAbstractButton::clicked, this, &PartRegio::Copiar_Click);
    connect(m_candidats, &QTreeWidget::currentItemChanged, this, [this] {
        const bool triat = candidatTriat() != nullptr;
        m_marcar->setEnabled(triat);
        m_calibrar->setEnabled(triat);
    });
    mostraSenseRegio();
}

PartRegio::~PartRegio() = default;

void PartRegio::creaControls()
{
    setObjectName(QStringLiteral("PartRegio"));
    setMinimumSize(EscalaTwips::pantalla().toPixel(RectTwips{0, 0, kAmple, kAlt}).size());

    m_senseRegio = crea<Etiqueta>(this, QStringLiteral("senseRegio"), {120, 120, kAmple - 240, 255},
                                  QString::fromUtf8(textos::primerCalRegio));
    m_senseRegio->posaColors(paleta::negre, paleta::gris);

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

    // The candidates: nuclide, line, intensity, half-life, difference; the rows left below the buttons'
    // line and the calibration's state.
    const double dalt = 120 + 240.0 * kFiles + 240 + 120;
    const double botons = kAlt - 120 - 420;
    const double baix = botons - 120 - 255;
    const double alcada = baix - 120 - dalt;
    m_candidats = crea<QTreeWidget>(this, QStringLiteral("Candidats"), {120, dalt, kAmple - 240, alcada});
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

    m_estat = crea<Etiqueta>(this, QStringLiteral("estatCalibrat"), {120, baix, kAmple - 240, 255}, QString());
    m_estat->posaColors(paleta::negre, paleta::gris);
    m_estat->setAccessibleName(QStringLiteral("Calibrat"));

    m_marcar = crea<Boto3D>(this, QStringLiteral("Marcar"), {120, botons, 1215, 420}, QStringLiteral("Marcar"));
    m_calibrar = crea<Boto3D>(this, QStringLiteral("Calibrar"), {1455, botons, 2775, 420},
                              QStringLiteral("Calibrar amb aquesta línia"));
    m_copiar = crea<Boto3D>(this, QStringLiteral("Copiar"), {4350, botons, 1215, 420}, QStringLiteral("Copiar"));
    setTabOrder(m_candidats, m_marcar);
    setTabOrder(m_marcar, m_calibrar);
    setTabOrder(m_calibrar, m_copiar);
}

QWidget* PartRegio::focus() const { return m_teInforme ? static_cast<QWidget*>(m_candidats) : m_senseRegio; }

void PartRegio::mostra(const RegioAvaluada& r, const QString& fitxer)
{
    m_teInforme = true;
    m_regio = r;
    m_fitxer = fitxer;
    m_informe = calculaInforme(m_finestres.magatzem(), m_regio, FormIdentificar::biblioteca());
    omple();
}

void PartRegio::mostraSenseRegio()
{
    m_teInforme = false;
    m_informe = InformeRegio{};
    m_elements.clear();
    omple();
}

void PartRegio::omple()
{
    m_senseRegio->setVisible(!m_teInforme);
    for (QWidget* w : std::initializer_list<QWidget*>{m_panell, m_candidats, m_estat, m_marcar, m_calibrar, m_copiar})
        w->setVisible(m_teInforme);
    if (m_teInforme)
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

const Candidat* PartRegio::candidatTriat() const
{
    const int i = m_candidats->indexOfTopLevelItem(m_candidats->currentItem());
    if (i < 0 || i >= int(m_informe.candidats.size()))
        return nullptr;
    return &m_informe.candidats[std::size_t(i)];
}

QString PartRegio::textCopiat() const
{
    if (!m_teInforme)
        return QString::fromUtf8(textos::primerCalRegio);
    return text(textInforme(m_elements, m_informe.candidats, m_missatgeCalibrat.toStdString()));
}

void PartRegio::Marcar_Click()
{
    const Candidat* c = candidatTriat();
    const Magatzem& m = m_finestres.magatzem();
    if (!c || !m_informe.calibrat)
        return;
    // Library energies (keV) back to channels through the calibration in force.
    std::vector<double> canals;
    for (const LiniaGamma& l : FormIdentificar::biblioteca().liniesDe(c->linia.nuclid, 0, 1e300)) {
        const double canal = (l.energia / m_informe.aKeV - m.calibratN) / m.calibratM;
        if (std::isfinite(canal) && canal >= m.canalInicial && canal <= m.canalFinal)
            canals.push_back(canal);
    }
    m_visor.marcaReferencies(c->linia.nuclid, canals);
}

void PartRegio::Calibrar_Click()
{
    const Candidat* c = candidatTriat();
    if (!c)
        return;
    const double energia = c->linia.energia;
    const std::string nuclid = c->linia.nuclid;
    if (!m_informe.regio.teCentroide ||
        m_calibrat.afegeix(m_informe.regio.centroide, energia) == CalibratPerPics::Resultat::Refusat) {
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
    m_informe = calculaInforme(m_finestres.magatzem(), m_regio, FormIdentificar::biblioteca());
    omple();
}

void PartRegio::Copiar_Click() { serveis::posaTextPortapapers(textCopiat()); }
