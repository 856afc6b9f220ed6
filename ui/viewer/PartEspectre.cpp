#include "PartEspectre.h"

#include "TriaEspectre.h"
#include "TextQt.h"

#include "Controls.h"
#include "Finestres.h"
#include "Form2.h"
#include "FormIdentificar.h"
#include "Identificacio.h"
#include "Magatzem.h"
#include "Missatges.h"
#include "Nombres.h"
#include "Paleta.h"
#include "Serveis.h"
#include "Twips.h"

#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

QString num(double v, int decimals) { return QString::number(v, 'f', decimals); }

QString ambSigma(double v, double s, int decimals)
{
    return num(v, decimals) + QStringLiteral(" ± ") + num(s, decimals);
}

// Decimals that show a value to about its uncertainty.
int decimalsDe(double sigma)
{
    if (!(sigma > 0) || !std::isfinite(sigma))
        return 2;
    return std::clamp(int(std::ceil(-std::log10(sigma))) + 1, 0, 6);
}

enum Columna { cCanal, cEnergia, cFwhm, cArea, cSenyal, cCandidat, cDiferencia, cLinia, cResidu, kColumnes };

} // namespace

// The whole spectrum on a logarithmic scale, every peak found marked with a short red line above it,
// the chosen one in blue. A click chooses the nearest peak.
class ImatgeEspectre : public QWidget {
public:
    explicit ImatgeEspectre(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("ImatgeEspectre"));
        setAccessibleName(QStringLiteral("Espectre sencer, escala logarítmica"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void posa(std::vector<double> comptes, std::vector<double> pics)
    {
        m_comptes = std::move(comptes);
        m_pics = std::move(pics);
        m_triat = -1;
        update();
    }
    void tria(int k)
    {
        m_triat = k;
        update();
    }
    std::function<void(int)> clicat;

    // Picture x of channel c and y of count n, in pixels.
    double x(double c) const
    {
        return kMarge + (width() - 2 * kMarge) * (c + 0.5) / std::max<double>(m_comptes.size(), 1);
    }
    double y(double n) const
    {
        const double h = height() - 2 * kMarge;
        const double t = (std::log10(std::max(n, 0.5)) - std::log10(0.5)) / std::max(m_decades, 1e-9);
        return height() - kMarge - h * std::clamp(t, 0.0, 1.0);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), paleta::blanc);
        p.setPen(paleta::grisFosc);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        if (m_comptes.empty())
            return;
        const double maxim = *std::max_element(m_comptes.begin(), m_comptes.end());
        m_decades = std::log10(std::max(maxim, 1.0) * 2) - std::log10(0.5);
        // Decades, light.
        p.setPen(QColor(0xE0, 0xE0, 0xE0));
        for (double d = 1; d <= maxim * 2; d *= 10)
            p.drawLine(QPointF(kMarge, y(d)), QPointF(width() - kMarge, y(d)));
        QPainterPath cami;
        for (std::size_t j = 0; j < m_comptes.size(); ++j) {
            const QPointF q(x(double(j)), y(m_comptes[j]));
            if (j == 0)
                cami.moveTo(q);
            else
                cami.lineTo(q);
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(paleta::negre, 1));
        p.drawPath(cami);
        for (std::size_t k = 0; k < m_pics.size(); ++k) {
            const double c = m_pics[k];
            const int j = std::clamp(int(std::lround(c)), 0, int(m_comptes.size()) - 1);
            const double cim = y(m_comptes[std::size_t(j)]);
            p.setPen(QPen(int(k) == m_triat ? QColor(0, 0, 255) : QColor(255, 0, 0), int(k) == m_triat ? 2 : 1));
            p.drawLine(QPointF(x(c), cim - 3), QPointF(x(c), std::max(cim - 12, 1.0)));
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (m_pics.empty() || !clicat)
            return;
        int millor = 0;
        for (std::size_t k = 1; k < m_pics.size(); ++k)
            if (std::abs(x(m_pics[k]) - e->position().x()) <
                std::abs(x(m_pics[std::size_t(millor)]) - e->position().x()))
                millor = int(k);
        if (std::abs(x(m_pics[std::size_t(millor)]) - e->position().x()) <= 6)
            clicat(millor);
    }

private:
    static constexpr double kMarge = 3;
    std::vector<double> m_comptes;
    std::vector<double> m_pics;
    int m_triat = -1;
    double m_decades = 1;
};

PartEspectre::PartEspectre(Form2& visor, Finestres& finestres, QWidget* parent)
    : QWidget(parent), m_visor(visor), m_finestres(finestres)
{
    creaControls();
    connect(m_espectres, &QComboBox::currentIndexChanged, this, [this] { analitza(); });
    connect(m_llindar, &QDoubleSpinBox::valueChanged, this, [this] { analitza(); });
    // A row the user selects, not the current row the focus alone gives the list.
    connect(m_pics, &QTreeWidget::itemSelectionChanged, this, [this] {
        const QList<QTreeWidgetItem*> triats = m_pics->selectedItems();
        if (!m_omplint && !triats.isEmpty())
            filaTriada(triats.front());
    });
    connect(m_pics, &QTreeWidget::itemChanged, this, [this] {
        if (!m_omplint)
            recalculaRecta();
    });
    connect(m_marcarTots, &QAbstractButton::clicked, this, &PartEspectre::MarcarTots_Click);
    connect(m_copiar, &QAbstractButton::clicked, this, &PartEspectre::CopiarPics_Click);
    connect(m_aplicar, &QAbstractButton::clicked, this, &PartEspectre::Aplicar_Click);
    connect(m_calibrarAuto, &QAbstractButton::clicked, this, &PartEspectre::CalibrarAuto_Click);
    m_imatge->clicat = [this](int k) {
        if (k >= 0 && k < m_pics->topLevelItemCount())
            m_pics->setCurrentItem(m_pics->topLevelItem(k));
    };
}

PartEspectre::~PartEspectre() = default;

void PartEspectre::creaControls()
{
    setObjectName(QStringLiteral("PartEspectre"));
    const EscalaTwips escala = EscalaTwips::pantalla();
    setMinimumSize(escala.toPixel(RectTwips{0, 0, kAmple, kAlt}).size());

    m_etiquetaEspectre =
        crea<Etiqueta>(this, QStringLiteral("etiquetaEspectre"), {120, 165, 855, 255}, QStringLiteral("Espectre:"));
    m_etiquetaEspectre->posaColors(paleta::negre, paleta::gris);
    m_espectres = crea<Combo>(this, QStringLiteral("EspectreTriat"), {975, 120, 4200, 315});
    m_espectres->setAccessibleName(QStringLiteral("Espectre"));
    m_etiquetaEspectre->setBuddy(m_espectres);

    m_etiquetaLlindar =
        crea<Etiqueta>(this, QStringLiteral("etiquetaLlindar"), {5400, 165, 1200, 255}, QStringLiteral("Llindar (σ):"));
    m_etiquetaLlindar->posaColors(paleta::negre, paleta::gris);
    m_llindar = crea<QDoubleSpinBox>(this, QStringLiteral("Llindar"), {6600, 120, 900, 315});
    m_llindar->setRange(1, 50);
    m_llindar->setSingleStep(0.5);
    m_llindar->setDecimals(1);
    m_llindar->setValue(3);
    m_llindar->setAccessibleName(QStringLiteral("Llindar (σ)"));
    m_etiquetaLlindar->setBuddy(m_llindar);

    m_estat = crea<Etiqueta>(this, QStringLiteral("estatCerca"), {7620, 165, kAmple - 7740, 255}, QString());
    m_estat->posaColors(paleta::negre, paleta::gris);
    m_estat->setAccessibleName(QStringLiteral("Cerca"));

    m_imatge = new ImatgeEspectre(this);
    colocaTwips(m_imatge, {120, 555, kAmple - 240, 1500});

    // The bottom row of buttons, the nuclides and calibration above it, the table taking what is left.
    const double botons = kAlt - 120 - 420;
    const double baix = botons - 120 - 2445;
    m_pics = crea<QTreeWidget>(this, QStringLiteral("Pics"), {120, 2175, kAmple - 240, baix - 120 - 2175});
    m_pics->setColumnCount(kColumnes);
    m_pics->setHeaderLabels({QStringLiteral("Canal"), QStringLiteral("Energia (keV)"), QStringLiteral("FWHM"),
                             QStringLiteral("N"), QStringLiteral("N/σN"), QStringLiteral("Candidat"),
                             QStringLiteral("ΔE (keV)"), QStringLiteral("Línia (keV)"),
                             QStringLiteral("Residu (keV)")});
    m_pics->setRootIsDecorated(false);
    m_pics->setAllColumnsShowFocus(true);
    m_pics->setUniformRowHeights(true);
    m_pics->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pics->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    m_pics->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pics->header()->setSectionsMovable(false);
    m_pics->header()->setStretchLastSection(true);
    const std::array<double, kColumnes - 1> amples = {1290, 1380, 900, 1200, 660, 1560, 840, 1320};
    for (int c = 0; c + 1 < kColumnes; ++c)
        m_pics->setColumnWidth(c, escala.toPixel(amples[std::size_t(c)]));
    m_pics->setAccessibleName(QStringLiteral("Pics"));

    m_nuclids = crea<QTreeWidget>(this, QStringLiteral("Nuclids"), {120, baix, 5400, 2445});
    m_nuclids->setColumnCount(4);
    m_nuclids->setHeaderLabels({QStringLiteral("Nuclid"), QStringLiteral("Puntuació"), QStringLiteral("Línies"),
                                QStringLiteral("Absents (keV)")});
    m_nuclids->setRootIsDecorated(false);
    m_nuclids->setAllColumnsShowFocus(true);
    m_nuclids->setUniformRowHeights(true);
    m_nuclids->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_nuclids->header()->setStretchLastSection(true);
    m_nuclids->setColumnWidth(0, escala.toPixel(1050.0));
    m_nuclids->setColumnWidth(1, escala.toPixel(1050.0));
    m_nuclids->setColumnWidth(2, escala.toPixel(900.0));
    m_nuclids->setAccessibleName(QStringLiteral("Nuclids"));

    const double dreta = 5640, ampleDreta = kAmple - 120 - dreta;
    m_calibrat = crea<Etiqueta>(this, QStringLiteral("ResultatCalibrat"), {dreta, baix, ampleDreta, 1500}, QString());
    m_calibrat->posaColors(paleta::negre, paleta::gris);
    m_calibrat->setWordWrap(true);
    m_calibrat->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_calibrat->setAccessibleName(QStringLiteral("Calibratge dels pics marcats"));
    m_aplicar = crea<Boto3D>(this, QStringLiteral("AplicarCalibrat"), {dreta, baix + 1560, 1215, 420},
                             QStringLiteral("Aplicar"));
    m_fonts = crea<Combo>(this, QStringLiteral("FontCalibrat"), {dreta, baix + 2040, ampleDreta - 2895, 315});
    for (const FontCalibrat& f : fontsCalibrat())
        m_fonts->addItem(textQt(f.nom));
    m_fonts->setAccessibleName(QStringLiteral("Font del calibratge automàtic"));
    m_calibrarAuto = crea<Boto3D>(this, QStringLiteral("CalibrarAuto"), {kAmple - 120 - 2775, baix + 1980, 2775, 420},
                                  QStringLiteral("Calibrar automàticament"));

    m_marcarTots =
        crea<Boto3D>(this, QStringLiteral("MarcarTots"), {120, botons, 1500, 420}, QStringLiteral("Marcar tots"));
    m_copiar = crea<Boto3D>(this, QStringLiteral("CopiarPics"), {1740, botons, 1215, 420}, QStringLiteral("Copiar"));

    setTabOrder(m_espectres, m_llindar);
    setTabOrder(m_llindar, m_pics);
    setTabOrder(m_pics, m_nuclids);
    setTabOrder(m_nuclids, m_aplicar);
    setTabOrder(m_aplicar, m_fonts);
    setTabOrder(m_fonts, m_calibrarAuto);
    setTabOrder(m_calibrarAuto, m_marcarTots);
    setTabOrder(m_marcarTots, m_copiar);
}

void PartEspectre::actualitza(int primer)
{
    m_slots = ompleTriaEspectre(*m_espectres, m_finestres.magatzem(), m_visor, primer);
    analitza();
}

int PartEspectre::espectreTriat() const
{
    const int i = m_espectres->currentIndex();
    return i >= 0 && i < int(m_slots.size()) ? m_slots[std::size_t(i)] : -1;
}

QWidget* PartEspectre::focus() const
{
    return m_pics->topLevelItemCount() > 0 ? static_cast<QWidget*>(m_pics) : m_espectres;
}

void PartEspectre::analitza()
{
    const Magatzem& m = m_finestres.magatzem();
    const int s = espectreTriat();
    m_slotAnalitzat = s;
    bool desconeguda = false;
    const double aKeV = factorKeV(m.unitatsEnergia, desconeguda);
    OpcionsCerca o;
    o.llindar = m_llindar->value();
    o.ajust = &m_ajust;
    if (m_fwhm.valid && m.calibratM != 0) {
        // The FWHM calibration is in keV; the search's energy is the calibration's unit.
        o.fwhmEnergia = {m_fwhm.a / (aKeV * aKeV), m_fwhm.b / aKeV, m_fwhm.c, true};
        o.M = m.calibratM;
        o.N = m.calibratN;
    }
    m_analisi = s >= 0 ? analitzaEspectre(comptesCarregats(m, s), m.calibratM, m.calibratN, aKeV, o,
                                          FormIdentificar::biblioteca())
                       : AnalisiEspectre{};
    if (s < 0)
        m_analisi.cerca.avis = "No hi ha cap espectre carregat.";
    omple();
}

void PartEspectre::omple()
{
    m_omplint = true;
    const AnalisiEspectre& a = m_analisi;
    if (!a.cerca.avis.empty())
        m_estat->posaCaption(textQt(a.cerca.avis));
    else
        m_estat->posaCaption(QStringLiteral("%1 pics; FWHM a 1000: %2 c.%3")
                                 .arg(a.pics.size())
                                 .arg(num(a.cerca.fwhmCanal(1000), 2),
                                      a.cerca.ampladaDeCalibrat ? QStringLiteral(" (calibrat)") : QString()));

    std::vector<double> centres;
    for (const PicIdentificat& p : a.pics)
        centres.push_back(p.pic.canal);
    const Magatzem& m = m_finestres.magatzem();
    m_imatge->posa(m_slotAnalitzat >= 0 ? comptesCarregats(m, m_slotAnalitzat) : std::vector<double>{}, centres);

    m_pics->clear();
    for (const PicIdentificat& p : a.pics) {
        auto* it = new QTreeWidgetItem(m_pics);
        const int dc = std::max(2, decimalsDe(p.pic.sigmaCanal));
        it->setText(cCanal, ambSigma(p.pic.canal, p.pic.sigmaCanal, dc));
        if (p.teEnergia) {
            it->setText(cEnergia, ambSigma(p.energia, p.sigmaEnergia, std::max(2, decimalsDe(p.sigmaEnergia))));
            it->setText(cFwhm, num(p.fwhmEnergia, 2) + QStringLiteral(" keV"));
        } else {
            it->setText(cFwhm, num(p.pic.fwhm, 2) + QStringLiteral(" c."));
        }
        it->setText(cArea, ambSigma(p.pic.area, p.pic.sigmaArea, 0));
        it->setText(cSenyal, num(p.pic.senyal(), 1));
        if (p.teCandidat) {
            it->setText(cCandidat, textQt(p.candidat.nuclid) + QLatin1Char(' ') +
                                       textQt(formatQuatreDecimals(p.candidat.energia)));
            it->setText(cDiferencia, (p.diferencia >= 0 ? QStringLiteral("+") : QString()) + num(p.diferencia, 2));
            it->setText(cLinia, textQt(formatQuatreDecimals(p.candidat.energia)));
        } else if (!p.regla.empty()) {
            it->setText(cCandidat, textQt(p.regla));
        }
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsEditable);
        it->setCheckState(cLinia, Qt::Unchecked);
        for (int c = cCanal; c <= cResidu; ++c)
            if (c != cCandidat)
                it->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_nuclids->clear();
    for (const NuclidTrobat& n : a.nuclids) {
        auto* it = new QTreeWidgetItem(m_nuclids);
        it->setText(0, textQt(n.nuclid));
        it->setText(1, num(n.puntuacio, 0));
        it->setText(2, QStringLiteral("%1 de %2").arg(n.trobades).arg(n.esperades));
        QStringList absents;
        for (const LiniaGamma& l : n.absents)
            absents << textQt(formatQuatreDecimals(l.energia));
        it->setText(3, absents.join(QStringLiteral(", ")));
        it->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        it->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
    }
    m_pics->setEnabled(!a.pics.empty());
    m_marcarTots->setEnabled(a.calibrat && !a.pics.empty());
    m_copiar->setEnabled(!a.pics.empty());
    m_calibrarAuto->setEnabled(a.pics.size() >= 2);
    m_omplint = false;
    recalculaRecta();
}

void PartEspectre::recalculaRecta()
{
    std::vector<PuntCalibrat> punts;
    m_picsRecta.clear();
    for (int k = 0; k < m_pics->topLevelItemCount() && k < int(m_analisi.pics.size()); ++k) {
        QTreeWidgetItem* it = m_pics->topLevelItem(k);
        if (it->checkState(cLinia) != Qt::Checked)
            continue;
        bool be = false;
        const double e = it->text(cLinia).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&be);
        if (!be)
            continue;
        const PicTrobat& p = m_analisi.pics[std::size_t(k)].pic;
        punts.push_back({p.canal, p.sigmaCanal, e});
        m_picsRecta.push_back(k);
    }
    m_recta = rectaPonderada(punts);
    m_omplint = true;
    for (int k = 0; k < m_pics->topLevelItemCount(); ++k)
        m_pics->topLevelItem(k)->setText(cResidu, QString());
    if (m_recta.valida)
        for (std::size_t i = 0; i < m_picsRecta.size(); ++i)
            m_pics->topLevelItem(m_picsRecta[i])
                ->setText(cResidu,
                          (m_recta.residus[i] >= 0 ? QStringLiteral("+") : QString()) + num(m_recta.residus[i], 3));
    m_omplint = false;
    QString t;
    if (!m_recta.valida) {
        t = QStringLiteral("Marqueu dos pics o més a la columna «Línia» i doneu-los l'energia per a calibrar.");
        if (punts.size() >= 2)
            t = textQt(m_recta.motiu);
    } else {
        t = QStringLiteral("E = M × canal + N, de %1 pics:\nM = %2 keV/canal\nN = %3 keV")
                .arg(punts.size())
                .arg(ambSigma(m_recta.M, m_recta.sigmaM, std::max(4, decimalsDe(m_recta.sigmaM))),
                     ambSigma(m_recta.N, m_recta.sigmaN, std::max(2, decimalsDe(m_recta.sigmaN))));
        if (m_recta.graus > 0)
            t += QStringLiteral("\nχ²/ν = %1").arg(num(m_recta.chi2 / m_recta.graus, 2));
        if (m_recta.teQuadratic)
            t += QStringLiteral("\nTerme quadràtic: %1 ± %2 keV/canal² (%3 σ)")
                     .arg(QString::number(m_recta.q, 'E', 2), QString::number(m_recta.sigmaQ, 'E', 1),
                          m_recta.sigmaQ > 0 ? num(std::abs(m_recta.q) / m_recta.sigmaQ, 1) : QStringLiteral("-"));
    }
    if (m_fwhm.valid) {
        auto terme = [](double v, const QString& x) {
            return (v < 0 ? QStringLiteral(" − ") : QStringLiteral(" + ")) + QString::number(std::abs(v), 'g', 4) + x;
        };
        t += QStringLiteral("\nFWHM(E) = √(%1%2%3) keV, per a les cerques següents")
                 .arg(QString::number(m_fwhm.a, 'g', 4), terme(m_fwhm.b, QStringLiteral(" E")),
                      terme(m_fwhm.c, QStringLiteral(" E²")));
    }
    m_calibrat->posaCaption(t);
    m_aplicar->setEnabled(m_recta.valida);
}

