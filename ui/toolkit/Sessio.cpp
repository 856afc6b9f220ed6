#include "Sessio.h"

#include "RespostesX.h"

#include <QGuiApplication>

namespace sessio {

namespace {

using respostesX::atom;

respostesX::Resposta<xcb_get_property_reply_t> propietat(xcb_connection_t* c, xcb_window_t w, xcb_atom_t nom,
                                                         xcb_atom_t tipus, uint32_t llargada)
{
    return respostesX::propietat(c, w, nom, tipus, 0, llargada);
}

// The window a compliant window manager names on the root window, and names again on itself.
bool hiHaGestor(xcb_connection_t* c, xcb_window_t arrel, xcb_atom_t comprova)
{
    const auto r = propietat(c, arrel, comprova, XCB_ATOM_WINDOW, 1);
    if (!r || r->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(r.get()) < int(sizeof(xcb_window_t)))
        return false;
    const xcb_window_t w = *static_cast<const xcb_window_t*>(xcb_get_property_value(r.get()));
    const auto s = propietat(c, w, comprova, XCB_ATOM_WINDOW, 1);
    return s && s->type == XCB_ATOM_WINDOW && xcb_get_property_value_length(s.get()) >= int(sizeof(xcb_window_t)) &&
           *static_cast<const xcb_window_t*>(xcb_get_property_value(s.get())) == w;
}

} // namespace

GestorFinestres gestorFinestres()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return GestorFinestres::Desconegut;
    const xcb_screen_t* pantalla = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!pantalla)
        return GestorFinestres::Desconegut;
    const xcb_window_t arrel = pantalla->root;
    // Some window managers without these hints still frame and focus windows; to the program they
    // are the same as none, which is safe: it then maximizes and activates its windows itself.
    if (!hiHaGestor(c, arrel, atom(c, "_NET_SUPPORTING_WM_CHECK")))
        return GestorFinestres::Cap;
    const xcb_atom_t vertical = atom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
    const auto suportats = propietat(c, arrel, atom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM, 4096);
    if (suportats && suportats->type == XCB_ATOM_ATOM) {
        const auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(suportats.get()));
        const int n = xcb_get_property_value_length(suportats.get()) / int(sizeof(xcb_atom_t));
        for (int i = 0; i < n; ++i) {
            if (a[i] == vertical)
                return GestorFinestres::Maximitza;
        }
    }
    return GestorFinestres::NoMaximitza;
}

bool preparaBus()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    // An address of no transport at all: every connection to the session bus fails at once.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    return true;
}

} // namespace sessio
