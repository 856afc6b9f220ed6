// What a screen reader finds in the real windows: the accessible tree, roles and names, what it is told
// while a file loads and after a region is evaluated, the tooltips of picture-only buttons, the menus'
// Alt letters and the keyboard order of the main window's commands.

#include "ProgramaIniciat.h"
#include "Accessibilitat.h"
#include "Aplicacio.h"
#include "AreaDibuix.h"
#include "Control.h"
#include "Controls.h"
#include "Form1.h"
#include "Form2.h"
#include "GeometriaGrafic.h"
#include "Form4.h"
#include "Llistes.h"
#include "Magatzem.h"
#include "MissatgesFals.h"
#include "Textos.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHelpEvent>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QToolTip>

#include <functional>
#include <memory>
#include <vector>

namespace {

QString mostra(const QString& nom) { return QDir(QStringLiteral(ZENTAVO_SAMPLES_DIR)).absoluteFilePath(nom); }

// The whole program, built as it starts: the main window shown, the viewer created with it.
struct Programa : ProgramaIniciat {
    Form2& f2 = app.form2();

    QWidget& finestra(int n)
    {
        if (n == 1)
            return f1;
        if (n == 2)
            return f2;
        return app.finestraInici();
    }

    void carrega(const QString& cami, int opcio)
    {
        control<QuadreText>(f1, "FitxObrir")->setText(cami);
        elementDe<Opcio3D>(f1, "OptionEx", std::size_t(opcio))->setChecked(true);
        QTest::mouseClick(elementDe<BotoPush>(f1, "Command1Abrir", 0), Qt::LeftButton);
    }
};

// Shows a window and makes it the active one, as a user's click on it would.
bool activa(QWidget& w)
{
    w.show();
    w.raise();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    return QTest::qWaitForWindowActive(&w);
}

void recorre(QAccessibleInterface* i, const std::function<void(QAccessibleInterface*)>& visita, int fondaria = 0)
{
    if (!i || fondaria > 40)
        return;
    visita(i);
    for (int k = 0; k < i->childCount(); ++k)
        recorre(i->child(k), visita, fondaria + 1);
}

// The interface of an object as a screen reader reaches it: walking down from its window.
QAccessibleInterface* enArbre(QWidget& finestra, const QObject* objecte)
{
    QAccessibleInterface* trobada = nullptr;
    recorre(QAccessible::queryAccessibleInterface(&finestra), [&](QAccessibleInterface* i) {
        if (!trobada && i->object() == objecte)
            trobada = i;
    });
    return trobada;
}

QString nom(QAccessibleInterface* i) { return i ? i->text(QAccessible::Name) : QString(); }

QStringList nomsFills(QAccessibleInterface* i)
{
    QStringList noms;
    for (int k = 0; i && k < i->childCount(); ++k)
        noms << nom(i->child(k));
    return noms;
}

} // namespace

class TstAccessibilitat : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // the toolkit's helpers on their own
    void textLlegible_data();
    void textLlegible();
    void contenidors();
    void llegeixPer();
    void tabuladorALaTriada_data();
    void tabuladorALaTriada();

    // the tree itself
    void arbreConsistent_data();
    void arbreConsistent();
    void controls_data();
    void controls();

    // picture-only buttons
    void botonsImatge_data();
    void botonsImatge();
    void capBotoMut();

    // what changes while the program runs
    void memoriaIRellotge();
    void casellaDespresCarrega();
    void galguesDurantCarrega_data();
    void galguesDurantCarrega();
    void resultatsRegio();
    void llistesICombo();

    // menus and keyboard
    void menus_data();
    void menus();
    void ordresBarra_data();
    void ordresBarra();
    void ordreTabulacio_data();
    void ordreTabulacio();

private:
    std::unique_ptr<Programa> p;
};

void TstAccessibilitat::initTestCase() { QAccessible::setActive(true); }

void TstAccessibilitat::init() { p = std::make_unique<Programa>(); }

void TstAccessibilitat::cleanup()
{
    QToolTip::hideText();
    p.reset();
}

// ---------------------------------------------------------------------------------------------------
// The toolkit's helpers on their own

void TstAccessibilitat::textLlegible_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("llegit");
    QTest::newRow("lletra d'accés") << "&Fitxer"
                                    << "Fitxer";
    QTest::newRow("lletra al mig") << "Ei&xir"
                                   << "Eixir";
    QTest::newRow("ampersand doble") << "R&&D"
                                     << "R&D";
    QTest::newRow("ampersand final") << "Grau&"
                                     << "Grau";
    QTest::newRow("blancs al voltant i dins") << " M  ="
                                              << "M =";
    QTest::newRow("blancs que fan dues línies") << "Unitats de     l´Energia"
                                                << "Unitats de l´Energia";
    QTest::newRow("només blancs") << "  "
                                  << "";
    QTest::newRow("buit") << ""
                          << "";
    QTest::newRow("accents") << "Memòria"
                             << "Memòria";
}

void TstAccessibilitat::textLlegible()
{
    QFETCH(QString, caption);
    QFETCH(QString, llegit);
    QCOMPARE(accessibilitat::textLlegible(caption), llegit);
}

