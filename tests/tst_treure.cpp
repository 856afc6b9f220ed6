// Taking a spectrum out: Supr on its line of the main window's list or "Treu l'espectre" in the line's
// menu, asked first. What remains is checked against a second program that loaded the remaining files
// in that order: store, labels, swatches, check boxes, preview and viewer pictures, and the next load.
#include "Aplicacio.h"
#include "AreaDibuix.h"
#include "Control.h"
#include "Controls.h"
#include "Form1.h"
#include "Form2.h"
#include "Magatzem.h"
#include "MissatgesFals.h"
#include "Textos.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Programa {
    MissatgesFals missatges;
    Aplicacio app{missatges};
    Form1& f1 = app.finestraPrincipal();

    Programa()
    {
        f1.showMaximized();
        (void)QTest::qWaitForWindowActive(&f1);
        missatges.resposta = true;
    }
    Magatzem& m() { return app.magatzem(); }
    Etiqueta* linia(int s) { return elementDe<Etiqueta>(f1, "fitxergen", s); }
    Etiqueta* mostra(int s) { return elementDe<Etiqueta>(f1, "fitxertitcol", s); }
    Casella3D* caixa(int s) { return elementDe<Casella3D>(app.form2(), "fitxer", s); }
    AreaDibuix* previa() { return control<AreaDibuix>(f1, "PictureTitular"); }
    AreaDibuix* visor() { return control<AreaDibuix>(app.form2(), "PictureGeneral"); }

    void carrega(const QString& cami, bool binari)
    {
        control<QuadreText>(f1, "FitxObrir")->setText(cami);
        elementDe<Opcio3D>(f1, "OptionEx", binari ? 1 : 0)->setChecked(true);
        QTest::mouseClick(elementDe<BotoPush>(f1, "Command1Abrir", 0), Qt::LeftButton);
    }
    // The viewer drawn anew at its own size, as any of its commands draws it.
    void redibuixaVisor()
    {
        m().ampladaGrafic = int16_t(std::lround(visor()->ampladaEscala()));
        m().alcadaGrafic = int16_t(std::lround(visor()->alcadaEscala()));
        app.form2().redibuixaVisor();
    }
};

// Spectra of their own: each of another length, its peak elsewhere, every count below the full
// scale of 1000 so the preview draws them all; two of the eight in the binary format.
struct Espectre {
    QString cami;
    bool binari = false;
};

std::vector<Espectre> escriuEspectres(const QTemporaryDir& dir)
{
    std::vector<Espectre> v;
    for (int k = 0; k < 8; ++k) {
        const int punts = 600 + 170 * k;
        std::vector<int32_t> comptes(static_cast<std::size_t>(punts));
        for (int i = 0; i < punts; ++i) {
            const double d = (i - (90.0 + 60 * k)) / (6.0 + k);
            comptes[std::size_t(i)] =
                int32_t(40 + 15 * k + (i * (k + 3)) % 23 + std::lround((250 + 80 * k) * std::exp(-d * d / 2)));
        }
        Espectre e;
        e.binari = k == 3 || k == 7;
        e.cami = dir.filePath(
            QStringLiteral("espectre%1.%2").arg(k).arg(e.binari ? QStringLiteral("bin") : QStringLiteral("cal")));
        QFile f(e.cami);
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(e.cami));
        if (e.binari) {
            QByteArray b(512, '\0');
            const int darrer = punts - 1;
            b[266] = char(darrer & 0xff);
            b[267] = char((darrer >> 8) & 0xff);
            for (int32_t c : comptes)
                for (int j = 0; j < 4; ++j)
                    b.append(char((uint32_t(c) >> (8 * j)) & 0xff));
            f.write(b);
        } else {
            QByteArray t = "Espectre de prova\nsintetic\nCanals\nCalibrat\nCanal Comptes Energia\n";
            for (int i = 0; i < punts; ++i)
                t += QByteArray::number(i) + ", " + QByteArray::number(comptes[std::size_t(i)]) + ", 0\n";
            f.write(t);
        }
        v.push_back(e);
    }
    return v;
}

struct EstatVisualitzacio {
    int16_t canalInicial, canalFinal, canalsVisibles;
    int32_t escalaVertical;
    int16_t ampladaGrafic, alcadaGrafic, grossorLinia, estilLinia, modeLinia;
    std::array<int32_t, 11> colors;
    bool operator==(const EstatVisualitzacio&) const = default;
};

