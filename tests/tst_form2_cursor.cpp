// The viewer's readout of channel, counts and energy, in mouse mode and with the cursor marker.

#include "BancVisor.h"

#include <QtTest>

namespace {

struct BancObert : BancVisor {
    BancObert()
    {
        mesura();
        f2->show();
        // Counts that differ from channel to channel, all under the full scale.
        omple(1, [](int j) { return j % 97 + 3; });
        m->espectreSeleccionat = 1;
    }
    void finestra(int c0, int c1, int r)
    {
        m->canalInicial = int16_t(c0);
        m->canalFinal = int16_t(c1);
        m->canalsVisibles = int16_t(r);
    }
    void modeCursor() { QTest::mouseClick(control<BotoDosEstats>(*f2, "PushCursor"), Qt::LeftButton); }
    void pas(int n)
    {
        for (int i = 0; i < n; ++i)
            emit control<BotoGir>(*f2, "Spin1")->amunt();
    }
};

} // namespace

class TstForm2Cursor : public QObject {
    Q_OBJECT
private slots:
    void lectura_data();
    void lectura();
    void energia_data();
    void energia();
    void divisorZero_data();
    void divisorZero();
    void lecturaNomesEnModeRatoli();
    void moviments_data();
    void moviments();
    void pasCursor_data();
    void pasCursor();
    void spinsSensePasEnModeRatoli();
    void altresTecles();
    void teclesEnModeRatoli();
    void pushCursor();
    void pushMouse_data();
    void pushMouse();
    void canalLlegit_data();
    void canalLlegit();
};

void TstForm2Cursor::lectura_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("c0");
    QTest::addColumn<int>("c1");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("f");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("canal");
    QTest::addColumn<QString>("comptes");
    QTest::newRow("eix esquerre") << 9135 << 6015 << 0 << 2047 << 2050 << 1000 << 300.0 << 5715.0 << "0"
                                  << ".";
    QTest::newRow("marge dret") << 9135 << 6015 << 0 << 2047 << 2050 << 1000 << 8835.0 << 300.0 << "2050"
                                << "1000.";
    QTest::newRow("Total marge dret") << 9135 << 6015 << 0 << 2048 << 2048 << 1000 << 8835.0 << 300.0 << "2048"
                                      << "1000.";
    QTest::newRow("Mitat 2 eix") << 9135 << 6015 << 1024 << 2048 << 1024 << 1000 << 300.0 << 5715.0 << "1024"
                                 << ".";
    QTest::newRow("al mig") << 9135 << 6015 << 0 << 2047 << 2050 << 1000 << 4567.5 << 3007.5 << "1025"
                            << "500.";
    QTest::newRow("fora de l'eix") << 9135 << 6015 << 0 << 2047 << 2050 << 1000 << 0.0 << 6256.5 << "-72.05624"
                                   << "-100.";
    QTest::newRow("fraccions") << 2650 << 2600 << 0 << 2047 << 2050 << 256 << 1534.5 << 1300.0 << "1234.5"
                               << "128.";
    QTest::newRow("canal sota 1") << 2650 << 2600 << 0 << 2047 << 2050 << 256 << 300.25 << 2299.0 << ".25"
                                  << ".128";
    QTest::newRow("set xifres") << 2650 << 2600 << 0 << 2047 << 2050 << 256 << 1534.5678 << 2299.0 << "1234.568"
                                << ".128";
}

void TstForm2Cursor::lectura()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, c0);
    QFETCH(int, c1);
    QFETCH(int, r);
    QFETCH(int, f);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(QString, canal);
    QFETCH(QString, comptes);
    BancObert banc;
    banc.m->ampladaGrafic = int16_t(w);
    banc.m->alcadaGrafic = int16_t(h);
    banc.finestra(c0, c1, r);
    banc.m->escalaVertical = f;
    const QLineF marcador(
        control<LiniaControl>(*banc.f2, "Cursor")->x1(), control<LiniaControl>(*banc.f2, "Cursor")->y1(),
        control<LiniaControl>(*banc.f2, "Cursor")->x2(), control<LiniaControl>(*banc.f2, "Cursor")->y2());

    banc.mou(x, y);
    QCOMPARE(control<Etiqueta>(*banc.f2, "LabelXmouse")->caption(), canal);
    QCOMPARE(control<Etiqueta>(*banc.f2, "LabelYmouse")->caption(), comptes);
    // The marker stays where it is in mouse mode.
    QCOMPARE(QLineF(control<LiniaControl>(*banc.f2, "Cursor")->x1(), control<LiniaControl>(*banc.f2, "Cursor")->y1(),
                    control<LiniaControl>(*banc.f2, "Cursor")->x2(), control<LiniaControl>(*banc.f2, "Cursor")->y2()),
             marcador);
}

