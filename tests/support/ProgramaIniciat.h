#pragma once

// The program as it starts: store, engine and windows, messages recorded by the fake, the main window
// shown maximized and waited for until it is on the screen (on a real display it is mapped later).

#include "Aplicacio.h"
#include "Form1.h"
#include "Magatzem.h"
#include "MissatgesFals.h"

#include <QTest>

struct ProgramaIniciat {
    MissatgesFals missatges;
    Aplicacio app{missatges};
    Form1& f1 = app.finestraPrincipal();

    ProgramaIniciat()
    {
        f1.showMaximized();
        (void)QTest::qWaitForWindowExposed(&f1);
    }
    ProgramaIniciat(const ProgramaIniciat&) = delete;
    ProgramaIniciat& operator=(const ProgramaIniciat&) = delete;
};
