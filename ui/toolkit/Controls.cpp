#include "Controls.h"

#include "Accessibilitat.h"
#include "Aparenca.h"
#include "DinsPantalla.h"
#include "Fonts.h"
#include "Paleta.h"
#include "Sessio.h"
#include "Twips.h"

#include <QApplication>
#include <QMenuBar>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// ---------------------------------------------------------------------------------------------------
// Buttons: a black outline without its corner pixels, a raised bevel (or a flat shadow when pressed),
// the picture centred and the caption centred under it.

void dibuixaContorn(QPainter& p, const QRect& r, const QColor& c)
{
    p.fillRect(QRect(r.left() + 1, r.top(), r.width() - 2, 1), c);
    p.fillRect(QRect(r.left() + 1, r.bottom(), r.width() - 2, 1), c);
    p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), c);
    p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), c);
}

QPixmap imatgeSegonsEstat(const QPixmap& imatge, const QWidget* w)
{
    if (w->isEnabled() || imatge.isNull())
        return imatge;
    QStyleOption opt;
    opt.initFrom(w);
    return w->style()->generatedIconPixmap(QIcon::Disabled, imatge, &opt);
}

void dibuixaBoto(QPainter& p, const QAbstractButton* b, const QPixmap& imatge, const QColor& colorText)
{
    const QPalette& pal = b->palette();
    const QRect r = b->rect();
    if (r.width() < 4 || r.height() < 4)
        return;
    const bool premut = b->isDown() || b->isChecked();

    p.fillRect(r, pal.color(QPalette::Button));
    dibuixaContorn(p, r, pal.color(QPalette::Shadow));
    const QRect dins = r.adjusted(1, 1, -1, -1);
    if (premut) {
        p.fillRect(QRect(dins.left(), dins.top(), dins.width(), 1), pal.color(QPalette::Dark));
        p.fillRect(QRect(dins.left(), dins.top(), 1, dins.height()), pal.color(QPalette::Dark));
    } else {
        aspecte::dibuixaBisell(p, dins, pal, false, 2);
    }
    const QPoint desplacament = premut ? QPoint(1, 1) : QPoint(0, 0);

    const QString text = b->text();
    const bool teText = !text.trimmed().isEmpty();
    const QFontMetrics fm(b->font());
    QRect rectText = dins.adjusted(2, 2, -2, -2);

    if (!imatge.isNull()) {
        const QSize mida = imatge.deviceIndependentSize().toSize();
        const int alt = mida.height() + (teText ? fm.height() + 1 : 0);
        const int x = dins.left() + (dins.width() - mida.width()) / 2;
        const int y = dins.top() + (dins.height() - alt) / 2;
        p.save();
        p.setClipRect(dins);
        p.drawPixmap(QPoint(x, y) + desplacament, imatgeSegonsEstat(imatge, b));
        p.restore();
        if (teText)
            rectText = QRect(dins.left(), y + mida.height() + 1, dins.width(), fm.height());
    }
    rectText.translate(desplacament);

    const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
    if (teText || imatge.isNull()) {
        p.setFont(b->font());
        if (b->isEnabled()) {
            p.setPen(colorText.isValid() ? colorText : pal.color(QPalette::ButtonText));
            p.drawText(rectText, flags, text);
        } else {
            aspecte::dibuixaTextInhabilitat(p, rectText, flags, text, pal);
        }
    }

    if (b->hasFocus()) {
        const QRect focus =
            teText ? fm.boundingRect(rectText, flags, text).adjusted(-2, -1, 2, 1) & dins.adjusted(2, 2, -2, -2)
                   : dins.adjusted(3, 3, -3, -3);
        p.setPen(QPen(pal.color(QPalette::ButtonText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(focus.adjusted(0, 0, -1, -1));
    }
}

QSize midaBoto(const QAbstractButton* b, const QPixmap& imatge)
{
    const QFontMetrics fm(b->font());
    const QSize text = fm.size(Qt::TextShowMnemonic, b->text());
    QSize mida(text.width() + 16, text.height() + 10);
    if (!imatge.isNull()) {
        const QSize pm = imatge.deviceIndependentSize().toSize();
        mida = QSize(std::max(mida.width(), pm.width() + 10),
                     pm.height() + 10 + (b->text().trimmed().isEmpty() ? 0 : text.height()));
    }
    return mida;
}

} // namespace

Panell3D::Panell3D(QWidget* parent) : QFrame(parent)
{
    aspecte::preparaControl(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Panell3D::posaCaption(const QString& caption)
{
    m_caption = caption;
    setAccessibleName(caption);
    update();
}

void Panell3D::posaColorCaption(const QColor& color)
{
    m_captionColor = color;
    update();
}

QSize Panell3D::sizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(std::max(40, fm.horizontalAdvance(m_caption) + 12), std::max(24, fm.height() + 10));
}

void Panell3D::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Window));
    aspecte::dibuixaBisell(p, rect(), pal, false, 2);
    if (m_caption.isEmpty())
        return;
    p.setFont(font());
    const QRect r = rect().adjusted(3, 3, -3, -3);
    const int flags = Qt::AlignCenter | Qt::TextSingleLine;
    if (isEnabled()) {
        p.setPen(m_captionColor.isValid() ? m_captionColor : pal.color(QPalette::WindowText));
        p.drawText(r, flags, m_caption);
    } else {
        aspecte::dibuixaTextInhabilitat(p, r, flags, m_caption, pal);
    }
}

