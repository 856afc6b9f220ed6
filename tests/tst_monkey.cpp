// A monkey on the real windows: tens of thousands of random events over the splash, the main window and
// the viewer, from a fixed seed. After every event the program must still hold at most eight spectra,
// a displayed range inside the tables and a span that is not 0; now and then, and at the end, nothing in the working
// folder, the samples or the fuzz corpus may have been created or changed. Questions are answered at random, never Yes
// to the exit question, so the program must never end.
//
// ZENTAVO_MONKEY_SEED and ZENTAVO_MONKEY_EVENTS override the seed and the count to replay a failure.
#include "Aplicacio.h"
#include "AreaDibuix.h"
#include "Control.h"
#include "Controls.h"
#include "Form1.h"
#include "Form2.h"
#include "Form4.h"
#include "Llistes.h"
#include "Magatzem.h"
#include "Missatges.h"
#include "Textos.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <qplatformdefs.h>

#include <deque>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

// Answers questions from the monkey's own generator, never Yes to "Estàs segur?", and counts every
// text it was shown.
class MissatgesMico : public Missatges {
public:
    explicit MissatgesMico(std::mt19937& rng) : m_rng(rng) {}
    void missatge(std::string_view text) override { ++mostrats[std::string(text)]; }
    bool pregunta(std::string_view text) override
    {
        ++preguntes[std::string(text)];
        if (text == textos::estasSegur)
            return false;
        return (m_rng() & 1u) != 0;
    }
    void acabaPrograma() override { ++acabat; }

    std::map<std::string, int> mostrats;
    std::map<std::string, int> preguntes;
    int acabat = 0;

private:
    std::mt19937& m_rng;
};

// Name, size and modification time of every entry below some folders.
using Foto = std::map<QString, QString>;

Foto fotografia(const QStringList& carpetes)
{
    Foto foto;
    for (const QString& carpeta : carpetes) {
        foto[carpeta] = QStringLiteral("(root)");
        QDirIterator it(carpeta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo f = it.fileInfo();
            foto[f.absoluteFilePath()] = QStringLiteral("%1 %2 %3")
                                             .arg(f.isDir() ? QStringLiteral("dir") : QStringLiteral("file"))
                                             .arg(f.isDir() ? 0 : f.size())
                                             .arg(f.lastModified().toMSecsSinceEpoch());
        }
    }
    return foto;
}

QString diferencia(const Foto& abans, const Foto& ara)
{
    QStringList canvis;
    for (const auto& [cami, que] : ara) {
        const auto it = abans.find(cami);
        if (it == abans.end())
            canvis << QStringLiteral("created %1").arg(cami);
        else if (it->second != que)
            canvis << QStringLiteral("changed %1 (%2 -> %3)").arg(cami, it->second, que);
    }
    for (const auto& [cami, que] : abans)
        if (!ara.count(cami))
            canvis << QStringLiteral("removed %1").arg(cami);
    return canvis.join(QStringLiteral("; "));
}

// Types a text key by key; letters beyond ASCII arrive as their text alone, as from a keyboard layout
// QTest has no key for.
void tecleja(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x20 && c.unicode() < 0x7F) {
            QTest::keyClick(w, char(c.unicode()));
        } else {
            QKeyEvent prem(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent deixa(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(w, &prem);
            QCoreApplication::sendEvent(w, &deixa);
        }
    }
}

// A file of `llargada` bytes that begins with `inici`, the rest a hole that takes no room; false where
// the file system cannot make one.
bool ferDispers(const QString& cami, const QByteArray& inici, qint64 llargada)
{
    {
        QFile f(cami);
        if (!f.open(QIODevice::WriteOnly) || f.write(inici) != inici.size() || !f.resize(llargada))
            return false;
    }
    QT_STATBUF st;
    if (QT_STAT(QFile::encodeName(cami).constData(), &st) != 0 || qint64(st.st_blocks) * 512 > 64 * 1024 * 1024) {
        QFile::remove(cami);
        return false;
    }
    return true;
}

int entorn(const char* nom, int perDefecte)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(nom, &ok);
    return ok ? v : perDefecte;
}

} // namespace

class TstMonkey : public QObject {
    Q_OBJECT
private slots:
    void monkey();

private:
    // One random event; returns what it did, for the log.
    QString esdeveniment();

