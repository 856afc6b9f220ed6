/*
 * Checks a set of Qt widgets, a window class, a shared palette and a few system services, by
 * drawing widgets off screen and by sending them simulated input. Pixel helpers turn a widget into
 * an image and reduce it to a colour, a bounding box or a count, which the tests compare with
 * palette colours and hand-computed positions. Qt Test runs the private slots of the test class; a
 * slot with a partner ending in _data runs once per row of that table. Signal spies and an event
 * filter count what the widgets report and paint. Tests that depend on exposure or event delivery
 * show their window and wait for it first, while drawing tests mostly leave it hidden.
 */
#include "Aparenca.h"
#include "AreaDibuix.h"
#include "Controls.h"
#include "Paleta.h"
#include "Serveis.h"
#include "Twips.h"

#include <QAccessible>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <fstream>
#include <limits>
#include <string>

namespace {

// Forces the alpha byte to 255, so that images with and without an alpha channel compare equal
// when their red, green and blue agree.
QRgb pixel(const QImage& im, int x, int y) { return im.pixel(x, y) | 0xFF000000u; }

// Bounding box of the pixels that are exactly colour c, alpha ignored. With no match the box stays
// null, so isEmpty() on the result means the colour was not found.
QRect caixaColor(const QImage& im, QRgb c)
{
    // A default QRect is null, and uniting a null rectangle with another gives the other one, so
    // the first match starts the box without a special case.
    QRect caixa;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            if (pixel(im, x, y) == (c | 0xFF000000u))
                caixa |= QRect(x, y, 1, 1);
    return caixa;
}

// Text is smoothed: its pixels are judged by how they lean, not by an exact colour.
bool fosc(QRgb c) { return qGray(c) < 100; }
// Accepts pure red and the darker or greyer shades that smoothing leaves at glyph edges: (200, 90,
// 90) passes, while pure blue fails on its red part and light grey (192, 192, 192) on its green.
bool vermellos(QRgb c) { return qRed(c) > 150 && qGreen(c) < 110 && qBlue(c) < 110; }

// Same scan as caixaColor, but a pixel belongs when prova accepts it, which is what smoothed text
// needs. The box is again null when nothing passes.
template <class Prova> QRect caixaOn(const QImage& im, Prova prova)
{
    QRect caixa;
    for (int y = 0; y < im.height(); ++y)
        for (int x = 0; x < im.width(); ++x)
            if (prova(im.pixel(x, y)))
                caixa |= QRect(x, y, 1, 1);
    return caixa;
}

// Number of pixels of r that prova accepts. QRect's right() and bottom() are the last column and
// row inside it, hence the <= in the loops. The rectangle must lie within the image, as no
// clipping is done here.
template <class Prova> int comptaOn(const QImage& im, const QRect& r, Prova prova)
{
    // The predicates return bool, which adds as 0 or 1.
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += prova(im.pixel(x, y));
    return n;
}

// The widget as drawn at one image pixel per widget pixel, whatever the screen's pixel ratio.
QImage captura(QWidget& w)
{
    // A new QImage has undefined contents, so it is filled before drawing. Its pixel ratio is 1,
    // which makes widget coordinates usable directly as image coordinates.
    QImage im(w.size(), QImage::Format_RGB32);
    im.fill(Qt::magenta);
    // render() works on a hidden widget and draws its children too; liniaControl depends on that
    // to see the line over its parent.
    w.render(&im);
    return im;
}

// A pixmap of one flat colour, so that caixaColor can find it again in a capture and tell its
// place and size.
QPixmap ple(QSize mida, QColor c)
{
    QPixmap pm(mida);
    pm.fill(c);
    return pm;
}

} // namespace

// The slots share no state: each builds its own widgets, so they can run singly or in any order. A
// new test needs its slot declared here, and a table must be named after its test plus _data to be
// found.
class TstControls : public QObject {
    Q_OBJECT
private slots:
    void fontPerDefecte_data();
    void fontPerDefecte();
    void rols_data();
    void rols();
    void panellBisellICaptio();
    void marcInhabilitaContingut();
    void botoImatgeCentradaIColorCaptio();
    void etiquetaTextExacte_data();
    void etiquetaTextExacte();
    void etiquetaClicNoArribaAlPare();
    void etiquetaColorsIVora();
    void imatgeClic();
    void enterPremElBotoAmbFocus_data();
    void enterPremElBotoAmbFocus();
    void galgaValor_data();
    void galgaValor();
    void galgaPintaUnCopPerPassada_data();
    void galgaPintaUnCopPerPassada();
    void galgaBarra_data();
    void galgaBarra();
    void galgaAgulla_data();
    void galgaAgulla();
    void dosEstatsExclusius();
    void botoGir_data();
    void botoGir();
    void botoGirAccessible();
    void liniaControl();
    void finestra();
    void finestraFonsEnMostrar();
    void paletaGrisCompartida_data();
    void paletaGrisCompartida();
    void serveis();
    void memoriaDisponible_data();
    void memoriaDisponible();
    void memoriaLliureEsMemAvailable();
};

// One row per control type, with the type string doubling as the row name. A string added here
// must also be known to creaControl, or the test stops at its null check.
void TstControls::fontPerDefecte_data()
{
    QTest::addColumn<QString>("tipus");
    for (const char* t : {"Panell3D", "Marc3D", "Boto3D", "BotoPush", "Etiqueta", "QuadreText", "Casella3D", "Opcio3D",
                          "BotoDosEstats", "Galga", "Combo"})
        QTest::newRow(t) << QString::fromLatin1(t);
}

// Builds a control from its type string, so that tables can hold plain text. The new widget
// belongs to pare, which deletes it; the callers keep pare on the stack. An unknown string gives
// nullptr.
static QWidget* creaControl(const QString& tipus, QWidget* pare)
{
    if (tipus == "Panell3D")
        return new Panell3D(pare);
    if (tipus == "Marc3D")
        return new Marc3D(QStringLiteral("Cursor"), pare);
    if (tipus == "Boto3D")
        return new Boto3D(QStringLiteral("ROI"), pare);
    if (tipus == "BotoPush")
        return new BotoPush(QStringLiteral("Obrir"), pare);
    if (tipus == "Etiqueta")
        return new Etiqueta(QStringLiteral("Canals"), pare);
    if (tipus == "QuadreText")
        return new QuadreText(pare);
    if (tipus == "Casella3D")
        return new Casella3D(QStringLiteral("a.cal"), pare);
    if (tipus == "Opcio3D")
        return new Opcio3D(QStringLiteral(".bin"), pare);
    if (tipus == "BotoDosEstats")
        return new BotoDosEstats(pare);
    if (tipus == "Galga")
        return new Galga(pare);
    if (tipus == "Combo")
        return new Combo(pare);
    if (tipus == "BotoGir")
        return new BotoGir(pare);
    return nullptr;
}