Marc3D::Marc3D(QWidget* parent) : QGroupBox(parent)
{
    aspecte::preparaControl(this);
    setAutoFillBackground(true);
}

Marc3D::Marc3D(const QString& caption, QWidget* parent) : Marc3D(parent) { setTitle(caption); }

void Marc3D::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QFontMetrics fm(font());
    const QString titol = title();
    const int dalt = titol.isEmpty() ? 0 : fm.height() / 2;
    aspecte::dibuixaGravat(p, rect().adjusted(0, dalt, 0, 0), pal);
    if (titol.isEmpty())
        return;
    // The caption sits on the top edge and hides the line behind it.
    const int ample = fm.horizontalAdvance(titol);
    const QRect rectTitol(6, 0, std::min(ample + 4, std::max(0, width() - 8)), fm.height());
    p.fillRect(rectTitol, pal.color(QPalette::Window));
    p.setFont(font());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    const QRect rectText = rectTitol.adjusted(2, 0, 0, 0);
    if (isEnabled()) {
        p.setPen(pal.color(QPalette::WindowText));
        p.drawText(rectText, flags, titol);
    } else {
        aspecte::dibuixaTextInhabilitat(p, rectText, flags, titol, pal);
    }
}

Boto3D::Boto3D(QWidget* parent) : QPushButton(parent)
{
    aspecte::preparaControl(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Enter presses the focused button, as on the classic desktop, not only inside dialogs.
    setAutoDefault(true);
}

Boto3D::Boto3D(const QString& caption, QWidget* parent) : Boto3D(parent) { setText(caption); }

void Boto3D::posaPicture(const QPixmap& picture)
{
    m_picture = picture;
    update();
}

void Boto3D::posaColorCaption(const QColor& color)
{
    m_captionColor = color;
    update();
}

QSize Boto3D::sizeHint() const { return midaBoto(this, m_picture); }

void Boto3D::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    dibuixaBoto(p, this, m_picture, m_captionColor);
}

BotoPush::BotoPush(QWidget* parent) : QPushButton(parent)
{
    aspecte::preparaControl(this);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Enter presses the focused button, as on the classic desktop, not only inside dialogs.
    setAutoDefault(true);
}

BotoPush::BotoPush(const QString& caption, QWidget* parent) : BotoPush(parent) { setText(caption); }

QSize BotoPush::sizeHint() const { return midaBoto(this, QPixmap()); }

void BotoPush::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    dibuixaBoto(p, this, QPixmap(), QColor());
}

Etiqueta::Etiqueta(QWidget* parent) : QLabel(parent)
{
    aspecte::preparaControl(this);
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setAutoFillBackground(true);
}

Etiqueta::Etiqueta(const QString& caption, QWidget* parent) : Etiqueta(parent) { setText(caption); }

void Etiqueta::posaColors(const QColor& text, const QColor& fons)
{
    QPalette pal = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(g, QPalette::WindowText, text);
        pal.setColor(g, QPalette::Window, fons);
    }
    pal.setColor(QPalette::Disabled, QPalette::Window, fons);
    setPalette(pal);
    setAutoFillBackground(true);
}

