#include "PartActivitat.h"

#include "TriaEspectre.h"
#include "TextQt.h"

#include "CercaPics.h"
#include "Controls.h"
#include "Finestres.h"
#include "Form2.h"
#include "FormIdentificar.h"
#include "Identificacio.h"
#include "Magatzem.h"
#include "Paleta.h"
#include "Serveis.h"
#include "Twips.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

// A number as the fields take it: a full stop or a comma as decimal point; nothing else may follow.
std::optional<double> nombre(QString t)
{
    t = t.trimmed().replace(QLatin1Char(','), QLatin1Char('.'));
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// A date as "yyyy-mm-ddThh:mm:ss" (or with a blank for the T, or the day alone), in UTC, as seconds
// since 1970.
std::optional<double> llegeixData(const QString& t)
{
    QString s = t.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    s.replace(QLatin1Char(' '), QLatin1Char('T'));
    QDateTime d = QDateTime::fromString(s, Qt::ISODate);
    if (!d.isValid())
        d = QDateTime(QDate::fromString(s, Qt::ISODate), QTime(0, 0));
    if (!d.isValid())
        return std::nullopt;
    d.setTimeSpec(Qt::UTC);
    return double(d.toSecsSinceEpoch());
}

QString numero(double v) { return QString::number(v, 'g', 10); }

// A value and its uncertainty: the uncertainty to two significant digits, the value to the same place.
QString ambIncertesa(double v, double s, QString* textSigma = nullptr)
{
    if (!std::isfinite(v))
        return QString();
    if (!(s > 0) || !std::isfinite(s)) {
        if (textSigma)
            *textSigma = QString();
        return QString::number(v, 'g', 6);
    }
    const int exponent = int(std::floor(std::log10(s))) - 1;
    const int decimals = std::max(0, -exponent);
    if (textSigma)
        *textSigma = QString::number(s, 'f', decimals);
    return QString::number(v, 'f', decimals);
}

QString sig(double v) { return std::isfinite(v) ? QString::number(v, 'g', 3) : QString(); }

// The channels of the peaks a search of the loaded channels finds.
std::vector<double> picsDeLaCerca(const std::vector<double>& comptes, int canals)
{
    std::vector<double> r;
    const std::size_t n = std::min(comptes.size(), static_cast<std::size_t>(std::max(0, canals)));
    for (const PicTrobat& p : cercaPics(std::span<const double>(comptes.data(), n), OpcionsCerca()).pics)
        r.push_back(p.canal);
    return r;
}

} // namespace

// --- the curve drawn ---

GraficEficiencia::GraficEficiencia(QWidget* parent) : QWidget(parent) { setAutoFillBackground(false); }

void GraficEficiencia::posaCorba(const std::vector<PuntEficiencia>& punts, const CorbaEficiencia& corba)
{
    m_punts = punts;
    m_corba = corba;
    update();
}

