#include "PartRegio.h"
#include "TextQt.h"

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

#include <QComboBox>
#include <QHeaderView>
#include <QHideEvent>
#include <QShowEvent>
#include <QTreeWidget>

#include <cmath>

namespace {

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

    // The classic report on the left: label and value, one item a row; the fit on the right.
    const double ampleClassic = kAmpleClassic;
    const double altPanell = 240.0 * kFiles + 240;
    m_panell = crea<Panell3D>(this, QStringLiteral("PanelInforme"), {120, 120, ampleClassic, altPanell});
    for (int i = 0; i < kFiles; ++i) {
        m_etiquetes[i] = crea<Etiqueta>(m_panell, nomElement(QStringLiteral("etiquetaInforme"), i),
                                        {120, 120 + 240.0 * i, 1815, 240}, QString());
        m_valors[i] = crea<Etiqueta>(m_panell, nomElement(QStringLiteral("valorInforme"), i),
                                     {1980, 120 + 240.0 * i, ampleClassic - 2100, 240}, QString());
        m_etiquetes[i]->posaColors(paleta::negre, paleta::gris);
        m_valors[i]->posaColors(paleta::negre, paleta::gris);
        m_etiquetes[i]->setBuddy(m_valors[i]);
    }

    // The candidates: nuclide, line, intensity, half-life, difference; the rows left below the buttons'
    // line and the calibration's state.
    creaControlsAjust(altPanell);
    const double dalt = 120 + altPanell + 120 + 1440 + 120;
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

void PartRegio::creaControlsAjust(double altPanell)
{
    const double x0 = 120 + kAmpleClassic + 120;
    const double ampleMeitat = kAmple - 120 - x0;
    m_panellAjust = crea<Panell3D>(this, QStringLiteral("PanelAjust"), {x0, 120, ampleMeitat, altPanell});
    for (int i = 0; i < kFilesAjust; ++i) {
        m_etiquetesAjust[i] = crea<Etiqueta>(m_panellAjust, nomElement(QStringLiteral("etiquetaAjust"), i),
                                             {120, 120 + 240.0 * i, 1575, 240}, QString());
        m_valorsAjust[i] = crea<Etiqueta>(m_panellAjust, nomElement(QStringLiteral("valorAjust"), i),
                                          {1740, 120 + 240.0 * i, ampleMeitat - 1860, 240}, QString());
        m_etiquetesAjust[i]->posaColors(paleta::negre, paleta::gris);
        m_valorsAjust[i]->posaColors(paleta::negre, paleta::gris);
        m_etiquetesAjust[i]->setBuddy(m_valorsAjust[i]);
    }

    // The fit's controls under its figures: number of peaks, background degree, step, tail, one width,
    // and whether the plot shows the fit.
    const double y0 = 120 + 240.0 * kFilesAjust + 120;
    auto* etiquetaPics = crea<Etiqueta>(m_panellAjust, QStringLiteral("etiquetaNombrePics"), {120, y0 + 45, 600, 240},
                                        QStringLiteral("Pics"));
    m_nombrePics = crea<QComboBox>(m_panellAjust, QStringLiteral("NombrePics"), {735, y0, 1215, 330});
    m_nombrePics->addItems({QStringLiteral("Automàtic"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                            QStringLiteral("4")});
    m_nombrePics->setAccessibleName(QStringLiteral("Nombre de pics"));
    auto* etiquetaGrau = crea<Etiqueta>(m_panellAjust, QStringLiteral("etiquetaGrauFons"), {2160, y0 + 45, 1215, 240},
                                        QStringLiteral("Grau del fons"));
    m_grauFons = crea<QComboBox>(m_panellAjust, QStringLiteral("GrauFons"), {3390, y0, 735, 330});
    m_grauFons->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    m_grauFons->setCurrentIndex(1);
    m_grauFons->setAccessibleName(QStringLiteral("Grau del fons"));
    for (Etiqueta* e : {etiquetaPics, etiquetaGrau}) {
        e->posaColors(paleta::negre, paleta::gris);
    }
    etiquetaPics->setBuddy(m_nombrePics);
    etiquetaGrau->setBuddy(m_grauFons);
    const double y1 = y0 + 330 + 90;
    m_esglao = crea<Casella3D>(m_panellAjust, QStringLiteral("Esglao"), {120, y1, 1215, 285}, QStringLiteral("Esglaó"));
    m_cua = crea<Casella3D>(m_panellAjust, QStringLiteral("Cua"), {1455, y1, 975, 285}, QStringLiteral("Cua"));
    m_ampladaComuna = crea<Casella3D>(m_panellAjust, QStringLiteral("AmpladaComuna"), {2550, y1, 1935, 285},
                                      QStringLiteral("Amplada comuna"));
    m_ampladaComuna->setChecked(true);
    m_dibuixar = crea<Casella3D>(m_panellAjust, QStringLiteral("DibuixarAjust"), {120, y1 + 330, 2535, 285},
                                 QStringLiteral("Dibuixar l'ajust"));
    m_dibuixar->setChecked(true);

    connect(m_nombrePics, &QComboBox::currentIndexChanged, this, &PartRegio::opcionsAjust_Change);
    connect(m_grauFons, &QComboBox::currentIndexChanged, this, &PartRegio::opcionsAjust_Change);
    for (Casella3D* c : {m_esglao, m_cua, m_ampladaComuna})
        connect(c, &QAbstractButton::toggled, this, &PartRegio::opcionsAjust_Change);
    connect(m_dibuixar, &QAbstractButton::toggled, this, &PartRegio::DibuixarAjust_Click);

    // The fitted peaks, one a row.
    m_picsAjustats =
        crea<QTreeWidget>(this, QStringLiteral("PicsAjustats"), {120, 120 + altPanell + 120, kAmple - 240, 1440});
    m_picsAjustats->setColumnCount(7);
    m_picsAjustats->setHeaderLabels({QStringLiteral("Pic"), QStringLiteral("Centroide (canals)"),
                                     QStringLiteral("Centroide (energia)"), QStringLiteral("FWHM (canals)"),
                                     QStringLiteral("FWHM (energia)"), QStringLiteral("Àrea N"),
                                     QStringLiteral("N/σN")});
    m_picsAjustats->setRootIsDecorated(false);
    m_picsAjustats->setUniformRowHeights(true);
    m_picsAjustats->setAllColumnsShowFocus(true);
    m_picsAjustats->setSelectionMode(QAbstractItemView::NoSelection);
    m_picsAjustats->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_picsAjustats->header()->setStretchLastSection(true);
    m_picsAjustats->header()->setSectionsMovable(false);
    // Each column as wide as its figures, so the seven fit without scrolling.
    m_picsAjustats->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_picsAjustats->header()->setStretchLastSection(true);
    m_picsAjustats->setAccessibleName(QStringLiteral("Pics ajustats"));
}

void PartRegio::opcionsAjust_Change()
{
    if (m_omplint)
        return;
    m_opcions.nombrePics = std::max(0, m_nombrePics->currentIndex());
    m_opcions.grauFons = std::clamp(m_grauFons->currentIndex(), 0, 2);
    m_opcions.esglao = m_esglao->isChecked();
    m_opcions.cua = m_cua->isChecked();
    m_opcions.ampladaComuna = m_ampladaComuna->isChecked();
    if (!m_teInforme)
        return;
    calcula();
    omple();
}

void PartRegio::DibuixarAjust_Click() { dibuixaAjust(); }

void PartRegio::calcula()
{
    m_informe = calculaInforme(m_finestres.magatzem(), m_regio, FormIdentificar::biblioteca(), m_opcions);
    dibuixaAjust();
}

// On the plot while the part shows and its box is ticked; gone from it otherwise.
void PartRegio::dibuixaAjust()
{
    const bool dibuixa = m_teInforme && isVisible() && m_dibuixar->isChecked() && m_informe.ajust.convergit;
    m_visor.dibuixaAjust(dibuixa ? &m_informe.ajust : nullptr);
}

void PartRegio::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    dibuixaAjust();
}

void PartRegio::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_visor.dibuixaAjust(nullptr);
}