void TstControls::fontPerDefecte()
{
    QFETCH(QString, tipus);
    QWidget pare;
    pare.setFont(QFont(QStringLiteral("DejaVu Serif"), 20)); // a window font must not reach the controls
    // Created after the parent got its font, so the control would take over DejaVu Serif 20 by
    // normal inheritance if it did not set its own font.
    QWidget* w = creaControl(tipus, &pare);
    QVERIFY(w);
    QCOMPARE(w->font().pointSizeF(), 8.25);
    QVERIFY(w->font().bold());
    QVERIFY(!w->font().italic());
    // QFontInfo tells the family really matched on this machine, not the one asked for. Which font
    // that is depends on what is installed, so three sans-serif families are accepted and the one
    // found is printed on failure.
    const QString familia = QFontInfo(w->font()).family();
    QVERIFY2(familia.contains(QLatin1String("Liberation Sans")) || familia.contains(QLatin1String("DejaVu Sans")) ||
                 familia.contains(QLatin1String("Arial")),
             qPrintable(familia));
}

// Pairs each control with the role a screen reader should be told. Roles travel as int, so a
// mismatch is reported as two numbers.
void TstControls::rols_data()
{
    QTest::addColumn<QString>("tipus");
    QTest::addColumn<int>("rol");
    QTest::newRow("3-D button") << "Boto3D" << int(QAccessible::Button);
    QTest::newRow("push button") << "BotoPush" << int(QAccessible::Button);
    QTest::newRow("check box") << "Casella3D" << int(QAccessible::CheckBox);
    QTest::newRow("option button") << "Opcio3D" << int(QAccessible::RadioButton);
    QTest::newRow("gauge") << "Galga" << int(QAccessible::ProgressBar);
    QTest::newRow("label") << "Etiqueta" << int(QAccessible::StaticText);
    QTest::newRow("text box") << "QuadreText" << int(QAccessible::EditableText);
    QTest::newRow("combo box") << "Combo" << int(QAccessible::ComboBox);
    QTest::newRow("spin button") << "BotoGir" << int(QAccessible::SpinBox);
    QTest::newRow("frame") << "Marc3D" << int(QAccessible::Grouping);
}

void TstControls::rols()
{
    QFETCH(QString, tipus);
    QFETCH(int, rol);
    QWidget pare;
    QWidget* w = creaControl(tipus, &pare);
    // The interface belongs to Qt's accessibility cache and must not be deleted here.
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(w);
    QVERIFY(i);
    QCOMPARE(int(i->role()), rol);
}

// Draws the panel first without and then with a caption, to separate the bevel from the text. The
// panel is 120 x 40, so its last column is 119 and its last row 39.
void TstControls::panellBisellICaptio()
{
    Panell3D p;
    p.resize(120, 40);
    const QImage buit = captura(p);
    const QPalette& pal = p.palette();
    // Raised: light along the top and left, dark along the bottom and right; grey face.
    QCOMPARE(pixel(buit, 50, 0), pal.color(QPalette::Light).rgb());
    QCOMPARE(pixel(buit, 0, 20), pal.color(QPalette::Light).rgb());
    QCOMPARE(pixel(buit, 50, 39), pal.color(QPalette::Dark).rgb());
    QCOMPARE(pixel(buit, 119, 20), pal.color(QPalette::Dark).rgb());
    QCOMPARE(pixel(buit, 60, 20), qRgb(192, 192, 192));
    // The rectangle starts 4 pixels in from each edge, covering columns 4 to 115 and rows 4 to 35,
    // which leaves out the bevel. No dark pixel there means that a new panel shows no text.
    QCOMPARE(comptaOn(buit, QRect(4, 4, 112, 32), fosc), 0);

    QVERIFY(p.accessibleName().isEmpty());
    p.posaCaption(QStringLiteral(" 1024 KB de Memória Lliure."));
    QCOMPARE(p.caption(), QStringLiteral(" 1024 KB de Memória Lliure."));
    // The accessible name has to follow the caption, leading blank included; before a caption was
    // given it was empty.
    QCOMPARE(QAccessible::queryAccessibleInterface(&p)->text(QAccessible::Name), p.caption());
    p.posaCaption(QStringLiteral("XX"));
    // Grey 64 is not the default black, yet still under the limit of 100 in fosc, so the text can
    // be found by its darkness.
    p.posaColorCaption(QColor(64, 64, 64));
    const QImage amb = captura(p);
    const QRect text = caixaOn(amb, fosc);
    QVERIFY(!text.isEmpty());
    // Centred both ways, within a pixel or two of rounding.
    QVERIFY(std::abs((text.left() + text.right()) / 2.0 - 59.5) <= 2);
    QVERIFY(std::abs((text.top() + text.bottom()) / 2.0 - 19.5) <= 3);
}

// Disabling the outer frame must reach a control two levels down (gir inside interior) as well as
// a direct child, and enabling it must bring them back. Qt restores children this way only if they
// were not disabled on their own.
void TstControls::marcInhabilitaContingut()
{
    Marc3D marc(QStringLiteral("Cursor"));
    QCOMPARE(marc.title(), QStringLiteral("Cursor"));
    auto* interior = new Marc3D(QStringLiteral("Mov."), &marc);
    auto* gir = new BotoGir(interior);
    auto* etiqueta = new Etiqueta(QStringLiteral(" 0"), &marc);
    marc.setEnabled(false);
    QVERIFY(!interior->isEnabled());
    QVERIFY(!gir->isEnabled());
    QVERIFY(!etiqueta->isEnabled());
    marc.setEnabled(true);
    QVERIFY(gir->isEnabled());
    QVERIFY(etiqueta->isEnabled());

    // A bevelled (etched) edge: dark and light lines side by side on the left.
    marc.resize(100, 60);
    const QImage im = captura(marc);
    const QPalette& pal = marc.palette();
    // Row 40 is well below the title, so the left edge is sampled where no text can interrupt the
    // line.
    QCOMPARE(pixel(im, 0, 40), pal.color(QPalette::Dark).rgb());
    QCOMPARE(pixel(im, 1, 40), pal.color(QPalette::Light).rgb());
    QCOMPARE(pixel(im, 50, 59), pal.color(QPalette::Light).rgb());
    // The title is looked for in a band one text line high, starting at column 6 to stay clear of
    // the left edge. More than 10 dark pixels shows that something was written, without tying the
    // test to a font's exact shapes.
    QVERIFY(comptaOn(im, QRect(6, 0, 60, QFontMetrics(marc.font()).height()), fosc) > 10);
}