    QString clicaBoto();
    QString clicaEtiqueta();
    QString llistes();
    QString gir();
    QString menu();
    QString ratoli(AreaDibuix* area, const char* nom);
    QString tecles();
    QString escriu();
    QString carrega();
    void carregaCom(const QString& cami, int opcio);
    QString handler();
    QString finestra();

    int aLAtzar(int n) { return int(m_rng() % unsigned(n)); }
    bool moneda(int percent) { return aLAtzar(100) < percent; }
    template <class T> std::vector<T*> visibles(bool habilitats);
    QPointF puntDe(const QWidget* w);
    QString textAtzar();
    void mantenCarpeta();

    std::mt19937 m_rng;
    std::unique_ptr<MissatgesMico> m_missatges;
    std::unique_ptr<Aplicacio> m_app;
    Form1* m_f1 = nullptr;
    Form2* m_f2 = nullptr;
    Form4* m_f4 = nullptr;
    QString m_carpeta;
    QStringList m_fitxers;
    std::map<QString, int> m_perTipus;
};

template <class T> std::vector<T*> TstMonkey::visibles(bool habilitats)
{
    std::vector<T*> v;
    for (QWidget* finestra : {static_cast<QWidget*>(m_f1), static_cast<QWidget*>(m_f2), static_cast<QWidget*>(m_f4)})
        for (T* w : finestra->findChildren<T*>())
            if (w->isVisible() && (!habilitats || w->isEnabled()))
                v.push_back(w);
    return v;
}

// A point of a widget, in its pixels: mostly inside, often on or near the edges (the plot's margins),
// sometimes outside, as a drag that left the widget would report.
QPointF TstMonkey::puntDe(const QWidget* w)
{
    const double amp = std::max(1, w->width());
    const double alc = std::max(1, w->height());
    std::uniform_real_distribution<double> u(0.0, 1.0);
    switch (aLAtzar(5)) {
    case 0:
    case 1:
        return {u(m_rng) * amp, u(m_rng) * alc};
    case 2: { // within the 300-twip margins
        const double m = 22;
        double x = u(m_rng) * amp, y = u(m_rng) * alc;
        if (moneda(50))
            x = moneda(50) ? u(m_rng) * m : amp - u(m_rng) * m;
        else
            y = moneda(50) ? u(m_rng) * m : alc - u(m_rng) * m;
        return {x, y};
    }
    case 3: { // exactly on an edge or a corner
        const double xs[] = {0, amp - 1, amp, amp / 2};
        const double ys[] = {0, alc - 1, alc, alc / 2};
        return {xs[aLAtzar(4)], ys[aLAtzar(4)]};
    }
    default: // outside
        return {(u(m_rng) * 1.6 - 0.3) * amp, (u(m_rng) * 1.6 - 0.3) * alc};
    }
}

QString TstMonkey::textAtzar()
{
    static const QString lletres = QStringLiteral("0123456789012345.,-+eE kKVàé\"/x");
    QString t;
    const int n = aLAtzar(12);
    for (int i = 0; i < n; ++i)
        t += lletres[aLAtzar(int(lletres.size()))];
    if (moneda(8)) {
        // Numbers at the ends of the double range, and a text long enough to overflow anything 16-bit.
        static const char* const extrems[] = {"1e308", "-1e308", "1e-320", "9999999999", "-2147483649",
                                              "32768", "-32769", "nan",    "inf",        "0",
                                              "-0",    ".",      "1e"};
        t = moneda(20) ? QString(300, QLatin1Char('8')) : QString::fromLatin1(extrems[aLAtzar(13)]);
    }
    return t;
}

// The folder list may wander up to the root; loads stay on the working folder's few files.
void TstMonkey::mantenCarpeta()
{
    if (!QDir::cleanPath(control<LlistaCarpetes>(*m_f1, "DirObrir")->path()).startsWith(m_carpeta)) {
        control<LlistaCarpetes>(*m_f1, "DirObrir")->posaCami(m_carpeta);
        m_f1->DirObrir_Change();
    }
}

QString TstMonkey::clicaBoto()
{
    const auto botons = visibles<QAbstractButton>(true);
    if (botons.empty())
        return finestra();
    QAbstractButton* b = botons[std::size_t(aLAtzar(int(botons.size())))];
    QTest::mouseClick(b, Qt::LeftButton);
    return QStringLiteral("click %1").arg(b->objectName());
}