// A frame inside a frame is read by its own caption, and what stands in it by the inner frame's; a panel
// is a plain container read by its caption.
void TstAccessibilitat::contenidors()
{
    // Taken away afterwards: the windows' own tests below must find it installed by the windows.
    struct Factoria {
        Factoria() { accessibilitat::registra(); }
        ~Factoria() { accessibilitat::retira(); }
    } factoria;
    Marc3D fora(QStringLiteral("Cursor"));
    auto* dins = new Marc3D(QStringLiteral("Mo&v."), &fora);
    auto* buit = new Marc3D(QStringLiteral("  "), &fora);
    auto* gir = new BotoGir(dins);
    fora.show();
    QCOMPARE(nom(QAccessible::queryAccessibleInterface(&fora)), QStringLiteral("Cursor"));
    QAccessibleInterface* i = QAccessible::queryAccessibleInterface(dins);
    QCOMPARE(i->role(), QAccessible::Grouping);
    QCOMPARE(nom(i), QStringLiteral("Mov."));
    QCOMPARE(nom(QAccessible::queryAccessibleInterface(buit)), QString());
    QCOMPARE(nom(QAccessible::queryAccessibleInterface(gir)), QStringLiteral("Mov."));
    // A name given by the window wins, and a new caption is read at once.
    buit->setAccessibleName(QStringLiteral("Velocitat"));
    QCOMPARE(nom(QAccessible::queryAccessibleInterface(buit)), QStringLiteral("Velocitat"));
    dins->setTitle(QStringLiteral("Pas"));
    QCOMPARE(nom(i), QStringLiteral("Pas"));

    auto* panell = new Panell3D(&fora);
    panell->posaCaption(QStringLiteral(" 1024 KB de Memória Lliure."));
    QAccessibleInterface* ip = QAccessible::queryAccessibleInterface(panell);
    QCOMPARE(ip->role(), QAccessible::Pane);
    QCOMPARE(nom(ip), QStringLiteral(" 1024 KB de Memória Lliure."));
    QCOMPARE(ip->parent(), QAccessible::queryAccessibleInterface(&fora));
}

void TstAccessibilitat::llegeixPer()
{
    QWidget pare;
    auto* caixaEtiqueta = new Panell3D(&pare);
    auto* caixaText = new Panell3D(&pare);
    auto* etiqueta = new Etiqueta(QStringLiteral(" M  ="), caixaEtiqueta);
    auto* text = new QuadreText(caixaText);
    // In another container Qt alone finds no label.
    QVERIFY(nom(QAccessible::queryAccessibleInterface(text)).isEmpty());
    accessibilitat::llegeixPer(text, etiqueta);
    QCOMPARE(nom(QAccessible::queryAccessibleInterface(text)), QStringLiteral("M ="));
    QCOMPARE(etiqueta->buddy(), text);
    accessibilitat::llegeixPer(nullptr, etiqueta);
    accessibilitat::llegeixPer(text, nullptr);
    QCOMPARE(nom(QAccessible::queryAccessibleInterface(text)), QStringLiteral("M ="));
}

void TstAccessibilitat::tabuladorALaTriada_data()
{
    QTest::addColumn<int>("triada");  // -1: none chosen
    QTest::addColumn<int>("despres"); // chosen afterwards by the program, -1: no change
    QTest::addColumn<QString>("parada");
    QTest::newRow("la primera") << 0 << -1 << "a";
    QTest::newRow("la segona") << 1 << -1 << "b";
    QTest::newRow("la tercera") << 2 << -1 << "c";
    QTest::newRow("cap: la primera") << -1 << -1 << "a";
    QTest::newRow("canviada després") << 0 << 2 << "c";
}

void TstAccessibilitat::tabuladorALaTriada()
{
    QFETCH(int, triada);
    QFETCH(int, despres);
    QFETCH(QString, parada);

    QWidget w;
    auto* abans = new QuadreText(&w);
    abans->setObjectName(QStringLiteral("abans"));
    QList<QAbstractButton*> opcions;
    auto* grup = new Panell3D(&w);
    for (const char* n : {"a", "b", "c"}) {
        auto* o = new Opcio3D(QLatin1String(n), grup);
        o->setObjectName(QLatin1String(n));
        opcions << o;
    }
    auto* despresBoto = new BotoPush(QStringLiteral("Obrir"), &w);
    despresBoto->setObjectName(QStringLiteral("despres"));
    if (triada >= 0)
        opcions[triada]->setChecked(true);
    accessibilitat::tabuladorALaTriada(opcions);
    if (despres >= 0)
        opcions[despres]->setChecked(true);

    QVERIFY(activa(w));
    abans->setFocus(Qt::TabFocusReason);
    QTest::keyClick(abans, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget()->objectName(), parada);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), despresBoto);
    QTest::keyClick(despresBoto, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget()->objectName(), parada);
}

// ---------------------------------------------------------------------------------------------------
// The tree

void TstAccessibilitat::arbreConsistent_data()
{
    QTest::addColumn<int>("finestra");
    QTest::newRow("principal") << 1;
    QTest::newRow("visor") << 2;
    QTest::newRow("inici") << 4;
}

