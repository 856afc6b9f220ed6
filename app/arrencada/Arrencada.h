#pragma once

#include <QString>

#include <memory>
#include <optional>

// The scale factor, chosen before the application object exists: Qt reads QT_SCALE_FACTOR only
// while the application object is made.
namespace arrencada {

enum class Origen { Usuari, Ordre, Entorn, Pantalla, Cap };

struct Escala {
    double factor = 1;
    Origen origen = Origen::Cap;
    // The X connection the screen was read over, to be let go once the application has its own.
    std::shared_ptr<void> connexio;
};

// In this order: QT_SCALE_FACTOR set by the user (left alone), --escala (`ordre`), ZENTAVO_ESCALA,
// the screen.
Escala tria(std::optional<double> ordre, int argc, char** argv);

// Whether Qt would load X alone (no other platform to fall back on) with no X display named, by
// DISPLAY or -display: it would abort, so the program says so itself instead.
bool senseX(int argc, char** argv);

// Puts the factor where Qt reads it; true when QT_SCALE_FACTOR was set here.
bool aplica(const Escala& escala);

} // namespace arrencada
