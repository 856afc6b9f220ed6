#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

struct Magatzem;
namespace formats {
struct Lectura;
}

// A file of the instruments' formats read by the format readers into one slot of the store: grouped
// to fit its 2050 points, with what the file says of the measurement.
namespace carregaFormats {

// Whether the file's content is one of the instruments' formats (not the program's own two).
bool esFormatInstrument(const QString& cami);

struct Resultat {
    int punts = 0;            // points put into the slot; 0 when nothing was loaded
    QString missatge;         // why nothing was loaded, for a message box; empty otherwise
    QString estat;            // for the status: what was loaded, and the grouping if any
    QString detallEstat;      // the same with the format's name, for the status panel's tooltip
    QString preguntaCalibrat; // the question offering the file's calibration; empty without one
    QString M, N, unitats;    // the calibration converted for the grouping, as the panel takes it
};

// Puts a file read by the format readers (from `cami`, its bytes) into `slot`: counts,
// canalsVisibles and the slot's metadata. A file of several records asks `tria` (names, the last
// "all summed"; -1 cancels).
Resultat carrega(const formats::Lectura& lectura, const QByteArray& cami, int slot, Magatzem& magatzem,
                 const std::function<int(const QStringList&)>& tria);

} // namespace carregaFormats
