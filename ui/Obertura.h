#pragma once

#include <QByteArray>
#include <QString>

// The two format options of "Obrir": ".cal" (text reader) and ".bin" (binary reader); and the
// instruments' formats, found from the file's content (a plain command-line argument, a drop).
enum class FormatFitxer { Text, Binari, Instrument };

// A file to load and the option to load it with: the path as shown and, when known, its own bytes
// (a name need not be UTF-8), which the load then uses. The command line hands these to the program's
// start, and the main window loads them.
struct Obertura {
    FormatFitxer format;
    QString cami;
    QByteArray brut = {};
};
