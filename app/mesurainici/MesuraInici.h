#pragma once

// Start-up measurement for the benchmark, switched on by the environment and inert otherwise.
// With ZENTAVO_TEMPS_INICI set, "escala FACTOR" (the windows' device pixel ratio) goes to standard
// output at once, and the first time each top-level window has painted and its picture has
// gone to the display, one line "pintada NAME NANOSECONDS" goes to standard output (the steady clock,
// the one the benchmark reads before starting the program). In a build for the start-up benchmark
// (ZENTAVO_PROVA_INICI), with ZENTAVO_PROVA_ESPECTRES also set to
// a list of spectrum files (separated as in PATH), the main window then loads them one by one through
// its own controls; once the preview has painted after them, "carregues NANOSECONDS" (from before the
// first click) and "lectors NANOSECONDS" (the same files through the readers alone, median of nine
// rounds) follow, then it opens the viewer; once the viewer has painted, "llest Form2 NANOSECONDS".
namespace mesuraInici {
void activa();
} // namespace mesuraInici
