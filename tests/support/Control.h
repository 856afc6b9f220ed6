#pragma once

// The windows keep their controls to themselves; a test finds one by the name the layout gave it.

#include <QObject>
#include <QString>
#include <QtGlobal>

// The control named nom inside finestra; a name that is not there stops the test program, since
// every test that asks for a control goes on to use it.
template <class T> T* control(const QObject& finestra, const QString& nom)
{
    T* c = finestra.findChild<T*>(nom);
    if (!c)
        qFatal("%s has no %s named %s", qPrintable(finestra.objectName()), T::staticMetaObject.className(),
               qPrintable(nom));
    return c;
}

// Element index of the control array nom, named "nom(index)".
template <class T> T* elementDe(const QObject& finestra, const QString& nom, int index)
{
    return control<T>(finestra, nom + QLatin1Char('(') + QString::number(index) + QLatin1Char(')'));
}
