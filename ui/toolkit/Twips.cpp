#include "Twips.h"

#include <algorithm>

void colocaTwips(QWidget* w, const RectTwips& r)
{
    if (w)
        w->setGeometry(EscalaTwips::pantalla().toPixel(r));
}

void mouTwips(QWidget* w, double l, double t)
{
    if (!w)
        return;
    const EscalaTwips e = EscalaTwips::pantalla();
    w->move(e.toPixel(l), e.toPixel(t));
}

void ampleTwips(QWidget* w, double amplada)
{
    if (!w)
        return;
    w->resize(std::max(0, EscalaTwips::pantalla().toPixel(amplada)), w->height());
}
