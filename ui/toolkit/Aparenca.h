#pragma once

// The shared look of the toolkit's controls: the grey 3-D palette and the bevels every panel, frame
// and button is drawn with.

#include <QColor>
#include <QPalette>
#include <QRect>

class QPainter;
class QStyle;
class QWidget;

namespace aspecte {

// Grey face, white light edge, dark grey shadow: the palette the bevels are drawn from.
QPalette paletaGris();
// The classic 3-D style (sunken text boxes, square check boxes); nullptr when Qt has none.
QStyle* estilClassic();
// Gives a control the default font, the grey palette and, when there is one, the classic style.
void preparaControl(QWidget* w, bool estilClassicAmbit = false);

// A bevel `gruix` pixels wide inside r: raised draws light top-left and dark bottom-right, sunken the
// other way round.
void dibuixaBisell(QPainter& p, const QRect& r, const QPalette& pal, bool enfonsat, int gruix = 2);
// A one-pixel etched line around r (dark, then light one pixel further in), the group-box edge.
void dibuixaGravat(QPainter& p, const QRect& r, const QPalette& pal);
// Text drawn grey and embossed, the way disabled captions look on a grey face.
void dibuixaTextInhabilitat(QPainter& p, const QRect& r, int flags, const QString& text, const QPalette& pal);

} // namespace aspecte