QString TstMonkey::clicaEtiqueta()
{
    std::vector<QWidget*> v;
    for (Etiqueta* e : visibles<Etiqueta>(true))
        v.push_back(e);
    for (Imatge* i : visibles<Imatge>(true))
        v.push_back(i);
    if (v.empty())
        return finestra();
    QWidget* w = v[std::size_t(aLAtzar(int(v.size())))];
    if (moneda(20))
        QTest::mouseDClick(w, Qt::LeftButton);
    else
        QTest::mouseClick(w, Qt::LeftButton);
    return QStringLiteral("click label %1").arg(w->objectName());
}

QString TstMonkey::llistes()
{
    Form1& f1 = *m_f1;
    if (!f1.isVisible())
        f1.showMaximized();
    switch (aLAtzar(5)) {
    case 0:
    case 1: {
        if (control<LlistaFitxers>(f1, "FileObrir")->count() == 0)
            return QStringLiteral("file list empty");
        const int i = aLAtzar(control<LlistaFitxers>(f1, "FileObrir")->count());
        control<LlistaFitxers>(f1, "FileObrir")->scrollToItem(control<LlistaFitxers>(f1, "FileObrir")->item(i));
        const QPoint p = control<LlistaFitxers>(f1, "FileObrir")
                             ->visualItemRect(control<LlistaFitxers>(f1, "FileObrir")->item(i))
                             .center();
        QTest::mouseClick(control<LlistaFitxers>(f1, "FileObrir")->viewport(), Qt::LeftButton, {}, p);
        return QStringLiteral("click file %1").arg(i);
    }
    case 2: {
        if (control<LlistaCarpetes>(f1, "DirObrir")->count() == 0)
            return QStringLiteral("folder list empty");
        const int i = aLAtzar(control<LlistaCarpetes>(f1, "DirObrir")->count());
        control<LlistaCarpetes>(f1, "DirObrir")->scrollToItem(control<LlistaCarpetes>(f1, "DirObrir")->item(i));
        const QPoint p = control<LlistaCarpetes>(f1, "DirObrir")
                             ->visualItemRect(control<LlistaCarpetes>(f1, "DirObrir")->item(i))
                             .center();
        if (moneda(50))
            QTest::mouseDClick(control<LlistaCarpetes>(f1, "DirObrir")->viewport(), Qt::LeftButton, {}, p);
        else
            QTest::mouseClick(control<LlistaCarpetes>(f1, "DirObrir")->viewport(), Qt::LeftButton, {}, p);
        return QStringLiteral("folder %1").arg(i);
    }
    case 3: {
        const int i = aLAtzar(control<Combo>(f1, "ComboExtensions")->count() + 1) - 1;
        control<Combo>(f1, "ComboExtensions")->setCurrentIndex(i);
        emit control<Combo>(f1, "ComboExtensions")->activated(i);
        return QStringLiteral("file type %1").arg(i);
    }
    default: {
        if (control<LlistaUnitats>(f1, "DriveObrir")->count() == 0)
            return QStringLiteral("drive list empty");
        const int i = aLAtzar(control<LlistaUnitats>(f1, "DriveObrir")->count());
        control<LlistaUnitats>(f1, "DriveObrir")->setCurrentIndex(i);
        emit control<LlistaUnitats>(f1, "DriveObrir")->activated(i);
        return QStringLiteral("drive %1").arg(i);
    }
    }
}

QString TstMonkey::gir()
{
    const auto girs = visibles<BotoGir>(true);
    if (girs.empty())
        return finestra();
    BotoGir* g = girs[std::size_t(aLAtzar(int(girs.size())))];
    const QPoint p(g->width() / 2, moneda(50) ? g->height() / 4 : 3 * g->height() / 4);
    QTest::mouseClick(g, Qt::LeftButton, {}, p);
    return QStringLiteral("spin %1 %2").arg(g->objectName()).arg(p.y());
}

QString TstMonkey::menu()
{
    std::vector<QAction*> accions;
    for (QWidget* finestra : {static_cast<QWidget*>(m_f1), static_cast<QWidget*>(m_f2)})
        for (QAction* a : finestra->findChildren<QAction*>())
            if (!a->objectName().isEmpty() && !a->isSeparator() && !a->menu() && a->isEnabled())
                accions.push_back(a);
    if (accions.empty())
        return QStringLiteral("no menu item");
    QAction* a = accions[std::size_t(aLAtzar(int(accions.size())))];
    a->trigger();
    return QStringLiteral("menu %1").arg(a->objectName());
}

