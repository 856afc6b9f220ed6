#include "MesuraInici.h"

#include "Lectors.h"
#include "Magatzem.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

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

#ifdef ZENTAVO_PROVA_INICI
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

// The same files through the readers alone, into a store of their own: the median of a few rounds.
long long nomesLectors(const QStringList& fitxers)
{
    auto m = std::make_unique<Magatzem>();
    const Progres progres = [](int) {};
    std::vector<long long> rondes;
    for (int r = 0; r < 9; ++r) {
        const long long t0 = ara();
        int slot = 0;
        for (const QString& f : fitxers) {
            const std::string cami = QFile::encodeName(f).toStdString();
            if (f.endsWith(QStringLiteral(".bin"), Qt::CaseInsensitive))
                llegeixFitxerBinari(cami, slot, *m, progres);
            else
                llegeixFitxerText(cami, slot, *m, progres);
            slot = (slot + 1) % kSlotsVisibles;
        }
        rondes.push_back(ara() - t0);
    }
    std::sort(rondes.begin(), rondes.end());
    return rondes[rondes.size() / 2];
}
#endif

class Observador : public QObject {
public:
    explicit Observador(QStringList fitxers) : QObject(qApp), m_fitxers(std::move(fitxers)) {}

protected:
    bool eventFilter(QObject* objecte, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && objecte->isWidgetType()) {
#ifdef ZENTAVO_PROVA_INICI
            if (objecte == m_previa && m_inici) {
                // The preview painted after the loads: its picture goes to the display once this pass ends.
                m_previa = nullptr;
                QTimer::singleShot(0, this, [this] { previaPintada(); });
            }
#endif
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
#ifdef ZENTAVO_PROVA_INICI
        if (m_fitxers.isEmpty())
            return;
        if (nom == QLatin1String("Form1"))
            carrega();
        else if (nom == QLatin1String("Form2"))
            escriu("llest", nom);
#endif
    }

#ifdef ZENTAVO_PROVA_INICI
    // The user's road through the main window: each file into the path box, its format option,
    // "Obrir"; once the preview has painted, "Visor".
    void carrega()
    {
        QWidget* f1 = finestra(QStringLiteral("Form1"));
        auto* cami = control<QLineEdit>(f1, QStringLiteral("FitxObrir"));
        auto* text = control<QAbstractButton>(f1, QStringLiteral("OptionEx(0)"));
        auto* binari = control<QAbstractButton>(f1, QStringLiteral("OptionEx(1)"));
        auto* obrir = control<QAbstractButton>(f1, QStringLiteral("Command1Abrir(0)"));
        m_visor = control<QAbstractButton>(f1, QStringLiteral("Command3DZoom"));
        m_previa = control<QWidget>(f1, QStringLiteral("PictureTitular"));
        if (!cami || !text || !binari || !obrir || !m_visor || !m_previa) {
            std::fprintf(stderr, "ZENTAVO_PROVA_ESPECTRES: the main window's controls are not there\n");
            return;
        }
        m_inici = ara();
        for (const QString& f : m_fitxers) {
            cami->setText(f);
            (f.endsWith(QStringLiteral(".bin"), Qt::CaseInsensitive) ? binari : text)->click();
            obrir->click();
        }
    }

    void previaPintada()
    {
        std::printf("carregues %lld\nlectors %lld\n", ara() - m_inici, nomesLectors(m_fitxers));
        std::fflush(stdout);
        m_inici = 0;
        if (m_visor)
            m_visor->click();
    }
#endif

    QStringList m_fitxers;
    QSet<QString> m_pintades;
#ifdef ZENTAVO_PROVA_INICI
    QPointer<QWidget> m_previa;
    QPointer<QAbstractButton> m_visor;
    long long m_inici = 0;
#endif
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