void TstForm2Cursor::energia_data()
{
    QTest::addColumn<double>("m");
    QTest::addColumn<double>("n");
    QTest::addColumn<double>("canal");
    QTest::addColumn<QString>("energia");
    QTest::newRow("M .5 N 10 canal 100") << 0.5 << 10.0 << 100.0 << "60.";
    QTest::newRow("M .25 canal 1") << 0.25 << 0.0 << 1.0 << ".25";
    QTest::newRow("quatre decimals") << 1.23456789 << 0.0 << 3.0 << "3.7037";
    QTest::newRow("zero") << 2.0 << 0.0 << 0.0 << ".";
    QTest::newRow("negativa") << -0.1 << 0.5 << 10.0 << "-.5";
    QTest::newRow("canal fraccionari") << 1.0 << 0.0 << 1234.56789 << "1234.5679";
    QTest::newRow("sense calibrat") << 0.0 << 0.0 << 700.0 << ".";
}

void TstForm2Cursor::energia()
{
    QFETCH(double, m);
    QFETCH(double, n);
    QFETCH(double, canal);
    QFETCH(QString, energia);
    BancObert banc;
    // A usable width of 2050 units: one unit per channel.
    banc.m->ampladaGrafic = 2650;
    banc.m->calibratM = m;
    banc.m->calibratN = n;
    banc.mou(300 + canal, 1000);
    QCOMPARE(control<Etiqueta>(*banc.f2, "Energia")->caption(), energia);
}

void TstForm2Cursor::divisorZero_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("ambCanal");
    QTest::addColumn<bool>("ambComptes");
    QTest::newRow("amplada 600") << 600 << 6015 << false << true;
    QTest::newRow("alcada 600") << 9135 << 600 << true << false;
    QTest::newRow("les dues") << 600 << 600 << false << false;
}

void TstForm2Cursor::divisorZero()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, ambCanal);
    QFETCH(bool, ambComptes);
    BancObert banc;
    banc.m->ampladaGrafic = int16_t(w);
    banc.m->alcadaGrafic = int16_t(h);
    banc.m->calibratM = 1;
    banc.mou(500, 400);
    QCOMPARE(control<Etiqueta>(*banc.f2, "LabelXmouse")->caption().isEmpty(), !ambCanal);
    QCOMPARE(control<Etiqueta>(*banc.f2, "Energia")->caption().isEmpty(), !ambCanal);
    QCOMPARE(control<Etiqueta>(*banc.f2, "LabelYmouse")->caption().isEmpty(), !ambComptes);
}

void TstForm2Cursor::lecturaNomesEnModeRatoli()
{
    BancObert banc;
    banc.mou(300, 5715);
    QCOMPARE(control<Etiqueta>(*banc.f2, "LabelXmouse")->caption(), QStringLiteral("0"));
    banc.modeCursor();
    banc.mou(4567.5, 3007.5);
    QCOMPARE(control<Etiqueta>(*banc.f2, "LabelXmouse")->caption(), QStringLiteral("0"));
    QCOMPARE(control<Etiqueta>(*banc.f2, "LabelYmouse")->caption(), QStringLiteral("."));
    QTest::mouseClick(control<BotoDosEstats>(*banc.f2, "PushMouse"), Qt::LeftButton);
    banc.mou(4567.5, 3007.5);
    QCOMPARE(control<Etiqueta>(*banc.f2, "LabelXmouse")->caption(), QStringLiteral("1025"));
}