void Etiqueta::posaVora(bool border)
{
    setFrameStyle(border ? (QFrame::Box | QFrame::Plain) : QFrame::NoFrame);
    setLineWidth(1);
}

void Etiqueta::paintEvent(QPaintEvent*)
{
    // QLabel would take "&" for an access key; a caption is shown exactly as it stands.
    QPainter p(this);
    drawFrame(&p);
    const int m = margin();
    const QRect r = contentsRect().adjusted(m, m, -m, -m);
    const int flags = int(alignment()) | (wordWrap() ? Qt::TextWordWrap : 0);
    style()->drawItemText(&p, r, flags, palette(), isEnabled(), text(), foregroundRole());
    // A label that takes the keyboard (a line of a list) shows it with the classic dotted rectangle.
    if (hasFocus()) {
        p.setPen(QPen(palette().color(foregroundRole()), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

void Etiqueta::mousePressEvent(QMouseEvent* event)
{
    // A label owns its clicks, so the picture area under a note does not see them.
    event->accept();
}

void Etiqueta::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicada();
}

QuadreText::QuadreText(QWidget* parent) : QLineEdit(parent) { aspecte::preparaControl(this, true); }

Casella3D::Casella3D(QWidget* parent) : QCheckBox(parent) { aspecte::preparaControl(this, true); }

Casella3D::Casella3D(const QString& caption, QWidget* parent) : Casella3D(parent) { setText(caption); }

Opcio3D::Opcio3D(QWidget* parent) : QRadioButton(parent) { aspecte::preparaControl(this, true); }

Opcio3D::Opcio3D(const QString& caption, QWidget* parent) : Opcio3D(parent) { setText(caption); }

BotoDosEstats::BotoDosEstats(QWidget* parent) : QToolButton(parent)
{
    aspecte::preparaControl(this);
    setCheckable(true);
    setAutoExclusive(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize BotoDosEstats::sizeHint() const { return QSize(25, 25); }

void BotoDosEstats::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QRect r = rect();
    const bool avall = isDown() || isChecked();
    p.fillRect(r, pal.color(QPalette::Button));
    // A down button shows a lighter, sunken face, as the latched buttons of the period did.
    if (avall && isChecked())
        p.fillRect(r.adjusted(2, 2, -2, -2), QBrush(pal.color(QPalette::Light), Qt::Dense4Pattern));
    aspecte::dibuixaBisell(p, r, pal, avall, 2);
    const QPoint desplacament = avall ? QPoint(1, 1) : QPoint(0, 0);
    const QRect dins = r.adjusted(2, 2, -2, -2).translated(desplacament);
    if (!icon().isNull()) {
        const QPixmap pm =
            icon().pixmap(iconSize(), devicePixelRatioF(), isEnabled() ? QIcon::Normal : QIcon::Disabled);
        const QSize mida = pm.deviceIndependentSize().toSize();
        p.save();
        p.setClipRect(dins);
        p.drawPixmap(dins.left() + (dins.width() - mida.width()) / 2, dins.top() + (dins.height() - mida.height()) / 2,
                     pm);
        p.restore();
    }
    if (!text().isEmpty()) {
        p.setFont(font());
        const int flags = Qt::AlignCenter | Qt::TextShowMnemonic;
        if (isEnabled()) {
            p.setPen(pal.color(QPalette::ButtonText));
            p.drawText(dins, flags, text());
        } else {
            aspecte::dibuixaTextInhabilitat(p, dins, flags, text(), pal);
        }
    }
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::ButtonText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(dins.adjusted(1, 1, -2, -2));
    }
}

Galga::Galga(QWidget* parent) : QProgressBar(parent)
{
    aspecte::preparaControl(this);
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Galga::posaEstil(Estil estil)
{
    m_estil = estil;
    update();
}

void Galga::posaFons(const QPixmap& fons)
{
    m_fons = fons;
    update();
}

void Galga::posaMarges(int esquerra, int dalt, int dreta, int baix)
{
    m_marges = QMargins(esquerra, dalt, dreta, baix);
    update();
}

void Galga::posaColorBarra(const QColor& barra, const QColor& fons)
{
    m_barra = barra;
    m_fonsBarra = fons;
    update();
}

void Galga::posaValor(int valor)
{
    valor = std::clamp(valor, minimum(), maximum());
    if (valor == value())
        return;
    // QProgressBar would repaint at once, window and all, for every step; the value is set with
    // updates held back, and turning them on again only asks for a repaint. A load that lets the
    // event loop run once a frame so shows the gauges moving without paying a paint per percent.
    setUpdatesEnabled(false);
    setValue(valor);
    setUpdatesEnabled(true);
}

bool Galga::event(QEvent* event)
{
    const bool r = QProgressBar::event(event);
    // The styles make a progress bar see-through when they polish it (for their animations), and then
    // every repaint of the gauge paints the panel and the window under it first; it paints every
    // pixel itself.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_OpaquePaintEvent);
    return r;
}

QRectF Galga::areaInterior() const
{
    if (m_fons.isNull())
        return QRectF(rect()).marginsRemoved(m_marges.toMarginsF());
    // The margins are pixels of the picture, and the picture is stretched over the whole gauge.
    const QSizeF imatge = m_fons.deviceIndependentSize();
    if (imatge.width() <= 0 || imatge.height() <= 0)
        return QRectF(rect());
    const double sx = width() / imatge.width();
    const double sy = height() / imatge.height();
    const double ample = std::max(0.0, imatge.width() - m_marges.left() - m_marges.right());
    const double alt = std::max(0.0, imatge.height() - m_marges.top() - m_marges.bottom());
    return QRectF(m_marges.left() * sx, m_marges.top() * sy, ample * sx, alt * sy);
}

void Galga::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_fonsBarra);
    if (!m_fons.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawPixmap(rect(), m_fons);
    }
    const QRectF dins = areaInterior();
    const int span = std::max(1, maximum() - minimum());
    const double fraccio = std::clamp(double(value() - minimum()) / span, 0.0, 1.0);
    if (m_estil == Estil::Barra) {
        if (fraccio > 0 && dins.width() > 0) {
            QRectF barra(dins.left(), dins.top(), dins.width() * fraccio, std::max(1.0, dins.height()));
            p.fillRect(barra, m_barra);
        }
        return;
    }
    // Needle: pivot at the bottom centre of the inner area, 0 pointing left, full scale pointing right.
    const QPointF eix(dins.center().x(), dins.bottom());
    const double radi = std::max(1.0, std::min(dins.width() / 2, dins.height()));
    const double angle = std::numbers::pi * (1.0 - fraccio);
    const QPointF punta(eix.x() + radi * std::cos(angle), eix.y() - radi * std::sin(angle));
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(m_barra, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(eix, punta);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0));
    p.drawRect(QRectF(eix.x() - 1.5, eix.y() - 1.5, 3, 3));
}

BotoGir::BotoGir(QWidget* parent) : QWidget(parent)
{
    accessibilitat::registra();
    aspecte::preparaControl(this);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize BotoGir::sizeHint() const { return QSize(17, 33); }

void BotoGir::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const int meitat = height() / 2;
    const QRect dalt(0, 0, width(), meitat);
    const QRect baix(0, meitat, width(), height() - meitat);
    p.fillRect(rect(), pal.color(QPalette::Button));
    for (int i = 0; i < 2; ++i) {
        const QRect r = i == 0 ? dalt : baix;
        const bool premuda = (i == 0 && m_premut == 1) || (i == 1 && m_premut == -1);
        dibuixaContorn(p, r, pal.color(QPalette::Shadow));
        aspecte::dibuixaBisell(p, r.adjusted(1, 1, -1, -1), pal, premuda, premuda ? 1 : 2);
        // The arrow: a filled triangle in the middle of its half, nudged when the half is held down.
        const QPointF c = QRectF(r).center() + (premuda ? QPointF(1, 1) : QPointF(0, 0));
        const double mig = std::max(2.0, std::min(r.width() / 4.0, r.height() / 3.0));
        const double sentit = i == 0 ? -1.0 : 1.0;
        QPolygonF fletxa;
        fletxa << QPointF(c.x() - mig, c.y() - sentit * mig / 2) << QPointF(c.x() + mig, c.y() - sentit * mig / 2)
               << QPointF(c.x(), c.y() + sentit * mig / 2);
        const QColor color = isEnabled() ? pal.color(QPalette::ButtonText) : pal.color(QPalette::Dark);
        if (!isEnabled()) {
            p.setPen(Qt::NoPen);
            p.setBrush(pal.color(QPalette::Light));
            p.drawPolygon(fletxa.translated(1, 1));
        }
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawPolygon(fletxa);
    }
    if (hasFocus()) {
        p.setPen(QPen(pal.color(QPalette::ButtonText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(3, 3, -4, -4));
    }
}

void BotoGir::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    m_premut = event->position().y() < height() / 2 ? 1 : -1;
    repaint();
    if (m_premut == 1)
        emit amunt();
    else
        emit avall();
}

void BotoGir::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && m_premut != 0) {
        m_premut = 0;
        update();
    }
}

