#include "Pantalla.h"

#include "RespostesX.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>

#include <xcb/randr.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <memory>
#include <string_view>

namespace pantalla {

namespace {

using respostesX::atom;
using respostesX::Resposta;

// "Xft.dpi:\t144" among the X resources; 0 when it is not set.
double dpiXft(std::string_view recursos)
{
    constexpr std::string_view clau = "Xft.dpi:";
    std::size_t i = 0;
    while (i < recursos.size()) {
        std::size_t fi = recursos.find('\n', i);
        if (fi == std::string_view::npos)
            fi = recursos.size();
        const std::string_view linia = recursos.substr(i, fi - i);
        if (linia.substr(0, clau.size()) == clau) {
            const std::string valor(linia.substr(clau.size()));
            const double dpi = std::strtod(valor.c_str(), nullptr);
            return dpi > 0 ? dpi : 0;
        }
        i = fi + 1;
    }
    return 0;
}

} // namespace

std::optional<QSizeF> disponibleX11(const char* display, std::shared_ptr<void>* mantinguda)
{
    if (!display || !*display)
        return std::nullopt;
    int numPantalla = 0;
    const std::shared_ptr<xcb_connection_t> connexio(xcb_connect(display, &numPantalla), xcb_disconnect);
    xcb_connection_t* c = connexio.get();
    if (mantinguda)
        *mantinguda = connexio;
    if (xcb_connection_has_error(c))
        return std::nullopt;

    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < numPantalla && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem)
        return std::nullopt;
    const xcb_screen_t* s = it.data;
    const xcb_window_t arrel = s->root;

    // Every request goes out before the first answer is awaited: one round trip in all.
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    const bool ambMonitors = randr && randr->present;
    xcb_randr_get_monitors_cookie_t cMonitors{};
    if (ambMonitors)
        cMonitors = xcb_randr_get_monitors(c, arrel, 1);
    const auto cArea = respostesX::demanaAtom(c, "_NET_WORKAREA");
    const auto cEscriptori = respostesX::demanaAtom(c, "_NET_CURRENT_DESKTOP");
    const auto cRecursos = xcb_get_property(c, 0, arrel, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16);

    // The monitor the windows open on: the primary one, else the first, else the whole screen.
    QRect monitor(0, 0, s->width_in_pixels, s->height_in_pixels);
    if (ambMonitors) {
        Resposta<xcb_randr_get_monitors_reply_t> r(xcb_randr_get_monitors_reply(c, cMonitors, nullptr));
        if (r) {
            bool primer = true;
            for (auto m = xcb_randr_get_monitors_monitors_iterator(r.get()); m.rem; xcb_randr_monitor_info_next(&m)) {
                if (primer || m.data->primary)
                    monitor = QRect(m.data->x, m.data->y, m.data->width, m.data->height);
                if (m.data->primary)
                    break;
                primer = false;
            }
        }
    }

    // The desktop's panels, as the window manager announces them for the current desktop.
    QRect disponible = monitor;
    const xcb_atom_t aArea = atom(c, cArea);
    const xcb_atom_t aEscriptori = atom(c, cEscriptori);
    uint32_t escriptori = 0;
    if (aEscriptori != XCB_ATOM_NONE) {
        const auto r = respostesX::propietat(c, arrel, aEscriptori, XCB_ATOM_CARDINAL, 0, 1);
        if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 4)
            std::memcpy(&escriptori, xcb_get_property_value(r.get()), 4);
    }
    if (aArea != XCB_ATOM_NONE) {
        const auto r = respostesX::propietat(c, arrel, aArea, XCB_ATOM_CARDINAL, escriptori * 4, 4);
        if (r && r->format == 32 && xcb_get_property_value_length(r.get()) >= 16) {
            uint32_t v[4];
            std::memcpy(v, xcb_get_property_value(r.get()), sizeof v);
            const QRect area{int(v[0]), int(v[1]), int(v[2]), int(v[3])};
            if (area.intersects(monitor))
                disponible = area.intersected(monitor);
        }
    }

    // Qt scales by Xft.dpi / 96 by itself and reports sizes divided by it.
    double dpi = 0;
    {
        Resposta<xcb_get_property_reply_t> r(xcb_get_property_reply(c, cRecursos, nullptr));
        if (r && r->format == 8)
            dpi = dpiXft(std::string_view(static_cast<const char*>(xcb_get_property_value(r.get())),
                                          std::size_t(xcb_get_property_value_length(r.get()))));
    }
    const double escalaEscriptori = dpi > 0 ? dpi / 96.0 : 1.0;
    if (disponible.isEmpty())
        return std::nullopt;
    return QSizeF(disponible.width() / escalaEscriptori, disponible.height() / escalaEscriptori);
}

std::optional<QSizeF> disponibleQt(int argc, char** argv)
{
    // QGuiApplication may take Qt's own options out of argv; the real application needs them too.
    int n = argc;
    std::vector<char*> copia(argv, argv + argc);
    copia.push_back(nullptr);
    QGuiApplication sonda(n, copia.data());
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return std::nullopt;
    return QSizeF(s->availableGeometry().size());
}

} // namespace pantalla
