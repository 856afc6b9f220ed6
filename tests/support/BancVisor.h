#pragma once

// The viewer built through the real window glue with the fake message service, the store set as the
// main window leaves it at start-up, and probes on the plot's images.

#include "Aplicacio.h"
#include "AreaDibuix.h"
#include "Control.h"
#include "Form2.h"
#include "GeometriaGrafic.h"
#include "Magatzem.h"
#include "MissatgesFals.h"
#include "SondesPixel.h"
#include "Twips.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTest>

#include <functional>
#include <memory>

// Slot colours used by the tests, written as the swatches show them.
inline const QColor kBlau(0, 0, 255);    // slot 1
inline const QColor kVermell(255, 0, 0); // slot 2

// The commands that a pick in progress turns off until it ends.
inline const QStringList kOrdres = {"ROI", "Zoom2", "calc", "raya2", "Borrar2", "notas2", "Command1"};

struct BancVisor {
    MissatgesFals missatges;
    std::unique_ptr<Aplicacio> app;
    Form2* f2 = nullptr;
    Magatzem* m = nullptr;

    // prepara runs on the store before the viewer is created.
    explicit BancVisor(const std::function<void(Magatzem&)>& prepara = {})
    {
        app = std::make_unique<Aplicacio>(missatges);
        m = &app->magatzem();
        posaVistaInicial(*m);
        m->escalaVertical = 1000;
        if (prepara)
            prepara(*m);
        f2 = &app->form2();
    }

    // The viewer's plot, PictureGeneral.
    AreaDibuix* plot() const { return control<AreaDibuix>(*f2, "PictureGeneral"); }

    // The plot measured as opening the viewer does.
    void mesura()
    {
        m->ampladaGrafic = int16_t(plot()->ampladaEscala());
        m->alcadaGrafic = int16_t(plot()->alcadaEscala());
    }

    // A spectrum in slot s with stored channel j at index j, ticked.
    void omple(int s, const std::function<int32_t(int)>& compte)
    {
        for (int j = 0; j < kPunts; ++j) {
            m->canals(j, s) = j;
            m->comptes(j, s) = compte(j);
        }
        if (m->nombreEspectres < s + 1)
            m->nombreEspectres = int16_t(s + 1);
        elementDe<Casella3D>(*f2, "fitxer", s)->setChecked(true);
    }

    // Where the spectra's points of channel c and count n lie, from the store as it stands.
    double xCanal(double c) const { return GeometriaGrafic::delMagatzem(*m).xEspectre(c); }
    double yComptes(double n) const { return GeometriaGrafic::delMagatzem(*m).yEspectre(n); }

    // The pointer over the plot, and a left click there, in plot units.
    void mou(double x, double y) { emit plot()->moviment(Qt::NoButton, x, y); }
    void clica(double x, double y)
    {
        mou(x, y);
        emit plot()->botoPremut(Qt::LeftButton, x, y);
        emit plot()->clic();
    }
    void clicaCanal(double c) { clica(xCanal(c), m->alcadaGrafic / 2.0); }
    void clicDret() { emit plot()->botoPremut(Qt::RightButton, 1000, 1000); }

    QImage retinguda() const { return plot()->imatgeRetinguda(); }

    // Whether every command of kOrdres is enabled (true) or every one disabled (false).
    bool ordres(bool habilitades) const
    {
        for (const QString& nom : kOrdres)
            if (f2->findChild<QWidget*>(nom)->isEnabled() != habilitades)
                return false;
        return true;
    }
};

// A viewer shown with the plot measured, ready for picks.
struct BancVisorObert : BancVisor {
    BancVisorObert()
    {
        mesura();
        f2->show();
        // On a real display the window is mapped later; pointer and focus need it there.
        (void)QTest::qWaitForWindowExposed(f2);
    }
};

// A viewer shown and then measured, each slot that omple fills redrawn at once.
struct BancVisorRedibuixat : BancVisor {
    BancVisorRedibuixat()
    {
        f2->show();
        (void)QTest::qWaitForWindowExposed(f2);
        mesura();
    }

    void omple(int s, const std::function<int32_t(int)>& compte)
    {
        BancVisor::omple(s, compte);
        f2->redibuixaVisor();
    }
};

// A stale mark that only a cleared plot loses.
inline void marcaVella(Form2& f2)
{
    control<AreaDibuix>(f2, "PictureGeneral")->posaGrossor(3);
    control<AreaDibuix>(f2, "PictureGeneral")->punt(4000, 2000, 0x0000FF);
}

inline bool teMarcaVella(const BancVisor& b) { return colorPropDe(b.retinguda(), kVermell, 4000, 2000); }
