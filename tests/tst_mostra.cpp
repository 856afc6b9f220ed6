// What a user sees on a real display: which window takes the keyboard, and at what size the main
// window first shows. The offscreen platform activates and sizes windows by itself, so these run
// on an X server (xcb), with or without a window manager.
#include "Aplicacio.h"
#include "AreaDibuix.h"
#include "Form1.h"
#include "GeometriaGrafic.h"
#include "Form2.h"
#include "Form4.h"
#include "FormIdentificar.h"
#include "Magatzem.h"
#include "MissatgesFals.h"
#include "Serveis.h"
#include "Sessio.h"
#include "Textos.h"
#include "Twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

bool fora()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen") ||
           QGuiApplication::platformName() == QLatin1String("minimal");
}

template <class T = QWidget> T* control(QWidget& finestra, const char* nom)
{
    T* w = finestra.findChild<T*>(QLatin1String(nom));
    if (!w)
        qFatal("no control %s in %s", nom, qPrintable(finestra.objectName()));
    return w;
}

// The first size the window system showed a window at.
class PrimerFotograma : public QObject {
public:
    QSize mida;

protected:
    bool eventFilter(QObject* objecte, QEvent* event) override
    {
        auto* w = qobject_cast<QWindow*>(objecte);
        if (w && event->type() == QEvent::Expose && w->isExposed() && mida.isEmpty())
            mida = w->size();
        return QObject::eventFilter(objecte, event);
    }
};

// The splash hands over to the main window through its own timer, as at program start.
void arrenca(Aplicacio& app)
{
    app.inicia();
    Form4& f4 = app.finestraInici();
    QTRY_VERIFY_WITH_TIMEOUT(f4.isHidden(), 10000);
}

// Closes the message box the program shows next, with Escape once it has the keyboard, and says
// whether it ever had it; the box runs its own event loop, so this watches from a timer.
class TancaCaixa : public QObject {
public:
    TancaCaixa()
    {
        m_rellotge.setInterval(10);
        connect(&m_rellotge, &QTimer::timeout, this, [this] {
            auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caixa || !caixa->windowHandle() || QGuiApplication::focusWindow() != caixa->windowHandle())
                return;
            teclat = true;
            text = caixa->text();
            m_rellotge.stop();
            QTest::keyClick(caixa, Qt::Key_Escape);
        });
        m_rellotge.start();
    }
    bool teclat = false;
    QString text;

private:
    QTimer m_rellotge;
};

// A sample loaded through the main window, the viewer opened over it and a region evaluated.
void regioAvaluada(Aplicacio& app)
{
    Form1& f1 = app.finestraPrincipal();
    control<QWidget>(f1, "FitxObrir")->setProperty("text", QStringLiteral(ZENTAVO_SAMPLES_DIR "/mostra1.cal"));
    f1.Command1Abrir_Click(0);
    control<QAbstractButton>(f1, "Command3DZoom")->click();
    Form2& f2 = app.form2();
    Magatzem& m = app.magatzem();
    QTRY_COMPARE(QGuiApplication::focusWindow(), f2.windowHandle());
    auto* plot = control<AreaDibuix>(f2, "PictureGeneral");
    control<QAbstractButton>(f2, "ROI")->click();
    for (int canal : {1000, 1040}) {
        const double x = GeometriaGrafic::delMagatzem(m).xEspectre(canal);
        emit plot->moviment(Qt::NoButton, x, m.alcadaGrafic / 2.0);
        emit plot->botoPremut(Qt::LeftButton, x, m.alcadaGrafic / 2.0);
        emit plot->clic();
    }
}

} // namespace

Q_DECLARE_METATYPE(std::function<QWidget*(Aplicacio&)>)

class TstMostra : public QObject {
    Q_OBJECT
private slots:
    void tecladeDespresDelRelleu();
    void tecladeDespresDEixir_data();
    void tecladeDespresDEixir();
    void tecladeDespresDUnaCaixa_data();
    void tecladeDespresDUnaCaixa();
    void tecladeDespresDeLAbout();
    void tecladeDespresDeLInforme();
    void primerFotogramaMaximitzat();
    void restauradaPerLaZonaClient();
};