// A screen reader moves up and down the tree: every child names its parent and its own place, and every
// control the layout names is somewhere in it.
void TstAccessibilitat::arbreConsistent()
{
    QFETCH(int, finestra);
    QWidget& w = p->finestra(finestra);
    w.show();
    QSet<const QObject*> visitats;
    QStringList errors;
    recorre(QAccessible::queryAccessibleInterface(&w), [&](QAccessibleInterface* i) {
        visitats.insert(i->object());
        if (!i->isValid())
            errors << QStringLiteral("invalid: %1").arg(nom(i));
        for (int k = 0; k < i->childCount(); ++k) {
            QAccessibleInterface* fill = i->child(k);
            const QString on = i->object() ? i->object()->objectName() : QString();
            if (!fill) {
                errors << QStringLiteral("%1: child %2 missing").arg(on).arg(k);
                continue;
            }
            if (fill->parent() != i)
                errors << QStringLiteral("%1: child %2 (%3) names another parent").arg(on).arg(k).arg(nom(fill));
            if (i->indexOfChild(fill) != k)
                errors << QStringLiteral("%1: child %2 (%3) at index %4")
                              .arg(on)
                              .arg(k)
                              .arg(nom(fill))
                              .arg(i->indexOfChild(fill));
        }
    });
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));

    QStringList fora;
    int controls = 0;
    for (QWidget* c : w.findChildren<QWidget*>()) {
        if (c->objectName().isEmpty() || c->objectName().startsWith(QLatin1String("qt_")) || c->isWindow())
            continue;
        ++controls;
        if (!visitats.contains(c))
            fora << c->objectName();
    }
    QVERIFY2(fora.isEmpty(), qPrintable(fora.join(QStringLiteral(", "))));
    QVERIFY(controls >= 4);
}

void TstAccessibilitat::controls_data()
{
    QTest::addColumn<int>("finestra");
    QTest::addColumn<QString>("objecte");
    QTest::addColumn<int>("rol");
    QTest::addColumn<QString>("nom");

    const int boto = QAccessible::PushButton;
    // Buttons read as shown; leading blanks of a caption are not read aloud.
    QTest::newRow("Obrir") << 1 << "Command1Abrir(0)" << boto << "Obrir";
    QTest::newRow("Visor") << 1 << "Command3DZoom" << boto << "Visor";
    QTest::newRow("Eixir") << 1 << "Command3DEixir" << boto << "Eixir";
    QTest::newRow("OK del calibratge") << 1 << "Command1" << boto << "OK";
    QTest::newRow("Calibrat") << 1 << "Command3" << boto << "Calibrat";
    QTest::newRow("Memòria") << 1 << "Command2" << boto << "Memòria";
    QTest::newRow("OK del visor") << 2 << "Command3D1" << boto << "OK";
    QTest::newRow("Identificar") << 2 << "Command1" << boto << "Identificar";
    QTest::newRow("ROI") << 2 << "ROI" << boto << "ROI";
    QTest::newRow("Acceptar") << 4 << "Comi" << boto << "Acceptar";
    QTest::newRow("opció .cal") << 1 << "OptionEx(0)" << int(QAccessible::RadioButton) << ".cal";
    QTest::newRow("opció .bin") << 1 << "OptionEx(1)" << int(QAccessible::RadioButton) << ".bin";
    // Spin buttons are read by the frame they stand in.
    QTest::newRow("gir Mov.") << 2 << "Spin2" << int(QAccessible::SpinBox) << "Mov.";
    QTest::newRow("gir Vel") << 2 << "Spin1" << int(QAccessible::SpinBox) << "Vel";
    // A frame inside another is read by its own caption.
    const int grup = QAccessible::Grouping;
    QTest::newRow("marc Cursor") << 2 << "Framecursor" << grup << "Cursor";
    QTest::newRow("marc Mov.") << 2 << "Frame3D6" << grup << "Mov.";
    QTest::newRow("marc Vel") << 2 << "Frame3D5" << grup << "Vel";
    QTest::newRow("marc Cursor-Mouse") << 2 << "Frame3D2" << grup << "Cursor-Mouse";
    QTest::newRow("marc tipus d'arxiu") << 1 << "Frame1(0)" << grup << "Seleccionar tipus d´arxiu";
    QTest::newRow("espectres") << 2 << "PictureGeneral" << int(QAccessible::Graphic) << "Espectres";
    QTest::newRow("vista prèvia") << 1 << "PictureTitular" << int(QAccessible::Graphic) << "Vista prèvia";
    // Text boxes: by the label beside them, or by what they hold where no label stands.
    const int text = QAccessible::EditableText;
    QTest::newRow("text M") << 1 << "eme" << text << "M =";
    QTest::newRow("text N") << 1 << "Ene" << text << "N =";
    QTest::newRow("text unitats") << 1 << "Unitats" << text << "Unitats de l´Energia";
    QTest::newRow("text fitxer") << 1 << "FitxObrir" << text << "Fitxer";
    QTest::newRow("text nota") << 2 << "TextNota" << text << "Nota";
    QTest::newRow("llista carpetes") << 1 << "DirObrir" << int(QAccessible::List) << "Carpetes";
    QTest::newRow("llista fitxers") << 1 << "FileObrir" << int(QAccessible::List) << "Fitxers";
    // A combo box on Linux is read by its text; its label reaches the reader as a relation.
    QTest::newRow("tipus d'arxiu") << 1 << "ComboExtensions" << int(QAccessible::ComboBox) << "*.*";
    QTest::newRow("galga barra") << 1 << "Gauge1" << int(QAccessible::ProgressBar) << "Lectura del fitxer";
    QTest::newRow("galga agulla") << 1 << "Gauge2" << int(QAccessible::ProgressBar) << "Lectura del fitxer, indicador";
    const int etiqueta = QAccessible::StaticText;
    QTest::newRow("A. Neta:") << 2 << "Label1(2)" << etiqueta << "A. Neta:";
    QTest::newRow("A. Bruta:") << 2 << "Label1(3)" << etiqueta << "A. Bruta:";
    QTest::newRow("Centr:") << 2 << "Label1(4)" << etiqueta << "Centr:";
    QTest::newRow("FWHM:") << 2 << "Label1(5)" << etiqueta << "FWHM:";
    QTest::newRow("Mostrar") << 2 << "Label6" << etiqueta << "Mostrar";
    QTest::newRow("calibratge") << 1 << "Label2" << etiqueta << "Aplicar el Calibrat en Energia";
    // Panels are plain containers, read by their caption; captions nobody can see are not read.
    QTest::newRow("panell de la memòria") << 1 << "Memory" << int(QAccessible::Pane) << "";
    QTest::newRow("panell de la vista prèvia") << 1 << "Panel3D4" << int(QAccessible::Pane) << "";
    QTest::newRow("etiqueta tapada") << 2 << "Label4" << etiqueta << "";
    QTest::newRow("copyright") << 4 << "Panel3D1" << int(QAccessible::Pane) << "(c) 1996  Laboratori de Radioactivitat";
}

