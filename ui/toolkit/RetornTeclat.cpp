#include "RetornTeclat.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

namespace {

// Windows over another: ordinary windows and dialogs, not menus, lists that drop down or tips.
bool perSobre(const QObject* objecte)
{
    const auto* w = qobject_cast<const QWidget*>(objecte);
    if (!w || !w->isWindow() || qobject_cast<const QMainWindow*>(w))
        return false;
    const Qt::WindowType tipus = w->windowType();
    return tipus == Qt::Window || tipus == Qt::Dialog || tipus == Qt::Tool || tipus == Qt::Sheet;
}

class Vigilant : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objecte, QEvent* event) override
    {
        const QEvent::Type tipus = event->type();
        if ((tipus != QEvent::Show && tipus != QEvent::Hide) || !perSobre(objecte))
            return false;
        auto* w = static_cast<QWidget*>(objecte);
        if (tipus == QEvent::Show) {
            // Shown before it is activated: the active window is still the one it opens over.
            QWidget* activa = QApplication::activeWindow();
            if (activa && activa != w)
                m_obridors.insert(w, activa);
            return false;
        }
        const QPointer<QWidget> obridor = m_obridors.take(w);
        if (!obridor || !obridor->isVisible())
            return false;
        // Only when it closes while it has the keyboard (or nothing has): a window left open
        // behind another does not take it from there.
        QWidget* activa = QApplication::activeWindow();
        if (activa && activa != w && activa->isVisible())
            return false;
        obridor->activateWindow();
        return false;
    }

private:
    QHash<const QObject*, QPointer<QWidget>> m_obridors;
};

} // namespace

namespace retornTeclat {

void installa()
{
    static QPointer<Vigilant> vigilant;
    if (vigilant || !qApp)
        return;
    vigilant = new Vigilant(qApp);
    qApp->installEventFilter(vigilant);
}

} // namespace retornTeclat
