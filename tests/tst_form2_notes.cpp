// The viewer's notes, eraser and free line, on the real window built by the application object.

#include "BancVisor.h"

#include "Nombres.h"

#include <QAction>
#include <QImage>
#include <QPointF>
#include <QtTest>

#include <cmath>

namespace {

const QColor kGris(0xC0, 0xC0, 0xC0);
const QColor kRatlla(1, 0, 0); // colour value 1

// The viewer with the note, eraser and label controls at hand.
struct Visor : BancVisorRedibuixat {
    void nota(const QString& text)
    {
        control<QuadreText>(*f2, "TextNota")->setText(text);
        control<Boto3D>(*f2, "Command3D3")->click();
    }
    Etiqueta* label(int i) const { return elementDe<Etiqueta>(*f2, "Label9", std::size_t(i)); }
    bool visible(QWidget* w) const { return w->isVisibleTo(control<AreaDibuix>(*f2, "PictureGeneral")); }
};

int px(double twips) { return EscalaTwips::pantalla().toPixel(twips); }
QPoint posTwips(double x, double y) { return QPoint(px(x), px(y)); }

// A column of the image around a row, given in twips.
QRect columna(const QImage& img, double xTwips, double yTwips, int mig)
{
    const double dpr = img.devicePixelRatio();
    const int x = int(EscalaTwips::pantalla().toPixelF(xTwips) * dpr);
    const int y = int(EscalaTwips::pantalla().toPixelF(yTwips) * dpr);
    return QRect(x, y - mig, 1, 2 * mig + 1);
}

} // namespace

class TstForm2Notes : public QObject {
    Q_OBJECT
private slots:
    void nota_data();
    void nota();
    void netejaText();
    void limitIEsborrat();
    void moureNota();
    void goma();
    void gomaEsborraElFons();
    void ratlla_data();
    void ratlla();
    void botoPremut();
    void sobreElsFills_data();
    void sobreElsFills();
};

void TstForm2Notes::nota_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("panellObert");
    QTest::newRow("tres caracters") << "abc" << true;
    QTest::newRow("accents") << QString::fromUtf8("àèò") << true;
    QTest::newRow("buida") << "" << false;
    QTest::newRow("un caracter") << "x" << true;
    // 300 characters pass the 16-bit range in twips.
    QTest::newRow("llarga") << QString(300, QLatin1Char('m')) << true;
}

void TstForm2Notes::nota()
{
    QFETCH(QString, text);
    QFETCH(bool, panellObert);

    Visor v;
    QVERIFY(!control<QAction>(*v.f2, "menu2netejar")->isEnabled());
    QVERIFY(!v.visible(control<Panell3D>(*v.f2, "Panel3DNotas")));
    control<Boto3D>(*v.f2, "notas2")->click();
    QVERIFY(v.visible(control<Panell3D>(*v.f2, "Panel3DNotas")));
    v.nota(text);

    QCOMPARE(v.f2->notes().nombreNotes, 1);
    QVERIFY(control<QAction>(*v.f2, "menu2netejar")->isEnabled());
    QCOMPARE(v.visible(control<Panell3D>(*v.f2, "Panel3DNotas")), panellObert);
    QCOMPARE(control<QuadreText>(*v.f2, "TextNota")->text(), text);
    Etiqueta* l = v.label(1);
    QVERIFY(v.visible(l));
    QCOMPARE(l->caption(), text);
    QCOMPARE(l->width(), px(130.0 * text.length()));
    QCOMPARE(l->pos(), QPoint(0, 0));
    QCOMPARE(l->height(), px(255));
    // Slot 0 never holds a note.
    QVERIFY(!v.visible(v.label(0)));
    QCOMPARE(v.label(0)->caption(), " ");
}

void TstForm2Notes::netejaText()
{
    Visor v;
    control<Boto3D>(*v.f2, "notas2")->click();
    control<QuadreText>(*v.f2, "TextNota")->setText("abc");
    control<Boto3D>(*v.f2, "Command3D2")->click();
    QCOMPARE(control<QuadreText>(*v.f2, "TextNota")->text(), QString());
    QVERIFY(v.visible(control<Panell3D>(*v.f2, "Panel3DNotas")));
    QCOMPARE(v.f2->notes().nombreNotes, 0);
}

