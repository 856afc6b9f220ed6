#include "AreaDibuix.h"

#include "Accessibilitat.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

AreaDibuix::AreaDibuix(QWidget* parent) : QWidget(parent), LlencImatge(this)
{
    accessibilitat::registra();
    setFont(fontText());
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_StaticContents);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::CrossCursor);
    ajustaImatges();
}

void AreaDibuix::primerCanvi()
{
    // One update per turn of the event loop, however many calls drew meanwhile.
    QMetaObject::invokeMethod(this, &AreaDibuix::aplicaBrut, Qt::QueuedConnection);
}

void AreaDibuix::aplicaBrut()
{
    const QRect r = prenCanvis().toAlignedRect() & rect();
    if (!r.isEmpty())
        update(r);
}

// ---------------------------------------------------------------------------------------------------
// Pointer and painting

void AreaDibuix::posaPunter(Punter punter)
{
    m_punter = punter;
    setCursor(punter == Punter::FletxaAmunt ? Qt::UpArrowCursor : Qt::CrossCursor);
}

void AreaDibuix::paintEvent(QPaintEvent* event)
{
    acabaText();
    // Moved to a screen of another pixel ratio: this paint shows the images as they are, and they are
    // made anew at the new ratio right after it, outside painting.
    if (raoImatges() != raoPixels() && !m_reajustPendent) {
        m_reajustPendent = true;
        QMetaObject::invokeMethod(this, &AreaDibuix::reajustaARao, Qt::QueuedConnection);
    }
    QPainter p(this);
    const qreal rao = raoImatges();
    const bool ambCapa = capaTeDibuix();
    for (const QRect& r : event->region()) {
        const QRectF font(r.x() * rao, r.y() * rao, r.width() * rao, r.height() * rao);
        p.drawImage(QRectF(r), retinguda(), font);
        if (ambCapa)
            p.drawImage(QRectF(r), capaActual(), font);
    }
}

void AreaDibuix::reajustaARao()
{
    m_reajustPendent = false;
    if (raoImatges() == raoPixels())
        return;
    ajustaImatges();
    update();
}

void AreaDibuix::resizeEvent(QResizeEvent* event)
{
    ajustaImatges();
    QWidget::resizeEvent(event);
}

// ---------------------------------------------------------------------------------------------------
// Mouse and keys, in twips

void AreaDibuix::mousePressEvent(QMouseEvent* event)
{
    const QPointF t = aTwips(event->position());
    m_premudaPendent = true;
    m_segonaPremuda = false;
    emit botoPremut(event->button(), t.x(), t.y());
}

void AreaDibuix::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Depending on the platform the second press arrives as a press followed by the double click, or
    // as the double click alone; either way it is one press, and its release is no click.
    if (!m_premudaPendent) {
        const QPointF t = aTwips(event->position());
        m_premudaPendent = true;
        emit botoPremut(event->button(), t.x(), t.y());
    }
    m_segonaPremuda = true;
    if (event->button() == Qt::LeftButton)
        emit dobleClic();
}

void AreaDibuix::mouseReleaseEvent(QMouseEvent* event)
{
    const bool eraPremuda = m_premudaPendent;
    const bool segona = m_segonaPremuda;
    m_premudaPendent = false;
    m_segonaPremuda = false;
    if (eraPremuda && !segona && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clic();
}

void AreaDibuix::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF t = aTwips(event->position());
    emit moviment(event->buttons(), t.x(), t.y());
}

void AreaDibuix::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (!text.isEmpty())
        emit tecla(text.at(0).unicode());
    // The key goes on as it came; nothing is consumed.
    QWidget::keyPressEvent(event);
}
