#include "Accessibilitat.h"

#include "Controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAbstractButton>
#include <QLabel>
#include <QWidget>

#include <algorithm>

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

QAccessibleInterface* fabrica(const QString& classe, QObject* objecte)
{
    if (!objecte || !objecte->isWidgetType())
        return nullptr;
    auto* w = static_cast<QWidget*>(objecte);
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

} // namespace

namespace accessibilitat {

void registra() { QAccessible::installFactory(fabrica); }

void retira() { QAccessible::removeFactory(fabrica); }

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