void TstForm2Notes::limitIEsborrat()
{
    Visor v;
    control<Boto3D>(*v.f2, "notas2")->click();
    for (int k = 1; k <= 19; ++k)
        v.nota(QStringLiteral("n%1").arg(k));
    QCOMPARE(v.f2->notes().nombreNotes, 19);
    for (int k = 1; k <= 19; ++k) {
        QVERIFY(v.visible(v.label(k)));
        QCOMPARE(v.label(k)->caption(), QStringLiteral("n%1").arg(k));
    }

    // The twentieth and later additions place nothing.
    v.nota("vint");
    QCOMPARE(v.f2->notes().nombreNotes, 20);
    QVERIFY(!v.visible(v.label(20)));
    v.nota("vint-i-u");
    QCOMPARE(v.f2->notes().nombreNotes, 20);
    QVERIFY(!v.visible(v.label(20)));
    QCOMPARE(v.label(20)->caption(), " ");
    QCOMPARE(v.label(19)->caption(), "n19");

    // Clearing takes every note back to the corner, even one that was moved.
    v.f2->Label9_Click();
    v.mou(3000, 2000);
    v.f2->Label9_Click();
    v.label(19)->move(posTwips(3000, 2000));
    v.f2->findChild<QAction*>("menu2netejar")->trigger();
    QCOMPARE(v.f2->notes().nombreNotes, 0);
    QVERIFY(!control<QAction>(*v.f2, "menu2netejar")->isEnabled());
    for (int i = 0; i <= 20; ++i) {
        QVERIFY(!v.visible(v.label(i)));
        QCOMPARE(v.label(i)->caption(), QString());
        QCOMPARE(v.label(i)->pos(), QPoint(0, 0));
    }

    // The next note goes into the first slot again.
    v.nota("nova");
    QCOMPARE(v.f2->notes().nombreNotes, 1);
    QVERIFY(v.visible(v.label(1)));
    QCOMPARE(v.label(1)->caption(), "nova");
    QCOMPARE(v.label(1)->width(), px(520));
}

void TstForm2Notes::moureNota()
{
    Visor v;
    // With no note placed, the hidden slot 0 follows and nothing shows.
    v.f2->Label9_Click();
    QCOMPARE(v.f2->notes().modeMoureNota, 1);
    v.mou(1500, 900);
    QCOMPARE(v.label(0)->pos(), posTwips(1500, 900));
    QVERIFY(!v.visible(v.label(0)));
    v.f2->Label9_Click();
    QCOMPARE(v.f2->notes().modeMoureNota, 0);

    control<Boto3D>(*v.f2, "notas2")->click();
    v.nota("primera");
    v.nota("segona");
    v.mou(4000, 3000);
    QCOMPARE(v.label(2)->pos(), QPoint(0, 0));

    // A click on any note, the older one here, makes the newest follow the pointer.
    QTest::mouseClick(v.label(1), Qt::LeftButton);
    QCOMPARE(v.f2->notes().modeMoureNota, 1);
    v.mou(2000, 1500);
    QCOMPARE(v.label(2)->pos(), posTwips(2000, 1500));
    v.mou(2600.5, 1800.25);
    QCOMPARE(v.label(2)->pos(), posTwips(2600.5, 1800.25));
    QCOMPARE(v.label(1)->pos(), QPoint(0, 0));

    QTest::mouseClick(v.label(2), Qt::LeftButton);
    QCOMPARE(v.f2->notes().modeMoureNota, 0);
    const QPoint on = v.label(2)->pos();
    v.mou(500, 500);
    QCOMPARE(v.label(2)->pos(), on);
}