void GraficEficiencia::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(paleta::negre, 1));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QFontMetrics fm(font());
    const int esquerra = fm.horizontalAdvance(QStringLiteral("0.0001")) + 8;
    const int baix = fm.height() + 6;
    const QRect tot = rect().adjusted(esquerra, 6, -8, -baix);
    if (tot.width() < 40 || tot.height() < 40)
        return;
    const int altResidus = std::max(24, tot.height() / 4);
    const QRect area(tot.left(), tot.top(), tot.width(), tot.height() - altResidus - 6);
    const QRect residus(tot.left(), area.bottom() + 6, tot.width(), altResidus);
    p.drawRect(area);
    p.drawRect(residus);
    if (m_punts.empty()) {
        p.drawText(area, Qt::AlignCenter, QStringLiteral("Cap punt d'eficiència"));
        return;
    }
    double e0 = 1e300, e1 = 0, y0 = 1e300, y1 = 0;
    for (const PuntEficiencia& q : m_punts) {
        if (q.energia > 0 && q.eficiencia > 0) {
            e0 = std::min(e0, q.energia);
            e1 = std::max(e1, q.energia);
            y0 = std::min(y0, q.eficiencia - q.sigma > 0 ? q.eficiencia - q.sigma : q.eficiencia / 2);
            y1 = std::max(y1, q.eficiencia + q.sigma);
        }
    }
    if (!(e1 > 0) || !(y1 > 0))
        return;
    const double le0 = std::log10(e0) - 0.08, le1 = std::log10(std::max(e1, e0 * 1.01)) + 0.08;
    const double ly0 = std::log10(y0) - 0.1, ly1 = std::log10(y1) + 0.1;
    const auto X = [&](double e) { return area.left() + (std::log10(e) - le0) / (le1 - le0) * area.width(); };
    const auto Y = [&](double y) { return area.bottom() - (std::log10(y) - ly0) / (ly1 - ly0) * area.height(); };
    // Ticks of energy at 1, 2 and 5 of each decade, of efficiency at each decade and its 2 and 5.
    p.setPen(QPen(paleta::gris, 1));
    for (int dec = -3; dec <= 5; ++dec) {
        for (double m : {1.0, 2.0, 5.0}) {
            const double e = m * std::pow(10.0, dec);
            if (std::log10(e) > le0 && std::log10(e) < le1) {
                const double x = X(e);
                p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
                p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
                p.setPen(QPen(paleta::negre, 1));
                p.drawText(QRectF(x - 30, residus.bottom() + 2, 60, fm.height()), Qt::AlignHCenter, QString::number(e));
            }
            if (std::log10(e) > ly0 && std::log10(e) < ly1) {
                const double y = Y(e);
                p.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 1, Qt::DotLine));
                p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
                p.setPen(QPen(paleta::negre, 1));
                p.drawText(QRectF(0, y - fm.height() / 2.0, esquerra - 4, fm.height()),
                           Qt::AlignRight | Qt::AlignVCenter, QString::number(e));
            }
        }
    }
    p.setClipRect(area);
    if (m_corba.valida()) {
        QPainterPath corba, dalt, sota;
        for (int k = 0; k <= 200; ++k) {
            const double e = std::pow(10.0, le0 + (le1 - le0) * k / 200.0);
            const double f = m_corba.eficiencia(e), s = m_corba.sigma(e);
            const QPointF pc(X(e), Y(f));
            const QPointF pd(X(e), Y(f + s));
            const QPointF ps(X(e), Y(std::max(f - s, f * 1e-3)));
            if (k == 0) {
                corba.moveTo(pc);
                dalt.moveTo(pd);
                sota.moveTo(ps);
            } else {
                corba.lineTo(pc);
                dalt.lineTo(pd);
                sota.lineTo(ps);
            }
        }
        p.setPen(QPen(QColor(0x00, 0x00, 0xC0), 1, Qt::DashLine));
        p.drawPath(dalt);
        p.drawPath(sota);
        p.setPen(QPen(QColor(0x00, 0x00, 0xC0), 2));
        p.drawPath(corba);
    }
    p.setPen(QPen(QColor(0xC0, 0x00, 0x00), 1));
    for (const PuntEficiencia& q : m_punts) {
        if (!(q.energia > 0 && q.eficiencia > 0))
            continue;
        const double x = X(q.energia), y = Y(q.eficiencia);
        p.drawLine(QPointF(x, Y(q.eficiencia + q.sigma)),
                   QPointF(x, Y(std::max(q.eficiencia - q.sigma, q.eficiencia * 1e-3))));
        p.fillRect(QRectF(x - 2.5, y - 2.5, 5, 5), QColor(0xC0, 0x00, 0x00));
    }
    // Residuals in sigmas, -4 to 4.
    p.setClipRect(residus);
    const auto R = [&](double r) {
        return residus.center().y() - std::clamp(r, -4.0, 4.0) / 4.0 * (residus.height() / 2.0 - 2);
    };
    p.setPen(QPen(paleta::gris, 1));
    p.drawLine(QPointF(residus.left(), R(0)), QPointF(residus.right(), R(0)));
    if (m_corba.valida()) {
        p.setPen(QPen(QColor(0xC0, 0x00, 0x00), 1));
        for (const PuntEficiencia& q : m_punts) {
            if (!(q.energia > 0 && q.eficiencia > 0 && q.sigma > 0))
                continue;
            const double r = (q.eficiencia - m_corba.eficiencia(q.energia)) / q.sigma;
            const double x = X(q.energia);
            p.drawLine(QPointF(x, R(0)), QPointF(x, R(r)));
            p.fillRect(QRectF(x - 2, R(r) - 2, 4, 4), QColor(0xC0, 0x00, 0x00));
        }
    }
    p.setClipping(false);
    p.setPen(QPen(paleta::negre, 1));
    p.drawText(QRectF(residus.left() + 3, residus.top() + 1, residus.width(), fm.height()), Qt::AlignLeft,
               QStringLiteral("residus (σ)"));
    p.drawText(QRectF(area.left() + 3, area.top() + 1, area.width() - 6, fm.height()), Qt::AlignRight,
               QStringLiteral("ε  /  E (keV)"));
}

// --- the part ---

