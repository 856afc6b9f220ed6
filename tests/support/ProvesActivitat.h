#pragma once
// What the activity tests share: the efficiency curve of their synthetic detector and the program's
// own gamma-line library (its path given by the build as ZENTAVO_LINIES_GAMMA).

#include "LiniesGamma.h"

#include <QFile>

#include <cmath>
#include <string_view>

// The true curve of the synthetic detector: ln eps = -1.2 - 0.9 (ln E - 5.5) - 0.25 (ln E - 5.5)^2
// + 0.05 (ln E - 5.5)^3, a plain HPGe-like shape with a maximum near 130 keV.
inline double eficienciaVertadera(double e)
{
    const double x = std::log(e) - 5.5;
    return std::exp(-1.2 - 0.9 * x - 0.25 * x * x + 0.05 * x * x * x) * 0.1;
}

inline BibliotecaGamma bibliotecaDelFitxer()
{
    QFile f(QStringLiteral(ZENTAVO_LINIES_GAMMA));
    if (!f.open(QIODevice::ReadOnly))
        return BibliotecaGamma();
    const QByteArray t = f.readAll();
    return BibliotecaGamma::llegeix(std::string_view(t.constData(), std::size_t(t.size())));
}
