#pragma once

// A window the program opens over another (a message box, the About box, the report) gives the
// keyboard back, once it closes, to the window that was active when it opened: without a window
// manager nobody else would, and the keyboard would stay with the root window. The main window and
// the viewer take it themselves whenever they are shown, so they are left alone.
namespace retornTeclat {
// Installs the one watcher on the application; idempotent. Needs the QApplication.
void installa();
} // namespace retornTeclat