PartActivitat::PartActivitat(Form2& visor, Finestres& finestres, QWidget* parent)
    : QWidget(parent), m_visor(visor), m_finestres(finestres)
{
    creaControls();
    connect(m_enganxar, &QAbstractButton::clicked, this, &PartActivitat::Enganxar_Click);
    connect(m_obrir, &QAbstractButton::clicked, this, &PartActivitat::ObrirPunts_Click);
    connect(m_ajustar, &QAbstractButton::clicked, this, &PartActivitat::AjustarCorba_Click);
    connect(m_copiarCorba, &QAbstractButton::clicked, this, &PartActivitat::CopiarCorba_Click);
    connect(m_puntsFont, &QAbstractButton::clicked, this, &PartActivitat::PuntsFont_Click);
    connect(m_calcular, &QAbstractButton::clicked, this, &PartActivitat::CalcularActivitat_Click);
    connect(m_copiar, &QAbstractButton::clicked, this, &PartActivitat::CopiarActivitat_Click);
    connect(m_punts, &QPlainTextEdit::textChanged, this, [this] {
        m_grups.clear();
        m_sigmaGrups.clear();
    });
    connect(m_espectre, &QComboBox::currentIndexChanged, this, [this] { ompleMesura(); });
}

PartActivitat::~PartActivitat() = default;