void TstForm2Cursor::moviments_data()
{
    QTest::addColumn<int>("c0");
    QTest::addColumn<int>("c1");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("inici");
    QTest::addColumn<int>("pas");
    QTest::addColumn<QString>("ordre");
    QTest::addColumn<int>("esperat");
    QTest::newRow("pas 0, al mig, 6") << 0 << 2047 << 2050 << 1000 << 0 << "6" << 1000;
    QTest::newRow("pas 0, al final, 6") << 0 << 2047 << 2050 << 2047 << 0 << "6" << 0;
    QTest::newRow("pas 0, passat el final, 6") << 0 << 2047 << 2050 << 2049 << 0 << "6" << 0;
    QTest::newRow("pas 0, a l'inici, 4") << 0 << 2047 << 2050 << 0 << 0 << "4" << 2047;
    QTest::newRow("pas 0, al mig, 4") << 0 << 2047 << 2050 << 1000 << 0 << "4" << 1000;
    QTest::newRow("pas 10, de 2030, 6") << 0 << 2047 << 2050 << 2030 << 10 << "6" << 2040;
    QTest::newRow("pas 10, de 2040, 6") << 0 << 2047 << 2050 << 2040 << 10 << "6" << 0;
    QTest::newRow("pas 10, de 10, 4") << 0 << 2047 << 2050 << 10 << 10 << "4" << 2047;
    QTest::newRow("pas 10, de 500, 4") << 0 << 2047 << 2050 << 500 << 10 << "4" << 490;
    QTest::newRow("pas 10, de 2030, Spin2 amunt") << 0 << 2047 << 2050 << 2030 << 10 << "amunt" << 2040;
    QTest::newRow("pas 10, de 10, Spin2 avall") << 0 << 2047 << 2050 << 10 << 10 << "avall" << 2047;
    QTest::newRow("Cuart 2, pas 75, de 1000, 6") << 512 << 1024 << 512 << 1000 << 75 << "6" << 512;
    QTest::newRow("Cuart 2, pas 75, de 580, 4") << 512 << 1024 << 512 << 580 << 75 << "4" << 1024;
    QTest::newRow("Cuart 2, pas 75, de 600, 4") << 512 << 1024 << 512 << 600 << 75 << "4" << 525;
    QTest::newRow("Cuart 2, pas 3, de 600, 6") << 512 << 1024 << 512 << 600 << 3 << "6" << 603;
}

void TstForm2Cursor::moviments()
{
    QFETCH(int, c0);
    QFETCH(int, c1);
    QFETCH(int, r);
    QFETCH(int, inici);
    QFETCH(int, pas);
    QFETCH(QString, ordre);
    QFETCH(int, esperat);
    BancObert banc;
    Form2& f2 = *banc.f2;
    banc.finestra(c0, c1, r);
    banc.m->calibratM = 1;
    banc.modeCursor();
    banc.pas(pas);
    QCOMPARE(f2.cursor().pas, pas);
    f2.posaCanalCursor(inici);

    if (ordre == QLatin1String("amunt"))
        emit control<BotoGir>(f2, "Spin2")->amunt();
    else if (ordre == QLatin1String("avall"))
        emit control<BotoGir>(f2, "Spin2")->avall();
    else
        QTest::keyClick(control<AreaDibuix>(f2, "PictureGeneral"), ordre.at(0).toLatin1());

    QCOMPARE(f2.cursor().canal, esperat);
    const int32_t compte = esperat % 97 + 3;
    QCOMPARE(control<Etiqueta>(f2, "LabelXmouse")->caption(), QString::number(esperat));
    QCOMPARE(control<Etiqueta>(f2, "LabelYmouse")->caption(), QString::number(compte));
    // M = 1: the energy is the channel, in the four-decimal format ("." for 0).
    QCOMPARE(control<Etiqueta>(f2, "Energia")->caption(),
             esperat == 0 ? QStringLiteral(".") : QString::number(esperat) + QLatin1Char('.'));
    const double x = banc.xCanal(esperat);
    QVERIFY(qAbs(control<LiniaControl>(f2, "Cursor")->x1() - x) < 1e-6);
    QCOMPARE(control<LiniaControl>(f2, "Cursor")->x2(), control<LiniaControl>(f2, "Cursor")->x1());
    QVERIFY(qAbs(control<LiniaControl>(f2, "Cursor")->y1() - banc.yComptes(compte)) < 1e-6);
    QCOMPARE(control<LiniaControl>(f2, "Cursor")->y2(), control<LiniaControl>(f2, "Cursor")->y1() - 250);
}

void TstForm2Cursor::pasCursor_data()
{
    QTest::addColumn<int>("amunt");
    QTest::addColumn<int>("avall");
    QTest::addColumn<int>("esperat");
    QTest::newRow("1 amunt") << 1 << 0 << 1;
    QTest::newRow("80 amunt") << 80 << 0 << 75;
    QTest::newRow("80 amunt, 3 avall") << 80 << 3 << 72;
    QTest::newRow("5 avall") << 0 << 5 << 0;
    QTest::newRow("3 amunt, 5 avall") << 3 << 5 << 0;
}

