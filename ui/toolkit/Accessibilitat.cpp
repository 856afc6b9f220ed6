#include "Accessibilitat.h"

#include "Controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractButton>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// A 3-D frame is read by its own caption. Qt's group box looks at the enclosing group box first, so
// "Mov." and "Vel" inside the frame "Cursor" would both be read as "Cursor".
class AccessibleMarc3D : public QAccessibleWidget {
public:
    explicit AccessibleMarc3D(QWidget* w) : QAccessibleWidget(w, QAccessible::Grouping) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            const QString propi = widget()->accessibleName();
            if (!propi.isEmpty())
                return propi;
            return accessibilitat::textLlegible(static_cast<const Marc3D*>(widget())->title());
        }
        return QAccessibleWidget::text(t);
    }
};

// The spin button is a plain QWidget, so it needs its own interface to be read as a spin box with
// increase and decrease actions.
class AccessibleBotoGir : public QAccessibleWidget {
public:
    explicit AccessibleBotoGir(QWidget* w) : QAccessibleWidget(w, QAccessible::SpinBox) {}

    QStringList actionNames() const override
    {
        return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
    }

    void doAction(const QString& action) override
    {
        auto* boto = static_cast<BotoGir*>(widget());
        if (!boto->isEnabled())
            return;
        if (action == QAccessibleActionInterface::increaseAction())
            emit boto->amunt();
        else if (action == QAccessibleActionInterface::decreaseAction())
            emit boto->avall();
    }

    QStringList keyBindingsForAction(const QString& action) const override
    {
        if (action == QAccessibleActionInterface::increaseAction())
            return {QStringLiteral("Up")};
        if (action == QAccessibleActionInterface::decreaseAction())
            return {QStringLiteral("Down")};
        return {};
    }
};

// Qt's bridge to AT-SPI hands on a control's rectangle as Qt keeps it, in device-independent pixels,
// while a magnifier, a screen reader's pointer or a tool that clicks by accessibility works in the
// screen's own pixels: at a factor other than 1 every control would be reported beside where it is
// drawn. Each widget's interface is wrapped so that its rectangle is given in screen pixels; all else
// is the interface's own. Hit tests need nothing: the children they compare against are wrapped too.
class AccessibleEscalada : public QAccessibleInterface {
public:
    // A widget's interface, made for the wrapper; it lives as long as its widget, in Qt's cache.
    explicit AccessibleEscalada(QAccessibleInterface* propi) : m_propi(propi) {}
    ~AccessibleEscalada() override
    {
        if (m_id)
            embolcalls().remove(m_id);
    }

    // A child Qt makes without asking the factory (a menu's item under its action, a list's row)
    // wrapped once and put in the cache beside it, so that Qt and the bridge meet the wrapper from
    // then on. Qt may delete such a child by itself (a list's rows when its contents change): the
    // wrapper holds it by its id and is no longer valid once it is gone.
    static QAccessibleInterface* embolcalla(QAccessibleInterface* i)
    {
        if (!i || dynamic_cast<AccessibleEscalada*>(i))
            return i;
        QObject* o = i->object();
        if (o && o->isWidgetType())
            return i;
        const QAccessible::Id id = QAccessible::uniqueId(i);
        if (AccessibleEscalada* ja = embolcalls().value(id))
            return ja;
        auto* e = new AccessibleEscalada(id);
        embolcalls().insert(id, e);
        QAccessible::registerAccessibleInterface(e);
        return e;
    }

    bool isValid() const override { return propi() && propi()->isValid(); }
    QObject* object() const override { return propi() ? propi()->object() : nullptr; }
    QWindow* window() const override { return propi() ? propi()->window() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return propi() ? propi()->relations(match) : QList<QPair<QAccessibleInterface*, QAccessible::Relation>>();
    }
    QAccessibleInterface* focusChild() const override { return propi() ? embolcalla(propi()->focusChild()) : nullptr; }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        return propi() ? embolcalla(propi()->childAt(x, y)) : nullptr;
    }
    QAccessibleInterface* parent() const override { return propi() ? embolcalla(propi()->parent()) : nullptr; }
    QAccessibleInterface* child(int index) const override
    {
        return propi() ? embolcalla(propi()->child(index)) : nullptr;
    }
    int childCount() const override { return propi() ? propi()->childCount() : 0; }
    int indexOfChild(const QAccessibleInterface* fill) const override
    {
        if (!propi())
            return -1;
        // A list's rows are known to it as its own interfaces, not as their wrappers.
        if (const auto* e = dynamic_cast<const AccessibleEscalada*>(fill); e && e->m_id)
            fill = e->propi();
        return fill ? propi()->indexOfChild(fill) : -1;
    }
    QString text(QAccessible::Text t) const override { return propi() ? propi()->text(t) : QString(); }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (propi())
            propi()->setText(t, text);
    }
    QAccessible::Role role() const override { return propi() ? propi()->role() : QAccessible::NoRole; }
    QAccessible::State state() const override
    {
        if (propi())
            return propi()->state();
        QAccessible::State st;
        st.invalid = true;
        return st;
    }
    QColor foregroundColor() const override { return propi() ? propi()->foregroundColor() : QColor(); }
    QColor backgroundColor() const override { return propi() ? propi()->backgroundColor() : QColor(); }
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return propi() ? propi()->interface_cast(t) : nullptr;
    }
    void virtual_hook(int id, void* dades) override
    {
        if (propi())
            propi()->virtual_hook(id, dades);
    }

    QRect rect() const override
    {
        QAccessibleInterface* p = propi();
        if (!p)
            return {};
        const auto* w = qobject_cast<const QWidget*>(p->object());
        const QWindow* finestra = p->window();
        const QScreen* s = w ? w->screen() : finestra ? finestra->screen() : QGuiApplication::primaryScreen();
        return accessibilitat::enPixelsPantalla(p->rect(), s);
    }