void TstAccessibilitat::controls()
{
    QFETCH(int, finestra);
    QFETCH(QString, objecte);
    QFETCH(int, rol);
    QFETCH(QString, nom);

    QWidget& w = p->finestra(finestra);
    auto* control = w.findChild<QWidget*>(objecte);
    QVERIFY2(control, qPrintable(objecte));
    QAccessibleInterface* i = enArbre(w, control);
    QVERIFY2(i, "not reachable from its window");
    QCOMPARE(int(i->role()), rol);
    QCOMPARE(i->text(QAccessible::Name).trimmed(), nom);
}

// ---------------------------------------------------------------------------------------------------
// Picture-only buttons

void TstAccessibilitat::botonsImatge_data()
{
    QTest::addColumn<int>("finestra");
    QTest::addColumn<QString>("objecte");
    QTest::addColumn<int>("rol");
    QTest::addColumn<QString>("text");

    const int boto = QAccessible::PushButton;
    QTest::newRow("Zoom2") << 2 << "Zoom2" << boto << "Zoom";
    QTest::newRow("raya2") << 2 << "raya2" << boto << "Línia lliure";
    QTest::newRow("notas2") << 2 << "notas2" << boto << "Notes";
    QTest::newRow("calc") << 2 << "calc" << boto << "Calculadora";
    QTest::newRow("Borrar2") << 2 << "Borrar2" << boto << "Goma";
    QTest::newRow("Command3") << 2 << "Command3" << boto << "Copia al porta-retalls";
    QTest::newRow("Eixir2") << 2 << "Eixir2" << boto << "Torna a la finestra principal";
    QTest::newRow("Command3D3") << 2 << "Command3D3" << boto << "Accepta la nota";
    QTest::newRow("Command3D2 del visor") << 2 << "Command3D2" << boto << "Esborra la nota";
    QTest::newRow("goma") << 2 << "goma" << int(QAccessible::Graphic) << "Goma";
    // Two-state buttons are read as toggles that are on or off.
    QTest::newRow("PushMouse") << 2 << "PushMouse" << int(QAccessible::CheckBox) << "Mode ratolí";
    QTest::newRow("PushCursor") << 2 << "PushCursor" << int(QAccessible::CheckBox) << "Mode cursor";
    QTest::newRow("rellotge") << 1 << "Command3D2" << boto << "Rellotge";
}

void TstAccessibilitat::botonsImatge()
{
    QFETCH(int, finestra);
    QFETCH(QString, objecte);
    QFETCH(int, rol);
    QFETCH(QString, text);

    QWidget& w = p->finestra(finestra);
    auto* control = w.findChild<QWidget*>(objecte);
    QVERIFY2(control, qPrintable(objecte));

    // What the user sees carries no words: the picture is all.
    if (auto* b = qobject_cast<QAbstractButton*>(control))
        QVERIFY2(b->text().trimmed().isEmpty(), qPrintable(b->text()));
    if (auto* b = qobject_cast<Boto3D*>(control))
        QVERIFY(!b->picture().isNull());
    if (auto* im = qobject_cast<Imatge*>(control))
        QVERIFY(!im->pixmap().isNull());

    QAccessibleInterface* i = enArbre(w, control);
    QVERIFY(i);
    QCOMPARE(int(i->role()), rol);
    QCOMPARE(i->text(QAccessible::Name), text);
    QCOMPARE(i->text(QAccessible::Description), text);
    if (auto* b = qobject_cast<QAbstractButton*>(control); b && b->isCheckable())
        QCOMPARE(bool(i->state().checked), b->isChecked());

    // The pointer resting on it shows the same words.
    QCOMPARE(control->toolTip(), text);
    w.showMaximized();
    for (QWidget* c = control; c && !c->isWindow(); c = c->parentWidget())
        c->show();
    const QPoint centre = control->rect().center();
    QHelpEvent pregunta(QEvent::ToolTip, centre, control->mapToGlobal(centre));
    QApplication::sendEvent(control, &pregunta);
    QVERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), text);
}

