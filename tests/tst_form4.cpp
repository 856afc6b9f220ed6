#include "Aplicacio.h"
#include "Control.h"
#include "Controls.h"
#include "Fonts.h"
#include "Form1.h"
#include "Form4.h"
#include "Imatges.h"
#include "MissatgesFals.h"
#include "Twips.h"

#include <QAction>
#include <QApplication>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

class TstForm4 : public QObject {
    Q_OBJECT
private slots:
    void disposicio_data();
    void disposicio();
    void finestra();
    void iniciSenseBoto();
    void relleu();
    void principalPreparada();
    void relleuPelRellotge();
    void about();
};

void TstForm4::disposicio_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("pare");
    QTest::addColumn<QRect>("rect");
    const EscalaTwips e = EscalaTwips::pantalla();
    QTest::newRow("Panelcomi") << "Panelcomi"
                               << "Form4" << e.toPixel(RectTwips{1800, 5280, 3975, 735});
    QTest::newRow("Comi") << "Comi"
                          << "Panelcomi" << e.toPixel(RectTwips{120, 120, 3735, 495});
    QTest::newRow("Picture1") << "Picture1"
                              << "Form4" << e.toPixel(RectTwips{5160, 4440, 480, 480});
    QTest::newRow("Panel3D1") << "Panel3D1"
                              << "Form4" << e.toPixel(RectTwips{1800, 1680, 4040, 735});
}

void TstForm4::disposicio()
{
    QFETCH(QString, nom);
    QFETCH(QString, pare);
    QFETCH(QRect, rect);
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form4& f4 = app.finestraInici();
    const auto trobats = f4.findChildren<QWidget*>(nom);
    QCOMPARE(trobats.size(), 1);
    QCOMPARE(trobats.first()->parentWidget()->objectName(), pare);
    QCOMPARE(trobats.first()->geometry(), rect);
}