void BotoGir::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Up && !event->isAutoRepeat()) {
        emit amunt();
    } else if (event->key() == Qt::Key_Down && !event->isAutoRepeat()) {
        emit avall();
    } else {
        QWidget::keyPressEvent(event);
    }
}

Combo::Combo(QWidget* parent) : QComboBox(parent) { aspecte::preparaControl(this, true); }

Imatge::Imatge(QWidget* parent) : QLabel(parent)
{
    aspecte::preparaControl(this);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Imatge::posaPicture(const QPixmap& picture) { setPixmap(picture); }

void Imatge::posaColorFons(const QColor& color)
{
    QPalette pal = palette();
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        pal.setColor(g, QPalette::Window, color);
    setPalette(pal);
    setAutoFillBackground(true);
}

void Imatge::mousePressEvent(QMouseEvent* event) { event->accept(); }

void Imatge::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicada();
}

LiniaControl::LiniaControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    cobreixPare();
    if (parent)
        parent->installEventFilter(this);
}

void LiniaControl::posaPunts(double x1, double y1, double x2, double y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    update();
}

void LiniaControl::posaX1(double v)
{
    m_x1 = v;
    update();
}

void LiniaControl::posaY1(double v)
{
    m_y1 = v;
    update();
}

void LiniaControl::posaX2(double v)
{
    m_x2 = v;
    update();
}

