#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QAbstractButton;
class QLabel;
class QScreen;
class QWidget;

// What a screen reader and a keyboard user meet in the toolkit's controls beyond what Qt gives by
// itself: the role of the spin button and the picture area, the purpose of a picture-only button, the
// name of a control whose label stands in another container, the 3-D frame's own caption (Qt would
// hand a frame nested in another the outer frame's caption), and the Tab stop of a group of options.
namespace accessibilitat {

// Installs the toolkit's one factory of accessible interfaces (3-D frame, 3-D panel, spin button,
// picture area). Idempotent; a window calls it before it creates its controls, so no interface is made
// (and kept) before the factory is in place, and the spin button and the picture area call it when
// made, so they are read right outside a window too.
void registra();
// Takes them away again, so a test can show that a window installs them itself.
void retira();

// A rectangle in device-independent pixels, as Qt keeps a control's, in the pixels of the screen it
// shows on: what the accessibility tree reports, so it lies where the control is drawn.
QRect enPixelsPantalla(const QRect& r, const QScreen* pantalla);

// A caption as it is read aloud: mnemonic ampersands gone ("&&" stays one), runs of blanks made one,
// no blanks at either end.
QString textLlegible(const QString& caption);

// The control is read by the caption the label shows now; the label becomes its buddy.
void llegeixPer(QWidget* control, QLabel* etiqueta);

// A control that says what it does only by its picture: its name for screen readers and its tooltip.
void descriu(QWidget* control, const QString& text);

// Mutually exclusive options form one Tab stop, and Tab enters them at the chosen one (Qt would enter
// at whichever the focus chain meets first, or the one that last had focus).
void tabuladorALaTriada(const QList<QAbstractButton*>& opcions);

} // namespace accessibilitat
