#pragma once

// Probes on the pixels of a picture: colours found, counted and boxed, at positions given in twips.

#include "Twips.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>

#include <cstdint>

inline QColor colorDe(int32_t c) { return QColor(c & 255, (c >> 8) & 255, (c >> 16) & 255); }

// Twips of the plot to pixels of its images.
inline double aPixel(const QImage& img, double twips)
{
    return EscalaTwips::pantalla().toPixelF(twips) * img.devicePixelRatio();
}

inline int comptaColor(const QImage& img, const QColor& color, QRect zona = QRect())
{
    if (zona.isNull())
        zona = img.rect();
    zona = zona.intersected(img.rect());
    const QRgb buscat = color.rgb();
    int n = 0;
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x <= zona.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (buscat & 0xFFFFFF))
                ++n;
    return n;
}

// Whether the colour is within tol pixels of a point given in plot units.
inline bool colorPropDe(const QImage& img, const QColor& color, double xTwips, double yTwips, int tol = 1)
{
    const int px = int(aPixel(img, xTwips));
    const int py = int(aPixel(img, yTwips));
    return comptaColor(img, color, QRect(px - tol, py - tol, 2 * tol + 1, 2 * tol + 1)) > 0;
}

// Rows of the image holding the colour.
inline QList<int> filesAmbColor(const QImage& img, const QColor& color)
{
    QList<int> files;
    for (int y = 0; y < img.height(); ++y)
        if (comptaColor(img, color, QRect(0, y, img.width(), 1)) > 0)
            files.append(y);
    return files;
}

// Whether the pixel at x, y is of the colour and fully opaque.
inline bool esOpac(const QImage& img, int x, int y, const QColor& color)
{
    const QRgb p = img.pixel(x, y);
    return qAlpha(p) == 255 && (p & 0xFFFFFF) == (color.rgb() & 0xFFFFFF);
}

// Opaque pixels of a colour within zona (the whole image when it is null): unlike comptaColor, a
// half-transparent pixel of the screen-only layer does not count.
inline int comptaOpacs(const QImage& img, const QColor& color, QRect zona = QRect())
{
    zona = zona.isNull() ? img.rect() : zona.intersected(img.rect());
    int n = 0;
    for (int y = zona.top(); y <= zona.bottom(); ++y)
        for (int x = zona.left(); x <= zona.right(); ++x)
            if (esOpac(img, x, y, color))
                ++n;
    return n;
}

// Bounding box of the opaque pixels of a colour.
inline QRect caixaColor(const QImage& img, const QColor& color)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (esOpac(img, x, y, color))
                r |= QRect(x, y, 1, 1);
    return r;
}
