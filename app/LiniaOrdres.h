#pragma once

#include "Form1.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QCommandLineParser;
class QCoreApplication;

// The program's command line, in the manner of Qt programs. Without options the program starts as
// it always has.
namespace liniaOrdres {

struct Ordres {
    std::optional<double> escala;
    std::vector<Obertura> obertures; // in the order given, --cal and --bin mixed
};

// "Zentavo 1.1" and the commit the program was built from.
QString versio();

// The options, for the parser of the real command line and for --help.
void defineix(QCommandLineParser& parser);

// Reads a command line already parsed by `parser` (after defineix). Relative paths are taken from
// the current folder. An --escala that is not a factor is an error, written into `error`.
std::optional<Ordres> llegeix(const QCommandLineParser& parser, QString* error);

// The command line of the application object: --help and --version answer and end the program, as
// does an error (with exit status 1); otherwise what to do at start.
Ordres processa(const QCoreApplication& app);

// Before any application object exists, from argv as given: the text after --escala, if any.
std::optional<QString> escalaEscrita(int argc, char** argv);
// Whether only text is asked for (--help, --version), which needs no display.
bool nomesText(int argc, char** argv);

} // namespace liniaOrdres