EstatVisualitzacio estatDe(const Magatzem& m)
{
    return {m.canalInicial, m.canalFinal,   m.canalsVisibles, m.escalaVertical, m.ampladaGrafic,
            m.alcadaGrafic, m.grossorLinia, m.estilLinia,     m.modeLinia,      m.colors};
}

void posaEstat(Magatzem& m, const EstatVisualitzacio& e)
{
    m.canalInicial = e.canalInicial;
    m.canalFinal = e.canalFinal;
    m.canalsVisibles = e.canalsVisibles;
    m.escalaVertical = e.escalaVertical;
    m.grossorLinia = e.grossorLinia;
    m.estilLinia = e.estilLinia;
    m.modeLinia = e.modeLinia;
}

// Every slot of both tables, compared point by point; the first difference is named.
QString diferenciaTaules(const Magatzem& a, const Magatzem& b)
{
    for (int s = 0; s < kSlots; ++s)
        if (a.puntsCarregats[std::size_t(s)] != b.puntsCarregats[std::size_t(s)])
            return QStringLiteral("slot %1 holds %2 points loaded against %3")
                .arg(s)
                .arg(a.puntsCarregats[std::size_t(s)])
                .arg(b.puntsCarregats[std::size_t(s)]);
    for (int s = 0; s < kSlots; ++s)
        for (int i = 0; i < kPunts; ++i)
            if (a.canals(i, s) != b.canals(i, s) || a.comptes(i, s) != b.comptes(i, s))
                return QStringLiteral("slot %1 point %2: (%3, %4) against (%5, %6)")
                    .arg(s)
                    .arg(i)
                    .arg(a.canals(i, s))
                    .arg(a.comptes(i, s))
                    .arg(b.canals(i, s))
                    .arg(b.comptes(i, s));
    return {};
}

// What both windows show of the list, slot by slot.
void comparaLlistes(Programa& p, Programa& r)
{
    for (int s = 0; s < kSlotsVisibles; ++s) {
        const QByteArray on = QByteArray("slot ") + QByteArray::number(s);
        QVERIFY2(p.linia(s)->caption() == r.linia(s)->caption(), on.constData());
        QVERIFY2(p.linia(s)->toolTip() == r.linia(s)->toolTip(), on.constData());
        QVERIFY2(p.linia(s)->accessibleDescription() == r.linia(s)->accessibleDescription(), on.constData());
        QVERIFY2(p.mostra(s)->isHidden() == r.mostra(s)->isHidden(), on.constData());
        QVERIFY2(p.caixa(s)->text() == r.caixa(s)->text(), on.constData());
        QVERIFY2(p.caixa(s)->toolTip() == r.caixa(s)->toolTip(), on.constData());
        QVERIFY2(p.caixa(s)->isChecked() == r.caixa(s)->isChecked(), on.constData());
    }
}

enum class Via { Tecla, MenuLinia, MenuMostra };

} // namespace

Q_DECLARE_METATYPE(Via)
Q_DECLARE_METATYPE(std::vector<int>)

class TstTreure : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void treu_data();
    void treu();
    void respostaNo_data();
    void respostaNo();
    void liniaSenseEspectre_data();
    void liniaSenseEspectre();
    void tornaACabreElTextFinsASet();
    void regioDeLEspectreTret_data();
    void regioDeLEspectreTret();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::vector<Espectre> m_espectres;
};

void TstTreure::initTestCase()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_espectres = escriuEspectres(*m_dir);
}

void TstTreure::treu_data()
{
    QTest::addColumn<int>("carregats");
    QTest::addColumn<int>("treure");
    QTest::addColumn<std::vector<int>>("desmarcats"); // slots whose box is unticked before
    QTest::addColumn<Via>("via");
    QTest::addColumn<int>("modeLinia");
    QTest::newRow("the only one, key") << 1 << 0 << std::vector<int>{} << Via::Tecla << 0;
    QTest::newRow("first of three, key") << 3 << 0 << std::vector<int>{} << Via::Tecla << 0;
    QTest::newRow("middle of five, line's menu, ticks move along")
        << 5 << 2 << std::vector<int>{1, 3} << Via::MenuLinia << 0;
    QTest::newRow("last of four, swatch's menu") << 4 << 3 << std::vector<int>{0} << Via::MenuMostra << 0;
    QTest::newRow("first of eight, line's menu, lines joined")
        << 8 << 0 << std::vector<int>{0, 5, 7} << Via::MenuLinia << 1;
    QTest::newRow("eighth of eight, key") << 8 << 7 << std::vector<int>{2} << Via::Tecla << 0;
    QTest::newRow("fourth (binary) of eight, key, lines joined") << 8 << 3 << std::vector<int>{4} << Via::Tecla << 1;
}