private:
    explicit AccessibleEscalada(QAccessible::Id id) : m_id(id) {}

    QAccessibleInterface* propi() const { return m_id ? QAccessible::accessibleInterface(m_id) : m_propi; }

    static QHash<QAccessible::Id, AccessibleEscalada*>& embolcalls()
    {
        static QHash<QAccessible::Id, AccessibleEscalada*> h;
        return h;
    }

    QAccessibleInterface* m_propi = nullptr;
    QAccessible::Id m_id = 0; // a child held by its id
};

// Set while Qt's own interface for an object is asked for, so the factory does not wrap it again.
bool g_demanantPropia = false;

bool ambFactor()
{
    const QList<QScreen*> pantalles = QGuiApplication::screens();
    return std::any_of(pantalles.begin(), pantalles.end(), [](const QScreen* s) { return s->devicePixelRatio() != 1; });
}

QAccessibleInterface* propia(const QString& classe, QWidget* w)
{
    if (classe == QLatin1String("Marc3D"))
        return new AccessibleMarc3D(w);
    // A 3-D panel is a plain container; as a QFrame it would be read as a frame, the role of a window.
    if (classe == QLatin1String("Panell3D"))
        return new QAccessibleWidget(w, QAccessible::Pane);
    if (classe == QLatin1String("BotoGir"))
        return new AccessibleBotoGir(w);
    // The picture area is a plain QWidget too; it shows the plot.
    if (classe == QLatin1String("AreaDibuix"))
        return new QAccessibleWidget(w, QAccessible::Graphic);
    return nullptr;
}

QAccessibleInterface* fabrica(const QString& classe, QObject* objecte)
{
    if (!objecte || !objecte->isWidgetType() || g_demanantPropia)
        return nullptr;
    auto* w = static_cast<QWidget*>(objecte);
    QAccessibleInterface* i = propia(classe, w);
    if (!ambFactor())
        return i;
    if (i) {
        QAccessible::registerAccessibleInterface(i);
        return new AccessibleEscalada(i);
    }
    // Only at the object's own class: the factory is asked again for each class it derives from.
    if (classe != QLatin1String(objecte->metaObject()->className()))
        return nullptr;
    // Qt's own interface for it, as Qt would make it (Qt keeps it in its cache and deletes it).
    g_demanantPropia = true;
    QAccessibleInterface* qt = QAccessible::queryAccessibleInterface(objecte);
    g_demanantPropia = false;
    return qt ? new AccessibleEscalada(qt) : nullptr;
}

} // namespace

namespace accessibilitat {

void registra() { QAccessible::installFactory(fabrica); }

void retira() { QAccessible::removeFactory(fabrica); }

QRect enPixelsPantalla(const QRect& r, const QScreen* s)
{
    if (r.isNull() || !s || s->devicePixelRatio() == 1)
        return r;
    // About the screen's corner, which Qt keeps in screen pixels.
    const double f = s->devicePixelRatio();
    const QPoint o = s->geometry().topLeft();
    const auto x = [&](int v) { return int(std::lround(o.x() + (v - o.x()) * f)); };
    const auto y = [&](int v) { return int(std::lround(o.y() + (v - o.y()) * f)); };
    const int esquerra = x(r.x()), dalt = y(r.y());
    return QRect(esquerra, dalt, x(r.x() + r.width()) - esquerra, y(r.y() + r.height()) - dalt);
}

QString textLlegible(const QString& caption)
{
    QString net;
    net.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&')) {
            net += caption[i];
        } else if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
            net += QLatin1Char('&');
            ++i;
        }
    }
    return net.simplified();
}

void llegeixPer(QWidget* control, QLabel* etiqueta)
{
    if (!control || !etiqueta)
        return;
    etiqueta->setBuddy(control);
    control->setAccessibleName(textLlegible(etiqueta->text()));
}

void descriu(QWidget* control, const QString& text)
{
    if (!control)
        return;
    control->setAccessibleName(text);
    control->setToolTip(text);
}

void tabuladorALaTriada(const QList<QAbstractButton*>& opcions)
{
    auto posa = [opcions] {
        const bool hiHaTriada =
            std::any_of(opcions.begin(), opcions.end(), [](const QAbstractButton* b) { return b->isChecked(); });
        for (QAbstractButton* b : opcions) {
            const bool parada = hiHaTriada ? b->isChecked() : b == opcions.first();
            const int politica = parada ? (b->focusPolicy() | Qt::TabFocus) : (b->focusPolicy() & ~Qt::TabFocus);
            b->setFocusPolicy(Qt::FocusPolicy(politica));
        }
    };
    for (QAbstractButton* b : opcions)
        QObject::connect(b, &QAbstractButton::toggled, b, [posa](bool triada) {
            if (triada)
                posa();
        });
    posa();
}

} // namespace accessibilitat
