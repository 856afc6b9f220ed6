#pragma once

#include "Magatzem.h"
#include "MissatgesFals.h"
#include "Motor.h"
#include "VisorFals.h"

#include <QtTest>

// A store, a fake viewer and a fake message service wired to one engine, with the display state
// the main window's start-up and a first load leave behind.
struct BancMotor {
    BancMotor()
    {
        posaVistaInicial(m);
        m.escalaVertical = 1000;
        m.ampladaGrafic = 9600;
        m.alcadaGrafic = 6000;
        for (std::size_t s = 0; s < kColorsEspectres.size(); ++s)
            m.colors[s] = kColorsEspectres[s];
        for (int s = 0; s < kSlots; ++s) {
            for (int i = 0; i < kPunts; ++i)
                m.canals(i, s) = i;
        }
    }

    // Slot s filled with counts f(i) at every point and marked as loaded.
    template <typename F> void omple(int s, F f)
    {
        for (int i = 0; i < kPunts; ++i)
            m.comptes(i, s) = f(i);
        if (m.nombreEspectres < s + 1)
            m.nombreEspectres = int16_t(s + 1);
    }

    // The columns of a table of picture sizes: width W and height H in plot units, full scale F and
    // channel span R.
    static void columnesMides()
    {
        QTest::addColumn<int>("W");
        QTest::addColumn<int>("H");
        QTest::addColumn<int>("F");
        QTest::addColumn<int>("R");
    }

    // The sizes of the current row of such a table, set on the store.
    void posaMidesDeLaFila()
    {
        QFETCH(int, W);
        QFETCH(int, H);
        QFETCH(int, F);
        QFETCH(int, R);
        m.ampladaGrafic = int16_t(W);
        m.alcadaGrafic = int16_t(H);
        m.escalaVertical = F;
        m.canalsVisibles = int16_t(R);
    }

    Magatzem m;
    VisorFals visor;
    MissatgesFals missatges;
    Motor motor{m, visor, missatges};
};