void TstForm2Notes::goma()
{
    Visor v;
    QVERIFY(!v.visible(control<Imatge>(*v.f2, "goma")));
    control<Boto3D>(*v.f2, "Borrar2")->click();
    QVERIFY(v.visible(control<Imatge>(*v.f2, "goma")));
    QCOMPARE(control<Imatge>(*v.f2, "goma")->pos(), posTwips(5520, 720));
    v.mou(3000, 3000);
    QCOMPARE(control<Imatge>(*v.f2, "goma")->pos(), posTwips(5520, 720));

    QTest::mouseClick(control<Imatge>(*v.f2, "goma"), Qt::LeftButton);
    QCOMPARE(v.f2->notes().gomaActiva, 1);
    QCOMPARE(v.f2->notes().clicsGoma, 1);
    v.mou(3000, 2000);
    QCOMPARE(control<Imatge>(*v.f2, "goma")->pos(), posTwips(3000 - 247.5, 2000 - 247.5));
    QCOMPARE(control<Imatge>(*v.f2, "goma")->size(), QSize(px(495), px(495)));

    QTest::mouseClick(control<Imatge>(*v.f2, "goma"), Qt::LeftButton);
    QCOMPARE(v.f2->notes().gomaActiva, 0);
    QCOMPARE(v.f2->notes().clicsGoma, 0);
    QVERIFY(!v.visible(control<Imatge>(*v.f2, "goma")));
    v.mou(1000, 1000);
    QCOMPARE(control<Imatge>(*v.f2, "goma")->pos(), posTwips(3000 - 247.5, 2000 - 247.5));

    // Shown again where it stopped.
    control<Boto3D>(*v.f2, "Borrar2")->click();
    QVERIFY(v.visible(control<Imatge>(*v.f2, "goma")));
    QCOMPARE(control<Imatge>(*v.f2, "goma")->pos(), posTwips(3000 - 247.5, 2000 - 247.5));
}

void TstForm2Notes::gomaEsborraElFons()
{
    Visor v;
    v.omple(1, [](int) { return 300; });
    const double yFons = v.yComptes(300);

    // A free line across the eraser's path, then a least-squares curve over 325..515 on the spectrum.
    control<Boto3D>(*v.f2, "raya2")->click();
    v.clica(v.xCanal(370), yFons - 600);
    v.clica(v.xCanal(370), yFons + 600);
    control<Boto3D>(*v.f2, "ROI")->click();
    v.clica(v.xCanal(400), 1000);
    v.clica(v.xCanal(440), 1000);
    const QImage retingudaAbans = v.plot()->imatgeRetinguda().copy();
    const QImage abans = v.plot()->imatgeComposta();
    QVERIFY(comptaOpacs(abans, kGris, columna(abans, v.xCanal(350), yFons, 4)) > 0);
    QVERIFY(comptaOpacs(abans, kGris, columna(abans, v.xCanal(500), yFons, 4)) > 0);

    // The eraser follows the curve from channel 330 to 430 in small steps.
    control<Boto3D>(*v.f2, "Borrar2")->click();
    QTest::mouseClick(control<Imatge>(*v.f2, "goma"), Qt::LeftButton);
    for (double x = v.xCanal(330); x <= v.xCanal(430); x += 60)
        v.mou(x, yFons);

    const QImage despres = v.plot()->imatgeComposta();
    for (int c : {335, 350, 380, 400}) {
        const QRect col = columna(despres, v.xCanal(c), yFons, 4);
        QVERIFY2(comptaOpacs(despres, kGris, col) == 0, qPrintable(QString::number(c)));
        QVERIFY2(comptaOpacs(despres, kBlau, col) > 0, qPrintable(QString::number(c)));
    }
    // Beyond the path the curve stays; the free line and the spectrum stay everywhere.
    QVERIFY(comptaOpacs(despres, kGris, columna(despres, v.xCanal(500), yFons, 4)) > 0);
    QVERIFY(comptaOpacs(despres, kRatlla, columna(despres, v.xCanal(370), yFons, 30)) > 0);
    QCOMPARE(v.plot()->imatgeRetinguda(), retingudaAbans);
    QCOMPARE(comptaOpacs(retingudaAbans, kGris, columna(retingudaAbans, v.xCanal(500), yFons, 4)), 0);

    // Near the leading edge of the eraser where it stopped, a stretch it has not left yet keeps the curve;
    // taking the eraser away wipes it too.
    const QRect llocGoma = control<Imatge>(*v.f2, "goma")->geometry();
    const double xGoma = v.plot()->aTwips(QPointF(llocGoma.right() - 2, llocGoma.center().y())).x();
    QVERIFY(comptaOpacs(despres, kGris, columna(despres, xGoma, yFons, 4)) > 0);
    QTest::mouseClick(control<Imatge>(*v.f2, "goma"), Qt::LeftButton);
    QVERIFY(!v.visible(control<Imatge>(*v.f2, "goma")));
    const QImage amagada = v.plot()->imatgeComposta();
    QCOMPARE(comptaOpacs(amagada, kGris, columna(amagada, xGoma, yFons, 4)), 0);
    QVERIFY(comptaOpacs(amagada, kBlau, columna(amagada, xGoma, yFons, 4)) > 0);
    QVERIFY(comptaOpacs(amagada, kGris, columna(amagada, v.xCanal(500), yFons, 4)) > 0);
    QCOMPARE(v.plot()->imatgeRetinguda(), retingudaAbans);
}