void PartEspectre::filaTriada(QTreeWidgetItem* item)
{
    const int k = m_pics->indexOfTopLevelItem(item);
    if (k < 0 || k >= int(m_analisi.pics.size()) || m_slotAnalitzat < 0)
        return;
    m_imatge->tria(k);
    const PicTrobat& p = m_analisi.pics[std::size_t(k)].pic;
    // The viewer's range moved to the peak as its own zoom moves it.
    const int mig = int(std::lround(p.canal));
    const int mitja = std::max(20, int(std::ceil(8 * p.fwhm)));
    const int a = std::clamp(mig - mitja, 0, kPunts - 1 - 2 * mitja);
    m_visor.posaFinestraCanals(a, a + 2 * mitja, false);
    const int punts = int(comptesCarregats(m_finestres.magatzem(), m_slotAnalitzat).size());
    const RegioAvaluada r = regioDelPic(m_finestres.magatzem(), m_slotAnalitzat, p, punts);
    if (r.avaluada)
        emit picTriat(r, m_visor.nomEspectre(m_slotAnalitzat));
}

QString PartEspectre::textCopiat() const
{
    QStringList linies;
    QStringList cap;
    for (int c = 0; c < m_pics->columnCount(); ++c)
        cap << m_pics->headerItem()->text(c);
    linies << cap.join(QLatin1Char('\t'));
    for (int k = 0; k < m_pics->topLevelItemCount(); ++k) {
        QStringList f;
        for (int c = 0; c < m_pics->columnCount(); ++c)
            f << m_pics->topLevelItem(k)->text(c);
        linies << f.join(QLatin1Char('\t'));
    }
    linies << QString();
    QStringList capN;
    for (int c = 0; c < m_nuclids->columnCount(); ++c)
        capN << m_nuclids->headerItem()->text(c);
    linies << capN.join(QLatin1Char('\t'));
    for (int k = 0; k < m_nuclids->topLevelItemCount(); ++k) {
        QStringList f;
        for (int c = 0; c < m_nuclids->columnCount(); ++c)
            f << m_nuclids->topLevelItem(k)->text(c);
        linies << f.join(QLatin1Char('\t'));
    }
    return linies.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

void PartEspectre::MarcarTots_Click()
{
    // Every identified peak at its channel, one call a nuclide so each carries its name.
    std::map<std::string, std::vector<double>> perNuclid;
    for (const PicIdentificat& p : m_analisi.pics)
        if (p.teCandidat)
            perNuclid[p.candidat.nuclid].push_back(p.pic.canal);
    for (const auto& [nuclid, canals] : perNuclid)
        m_visor.marcaReferencies(nuclid, canals);
}

void PartEspectre::CopiarPics_Click() { serveis::posaTextPortapapers(textCopiat()); }

void PartEspectre::Aplicar_Click()
{
    if (!m_recta.valida)
        return;
    // The FWHM of the ticked peaks against their energies, for the searches that follow.
    std::vector<PuntFwhm> fw;
    for (int k : m_picsRecta) {
        const PicTrobat& p = m_analisi.pics[std::size_t(k)].pic;
        fw.push_back({m_recta.M * p.canal + m_recta.N, std::abs(m_recta.M) * p.fwhm, 0});
    }
    const CalibratFwhm f = ajustaFwhm(fw);
    if (f.valid)
        m_fwhm = f;
    m_finestres.aplicaCalibrat(textQt(textCalibrat(m_recta.M)), textQt(textCalibrat(m_recta.N)), QStringLiteral("keV"));
    analitza();
}

void PartEspectre::CalibrarAuto_Click()
{
    const int i = m_fonts->currentIndex();
    if (i < 0 || i >= int(fontsCalibrat().size()))
        return;
    std::vector<PicTrobat> pics;
    for (const PicIdentificat& p : m_analisi.pics)
        pics.push_back(p.pic);
    const CalibratAutomatic c =
        calibraAutomaticament(pics, liniesFont(fontsCalibrat()[std::size_t(i)], FormIdentificar::biblioteca()));
    if (!c.trobat) {
        m_finestres.missatges().missatge(c.motiu);
        return;
    }
    QString t = QStringLiteral("Calibratge proposat amb %1: E = %2 × canal + %3 keV, de %4 línies:\n")
                    .arg(textQt(fontsCalibrat()[std::size_t(i)].nom), textQt(textCalibrat(c.recta.M)),
                         textQt(textCalibrat(c.recta.N)))
                    .arg(c.aparellats.size());
    for (const Aparellament& a : c.aparellats)
        t += QStringLiteral("canal %1 = %2 %3 keV (residu %4 keV)\n")
                 .arg(num(pics[std::size_t(a.pic)].canal, 2), textQt(a.linia.nuclid),
                      textQt(formatQuatreDecimals(a.linia.energia)), num(a.residu, 3));
    t += QStringLiteral("Voleu aplicar-lo?");
    if (!m_finestres.missatges().pregunta(t.toStdString()))
        return;
    std::vector<PuntFwhm> fw;
    for (const Aparellament& a : c.aparellats)
        fw.push_back({a.linia.energia, std::abs(c.recta.M) * pics[std::size_t(a.pic)].fwhm, 0});
    const CalibratFwhm f = ajustaFwhm(fw);
    if (f.valid)
        m_fwhm = f;
    m_finestres.aplicaCalibrat(textQt(textCalibrat(c.recta.M)), textQt(textCalibrat(c.recta.N)), QStringLiteral("keV"));
    analitza();
}