void TstForm2Cursor::pasCursor()
{
    QFETCH(int, amunt);
    QFETCH(int, avall);
    QFETCH(int, esperat);
    BancObert banc;
    banc.modeCursor();
    for (int i = 0; i < amunt; ++i)
        emit control<BotoGir>(*banc.f2, "Spin1")->amunt();
    for (int i = 0; i < avall; ++i)
        emit control<BotoGir>(*banc.f2, "Spin1")->avall();
    QCOMPARE(banc.f2->cursor().pas, esperat);
    // The written step loses the blank of the starting text.
    QCOMPARE(control<Etiqueta>(*banc.f2, "velcur")->caption(), QString::number(esperat));
}

void TstForm2Cursor::spinsSensePasEnModeRatoli()
{
    BancObert banc;
    Form2& f2 = *banc.f2;
    // In mouse mode the frame holding both spin buttons takes no clicks.
    for (BotoGir* spin : {control<BotoGir>(f2, "Spin1"), control<BotoGir>(f2, "Spin2")})
        for (int y : {spin->height() / 4, spin->height() * 3 / 4})
            QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(spin->width() / 2, y));
    QCOMPARE(f2.cursor().pas, 0);
    QCOMPARE(control<Etiqueta>(f2, "velcur")->caption(), QStringLiteral(" 0"));
    QCOMPARE(f2.cursor().canal, 0);
    banc.modeCursor();
    for (int i = 0; i < 3; ++i)
        for (int y : {control<BotoGir>(f2, "Spin1")->height() / 4, control<BotoGir>(f2, "Spin1")->height() * 3 / 4})
            QTest::mouseClick(control<BotoGir>(f2, "Spin1"), Qt::LeftButton, {},
                              QPoint(control<BotoGir>(f2, "Spin1")->width() / 2, y));
    // Each click moved the step by one: the label has been written.
    QCOMPARE(control<Etiqueta>(f2, "velcur")->caption(), QString::number(f2.cursor().pas));
}

void TstForm2Cursor::altresTecles()
{
    BancObert banc;
    Form2& f2 = *banc.f2;
    banc.omple(2, [](int j) { return 900 - j % 50; });
    banc.m->espectreSeleccionat = 2;
    banc.m->calibratM = 0.5;
    banc.m->calibratN = 10;
    banc.modeCursor();
    banc.pas(5);
    f2.posaCanalCursor(700);
    f2.situaCursor();
    const double x1 = control<LiniaControl>(f2, "Cursor")->x1(), y1 = control<LiniaControl>(f2, "Cursor")->y1();
    QCOMPARE(y1, banc.yComptes(900 - 700 % 50));
    control<Etiqueta>(f2, "LabelXmouse")->posaCaption(QStringLiteral(" "));

    for (char tecla : {'a', '5', ' '}) {
        control<Etiqueta>(f2, "LabelYmouse")->posaCaption(QString());
        QTest::keyClick(control<AreaDibuix>(f2, "PictureGeneral"), tecla);
        QCOMPARE(f2.cursor().canal, 700);
        QCOMPARE(control<LiniaControl>(f2, "Cursor")->x1(), x1);
        QCOMPARE(control<LiniaControl>(f2, "Cursor")->y1(), y1);
        QCOMPARE(control<Etiqueta>(f2, "LabelXmouse")->caption(), QStringLiteral("700"));
        QCOMPARE(control<Etiqueta>(f2, "LabelYmouse")->caption(), QString::number(900 - 700 % 50));
        QCOMPARE(control<Etiqueta>(f2, "Energia")->caption(), QStringLiteral("360."));
    }
}

void TstForm2Cursor::teclesEnModeRatoli()
{
    BancObert banc;
    Form2& f2 = *banc.f2;
    banc.pas(10);
    f2.posaCanalCursor(500);
    banc.mou(4567.5, 3007.5);
    const double x1 = control<LiniaControl>(f2, "Cursor")->x1();
    for (char tecla : {'6', '4', 'a'})
        QTest::keyClick(control<AreaDibuix>(f2, "PictureGeneral"), tecla);
    QCOMPARE(f2.cursor().canal, 500);
    QCOMPARE(control<LiniaControl>(f2, "Cursor")->x1(), x1);
    QCOMPARE(control<Etiqueta>(f2, "LabelXmouse")->caption(), QStringLiteral("1025"));
    QCOMPARE(control<Etiqueta>(f2, "LabelYmouse")->caption(), QStringLiteral("500."));
}

