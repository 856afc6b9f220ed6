#pragma once

#include "EscalaTwips.h"

#include <QRectF>
#include <QString>
#include <QWidget>

#include <utility>

// Places a widget by its twip rectangle relative to its parent.
void colocaTwips(QWidget* w, const RectTwips& r);
// Moves a widget's top-left corner / sets its width, in twips.
void mouTwips(QWidget* w, double l, double t);
void ampleTwips(QWidget* w, double amplada);

// Name of an element of a control array: "nom(index)".
inline QString nomElement(const QString& nom, int index)
{
    return nom + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

// Creates a control with its name and twip rectangle; extra arguments go before the parent.
template <class T, class... Args> T* crea(QWidget* pare, const QString& nom, const RectTwips& r, Args&&... args)
{
    auto* w = new T(std::forward<Args>(args)..., pare);
    w->setObjectName(nom);
    colocaTwips(w, r);
    return w;
}