void PartActivitat::creaControls()
{
    setObjectName(QStringLiteral("PartActivitat"));
    setMinimumSize(EscalaTwips::pantalla().toPixel(RectTwips{0, 0, kAmple, kAlt}).size());
    const auto etiqueta = [this](QWidget* pare, const QString& nom, const RectTwips& r, const QString& t) {
        Etiqueta* e = crea<Etiqueta>(pare, nom, r, t);
        e->posaColors(paleta::negre, paleta::gris);
        return e;
    };
    const auto camp = [&](QWidget* pare, const QString& nom, double y, const QString& t, double xCamp, double ample) {
        Etiqueta* e = etiqueta(pare, QStringLiteral("etiqueta") + nom, {120, y + 30, xCamp - 150, 255}, t);
        QuadreText* q = crea<QuadreText>(pare, nom, {xCamp, y, ample, 300});
        q->setAccessibleName(t.chopped(1));
        e->setBuddy(q);
        return q;
    };

    // The measurement.
    Marc3D* mesura = crea<Marc3D>(this, QStringLiteral("MarcMesura"), {120, 60, 3720, 2700});
    mesura->setTitle(QStringLiteral("Mesura"));
    Etiqueta* e = etiqueta(mesura, QStringLiteral("etiquetaEspectreActivitat"), {120, 330, 1380, 255},
                           QStringLiteral("Espectre:"));
    m_espectre = crea<Combo>(mesura, QStringLiteral("EspectreActivitat"), {1560, 300, 2040, 300});
    m_espectre->setAccessibleName(QStringLiteral("Espectre"));
    e->setBuddy(m_espectre);
    m_tempsViu = camp(mesura, QStringLiteral("TempsViu"), 645, QStringLiteral("Temps viu (s):"), 1560, 2040);
    m_tempsReal = camp(mesura, QStringLiteral("TempsReal"), 990, QStringLiteral("Temps real (s):"), 1560, 2040);
    m_inici = camp(mesura, QStringLiteral("Inici"), 1335, QStringLiteral("Inici:"), 1560, 2040);
    m_referencia = camp(mesura, QStringLiteral("Referencia"), 1680, QStringLiteral("Referència:"), 1560, 2040);
    m_massa = camp(mesura, QStringLiteral("Massa"), 2025, QStringLiteral("Massa (kg):"), 1560, 2040);
    m_volum = camp(mesura, QStringLiteral("Volum"), 2370, QStringLiteral("Volum (L):"), 1560, 2040);
    m_inici->setPlaceholderText(QStringLiteral("aaaa-mm-dd hh:mm:ss"));
    m_referencia->setPlaceholderText(QStringLiteral("la de l'inici"));

    // The calibration source.
    Marc3D* font = crea<Marc3D>(this, QStringLiteral("MarcFont"), {120, 2820, 3720, 1980});
    font->setTitle(QStringLiteral("Font de calibratge"));
    e = etiqueta(font, QStringLiteral("etiquetaNuclidFont"), {120, 330, 1380, 255}, QStringLiteral("Nuclid:"));
    m_nuclidFont = crea<Combo>(font, QStringLiteral("NuclidFont"), {1560, 300, 2040, 300});
    m_nuclidFont->setAccessibleName(QStringLiteral("Nuclid de la font"));
    e->setBuddy(m_nuclidFont);
    for (const std::string& n : nuclidsAmbSemiperiode(FormIdentificar::biblioteca()))
        m_nuclidFont->addItem(textQt(n));
    m_nuclidFont->setCurrentIndex(std::max(0, m_nuclidFont->findText(QStringLiteral("Eu-152"))));
    m_activitatFont = camp(font, QStringLiteral("ActivitatFont"), 645, QStringLiteral("Activitat (Bq):"), 1560, 2040);
    m_sigmaFont = camp(font, QStringLiteral("SigmaFont"), 990, QStringLiteral("σ (Bq):"), 1560, 2040);
    m_dataFont = camp(font, QStringLiteral("DataFont"), 1335, QStringLiteral("Data de ref.:"), 1560, 2040);
    m_dataFont->setPlaceholderText(QStringLiteral("aaaa-mm-dd hh:mm:ss"));
    m_afegir = crea<Casella3D>(font, QStringLiteral("AfegirPunts"), {120, 1650, 1380, 300});
    m_afegir->setText(QStringLiteral("Afegir-los"));
    m_afegir->setToolTip(QStringLiteral("Afegeix els punts als que ja hi ha (una font barrejada o diverses fonts)"));
    m_puntsFont = crea<Boto3D>(font, QStringLiteral("PuntsFont"), {1560, 1650, 2040, 300});
    m_puntsFont->setText(QStringLiteral("Punts de la font"));

    // The efficiency.
    Marc3D* efi = crea<Marc3D>(this, QStringLiteral("MarcEficiencia"), {3960, 60, 7320, 4740});
    efi->setTitle(QStringLiteral("Eficiència"));
    m_punts = crea<QPlainTextEdit>(efi, QStringLiteral("PuntsEficiencia"), {120, 300, 2280, 3120});
    m_punts->setAccessibleName(QStringLiteral("Punts d'eficiència"));
    m_punts->setPlaceholderText(QStringLiteral("E (keV)  ε  σε\nun punt a cada línia"));
    m_punts->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_enganxar = crea<Boto3D>(efi, QStringLiteral("Enganxar"), {120, 3510, 1110, 330});
    m_enganxar->setText(QStringLiteral("Enganxar"));
    m_obrir = crea<Boto3D>(efi, QStringLiteral("ObrirPunts"), {1290, 3510, 1110, 330});
    m_obrir->setText(QStringLiteral("Obrir..."));
    e = etiqueta(efi, QStringLiteral("etiquetaGrau"), {120, 3945, 570, 255}, QStringLiteral("Grau:"));
    m_grau = crea<Combo>(efi, QStringLiteral("Grau"), {690, 3900, 540, 330});
    for (int g = CorbaEficiencia::kGrauMinim; g <= CorbaEficiencia::kGrauMaxim; ++g)
        m_grau->addItem(QString::number(g));
    m_grau->setCurrentIndex(2);
    m_grau->setAccessibleName(QStringLiteral("Grau"));
    e->setBuddy(m_grau);
    m_ajustar = crea<Boto3D>(efi, QStringLiteral("AjustarCorba"), {1290, 3900, 1110, 330});
    m_ajustar->setText(QStringLiteral("Ajustar"));
    m_copiarCorba = crea<Boto3D>(efi, QStringLiteral("CopiarCorba"), {120, 4290, 2280, 330});
    m_copiarCorba->setText(QStringLiteral("Copiar la corba"));
    m_grafic = crea<GraficEficiencia>(efi, QStringLiteral("GraficEficiencia"), {2520, 300, 4680, 4320});
    m_grafic->setAccessibleName(QStringLiteral("Corba d'eficiència"));

    // The table.
    m_taula = crea<QTreeWidget>(this, QStringLiteral("TaulaActivitat"), {120, 4920, 11160, 2460});
    m_taula->setRootIsDecorated(false);
    m_taula->setUniformRowHeights(true);
    m_taula->setAllColumnsShowFocus(true);
    m_taula->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_taula->setAccessibleName(QStringLiteral("Activitats"));
    m_nuclids = camp(this, QStringLiteral("NuclidsDemanats"), 7470, QStringLiteral("Nuclids:"), 960, 5400);
    m_nuclids->setPlaceholderText(QStringLiteral("tots els de la biblioteca"));
    m_calcular = crea<Boto3D>(this, QStringLiteral("CalcularActivitat"), {6480, 7455, 1500, 330});
    m_calcular->setText(QStringLiteral("Calcular"));
    m_copiar = crea<Boto3D>(this, QStringLiteral("CopiarActivitat"), {8100, 7455, 1500, 330});
    m_copiar->setText(QStringLiteral("Copiar"));
    m_estat = crea<Etiqueta>(this, QStringLiteral("EstatActivitat"), {120, 7860, 11160, 255}, QString());
    m_estat->posaColors(paleta::negre, paleta::gris);
    ompleTaula();
}

