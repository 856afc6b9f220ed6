#pragma once

#include "Obertura.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The program's command line, in the manner of Qt programs. Without options the program starts as
// it always has. It is read from argv as given, before any application object exists, so that an
// answer that ends the program (--help, --version, a refused option) needs no display.
namespace liniaOrdres {

struct Ordres {
    std::optional<double> escala;
    std::vector<Obertura> obertures; // in the order given, --cal and --bin mixed
};

enum class Fi {
    Continua, // start the program with `ordres`
    Ajuda,    // print `text` (the help) and end with status 0
    Versio,   // print `text` (the version) and end with status 0
    Error,    // print `text` on standard error and end with status 1
};

struct Lectura {
    Fi fi = Fi::Continua;
    Ordres ordres;
    QString text;
};

// "1.1" and the commit the program was built from.
QString versio();

// Reads the command line. Qt's own options (-platform, -style, ...) and their values are left for
// the application object, which takes them out of argv itself. File names keep their bytes (a name
// need not be UTF-8); relative ones are taken from the current folder.
Lectura llegeix(int argc, char** argv);

// A file named on the command line, as written: its bytes, taken from the current folder when
// relative, and the text shown for them. An empty name stays empty, so that loading it says what
// "Obrir" says with nothing chosen.
Obertura obertura(FormatFitxer format, const QByteArray& escrit);

// Writes the text of a reading that ends the program where it belongs; the exit status.
int respon(const Lectura& lectura);

} // namespace liniaOrdres