// Any toolkit button of any window that shows no words must still say what it does.
void TstAccessibilitat::capBotoMut()
{
    QStringList muts;
    int vistos = 0;
    for (int n : {1, 2, 4}) {
        QWidget& w = p->finestra(n);
        for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
            if (!b->inherits("Boto3D") && !b->inherits("BotoPush") && !b->inherits("BotoDosEstats"))
                continue;
            ++vistos;
            if (!b->text().trimmed().isEmpty())
                continue;
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(b);
            if (!i || i->text(QAccessible::Name).trimmed().isEmpty() || b->toolTip().trimmed().isEmpty())
                muts << w.objectName() + QLatin1Char('.') + b->objectName();
        }
    }
    QVERIFY2(muts.isEmpty(), qPrintable(muts.join(QStringLiteral(", "))));
    // Both windows' tool columns and tool bar were seen.
    QVERIFY(vistos >= 20);
}

// ---------------------------------------------------------------------------------------------------
// What changes while the program runs

// The status fields are read with what they show after their buttons.
void TstAccessibilitat::memoriaIRellotge()
{
    Form1& f1 = p->f1;
    f1.fontMemoria = [] { return uint64_t(1048576); };
    QTest::mouseClick(control<BotoPush>(f1, "Command2"), Qt::LeftButton);
    QAccessibleInterface* memoria = enArbre(f1, control<Panell3D>(f1, "Memory"));
    QVERIFY(memoria);
    QCOMPARE(nom(memoria), QStringLiteral(" 1024 KB de Memória Lliure."));

    QTest::mouseClick(control<Boto3D>(f1, "Command3D2"), Qt::LeftButton);
    QAccessibleInterface* rellotge = enArbre(f1, control<Etiqueta>(f1, "relontxe"));
    QVERIFY(rellotge);
    QCOMPARE(rellotge->role(), QAccessible::StaticText);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d$")).match(nom(rellotge)).hasMatch(),
             qPrintable(nom(rellotge)));
}

void TstAccessibilitat::casellaDespresCarrega()
{
    const QString cami = mostra(QStringLiteral("mostra1.cal"));
    p->carrega(cami, 0);
    QVERIFY(p->missatges.mostrats.empty());

    QAccessibleInterface* casella = enArbre(p->f2, elementDe<Casella3D>(p->f2, "fitxer", 0));
    QVERIFY(casella);
    QCOMPARE(casella->role(), QAccessible::CheckBox);
    QCOMPARE(nom(casella), cami);
    QVERIFY(casella->state().checkable);
    QVERIFY(casella->state().checked);

    // The next slot is still empty and off.
    QAccessibleInterface* seguent = enArbre(p->f2, elementDe<Casella3D>(p->f2, "fitxer", 1));
    QVERIFY(seguent);
    QVERIFY(nom(seguent).isEmpty());
    QVERIFY(!seguent->state().checked);

    // The main window lists the same path.
    QAccessibleInterface* llista = enArbre(p->f1, elementDe<Etiqueta>(p->f1, "fitxergen", 0));
    QVERIFY(llista);
    QCOMPARE(llista->role(), QAccessible::StaticText);
    QCOMPARE(nom(llista), cami);
}

void TstAccessibilitat::galguesDurantCarrega_data()
{
    QTest::addColumn<QString>("fitxer");
    QTest::addColumn<int>("opcio");
    QTest::newRow("text") << "mostra2.cal" << 0;
    QTest::newRow("binari") << "mostra2.bin" << 1;
}

// Sampled from inside the readers' gauge calls: what a screen reader reads at that moment is the value
// the reader has just set.
void TstAccessibilitat::galguesDurantCarrega()
{
    QFETCH(QString, fitxer);
    QFETCH(int, opcio);

    struct Mostra {
        int valor;
        QVariant llegit;
    };
    std::vector<Mostra> barra, agulla;
    auto mostreja = [](Galga* g, std::vector<Mostra>& on) {
        return QObject::connect(g, &QProgressBar::valueChanged, g, [g, &on](int v) {
            QAccessibleInterface* i = QAccessible::queryAccessibleInterface(g);
            QAccessibleValueInterface* vi = i ? i->valueInterface() : nullptr;
            on.push_back({v, vi ? vi->currentValue() : QVariant()});
        });
    };
    const auto c1 = mostreja(control<Galga>(p->f1, "Gauge1"), barra);
    const auto c2 = mostreja(control<Galga>(p->f1, "Gauge2"), agulla);
    p->carrega(mostra(fitxer), opcio);
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    QVERIFY(p->missatges.mostrats.empty());
    QCOMPARE(p->app.magatzem().nombreEspectres, int16_t(1));

    for (auto [galga, mostres] :
         {std::pair{control<Galga>(p->f1, "Gauge1"), &barra}, std::pair{control<Galga>(p->f1, "Gauge2"), &agulla}}) {
        QAccessibleInterface* i = enArbre(p->f1, galga);
        QVERIFY(i);
        QCOMPARE(i->role(), QAccessible::ProgressBar);
        QAccessibleValueInterface* vi = i->valueInterface();
        QVERIFY(vi);
        QCOMPARE(vi->minimumValue().toInt(), 0);
        QCOMPARE(vi->maximumValue().toInt(), 100);

        // A whole file: many steps, rising, nearly to the end, then back to 0 once the load is over.
        QVERIFY2(mostres->size() >= 50, qPrintable(QString::number(mostres->size())));
        int maxim = 0;
        for (std::size_t k = 0; k < mostres->size(); ++k) {
            const Mostra& m = (*mostres)[k];
            QCOMPARE(m.llegit.toInt(), m.valor);
            if (k + 1 < mostres->size())
                QVERIFY2(m.valor > maxim || k == 0, qPrintable(QStringLiteral("step %1: %2").arg(k).arg(m.valor)));
            maxim = std::max(maxim, m.valor);
        }
        QVERIFY(maxim >= 90);
        QCOMPARE(mostres->back().valor, 0);
        QCOMPARE(vi->currentValue().toInt(), 0);
    }
}