void PartActivitat::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int extra = std::max(0, height() - minimumHeight());
    colocaTwips(m_taula, {120, 4920, 11160, 2460});
    m_taula->resize(m_taula->width(), m_taula->height() + extra);
    const auto baixa = [&](QWidget* w, const RectTwips& r) {
        colocaTwips(w, r);
        w->move(w->x(), w->y() + extra);
    };
    baixa(m_nuclids, {960, 7470, 5400, 300});
    if (QWidget* e = findChild<QWidget*>(QStringLiteral("etiquetaNuclidsDemanats")))
        baixa(e, {120, 7500, 810, 255});
    baixa(m_calcular, {6480, 7455, 1500, 330});
    baixa(m_copiar, {8100, 7455, 1500, 330});
    baixa(m_estat, {120, 7860, 11160, 255});
}

void PartActivitat::actualitza(int primer)
{
    m_slots = ompleTriaEspectre(*m_espectre, m_finestres.magatzem(), m_visor, primer);
    ompleMesura();
}

void PartActivitat::ompleMesura()
{
    const int s = espectreTriat();
    if (s < 0)
        return;
    const MetadadesEspectre& md = m_finestres.magatzem().metadades[std::size_t(s)];
    // What the file said replaces the fields; what it did not say leaves them as typed.
    if (md.tempsViu)
        m_tempsViu->setText(numero(*md.tempsViu));
    if (md.tempsReal)
        m_tempsReal->setText(numero(*md.tempsReal));
    if (!md.dataInici.empty())
        m_inici->setText(textQt(md.dataInici).replace(QLatin1Char('T'), QLatin1Char(' ')));
}

int PartActivitat::espectreTriat() const
{
    const int i = m_espectre->currentIndex();
    return i >= 0 && i < int(m_slots.size()) ? m_slots[std::size_t(i)] : -1;
}

QWidget* PartActivitat::focus() const { return m_espectre; }

QString PartActivitat::estat() const { return m_estat->text(); }

void PartActivitat::mostraEstat(const QString& t, bool error)
{
    m_estat->posaColors(error ? QColor(0x80, 0x00, 0x00) : paleta::negre, paleta::gris);
    m_estat->setText(t);
}

void PartActivitat::omplePuntsAlText(const std::vector<PuntEficiencia>& punts)
{
    QString t = QStringLiteral("# E (keV)\tε\tσε\n");
    for (const PuntEficiencia& p : punts)
        t += numero(p.energia) + QLatin1Char('\t') + QString::number(p.eficiencia, 'g', 6) + QLatin1Char('\t') +
             QString::number(p.sigma, 'g', 3) + QLatin1Char('\n');
    m_punts->setPlainText(t);
}

void PartActivitat::Enganxar_Click()
{
    const QString t = QApplication::clipboard()->text();
    std::vector<PuntEficiencia> p;
    std::string error;
    if (!CorbaEficiencia::llegeixPunts(t.toStdString(), p, error)) {
        mostraEstat(QStringLiteral("El porta-retalls: ") + textQt(error), true);
        return;
    }
    omplePuntsAlText(p);
    mostraEstat(QStringLiteral("%1 punts enganxats.").arg(p.size()), false);
}

bool PartActivitat::llegeixFitxerPunts(const QString& cami)
{
    QFile f(cami);
    // Read only, and only a plain file of a sensible size.
    if (!f.open(QIODevice::ReadOnly) || f.isSequential() || f.size() > 4 * 1024 * 1024) {
        mostraEstat(QStringLiteral("No es pot llegir el fitxer de punts."), true);
        return false;
    }
    const QByteArray dades = f.read(4 * 1024 * 1024);
    std::vector<PuntEficiencia> p;
    std::string error;
    if (!CorbaEficiencia::llegeixPunts(dades.toStdString(), p, error)) {
        mostraEstat(QStringLiteral("El fitxer de punts: ") + textQt(error), true);
        return false;
    }
    omplePuntsAlText(p);
    mostraEstat(QStringLiteral("%1 punts llegits.").arg(p.size()), false);
    return true;
}

void PartActivitat::ObrirPunts_Click()
{
    const QString cami = QFileDialog::getOpenFileName(this, QStringLiteral("Punts d'eficiència"), QString(),
                                                      QStringLiteral("Text (*.txt *.csv *.dat);;Tots (*)"));
    if (!cami.isEmpty())
        llegeixFitxerPunts(cami);
}

