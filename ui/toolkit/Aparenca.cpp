#include "Aparenca.h"

#include "Fonts.h"
#include "Paleta.h"

#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace aspecte {

QPalette paletaGris()
{
    // Made once and shared by every control: each its own would hold 45 brushes of its own.
    static const QPalette compartida = [] {
        QPalette pal;
        using paleta::blanc, paleta::gris, paleta::grisFosc, paleta::negre;
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(g, QPalette::Window, gris);
            pal.setColor(g, QPalette::Button, gris);
            pal.setColor(g, QPalette::Light, blanc);
            pal.setColor(g, QPalette::Midlight, QColor(223, 223, 223));
            pal.setColor(g, QPalette::Mid, QColor(160, 160, 160));
            pal.setColor(g, QPalette::Dark, grisFosc);
            pal.setColor(g, QPalette::Shadow, negre);
            pal.setColor(g, QPalette::Base, blanc);
            pal.setColor(g, QPalette::AlternateBase, QColor(240, 240, 240));
            pal.setColor(g, QPalette::Highlight, QColor(0, 0, 128));
            pal.setColor(g, QPalette::HighlightedText, blanc);
            const QColor text = g == QPalette::Disabled ? grisFosc : negre;
            pal.setColor(g, QPalette::WindowText, text);
            pal.setColor(g, QPalette::ButtonText, text);
            pal.setColor(g, QPalette::Text, text);
        }
        return pal;
    }();
    return compartida;
}

QStyle* estilClassic()
{
    // One style object for every control, kept for the whole run: widgets do not own their style.
    static QStyle* estil = QStyleFactory::create(QStringLiteral("Windows"));
    return estil;
}

void preparaControl(QWidget* w, bool estilClassicAmbit)
{
    w->setFont(fonts::controls());
    w->setPalette(paletaGris());
    if (estilClassicAmbit) {
        if (QStyle* s = estilClassic())
            w->setStyle(s);
    }
}

namespace {
void anell(QPainter& p, const QRect& r, const QColor& dalt, const QColor& baix)
{
    if (r.width() <= 0 || r.height() <= 0)
        return;
    p.fillRect(QRect(r.left(), r.top(), r.width() - 1, 1), dalt);
    p.fillRect(QRect(r.left(), r.top(), 1, r.height() - 1), dalt);
    p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), baix);
    p.fillRect(QRect(r.right(), r.top(), 1, r.height()), baix);
}
} // namespace

void dibuixaBisell(QPainter& p, const QRect& r, const QPalette& pal, bool enfonsat, int gruix)
{
    for (int i = 0; i < gruix; ++i) {
        const QRect ri = r.adjusted(i, i, -i, -i);
        if (i == 0)
            anell(p, ri, pal.color(enfonsat ? QPalette::Dark : QPalette::Light),
                  pal.color(enfonsat ? QPalette::Light : QPalette::Dark));
        else
            anell(p, ri, pal.color(enfonsat ? QPalette::Mid : QPalette::Midlight),
                  pal.color(enfonsat ? QPalette::Midlight : QPalette::Mid));
    }
}

void dibuixaGravat(QPainter& p, const QRect& r, const QPalette& pal)
{
    if (r.width() < 2 || r.height() < 2)
        return;
    const QRect clar = r.adjusted(1, 1, 0, 0);
    const QRect fosc = r.adjusted(0, 0, -1, -1);
    const QColor cl = pal.color(QPalette::Light);
    const QColor fo = pal.color(QPalette::Dark);
    for (const auto& [rr, c] : {std::pair{clar, cl}, std::pair{fosc, fo}}) {
        p.fillRect(QRect(rr.left(), rr.top(), rr.width(), 1), c);
        p.fillRect(QRect(rr.left(), rr.bottom(), rr.width(), 1), c);
        p.fillRect(QRect(rr.left(), rr.top(), 1, rr.height()), c);
        p.fillRect(QRect(rr.right(), rr.top(), 1, rr.height()), c);
    }
}

void dibuixaTextInhabilitat(QPainter& p, const QRect& r, int flags, const QString& text, const QPalette& pal)
{
    p.setPen(pal.color(QPalette::Light));
    p.drawText(r.translated(1, 1), flags, text);
    p.setPen(pal.color(QPalette::Dark));
    p.drawText(r, flags, text);
}

} // namespace aspecte