void TstMostra::tecladeDespresDelRelleu()
{
    if (fora())
        QSKIP("the offscreen platform activates every window it shows: who takes the keyboard needs a real display");
    MissatgesFals missatges;
    Aplicacio app(missatges);
    arrenca(app);
    Form1& f1 = app.finestraPrincipal();
    QTRY_COMPARE(QGuiApplication::focusWindow(), f1.windowHandle());
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&f1));
    // Alt+F opens "&Fitxer" without a click first.
    auto* menu = control<QMenu>(f1, "menufitxer");
    QWidget* on = QApplication::focusWidget() ? QApplication::focusWidget() : &f1;
    QTest::keyClick(on, Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(menu->isVisible());
    menu->close();
}

void TstMostra::tecladeDespresDEixir_data()
{
    QTest::addColumn<bool>("perVisor"); // opened by "Visor" (main window hidden) or the preview's double click
    QTest::newRow("Visor") << true;
    QTest::newRow("doble clic a la vista prèvia") << false;
}

void TstMostra::tecladeDespresDEixir()
{
    if (fora())
        QSKIP("the offscreen platform activates every window it shows: who takes the keyboard needs a real display");
    QFETCH(bool, perVisor);
    MissatgesFals missatges;
    Aplicacio app(missatges);
    arrenca(app);
    Form1& f1 = app.finestraPrincipal();
    QTRY_COMPARE(QGuiApplication::focusWindow(), f1.windowHandle());
    if (perVisor)
        control<QAbstractButton>(f1, "Command3DZoom")->click();
    else
        QTest::mouseDClick(control(f1, "PictureTitular"), Qt::LeftButton, {}, QPoint(40, 40));
    Form2& f2 = app.form2();
    QTRY_COMPARE(QGuiApplication::focusWindow(), f2.windowHandle());
    QCOMPARE(f1.isVisible(), !perVisor);

    control<QAbstractButton>(f2, "Eixir2")->click();
    QVERIFY(f2.isHidden());
    QTRY_COMPARE(QGuiApplication::focusWindow(), f1.windowHandle());
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&f1));
}

void TstMostra::tecladeDespresDUnaCaixa_data()
{
    // What puts the box up, returning the window it comes over.
    using Obre = std::function<QWidget*(Aplicacio&)>;
    QTest::addColumn<Obre>("obre");
    QTest::addColumn<QString>("text");
    QTest::newRow("Obrir with no file") << Obre([](Aplicacio& app) -> QWidget* {
        app.finestraPrincipal().Command1Abrir_Click(0);
        return &app.finestraPrincipal();
    }) << QString::fromUtf8(textos::seleccionaArxiu);
    QTest::newRow("Eixir answered No") << Obre([](Aplicacio& app) -> QWidget* {
        control<QAbstractButton>(app.finestraPrincipal(), "Command3DEixir")->click();
        return &app.finestraPrincipal();
    }) << QString::fromUtf8(textos::estasSegur);
    QTest::newRow("the viewer's Eixir item answered No") << Obre([](Aplicacio& app) -> QWidget* {
        control<QAbstractButton>(app.finestraPrincipal(), "Command3DZoom")->click();
        if (!QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == app.form2().windowHandle(); }))
            return nullptr;
        app.form2().menu2eixir_Click();
        return &app.form2();
    }) << QString::fromUtf8(textos::estasSegur);
    QTest::newRow("Treu l'espectre answered No") << Obre([](Aplicacio& app) -> QWidget* {
        Form1& f1 = app.finestraPrincipal();
        control<QWidget>(f1, "FitxObrir")->setProperty("text", QStringLiteral(ZENTAVO_SAMPLES_DIR "/mostra2.cal"));
        f1.Command1Abrir_Click(0);
        f1.treuEspectre(0);
        return &f1;
    }) << QString::fromUtf8(textos::treureEspectre);
}

void TstMostra::tecladeDespresDUnaCaixa()
{
    if (fora())
        QSKIP("the offscreen platform activates every window it shows: who takes the keyboard needs a real display");
    using Obre = std::function<QWidget*(Aplicacio&)>;
    QFETCH(Obre, obre);
    QFETCH(QString, text);
    MissatgesQt missatges;
    Aplicacio app(missatges);
    arrenca(app);
    QTRY_COMPARE(QGuiApplication::focusWindow(), app.finestraPrincipal().windowHandle());
    TancaCaixa tanca;
    QWidget* sota = obre(app);
    QVERIFY(sota);
    QVERIFY(tanca.teclat);
    QVERIFY2(tanca.text.startsWith(text), qPrintable(tanca.text));
    QTRY_COMPARE(QGuiApplication::focusWindow(), sota->windowHandle());
    QCOMPARE(QApplication::activeWindow(), sota);
}