// After a region the result labels read their new numbers, not what they held before.
void TstAccessibilitat::resultatsRegio()
{
    p->carrega(mostra(QStringLiteral("mostra1.cal")), 0);
    QVERIFY(p->missatges.mostrats.empty());
    QTest::mouseClick(control<Boto3D>(p->f1, "Command3DZoom"), Qt::LeftButton);
    Form2& f2 = p->f2;
    QVERIFY(f2.isVisible());
    Magatzem& m = p->app.magatzem();

    QTest::mouseClick(control<Boto3D>(f2, "ROI"), Qt::LeftButton);
    auto x = [&](double canal) { return GeometriaGrafic::delMagatzem(m).xEspectre(canal); };
    const double y = m.alcadaGrafic / 2.0;
    for (double canal : {860.0, 906.0}) {
        emit control<AreaDibuix>(f2, "PictureGeneral")->moviment(Qt::NoButton, x(canal), y);
        emit control<AreaDibuix>(f2, "PictureGeneral")->botoPremut(Qt::LeftButton, x(canal), y);
        emit control<AreaDibuix>(f2, "PictureGeneral")->clic();
    }
    QVERIFY2(p->missatges.mostrats.empty(), p->missatges.mostrats.empty() ? "" : p->missatges.mostrats[0].c_str());

    struct Resultat {
        Etiqueta* valor;
        const char* titol;
        QString titolEsperat;
    };
    const Resultat resultats[] = {
        {control<Etiqueta>(f2, "ANeta"), "Label1(2)", QStringLiteral("A. Neta:")},
        {control<Etiqueta>(f2, "ABruta"), "Label1(3)", QStringLiteral("A. Bruta:")},
        {control<Etiqueta>(f2, "Centroide"), "Label1(4)", QStringLiteral("Centr:")},
        {control<Etiqueta>(f2, "FWHM"), "Label1(5)", QStringLiteral("FWHM:")},
    };
    for (const Resultat& r : resultats) {
        QAccessibleInterface* titol = enArbre(f2, f2.findChild<QWidget*>(QLatin1String(r.titol)));
        QVERIFY(titol);
        QCOMPARE(titol->role(), QAccessible::StaticText);
        QCOMPARE(nom(titol), r.titolEsperat);

        QAccessibleInterface* valor = enArbre(f2, r.valor);
        QVERIFY(valor);
        QCOMPARE(valor->role(), QAccessible::StaticText);
        const QString mostrat = r.valor->text();
        QCOMPARE(nom(valor), mostrat);
        bool esNombre = false;
        const double v = mostrat.toDouble(&esNombre);
        QVERIFY2(esNombre, qPrintable(r.valor->objectName() + QStringLiteral(": ") + mostrat));
        QVERIFY2(v > 0, qPrintable(mostrat));
    }
    // The centroid of a region round the peak at 883 lies inside the region.
    const double centroide = control<Etiqueta>(f2, "Centroide")->text().toDouble();
    QVERIFY(centroide > 860 && centroide < 906);
}

void TstAccessibilitat::llistesICombo()
{
    Form1& f1 = p->f1;
    QVERIFY(control<LlistaCarpetes>(f1, "DirObrir")->posaCami(QStringLiteral(ZENTAVO_SAMPLES_DIR)));
    f1.DirObrir_Change();

    QAccessibleInterface* fitxers = enArbre(f1, control<LlistaFitxers>(f1, "FileObrir"));
    QVERIFY(fitxers);
    QCOMPARE(fitxers->role(), QAccessible::List);
    const QStringList noms = nomsFills(fitxers);
    for (const char* esperat : {"mostra1.bin", "mostra1.cal", "mostra2.bin", "mostra2.cal"})
        QVERIFY2(noms.contains(QLatin1String(esperat)), qPrintable(noms.join(QLatin1Char(','))));
    for (int k = 0; k < fitxers->childCount(); ++k)
        QCOMPARE(fitxers->child(k)->role(), QAccessible::ListItem);

    // The folder list reads the folders it shows, the samples folder among them.
    QAccessibleInterface* carpetes = enArbre(f1, control<LlistaCarpetes>(f1, "DirObrir"));
    QVERIFY(carpetes);
    QVERIFY(nomsFills(carpetes).contains(QStringLiteral("samples")));

    // The file-type list reads its five patterns, in order.
    QAccessibleInterface* combo = enArbre(f1, control<Combo>(f1, "ComboExtensions"));
    QVERIFY(combo);
    QAccessibleInterface* desplegable = nullptr;
    for (int k = 0; k < combo->childCount(); ++k)
        if (combo->child(k)->role() == QAccessible::List)
            desplegable = combo->child(k);
    QVERIFY(desplegable);
    QCOMPARE(nomsFills(desplegable), (QStringList{"*.*", "*.zsp", "*.bin", "*.cal", "*.pca"}));

    // The drive list is read by the drive it shows.
    QAccessibleInterface* unitats = enArbre(f1, control<LlistaUnitats>(f1, "DriveObrir"));
    QVERIFY(unitats);
    QCOMPARE(unitats->role(), QAccessible::ComboBox);
    QVERIFY(!control<LlistaUnitats>(f1, "DriveObrir")->currentText().isEmpty());
    QCOMPARE(unitats->text(QAccessible::Value), control<LlistaUnitats>(f1, "DriveObrir")->currentText());
}