void PartActivitat::AjustarCorba_Click()
{
    std::vector<PuntEficiencia> p;
    std::string error;
    m_corba = CorbaEficiencia();
    const bool ambGrups = !m_grups.empty();
    if (!CorbaEficiencia::llegeixPunts(m_punts->toPlainText().toStdString(), p, error) ||
        !m_corba.ajusta(p, m_grau->currentIndex() + CorbaEficiencia::kGrauMinim, error,
                        ambGrups && m_grups.size() == p.size() ? m_grups : std::vector<int>(),
                        ambGrups && m_grups.size() == p.size() ? m_sigmaGrups : std::vector<double>())) {
        m_grafic->posaCorba(p, m_corba);
        mostraEstat(textQt(error), true);
        return;
    }
    m_grafic->posaCorba(p, m_corba);
    QString t = QStringLiteral("Corba de grau %1: χ²/ndf = %2/%3")
                    .arg(m_corba.grau())
                    .arg(sig(m_corba.chi2()))
                    .arg(m_corba.graus());
    if (m_corba.sigmaRelativaComuna() > 0)
        t += QStringLiteral(", %1 fonts, incertesa comuna fins a %2 %")
                 .arg(m_sigmaGrups.size())
                 .arg(sig(100 * m_corba.sigmaRelativaComuna()));
    mostraEstat(t + QStringLiteral("."), false);
}

void PartActivitat::CopiarCorba_Click()
{
    if (!m_corba.valida()) {
        mostraEstat(QStringLiteral("Primer cal ajustar la corba d'eficiència."), true);
        return;
    }
    serveis::posaTextPortapapers(textQt(m_corba.text()));
}

bool PartActivitat::llegeixMesura(Mesura& m, const QString& referencia)
{
    const auto tv = nombre(m_tempsViu->text());
    const auto tr = nombre(m_tempsReal->text());
    const auto inici = llegeixData(m_inici->text());
    if (!tv || !(*tv > 0)) {
        mostraEstat(QStringLiteral("El temps viu ha de ser un nombre positiu de segons."), true);
        return false;
    }
    m.tempsViu = *tv;
    m.tempsReal = tr ? *tr : *tv;
    if (!inici && !(m_inici->text().trimmed().isEmpty() && referencia.trimmed().isEmpty())) {
        mostraEstat(QStringLiteral("Cal la data de l'inici de la mesura (aaaa-mm-dd hh:mm:ss)."), true);
        return false;
    }
    m.inici = inici ? *inici : 0;
    if (referencia.trimmed().isEmpty()) {
        m.referencia = m.inici;
    } else if (const auto r = llegeixData(referencia)) {
        m.referencia = *r;
    } else {
        mostraEstat(QStringLiteral("La data de referència no és una data (aaaa-mm-dd hh:mm:ss)."), true);
        return false;
    }
    const auto massa = nombre(m_massa->text());
    const auto volum = nombre(m_volum->text());
    if ((!m_massa->text().trimmed().isEmpty() && !massa) || (!m_volum->text().trimmed().isEmpty() && !volum)) {
        mostraEstat(QStringLiteral("La massa i el volum han de ser nombres."), true);
        return false;
    }
    m.massa = massa.value_or(0);
    m.volum = volum.value_or(0);
    std::string error;
    if (!comprovaMesura(m, error)) {
        mostraEstat(textQt(error), true);
        return false;
    }
    return true;
}

bool PartActivitat::calibratDelEspectre(int slot, CalibratCanals& c, QString& error) const
{
    const Magatzem& m = m_finestres.magatzem();
    const MetadadesEspectre& md = m.metadades[std::size_t(slot)];
    // The points a file gave, else the whole table.
    c.canals = kPunts;
    if (md.canalsFitxer > 0 && md.agrupament > 0)
        c.canals = std::clamp(md.canalsFitxer / md.agrupament, 8, kPunts);
    if (m.calibratM != 0) {
        bool desconeguda = false;
        const double f = factorKeV(m.unitatsEnergia, desconeguda);
        const double M = m.calibratM * f, N = m.calibratN * f;
        c.energia = [M, N](double x) { return M * x + N; };
    } else if (!md.calibratEnergia.empty()) {
        const MetadadesEspectre copia = md;
        c.energia = [copia](double x) { return copia.energiaPunt(x).value_or(std::nan("")); };
    } else {
        error = QStringLiteral("L'espectre no està calibrat en energia.");
        return false;
    }
    if (!c.valid()) {
        error = QStringLiteral("La calibració en energia de l'espectre no creix amb el canal.");
        return false;
    }
    return true;
}

std::vector<double> PartActivitat::comptesDe(int slot) const
{
    const Magatzem& m = m_finestres.magatzem();
    std::vector<double> c(static_cast<std::size_t>(kPunts), 0.0);
    for (int i = 0; i < kPunts; ++i)
        c[std::size_t(i)] = m.comptes(i, slot);
    return c;
}