void TstTreure::treu()
{
    QFETCH(int, carregats);
    QFETCH(int, treure);
    QFETCH(std::vector<int>, desmarcats);
    QFETCH(Via, via);
    QFETCH(int, modeLinia);

    Programa p;
    for (int k = 0; k < carregats; ++k)
        p.carrega(m_espectres[std::size_t(k)].cami, m_espectres[std::size_t(k)].binari);
    QVERIFY(p.missatges.mostrats.empty());
    QCOMPARE(p.m().nombreEspectres, int16_t(carregats));
    for (int s : desmarcats)
        p.caixa(s)->setChecked(false);
    p.m().modeLinia = int16_t(modeLinia);
    p.redibuixaVisor();
    const EstatVisualitzacio abans = estatDe(p.m());

    if (via == Via::Tecla) {
        // A click puts the keyboard on the line; Supr there.
        QTest::mouseClick(p.linia(treure), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.linia(treure)));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    } else {
        QWidget* on = via == Via::MenuLinia ? static_cast<QWidget*>(p.linia(treure)) : p.mostra(treure);
        const QPoint lloc = on->rect().center();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, lloc, on->mapToGlobal(lloc));
        QApplication::sendEvent(on, &menu);
        auto* menuEspectre = control<QMenu>(p.f1, "menuespectre");
        QTRY_VERIFY(menuEspectre->isVisible());
        auto* treu = control<QAction>(p.f1, "menutreu");
        QCOMPARE(treu->text(), QStringLiteral("Treu l'espectre"));
        QTest::mouseClick(menuEspectre, Qt::LeftButton, {}, menuEspectre->actionGeometry(treu).center());
        QTRY_VERIFY(!menuEspectre->isVisible());
    }
    // Asked once, naming the file.
    QCOMPARE(int(p.missatges.preguntes.size()), 1);
    QVERIFY(
        QString::fromStdString(p.missatges.preguntes.front()).startsWith(QString::fromUtf8(textos::treureEspectre)));
    QVERIFY(QString::fromStdString(p.missatges.preguntes.front()).endsWith(m_espectres[std::size_t(treure)].cami));
    QVERIFY(p.missatges.mostrats.empty());
    // The display state is the user's: it stays.
    QVERIFY(estatDe(p.m()) == abans);
    if (via == Via::Tecla) {
        QWidget* esperat = carregats > 1 ? static_cast<QWidget*>(p.linia(std::min(treure, carregats - 2)))
                                         : elementDe<BotoPush>(p.f1, "Command1Abrir", 0);
        QCOMPARE(QApplication::focusWidget(), esperat);
    }

    // The same spectra loaded in that order by a program of their own, the same boxes unticked.
    Programa r;
    for (int k = 0; k < carregats; ++k)
        if (k != treure)
            r.carrega(m_espectres[std::size_t(k)].cami, m_espectres[std::size_t(k)].binari);
    QVERIFY(r.missatges.mostrats.empty());
    for (int s : desmarcats)
        if (s != treure)
            r.caixa(s > treure ? s - 1 : s)->setChecked(false);
    posaEstat(r.m(), abans);
    r.redibuixaVisor();
    posaEstat(r.m(), abans);
    r.m().ampladaGrafic = abans.ampladaGrafic;
    r.m().alcadaGrafic = abans.alcadaGrafic;

    QCOMPARE(p.m().nombreEspectres, r.m().nombreEspectres);
    const QString taules = diferenciaTaules(p.m(), r.m());
    QVERIFY2(taules.isEmpty(), qPrintable(taules));
    comparaLlistes(p, r);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(p.previa()->imatgeRetinguda() == r.previa()->imatgeRetinguda());
    QVERIFY(p.visor()->imatgeRetinguda() == r.visor()->imatgeRetinguda());

    // The next load takes the slot after the remaining ones, in both programs alike (the eighth slot
    // only through the binary reader).
    const bool vuitena = carregats == kSlotsVisibles;
    const Espectre& seguent =
        vuitena && !m_espectres[std::size_t(treure)].binari ? m_espectres[3] : m_espectres[std::size_t(treure)];
    QVERIFY(!vuitena || seguent.binari);
    p.f1.activateWindow();
    p.carrega(seguent.cami, seguent.binari);
    r.carrega(seguent.cami, seguent.binari);
    QVERIFY(p.missatges.mostrats.empty());
    QCOMPARE(p.m().nombreEspectres, int16_t(carregats));
    QCOMPARE(p.linia(carregats - 1)->caption(), seguent.cami);
    const QString despres = diferenciaTaules(p.m(), r.m());
    QVERIFY2(despres.isEmpty(), qPrintable(despres));
    comparaLlistes(p, r);
    QVERIFY(p.previa()->imatgeRetinguda() == r.previa()->imatgeRetinguda());
}

