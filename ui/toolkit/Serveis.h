#pragma once

#include "Missatges.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>

class QWidget;

// Message boxes titled "Zentavo 1.1"; ending the program quits the event loop at once.
class MissatgesQt : public Missatges {
public:
    explicit MissatgesQt(QWidget* pare = nullptr) : m_pare(pare) {}
    void missatge(std::string_view text) override;
    bool pregunta(std::string_view text) override;
    void acabaPrograma() override;

private:
    QWidget* m_pare;
};

namespace serveis {
// Clears the clipboard and puts an image on it.
void posaImatgePortapapers(const QImage& imatge);
// Clears the clipboard and puts plain text on it.
void posaTextPortapapers(const QString& text);
// Starts another program without waiting; false when it could not be started. Never ends this program.
bool iniciaPrograma(const QString& programa, const QStringList& arguments = {});
// Starts the first calculator found on this system; false when none starts.
bool iniciaCalculadora();
// Free memory available to programs, in bytes (64-bit).
uint64_t memoriaLliure();
// The MemAvailable line of a /proc/meminfo text, in bytes; 0 when the text has none.
uint64_t memoriaDisponible(const QByteArray& meminfo);
QDateTime ara();
} // namespace serveis