// Uses pure blue for the picture and red for the caption, so that each can be located separately
// in one capture of the same 60 x 50 button.
void TstControls::botoImatgeCentradaIColorCaptio()
{
    Boto3D b;
    b.resize(60, 50);
    b.posaPicture(ple(QSize(10, 8), QColor(0, 0, 255)));
    QImage im = captura(b);
    QRect blau = caixaColor(im, qRgb(0, 0, 255));
    QCOMPARE(blau.size(), QSize(10, 8));
    // QRect::center() rounds down for even sizes, and the 0.5 makes up for it. A picture 10 wide
    // in columns 25 to 34 has center 29, so 29.5 is compared with 30 and passes; 8 rows at 21 to
    // 28 give 24.5 against 25.
    QVERIFY(std::abs(blau.center().x() + 0.5 - 30) <= 1);
    QVERIFY(std::abs(blau.center().y() + 0.5 - 25) <= 1);
    // Black outline, raised bevel.
    QCOMPARE(pixel(im, 30, 0), qRgb(0, 0, 0));
    QCOMPARE(pixel(im, 30, 1), b.palette().color(QPalette::Light).rgb());

    // With a caption the picture moves up and the caption, in its own colour, goes under it.
    b.setText(QStringLiteral("Visor"));
    b.posaColorCaption(QColor(255, 0, 0));
    QCOMPARE(b.captionColor(), QColor(255, 0, 0));
    im = captura(b);
    blau = caixaColor(im, qRgb(0, 0, 255));
    const QRect vermell = caixaOn(im, vermellos);
    QVERIFY(!vermell.isEmpty());
    // The whole picture must end above the first row of the caption, so the two may not overlap.
    QVERIFY(blau.bottom() < vermell.top());
    QVERIFY(std::abs(blau.center().x() + 0.5 - 30) <= 1);
    // 29.5 is the middle of columns 0 to 59. The columns found are printed on failure, since
    // smoothing and the font decide where the red starts and ends.
    QVERIFY2(std::abs((vermell.left() + vermell.right()) / 2.0 - 29.5) <= 2,
             qPrintable(QStringLiteral("%1..%2").arg(vermell.left()).arg(vermell.right())));

    // A pressed button shows its contents one pixel down and right.
    b.setText(QString());
    // setDown changes how the button is drawn without a click. The caption was cleared first, so
    // both captures show the picture alone and their corners differ by the shift only.
    b.setDown(true);
    const QRect premut = caixaColor(captura(b), qRgb(0, 0, 255));
    b.setDown(false);
    const QRect solt = caixaColor(captura(b), qRgb(0, 0, 255));
    QCOMPARE(premut.topLeft(), solt.topLeft() + QPoint(1, 1));

    QSignalSpy clic(&b, &QPushButton::clicked);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(clic.count(), 1);
    // The second click goes to a disabled button, and the count must stay at the 1 left by the
    // first.
    b.setEnabled(false);
    QTest::mouseClick(&b, Qt::LeftButton);
    QCOMPARE(clic.count(), 1);
}

// Texts that a label could easily alter: blanks that might be trimmed or merged, an ampersand that
// might become an access key, and tags that might be read as rich text.
void TstControls::etiquetaTextExacte_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("leading blank") << " Y:";
    QTest::newRow("single blank") << " ";
    QTest::newRow("inner blanks") << "Unitats de     l´Energia";
    QTest::newRow("ampersand") << "R&D";
    QTest::newRow("markup stays text") << "<b>x</b>";
}

void TstControls::etiquetaTextExacte()
{
    QFETCH(QString, text);
    Etiqueta e(text);
    QCOMPARE(e.caption(), text);
    // With Qt's default of guessing the format, "<b>x</b>" would be shown as a bold x; plain text
    // keeps the tags as characters.
    QCOMPARE(e.textFormat(), Qt::PlainText);
    // A trailing blank must survive as well, and the text set through posaCaption must be what
    // text() returns.
    e.posaCaption(text + QLatin1Char(' '));
    QCOMPARE(e.text(), text + QLatin1Char(' '));
}