void LiniaControl::posaY2(double v)
{
    m_y2 = v;
    update();
}

void LiniaControl::cobreixPare()
{
    if (QWidget* pare = parentWidget())
        setGeometry(pare->rect());
}

bool LiniaControl::event(QEvent* event)
{
    if (event->type() == QEvent::ParentAboutToChange && parentWidget()) {
        parentWidget()->removeEventFilter(this);
    } else if (event->type() == QEvent::ParentChange) {
        if (parentWidget())
            parentWidget()->installEventFilter(this);
        cobreixPare();
    }
    return QWidget::event(event);
}

bool LiniaControl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        cobreixPare();
    return QWidget::eventFilter(watched, event);
}

void LiniaControl::paintEvent(QPaintEvent*)
{
    const EscalaTwips escala = EscalaTwips::pantalla();
    const double coords[] = {escala.toPixelF(m_x1), escala.toPixelF(m_y1), escala.toPixelF(m_x2),
                             escala.toPixelF(m_y2)};
    for (double c : coords) {
        // Far outside the parent nothing would show; such values must not reach the rasterizer.
        if (!std::isfinite(c) || std::abs(c) > 1e6)
            return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(m_color, 1));
    p.drawLine(QPointF(coords[0], coords[1]), QPointF(coords[2], coords[3]));
}