void PartActivitat::PuntsFont_Click()
{
    const int s = espectreTriat();
    if (s < 0) {
        mostraEstat(QStringLiteral("No hi ha cap espectre carregat."), true);
        return;
    }
    CalibratCanals cal;
    QString errorCal;
    if (!calibratDelEspectre(s, cal, errorCal)) {
        mostraEstat(errorCal, true);
        return;
    }
    const auto a = nombre(m_activitatFont->text());
    const auto sa = nombre(m_sigmaFont->text());
    if (!a || !(*a > 0) || (!m_sigmaFont->text().trimmed().isEmpty() && (!sa || *sa < 0))) {
        mostraEstat(QStringLiteral("Cal l'activitat certificada de la font (Bq) i la seva σ."), true);
        return;
    }
    Mesura m;
    if (!llegeixMesura(m, m_dataFont->text()))
        return;
    const std::string nuclid = m_nuclidFont->currentText().toStdString();
    const std::vector<LiniaGamma> linies =
        liniesUtils(FormIdentificar::biblioteca(), nuclid, cal.energia(0), cal.energia(cal.canals - 1));
    const std::vector<double> c = comptesDe(s);
    const std::vector<PicDeLinia> pics = ajustaLinies(c, cal, linies, picsDeLaCerca(c, cal.canals));
    PuntsDeFont punts;
    std::string error;
    if (!puntsDeFontEspectre(linies, pics, *a, sa.value_or(0), m, punts, error)) {
        mostraEstat(textQt(error), true);
        return;
    }
    // Added to the points already there when asked (and when they read), each source a group of its own.
    std::vector<PuntEficiencia> tots;
    std::vector<int> grups;
    std::vector<double> sigmes;
    if (m_afegir->isChecked()) {
        std::string e;
        if (CorbaEficiencia::llegeixPunts(m_punts->toPlainText().toStdString(), tots, e)) {
            grups = m_grups.size() == tots.size() ? m_grups : std::vector<int>(tots.size(), -1);
            sigmes = m_grups.size() == tots.size() ? m_sigmaGrups : std::vector<double>();
        } else {
            tots.clear();
        }
    }
    const int grup = static_cast<int>(sigmes.size());
    sigmes.push_back(punts.sigmaRelativaComuna);
    for (const PuntEficiencia& q : punts.punts) {
        tots.push_back(q);
        grups.push_back(grup);
    }
    omplePuntsAlText(tots);
    m_grups = grups;
    m_sigmaGrups = sigmes;
    mostraEstat(QStringLiteral("%1 punts de %2 de %3 línies; incertesa comuna %4 %; %5 punts en total.")
                    .arg(punts.punts.size())
                    .arg(textQt(nuclid))
                    .arg(linies.size())
                    .arg(sig(100 * punts.sigmaRelativaComuna))
                    .arg(tots.size()),
                false);
}

void PartActivitat::CalcularActivitat_Click()
{
    m_files.clear();
    ompleTaula();
    const int s = espectreTriat();
    if (s < 0) {
        mostraEstat(QStringLiteral("No hi ha cap espectre carregat."), true);
        return;
    }
    if (!m_corba.valida()) {
        mostraEstat(QStringLiteral("Primer cal ajustar la corba d'eficiència."), true);
        return;
    }
    CalibratCanals cal;
    QString errorCal;
    if (!calibratDelEspectre(s, cal, errorCal)) {
        mostraEstat(errorCal, true);
        return;
    }
    Mesura m;
    if (!llegeixMesura(m, m_referencia->text()))
        return;
    m_unitatEspecifica = m.massa > 0 ? QStringLiteral("kg") : m.volum > 0 ? QStringLiteral("L") : QString();
    m_quantitat = m.massa > 0 ? m.massa : m.volum;
    const BibliotecaGamma& bib = FormIdentificar::biblioteca();
    const double e0 = std::max(cal.energia(0), m_corba.energiaMinima());
    const double e1 = std::min(cal.energia(cal.canals - 1), m_corba.energiaMaxima());
    std::vector<std::string> nuclids;
    std::vector<std::string> desconeguts;
    const QStringList demanats =
        m_nuclids->text().split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    const std::vector<std::string> tots = nuclidsAmbSemiperiode(bib);
    if (demanats.isEmpty()) {
        for (const std::string& n : tots)
            if (!liniesUtils(bib, n, e0, e1).empty())
                nuclids.push_back(n);
    } else {
        for (const QString& d : demanats) {
            const std::string n = d.toStdString();
            if (std::find(tots.begin(), tots.end(), n) != tots.end())
                nuclids.push_back(n);
            else
                desconeguts.push_back(n);
        }
    }
    std::vector<LiniaGamma> buscades;
    for (const std::string& n : nuclids) {
        const std::vector<LiniaGamma> l = liniesUtils(bib, n, e0, e1);
        buscades.insert(buscades.end(), l.begin(), l.end());
    }
    const std::vector<double> c = comptesDe(s);
    const std::vector<PicDeLinia> pics = ajustaLinies(c, cal, buscades, picsDeLaCerca(c, cal.canals));
    const ModelFwhm fwhm = ModelFwhm::dePics(pics, cal);
    for (const std::string& n : nuclids) {
        std::vector<PicDeLinia> propis;
        for (const PicDeLinia& p : pics)
            if (p.linia.nuclid == n)
                propis.push_back(p);
        m_files.push_back(analitzaNuclid(n, liniesUtils(bib, n, e0, e1), propis, c, cal, fwhm, m_corba, m));
    }
    for (const std::string& n : desconeguts) {
        FilaActivitat f;
        f.nuclid = n;
        f.missatge = "El nuclid no és a la biblioteca.";
        m_files.push_back(f);
    }
    ompleTaula();
    int detectats = 0;
    for (const FilaActivitat& f : m_files)
        detectats += f.detectat;
    mostraEstat(QStringLiteral("%1 nuclids, %2 detectats, de %3 a %4 keV.")
                    .arg(m_files.size())
                    .arg(detectats)
                    .arg(QString::number(e0, 'f', 0))
                    .arg(QString::number(e1, 'f', 0)),
                false);
}