// ---------------------------------------------------------------------------------------------------
// Menus and keyboard

void TstAccessibilitat::menus_data()
{
    QTest::addColumn<int>("finestra");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("lletra");
    QTest::addColumn<QString>("titol");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("Fitxer") << 1 << "menufitxer" << int(Qt::Key_F) << "Fitxer" << QStringList{"Eixir"};
    QTest::newRow("Opcions principal") << 1 << "menuopcions" << int(Qt::Key_O) << "Opcions" << QStringList{"Visor"};
    QTest::newRow("Escala") << 2 << "menu2escala" << int(Qt::Key_E) << "Escala"
                            << QStringList{"100",  "256",   "512",  "1 K",   "2 K",   "4 K",   "8 K",
                                           "16 K", "32 K ", "64 K", "128 K", "256 K", "512 K", "1 M"};
    QTest::newRow("Opcions visor") << 2 << "menu2_opcions" << int(Qt::Key_O) << "Opcions"
                                   << QStringList{"Netejar totes les notes", "Boxed"};
    QTest::newRow("Noise") << 2 << "menu2roi" << int(Qt::Key_N) << "Noise"
                           << QStringList{"Grau 1", "Grau 1 (min 2)", "Grau 2", "Grau 3", "Ajustar Gaussiana..."};
    QTest::newRow("Display") << 2 << "menu2display" << int(Qt::Key_D) << "Display"
                             << QStringList{"Total", "Mitat", "Cuart", "Octau"};
    QTest::newRow("Mitat") << 2 << "menu2mitat" << 0 << "Mitat" << QStringList{"1", "2"};
    QTest::newRow("Octau") << 2 << "menu2octau" << 0 << "Octau" << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"};
    QTest::newRow("Formateix") << 2 << "menu2formateix" << int(Qt::Key_F) << "Formateix"
                               << QStringList{"Línia", "Punts", "Grossor"};
    QTest::newRow("Grossor") << 2 << "menu2grossor" << 0 << "Grossor" << QStringList{"1", "2", "3", "4"};
}

void TstAccessibilitat::menus()
{
    QFETCH(int, finestra);
    QFETCH(QString, menu);
    QFETCH(int, lletra);
    QFETCH(QString, titol);
    QFETCH(QStringList, items);

    auto& w = static_cast<QMainWindow&>(p->finestra(finestra));
    auto* m = w.findChild<QMenu*>(menu);
    QVERIFY2(m, qPrintable(menu));

    // The bar, then the item that opens the menu, read without its ampersand.
    QAccessibleInterface* barra = enArbre(w, w.menuBar());
    QVERIFY(barra);
    QCOMPARE(barra->role(), QAccessible::MenuBar);
    QAccessibleInterface* obridor = enArbre(w, m->menuAction());
    QVERIFY(obridor);
    QCOMPARE(obridor->role(), QAccessible::MenuItem);
    QCOMPARE(nom(obridor), titol);
    QCOMPARE(obridor->childCount(), 1);
    QAccessibleInterface* desplegable = obridor->child(0);
    QCOMPARE(desplegable->object(), m);
    QCOMPARE(desplegable->role(), QAccessible::PopupMenu);
    QCOMPARE(nomsFills(desplegable), items);
    for (int k = 0; k < desplegable->childCount(); ++k)
        QCOMPARE(desplegable->child(k)->role(), QAccessible::MenuItem);

    if (lletra == 0)
        return; // a submenu: opened from its menu, not from the bar
    QCOMPARE(QKeySequence::mnemonic(m->title()), QKeySequence(Qt::ALT | Qt::Key(lletra)));
    QVERIFY(activa(w));
    QVERIFY(!m->isVisible());
    QTest::keyClick(&w, Qt::Key(lletra), Qt::AltModifier);
    QVERIFY2(m->isVisible(), qPrintable(titol));
    QVERIFY(enArbre(w, m)->state().invisible == false);
    m->close();
}

void TstAccessibilitat::ordresBarra_data()
{
    QTest::addColumn<int>("finestra");
    QTest::addColumn<QString>("accio");
    QTest::addColumn<int>("lletra");
    QTest::addColumn<QString>("titol");
    QTest::newRow("About") << 1 << "menuabout" << int(Qt::Key_A) << "About...";
    QTest::newRow("Eixir del visor") << 2 << "menu2eixir" << int(Qt::Key_X) << "Eixir";
}