// Qt hands a mouse event that a child ignores on to its parent. The label therefore has to accept
// the press, or the drawing area beneath would report a press of its own.
void TstControls::etiquetaClicNoArribaAlPare()
{
    AreaDibuix area;
    area.resize(200, 100);
    // Added before the area is shown, because a child made after its parent is visible stays
    // hidden until it is shown itself.
    auto* nota = new Etiqueta(QStringLiteral("nota"), &area);
    nota->setGeometry(10, 10, 80, 17);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QSignalSpy clicada(nota, &Etiqueta::clicada);
    QSignalSpy premut(&area, &AreaDibuix::botoPremut);
    QSignalSpy clic(&area, &AreaDibuix::clic);
    QTest::mouseClick(nota, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicada.count(), 1);
    QCOMPARE(premut.count(), 0);
    QCOMPARE(clic.count(), 0);
    // Only the left button counts as a click, so the total stays at 1.
    QTest::mouseClick(nota, Qt::RightButton, {}, QPoint(5, 5));
    QCOMPARE(clicada.count(), 1);
    // A press inside released at x = 300, far beyond the label's 80 pixels, is a cancelled click
    // and must not be reported.
    QTest::mousePress(nota, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(nota, Qt::LeftButton, {}, QPoint(300, 5));
    QCOMPARE(clicada.count(), 1);
}

void TstControls::etiquetaColorsIVora()
{
    // The caption is a single blank, so the pixel in the middle is background and not part of a
    // letter.
    Etiqueta e(QStringLiteral(" "));
    e.resize(20, 13);
    QCOMPARE(pixel(captura(e), 10, 6), qRgb(192, 192, 192)); // grey, as on the panels
    e.posaColors(QColor(255, 255, 255), QColor(0, 0, 255));
    QImage im = captura(e);
    QCOMPARE(pixel(im, 10, 6), qRgb(0, 0, 255));
    QCOMPARE(pixel(im, 0, 0), qRgb(0, 0, 255));
    e.posaColors(QColor(0, 0, 0), QColor(192, 192, 192));
    e.posaVora(true);
    im = captura(e);
    // The label is 20 x 13, so (0, 6) lies on its left edge and (10, 12) on its bottom row. The
    // middle must stay grey: the border is a line, not a fill.
    QVERIFY(fosc(pixel(im, 0, 6)));
    QVERIFY(fosc(pixel(im, 10, 12)));
    QCOMPARE(pixel(im, 10, 6), qRgb(192, 192, 192));
    e.posaVora(false);
    QCOMPARE(pixel(captura(e), 0, 6), qRgb(192, 192, 192));

    // The ampersand is drawn, not taken as an access key.
    Etiqueta amp(QStringLiteral("&"));
    amp.resize(20, 17);
    QVERIFY(comptaOn(captura(amp), QRect(0, 0, 20, 17), fosc) > 3);
}

void TstControls::enterPremElBotoAmbFocus_data()
{
    QTest::addColumn<bool>("boto3D");
    QTest::addColumn<int>("tecla");
    QTest::newRow("3-D, Return") << true << int(Qt::Key_Return);
    QTest::newRow("3-D, Enter") << true << int(Qt::Key_Enter);
    QTest::newRow("push, Return") << false << int(Qt::Key_Return);
}

// Outside a dialog Qt's buttons ignore Enter; the classic desktop presses the focused one.
void TstControls::enterPremElBotoAmbFocus()
{
    QFETCH(bool, boto3D);
    QFETCH(int, tecla);
    QWidget finestra;
    // The two classes are different pointer types, so one arm is cast to the shared base for the
    // conditional to compile. The window owns whichever is made.
    QPushButton* boto = boto3D ? static_cast<QPushButton*>(new Boto3D(QStringLiteral("Obrir"), &finestra))
                               : new BotoPush(QStringLiteral("Obrir"), &finestra);
    // A second button that never gets the focus; its spy shows that the key goes to the focused
    // button alone. It is moved down so that it does not cover the first.
    auto* altre = new BotoPush(QStringLiteral("Altre"), &finestra);
    altre->move(0, 40);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    QSignalSpy clicat(boto, &QPushButton::clicked);
    QSignalSpy altreClicat(altre, &QPushButton::clicked);
    boto->setFocus();
    QTest::keyClick(boto, Qt::Key(tecla));
    QCOMPARE(clicat.count(), 1);
    QCOMPARE(altreClicat.count(), 0);
}

void TstControls::imatgeClic()
{
    AreaDibuix area;
    area.resize(100, 100);
    auto* goma = new Imatge(&area);
    // One pixel wider and higher than the 32 x 32 picture, which leaves column and row 32 free to
    // show the background colour.
    goma->setGeometry(20, 20, 33, 33);
    goma->posaPicture(ple(QSize(32, 32), QColor(255, 0, 255)));
    goma->posaColorFons(QColor(0, 0, 0));
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    const QImage im = captura(*goma);
    QCOMPARE(pixel(im, 0, 0), qRgb(255, 0, 255)); // drawn from the top-left corner
    QCOMPARE(pixel(im, 32, 32), qRgb(0, 0, 0));   // background outside the picture
    QSignalSpy clicada(goma, &Imatge::clicada);
    QSignalSpy premut(&area, &AreaDibuix::botoPremut);
    // The picture must keep its click to itself, as a label does: one signal from it and no press
    // seen by the area.
    QTest::mouseClick(goma, Qt::LeftButton, {}, QPoint(16, 16));
    QCOMPARE(clicada.count(), 1);
    QCOMPARE(premut.count(), 0);
}

// repintats counts changes of the stored value after limiting it to 0..100, starting from 0. For
// {50, 51, 51, 50} the changes are 0 to 50, 50 to 51 and 51 to 50, so 3; for {150, 100, 120} the
// first call gives 100 and the others change nothing, so 1.
void TstControls::galgaValor_data()
{
    QTest::addColumn<QList<int>>("valors");
    QTest::addColumn<int>("final");
    QTest::addColumn<int>("repintats");
    QTest::newRow("one change") << QList<int>{10} << 10 << 1;
    QTest::newRow("same value again and again") << QList<int>{10, 10, 10} << 10 << 1;
    QTest::newRow("starts at 0: no change") << QList<int>{0, 0} << 0 << 0;
    QTest::newRow("up and back") << QList<int>{50, 51, 51, 50} << 50 << 3;
    QTest::newRow("above the maximum") << QList<int>{150, 100, 120} << 100 << 1;
    QTest::newRow("below 0") << QList<int>{-5} << 0 << 0;
    QTest::newRow("every percent") << QList<int>{1, 2, 3, 4, 5} << 5 << 5;
}

void TstControls::galgaValor()
{
    QFETCH(QList<int>, valors);
    QFETCH(int, final);
    QFETCH(int, repintats);
    Galga g;
    QCOMPARE(g.minimum(), 0);
    QCOMPARE(g.maximum(), 100);
    // A plain QProgressBar starts below its minimum, at -1. Starting at 0 is what lets the row {0,
    // 0} expect no change at all.
    QCOMPARE(g.value(), 0);
    g.resize(100, 20);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    // Each change of the value is one repaint asked for.
    QSignalSpy canvis(&g, &QProgressBar::valueChanged);
    for (int v : valors)
        g.posaValor(v);
    QCOMPARE(g.value(), final);
    QCOMPARE(int(canvis.count()), repintats);
}

namespace {

// Paint events of the widgets it watches, by widget.
class ComptaPintades : public QObject {
public:
    // Keyed by the watched object. An object that was never painted has no entry, and value() then
    // gives 0.
    QHash<QObject*, int> pintades;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++pintades[o];
        // Returning false lets the event continue to its widget, so watching does not change what
        // is painted.
        return false;
    }
};

} // namespace

// Every value a load sets is the gauge's value at once, in order; the screen follows at the next pass
// of the event loop with one paint, however many values came, and never paints what lies under the
// gauge (the 3-D panel, the window's marble).
void TstControls::galgaPintaUnCopPerPassada_data()
{
    QTest::addColumn<int>("estil");
    QTest::addColumn<bool>("ambImatge");
    QTest::addColumn<int>("passos"); // values set between two passes of the event loop
    // Two styles, with and without picture, and three rates give 12 rows. At 1 per pass each of
    // the 100 values gets a paint; at 100 per pass they share one; at 7 there are 14 full passes
    // and a last one for the 2 values left, so 15 paints.
    for (int estil : {int(Galga::Estil::Barra), int(Galga::Estil::Agulla)})
        for (bool imatge : {false, true})
            for (int passos : {1, 7, 100}) {
                QTest::addRow("%s%s, %d per pass", estil == int(Galga::Estil::Barra) ? "bar" : "needle",
                              imatge ? " with picture" : "", passos)
                    << estil << imatge << passos;
            }
}