// Mouse events sent to the plot itself, so points outside it arrive there as during a drag.
QString TstMonkey::ratoli(AreaDibuix* area, const char* nom)
{
    QWidget* finestra = area->window();
    if (!finestra->isVisible() && moneda(50))
        finestra->showMaximized();
    const QPointF p = puntDe(area);
    const QPointF g = area->mapToGlobal(p);
    auto envia = [&](QEvent::Type tipus, Qt::MouseButton boto, Qt::MouseButtons botons) {
        QMouseEvent e(tipus, p, p, g, boto, botons, Qt::NoModifier);
        QCoreApplication::sendEvent(area, &e);
    };
    static const Qt::MouseButton botons[] = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton, Qt::MiddleButton};
    const Qt::MouseButton b = botons[aLAtzar(4)];
    QString que;
    switch (aLAtzar(7)) {
    case 0:
        envia(QEvent::MouseButtonPress, b, b);
        que = QStringLiteral("down");
        break;
    case 1:
        envia(QEvent::MouseButtonRelease, b, Qt::NoButton);
        que = QStringLiteral("up");
        break;
    case 2:
    case 3:
        envia(QEvent::MouseButtonPress, b, b);
        envia(QEvent::MouseButtonRelease, b, Qt::NoButton);
        que = QStringLiteral("click");
        break;
    case 4:
        envia(QEvent::MouseButtonPress, b, b);
        envia(QEvent::MouseButtonRelease, b, Qt::NoButton);
        envia(QEvent::MouseButtonDblClick, b, b);
        envia(QEvent::MouseButtonRelease, b, Qt::NoButton);
        que = QStringLiteral("double click");
        break;
    default: {
        const Qt::MouseButtons tinguts = moneda(20) ? Qt::MouseButtons(b) : Qt::MouseButtons(Qt::NoButton);
        envia(QEvent::MouseMove, Qt::NoButton, tinguts);
        que = QStringLiteral("move");
        break;
    }
    }
    return QStringLiteral("%1 %2 button %3 at %4,%5").arg(nom, que).arg(int(b)).arg(p.x()).arg(p.y());
}

QString TstMonkey::tecles()
{
    AreaDibuix* area = control<AreaDibuix>(*m_f2, "PictureGeneral");
    static const QString teclesPla = QStringLiteral("4646464646 +-0123456789abzé\r\x1b\t\b");
    const int n = 1 + aLAtzar(4);
    QString que;
    for (int i = 0; i < n; ++i) {
        if (moneda(15)) {
            static const Qt::Key especials[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down,
                                                Qt::Key_Home, Qt::Key_End,   Qt::Key_F1, Qt::Key_Delete};
            const Qt::Key k = especials[aLAtzar(8)];
            QTest::keyClick(area, k);
            que += QStringLiteral("[%1]").arg(int(k));
        } else {
            const QChar c = teclesPla[aLAtzar(int(teclesPla.size()))];
            tecleja(area, QString(c));
            que += c;
        }
    }
    return QStringLiteral("keys %1").arg(que.toHtmlEscaped());
}

