#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

// The X server's replies and atoms, in the few shapes the program asks for them. A reply is owned
// and freed with free(), as xcb hands it over; a missing reply is nullptr.
namespace respostesX {

struct Allibera {
    void operator()(void* p) const { std::free(p); }
};
template <class T> using Resposta = std::unique_ptr<T, Allibera>;

// An atom's request, sent without waiting (only_if_exists: a name the server does not know is NONE).
inline xcb_intern_atom_cookie_t demanaAtom(xcb_connection_t* c, const char* nom)
{
    return xcb_intern_atom(c, 1, uint16_t(std::strlen(nom)), nom);
}

// The atom of a request sent before; NONE when there is no answer.
inline xcb_atom_t atom(xcb_connection_t* c, xcb_intern_atom_cookie_t cookie)
{
    const Resposta<xcb_intern_atom_reply_t> r(xcb_intern_atom_reply(c, cookie, nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The atom of a name, in one round trip.
inline xcb_atom_t atom(xcb_connection_t* c, const char* nom) { return atom(c, demanaAtom(c, nom)); }

// A window's property of a type, llargada 32-bit units from desplacament (also in 32-bit units).
inline Resposta<xcb_get_property_reply_t> propietat(xcb_connection_t* c, xcb_window_t w, xcb_atom_t nom,
                                                    xcb_atom_t tipus, uint32_t desplacament, uint32_t llargada)
{
    return Resposta<xcb_get_property_reply_t>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, nom, tipus, desplacament, llargada), nullptr));
}

} // namespace respostesX