namespace {
// The client area: the background colour with the window's picture drawn unscaled from the top left.
class ClientFinestra : public QWidget {
public:
    explicit ClientFinestra(QWidget* parent) : QWidget(parent)
    {
        setPalette(aspecte::paletaGris());
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    void posaFons(const QImage& fons)
    {
        m_fons = fons;
        m_perFer.reset();
        update();
    }
    // A picture not made yet is made when first painted: a window being shown in place of another
    // makes it once the other has given back its own screen image.
    void posaFons(Dibuix fons)
    {
        const QImage feta = imatgeFonsFeta(fons);
        if (feta.isNull()) {
            m_fons = QImage();
            m_perFer = fons;
            update();
        } else {
            posaFons(feta);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_perFer) {
            m_fons = imatgeFons(*m_perFer);
            m_perFer.reset();
        }
        QPainter p(this);
        p.fillRect(rect(), paleta::gris);
        if (!m_fons.isNull())
            p.drawImage(0, 0, m_fons);
    }

private:
    QImage m_fons;
    std::optional<Dibuix> m_perFer;
};
} // namespace

Finestra::Finestra(QWidget* parent) : QMainWindow(parent), m_client(new ClientFinestra(this))
{
    setPalette(aspecte::paletaGris());
    setCentralWidget(m_client);
    // Drop-down menus are windows of their own and do not inherit the bar's font.
    menuBar()->setFont(fonts::controls());
    // Once for the program: setting it again would tell every widget the fonts changed.
    if (QApplication::font("QMenu") != fonts::controls())
        QApplication::setFont(fonts::controls(), "QMenu");
}

void Finestra::posaImatgeFons(const QPixmap& fons) { static_cast<ClientFinestra*>(m_client)->posaFons(fons.toImage()); }

void Finestra::posaImatgeFons(Dibuix fons)
{
    m_fons = fons;
    if (isVisible())
        static_cast<ClientFinestra*>(m_client)->posaFons(fons);
    else
        m_fonsPendent = fons;
}

void Finestra::posaRestaurada(const QRect& client)
{
    m_restaurada = client;
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        setGeometry(geometriaRestaurada());
}

QRect Finestra::geometriaRestaurada() const
{
    // The window's own rectangle holds the menu bar above the client area.
    const int barra = menuWidget() ? menuWidget()->sizeHint().height() : 0;
    return QRect(m_restaurada.left(), m_restaurada.top() - barra, m_restaurada.width(), m_restaurada.height() + barra);
}

void Finestra::setVisible(bool visible)
{
    if (visible && m_fonsPendent) {
        static_cast<ClientFinestra*>(m_client)->posaFons(*m_fonsPendent);
        m_fonsPendent.reset();
    }
    // Each picture control shows again what it showed, unless it was given another meanwhile.
    if (visible) {
        for (const auto& [control, dibuix] : m_imatgesDeixades)
            if (control && control->pixmap().isNull())
                control->posaPicture(imatge(dibuix));
        m_imatgesDeixades.clear();
    }
    // Without a window manager that maximizes (a bare X server, VNC) the window is mapped already at
    // the size of the screen; one that does maximizes it as it maps it, and restores it to its place.
    // Setting the size drops the maximized state, so the state comes after it.
    if (visible && !isVisible()) {
        const sessio::GestorFinestres gestor = sessio::gestorFinestres();
        if (gestor == sessio::GestorFinestres::Cap || gestor == sessio::GestorFinestres::NoMaximitza) {
            // Not availableGeometry() itself: rounded to device pixels it can reach past the screen.
            if (QScreen* s = screen())
                setGeometry(dinsPantalla::zona(s));
        }
    }
    if (visible && !(windowState() & Qt::WindowMaximized))
        setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    QMainWindow::setVisible(visible);
    // The window shown becomes the active one, as on the classic desktop; without a window manager
    // nobody else would give it the keyboard.
    if (visible) {
        raise();
        activateWindow();
    }
    // Hidden, it needs no picture: the picture is given back (unless another shown window draws it)
    // and taken again when the window is next shown.
    if (!visible && m_fons && !m_fonsPendent) {
        static_cast<ClientFinestra*>(m_client)->posaFons(QImage());
        m_fonsPendent = m_fons;
    }
    // So are the program's pictures on its picture controls (the planet of the main window).
    if (!visible) {
        for (Imatge* control : findChildren<Imatge*>())
            if (const std::optional<Dibuix> d = dibuixDe(control->pixmap())) {
                m_imatgesDeixades.emplace_back(control, *d);
                control->posaPicture(QPixmap());
            }
        alliberaImatgesSenseUs();
    }
}

void Finestra::amagaIAllibera()
{
    hide();
    destroy();
}

void Finestra::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !m_restaurada.isValid())
        return;
    const Qt::WindowStates abans = static_cast<QWindowStateChangeEvent*>(event)->oldState();
    const Qt::WindowStates fora = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
    if (!(abans & Qt::WindowMaximized) || (windowState() & fora))
        return;
    // On a bare X server only the program restores a window, and nobody else gives it back its place.
    // A window manager that does not maximize says "not maximized" as it maps it: no restore meant.
    if (sessio::gestorFinestres() == sessio::GestorFinestres::Cap)
        setGeometry(geometriaRestaurada());
}
