// What a user sees on a real display: which window takes the keyboard, and at what size the main
// window first shows. The offscreen platform activates and sizes windows by itself, so these run
// on an X server (xcb), with or without a window manager.
#include "Aplicacio.h"
#include "Form1.h"
#include "Form2.h"
#include "Form4.h"
#include "MissatgesFals.h"
#include "Sessio.h"
#include "Twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

bool fora()
{
    return QGuiApplication::platformName() == QLatin1String("offscreen") ||
           QGuiApplication::platformName() == QLatin1String("minimal");
}

template <class T = QWidget>
T* control(QWidget& finestra, const char* nom)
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

} // namespace

class TstMostra : public QObject {
    Q_OBJECT
private slots:
    void tecladeDespresDelRelleu();
    void tecladeDespresDEixir_data();
    void tecladeDespresDEixir();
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

void TstMostra::primerFotogramaMaximitzat()
{
    if (fora())
        QSKIP("the offscreen platform sizes a maximized window before it shows it: the first frame needs a real display");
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