// A command that stands on the bar by itself: read as an item with nothing under it, run by its letter.
void TstAccessibilitat::ordresBarra()
{
    QFETCH(int, finestra);
    QFETCH(QString, accio);
    QFETCH(int, lletra);
    QFETCH(QString, titol);

    auto& w = static_cast<QMainWindow&>(p->finestra(finestra));
    auto* a = w.findChild<QAction*>(accio);
    QVERIFY(a);
    QVERIFY(!a->menu());
    QAccessibleInterface* item = enArbre(w, a);
    QVERIFY(item);
    QCOMPARE(item->role(), QAccessible::MenuItem);
    QCOMPARE(nom(item), titol);
    QCOMPARE(item->childCount(), 0);

    p->missatges.resposta = false;
    QWidget& inici = p->app.finestraInici();
    inici.hide();
    QVERIFY(activa(w));
    QTest::keyClick(&w, Qt::Key(lletra), Qt::AltModifier);
    if (accio == QLatin1String("menuabout")) {
        QVERIFY(inici.isVisible());
    } else {
        QCOMPARE(p->missatges.preguntes, std::vector<std::string>{textos::estasSegur});
        QCOMPARE(p->missatges.acabat, 0);
    }
}

void TstAccessibilitat::ordreTabulacio_data()
{
    QTest::addColumn<int>("finestra");
    QTest::addColumn<bool>("calibratge");
    QTest::addColumn<int>("opcio");             // format option chosen first, -1: none
    QTest::addColumn<QStringList>("cadena");    // the focus chain as the window sets it
    QTest::addColumn<QStringList>("tabulador"); // what Tab reaches: one option of a group, the chosen one
    const QStringList carrega{"DirObrir", "FileObrir", "FitxObrir", "OptionEx(0)", "OptionEx(1)", "Command1Abrir(0)"};
    QTest::newRow("carrega, .cal") << 1 << false << 0 << carrega
                                   << QStringList{"DirObrir", "FileObrir", "FitxObrir", "OptionEx(0)",
                                                  "Command1Abrir(0)"};
    QTest::newRow("carrega, .bin") << 1 << false << 1 << carrega
                                   << QStringList{"DirObrir", "FileObrir", "FitxObrir", "OptionEx(1)",
                                                  "Command1Abrir(0)"};
    const QStringList calibratge{"eme", "Ene", "Unitats", "Command1"};
    QTest::newRow("calibratge") << 1 << true << -1 << calibratge << calibratge;
    // The viewer's tool bar, left to right as it is seen.
    const QStringList eines{"Zoom2", "raya2", "notas2", "calc", "ROI", "Borrar2", "Command3", "Eixir2"};
    QTest::newRow("barra d'eines") << 2 << false << -1 << eines << eines;
}

// Tab walks the commands in the order they are used or seen; Shift+Tab walks them back.
void TstAccessibilitat::ordreTabulacio()
{
    QFETCH(int, finestra);
    QFETCH(bool, calibratge);
    QFETCH(int, opcio);
    QFETCH(QStringList, cadena);
    QFETCH(QStringList, tabulador);

    QWidget& w = p->finestra(finestra);
    QVERIFY(activa(w));
    if (opcio >= 0)
        elementDe<Opcio3D>(p->f1, "OptionEx", std::size_t(opcio))->setChecked(true);
    if (calibratge)
        QTest::mouseClick(control<BotoPush>(p->f1, "Command3"), Qt::LeftButton);

    // Each control hands on to the next named control that takes the keyboard.
    auto seguent = [&](QWidget* c) {
        for (QWidget* n = c->nextInFocusChain(); n != c; n = n->nextInFocusChain())
            if (n->focusPolicy() != Qt::NoFocus && !n->focusProxy() && n->isEnabled() && n->window() == &w &&
                !n->objectName().isEmpty() && !n->objectName().startsWith(QLatin1String("qt_")))
                return n;
        return c;
    };
    auto* primer = w.findChild<QWidget*>(cadena.first());
    QVERIFY(primer);
    QStringList trobada{primer->objectName()};
    for (QWidget* c = primer; trobada.size() < cadena.size();) {
        c = seguent(c);
        trobada << c->objectName();
    }
    QVERIFY2(trobada == cadena, qPrintable(trobada.join(QLatin1Char(' '))));

    // And as the user meets it.
    primer->setFocus(Qt::TabFocusReason);
    QCOMPARE(QApplication::focusWidget(), primer);
    QStringList endavant{primer->objectName()};
    for (int k = 1; k < tabulador.size(); ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        endavant << QApplication::focusWidget()->objectName();
    }
    QVERIFY2(endavant == tabulador, qPrintable(endavant.join(QLatin1Char(' '))));
    QStringList enrere{QApplication::focusWidget()->objectName()};
    for (int k = 1; k < tabulador.size(); ++k) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        enrere.prepend(QApplication::focusWidget()->objectName());
    }
    QVERIFY2(enrere == tabulador, qPrintable(enrere.join(QLatin1Char(' '))));
}

QTEST_MAIN(TstAccessibilitat)
#include "tst_accessibilitat.moc"