void TstControls::galgaPintaUnCopPerPassada()
{
    QFETCH(int, estil);
    QFETCH(bool, ambImatge);
    QFETCH(int, passos);
    QWidget finestra;
    // The window and the panel fill their own background, so they are real layers beneath the
    // gauge. When a child is not opaque, Qt repaints what is under it first, and that is what the
    // counters on these two would show.
    finestra.setAutoFillBackground(true);
    QWidget panell(&finestra);
    panell.setAutoFillBackground(true);
    panell.setGeometry(10, 10, 200, 60);
    Galga g(&panell);
    g.setGeometry(8, 8, 183, 33);
    g.posaEstil(Galga::Estil(estil));
    if (ambImatge) {
        QPixmap fons(64, 48);
        fons.fill(QColor(200, 180, 40));
        g.posaFons(fons);
    }
    finestra.resize(240, 100);
    finestra.show();
    QVERIFY(QTest::qWaitForWindowExposed(&finestra));
    // Lets the paints caused by showing the window finish before the filter is installed, so the
    // counts start from 0.
    QCoreApplication::processEvents();
    ComptaPintades compta;
    for (QObject* o : {static_cast<QObject*>(&finestra), static_cast<QObject*>(&panell), static_cast<QObject*>(&g)})
        o->installEventFilter(&compta);
    QSignalSpy valors(&g, &QProgressBar::valueChanged);

    int passades = 0;
    // Starts at 1 because the gauge already holds 0, which makes each of the 100 steps a real
    // change.
    for (int v = 1; v <= 100; ++v) {
        g.posaValor(v);
        QCOMPARE(g.value(), v);
        // Nothing is painted inside the call.
        QCOMPARE(compta.pintades.value(&g), passades);
        // The second condition closes the last, incomplete group: with 7 per pass, 98 is the last
        // multiple and 100 still needs its own pass.
        if (v % passos == 0 || v == 100) {
            QCoreApplication::processEvents();
            ++passades;
            QCOMPARE(compta.pintades.value(&g), passades);
        }
    }
    QCOMPARE(valors.count(), 100);
    // Checks order as well as number: the first signal must carry 1 and the last 100, with none
    // merged or skipped even though the paints are merged.
    for (int k = 0; k < valors.count(); ++k)
        QCOMPARE(valors.at(k).at(0).toInt(), k + 1);
    QCOMPARE(compta.pintades.value(&panell), 0);
    QCOMPARE(compta.pintades.value(&finestra), 0);
    // Its pixels show the last value: the bar's end, or the needle pointing right.
    const QImage imatge = g.grab().toImage();
    const QRectF dins = g.areaInterior();
    if (Galga::Estil(estil) == Galga::Estil::Barra)
        QCOMPARE(imatge.pixelColor(int(dins.right()) - 1, int(dins.center().y())), QColor(255, 0, 0));
    else {
        // The needle lies along the bottom of the inner area, from its centre out to the right.
        const double radi = std::max(1.0, std::min(dins.width() / 2, dins.height()));
        QCOMPARE(imatge.pixelColor(int(dins.center().x() + radi * 0.75), int(dins.bottom()) - 1), QColor(255, 0, 0));
    }
}

void TstControls::galgaBarra_data()
{
    QTest::addColumn<bool>("ambImatge");
    QTest::addColumn<int>("valor");
    QTest::newRow("no picture, 0") << false << 0;
    QTest::newRow("no picture, 25") << false << 25;
    QTest::newRow("no picture, 100") << false << 100;
    QTest::newRow("picture, 50") << true << 50;
    QTest::newRow("picture, 75") << true << 75;
}

void TstControls::galgaBarra()
{
    QFETCH(bool, ambImatge);
    QFETCH(int, valor);
    Galga g;
    g.resize(200, 40);
    g.posaColorBarra(QColor(255, 0, 0), QColor(192, 192, 192));
    // Without a picture the margins are pixels of the gauge; with one, pixels of the picture, which is
    // stretched over the gauge: a 100 x 20 picture with margins 10, 5, 10, 5 maps to 20, 10, 20, 10 here.
    g.posaMarges(10, 5, 10, 5);
    // 200 x 40 less 10 on the left and right and 5 above and below leaves 180 x 30.
    QRectF dins(10, 5, 180, 30);
    if (ambImatge) {
        g.posaFons(ple(QSize(100, 20), QColor(0, 128, 0)));
        dins = QRectF(20, 10, 160, 20);
    }
    QCOMPARE(g.areaInterior(), dins);
    g.posaValor(valor);
    const QImage im = captura(g);
    const QRgb fons = ambImatge ? qRgb(0, 128, 0) : qRgb(192, 192, 192);
    const QRect barra = caixaColor(im, qRgb(255, 0, 0));
    if (valor == 0) {
        QVERIFY(barra.isEmpty());
    } else {
        QCOMPARE(barra.left(), int(dins.left()));
        QCOMPARE(barra.top(), int(dins.top()));
        // The bottom() of a QRectF is the edge after the last row, while that of a QRect is the
        // last row itself: an area from 5 to 35 ends in row 34.
        QCOMPARE(barra.bottom(), int(dins.bottom()) - 1);
        // At 25 without a picture the bar should be 180 * 25 / 100 = 45 wide; at 75 with one, 160
        // * 75 / 100 = 120. One pixel is allowed for rounding.
        QVERIFY(std::abs(barra.width() - dins.width() * valor / 100) <= 1);
    }
    // The rest of the inner area and everything outside it show the background.
    if (valor < 100)
        QCOMPARE(pixel(im, int(dins.right()) - 2, int(dins.center().y())), fons);
    // (2, 2) lies in the margin in both cases, so the bar must never reach it.
    QCOMPARE(pixel(im, 2, 2), fons);
}

// The needle sweeps half a turn clockwise, 1.8 degrees per unit from 180 down to 0, so 25 stands
// at 180 - 45 = 135.
void TstControls::galgaAgulla_data()
{
    QTest::addColumn<int>("valor");
    QTest::addColumn<double>("angle"); // degrees, 180 = pointing left
    QTest::newRow("0 points left") << 0 << 180.0;
    QTest::newRow("50 points up") << 50 << 90.0;
    QTest::newRow("100 points right") << 100 << 0.0;
    QTest::newRow("25") << 25 << 135.0;
}

