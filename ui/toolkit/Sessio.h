#pragma once

// What the program needs to know of the desktop session it runs in.
namespace sessio {

enum class GestorFinestres {
    Cap,         // an X server with no window manager (bare X, VNC): nobody maximizes or focuses
    NoMaximitza, // a window manager that ignores the maximized state
    Maximitza,   // a window manager that maximizes and restores windows itself
    Desconegut,  // not X: the platform looks after its windows
};

// Asked of the X server each time, since a window manager can start or stop during the run.
GestorFinestres gestorFinestres();

// With no session bus given, D-Bus would start one of its own (dbus-launch, dbus-daemon) that outlives
// the program and writes under ~/.dbus: the bus is switched off for this process instead. A bus that
// is given (and with it accessibility) is left alone. Call before the application object exists;
// true when it switched the bus off.
bool preparaBus();

} // namespace sessio