QString TstMonkey::escriu()
{
    Form1& f1 = *m_f1;
    Form2& f2 = *m_f2;
    QuadreText* caixes[] = {control<QuadreText>(f1, "eme"), control<QuadreText>(f1, "Ene"),
                            control<QuadreText>(f1, "Unitats"), control<QuadreText>(f2, "TextNota"),
                            control<QuadreText>(f1, "FitxObrir")};
    QuadreText* c = caixes[aLAtzar(5)];
    if (!c->isVisible()) {
        // The panels open through their own buttons first.
        if (c == control<QuadreText>(f2, "TextNota"))
            f2.notas2_Click();
        else if (c != control<QuadreText>(f1, "FitxObrir"))
            f1.Command3_Click();
    }
    if (moneda(30)) {
        QTest::keyClick(c, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(c, Qt::Key_Backspace);
    }
    const QString t = textAtzar();
    tecleja(c, t);
    if (moneda(30))
        QTest::keyClick(c, Qt::Key_Return);
    return QStringLiteral("type into %1: %2").arg(c->objectName(), t.left(20));
}

QString TstMonkey::carrega()
{
    const QString cami = m_fitxers[aLAtzar(int(m_fitxers.size()))];
    const int opcio = aLAtzar(2);
    carregaCom(cami, opcio);
    return QStringLiteral("load %1 as %2").arg(QFileInfo(cami).fileName(), opcio == 0 ? ".cal" : ".bin");
}

void TstMonkey::carregaCom(const QString& cami, int opcio)
{
    Form1& f1 = *m_f1;
    control<QuadreText>(f1, "FitxObrir")->setText(cami);
    elementDe<Opcio3D>(f1, "OptionEx", std::size_t(opcio))->setChecked(true);
    if (elementDe<BotoPush>(f1, "Command1Abrir", 0)->isVisible() &&
        elementDe<BotoPush>(f1, "Command1Abrir", 0)->isEnabled())
        QTest::mouseClick(elementDe<BotoPush>(f1, "Command1Abrir", 0), Qt::LeftButton);
    else
        f1.Command1Abrir_Click(0);
}

// The handlers called straight, as their events would; a command button's handler only while the
// button could be pressed.
QString TstMonkey::handler()
{
    Form1& f1 = *m_f1;
    Form2& f2 = *m_f2;
    // Mostly over the plot and its margins, sometimes as far as a drag across a large screen reaches.
    const double abast = moneda(10) ? 150000.0 : 12000.0;
    std::uniform_real_distribution<double> u(-abast / 4, abast);
    const double x = u(m_rng), y = u(m_rng);
    const auto pot = [](QWidget* w) { return w->isEnabled(); };
    struct H {
        const char* nom;
        std::function<void()> crida;
        bool possible;
    };
    const std::vector<H> h = {
        {"Form1.Command2_Click", [&] { f1.Command2_Click(); }, true},
        {"Form1.Command3D2_Click", [&] { f1.Command3D2_Click(); }, true},
        {"Form1.Command3_Click", [&] { f1.Command3_Click(); }, true},
        {"Form1.Command1_Click", [&] { f1.Command1_Click(); }, true},
        {"Form1.PictureTitular_MouseMove", [&] { f1.PictureTitular_MouseMove(x, y); }, true},
        {"Form1.PictureTitular_DblClick", [&] { f1.PictureTitular_DblClick(); }, true},
        {"Form1.FileObrir_Click", [&] { f1.FileObrir_Click(); }, true},
        {"Form1.DirObrir_Change", [&] { f1.DirObrir_Change(); }, true},
        {"Form1.ComboExtensions_Click", [&] { f1.ComboExtensions_Click(aLAtzar(7) - 1); }, true},
        {"Form1.Command1Abrir_Click", [&] { f1.Command1Abrir_Click(0); }, true},
        {"Form1.Command3DZoom_Click", [&] { f1.Command3DZoom_Click(); }, true},
        {"Form1.menuzoom_Click", [&] { f1.menuzoom_Click(); }, true},
        {"Form1.menuabout_Click", [&] { f1.menuabout_Click(); }, true},
        {"Form1.menu1eixir_Click", [&] { f1.menu1eixir_Click(); }, true},
        {"Form4.Comi_Click", [&] { m_f4->Comi_Click(); }, true},
        {"Form2.PictureGeneral_MouseMove", [&] { f2.PictureGeneral_MouseMove(x, y); }, true},
        {"Form2.PictureGeneral_KeyPress", [&] { f2.PictureGeneral_KeyPress(aLAtzar(256)); }, true},
        {"Form2.PictureGeneral_Click", [&] { f2.PictureGeneral_Click(); }, true},
        {"Form2.PictureGeneral_MouseDown",
         [&] { f2.PictureGeneral_MouseDown(moneda(70) ? Qt::LeftButton : Qt::RightButton, x, y); }, true},
        {"Form2.PictureGeneral_DblClick", [&] { f2.PictureGeneral_DblClick(); }, true},
        {"Form2.Spin1_Up", [&] { f2.Spin1_Up(); }, pot(control<BotoGir>(f2, "Spin1"))},
        {"Form2.Spin1_Down", [&] { f2.Spin1_Down(); }, pot(control<BotoGir>(f2, "Spin1"))},
        {"Form2.Spin2_Up", [&] { f2.Spin2_Up(); }, pot(control<BotoGir>(f2, "Spin2"))},
        {"Form2.Spin2_Down", [&] { f2.Spin2_Down(); }, pot(control<BotoGir>(f2, "Spin2"))},
        {"Form2.PushMouse_Click", [&] { f2.PushMouse_Click(); }, pot(control<BotoDosEstats>(f2, "PushMouse"))},
        {"Form2.PushCursor_Click", [&] { f2.PushCursor_Click(); }, pot(control<BotoDosEstats>(f2, "PushCursor"))},
        {"Form2.ROI_Click", [&] { f2.ROI_Click(); }, pot(control<Boto3D>(f2, "ROI"))},
        {"Form2.Zoom2_Click", [&] { f2.Zoom2_Click(); }, pot(control<Boto3D>(f2, "Zoom2"))},
        {"Form2.notas2_Click", [&] { f2.notas2_Click(); }, pot(control<Boto3D>(f2, "notas2"))},
        {"Form2.afegeixNota", [&] { f2.afegeixNota(); }, pot(control<Boto3D>(f2, "Command3D3"))},
        {"Form2.Command3D2_Click", [&] { f2.Command3D2_Click(); }, pot(control<Boto3D>(f2, "Command3D2"))},
        {"Form2.Label9_Click", [&] { f2.Label9_Click(); }, true},
        {"Form2.esborraNotes", [&] { f2.esborraNotes(); }, control<QAction>(f2, "menu2netejar")->isEnabled()},
        {"Form2.Borrar2_Click", [&] { f2.Borrar2_Click(); }, pot(control<Boto3D>(f2, "Borrar2"))},
        {"Form2.clicGoma", [&] { f2.clicGoma(); }, true},
        {"Form2.raya2_Click", [&] { f2.raya2_Click(); }, pot(control<Boto3D>(f2, "raya2"))},
        {"Form2.posaEstilLinia", [&] { f2.posaEstilLinia(int16_t(aLAtzar(5))); }, true},
        {"Form2.menu2punts_Click", [&] { f2.menu2punts_Click(); }, true},
        {"Form2.posaGrossor", [&] { f2.posaGrossor(int16_t(1 + aLAtzar(4))); }, true},
        {"Form2.menu2boxed_Click", [&] { f2.menu2boxed_Click(); }, true},
        {"Form2.Command3D1_Click", [&] { f2.Command3D1_Click(); }, pot(control<Boto3D>(f2, "Command3D1"))},
        {"Form2.Eixir2_Click", [&] { f2.Eixir2_Click(); }, pot(control<Boto3D>(f2, "Eixir2"))},
        {"Form2.menu2eixir_Click", [&] { f2.menu2eixir_Click(); }, true},
        {"Form2.Command3_Click", [&] { f2.Command3_Click(); }, pot(control<Boto3D>(f2, "Command3"))},
        {"Form2.calc_Click", [&] { f2.calc_Click(); }, pot(control<Boto3D>(f2, "calc"))},
        {"Form2.triaMetodeFons", [&] { f2.triaMetodeFons(MetodeFons(1 + aLAtzar(4))); }, true},
        {"Form2.menu2ajustarg_Click", [&] { f2.menu2ajustarg_Click(); },
         control<QAction>(f2, "menu2ajustarg")->isEnabled()},
    };
    const H& tria = h[std::size_t(aLAtzar(int(h.size())))];
    if (!tria.possible)
        return QStringLiteral("%1 (not possible now)").arg(QLatin1String(tria.nom));
    tria.crida();
    return QStringLiteral("%1 (%2, %3)").arg(QLatin1String(tria.nom)).arg(x).arg(y);
}

QString TstMonkey::finestra()
{
    switch (aLAtzar(3)) {
    case 0:
        m_f1->showMaximized();
        return QStringLiteral("show Form1");
    case 1:
        m_f2->showMaximized();
        return QStringLiteral("show Form2");
    default:
        m_f1->menuabout_Click();
        return QStringLiteral("show Form4");
    }
}

QString TstMonkey::esdeveniment()
{
    struct Tipus {
        const char* nom;
        int pes;
        std::function<QString()> fes;
    };
    const std::vector<Tipus> tipus = {
        {"button", 20, [this] { return clicaBoto(); }},
        {"label", 5, [this] { return clicaEtiqueta(); }},
        {"list", 5, [this] { return llistes(); }},
        {"spin", 4, [this] { return gir(); }},
        {"menu", 15, [this] { return menu(); }},
        {"PictureGeneral", 20,
         [this] { return ratoli(control<AreaDibuix>(*m_f2, "PictureGeneral"), "PictureGeneral"); }},
        {"PictureTitular", 8,
         [this] { return ratoli(control<AreaDibuix>(*m_f1, "PictureTitular"), "PictureTitular"); }},
        {"keys", 8, [this] { return tecles(); }},
        {"typing", 6, [this] { return escriu(); }},
        {"load", 5, [this] { return carrega(); }},
        {"handler", 10, [this] { return handler(); }},
        {"window", 2, [this] { return finestra(); }},
    };
    int total = 0;
    for (const Tipus& t : tipus)
        total += t.pes;
    int r = aLAtzar(total);
    for (const Tipus& t : tipus) {
        if (r < t.pes) {
            ++m_perTipus[QString::fromLatin1(t.nom)];
            return t.fes();
        }
        r -= t.pes;
    }
    return {};
}

void TstMonkey::monkey()
{
    const unsigned llavor = unsigned(entorn("ZENTAVO_MONKEY_SEED", 19950214));
    const int esdeveniments = entorn("ZENTAVO_MONKEY_EVENTS", 50000);
    m_rng.seed(llavor);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    m_carpeta = QDir::cleanPath(QFileInfo(tmp.path()).canonicalFilePath());
    const QString abans = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_carpeta));

    // Files to load: the samples, every fuzz input, and copies of the samples in the working folder
    // so the file list has something to click.
    const QString mostres = QFileInfo(QStringLiteral(ZENTAVO_SAMPLES_DIR)).canonicalFilePath();
    const QString corpus = QFileInfo(QStringLiteral(ZENTAVO_CORPUS_DIR)).canonicalFilePath();
    for (const QFileInfo& f : QDir(mostres).entryInfoList(QDir::Files)) {
        m_fitxers << f.absoluteFilePath();
        QVERIFY(QFile::copy(f.absoluteFilePath(), m_carpeta + QLatin1Char('/') + f.fileName()));
    }
    QVERIFY(QDir(m_carpeta).mkdir(QStringLiteral("subcarpeta")));
    QDirIterator it(corpus, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        m_fitxers << it.next();
    QVERIFY2(m_fitxers.size() > 10, "samples or fuzz corpus missing");
    m_fitxers << m_carpeta << QStringLiteral("no_hi_es.cal");
    // A text file of 4.5 GiB (sparse) whose fourth record begins with a zero byte, in the working
    // folder too, so the file list offers it; where sparse files cannot be made it is left out.
    const QString forat = m_carpeta + QStringLiteral("/forat.cal");
    if (ferDispers(forat, "a\r\nb\r\nc\r\nd\r\ne\r\n1, 2, x\r\n3, 4, y\r\n5, 6, z\r\n", qint64(9) << 29))
        m_fitxers << forat;

    // No other program may start: the calculator command finds none.
    const QByteArray path = qgetenv("PATH");
    QVERIFY(QDir(m_carpeta).mkdir(QStringLiteral("sense_programes")));
    qputenv("PATH", (m_carpeta + QStringLiteral("/sense_programes")).toLocal8Bit());

    const QStringList vigilades = {m_carpeta, mostres, corpus};
    const Foto inicial = fotografia(vigilades);

    m_missatges = std::make_unique<MissatgesMico>(m_rng);
    // Spectra are never removed, so a run soon keeps eight; fresh programs now and then spread the
    // events over every count of spectra.
    const int perPrograma = entorn("ZENTAVO_MONKEY_PER_PROGRAM", 400);
    auto nouPrograma = [&] {
        m_app.reset();
        m_app = std::make_unique<Aplicacio>(*m_missatges);
        m_app->inicia();
        m_f4 = &m_app->finestraInici();
        m_f4->Timer1_Timer(); // the splash hands over at once instead of after its 100 ms
        m_f1 = &m_app->finestraPrincipal();
        m_f2 = &m_app->form2();
        control<LlistaCarpetes>(*m_f1, "DirObrir")->posaCami(m_carpeta);
        m_f1->DirObrir_Change();
    };
    int programes = 0;

    // The fault this run must not repeat: a spectrum loaded, then a file of 4.5 GiB of zeros (what
    // "truncate -s" makes) through ".cal". The format message, and the spectrum stays.
    QTemporaryDir apart;
    if (const QString zeros = apart.filePath(QStringLiteral("big.cal")); ferDispers(zeros, {}, qint64(9) << 29)) {
        nouPrograma();
        const QStringList cal = QDir(mostres).entryList({QStringLiteral("*.cal")}, QDir::Files);
        QVERIFY(!cal.isEmpty());
        carregaCom(QDir(mostres).filePath(cal.first()), 0);
        QCOMPARE(m_app->magatzem().nombreEspectres, int16_t(1));
        const int abans = m_missatges->mostrats[textos::formatIncorrecte];
        carregaCom(zeros, 0);
        QCOMPARE(m_missatges->mostrats[textos::formatIncorrecte], abans + 1);
        QCOMPARE(m_app->magatzem().nombreEspectres, int16_t(1));
        QFile::remove(zeros);
    }

    std::deque<QString> darrers;
    int maximEspectres = 0;
    for (int n = 1; n <= esdeveniments; ++n) {
        if ((n - 1) % std::max(1, perPrograma) == 0) {
            nouPrograma();
            ++programes;
            darrers.push_back(QStringLiteral("#%1 (a fresh program)").arg(n));
        }
        const Magatzem& m = m_app->magatzem();
        const QString que = esdeveniment();
        maximEspectres = std::max<int>(maximEspectres, m.nombreEspectres);
        darrers.push_back(QStringLiteral("#%1 %2").arg(n).arg(que));
        if (darrers.size() > 80)
            darrers.pop_front();
        mantenCarpeta();
        if (n % 40 == 0)
            QCoreApplication::processEvents(); // paints, posted events, the splash's timer

        QString falla;
        if (m_missatges->acabat != 0)
            falla = QStringLiteral("the program was ended without a Yes");
        else if (m.nombreEspectres < 0 || m.nombreEspectres > kSlotsVisibles)
            falla = QStringLiteral("nombreEspectres = %1").arg(m.nombreEspectres);
        // A zoom picked right to left runs backwards and draws no spectrum; both ends must still lie
        // in the tables and the span, a divisor of the plot, must not be 0.
        else if (m.canalInicial < 0 || m.canalInicial > kPunts - 1 || m.canalFinal < 0 || m.canalFinal > kPunts - 1)
            falla = QStringLiteral("displayed range %1..%2 outside the tables").arg(m.canalInicial).arg(m.canalFinal);
        else if (m.canalsVisibles == 0)
            falla = QStringLiteral("canalsVisibles = 0");
        else if (n % 500 == 0 || n == esdeveniments) {
            const QString canvis = diferencia(inicial, fotografia(vigilades));
            if (!canvis.isEmpty())
                falla = QStringLiteral("files touched: ") + canvis;
        }
        if (!falla.isEmpty()) {
            qsizetype i = 0;
            for (const QString& d : darrers)
                qWarning("%s%s", qPrintable(d), ++i == qsizetype(darrers.size()) ? "  <- here" : "");
            qputenv("PATH", path);
            QDir::setCurrent(abans);
            QFAIL(qPrintable(QStringLiteral("seed %1, event %2: %3").arg(llavor).arg(n).arg(falla)));
        }
    }

    qputenv("PATH", path);
    QDir::setCurrent(abans);

    qInfo("monkey: %d events from seed %u over %d programs", esdeveniments, llavor, programes);
    for (const auto& [tipus, quants] : m_perTipus)
        qInfo("  %-16s %6d events", qPrintable(tipus), quants);
    for (const auto& [text, quants] : m_missatges->mostrats)
        qInfo("  message  %6d x \"%s\"", quants, text.c_str());
    for (const auto& [text, quants] : m_missatges->preguntes)
        qInfo("  question %6d x \"%s\"", quants, text.c_str());
    // A run in which no load succeeded or no exit command was reached did not exercise the program.
    QVERIFY(maximEspectres > 0);
    QVERIFY(m_missatges->preguntes.count(textos::estasSegur) > 0);
    m_app.reset();
}

QTEST_MAIN(TstMonkey)
#include "tst_monkey.moc"
