#include "DinsPantalla.h"

#include "RespostesX.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>

#include <optional>

namespace dinsPantalla {

namespace {

// Device pixels of a device-independent coordinate, rounded as Qt rounds a window's geometry.
int nadiu(int logic, double factor) { return int(std::lround(logic * factor)); }

// The root window less the desktop's panels (_NET_WORKAREA of the first desktop), in device pixels;
// only a screen at the origin that is the whole root is known this way.
std::optional<QRect> areaX11()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return std::nullopt;
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!s)
        return std::nullopt;
    QRect area(0, 0, s->width_in_pixels, s->height_in_pixels);
    const xcb_atom_t a = respostesX::atom(c, "_NET_WORKAREA");
    if (a != XCB_ATOM_NONE) {
        const auto r = respostesX::propietat(c, s->root, a, XCB_ATOM_CARDINAL, 0, 4);
        if (r && r->type == XCB_ATOM_CARDINAL && r->format == 32 && xcb_get_property_value_length(r.get()) >= 16) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
            const QRect treball{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
            if (treball.isValid())
                area &= treball;
        }
    }
    return area;
}

// Windows over another that place themselves: dialogs, message boxes, the splash; not menus,
// drop-down lists or tips, and not the main window and viewer.
bool perVigilar(const QObject* objecte)
{
    const auto* w = qobject_cast<const QWidget*>(objecte);
    if (!w || !w->isWindow() || qobject_cast<const QMainWindow*>(w))
        return false;
    const Qt::WindowType tipus = w->windowType();
    return tipus == Qt::Window || tipus == Qt::Dialog || tipus == Qt::Tool || tipus == Qt::Sheet;
}

void encabeix(QWidget* w)
{
    QScreen* s = w->screen();
    if (!s)
        return;
    const QRect z = zona(s);
    QRect g = w->geometry();
    if (g.width() > z.width() || g.height() > z.height()) {
        const QSize mida(std::min(g.width(), z.width()), std::min(g.height(), z.height()));
        if (w->minimumSize() == w->maximumSize())
            w->setFixedSize(mida);
        else
            w->resize(mida);
        g.setSize(w->size());
    }
    QPoint p = g.topLeft();
    p.setX(std::clamp(p.x(), z.left(), std::max(z.left(), z.right() + 1 - g.width())));
    p.setY(std::clamp(p.y(), z.top(), std::max(z.top(), z.bottom() + 1 - g.height())));
    if (p != g.topLeft())
        w->move(p);
}

class Vigilant : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* objecte, QEvent* event) override
    {
        // Shown: placed by now (a dialog centres itself before), not yet on the screen.
        if (event->type() == QEvent::Show && perVigilar(objecte))
            encabeix(static_cast<QWidget*>(objecte));
        return false;
    }
};

} // namespace

QRect zonaPerArea(const QRect& n, double f)
{
    if (!(f > 0))
        return n;
    // The first whole device-independent pixel at or after the area's edge, then the widest span
    // whose device pixels end inside it.
    const int x = int(std::ceil(n.x() / f - 1e-9));
    const int y = int(std::ceil(n.y() / f - 1e-9));
    int w = int(std::floor((n.x() + n.width()) / f)) - x + 1;
    int h = int(std::floor((n.y() + n.height()) / f)) - y + 1;
    while (w > 0 && nadiu(x, f) + nadiu(w, f) > n.x() + n.width())
        --w;
    while (h > 0 && nadiu(y, f) + nadiu(h, f) > n.y() + n.height())
        --h;
    return QRect(x, y, std::max(w, 0), std::max(h, 0));
}

QRect zona(const QScreen* pantalla)
{
    if (!pantalla)
        return {};
    const QRect logica = pantalla->availableGeometry();
    const double f = pantalla->devicePixelRatio();
    if (f == 1)
        return logica;
    // One screen covering the root: its area in device pixels is the X server's own.
    if (QGuiApplication::screens().size() == 1 && pantalla->geometry().topLeft() == QPoint(0, 0)) {
        if (const auto area = areaX11())
            return zonaPerArea(*area, f);
    }
    // Of the device pixels Qt could have rounded to this area, those inside every one of them.
    const auto interval = [f](int inici, int mida) {
        const int primer = inici == 0 ? 0 : int(std::ceil((inici + 0.5) * f)) - 1;
        const int darrer = (inici == 0 ? 0 : int(std::ceil((inici - 0.5) * f))) + int(std::ceil((mida - 0.5) * f));
        return std::pair(primer, std::max(darrer - primer, 0));
    };
    const auto [x, w] = interval(logica.x(), logica.width());
    const auto [y, h] = interval(logica.y(), logica.height());
    return zonaPerArea(QRect(x, y, w, h), f);
}

void installa()
{
    static QPointer<Vigilant> vigilant;
    if (vigilant || !qApp)
        return;
    vigilant = new Vigilant(qApp);
    qApp->installEventFilter(vigilant);
}

} // namespace dinsPantalla