void TstForm4::finestra()
{
    MissatgesFals missatges;
    Aplicacio app(missatges);
    Form4& f4 = app.finestraInici();
    QVERIFY(f4.isWindow());
    QVERIFY(f4.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(f4.windowTitle(), QStringLiteral(" "));
    QCOMPARE(f4.geometry(), EscalaTwips::pantalla().toPixel(RectTwips{2295, 1530, 7560, 6615}));
    QCOMPARE(control<BotoPush>(f4, "Comi")->text(), QStringLiteral(" Acceptar"));
    QCOMPARE(control<BotoPush>(f4, "Comi")->font().family(), fonts::courier(12).family());
    QCOMPARE(control<BotoPush>(f4, "Comi")->font().pointSizeF(), 12.0);
    QVERIFY(control<BotoPush>(f4, "Comi")->font().bold());
    QVERIFY(control<Panell3D>(f4, "Panelcomi")->isHidden());
    QCOMPARE(control<Panell3D>(f4, "Panelcomi")->caption(), QStringLiteral(" "));
    // One line of about forty characters with a year and a name.
    const QString avis = control<Panell3D>(f4, "Panel3D1")->caption();
    QVERIFY2(avis.size() >= 30 && avis.size() <= 50, qPrintable(avis));
    QVERIFY(!avis.contains(QLatin1Char('\n')));
    QVERIFY(QRegularExpression(QStringLiteral("\\b(19|20)\\d\\d\\b")).match(avis).hasMatch());
    QCOMPARE(f4.findChild<QTimer*>(QStringLiteral("Timer1"))->interval(), 100);
    QCOMPARE(f4.espera(), 100);
    QVERIFY(!f4.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    // The main window is made only by the hand-over.
    QVERIFY(!f4.isVisible());

    // The picture fills the window from its top-left corner.
    f4.show();
    const QImage vist = f4.grab().toImage();
    const QImage fons = imatge(Dibuix::Splash).toImage().convertToFormat(vist.format());
    QVERIFY(!fons.isNull());
    const QPoint sonda(3, 3);
    QCOMPARE(vist.pixel(sonda), fons.pixel(sonda));
}

void TstForm4::iniciSenseBoto()
{
    MissatgesFals missatges;
    Aplicacio app(missatges);
    app.inicia();
    Form4& f4 = app.finestraInici();
    QVERIFY(f4.isVisible());
    QVERIFY(!f4.isMaximized());
    QVERIFY(!control<Panell3D>(f4, "Panelcomi")->isVisible());
    QVERIFY(f4.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
}

void TstForm4::relleu()
{
    MissatgesFals missatges;
    Aplicacio app(missatges);
    app.inicia();
    Form4& f4 = app.finestraInici();
    f4.Timer1_Timer();
    Form1& f1 = app.finestraPrincipal();
    QVERIFY(f1.isVisible());
    QVERIFY(f1.windowState() & Qt::WindowMaximized);
    // The main window's start-up ran.
    QCOMPARE(control<Combo>(f1, "ComboExtensions")->count(), 5);
    QVERIFY(f4.isHidden());
    QVERIFY(!control<Panell3D>(f4, "Panelcomi")->isHidden());
    QVERIFY(!f4.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    QVERIFY(missatges.mostrats.empty());
}

void TstForm4::principalPreparada()
{
    MissatgesFals missatges;
    Aplicacio app(missatges);
    app.inicia();
    Form4& f4 = app.finestraInici();
    app.preparaPrincipal();
    // Built, its start-up run, and hidden behind the splash until the hand-over.
    const QList<Form1*> fetes = [] {
        QList<Form1*> l;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<Form1*>(w))
                l.append(f);
        return l;
    }();
    QCOMPARE(fetes.size(), 1);
    Form1* f1 = fetes.front();
    QVERIFY(f1->isHidden());
    QCOMPARE(control<Combo>(*f1, "ComboExtensions")->count(), 5);
    QVERIFY(f4.isVisible());
    QVERIFY(f4.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    app.preparaPrincipal();
    QCOMPARE(&app.finestraPrincipal(), f1);
    // The hand-over shows that same window.
    f4.Timer1_Timer();
    QVERIFY(f1->isVisible());
    QVERIFY(f4.isHidden());
    QVERIFY(missatges.mostrats.empty());
}

void TstForm4::relleuPelRellotge()
{
    MissatgesFals missatges;
    Aplicacio app(missatges);
    app.inicia();
    Form4& f4 = app.finestraInici();
    // Waits for the event, not for a time: the window appears when the timer has fired.
    QTRY_VERIFY_WITH_TIMEOUT(f4.isHidden(), 10000);
    QVERIFY(app.finestraPrincipal().isVisible());
    QVERIFY(!f4.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    QVERIFY(!control<Panell3D>(f4, "Panelcomi")->isHidden());
}

void TstForm4::about()
{
    MissatgesFals missatges;
    Aplicacio app(missatges);
    app.inicia();
    Form4& f4 = app.finestraInici();
    f4.Timer1_Timer();
    Form1& f1 = app.finestraPrincipal();

    control<QAction>(f1, "menuabout")->trigger();
    QVERIFY(f4.isVisible());
    QVERIFY(control<BotoPush>(f4, "Comi")->isVisible());
    QVERIFY(f1.isVisible());
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(!f4.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    // Shown again while up, it stays.
    control<QAction>(f1, "menuabout")->trigger();
    QVERIFY(f4.isVisible());

    QTest::mouseClick(control<BotoPush>(f4, "Comi"), Qt::LeftButton);
    QVERIFY(f4.isHidden());
    QVERIFY(f1.isVisible());
    QVERIFY(!control<Panell3D>(f4, "Panelcomi")->isHidden());
    control<QAction>(f1, "menuabout")->trigger();
    QVERIFY(f4.isVisible());
    QVERIFY(control<BotoPush>(f4, "Comi")->isVisible());
}

QTEST_MAIN(TstForm4)
#include "tst_form4.moc"