void TstForm2Notes::ratlla_data()
{
    QTest::addColumn<int>("grossor");
    QTest::addColumn<int>("estil");
    QTest::newRow("fina continua") << 1 << 0;
    QTest::newRow("gruixuda continua") << 3 << 0;
    QTest::newRow("fina de punts") << 1 << 2;
}

void TstForm2Notes::ratlla()
{
    QFETCH(int, grossor);
    QFETCH(int, estil);

    Visor v;
    v.m->grossorLinia = int16_t(grossor);
    v.m->estilLinia = int16_t(estil);
    v.omple(1, [](int) { return 0; });
    QCOMPARE(v.plot()->grossor(), grossor);

    control<Boto3D>(*v.f2, "raya2")->click();
    QVERIFY(v.ordres(false));
    QCOMPARE(v.plot()->punter(), Punter::Creu);
    QCOMPARE(v.f2->notes().modeRatlla, 1);

    v.clica(1000, 1000);
    QCOMPARE(v.f2->notes().clicsRatlla, 1);
    QCOMPARE(v.f2->notes().ratllaX1, 1000.0);
    QCOMPARE(v.f2->notes().ratllaY1, 1000.0);
    QCOMPARE(comptaOpacs(v.plot()->imatgeRetinguda(), kRatlla), 0);
    QVERIFY(v.ordres(false));

    v.clica(3000, 2000);
    QCOMPARE(v.f2->notes().clicsRatlla, 0);
    QCOMPARE(v.f2->notes().modeRatlla, 0);
    QCOMPARE(v.f2->notes().ratllaX2, 3000.0);
    QCOMPARE(v.f2->notes().ratllaY2, 2000.0);
    QVERIFY(v.ordres(true));

    const QImage img = v.plot()->imatgeRetinguda();
    const double dpr = img.devicePixelRatio();
    auto p = [&](double t) { return EscalaTwips::pantalla().toPixelF(t) * dpr; };
    // Nothing of the line's colour outside its box, and along it one run per column (dotted: gaps).
    const QRect caixa = QRectF(QPointF(p(1000), p(1000)), QPointF(p(3000), p(2000))).toAlignedRect();
    const int total = comptaOpacs(img, kRatlla);
    QCOMPARE(comptaOpacs(img, kRatlla, caixa.adjusted(-grossor - 1, -grossor - 1, grossor + 1, grossor + 1)), total);
    int columnes = 0, gruix = 0;
    for (int x = caixa.left() + 2; x <= caixa.right() - 2; ++x) {
        const int n =
            comptaOpacs(img, kRatlla, QRect(x, caixa.top() - grossor - 1, 1, caixa.height() + 2 * grossor + 2));
        if (n > 0)
            ++columnes;
        gruix = std::max(gruix, n);
    }
    const int amplada = caixa.width() - 4;
    if (estil == 0)
        QVERIFY2(columnes == amplada, qPrintable(QStringLiteral("%1 of %2").arg(columnes).arg(amplada)));
    else
        QVERIFY2(columnes < amplada * 0.75 && columnes > amplada / 4,
                 qPrintable(QStringLiteral("%1 of %2").arg(columnes).arg(amplada)));
    QVERIFY2(gruix >= grossor && gruix <= grossor + 2, qPrintable(QString::number(gruix)));
    // On the retained image only; a full redraw removes it.
    QCOMPARE(comptaOpacs(v.plot()->capaPantalla(), kRatlla), 0);
    v.f2->redibuixaVisor();
    QCOMPARE(comptaOpacs(v.plot()->imatgeRetinguda(), kRatlla), 0);
}