void TstTreure::respostaNo_data()
{
    QTest::addColumn<Via>("via");
    QTest::newRow("key") << Via::Tecla;
    QTest::newRow("menu") << Via::MenuLinia;
}

void TstTreure::respostaNo()
{
    QFETCH(Via, via);
    Programa p;
    for (int k = 0; k < 3; ++k)
        p.carrega(m_espectres[std::size_t(k)].cami, m_espectres[std::size_t(k)].binari);
    p.redibuixaVisor();
    Programa r; // untouched copy to compare with
    for (int k = 0; k < 3; ++k)
        r.carrega(m_espectres[std::size_t(k)].cami, m_espectres[std::size_t(k)].binari);
    r.redibuixaVisor();
    p.f1.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.f1));

    p.missatges.resposta = false;
    const EstatVisualitzacio abans = estatDe(p.m());
    if (via == Via::Tecla) {
        QTest::mouseClick(p.linia(1), Qt::LeftButton);
        QTest::keyClick(p.linia(1), Qt::Key_Delete);
    } else {
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(2, 2), p.linia(1)->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(p.linia(1), &menu);
        auto* menuEspectre = control<QMenu>(p.f1, "menuespectre");
        QTRY_VERIFY(menuEspectre->isVisible());
        QTest::mouseClick(menuEspectre, Qt::LeftButton, {},
                          menuEspectre->actionGeometry(control<QAction>(p.f1, "menutreu")).center());
    }
    QCOMPARE(int(p.missatges.preguntes.size()), 1);
    QCOMPARE(p.m().nombreEspectres, int16_t(3));
    QVERIFY(estatDe(p.m()) == abans);
    const QString taules = diferenciaTaules(p.m(), r.m());
    QVERIFY2(taules.isEmpty(), qPrintable(taules));
    comparaLlistes(p, r);
    QVERIFY(p.previa()->imatgeRetinguda() == r.previa()->imatgeRetinguda());
    QVERIFY(p.visor()->imatgeRetinguda() == r.visor()->imatgeRetinguda());
}

void TstTreure::liniaSenseEspectre_data()
{
    QTest::addColumn<int>("carregats");
    QTest::addColumn<int>("linia");
    QTest::newRow("nothing loaded, first line") << 0 << 0;
    QTest::newRow("two loaded, third line") << 2 << 2;
    QTest::newRow("seven loaded, eighth line") << 7 << 7;
}

void TstTreure::liniaSenseEspectre()
{
    QFETCH(int, carregats);
    QFETCH(int, linia);
    Programa p;
    for (int k = 0; k < carregats; ++k)
        p.carrega(m_espectres[std::size_t(k)].cami, m_espectres[std::size_t(k)].binari);
    QCOMPARE(p.m().nombreEspectres, int16_t(carregats));

    QTest::mouseClick(p.linia(linia), Qt::LeftButton);
    QTest::keyClick(p.linia(linia), Qt::Key_Delete);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2), p.linia(linia)->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(p.linia(linia), &menu);
    QVERIFY(!control<QMenu>(p.f1, "menuespectre")->isVisible());
    // Nothing asked, nothing taken out.
    QVERIFY(p.missatges.preguntes.empty());
    QCOMPARE(p.m().nombreEspectres, int16_t(carregats));
    for (int s = 0; s < carregats; ++s)
        QCOMPARE(p.linia(s)->caption(), m_espectres[std::size_t(s)].cami);
}

