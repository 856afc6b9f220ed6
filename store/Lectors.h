#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

struct Magatzem;

// How a load ended: the points read into the slot, or the one message to show (success has none).
struct Lectura {
    int punts = 0;
    const char* missatge = nullptr;

    bool correcta() const { return missatge == nullptr; }
};

// Both gauges, 0 to 100, set as the read goes: told each new value once, in increasing order.
using Progres = std::function<void(int)>;

// The two spectrum file readers. Each reads the file at `cami` into `slot` of the store (the slot the
// new spectrum takes: the number of spectra loaded before it) and, on success, sets canalsVisibles to
// the points read. On failure the points already read stay in the slot and nothing else changes;
// counting the spectrum and showing the message are the caller's. They only read: opening a path
// never creates or changes a file, and only a regular file is read: the path is opened without
// waiting (a pipe or a device put in a file's place never blocks the window) and what was opened is
// checked, not the path.
Lectura llegeixFitxerBinari(std::string_view cami, int slot, Magatzem& magatzem, const Progres& progres);
Lectura llegeixFitxerText(std::string_view cami, int slot, Magatzem& magatzem, const Progres& progres);
// The same through a window of `finestra` bytes instead of the usual one (the tests reach its edges).
Lectura llegeixFitxerText(std::string_view cami, int slot, Magatzem& magatzem, const Progres& progres,
                          std::size_t finestra);