void TstForm2Notes::botoPremut()
{
    Visor v;
    v.omple(1, [](int) { return 100; });
    emit v.plot()->botoPremut(Qt::LeftButton, 1234.5, 678.25);
    QCOMPARE(v.plot()->posicioActual(), QPointF(1234.5, 678.25));

    // The right button is the reset: start-up range, buttons back, the position kept.
    control<Boto3D>(*v.f2, "Zoom2")->click();
    QVERIFY(v.ordres(false));
    v.m->canalInicial = 512;
    v.m->canalFinal = 768;
    v.m->canalsVisibles = 256;
    emit v.plot()->botoPremut(Qt::RightButton, 50, 60);
    QCOMPARE(v.m->canalInicial, 0);
    QCOMPARE(v.m->canalFinal, 2047);
    QCOMPARE(v.m->canalsVisibles, 2050);
    QCOMPARE(v.f2->seleccio().numClic, 0);
    QVERIFY(v.ordres(true));
    QCOMPARE(v.plot()->posicioActual(), QPointF(1234.5, 678.25));

    // Any other button does neither.
    emit v.plot()->botoPremut(Qt::MiddleButton, 10, 10);
    QCOMPARE(v.plot()->posicioActual(), QPointF(1234.5, 678.25));
}

void TstForm2Notes::sobreElsFills_data()
{
    QTest::addColumn<QString>("fill"); // what lies under the pointer: the moving note, the eraser, a label
    QTest::addColumn<QPoint>("pas");   // one step of the pointer, in pixels of the plot
    QTest::newRow("nota cap a la dreta") << "nota" << QPoint(1, 0);
    QTest::newRow("nota cap avall") << "nota" << QPoint(0, 1);
    QTest::newRow("nota en diagonal") << "nota" << QPoint(1, 1);
    QTest::newRow("nota cap a l'esquerra") << "nota" << QPoint(-1, 0);
    QTest::newRow("goma cap a la dreta") << "goma" << QPoint(1, 0);
    QTest::newRow("goma cap amunt") << "goma" << QPoint(0, -1);
    QTest::newRow("sobre Escala:") << "Label2" << QPoint(1, 0);
}

void TstForm2Notes::sobreElsFills()
{
    QFETCH(QString, fill);
    QFETCH(QPoint, pas);

    // The pointer moved by the window system in small steps, so every step after the first lands on
    // the control that follows it (or on the label it crosses), not on the bare plot.
    Visor v;
    AreaDibuix* plot = v.plot();
    QPoint p(150, 120);
    if (fill == QLatin1String("nota")) {
        control<Boto3D>(*v.f2, "notas2")->click();
        v.nota("abcdefgh");
        v.f2->Label9_Click();
    } else if (fill == QLatin1String("goma")) {
        control<Boto3D>(*v.f2, "Borrar2")->click();
        QTest::mouseClick(control<Imatge>(*v.f2, "goma"), Qt::LeftButton);
    } else {
        p = control<Etiqueta>(*v.f2, "Label2")->geometry().topLeft() + QPoint(2, 4);
    }
    QTest::mouseMove(plot, p);
    QTest::mouseMove(plot, p);
    for (int k = 0; k < 30; ++k) {
        p += pas;
        QTest::mouseMove(plot, p);
    }

    // On a real display the server sends the moves back later: wait for the last one.
    if (fill == QLatin1String("nota")) {
        QTRY_VERIFY(v.label(1)->geometry().contains(p + QPoint(1, 1)));
        QVERIFY((v.label(1)->pos() - p).manhattanLength() <= 1);
    } else if (fill == QLatin1String("goma")) {
        QTRY_VERIFY(control<Imatge>(*v.f2, "goma")->geometry().contains(p));
        QVERIFY((control<Imatge>(*v.f2, "goma")->geometry().center() - p).manhattanLength() <= 2);
    } else {
        QVERIFY(control<Etiqueta>(*v.f2, "Label2")->geometry().contains(p));
    }
    // The readout follows the pointer there too.
    const double x = plot->aTwips(QPointF(p)).x();
    const double canal = (x - 300) * v.m->canalsVisibles / (v.m->ampladaGrafic - 600.0) + v.m->canalInicial;
    QTRY_COMPARE(control<Etiqueta>(*v.f2, "LabelXmouse")->caption(), QString::fromStdString(textSimple(canal)));
}

QTEST_MAIN(TstForm2Notes)
#include "tst_form2_notes.moc"