void TstTreure::tornaACabreElTextFinsASet()
{
    // Seven text spectra fill what the text reader takes; one taken out makes room for one more.
    Programa p;
    const Espectre& text = m_espectres[0];
    for (int k = 0; k < 7; ++k)
        p.carrega(text.cami, false);
    QCOMPARE(p.m().nombreEspectres, int16_t(7));
    p.carrega(text.cami, false);
    QCOMPARE(int(p.missatges.mostrats.size()), 1);
    QCOMPARE(p.missatges.mostrats.front(), std::string(textos::massaEspectres));
    p.missatges.buida();
    p.missatges.resposta = true;

    p.f1.treuEspectre(4);
    QCOMPARE(p.m().nombreEspectres, int16_t(6));
    QVERIFY(p.mostra(6)->isHidden());
    QVERIFY(!p.caixa(6)->isChecked());
    p.carrega(m_espectres[1].cami, false);
    QVERIFY(p.missatges.mostrats.empty());
    QCOMPARE(p.m().nombreEspectres, int16_t(7));
    QCOMPARE(p.linia(6)->caption(), m_espectres[1].cami);
    QVERIFY(!p.mostra(6)->isHidden());
    QVERIFY(p.caixa(6)->isChecked());
}

void TstTreure::regioDeLEspectreTret_data()
{
    QTest::addColumn<int>("regio");       // slot of the region last evaluated
    QTest::addColumn<int>("seleccionat"); // espectreSeleccionat
    QTest::addColumn<int>("treure");
    QTest::addColumn<bool>("esperadaAvaluada");
    QTest::addColumn<int>("esperadaRegio");
    QTest::addColumn<int>("esperatSeleccionat");
    QTest::newRow("region's own spectrum") << 2 << 2 << 2 << false << 0 << 2;
    QTest::newRow("one before it") << 3 << 3 << 1 << true << 2 << 2;
    QTest::newRow("one after it") << 1 << 1 << 3 << true << 1 << 1;
}

void TstTreure::regioDeLEspectreTret()
{
    QFETCH(int, regio);
    QFETCH(int, seleccionat);
    QFETCH(int, treure);
    QFETCH(bool, esperadaAvaluada);
    QFETCH(int, esperadaRegio);
    QFETCH(int, esperatSeleccionat);
    Magatzem m;
    m.nombreEspectres = 5;
    for (int s = 0; s < 5; ++s) {
        for (int i = 0; i < kPunts; ++i) {
            m.canals(i, s) = i;
            m.comptes(i, s) = 1000 * s + i;
        }
        m.metadades[std::size_t(s)].titol = "espectre " + std::to_string(s);
        m.metadades[std::size_t(s)].tempsViu = 100.0 + s;
        m.puntsCarregats[std::size_t(s)] = int16_t(500 + s);
    }
    m.regioAvaluada = RegioAvaluada{true, 100, 140, int16_t(regio), MetodeFons::MinimsQuadrats, 0, 0, 0.5, 7};
    m.espectreSeleccionat = int16_t(seleccionat);
    QVERIFY(treuEspectre(m, treure));
    QCOMPARE(m.nombreEspectres, int16_t(4));
    QCOMPARE(m.regioAvaluada.avaluada, esperadaAvaluada);
    if (esperadaAvaluada) {
        QCOMPARE(int(m.regioAvaluada.espectre), esperadaRegio);
        QCOMPARE(m.regioAvaluada.roiInici, int16_t(100));
        QCOMPARE(m.regioAvaluada.fonsD, 7.0);
        // Still the counts it was evaluated on.
        QCOMPARE(m.comptes(120, m.regioAvaluada.espectre), 1000 * regio + 120);
    }
    QCOMPARE(int(m.espectreSeleccionat), esperatSeleccionat);
    // What each file said moves with its counts.
    for (int s = 0; s < 4; ++s) {
        const int origen = s < treure ? s : s + 1;
        QCOMPARE(m.metadades[std::size_t(s)].titol, "espectre " + std::to_string(origen));
        QCOMPARE(m.metadades[std::size_t(s)].tempsViu, std::optional<double>(100.0 + origen));
        QCOMPARE(m.comptes(7, s), 1000 * origen + 7);
        QCOMPARE(int(m.puntsCarregats[std::size_t(s)]), 500 + origen);
    }
    QVERIFY(m.metadades[4].titol.empty() && !m.metadades[4].tempsViu && m.puntsCarregats[4] == 0);
    // The freed slot is as at start-up; a slot past the spectra held is refused.
    for (int i = 0; i < kPunts; ++i)
        QVERIFY(m.canals(i, 4) == 0 && m.comptes(i, 4) == 0);
    QVERIFY(!treuEspectre(m, 4));
    QVERIFY(!treuEspectre(m, -1));
    QCOMPARE(m.nombreEspectres, int16_t(4));
}

QTEST_MAIN(TstTreure)
#include "tst_treure.moc"