void TstControls::galgaAgulla()
{
    QFETCH(int, valor);
    QFETCH(double, angle);
    Galga g;
    g.resize(100, 60);
    g.posaEstil(Galga::Estil::Agulla);
    QCOMPARE(g.estil(), Galga::Estil::Agulla);
    g.posaColorBarra(QColor(255, 0, 0), QColor(192, 192, 192));
    g.posaMarges(10, 10, 10, 10); // inner area 80 x 40, pivot at (50, 50)
    g.posaValor(valor);
    const QImage im = captura(g);
    const double rad = angle * M_PI / 180;
    // A point three quarters along the needle is red; the opposite side of the pivot is not.
    const QPointF eix(50, 50);
    // Image rows grow downwards, hence the minus before the sine. The needle is 40 long here, so
    // 30 is three quarters of it: at value 50 the point is (50, 20), straight above the pivot.
    const QPointF sobre = eix + 30 * QPointF(std::cos(rad), -std::sin(rad));
    // A quarter turn anticlockwise from the needle, at the same distance. For value 100 this is
    // (50, 20), where nothing but the background should be seen.
    const QPointF contrari = eix + 30 * QPointF(std::cos(rad + M_PI / 2), -std::sin(rad + M_PI / 2));
    bool trobat = false;
    // Searches the 3 x 3 pixels around the computed point, since truncation to whole pixels and
    // the drawing of a slanted line can each move the red by one.
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            trobat = trobat || pixel(im, int(sobre.x()) + dx, int(sobre.y()) + dy) == qRgb(255, 0, 0);
    QVERIFY(trobat);
    // Below the pivot there may be no pixel to read: for values 0 and 25 the point falls at about
    // rows 80 and 71, outside an image 60 rows high.
    if (contrari.y() < 50)
        QCOMPARE(pixel(im, int(contrari.x()), int(contrari.y())), qRgb(192, 192, 192));
}

// Buttons with the same parent form one group in which a single one is down. Two share marc and a
// third sits alone in altre, to show that groups do not affect each other.
void TstControls::dosEstatsExclusius()
{
    QWidget marc;
    auto* mouse = new BotoDosEstats(&marc);
    auto* cursor = new BotoDosEstats(&marc);
    mouse->setGeometry(56, 24, 25, 25);
    cursor->setGeometry(16, 24, 25, 25);
    QWidget altre;
    auto* sol = new BotoDosEstats(&altre);
    mouse->setChecked(true);
    sol->setChecked(true);
    QVERIFY(mouse->valor());
    QVERIFY(!cursor->valor());

    QSignalSpy clicsCursor(cursor, &QAbstractButton::clicked);
    QSignalSpy clicsMouse(mouse, &QAbstractButton::clicked);
    QTest::mouseClick(cursor, Qt::LeftButton);
    QVERIFY(cursor->valor());
    QVERIFY(!mouse->valor());
    QVERIFY(sol->valor()); // another container is another group
    QCOMPARE(clicsCursor.count(), 1);
    // Pressing the one that is down keeps it down; it still reports its click.
    QTest::mouseClick(cursor, Qt::LeftButton);
    QVERIFY(cursor->valor());
    QCOMPARE(clicsCursor.count(), 2);
    QTest::mouseClick(mouse, Qt::LeftButton);
    QVERIFY(mouse->valor());
    QVERIFY(!cursor->valor());
    QCOMPARE(clicsMouse.count(), 1);

    // Down looks pressed: the bevel turns dark at the top left.
    mouse->resize(25, 25);
    // After the clicks above, mouse is down and cursor is up, so the same point of the top row
    // must be dark in one capture and light in the other.
    const QImage avall = captura(*mouse);
    const QImage amunt = captura(*cursor);
    QCOMPARE(pixel(avall, 12, 0), mouse->palette().color(QPalette::Dark).rgb());
    QCOMPARE(pixel(amunt, 12, 0), cursor->palette().color(QPalette::Light).rgb());
}

// y picks the half of a 33 pixel high control: 5 is in the upper one and 28 in the lower one. The
// right button must do nothing in either count.
void TstControls::botoGir_data()
{
    QTest::addColumn<int>("y");
    QTest::addColumn<int>("boto");
    QTest::addColumn<int>("amunts");
    QTest::addColumn<int>("avalls");
    QTest::newRow("upper half") << 5 << int(Qt::LeftButton) << 1 << 0;
    QTest::newRow("lower half") << 28 << int(Qt::LeftButton) << 0 << 1;
    QTest::newRow("right button") << 5 << int(Qt::RightButton) << 0 << 0;
}

void TstControls::botoGir()
{
    QFETCH(int, y);
    QFETCH(int, boto);
    QFETCH(int, amunts);
    QFETCH(int, avalls);
    BotoGir g;
    g.resize(25, 33);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QSignalSpy amunt(&g, &BotoGir::amunt);
    QSignalSpy avall(&g, &BotoGir::avall);
    QTest::mousePress(&g, Qt::MouseButton(boto), {}, QPoint(12, y));
    // Once per press, at the press.
    QCOMPARE(amunt.count(), amunts);
    QCOMPARE(avall.count(), avalls);
    // premut() tells which half is held: 1 for up, -1 for down, 0 for none. After the release it
    // must be back at 0, without a second signal.
    QCOMPARE(g.premut(), amunts ? 1 : (avalls ? -1 : 0));
    QTest::mouseRelease(&g, Qt::MouseButton(boto), {}, QPoint(12, y));
    QCOMPARE(amunt.count(), amunts);
    QCOMPARE(avall.count(), avalls);
    QCOMPARE(g.premut(), 0);
    g.setEnabled(false);
    // The disabled control accepts neither event, and Qt Test warns about that. The expected
    // messages must be announced before the click, and the test fails if one of them does not
    // appear.
    QTest::ignoreMessage(QtWarningMsg, "Mouse event \"MousePress\" not accepted by receiving widget");
    QTest::ignoreMessage(QtWarningMsg, "Mouse event \"MouseRelease\" not accepted by receiving widget");
    QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(12, y));
    QCOMPARE(amunt.count(), amunts);
    QCOMPARE(avall.count(), avalls);
}

// Assistive tools and the keyboard must give the same signals as the mouse. The widget is never
// shown, so the actions cannot depend on its being visible.
void TstControls::botoGirAccessible()
{
    BotoGir g;
    QSignalSpy amunt(&g, &BotoGir::amunt);
    QSignalSpy avall(&g, &BotoGir::avall);
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(&g);
    QVERIFY(i);
    QAccessibleActionInterface* accions = i->actionInterface();
    QVERIFY(accions);
    QVERIFY(accions->actionNames().contains(QAccessibleActionInterface::increaseAction()));
    accions->doAction(QAccessibleActionInterface::increaseAction());
    accions->doAction(QAccessibleActionInterface::decreaseAction());
    accions->doAction(QAccessibleActionInterface::decreaseAction());
    QCOMPARE(amunt.count(), 1);
    QCOMPARE(avall.count(), 2);
    QTest::keyClick(&g, Qt::Key_Up);
    QCOMPARE(amunt.count(), 2);
}