void PartActivitat::ompleTaula()
{
    const QString u = m_unitatEspecifica.isEmpty() ? QStringLiteral("kg") : m_unitatEspecifica;
    QStringList cap = {
        QStringLiteral("Nuclid"),           QStringLiteral("A (Bq)"),           QStringLiteral("σ (Bq)"),
        QStringLiteral("A (Bq/%1)").arg(u), QStringLiteral("σ (Bq/%1)").arg(u), QStringLiteral("MDA (Bq)"),
        QStringLiteral("a* (Bq)"),          QStringLiteral("a# (Bq)"),          QStringLiteral("Estat"),
        QStringLiteral("χ²/ndf"),           QStringLiteral("Línies (keV)"),     QStringLiteral("Nota")};
    m_taula->clear();
    m_taula->setColumnCount(int(cap.size()));
    m_taula->setHeaderLabels(cap);
    for (const FilaActivitat& f : m_files) {
        QStringList c;
        c << textQt(f.nuclid);
        QStringList linies;
        if (f.teActivitat)
            for (const ActivitatLinia& l : f.activitat.linies)
                linies << QString::number(l.energia, 'g', 7);
        QString sa, se;
        const QString a = f.teActivitat ? ambIncertesa(f.activitat.activitat, f.activitat.sigma, &sa) : QString();
        c << a << sa;
        if (f.teActivitat && m_quantitat > 0) {
            const QString ae = ambIncertesa(f.activitat.activitat / m_quantitat, f.activitat.sigma / m_quantitat, &se);
            c << ae << se;
        } else {
            c << QString() << QString();
        }
        c << (f.teLimit ? sig(f.limit.mdaCurrie) : QString()) << (f.teLimit ? sig(f.limit.llindarIsoBq) : QString())
          << (f.teLimit && f.limit.teLimitIso ? sig(f.limit.limitIsoBq) : QString());
        // A nuclide with no line inside the spectrum and the curve (or not in the library) was not
        // looked for at all: neither detected nor not; its note says why.
        c << (f.detectat       ? QStringLiteral("detectat")
              : f.pics.empty() ? QStringLiteral("-")
                               : QStringLiteral("no detectat"));
        c << (f.teActivitat && f.activitat.graus > 0 ? sig(f.activitat.chi2 / f.activitat.graus) : QString());
        c << linies.join(QLatin1Char(' '));
        c << textQt(f.missatge);
        auto* item = new QTreeWidgetItem(m_taula, c);
        for (int k = 1; k <= 9; ++k)
            item->setTextAlignment(k, Qt::AlignRight | Qt::AlignVCenter);
        item->setToolTip(10, c[10]);
        item->setToolTip(11, c[11]);
    }
    for (int k = 0; k < m_taula->columnCount(); ++k)
        m_taula->resizeColumnToContents(k);
}

QString PartActivitat::textTaula() const
{
    QString t;
    const int n = m_taula->columnCount();
    for (int k = 0; k < n; ++k)
        t += (k ? QStringLiteral("\t") : QString()) + m_taula->headerItem()->text(k);
    t += QLatin1Char('\n');
    for (int r = 0; r < m_taula->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* it = m_taula->topLevelItem(r);
        for (int k = 0; k < n; ++k)
            t += (k ? QStringLiteral("\t") : QString()) + it->text(k);
        t += QLatin1Char('\n');
    }
    return t;
}

void PartActivitat::CopiarActivitat_Click() { serveis::posaTextPortapapers(textTaula()); }
