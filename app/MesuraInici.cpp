#include "MesuraInici.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>

namespace mesuraInici {

namespace {

long long ara()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void escriu(const char* que, const QString& nom)
{
    std::printf("%s %s %lld\n", que, qPrintable(nom), ara());
    std::fflush(stdout);
}

QWidget* finestra(const QString& nom)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == nom)
            return w;
    return nullptr;
}

template <class T> T* control(QWidget* finestra, const QString& nom)
{
    return finestra ? finestra->findChild<T*>(nom) : nullptr;
}

// The user's road through the main window: each file into the path box, its format option, "Obrir";
// then "Visor".
void carregaIObreVisor(const QStringList& fitxers)
{
    QWidget* f1 = finestra(QStringLiteral("Form1"));
    auto* cami = control<QLineEdit>(f1, QStringLiteral("FitxObrir"));
    auto* text = control<QAbstractButton>(f1, QStringLiteral("OptionEx(0)"));
    auto* binari = control<QAbstractButton>(f1, QStringLiteral("OptionEx(1)"));
    auto* obrir = control<QAbstractButton>(f1, QStringLiteral("Command1Abrir(0)"));
    auto* visor = control<QAbstractButton>(f1, QStringLiteral("Command3DZoom"));
    if (!cami || !text || !binari || !obrir || !visor) {
        std::fprintf(stderr, "ZENTAVO_PROVA_ESPECTRES: the main window's controls are not there\n");
        return;
    }
    for (const QString& f : fitxers) {
        cami->setText(f);
        (f.endsWith(QStringLiteral(".bin"), Qt::CaseInsensitive) ? binari : text)->click();
        obrir->click();
    }
    visor->click();
}

class Observador : public QObject {
public:
    explicit Observador(QStringList fitxers) : QObject(qApp), m_fitxers(std::move(fitxers)) {}

protected:
    bool eventFilter(QObject* objecte, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && objecte->isWidgetType()) {
            const QString nom = static_cast<QWidget*>(objecte)->window()->objectName();
            if (!nom.isEmpty() && !m_pintades.contains(nom)) {
                m_pintades.insert(nom);
                // The window's whole picture goes to the display once this paint pass ends.
                QTimer::singleShot(0, this, [this, nom] { pintada(nom); });
            }
        }
        return false;
    }

private:
    void pintada(const QString& nom)
    {
        escriu("pintada", nom);
        if (m_fitxers.isEmpty())
            return;
        if (nom == QLatin1String("Form1"))
            carregaIObreVisor(m_fitxers);
        else if (nom == QLatin1String("Form2"))
            escriu("llest", nom);
    }

    QStringList m_fitxers;
    QSet<QString> m_pintades;
};

} // namespace

void activa()
{
    if (qEnvironmentVariableIsEmpty("ZENTAVO_TEMPS_INICI"))
        return;
    const QString llista = qEnvironmentVariable("ZENTAVO_PROVA_ESPECTRES");
    const QStringList fitxers = llista.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    qApp->installEventFilter(new Observador(fitxers));
    // The windows' scale, which the benchmark gives its minimal window too.
    std::printf("escala %g\n", qApp->devicePixelRatio());
    std::fflush(stdout);
}

} // namespace mesuraInici