void TstMostra::tecladeDespresDeLAbout()
{
    if (fora())
        QSKIP("the offscreen platform activates every window it shows: who takes the keyboard needs a real display");
    MissatgesFals missatges;
    Aplicacio app(missatges);
    arrenca(app);
    Form1& f1 = app.finestraPrincipal();
    QTRY_COMPARE(QGuiApplication::focusWindow(), f1.windowHandle());
    f1.menuabout_Click();
    Form4& f4 = app.finestraInici();
    QTRY_COMPARE(QGuiApplication::focusWindow(), f4.windowHandle());
    control<QAbstractButton>(f4, "Comi")->click();
    QVERIFY(f4.isHidden());
    QTRY_COMPARE(QGuiApplication::focusWindow(), f1.windowHandle());
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&f1));
}

void TstMostra::tecladeDespresDeLInforme()
{
    if (fora())
        QSKIP("the offscreen platform activates every window it shows: who takes the keyboard needs a real display");
    MissatgesFals missatges;
    Aplicacio app(missatges);
    arrenca(app);
    regioAvaluada(app);
    QVERIFY(missatges.mostrats.empty());
    Form2& f2 = app.form2();
    control<QAbstractButton>(f2, "Command1")->click();
    auto* informe = f2.findChild<FormIdentificar*>(QStringLiteral("FormIdentificar"));
    QVERIFY(informe);
    QTRY_COMPARE(QGuiApplication::focusWindow(), informe->windowHandle());
    control<QAbstractButton>(*informe, "Acceptar")->click();
    QVERIFY(informe->isHidden());
    QTRY_COMPARE(QGuiApplication::focusWindow(), f2.windowHandle());
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&f2));
}

void TstMostra::primerFotogramaMaximitzat()
{
    if (fora())
        QSKIP(
            "the offscreen platform sizes a maximized window before it shows it: the first frame needs a real display");
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form1& f1 = app.finestraPrincipal();
    f1.winId();
    PrimerFotograma primer;
    f1.windowHandle()->installEventFilter(&primer);
    arrenca(app);
    QTRY_VERIFY(!primer.mida.isEmpty());
    // Nothing may fill the screen later: the first frame already does (less a window manager's frame).
    const QRect lliure = f1.screen()->availableGeometry();
    QVERIFY2(primer.mida.width() >= lliure.width() * 9 / 10 && primer.mida.height() >= lliure.height() * 9 / 10,
             qPrintable(QStringLiteral("first shown at %1 x %2 on %3 x %4")
                            .arg(primer.mida.width())
                            .arg(primer.mida.height())
                            .arg(lliure.width())
                            .arg(lliure.height())));
}

void TstMostra::restauradaPerLaZonaClient()
{
    MissatgesFals missatges;
    Aplicacio app(missatges);
    arrenca(app);
    Form1& f1 = app.finestraPrincipal();
    QVERIFY(QTest::qWaitForWindowExposed(&f1));
    const sessio::GestorFinestres gestor = sessio::gestorFinestres();
    if (gestor != sessio::GestorFinestres::Cap && gestor != sessio::GestorFinestres::Desconegut)
        QSKIP("a window manager runs: it restores the window, not the program");
    // Restored as a window manager would, or the user through one: the client area, below the menu
    // bar, takes its place on the screen.
    f1.setWindowState(Qt::WindowNoState);
    const QRect restaurat = EscalaTwips::pantalla().toPixel(RectTwips{2505, 1995, 7485, 5685});
    QWidget* client = f1.centralWidget();
    QTRY_COMPARE(client->mapToGlobal(QPoint(0, 0)), restaurat.topLeft());
    QTRY_COMPARE(client->size(), restaurat.size());
    QVERIFY(f1.menuBar()->isVisible());
    QVERIFY(f1.menuBar()->mapToGlobal(QPoint(0, 0)).y() < restaurat.top());
}

QTEST_MAIN(TstMostra)
#include "tst_mostra.moc"