void TstForm2Cursor::pushCursor()
{
    BancObert banc;
    Form2& f2 = *banc.f2;
    control<Etiqueta>(f2, "LabelXmouse")->posaCaption(QStringLiteral("123"));
    const double x1 = control<LiniaControl>(f2, "Cursor")->x1();
    banc.modeCursor();
    QVERIFY(control<BotoDosEstats>(f2, "PushCursor")->valor());
    QVERIFY(!control<BotoDosEstats>(f2, "PushMouse")->valor());
    QVERIFY(control<Marc3D>(f2, "Framecursor")->isEnabled());
    QVERIFY(control<BotoGir>(f2, "Spin2")->isEnabled());
    QCOMPARE(f2.focusWidget(), static_cast<QWidget*>(control<AreaDibuix>(f2, "PictureGeneral")));
    QCOMPARE(control<LiniaControl>(f2, "Cursor")->x1(), x1);
    QCOMPARE(control<Etiqueta>(f2, "LabelXmouse")->caption(), QStringLiteral("123"));
}

void TstForm2Cursor::pushMouse_data()
{
    QTest::addColumn<int>("c0");
    QTest::addColumn<int>("escala");
    QTest::newRow("inici 0") << 0 << 1000;
    QTest::newRow("Cuart 2") << 512 << 1000;
    QTest::newRow("escala 256") << 0 << 256;
    QTest::newRow("sense escala") << 0 << 0;
}

void TstForm2Cursor::pushMouse()
{
    QFETCH(int, c0);
    QFETCH(int, escala);
    BancObert banc;
    Form2& f2 = *banc.f2;
    banc.finestra(c0, c0 + 512, 512);
    banc.m->escalaVertical = escala;
    banc.modeCursor();
    banc.pas(7);
    f2.posaCanalCursor(c0);
    QTest::keyClick(control<AreaDibuix>(f2, "PictureGeneral"), '6');
    QCOMPARE(f2.cursor().canal, c0 + 7);
    const QString lectura = control<Etiqueta>(f2, "LabelXmouse")->caption();

    QTest::mouseClick(control<BotoDosEstats>(f2, "PushMouse"), Qt::LeftButton);
    QVERIFY(control<BotoDosEstats>(f2, "PushMouse")->valor());
    QVERIFY(!control<BotoDosEstats>(f2, "PushCursor")->valor());
    QVERIFY(!control<Marc3D>(f2, "Framecursor")->isEnabled());
    QCOMPARE(f2.cursor().canal, c0);
    QCOMPARE(control<LiniaControl>(f2, "Cursor")->x1(), 300.0);
    QCOMPARE(control<LiniaControl>(f2, "Cursor")->x2(), 300.0);
    // With no full scale yet the marker stands on the bottom axis.
    const double y = escala == 0 ? banc.m->alcadaGrafic - 300.0 : banc.yComptes(c0 % 97 + 3);
    QVERIFY(qAbs(control<LiniaControl>(f2, "Cursor")->y1() - y) < 1e-6);
    QCOMPARE(control<LiniaControl>(f2, "Cursor")->y2(), control<LiniaControl>(f2, "Cursor")->y1() - 200);
    QCOMPARE(control<Etiqueta>(f2, "LabelXmouse")->caption(), lectura);
}

void TstForm2Cursor::canalLlegit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("canal");
    QTest::newRow("enter") << "300" << 300;
    QTest::newRow("mig a parell avall") << "300.5" << 300;
    QTest::newRow("mig a parell amunt") << "301.5" << 302;
    QTest::newRow("fraccio") << "1234.567" << 1235;
    QTest::newRow("amb blanc") << " 12" << 12;
    QTest::newRow("buit") << "" << 0;
    QTest::newRow("a l'esquerra de l'eix") << "-72.05624" << 0;
    QTest::newRow("passat el final") << "2050" << 2049;
    QTest::newRow("molt gran") << "1e30" << 2049;
    QTest::newRow("no numeric") << "abc" << 0;
}

void TstForm2Cursor::canalLlegit()
{
    QFETCH(QString, text);
    QFETCH(int, canal);
    BancObert banc;
    control<Etiqueta>(*banc.f2, "LabelXmouse")->posaCaption(text);
    QCOMPARE(int(banc.f2->canalLlegit()), canal);
}

QTEST_MAIN(TstForm2Cursor)
#include "tst_form2_cursor.moc"