void TstControls::liniaControl()
{
    AreaDibuix area;
    area.resize(200, 100);
    auto* cursor = new LiniaControl(&area);
    QCOMPARE(cursor->geometry(), area.rect());
    QVERIFY(cursor->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The line's coordinates are in twips, so the scale of the screen converts them and the checks
    // can be written in pixels.
    const EscalaTwips e = EscalaTwips::pantalla();
    // The order is x1, y1, x2, y2: a vertical line at column 40 from row 20 to row 60.
    cursor->posaPunts(e.fromPixel(40), e.fromPixel(20), e.fromPixel(40), e.fromPixel(60));
    QCOMPARE(cursor->x1(), e.fromPixel(40));
    QCOMPARE(cursor->y2(), e.fromPixel(60));
    QImage im = captura(area);
    QCOMPARE(pixel(im, 40, 40), qRgb(0, 0, 0));
    QCOMPARE(pixel(im, 42, 40), qRgb(255, 255, 255));
    QCOMPARE(pixel(im, 40, 70), qRgb(255, 255, 255));
    // Nothing else in the area is pure black, so the box of black pixels is the line itself, one
    // pixel wide.
    QCOMPARE(caixaColor(im, qRgb(0, 0, 0)).width(), 1);

    // Moves one coordinate at a time to end at column 100, rows 10 to 90. The old place must then
    // be white again.
    cursor->posaX1(e.fromPixel(100));
    cursor->posaX2(e.fromPixel(100));
    cursor->posaY1(e.fromPixel(10));
    cursor->posaY2(e.fromPixel(90));
    im = captura(area);
    QCOMPARE(pixel(im, 40, 40), qRgb(255, 255, 255));
    QCOMPARE(pixel(im, 100, 80), qRgb(0, 0, 0));

    // It follows its parent's size and lets the mouse through to the plot.
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    // Done while the area is visible, because Qt holds back the resize event of a hidden widget
    // until it is shown.
    area.resize(300, 150);
    QCOMPARE(cursor->geometry(), area.rect());
    QSignalSpy premut(&area, &AreaDibuix::botoPremut);
    QTest::mouseClick(&area, Qt::LeftButton, {}, QPoint(100, 50));
    QCOMPARE(premut.count(), 1);
    // mouseClick is sent straight to the area, so it does not prove what lies under the pointer.
    // childAt does: the point is on the line, and the line must not be found there.
    QCOMPARE(area.childAt(QPoint(100, 50)), nullptr);
}

// The picture is given as a pixmap here and is seen at once, even with the window hidden.
// finestraFonsEnMostrar covers pictures given by name, which wait for the first show.
void TstControls::finestra()
{
    Finestra f;
    QCOMPARE(f.centralWidget(), f.client());
    f.posaImatgeFons(ple(QSize(10, 10), QColor(255, 0, 0)));
    f.client()->resize(50, 50);
    const QImage im = captura(*f.client());
    QCOMPARE(pixel(im, 0, 0), qRgb(255, 0, 0));
    QCOMPARE(pixel(im, 9, 9), qRgb(255, 0, 0));
    QCOMPARE(pixel(im, 10, 10), qRgb(192, 192, 192)); // unscaled, over the grey background
    QCOMPARE(pixel(im, 40, 5), qRgb(192, 192, 192));
    f.show();
    QVERIFY(f.windowState() & Qt::WindowMaximized);
    // Leaves the maximized state and hides the window, so that the last check can come true only
    // if showing maximizes it again.
    f.showNormal();
    f.hide();
    f.show();
    QVERIFY(f.windowState() & Qt::WindowMaximized); // whenever it is shown
}

// A window built hidden gets its picture when it is first shown, not before.
void TstControls::finestraFonsEnMostrar()
{
    // A point of the marble that is not the window's grey.
    const QImage marbre = imatge(Dibuix::Marbre16).toImage();
    QPoint sonda(0, 2);
    while (sonda.x() < 49 && pixel(marbre, sonda.x(), sonda.y()) == qRgb(192, 192, 192))
        sonda.rx()++;
    QVERIFY(pixel(marbre, sonda.x(), sonda.y()) != qRgb(192, 192, 192));

    Finestra f;
    f.posaImatgeFons(Dibuix::Marbre16);
    f.client()->resize(50, 50);
    // captura draws the client without showing the window, so it does not set off the loading it
    // is meant to find absent.
    QCOMPARE(pixel(captura(*f.client()), sonda.x(), sonda.y()), qRgb(192, 192, 192));
    f.show();
    QCOMPARE(pixel(captura(*f.client()), sonda.x(), sonda.y()), pixel(marbre, sonda.x(), sonda.y()));
    // Given while shown, it is there at once.
    f.posaImatgeFons(Dibuix::Marbre256);
    const QImage marbre256 = imatge(Dibuix::Marbre256).toImage();
    // The picture is drawn unscaled from the top-left corner, so the same coordinates serve for
    // the image and the client, even after showing has enlarged the window.
    QCOMPARE(pixel(captura(*f.client()), sonda.x(), sonda.y()), pixel(marbre256, sonda.x(), sonda.y()));
}

// Samples roles over the three colour groups instead of listing all of them. Most colours are the
// same in each group; text is the exception, black when active or inactive and dark grey when
// disabled.
void TstControls::paletaGrisCompartida_data()
{
    QTest::addColumn<int>("grup");
    QTest::addColumn<int>("rol");
    QTest::addColumn<QColor>("color");
    QTest::newRow("face") << int(QPalette::Active) << int(QPalette::Window) << paleta::gris;
    QTest::newRow("button inactive") << int(QPalette::Inactive) << int(QPalette::Button) << paleta::gris;
    QTest::newRow("light") << int(QPalette::Active) << int(QPalette::Light) << paleta::blanc;
    QTest::newRow("midlight disabled") << int(QPalette::Disabled) << int(QPalette::Midlight) << QColor(223, 223, 223);
    QTest::newRow("mid") << int(QPalette::Inactive) << int(QPalette::Mid) << QColor(160, 160, 160);
    QTest::newRow("dark") << int(QPalette::Active) << int(QPalette::Dark) << paleta::grisFosc;
    QTest::newRow("shadow") << int(QPalette::Disabled) << int(QPalette::Shadow) << paleta::negre;
    QTest::newRow("base") << int(QPalette::Active) << int(QPalette::Base) << paleta::blanc;
    QTest::newRow("alternate base") << int(QPalette::Inactive) << int(QPalette::AlternateBase) << QColor(240, 240, 240);
    QTest::newRow("highlight") << int(QPalette::Active) << int(QPalette::Highlight) << QColor(0, 0, 128);
    QTest::newRow("highlighted text") << int(QPalette::Disabled) << int(QPalette::HighlightedText) << paleta::blanc;
    QTest::newRow("text") << int(QPalette::Active) << int(QPalette::WindowText) << paleta::negre;
    QTest::newRow("button text inactive") << int(QPalette::Inactive) << int(QPalette::ButtonText) << paleta::negre;
    QTest::newRow("disabled text") << int(QPalette::Disabled) << int(QPalette::Text) << paleta::grisFosc;
    QTest::newRow("disabled label") << int(QPalette::Disabled) << int(QPalette::WindowText) << paleta::grisFosc;
}

void TstControls::paletaGrisCompartida()
{
    QFETCH(int, grup);
    QFETCH(int, rol);
    QFETCH(QColor, color);
    const auto g = QPalette::ColorGroup(grup);
    const auto r = QPalette::ColorRole(rol);
    const QPalette a = aspecte::paletaGris();
    QCOMPARE(a.color(g, r), color);
    // One palette for every control, not one made anew each time (45 brushes each).
    QVERIFY(aspecte::paletaGris().isCopyOf(a));
    // Controls and windows show its colours.
    Etiqueta etiqueta;
    Finestra finestra;
    // Neither widget is given a palette here, so the colours must come from their own
    // constructors.
    QCOMPARE(etiqueta.palette().color(g, r), color);
    QCOMPARE(finestra.palette().color(g, r), color);
}

void TstControls::serveis()
{
    // A program that cannot be started, and an empty name, must both be reported by the return
    // value.
    QVERIFY(!serveis::iniciaPrograma(QStringLiteral("/nonexistent/zentavo-no-such-program")));
    QVERIFY(!serveis::iniciaPrograma(QString()));
    const uint64_t lliure = serveis::memoriaLliure();
    QVERIFY(lliure > 0);
#ifdef Q_OS_LINUX
    // Never more than the machine has.
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    QVERIFY(meminfo.open(QIODevice::ReadOnly));
    // simplified() reduces the padding between name and number to one blank, so that splitting
    // puts the number at index 1. The file counts in kB and the service in bytes, hence the factor
    // 1024.
    const QByteArray primera = meminfo.readLine().simplified();
    QVERIFY(primera.startsWith("MemTotal:"));
    const uint64_t total = primera.split(' ').at(1).toULongLong() * 1024;
    QVERIFY(lliure <= total);
#endif
    const QDateTime ara = serveis::ara();
    QVERIFY(ara.isValid());
    // A minute of slack is ample for the time between the two readings of the clock.
    QVERIFY(std::abs(ara.secsTo(QDateTime::currentDateTime())) <= 60);
}

// Gives the parser its text directly, so cases that the running kernel would not produce can be
// tried. A missing or unreadable figure gives 0; a line whose name merely ends in MemAvailable is
// passed over, so the 9 kB row gives 9216. A number that no longer fits in 64 bits once multiplied
// by 1024 gives the largest value instead of wrapping round.
void TstControls::memoriaDisponible_data()
{
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<quint64>("bytes");
    const QByteArray cap = "MemTotal:       24000000 kB\nMemFree:         1000000 kB\n";
    QTest::newRow("linia del mig") << cap + "MemAvailable:   22000000 kB\nBuffers:          50000 kB\n"
                                   << quint64(22000000) * 1024;
    QTest::newRow("darrera linia sense salt") << cap + "MemAvailable: 7 kB" << quint64(7) * 1024;
    QTest::newRow("sense MemAvailable") << cap << quint64(0);
    QTest::newRow("text buit") << QByteArray() << quint64(0);
    QTest::newRow("valor no numeric") << cap + "MemAvailable: molt kB\n" << quint64(0);
    QTest::newRow("nom semblant no compta") << cap + "XMemAvailable: 5 kB\nMemAvailable: 9 kB\n" << quint64(9) * 1024;
    QTest::newRow("desbordaria 64 bits") << QByteArray("MemAvailable: 18446744073709551615 kB\n")
                                         << quint64(std::numeric_limits<uint64_t>::max());
}

void TstControls::memoriaDisponible()
{
    QFETCH(QByteArray, meminfo);
    QFETCH(quint64, bytes);
    // quint64 and uint64_t can be different types of the same size, and QCOMPARE wants both sides
    // alike, hence the conversion.
    QCOMPARE(quint64(serveis::memoriaDisponible(meminfo)), bytes);
}

void TstControls::memoriaLliureEsMemAvailable()
{
#ifdef Q_OS_LINUX
    // The figure counts the cache the kernel can give back (MemAvailable), not only MemFree.
    std::ifstream f("/proc/meminfo");
    std::string linia;
    // -1 marks a line that was not found, which 0 could not do, being a possible figure.
    qint64 disponible = -1, lliure = -1;
    while (std::getline(f, linia)) {
        // rfind with position 0 tests only the start of the line, so it works as a prefix check.
        // 13 is the length of "MemAvailable:" and 8 that of "MemFree:"; stoll skips the blanks
        // that follow and stops before the unit.
        if (linia.rfind("MemAvailable:", 0) == 0)
            disponible = std::stoll(linia.substr(13)) * 1024;
        if (linia.rfind("MemFree:", 0) == 0)
            lliure = std::stoll(linia.substr(8)) * 1024;
    }
    if (disponible < 0)
        QSKIP("this kernel gives no MemAvailable");
    const qint64 llegit = qint64(serveis::memoriaLliure());
    // The two figures are read at different moments while other programs run, so they may differ
    // by up to 64 MiB. MemFree is not compared, only printed, to show on failure whether the
    // service returned that figure instead.
    const qint64 marge = 64 * 1024 * 1024;
    QVERIFY2(
        std::abs(llegit - disponible) <= marge,
        qPrintable(
            QStringLiteral("memoriaLliure %1, MemAvailable %2, MemFree %3").arg(llegit).arg(disponible).arg(lliure)));
#else
    QSKIP("MemAvailable is a Linux figure");
#endif
}

QTEST_MAIN(TstControls)
#include "tst_controls.moc"