QWidget* PartRegio::focus() const { return m_teInforme ? static_cast<QWidget*>(m_candidats) : m_senseRegio; }

void PartRegio::mostra(const RegioAvaluada& r, const QString& fitxer)
{
    m_teInforme = true;
    m_regio = r;
    m_fitxer = fitxer;
    calcula();
    omple();
}

void PartRegio::mostraSenseRegio()
{
    m_teInforme = false;
    m_informe = InformeRegio{};
    m_elements.clear();
    m_visor.dibuixaAjust(nullptr);
    omple();
}

void PartRegio::omple()
{
    m_senseRegio->setVisible(!m_teInforme);
    for (QWidget* w : std::initializer_list<QWidget*>{m_panell, m_panellAjust, m_picsAjustats, m_candidats, m_estat,
                                                      m_marcar, m_calibrar, m_copiar})
        w->setVisible(m_teInforme);
    const std::vector<ElementInforme> ajust = m_teInforme ? elementsAjust(m_informe) : std::vector<ElementInforme>{};
    for (int i = 0; i < kFilesAjust; ++i) {
        const bool hiHa = i < int(ajust.size());
        m_etiquetesAjust[i]->posaCaption(hiHa ? textQt(ajust[std::size_t(i)].etiqueta) : QString());
        m_valorsAjust[i]->posaCaption(hiHa ? textQt(ajust[std::size_t(i)].valor) : QString());
        m_etiquetesAjust[i]->setVisible(hiHa);
        m_valorsAjust[i]->setVisible(hiHa);
        m_valorsAjust[i]->setAccessibleName(
            hiHa ? m_etiquetesAjust[i]->caption() + QStringLiteral(": ") + m_valorsAjust[i]->caption() : QString());
    }
    m_picsAjustats->clear();
    if (m_informe.ajust.convergit) {
        for (std::size_t k = 0; k < m_informe.ajust.pics.size(); ++k) {
            const auto col = columnesPicAjustat(m_informe, k);
            auto* item = new QTreeWidgetItem(m_picsAjustats);
            for (int c = 0; c < 7; ++c) {
                item->setText(c, textQt(col[std::size_t(c)]));
                item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
            }
        }
    }
    if (m_teInforme)
        m_elements = elementsInforme(m_informe, m_fitxer.toStdString());
    for (int i = 0; i < kFiles; ++i) {
        const bool hiHa = i < int(m_elements.size());
        m_etiquetes[i]->posaCaption(hiHa ? textQt(m_elements[std::size_t(i)].etiqueta) : QString());
        m_valors[i]->posaCaption(hiHa ? textQt(m_elements[std::size_t(i)].valor) : QString());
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
        // In a multiplet, the fitted peak each line was found for.
        if (c.pic >= 0 && m_informe.ajust.pics.size() > 1)
            item->setToolTip(0, QStringLiteral("Pic %1").arg(c.pic + 1));
        for (int k = 0; k < 5; ++k) {
            item->setText(k, textQt(col[std::size_t(k)]) + (k == 0 && c.pic >= 0 && m_informe.ajust.pics.size() > 1
                                                                ? QStringLiteral(" (pic %1)").arg(c.pic + 1)
                                                                : QString()));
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
    return textQt(textInforme(m_elements, m_informe.candidats, m_missatgeCalibrat.toStdString()) +
                  textAjust(m_informe));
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
    // The centroid the candidate was found for: the fitted peak's, or the classic one.
    const bool delAjust = c->pic >= 0 && std::size_t(c->pic) < m_informe.ajust.pics.size();
    const double centroide = delAjust ? m_informe.ajust.pics[std::size_t(c->pic)].centroide : m_informe.regio.centroide;
    if (!(delAjust || m_informe.regio.teCentroide) ||
        m_calibrat.afegeix(centroide, energia) == CalibratPerPics::Resultat::Refusat) {
        m_finestres.missatges().missatge(textos::operacioNoRealitzable);
        return;
    }
    const auto& p = m_calibrat.parelles();
    if (m_calibrat.nombreParelles() < 2) {
        m_missatgeCalibrat = QStringLiteral("Canal %1 = %2 keV (%3); cal una segona línia en un altre canal.")
                                 .arg(textQt(formatQuatreDecimals(p[0].canal)),
                                      textQt(formatQuatreDecimals(p[0].energia)), textQt(nuclid));
        omple();
        return;
    }
    const QString M = textQt(textCalibrat(m_calibrat.M()));
    const QString N = textQt(textCalibrat(m_calibrat.N()));
    m_finestres.aplicaCalibrat(M, N, QStringLiteral("keV"));
    m_missatgeCalibrat =
        QStringLiteral("Aplicat E = %1 × canal + %2 keV, de %3 i %4 keV.")
            .arg(M, N, textQt(formatQuatreDecimals(p[0].energia)), textQt(formatQuatreDecimals(p[1].energia)));
    // The same region in the new calibration.
    calcula();
    omple();
}

void PartRegio::Copiar_Click() { serveis::posaTextPortapapers(textCopiat()); }
